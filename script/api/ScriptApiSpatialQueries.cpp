// The spatial queries that call a script function for each hit, the IK
// blockers and the physics triggers.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/AABB.h"
#include "core/Geometry3D.h"
#include "core/MathConstants.h"
#include "script/ScriptCall.h"
#include "script/api/ScriptAgents.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiObjectHitLimit.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"
#include "world/Entity.h"
#include "world/MapObjectGrid.h"
#include "world/Trigger.h"

namespace ScriptApiNatives
{
namespace
{
// The cap of a zone's object list (the rest is dropped).
constexpr size_t kMaxZoneHits = 512;
// The agent flags the sweeps test.
constexpr uint32_t kPickableFlag = 0x80;

// The grid is looked up again for each query, so no pointer to it outlives a change of world. Null
// means there is no script state or no grid, and WalkGrid then visits nothing.
CMapObjectGrid* Grid()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? state->GetGrid() : nullptr;
}

// Infinities become plus or minus FLT_MAX, so a box built from a huge radius keeps finite corners:
// 3e38 + 3e38 overflows to infinity and comes back as FLT_MAX. A value that is not a number passes
// through unchanged.
float Clamp(float v) { return std::clamp(v, -FLT_MAX, FLT_MAX); }
Vec3 Clamp(const Vec3& v) { return Vec3(Clamp(v.x), Clamp(v.y), Clamp(v.z)); }

// The lowest point of the agent's body: verticalOffset is added because position.z need not be the
// bottom.
Vec3 Bottom(const SScriptAgentView& a) { return Vec3(a.position.x, a.position.y, a.position.z + a.verticalOffset); }
Vec3 Centre(const SScriptAgentView& a)
{
    return Vec3(a.position.x, a.position.y, a.position.z + a.verticalOffset + a.height * 0.5f);
}

// Both ends are included. A value that is not a number fails both comparisons, so it counts as
// outside.
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

// Walks the moving agents whose x lies in [minX, maxX] (from the lower bound
// of minX until one passes maxX), in array order.
template <class TVisit>
void SweepAgents(float minX, float maxX, TVisit visit)
{
    // The early exit at maxX is only right while the moving agents are ordered by ascending x. The
    // visitor must not keep the reference it gets, because the same view object is refilled for
    // the next agent.
    IScriptAgents* agents = ScriptApiAgents();
    if (agents == nullptr)
        return;
    const uint32_t count = agents->GetMovingAgentCount();
    SScriptAgentView agent;
    for (uint32_t i = agents->LowerBoundX(minX); i < count; ++i)
    {
        if (!agents->GetMovingAgent(i, agent))
            break;
        if (agent.position.x > maxX)
            break;
        visit(agent);
    }
}

// The agents of the range and cone sweeps: behaviour bit 1, y and bottom in
// the box, not the excluded id, centre accepted.
template <class TAccept>
void SweepBoxAgents(const AABB& box, int32_t excludeId, TAccept accept, std::vector<uint32_t>& out)
{
    // The box is tested against the agent's bottom while accept judges its centre, and both must
    // pass. With position.z 0, offset 0 and height 2, the box sees z 0 and accept sees z 1.
    SweepAgents(box.min.x, box.max.x, [&](const SScriptAgentView& a) {
        if ((a.behaviorType & 1) == 0 || !InRange(a.position.y, box.min.y, box.max.y))
            return;
        const float bottom = a.position.z + a.verticalOffset;
        if (!InRange(bottom, box.min.z, box.max.z))
            return;
        // An excludeId of -1 excludes nobody. Other values are compared as unsigned, the type of
        // the agent ids.
        if (excludeId != -1 && a.id == uint32_t(excludeId))
            return;
        if (accept(Centre(a)))
            out.push_back(a.id);
    });
}

// The grid's objects overlapping the box (closed intervals), each once: in
// cell (i, j) only when i is the range's or the object's first column and j
// likewise; columns outer, rows inner, cell order within.
template <class TVisit>
void WalkGrid(const AABB& box, TVisit visit)
{
    CMapObjectGrid* grid = Grid();
    if (grid == nullptr || !grid->IsReady())
        return;
    const SMapCellRange range = grid->GetCellRange(box);
    for (uint32_t i = range.minX; i <= range.maxX; ++i)
        for (uint32_t j = range.minY; j <= range.maxY; ++j)
            for (CEntityMapObject* object : grid->GetCell(i, j))
            {
                // An object spanning several cells is listed in each of them, and this test keeps
                // one. For a range starting at column 3, an object in columns 2 to 4 is reported
                // in column 3 and skipped in column 4.
                if (!CMapObjectGrid::IsReportCell(i, j, range, object->cellRange))
                    continue;
                // Sharing a cell doesn't mean touching the box, since cells are coarser than the
                // query, so the real boxes are compared too.
                const AABB& b = object->box;
                if (b.min.x <= box.max.x && b.max.x >= box.min.x && b.min.y <= box.max.y && b.max.y >= box.min.y &&
                    b.min.z <= box.max.z && b.max.z >= box.min.z)
                    visit(*object);
            }
}

// One object hit as the callbacks get it (numbers only).
struct SObjectHit
{
    // Filled from the entity's GetId, while entityId below comes from GetAgent. HitOf fills the
    // struct by position, so the field order matters.
    uint32_t worldIndex;
    uint32_t entityId;
    int32_t bone;
    // Squared so that the walk needs no root; 0 where the callback reports no distance.
    float distanceSq;
};

SObjectHit HitOf(CEntity& entity, int32_t bone, float distanceSq)
{
    return {entity.GetId(), uint32_t(entity.GetAgent()), bone, distanceSq};
}

// The grid objects of the range and cone queries: owner not excluded, its
// entity's physics position accepted.
template <class TAccept>
void WalkBoxObjects(const AABB& box, int32_t excludeId, TAccept accept, std::vector<SObjectHit>& out)
{
    // WalkGrid has already matched the object's box, so accept narrows by one point, the centre of
    // mass. Each accepted grid object gives its own hit, so an entity with several of them can
    // appear more than once, told apart by bone.
    WalkGrid(box, [&](CEntityMapObject& object) {
        CEntity* entity = object.GetEntity();
        if (entity == nullptr)
            return;
        if (excludeId != -1 && uint32_t(entity->GetAgent()) == uint32_t(excludeId))
            return;
        if (accept(entity->GetCenterOfMass()))
            out.push_back(HitOf(*entity, object.GetSubObjectId(), 0.0f));
    });
}

// Called first in the query natives, so a query that ends early for lack of agents or a zone still
// counts.
void CountQuery()
{
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        ++state->physicsCounts.queries;
}

// Calls callback(arguments...) with the root table as 'this'.
template <class... A>
void CallBack(const CScriptObject& callback, A... arguments)
{
    // Counted before the call, so the count covers attempts and doesn't depend on how the script
    // function ends.
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        ++state->physicsCounts.callbacks;
    CScriptCall call;
    CScriptCall::BeginRootCall(callback, call);
    (
        [&] {
            // The static type of each argument picks the push, and the comma fold keeps them in
            // written order. An agent hit from ReportRangeHits thus pushes signed 0, the unsigned
            // id, then signed -1 twice.
            if constexpr (std::is_floating_point_v<A>)
                call.PushFloat(float(arguments));
            else if constexpr (std::is_unsigned_v<A>)
                call.PushUInt(arguments);
            else
                call.PushInt(int64_t(arguments));
        }(),
        ...);
    call.Call();
}

// The first argument tells the script the kind of hit: 0 for an agent, 1 for a map object. Agents
// fill the last two places with -1 so that both kinds pass four arguments. Agents come first.
void ReportRangeHits(const CScriptObject& callback, const std::vector<uint32_t>& agents,
                     const std::vector<SObjectHit>& objects)
{
    for (uint32_t id : agents)
        CallBack(callback, 0, id, -1, -1);
    for (const SObjectHit& hit : objects)
        CallBack(callback, 1, hit.entityId, hit.worldIndex, hit.bone);
}

// The truncated cone (or, for equal radii, the cylinder) of a cone query.
struct SCone
{
    Vec3 start;
    // Contains takes this as a unit vector: both the projection and the cosine comparison depend
    // on it.
    Vec3 axis;
    float length = 0.0f;
    float radius = 0.0f;  // the cylinder's
    bool cylinder = false;
    Vec3 apex;
    float cosine = 0.0f;  // not a number: no angle test
    // The squared distances from the apex at which the near and far ends lie. The ends are
    // therefore parts of spheres, not flat discs.
    float minSq = 0.0f;
    float maxSq = 0.0f;

