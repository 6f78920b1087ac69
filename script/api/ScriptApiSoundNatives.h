#pragma once

// The natives through which scripts use the sound engine: CSoundEngine's
// requests by name, category and id, banks, category volumes and ducking
// and the combat music; CSoundInstance's instances (made, placed, played,
// deleted) and its properties record; CAudioVolume's volumes. Each runs
// on the thread that runs scripts and reaches the engine through the
// script API's state (CScriptApiState::GetCurrent, GetSounds); without an
// engine it does nothing and answers neutrally (null, false, 0, -1).
//
// Instance arguments arrive as null when the script passed null or a
// deleted, destroyed or ended object; the natives then do nothing and
// answer false (PlayAtPos included). Ids ("ById") are the layer's event
// handle values that CSoundInstance.GetId gave, passed whole; the engine
// refuses released, reused and made-up ones.

#include <cstdint>

#include "script/ScriptObject.h"
#include "script/binding/SqPlusCore.h"

class CAudioVolume;
class CSoundInstance;
struct CSoundInstanceProperties;

// The script class CSoundEngine stands for (static functions only).
namespace SquirrelBind
{
struct CScriptSoundEngine
{
};
}

namespace ScriptApiNatives
{
// ---- CSoundEngine

CSoundInstance* SoundPlayAndForget(const char* event, float x, float y, float z);
// Null when every playback of the event is taken.
CSoundInstance* SoundPlayAndForgetJustFail(const char* event, float x, float y, float z);
void SoundStopAllSounds(bool immediate);
void SoundStopAllSoundsInCategory(const char* category, bool immediate);
void SoundStopAllSoundsExceptGUI(bool immediate);
void SoundReleaseSoundByName(const char* event);
bool SoundStopSoundByName(const char* event, bool immediate);
bool SoundPauseSoundByName(const char* event, bool paused);
bool SoundIsPlayingSoundByName(const char* event);
bool SoundIsPlayingAnySubString(const char* text);
bool SoundSetCategoryVolume(const char* category, float volume);
void SoundAddCategoryCategoryDucking(const char* category, const char* ducked, float volume);
void SoundRemoveCategoryCategoryDucking(const char* category);
bool SoundLoadSoundBank(const char* bank, bool preload);
bool SoundReleaseSoundBank(const char* bank);
void SoundReloadBanks();
bool SoundLoadEventGroup(const char* project, const char* group);
bool SoundReleaseEventGroup(const char* project, const char* group);
bool SoundGetPaused();
void SoundSetGameMode(bool paused);
// The first foliage material's name; "" for none.
CScriptObject SoundGetFoliageMaterial();
bool SoundIsPlayingById(int64_t id);
float SoundGetSoundPosById(int64_t id);
bool SoundSetSoundPosById(int64_t id, float seconds);
void SoundStopSoundById(int64_t id);
bool SoundInitMusic(const char* name);
// False unless InitMusic set a music event up (and it was not released).
bool SoundStartMusic(float seconds);
bool SoundSetMusicLevel(float level1, float level2, float level3, float level4, float seconds);
// -1 without music.
int32_t SoundMusicGetPlaybackPosition();
void SoundReleaseMusic(const char* name);
void SoundSetCombatMusicActive(bool active);

// ---- CSoundInstance

// A new instance of the scripts bound to the event (loaded now) at the
// position; null when the event cannot be bound.
CSoundInstance* SoundInstanceInit(const char* event, float x, float y, float z);
// The same loading in the background, without a position.
CSoundInstance* SoundInstanceAsyncInit(const char* event);
// Frees the scripts' instance or a fire-and-forget one; nothing for one an
// audio volume took.
void SoundInstanceDelete(CSoundInstance* instance);
void SoundInstanceSetEntity(CSoundInstance* instance, int32_t entity);
void SoundInstanceSetPosition(CSoundInstance* instance, float x, float y, float z);
// Plays from position x the length (a fraction; 0: the start); whether it
// plays (0 for null).
uint32_t SoundInstancePlayAtPos(CSoundInstance* instance, float position, bool resume);
bool SoundInstanceGetSoundProperties(CSoundInstance* instance, CSoundInstanceProperties* properties);
bool SoundInstanceSetSoundProperties(CSoundInstance* instance, CSoundInstanceProperties* properties);
// The engine's forced update, at most once per 0.0166 s of real time.
void SoundInstanceForcedTick();
// Outlined methods: the orientation as (w, x, y, z); the event handle.
void SoundInstanceSetOrientation(CSoundInstance* instance, float w, float x, float y, float z);
int64_t SoundInstanceGetId(CSoundInstance* instance);
// CSoundInstanceProperties(): every field unset; (rolloffRange, insideCone,
// outsideCone, coneVolume); any other count is a script error.
SQInteger SoundPropertiesConstructor(HSQUIRRELVM vm);

// ---- CAudioVolume

// A new volume of the scripts (no points yet), registered with the engine;
// null without an engine.
CAudioVolume* AudioVolumeCreate(float height);
bool AudioVolumeIsInside(CAudioVolume* volume, float x, float y, float z);
void AudioVolumeDestroy(CAudioVolume* volume);
// Outlined methods.
void AudioVolumeAddPoint(CAudioVolume* volume, float x, float y, float z, float edgeValue);
// The volume takes a script-owned instance; nothing for any other.
void AudioVolumeAddSound(CAudioVolume* volume, CSoundInstance* instance);
void AudioVolumeSetReverb(CAudioVolume* volume, const char* preset, int32_t room, bool restoreOnExit);
}
