// QPhysic.DoExplosion: a blast's damage and push on the listed agents, the
// map objects and the agents affected by explosions in its radius, through
// the scripts' damage functions.
#include <cmath>
#include <vector>

#include "core/AABB.h"
#include "core/Geometry3D.h"
#include "core/MathConstants.h"
#include "entities/EntitySkinnedMesh.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/ragdoll/Ragdoll.h"
#include "script/ScriptCall.h"
#include "script/api/ScriptAgents.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiObjectHitLimit.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"
#include "world/Entity.h"
#include "world/MapObjectGrid.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
// Agents that explosions affect.
constexpr uint32_t kExplosionFlag = 0x100;

// A script result that tells "handled": true, a non-zero number, any object.
bool Handled(const CScriptObject& result)
{
    switch (result.GetKind())
    {
    // A script function that returns nothing gives null, so a callback that merely watches leaves
    // the default damage to run.
    case CScriptObject::KIND_NULL:
        return false;
    case CScriptObject::KIND_BOOL:
        return result.ToBool();
    case CScriptObject::KIND_INTEGER:
        return result.ToInteger() != 0;
    case CScriptObject::KIND_FLOAT:
        return result.ToFloat() != 0.0f;
    // Strings, tables and instances count whatever they hold, so even an empty table stops the
    // default damage.
    default:
        return true;
    }
}

CScriptObject Root() { return CScriptObject::GetRootTable(); }

// The scripts' object of an agent or entity id (their "GetById"); null for
// none.
CScriptObject ScriptObjectOf(uint32_t id)
{
    CScriptObject result;
    CScriptCall call;
    CScriptCall::Begin(Root(), call, CScriptKey("GetById")).PushUInt(id).GetResult(result);
    return result;
}

// A new instance of the root class or result of the root function name
// called with the numbers.
CScriptObject MakeRoot(const char* name, std::initializer_list<float> numbers, int32_t first = INT32_MIN)
{
    CScriptObject result;
    CScriptCall call;
    CScriptCall::Begin(Root(), call, CScriptKey(name));
    // INT32_MIN stands for "no leading integer" and so can't itself be passed as first. VectorOf
    // leaves it out and pushes three floats; ForceInfo passes 1, which goes ahead of the floats.
    if (first != INT32_MIN)
        call.PushInt(first);
    for (float number : numbers)
        call.PushFloat(number);
    call.GetResult(result);
    return result;
}

CScriptObject VectorOf(const Vec3& v) { return MakeRoot("Vector", {v.x, v.y, v.z}); }

// The damage record: root "QDamageInfo"(amount, source, kind, extra).
CScriptObject DamageInfo(float amount, int32_t source, int32_t kind, float extra)
{
    CScriptObject result;
    CScriptCall call;
    // MakeRoot takes an integer only in first place; here two integers sit between floats, so the
    // call is spelled out.
    CScriptCall::Begin(Root(), call, CScriptKey("QDamageInfo"))
        .PushFloat(amount)
        .PushInt(source)
        .PushInt(kind)
        .PushFloat(extra)
        .GetResult(result);
    return result;
}

// Root "CForceInfo"(1, push) with the hit position and range set.
CScriptObject ForceInfo(const Vec3& push, const Vec3& centre, float range, CEntity* entity, int32_t bone)
{
    CScriptObject force = MakeRoot("CForceInfo", {push.x, push.y, push.z}, 1);
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    // The object must be on top of the stack for GetInstance to find it at -1. The pop below
    // balances this push whether or not a CForceInfo came back, since the fields are simply left
    // alone when it didn't.
    force.Push();
    if (CForceInfo* record = SqPlus::GetInstance<CForceInfo>(vm, -1))
    {
        record->m_hitPosition = centre;
        record->m_range = range;
        record->m_hitEntity = entity;
        record->m_boneHit = bone;
        record->m_hitShapeKey = -1;
    }
    sq_poptop(vm);
    return force;
}

Vec3 Direction(const Vec3& from, const Vec3& to)
{
    // Unit vector from one point to the other. Points closer than kGeomEpsilon give back their
    // tiny difference instead: a blast exactly at the target yields a zero vector, hence no push
    // and no division by a zero length.
    Vec3 d = to - from;
    if (d.Length() > kGeomEpsilon)
        d.Normalise();
    return d;
}