    bool Contains(const Vec3& q) const
    {
        if (cylinder)
        {
            const Vec3 d = q - start;
            // Splits the offset into a part along the axis and a remainder across it. With start
            // at the origin, axis (1,0,0), length 10 and radius 2, the point (4,1,1) gives t = 4
            // and a squared remainder of 2, which is within 4, so it is inside.
            const float t = Dot(d, axis);
            if (t < 0.0f || t > length)
                return false;
            return (d - axis * t).LengthSq() <= radius * radius;
        }
        const Vec3 d = q - apex;
        const float s = d.LengthSq();
        if (s < minSq || s > maxSq)
            return false;
        // The missing-angle check has to come first: with an apex at the start, minSq is 0 and a
        // point on the apex would otherwise be divided by zero.
        return std::isnan(cosine) || Dot(d / std::sqrt(s), axis) >= cosine;
    }
};
}

void PhysicFindObjectsInRange(CScriptObject callback, float x, float y, float z, float minDistance,
                              float maxDistance, int32_t excludeId)
{
    CountQuery();
    const Vec3 centre(x, y, z);
    const Vec3 reach(maxDistance, maxDistance, maxDistance);
    const AABB box(Clamp(centre - reach), Clamp(centre + reach));
    const float minSq = minDistance * minDistance;
    const float maxSq = maxDistance * maxDistance;
    // Accepts a shell: at least minDistance and at most maxDistance from the centre, ends
    // included. The box above only limits what is walked.
    auto accept = [&](const Vec3& p) {
        const float s = (p - centre).LengthSq();
        return s >= minSq && s <= maxSq;
    };
    // Hits are gathered before the first callback, so no script code runs while the agent array or
    // the grid is being walked.
    std::vector<uint32_t> agents;
    std::vector<SObjectHit> objects;
    SweepBoxAgents(box, excludeId, accept, agents);
    WalkBoxObjects(box, excludeId, accept, objects);
    ReportRangeHits(callback, agents, objects);
}

