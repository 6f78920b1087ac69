#pragma once

// The natives of the scripts' system classes: timers, 2D math, curves,
// resource handles, the application (QSystem), files (QBigBuffer,
// QFileWriter, QFileSystem, QFileList), save requests (QSaveGameSystem) and
// the menus (QMenu). Each runs on the thread that runs scripts and reaches
// its subsystem through the script API's state (CScriptApiState::
// GetCurrent); without a state, or without the subsystem there, it does
// nothing and answers neutrally (0, false, null, the identity, "").
//
// Script writes are confined: a path that is absolute or holds a ".."
// component is refused (CFileSystem::IsConfinedPath); reads take any path.

#include <cstdint>

#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"
#include "script/api/ScriptApiClasses.h"
#include "squirrel.h"

class CAnimSkinnedMeshRes;
class CGeometryRes;
class CHavokRes;
class CPhysicsShapeRes;
class CTextureRes;

namespace ScriptApiNatives
{
// ---- QTimer and QMathCPP

// Microseconds of the state's counter, kept to the low 27 bits (wraps every
// 134.2 s); the product is taken in 128 bits, so no uptime overflows it.
uint32_t TimerGetTimeUs();
// The counter value and frequency as TimerGetTimeUs reads them.
int32_t TimeUsOf(int64_t counter, int64_t frequency);
float TimerGetEngineDelta();
float TimerGetEngineTime();
// The signed angle (radians, -pi..pi) from a to b; positive when b lies
// counter-clockwise of a.
float MathAngleBetweenVectors(float ax, float ay, float bx, float by);

// ---- CCurvesManager (ids without a curve of the kind: -1, 0, the zero
// vector, the identity, nothing changed; no entry is ever made for them)
int32_t CurvesCreateCurve2D(const char* xml);
int32_t CurvesCreateCurveColor(const char* xml);
void CurvesDeleteCurve(int32_t id);
float CurvesGetValue2D(int32_t id, float x);
int32_t CurvesCreateCurve3D(int32_t samples);
void CurvesClearAllCurves();
void CurvesDrawCurve3D(int32_t id, float x, float y, float z, int32_t colour);
void CurvesAddNode3D(int32_t id, float x, float y, float z, float position);
void CurvesSetNode3D(int32_t id, int32_t index, float x, float y, float z, float position);
void CurvesMakeCurve3DSmooth(int32_t id, float value, bool flag);
Vec3 CurvesGetValue3D(int32_t id, float t);
Quaternion CurvesGetTangentOrientation(int32_t id, float t, float upX, float upY, float upZ);
int32_t CurvesCreateCurveQuaternion(int32_t samples);
void CurvesAddNodeQuaternion(int32_t id, float w, float x, float y, float z);
void CurvesAddNodeQuaternionWithLengthPosition(int32_t id, float w, float x, float y, float z, float position);
Quaternion CurvesGetValueQuaternion(int32_t id, float t);

// ---- Resource handles: Create takes a reference and a script handle,
// Remove gives both back (nothing for null, or for a resource whose script
// handles are all given back already).
CGeometryRes* ResCreateMesh(const char* path);
void ResRemoveMesh(CGeometryRes* resource);
CAnimSkinnedMeshRes* ResCreateSkinnedMesh(const char* path);
void ResRemoveSkinnedMesh(CAnimSkinnedMeshRes* resource);
CHavokRes* ResCreateKitAsset(const char* path);
void ResRemoveKitAsset(CHavokRes* resource);
CPhysicsShapeRes* ResCreateMopp(const char* path);
void ResRemoveMopp(CPhysicsShapeRes* resource);
bool ResIsMoppNull(CPhysicsShapeRes* resource);
// Textures are taken by their file name alone.
CTextureRes* ResCreateTexture(const char* path);
void ResRemoveTexture(CTextureRes* resource);
bool ResIsTextureNull(CTextureRes* resource);

// ---- QSystem
bool SystemUserAction();
void SystemUpdateUserActionTime();
bool SystemIsShutDown();
bool SystemIsBenchmarkMode();
// Writes the benchmark report into the program folder, then quits (also
// after a failed write).
void SystemShutdownBenchmarkMode(float averageFps, float minFps, float maxFps);
void SystemClearEvents();
void SystemSetBlockEvents(bool block);
void SystemSetPaused(bool paused);
bool SystemIsPaused();
float SystemGetLocStringDefaultTime(const char* key);
void SystemSetMouseMultiplier(float multiplier);
void SystemSetBulletTime(float factor);
float SystemGetBulletTime();
bool SystemSetDeltaFromAudio(const char* eventName);
void SystemSetInitSquirrelProgress(float progress);
bool SystemIsRaining();
bool SystemAllowAutoAim();
void SystemRequestRecordingSave();
void SystemSendXboxEventLevelCompleted(const char* level);

// ---- QBigBuffer, QFileWriter, QFileList (script-owned records)
SQInteger BigBufferConstructor(HSQUIRRELVM vm);
void BigBufferWrite(SquirrelBind::SQBigBuffer* buffer, const char* text);
SQInteger FileWriterConstructor(HSQUIRRELVM vm);
bool FileWriterIsInvalid(SquirrelBind::SQFileWriter* writer);
void FileWriterSave(SquirrelBind::SQFileWriter* writer, const char* text);
void FileWriterSaveBuffer(SquirrelBind::SQFileWriter* writer, SquirrelBind::SQBigBuffer* buffer);
SQInteger FileListConstructor(HSQUIRRELVM vm);
void FileListFindFiles(SquirrelBind::CFileList* list, const char* folder, const char* masks);
int32_t FileListGetSize(SquirrelBind::CFileList* list);
CScriptObject FileListGet(SquirrelBind::CFileList* list, int32_t index);
CScriptObject FileListGetFileName(SquirrelBind::CFileList* list, int32_t index);

// ---- QFileSystem
CScriptObject FilesLoadFrom(const char* path);
CScriptObject FilesLoadStringFrom(const char* path);
void FilesSaveStringTo(const char* path, const char* text);
bool FilesSaveTo(const char* path, CScriptObject value);
int32_t FilesFindDirectories(const char* folder, bool recursive);
CScriptObject FilesGetFound(int32_t index);
bool FilesExist(const char* path);

// ---- QSaveGameSystem
bool SavesCanSaveGame();
bool SavesSaveProfileRequest();
bool SavesSaveGameAndProfileRequest(const char* checkpoint, bool quickSave, Vec3& position);
bool SavesInitialSaveGameAndProfileRequest(const char* level, const char* checkpoint, bool finalSave);
bool SavesInitialSaveGameAndProfileRequestDelayed(const char* level, const char* checkpoint, bool finalSave);
bool SavesIsOperating();
CScriptObject SavesGetActiveProfile();
bool SavesCreateSaveWriter(const char* level);
bool SavesCreateProfileWriter();
bool SavesCanResumeGame();
void SavesSetSqbinNum(int32_t count);
CScriptObject SavesGetSavePath();
void SavesDeleteTempSqbinFiles();
bool SavesSaveCreatureAnimationState(int32_t agentId);
bool SavesLoadCreatureAnimationState(int32_t agentId);
bool SavesWrite(const char* text);
bool SavesWriteObject(CScriptObject value);
void SavesWriteBinaryMarker();

// ---- QMenu
bool MenuStart(const char* page, int32_t argument);
bool MenuPlayVideo(const char* name, float letterboxTime, bool option1, bool option2, bool blockInput,
                   bool pauseWhenNoMenu, int32_t value, bool pauseSound, int32_t playerValue, float playerFloat);
void MenuStopVideo();
bool MenuAnyKeyDown();
void MenuSetWaitingForAnyKeyDown(bool waiting);
void MenuQueueMainMenuMessage(int32_t message);
CScriptObject MenuGetVideoToPlay();
void MenuSetDrawMenuLevel(int32_t level);
void MenuSetInMainMenu(bool inMainMenu);
bool MenuShowAnimReady();
bool MenuHideAnimReady();
void MenuSetCurrentMenuWindowPosition(float x, float y);
void MenuSetCurrentMenuWindowAnimatixSuffix(const char* suffix);
void MenuSetCurrentMenuWindowFadeTimes(float fadeIn, float fadeOut);
void MenuSetCurrentMenuWindowAnimatixReverseOnDestroy(bool reverse);
void MenuReset(bool flag);
bool MenuIsPadOriented();
bool MenuInitialized();
void MenuAddHint(const char* key, int32_t time);
bool MenuHasLocString(const char* key);
void MenuAddMessage(const char* key, int32_t time);
void MenuAddSubtitle(const char* key, int32_t time, int32_t extra);
void MenuObjectiveAdded(const char* key, const char* state);
void MenuObjectiveChanged(const char* key, const char* state);
void MenuObjectiveRemoved(const char* key, const char* state);
void MenuClearCurrentAchievement(float value);
float MenuGetAchievementsAnimSpeed();
void MenuSetCurrentAchievement(bool flag, CScriptObject achievement, float speed);
void MenuSecretFound();
void MenuLevelUp(int32_t level);
void MenuLevelCompleted(int32_t argument);
void MenuBenchmarkCompleted(float averageFps, float minFps, float maxFps);
void MenuAchievementUnlocked(const char* name, const char* text, int32_t tier, bool flag);
void MenuAchievementUnlockedMessage(const char* name, const char* textKey, int32_t tier);
void MenuAchievementLocked(const char* name, int32_t tier);
int32_t MenuCreateFloatingMessage(const char* key, int32_t value);
void MenuPauseFloatingMessage(int32_t id, bool paused);
void MenuDeleteFloatingMessage(int32_t id);
float MenuFloatingMessageTime(int32_t id);
void MenuShowUpgradesMachineHelper(int32_t mode);
void MenuAddBriefing(const char* key, const char* picture, bool hint, int32_t value);
void MenuClearMessages();
void MenuRequestLoadMap();
void MenuRequestLoadWorld(bool flag);
void MenuLoadingStart(bool pause);
void MenuLoadingTick(float progress);
void MenuLoadingTickProgress(float progress, float value);
void MenuSetLoadingVideo(const char* name);
void MenuSetLevelStartsWithChapter(bool flag);
void MenuSetLoadingLevelName(const char* name);
float MenuLoadingStop(bool flag);
void MenuSetGameStatus(const char* key);
void MenuWorldDeletePendingEntities();
}
