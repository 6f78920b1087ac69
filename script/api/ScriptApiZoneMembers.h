#pragma once

// CTriggerZone's remaining methods and CMoveableTriggerZone's: random
// points, moving, line tests inside the outline, the agents inside, the
// path finder's occluder of the outline, and placing a moveable zone.
// Quaternions come w first, as the entities' do. Script floats that would
// reach a zone's outline or placement must be finite; otherwise the call
// changes nothing.

#include <cstdint>

#include "core/Quaternion.h"
#include "core/Vec3.h"

class CAreaTrigger;
class CMoveableTriggerZone;

namespace ScriptApiNatives
{
// A point drawn from the program-wide generator (mode 1: rejection in the
// box; others: by triangle area).
Vec3 ZoneCalculateRandomPoint(CAreaTrigger* zone, int32_t mode);
// Moves the outline by (dx, dy); dz has no effect on a prism's range.
void ZoneMove(CAreaTrigger* zone, float dx, float dy, float dz);
bool ZoneIsLineInside(CAreaTrigger* zone, float ax, float ay, float az, float bx, float by, float bz);
Vec3 ZoneTraceLineInside(CAreaTrigger* zone, float ax, float ay, float az, float bx, float by, float bz);
CMoveableTriggerZone* ZoneAsMoveable(CAreaTrigger* zone);
// -1 (the "no object" id) past the list.
int32_t ZoneGetObjectInside(CAreaTrigger* zone, int32_t index);
void ZoneUpdateObjectsInside(CAreaTrigger* zone);
// The occluder's id, -1 without navigation or for fewer than three points.
int32_t ZoneSpawnOccluder(CAreaTrigger* zone, bool persistent, int32_t flags);

void MoveableZoneComputePoint(CMoveableTriggerZone* zone, Vec3& localPoint);
void MoveableZoneSetPosition(CMoveableTriggerZone* zone, float x, float y, float z);
void MoveableZoneSetOrientation(CMoveableTriggerZone* zone, float w, float x, float y, float z);
void MoveableZoneSetTransformation(CMoveableTriggerZone* zone, float x, float y, float z, float qw, float qx, float qy,
                                   float qz);
}