void PhysicFindObjectsInCone(CScriptObject callback, float x, float y, float z, float length, float dirX,
                             float dirY, float dirZ, float nearRadius, float farRadius, int32_t excludeId)
{
    CountQuery();
    SCone cone;
    cone.start = Vec3(x, y, z);
    cone.axis = Vec3(dirX, dirY, dirZ);
    // A direction of almost no length is left as it is, since normalising would divide by nearly
    // zero.
    if (cone.axis.Length() > kGeomEpsilon)
        cone.axis.Normalise();
    cone.length = length;
    Vec3 farPoint;
    if (nearRadius == farRadius)
    {
        // No finite apex: the cylinder of that radius around the segment.
        cone.cylinder = true;
        cone.radius = nearRadius;
        farPoint = cone.start + cone.axis * length;
    }
    else
    {
        // The distance from the start back to the apex, by similar triangles. Length 10 with radii
        // 1 and 3 gives v = 10 * 1 / 2 = 5, so the near end is 5 from the apex and the far end 15
        // (minSq 25, maxSq 225).
        const float v = length * nearRadius / (farRadius - nearRadius);
        cone.apex = cone.start - cone.axis * v;
        // nearRadius / v is the tangent of the half angle, 1 / 5 in that example, for a cosine of
        // about 0.98. A nearRadius of 0 makes this 0 / 0, which is not a number, and Contains then
        // tests distance alone.
        cone.cosine = std::cos(std::atan(nearRadius / v));
        cone.minSq = v * v;
        cone.maxSq = (v + length) * (v + length);
        farPoint = cone.apex + cone.axis * (v + length);
    }
    // Encloses the start and a cube of farRadius around the far end, then grows by nearRadius on
    // all sides to take in the near end as well.
    AABB box = AABB::Empty();
    box.AddPoint(Clamp(cone.start));
    const Vec3 wide(farRadius, farRadius, farRadius);
    box.AddPoint(Clamp(farPoint - wide));
    box.AddPoint(Clamp(farPoint + wide));
    const Vec3 grow(nearRadius, nearRadius, nearRadius);
    box = AABB(Clamp(box.min - grow), Clamp(box.max + grow));
    auto accept = [&cone](const Vec3& p) { return cone.Contains(p); };
    std::vector<uint32_t> agents;
    std::vector<SObjectHit> objects;
    SweepBoxAgents(box, excludeId, accept, agents);
    WalkBoxObjects(box, excludeId, accept, objects);
    ReportRangeHits(callback, agents, objects);
}