// One explosion's record.
struct SExplosion
{
    Vec3 centre;
    float damage;
    float radius;
    float force;
    int32_t kind;
    CScriptObject agentCallback;
    CScriptObject objectCallback;
    int32_t source;
    CScriptObject burn;
    float extra;
};

// The agent damage step for the agent id at distance d.
void DamageAgent(const SExplosion& e, uint32_t id, float d)
{
    if (!e.agentCallback.IsNull())
    {
        CScriptObject handled;
        CScriptCall call;
        CScriptCall::BeginRootCall(e.agentCallback, call)
            .PushUInt(id)
            .PushFloat(e.radius)
            .PushFloat(d)
            .PushFloat(e.damage)
            .PushFloat(e.force)
            .PushInt(e.kind)
            .GetResult(handled);
        // A callback that handled the agent replaces everything below: damage, push and burn.
        if (Handled(handled))
            return;
    }
    // Looked up again: an earlier callback may have removed the agent.
    const CScriptObject agent = ScriptObjectOf(id);
    if (agent.IsNull())
        return;
    // Linear falloff: with radius 10, damage 80 and d = 2.5, h is 0.75 and the damage 60. Both
    // callers pass a d no greater than the radius, so h doesn't go negative and needs no clamp
    // here.
    const float h = 1.0f - d / e.radius;
    SScriptAgentView view;
    IScriptAgents* agents = ScriptApiAgents();
    // Without a view of the agent the target is the blast's centre itself, which makes the
    // direction and the push zero; the damage still applies.
    const Vec3 target = agents != nullptr && agents->GetAgent(id, view) ? view.centerOfMass : e.centre;
    const Vec3 push = Direction(e.centre, target) * (h * e.force);
    const CScriptObject damage = DamageInfo(h * e.damage, e.source, e.kind, e.extra);
    const CScriptObject force = ForceInfo(push, e.centre, e.radius, nullptr, -1);
    {
        CScriptCall call;
        CScriptCall::Begin(agent, call, CScriptKey("ApplyDamage")).PushObject(damage).PushObject(force).PushBool(true);
    }
    if (!e.burn.IsNull())
    {
        CScriptCall call;
        CScriptCall::Begin(agent, call, CScriptKey("AddExplosionBurn"))
            .PushInt(e.kind)
            .PushObject(VectorOf(e.centre))
            .PushObject(e.burn);
    }
}

// The ids of a table's or an array's values.
std::vector<uint32_t> IdsOf(const CScriptObject& list)
{
    // The ids are copied out before any agent is handled, so a callback that changes the script's
    // list can't disturb the walk.
    std::vector<uint32_t> ids;
    if (!list.IsArray() && !list.IsTable())
        return ids;
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    const SQInteger top = sq_gettop(vm);
    list.Push();
    // The null is the iterator's start. Each sq_next pushes a key and a value, popped in the loop;
    // restoring the saved top then removes the iterator and the list.
    sq_pushnull(vm);
    while (SQ_SUCCEEDED(sq_next(vm, -2)))
    {
        // A value that isn't a number leaves the 0 in place and is still listed as id 0.
        SQInteger id = 0;
        sq_getinteger(vm, -1, &id);
        ids.push_back(uint32_t(id));
        sq_pop(vm, 2);
    }
    sq_settop(vm, top);
    return ids;
}

