#pragma once

// The natives of the script class CAnimPathManager: class functions over the
// running world's path movers (CWorld::GetAnimPaths), addressed by the
// integer handles CreateFromTemplate gives. Without a world they do nothing
// and answer like an unknown handle.
//
// Rules the natives add to the path movers' own:
// - a handle that names no path mover: nothing; the float getters -1,
//   GetDeltaFromNearestPoint3D 0, GetLastVertPosition zero;
// - a number that is not finite (an argument, or a float of a settings or
//   path table) refuses the call with a script warning: nothing done, and
//   CreateFromTemplate answers -1;
// - a settings or path table must be a table (or an instance) whose "Verts"
//   is missing or an array of tables, each with a "Position" and an
//   "Orientation"; one that is not is refused whole with a warning. Fewer
//   than two vertices give a path without curves, with a warning.
//
// Threads: the script thread (main), like the world tick that updates the
// path movers.

#include <cstdint>

#include "core/Vec3.h"
#include "script/ScriptObject.h"

class CPhysicsSystemController;

namespace ScriptApiNatives
{

// A new inactive path mover from the settings table; its handle, or -1 when
// refused (no world, or a table that breaks the rules).
int32_t AnimPathCreateFromTemplate(CScriptObject owner, int32_t receiverId, CScriptObject settings);
void AnimPathDelete(int32_t handle);
void AnimPathActivate(int32_t handle);
void AnimPathDeactivate(int32_t handle);
void AnimPathCreatePath(int32_t handle, CScriptObject table);
void AnimPathCreateSpeed(int32_t handle, CScriptObject table);
void AnimPathClearControlledObjects(int32_t handle);
// controller: null for none (the script's instance keeps it; the path
// movers forget it when it goes). The last argument is taken and not used.
void AnimPathAddControlledObject(int32_t handle, int32_t objectId, int32_t entityIndex,
                                 CPhysicsSystemController* controller, CScriptObject unused);
void AnimPathRemoveControlledObject(int32_t handle, int32_t objectId);
void AnimPathSetProgress(int32_t handle, float progress, bool seek, bool force);
// Writes the pose at the current progress into the tables' X, Y, Z and W,
// X, Y, Z.
void AnimPathGetCurrentPositionAndOrientation(int32_t handle, CScriptObject position, CScriptObject orientation);
float AnimPathGetDeltaFromNearestPoint3D(int32_t handle, float x, float y, float z);
float AnimPathGetDuration(int32_t handle);
void AnimPathSetDuration(int32_t handle, float duration);
float AnimPathGetTime(int32_t handle);
void AnimPathSetTime(int32_t handle, float progress);
float AnimPathGetTarget(int32_t handle);
void AnimPathSetTarget(int32_t handle, float target);
// A null name selects the empty name.
void AnimPathUseSelectedMesh(int32_t handle, const char* name);
void AnimPathSetEventsReceiverId(int32_t handle, int32_t id);
Vec3 AnimPathGetLastVertPosition(int32_t handle);

} // namespace ScriptApiNatives
