// CSoundEngine's natives: each forwards to the engine operation of its name
// with the script's arguments; without an engine they answer neutrally.
#include "media/CombatMusicPlayer.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"
#include "script/api/ScriptApiSoundNatives.h"
#include "script/api/ScriptApiState.h"

namespace ScriptApiNatives
{
namespace
{
// Used by the requests that name no id; these leave the byId count unchanged.
CSoundEngine* Engine()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? state->GetSounds().GetEngine() : nullptr;
}

// The engine of a by-id request, counted.
CSoundEngine* EngineById()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (state == nullptr)
        return nullptr;
    // Counted before the engine is known to exist, so a request by id adds one even when the state
    // has no engine and the native answers neutrally.
    ++state->GetSounds().counts.byId;
    return state->GetSounds().GetEngine();
}

// Building a std::string from a null pointer is undefined, so null becomes the empty text here.
// The natives below can therefore pass script strings on without a test; what an empty name means
// is left to the engine.
std::string StdText(const char* text) { return text != nullptr ? text : ""; }

// Script integers carry the 64-bit handle value unchanged.
uint64_t Handle(int64_t id) { return static_cast<uint64_t>(id); }
}

CSoundInstance* SoundPlayAndForget(const char* event, float x, float y, float z)
{
    CSoundEngine* engine = Engine();
    // The engine is given a pointer to this local, which ends when the native returns.
    const Vec3 position(x, y, z);
    return engine != nullptr ? engine->PlayAndForget(StdText(event), &position) : nullptr;
}

CSoundInstance* SoundPlayAndForgetJustFail(const char* event, float x, float y, float z)
{
    CSoundEngine* engine = Engine();
    const Vec3 position(x, y, z);
    // The same request as SoundPlayAndForget but for the last two arguments, which that one leaves
    // at their defaults. The final true asks for failure when the event has no free playback, and
    // the script then gets null.
    return engine != nullptr ? engine->PlayAndForget(StdText(event), &position, false, true) : nullptr;
}

void SoundStopAllSounds(bool immediate)
{
    // The immediate flag goes to the engine unchanged, as in the two narrower stops below.
    if (CSoundEngine* engine = Engine())
        engine->StopAllSounds(immediate);
}

void SoundStopAllSoundsInCategory(const char* category, bool immediate)
{
    if (CSoundEngine* engine = Engine())
        engine->StopAllSoundsInCategory(StdText(category), immediate);
}

void SoundStopAllSoundsExceptGUI(bool immediate)
{
    if (CSoundEngine* engine = Engine())
        engine->StopAllSoundsExceptGUI(immediate);
}

void SoundReleaseSoundByName(const char* event)
{
    if (CSoundEngine* engine = Engine())
        engine->ReleaseSoundByName(StdText(event));
}

bool SoundStopSoundByName(const char* event, bool immediate)
{
    CSoundEngine* engine = Engine();
    // The engine test comes first and stops the expression, so false stands both for a missing
    // engine and for a request the engine turned down. The other bool natives here follow the same
    // pattern.
    return engine != nullptr && engine->StopSoundByName(StdText(event), immediate);
}

bool SoundPauseSoundByName(const char* event, bool paused)
{
    CSoundEngine* engine = Engine();
    return engine != nullptr && engine->PauseSoundByName(StdText(event), paused);
}

bool SoundIsPlayingSoundByName(const char* event)
{
    CSoundEngine* engine = Engine();
    return engine != nullptr && engine->IsPlayingSoundByName(StdText(event));
}

bool SoundIsPlayingAnySubString(const char* text)
{
    CSoundEngine* engine = Engine();
    return engine != nullptr && engine->IsPlayingAny_SubStringInSoundName(StdText(text));
}

bool SoundSetCategoryVolume(const char* category, float volume)
{
    CSoundEngine* engine = Engine();
    // The volume is passed on as given; no range is applied at this boundary.
    return engine != nullptr && engine->SetCategoryVolume(StdText(category), volume);
}

void SoundAddCategoryCategoryDucking(const char* category, const char* ducked, float volume)
{
    // The order matters: first the category that causes the ducking, then the one whose volume is
    // lowered. Removal names the first alone.
    if (CSoundEngine* engine = Engine())
        engine->AddCategoryCategoryDucking(StdText(category), StdText(ducked), volume);
}

void SoundRemoveCategoryCategoryDucking(const char* category)
{
    if (CSoundEngine* engine = Engine())
        engine->RemoveCategoryCategoryDucking(StdText(category));
}