void ListedAgents(const SExplosion& e, const CScriptObject& list)
{
    IScriptAgents* agents = ScriptApiAgents();
    for (uint32_t id : IdsOf(list))
    {
        const CScriptObject agent = ScriptObjectOf(id);
        if (agent.IsNull())
            continue;
        const CScriptObject templ = agent.GetValue("qm_Template");
        SScriptAgentView view;
        // Only a template with DamageReceivedRadius takes damage here, its agent treated as an
        // upright cylinder of that radius and height. Others still get the OnExplosionDamage call
        // below.
        if (agents != nullptr && agents->GetAgent(id, view) && templ.Exists("DamageReceivedRadius"))
        {
            const float r = templ.GetFloat("DamageReceivedRadius");
            const float height = templ.Exists("DamageReceivedHeight") ? templ.GetFloat("DamageReceivedHeight") : 0.0f;
            const float dx = view.position.x - e.centre.x;
            const float dy = view.position.y - e.centre.y;
            const float h2 = dx * dx + dy * dy;
            // The distance is horizontal, measured from the cylinder's side; height only decides
            // whether the two overlap. With blast radius 10, r = 2, dx = 6 and dy = 8, h2 is 100,
            // below 144, and the agent is damaged at distance 8. A centre within r counts as
            // distance 0.
            if (h2 < (e.radius + r) * (e.radius + r) && view.position.z < e.centre.z + e.radius &&
                e.centre.z - e.radius < view.position.z + height)
                DamageAgent(e, id, h2 > r * r ? std::sqrt(h2) - r : 0.0f);
        }
        if (templ.IsNull())
            continue;
        CScriptCall call;
        // Called for each listed agent with a template, in range or not, and with the full damage
        // rather than the reduced one.
        CScriptCall::Begin(templ, call, CScriptKey("OnExplosionDamage"))
            .PushObject(VectorOf(e.centre))
            .PushFloat(e.radius)
            .PushFloat(e.damage)
            .PushObject(agent)
            .PushInt(e.kind);
    }
}

// Holds ids and no pointers, because scripts run between collecting and use. worldIndex finds the
// entity in the world; entityId is its agent number, which the scripts' GetById takes.
struct SObjectEntry
{
    uint32_t worldIndex;
    uint32_t entityId;
    int32_t bone;
    float distanceSq;
};

// Where the blast reaches an object: a ragdoll bone at its rigid body (the
// limb, not the body's centre), anything else at its physics position.
Vec3 BlastPosition(CEntity& entity, int32_t bone)
{
    auto* mesh = bone >= 0 && (entity.GetTypeFlags() & TYPE_SKINNEDMESH) != 0
                     ? dynamic_cast<CEntitySkinnedMesh*>(&entity)
                     : nullptr;
    CRagdoll* ragdoll = mesh != nullptr ? mesh->GetRagdoll() : nullptr;
    if (ragdoll != nullptr && ragdoll->GetBoneRigidBody(bone) != nullptr)
        return ragdoll->GetBonePosition(bone);
    return entity.GetCenterOfMass();
}

// Works in two steps: collect everything in reach from the grid, then call scripts, so that no
// callback runs while the cells are being walked.
void Objects(const SExplosion& e)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CMapObjectGrid* grid = state != nullptr ? state->GetGrid() : nullptr;
    CWorld* world = state != nullptr ? state->GetWorld() : nullptr;
    if (grid == nullptr || world == nullptr || !grid->IsReady())
        return;
    std::vector<SObjectEntry> entries;
    const Vec3 reach(e.radius, e.radius, e.radius);
    const AABB box(e.centre - reach, e.centre + reach);
    const SMapCellRange range = grid->GetCellRange(box);
    for (uint32_t i = range.minX; i <= range.maxX; ++i)
        for (uint32_t j = range.minY; j <= range.maxY; ++j)
            for (CEntityMapObject* object : grid->GetCell(i, j))
            {
                // An object spanning several cells turns up in each of them; taking it only in its
                // report cell keeps it from being damaged more than once.
                if (!CMapObjectGrid::IsReportCell(i, j, range, object->cellRange))
                    continue;
                const float distanceSq = object->box.DistanceSqToPoint(e.centre);
                CEntity* entity = object->GetEntity();
                // The cells cover the cube around the blast, so the box distance trims them to the
                // sphere. Past kMaxObjectHits further objects are dropped in cell order, not by
                // distance.
                if (entity != nullptr && distanceSq <= e.radius * e.radius && entries.size() < kMaxObjectHits)
                    entries.push_back({entity->GetId(), uint32_t(entity->GetAgent()), object->GetSubObjectId(),
                                       distanceSq});
            }
    for (const SObjectEntry& entry : entries)
    {
        // Looked up again by id: a callback may have deleted the entity.
        CEntity* entity = world->GetEntity(entry.worldIndex);
        if (entity == nullptr)
            continue;
        const CScriptObject object = ScriptObjectOf(entry.entityId);
        if (object.IsNull())
            continue;
        if (!e.objectCallback.IsNull())
        {
            CScriptObject handled;
            CScriptCall call;
            CScriptCall::BeginRootCall(e.objectCallback, call)
                .PushObject(object)
                .PushUInt(entry.worldIndex)
                .PushInt(entry.bone)
                .PushFloat(e.force)
                .PushFloat(e.radius)
                .GetResult(handled);
            if (Handled(handled))
                continue;
            // The callback just run may have deleted the entity, so the pointer from before it
            // must not be used.
            entity = world->GetEntity(entry.worldIndex);
            if (entity == nullptr)
                continue;
        }
        const Vec3 position = BlastPosition(*entity, entry.bone);
        // A whole object is measured to its box, a part to its own position. That position may lie
        // outside the radius although the box touches it: at 11 with radius 10 the factor would be
        // -0.1, hence the clamp to 0.
        const float g = entry.bone == -1 ? std::sqrt(entry.distanceSq) : (position - e.centre).Length();
        const float h = std::max(0.0f, 1.0f - g / e.radius);
        const CScriptObject templ = object.GetValue("qm_Template");
        const bool ignoreForce = templ.Exists("IgnoreExplosionForce") && templ.GetBool("IgnoreExplosionForce");
        // Ignoring force removes only the push; the damage stays.
        const Vec3 push = ignoreForce || e.force == 0.0f ? Vec3() : Direction(e.centre, position) * (h * e.force);
        const CScriptObject damage = DamageInfo(h * e.damage, e.source, e.kind, e.extra);
        const CScriptObject force = ForceInfo(push, e.centre, e.radius, entity, entry.bone);
        CScriptCall call;
        CScriptCall::Begin(object, call, CScriptKey("ApplyDamage")).PushObject(damage).PushObject(force);
    }
}

