#pragma once

// CAnimatix and the CAnimatixObject look-ups: the scripts' 2D animations by
// play id, through the player the script API's state holds (its neutral
// default without one). Names become the paths "\animatix\" + name, ".aix"
// added when missing.

#include <cstdint>

#include "core/String.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"
#include "script/api/ScriptApiClasses.h"

namespace ScriptApiNatives
{
String AnimatixPath(const char* name);
// The object as the scripts' CAnimatixObject instance, for passing it to a
// script function (object events); null for null or without a VM.
CScriptObject AnimatixObjectInstance(API_CLASS(CAnimatixObject)* object);
// An object event of a play for the scripts: AgentEvent(scriptId, 19,
// "AnimatixEvent", objectId, the object's instance, name, param), the id
// pushed unsigned. Nothing without a started host.
void SendAnimatixEvent(int32_t scriptId, API_CLASS(CAnimatixObject)* object, const char* objectId, const char* name,
                       int32_t param);

// A world-panel play's cursor came onto or left its panel:
// qm_User.EntityAnimatixActiveChanged(play, onPanel) of the scripts' world
// object, when both exist. Nothing without a started host.
void NoticeAnimatixPanelActive(int32_t play, bool onPanel);

void AnimatixPreLoad(const char* name);
int32_t AnimatixStart(const char* name, float order, bool safeRegion);
int32_t AnimatixStartBlended(const char* name, float blendTime, float order, bool flag, bool safeRegion);
bool AnimatixStop(int32_t play);
bool AnimatixStopBlended(int32_t play, float blendTime);
void AnimatixSetPaused(int32_t play, bool paused);
void AnimatixSetPosition(int32_t play, float x, float y);
void AnimatixSetSize(int32_t play, float width, float height);
bool AnimatixSetAlpha(int32_t play, float alpha);
void AnimatixSetUseEngineTime(int32_t play, bool engineTime);
void AnimatixSetDrawInVideo(int32_t play, bool draw);
bool AnimatixSetDrawInPause(int32_t play, bool draw);
bool AnimatixSetCaptureKeys(int32_t play, bool capture);
void AnimatixSetSoundEnabled(int32_t play, bool enabled);
void AnimatixSetSoundRange(int32_t play, float range);
void AnimatixSetAllowOnlyOneSound(int32_t play, bool only);
void AnimatixSetStereoDepthCrosshair(int32_t play);
void AnimatixSetStereoDist(int32_t play, float distance);
// Hands the play the cursor as (x, viewport height - y).
bool AnimatixSetSquirrelId(int32_t play, int32_t scriptId);
bool AnimatixSetProperty(int32_t play, const char* item, const char* property, const char* value);
int32_t AnimatixCountUsedTextures(const char* name);
// "" past the last name of the collection (or for a negative index).
CScriptObject AnimatixGetUsedTexture(int32_t index);
Vec3 AnimatixGetCursorPosition(int32_t play);

// An instance around null for an id not playing.
API_CLASS(CAnimatixObject)* AnimatixObjectGetById(int32_t play);
// Wraps the user pointer only when the player knows the object as live;
// else an instance around null (a released object is never reached).
API_CLASS(CAnimatixObject)* AnimatixObjectGetByPointer(CScriptObject pointer);

// ---- CAnimatixObject methods whose script form differs from the object's
CScriptObject AnimatixObjectGetFullName(IScriptAnimatixObject* object);
CScriptObject AnimatixObjectGetParentName(IScriptAnimatixObject* object, int32_t n);
CScriptObject AnimatixObjectGetTexture(IScriptAnimatixObject* object);
CScriptObject AnimatixObjectGetText(IScriptAnimatixObject* object);
// False for an instance around null, without asking the object.
bool AnimatixObjectDeleteChild(IScriptAnimatixObject* object, IScriptAnimatixObject* child);
}