bool SoundLoadSoundBank(const char* bank, bool preload)
{
    CSoundEngine* engine = Engine();
    // The preload flag is handed through; the answer is the engine's own, and false without one.
    return engine != nullptr && engine->LoadSoundBank(StdText(bank), preload);
}

bool SoundReleaseSoundBank(const char* bank)
{
    CSoundEngine* engine = Engine();
    return engine != nullptr && engine->ReleaseSoundBank(StdText(bank));
}

void SoundReloadBanks()
{
    if (CSoundEngine* engine = Engine())
        engine->ReloadBanks();
}

bool SoundLoadEventGroup(const char* project, const char* group)
{
    CSoundEngine* engine = Engine();
    // The project comes first and the group second, in loading and releasing alike, so a pair that
    // was loaded is released with the same two texts.
    return engine != nullptr && engine->LoadEventGroup(StdText(project), StdText(group));
}

bool SoundReleaseEventGroup(const char* project, const char* group)
{
    CSoundEngine* engine = Engine();
    return engine != nullptr && engine->ReleaseEventGroup(StdText(project), StdText(group));
}

bool SoundGetPaused()
{
    CSoundEngine* engine = Engine();
    return engine != nullptr && engine->GetPaused();
}

void SoundSetGameMode(bool paused)
{
    // The flag reaches SetGameMode exactly as the script gave it, without being inverted or
    // compared with SoundGetPaused.
    if (CSoundEngine* engine = Engine())
        engine->SetGameMode(paused);
}

CScriptObject SoundGetFoliageMaterial()
{
    CSoundEngine* engine = Engine();
    // A script gets a string in either case, never null, so it can compare the answer without
    // testing it first.
    return CScriptObject::CreateString(engine != nullptr ? engine->GetFoliageMaterial().c_str() : "");
}

bool SoundIsPlayingById(int64_t id)
{
    CSoundEngine* engine = EngineById();
    // The cast keeps all 64 bits, so a handle with its top bit set, which a script sees as a
    // negative number, returns to its original value: -1 becomes 0xFFFFFFFFFFFFFFFF.
    // SoundInstanceGetId makes the opposite cast.
    return engine != nullptr && engine->IsPlayingById(Handle(id));
}

float SoundGetSoundPosById(int64_t id)
{
    CSoundEngine* engine = EngineById();
    // Without an engine the answer is 0, which is also the position at the very start. A script
    // that must tell the two apart can ask SoundIsPlayingById.
    return engine != nullptr ? engine->GetSoundPosById(Handle(id)) : 0.0f;
}

bool SoundSetSoundPosById(int64_t id, float seconds)
{
    CSoundEngine* engine = EngineById();
    return engine != nullptr && engine->SetSoundPosById(Handle(id), seconds);
}

void SoundStopSoundById(int64_t id)
{
    if (CSoundEngine* engine = EngineById())
        engine->StopSoundById(Handle(id));
}

bool SoundInitMusic(const char* name)
{
    CSoundEngine* engine = Engine();
    return engine != nullptr && engine->InitMusic(StdText(name));
}

bool SoundStartMusic(float seconds)
{
    // Only a music event InitMusic set up (and no release dropped) starts.
    CSoundEngine* engine = Engine();
    // Three steps must hold in order: an engine, its combat music player and an event in that
    // player. StartMusic is reached after all of them, so the player is not used when it is null.
    CCombatMusicPlayer* music = engine != nullptr ? engine->GetCombatMusic() : nullptr;
    return music != nullptr && music->GetEvent() && engine->StartMusic(seconds);
}

bool SoundSetMusicLevel(float level1, float level2, float level3, float level4, float seconds)
{
    CSoundEngine* engine = Engine();
    // The four levels travel in one call with a single time in seconds, so they are handed over
    // together.
    return engine != nullptr && engine->SetMusicLevel(level1, level2, level3, level4, seconds);
}

int32_t SoundMusicGetPlaybackPosition()
{
    CSoundEngine* engine = Engine();
    // Here -1 and not 0 marks the missing engine, since 0 is a real position.
    return engine != nullptr ? engine->MusicGetPlaybackPosition() : -1;
}

// The parameter has no name because it is not used: whatever text the script passes, the engine's
// current music is released. It stays in the signature to match the declaration.
void SoundReleaseMusic(const char*)
{
    if (CSoundEngine* engine = Engine())
        engine->ReleaseMusic();
}

void SoundSetCombatMusicActive(bool active)
{
    if (CSoundEngine* engine = Engine())
        engine->SetCombatMusicActive(active);
}
}