void FlaggedAgents(const SExplosion& e)
{
    IScriptAgents* agents = ScriptApiAgents();
    if (agents == nullptr)
        return;
    struct SHit
    {
        uint32_t id;
        float distance;
    };
    // Hits are gathered before any damage, as DamageAgent runs scripts that could change the agent
    // list during the scan.
    std::vector<SHit> hits;
    const Vec3& p = e.centre;
    const float r = e.radius;
    SScriptAgentView a;
    // The moving agents are ordered by x, which lets the scan start at a lower bound and stop at
    // the first one too far. The 5 units allow for bodies reaching beyond their position: a blast
    // at x = 100 with radius 10 scans 85 to 115.
    for (uint32_t i = agents->LowerBoundX(p.x - r - 5.0f); i < agents->GetMovingAgentCount(); ++i)
    {
        if (!agents->GetMovingAgent(i, a) || a.position.x > p.x + r + 5.0f)
            break;
        if ((a.collisionFlags & kExplosionFlag) == 0 || a.position.y < p.y - r - 5.0f || a.position.y > p.y + r + 5.0f)
            continue;
        const Vec3 bottom(a.position.x, a.position.y, a.position.z + a.verticalOffset);
        if (bottom.z > p.z + r || p.z - r > bottom.z + a.height)
            continue;
        // The exact test, against the agent's upright cylinder. Keeping only d up to the radius is
        // what holds DamageAgent's falloff at 0 or above.
        const float d = DistancePointToCylinder(p, bottom, bottom.z + a.height, a.radius);
        if (d <= r)
            hits.push_back({a.id, d});
    }
    for (const SHit& hit : hits)
        DamageAgent(e, hit.id, hit.distance);
}
}

void PhysicDoExplosion(float x, float y, float z, float damage, float radius, float force, int32_t kind,
                       CScriptObject agentCallback, CScriptObject objectCallback, int32_t source, CScriptObject agents,
                       CScriptObject burn, float extra)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // Written as a negation so that a NaN radius is refused along with zero and negative ones; the
    // passes divide by it.
    if (state == nullptr || !(radius > 0.0f))
        return;
    ++state->physicsCounts.queries;
    const SExplosion e{Vec3(x, y, z), damage, radius, force, kind, agentCallback, objectCallback, source, burn, extra};
    // Each pass runs scripts and looks its targets up afresh, so the later ones see whatever the
    // earlier ones moved or removed.
    ListedAgents(e, agents);
    Objects(e);
    FlaggedAgents(e);
}
}