namespace
{
// Bit 1 of flags chooses a distance to the agent's upright cylinder instead of a flat one, and bit
// 2 adds the distance to the callback. An agent needs all the bits of mask, so a mask of 0 accepts
// everyone.
void EffectActors(const CScriptObject& callback, int32_t flags, const Vec3& p, float radius, uint32_t mask)
{
    CountQuery();
    struct SHit
    {
        uint32_t id;
        float distance;
    };
    std::vector<SHit> hits;
    const bool cylinder = (flags & 1) != 0;
    // The sweep goes by agent position, so it is widened by 5 to reach agents whose body extends
    // into the radius. At x 10 with radius 2 it covers 3 to 17.
    SweepAgents(p.x - radius - 5.0f, p.x + radius + 5.0f, [&](const SScriptAgentView& a) {
        if (!InRange(a.position.y, p.y - radius - 5.0f, p.y + radius + 5.0f))
            return;
        if ((a.collisionFlags & mask) != mask)
            return;
        if (cylinder)
        {
            const Vec3 bottom = Bottom(a);
            // Skips agents wholly above or below the sphere's height span before the dearer
            // distance call.
            if (bottom.z > p.z + radius || p.z - radius > bottom.z + a.height)
                return;
            const float d = DistancePointToCylinder(p, bottom, bottom.z + a.height, a.radius);
            if (d <= radius)
                hits.push_back({a.id, d});
            return;
        }
        // In the flat mode height is a fixed band around the point, and radius has no part in it.
        if (!InRange(a.position.z, p.z - 0.5f, p.z + 2.5f))
            return;
        const float dx = a.position.x - p.x;
        const float dy = a.position.y - p.y;
        const float horizontal = std::sqrt(dx * dx + dy * dy);
        // Measured to the agent's edge: 3 away with an agent radius of 1.5 gives 1.5, and a point
        // within the agent's circle gives 0.
        if (horizontal <= radius + a.radius)
            hits.push_back({a.id, std::max(0.0f, horizontal - a.radius)});
    });
    for (const SHit& hit : hits)
        if ((flags & 2) != 0)
            CallBack(callback, hit.id, hit.distance);
        else
            CallBack(callback, hit.id);
}
}

void PhysicEffectActors(CScriptObject callback, int32_t flags, float x, float y, float z, float radius)
{
    EffectActors(callback, flags, Vec3(x, y, z), radius, 0);
}

void PhysicEffectActorsByFlags(CScriptObject callback, int32_t flags, float x, float y, float z, float radius,
                               int32_t mask)
{
    // The cast keeps the bit pattern, so a mask of -1 demands all 32 flags.
    EffectActors(callback, flags, Vec3(x, y, z), radius, uint32_t(mask));
}

void PhysicEffectAllCreaturesByFlags(CScriptObject callback, int32_t mask)
{
    CountQuery();
    IScriptAgents* agents = ScriptApiAgents();
    if (agents == nullptr)
        return;
    std::vector<uint32_t> hits;
    SScriptAgentView agent;
    // Goes through the creature list with no position test. An index that can't be read is
    // skipped, unlike in SweepAgents, where it ends the walk.
    for (uint32_t i = 0; i < agents->GetCreatureCount(); ++i)
        if (agents->GetCreature(i, agent) && (agent.collisionFlags & uint32_t(mask)) == uint32_t(mask))
            hits.push_back(agent.id);
    for (uint32_t id : hits)
        CallBack(callback, id);
}

