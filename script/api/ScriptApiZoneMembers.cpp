/*
 * Forwards script calls on trigger zones to the zone objects, adding the checks that script input
 * needs. Random points also draw on the program-wide generator, and occluders go through the
 * current script state to its navigation. The zone pointer is used without a null test, so a null
 * zone must be stopped before the call.
 */
#include "script/api/ScriptApiZoneMembers.h"

#include <cmath>

#include "core/Random.h"
#include "script/api/ScriptApiState.h"
#include "world/TriggerZone.h"

namespace ScriptApiNatives
{
namespace
{
template <class... A>
bool AllNumbersFinite(A... values)
{
    // One NaN or infinity makes the whole answer false: (1, NaN, 2) gives false.
    return (std::isfinite(values) && ...);
}
}

Vec3 ZoneCalculateRandomPoint(CAreaTrigger* zone, int32_t mode)
{
    return zone->CalculateRandomPoint(mode, GetGlobalRandom());
}

void ZoneMove(CAreaTrigger* zone, float dx, float dy, float dz)
{
    // dz is tested although Move takes only dx and dy, so (1, 2, NaN) moves nothing.
    if (AllNumbersFinite(dx, dy, dz))
        zone->Move(dx, dy);
}

bool ZoneIsLineInside(CAreaTrigger* zone, float ax, float ay, float az, float bx, float by, float bz)
{
    return zone->IsLineInside(Vec3(ax, ay, az), Vec3(bx, by, bz));
}

Vec3 ZoneTraceLineInside(CAreaTrigger* zone, float ax, float ay, float az, float bx, float by, float bz)
{
    return zone->TraceLineInside(Vec3(ax, ay, az), Vec3(bx, by, bz));
}

CMoveableTriggerZone* ZoneAsMoveable(CAreaTrigger* zone) { return zone->AsMoveable(); }

int32_t ZoneGetObjectInside(CAreaTrigger* zone, int32_t index)
{
    // The sign is tested before the cast, because -1 as uint32_t would become index 4294967295.
    return index < 0 ? -1 : int32_t(zone->GetObjectInside(uint32_t(index)));
}

void ZoneUpdateObjectsInside(CAreaTrigger* zone) { zone->UpdateObjectsInside(); }

int32_t ZoneSpawnOccluder(CAreaTrigger* zone, bool persistent, int32_t flags)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (state == nullptr)
        return -1;
    const TDynArray<Vec2>& points = zone->GetPoints();
    // The occluder gets the flat outline, with the z limits of the zone's box as its height range.
    return state->GetNavigation().SpawnOccluder(persistent, points.Data(), points.Count(), zone->GetBounds().min.z,
                                                zone->GetBounds().max.z, uint32_t(flags));
}

void MoveableZoneComputePoint(CMoveableTriggerZone* zone, Vec3& localPoint)
{
    if (AllNumbersFinite(localPoint.x, localPoint.y, localPoint.z))
        zone->ComputePoint(localPoint);
}

void MoveableZoneSetPosition(CMoveableTriggerZone* zone, float x, float y, float z)
{
    if (AllNumbersFinite(x, y, z))
        zone->SetPosition(Vec3(x, y, z));
}

void MoveableZoneSetOrientation(CMoveableTriggerZone* zone, float w, float x, float y, float z)
{
    if (AllNumbersFinite(x, y, z, w))
        zone->SetOrientation(Quaternion(w, x, y, z));
}

void MoveableZoneSetTransformation(CMoveableTriggerZone* zone, float x, float y, float z, float qw, float qx, float qy,
                                   float qz)
{
    // Testing all seven numbers first keeps the placement whole: a bad rotation component also
    // leaves the position unchanged.
    if (AllNumbersFinite(x, y, z, qx, qy, qz, qw))
        zone->SetTransformation(Vec3(x, y, z), Quaternion(qw, qx, qy, qz));
}
}
