// CTriggerZone's point queries: its height range, the inside test with its
// half-metre tolerance below, distances and the nearest outline point.
#include <cmath>

#include "script/api/ScriptApiPhysicsNatives.h"
#include "world/Trigger.h"

namespace ScriptApiNatives
{
namespace
{
// Points this far below a zone's floor still count as inside it (a body's
// reference point may sit just under the floor the zone was drawn on).
constexpr float kBelowFloorTolerance = 0.5f;
}

float ZoneGetMinZ(CAreaTrigger* zone) { return zone->GetBounds().min.z; }
float ZoneGetMaxZ(CAreaTrigger* zone) { return zone->GetBounds().max.z; }

bool ZoneIsInside(CAreaTrigger* zone, float x, float y, float z)
{
    const AABB& box = zone->GetBounds();
    if (x < box.min.x || x > box.max.x || y < box.min.y || y > box.max.y)
        return false;
    if (z < box.min.z - kBelowFloorTolerance || z > box.max.z)
        return false;
    return zone->ContainsPoint2D(Vec2(x, y));
}

float ZonePointDistance(CAreaTrigger* zone, float x, float y, float z)
{
    return std::sqrt(zone->GetDistanceSq(Vec3(x, y, z)));
}

float ZonePointDistance2D(CAreaTrigger* zone, float x, float y)
{
    return std::sqrt(zone->GetDistanceSq2D(Vec2(x, y)));
}

Vec3 ZoneCalculateNearestPoint(CAreaTrigger* zone, float x, float y)
{
    const Vec2 nearest = zone->GetNearestEdgePoint(Vec2(x, y));
    return Vec3(nearest.x, nearest.y, 0.0f);
}
}