void PhysicCheckPickup(CScriptObject callback, float x, float y, float z)
{
    CountQuery();
    const Vec3 p(x, y, z);
    // The bounds of an upright capsule of radius 1 whose core runs from z to z + 1, hence 1 below
    // and 2 above.
    const AABB box(Vec3(x - 1.0f, y - 1.0f, z - 1.0f), Vec3(x + 1.0f, y + 1.0f, z + 2.0f));
    std::vector<uint32_t> hits;
    SweepAgents(box.min.x, box.max.x, [&](const SScriptAgentView& a) {
        if ((a.collisionFlags & kPickableFlag) == 0 || !InRange(a.position.y, box.min.y, box.max.y) ||
            !InRange(a.position.z + a.verticalOffset, box.min.z, box.max.z))
            return;
        const Vec3& q = a.position;
        float distanceSq;
        // Squared distance to the capsule's core: to its top end, its side or its bottom end. From
        // the origin, an agent at (0.6, 0, 1.5) gives 0.36 + 0.25 = 0.61 and is a hit, while (0.9,
        // 0, 1.5) gives 1.06 and is not.
        if (q.z > p.z + 1.0f)
            distanceSq = (q - Vec3(p.x, p.y, p.z + 1.0f)).LengthSq();
        else if (q.z >= p.z)
            distanceSq = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        else
            distanceSq = (q - p).LengthSq();
        if (distanceSq <= 1.0f)
            hits.push_back(a.id);
    });
    for (uint32_t id : hits)
        CallBack(callback, id);
}

void PhysicEffectPhysicsObjects(CScriptObject callback, float x, float y, float z, float radius)
{
    CountQuery();
    const Vec3 centre(x, y, z);
    const Vec3 reach(radius, radius, radius);
    std::vector<SObjectHit> hits;
    WalkGrid(AABB(Clamp(centre - reach), Clamp(centre + reach)), [&](CEntityMapObject& object) {
        CEntity* entity = object.GetEntity();
        const float distanceSq = object.box.DistanceSqToPoint(centre);
        // Once the cap is reached, later objects are dropped in grid order, so the ones kept are
        // not necessarily the nearest.
        if (entity != nullptr && distanceSq <= radius * radius && hits.size() < kMaxObjectHits)
            hits.push_back(HitOf(*entity, object.GetSubObjectId(), distanceSq));
    });
    for (const SObjectHit& hit : hits)
        CallBack(callback, hit.worldIndex, hit.entityId, hit.bone, std::sqrt(hit.distanceSq));
}

void ZoneEffectPhysicsObjects(CScriptObject callback, CAreaTrigger* zone)
{
    CountQuery();
    if (zone == nullptr)
        return;
    const AABB& bounds = zone->GetBounds();
    std::vector<SObjectHit> hits;
    WalkGrid(bounds, [&](CEntityMapObject& object) {
        CEntity* entity = object.GetEntity();
        // Only entries whose sub-object id is -1 count, and the test precedes the cap so that the
        // others use no room in it.
        if (entity == nullptr || object.GetSubObjectId() != -1 || hits.size() >= kMaxZoneHits)
            return;
        const Vec3 p = entity->GetWorldPosition();
        // Overlapping the bounds is not enough: the entity's position must lie within them, and
        // its x and y within the zone's own outline.
        if (InRange(p.x, bounds.min.x, bounds.max.x) && InRange(p.y, bounds.min.y, bounds.max.y) &&
            InRange(p.z, bounds.min.z, bounds.max.z) && zone->ContainsPoint2D(Vec2(p.x, p.y)))
            hits.push_back(HitOf(*entity, -1, 0.0f));
    });
    for (const SObjectHit& hit : hits)
        CallBack(callback, hit.worldIndex, hit.entityId);
}

void IKAddBlocker(int32_t id, Vec3& position, Quaternion& rotation, float width, float length)
{
    // The signs of the sizes are dropped, so a width of -2 makes the same rectangle as 2.
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        state->GetAnimation().AddBlocker(id, position, rotation, std::fabs(width), std::fabs(length));
}

bool IKRemoveBlocker(int32_t id)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // False both for an unknown id and when no script state exists.
    return state != nullptr && state->GetAnimation().RemoveBlocker(id);
}

int32_t PhysicsTriggerCreate(int32_t owner, Vec3& position, Quaternion& rotation, Vec3& size)
{
    IScriptAgents* agents = ScriptApiAgents();
    // Without an agents service the answer is -1 and nothing is created.
    return agents != nullptr ? agents->CreatePhysicsTrigger(owner, position, rotation, size) : -1;
}

void PhysicsTriggerDestroy(int32_t id)
{
    if (IScriptAgents* agents = ScriptApiAgents())
        agents->DestroyPhysicsTrigger(id);
}
}
