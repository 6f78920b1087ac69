// QPhysic's traces and world controls, and the hit record's accessors.
#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsWorld.h"
#include "physics/objects/PhysicsObject.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiWorldNatives.h"
#include "script/binding/Marshal.h"
#include "script/binding/RecordViews.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

namespace ScriptApiNatives
{
namespace
{
// Every script trace adds this bit to the script's filter word.
constexpr uint32_t kScriptTraceBit = 0x10000u;

// Null both when no script API state is current and when that state has no physics world, so
// callers make a single check before tracing or reading the simulation.
CPhysicsWorld* Physics()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? state->GetPhysics() : nullptr;
}

// Counts one trace whatever it hit, and adds its hits separately: a multi trace with 3 hits adds 1
// and 3, a miss adds 1 and 0. Callers reach it only after a physics world was found, so a query
// without one leaves both counts alone.
void CountTrace(uint32_t hits)
{
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
    {
        ++state->physicsCounts.traces;
        state->physicsCounts.traceHits += hits;
    }
}

// Stays squared because the sort only compares distances, and the root would not change their
// order: an offset of (3, 4, 0, 0) gives 25. The w difference counts too, so both points need the
// same w for this to be the distance in space.
float DistanceSq4(const kit::Vector4& a, const kit::Vector4& b)
{
    const kit::Vector4 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
}

// A kept record back to a fresh one's contents (its names' storage is let
// go only when it holds any: most hits carry none).
void ResetRecord(CPhysicsContactInfo& record)
{
    // Built once, on the first call, as the source of the default info block; the other members
    // are reset one by one, so the strings are touched only when they hold text.
    static const CPhysicsContactInfo kFresh;
    record.hit = false;
    record.hitFraction = 0.0f;
    record.hitPosition = kit::Vector4();
    record.hitNormal = kit::Vector4();
    record.info = kFresh.info;
    record.childIndex = -1;
    record.ClearMeshPart();
    record.hitBody = nullptr;
    if (!record.materialName.IsEmpty())
        record.materialName = String();
    if (!record.diffuseName.IsEmpty())
        record.diffuseName = String();
}

// Shared by both multi traces. The hits stay in the state, and the returned count is how many
// leading records are valid until the next multi trace. A script filter of 0x2 reaches the physics
// world as 0x10002.
int32_t TraceInto(CScriptApiState& state, const kit::Vector4& from, const kit::Vector4& to, int32_t filter,
                  bool materials)
{
    // The list keeps its records (and their storage) between calls; their
    // contents go back to a fresh record's before each trace.
    for (uint32_t i = 0; i < state.traceCount; ++i)
        ResetRecord(state.traceHits[i]);
    // Cleared before the physics check: without a physics world the count stays 0, and
    // PhysicGetTraceMultiContactInfo then refuses every index instead of handing out the previous
    // trace's records.
    state.traceCount = 0;
    CPhysicsWorld* physics = state.GetPhysics();
    if (physics == nullptr)
        return 0;
    // The count, not the list's size, marks the valid records, since the list keeps its records
    // from earlier, larger traces.
    state.traceCount = physics->TraceMulti(from, to, uint32_t(filter) | kScriptTraceBit, state.traceHits, materials);
    CountTrace(state.traceCount);
    return int32_t(state.traceCount);
}
}

// The record is returned by value, so later traces do not change it. Without a physics world it
// comes back as constructed.
CPhysicsContactInfo PhysicTrace(float x1, float y1, float z1, float x2, float y2, float z2, int32_t filter,
                                bool materials)
{
    CPhysicsContactInfo hit;
    if (CPhysicsWorld* physics = Physics())
    {
        physics->Trace(kit::Vector4(x1, y1, z1), kit::Vector4(x2, y2, z2), uint32_t(filter) | kScriptTraceBit, hit,
                       materials);
        CountTrace(hit.hit ? 1 : 0);
    }
    return hit;
}

// The last argument is accepted and ignored, and no filter is passed on: the water trace takes
// only the two end points.
CPhysicsContactInfo PhysicTraceWater(float x1, float y1, float z1, float x2, float y2, float z2, bool)
{
    CPhysicsContactInfo hit;
    if (CPhysicsWorld* physics = Physics())
    {
        physics->TraceWater(kit::Vector4(x1, y1, z1), kit::Vector4(x2, y2, z2), hit);
        CountTrace(hit.hit ? 1 : 0);
    }
    return hit;
}

// Returns only the number of hits; scripts then fetch each one by index, 0 to count - 1, through
// PhysicGetTraceMultiContactInfo.
int32_t PhysicTraceMulti(float x1, float y1, float z1, float x2, float y2, float z2, int32_t filter, bool materials)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr
               ? TraceInto(*state, kit::Vector4(x1, y1, z1), kit::Vector4(x2, y2, z2), filter, materials)
               : 0;
}

int32_t PhysicTraceMultiSorted(float x1, float y1, float z1, float x2, float y2, float z2, int32_t filter,
                               bool materials)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (state == nullptr)
        return 0;
    const kit::Vector4 from(x1, y1, z1);
    const int32_t count = TraceInto(*state, from, kit::Vector4(x2, y2, z2), filter, materials);
    // Sorts the kept list in place, so index 0 becomes the hit nearest the start. The range ends
    // at the count because records past it do not belong to this trace. Hits at equal distance
    // come in no particular order, as std::sort is not stable.
    std::sort(state->traceHits.begin(), state->traceHits.begin() + count,
              [&from](const CPhysicsContactInfo& a, const CPhysicsContactInfo& b) {
                  return DistanceSq4(a.hitPosition, from) < DistanceSq4(b.hitPosition, from);
              });
    return count;
}

CPhysicsContactInfo PhysicGetTraceMultiContactInfo(int32_t index)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // The negative test comes before the cast, which would turn -1 into a huge index. With 3 hits,
    // 0 to 2 are accepted and anything else gives a fresh record.
    if (state == nullptr || index < 0 || uint32_t(index) >= state->traceCount)
        return CPhysicsContactInfo();
    return state->traceHits[size_t(index)];
}

void PhysicSetGravity(float g)
{
    if (CPhysicsWorld* physics = Physics())
        physics->SetGravity(g);
}

void PhysicMarkFor(bool) {}

Vec3 PhysicGetPhysicObjectPos(CEntity* entity)
{
    if (entity == nullptr)
        return Vec3();
    constexpr uint32_t kStaticMesh = TYPE_MESH | TYPE_STATICMESH;
    IWorldEntityKinds* kinds = entity->GetWorld().GetServices().entityKinds;
    // Both bits must be set, so an entity carrying only one of them falls through to its own
    // position, as does a static mesh without a physics object.
    if ((entity->GetTypeFlags() & kStaticMesh) == kStaticMesh && kinds != nullptr)
        if (IWorldStaticMesh* mesh = kinds->AsStaticMesh(*entity))
            if (auto* object = dynamic_cast<CPhysicsObject*>(mesh->GetPhysicsObject()))
                return HkToVec3(object->GetPosition());
    // No body (or not a static mesh): where the entity stands.
    return entity->GetTransformNode() != CEntity::NO_NODE ? entity->GetWorldPosition() : Vec3();
}

float PhysicGetPhysicsDelta()
{
    CPhysicsWorld* physics = Physics();
    return physics != nullptr ? physics->GetSimulatedTime() : 0.0f;
}

float PhysicGetCorrectedPhysicsDelta()
{
    CPhysicsWorld* physics = Physics();
    if (physics == nullptr)
        return 0.0f;
    const float ratio = physics->GetSlowdownFactor();
    // The factor scales the simulated time, so 0.02 at factor 0.5 gives 0.01. A zero or negative
    // factor is replaced by 1 and leaves the time as it is.
    return physics->GetSimulatedTime() * (ratio > 0.0f ? ratio : 1.0f);
}

Vec3 PhysicGetWorldPosition(int32_t node)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state != nullptr ? state->GetWorld() : nullptr;
    // Valid nodes run from 0 to the node count - 1; the negative test has to precede the unsigned
    // cast. Any other node answers a default vector.
    if (world == nullptr || node < 0 || uint32_t(node) >= world->GetTransformManager().GetNodeCount())
        return Vec3();
    Vec3 position;
    Quaternion rotation;
    world->GetTransformManager().GetWorldPositionRotation(uint32_t(node), position, rotation);
    return position;
}

Quaternion PhysicGetWorldRotation(int32_t node)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state != nullptr ? state->GetWorld() : nullptr;
    // Same bounds as PhysicGetWorldPosition, but a bad node answers the identity, which is still a
    // usable rotation.
    if (world == nullptr || node < 0 || uint32_t(node) >= world->GetTransformManager().GetNodeCount())
        return Quaternion::Identity();
    Vec3 position;
    Quaternion rotation;
    world->GetTransformManager().GetWorldPositionRotation(uint32_t(node), position, rotation);
    return rotation;
}

Vec3 PhysicGetPlayerControlState()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    const Vec3 move = state != nullptr ? state->GetPlayerInput().GetMove() : Vec3();
    // Scripts see the y axis with its sign flipped: a move of (1, 2, 0) is reported as (1, -2, 0).
    return Vec3(move.x, -move.y, move.z);
}

Vec3 PhysicGetPlayerViewState()
{
    constexpr float kDegrees = 57.29578f;
    CScriptApiState* state = CScriptApiState::GetCurrent();
    const Vec3 angles = state != nullptr ? state->GetPlayerInput().GetViewAngles() : Vec3();
    // Converts radians to degrees and swaps the first two angles: (0.5, 1, 0) becomes about (57.3,
    // 28.6, 0).
    return Vec3(angles.y * kDegrees, angles.x * kDegrees, angles.z * kDegrees);
}

// ---- The hit record

SQInteger ContactHitPosView(HSQUIRRELVM vm)
{
    // The view reads the position's first three floats as a Vec3.
    static_assert(std::is_standard_layout_v<kit::Vector4> && offsetof(kit::Vector4, x) == offsetof(Vec3, x) &&
                  offsetof(kit::Vector4, y) == offsetof(Vec3, y) && offsetof(kit::Vector4, z) == offsetof(Vec3, z));
    CPhysicsContactInfo* contact = SqPlus::GetInstance<CPhysicsContactInfo>(vm, 2);
    // With a record, the script gets a view made from the address of its hit position, not a
    // copied vector; without one it gets a separate default vector.
    const bool pushed = contact ? SqPlus::PushRecordView(vm, 2, SqPlus::ScriptClassName<Vec3>::value,
                                                         &contact->hitPosition)
                                : SqPlus::CreateValueInstance(vm, SqPlus::ScriptClassName<Vec3>::value, Vec3());
    if (!pushed)
    {
        SqPlus::PrintError(contact ? SqPlus::kPushInstanceError : SqPlus::kPushCopyError);
        sq_pushnull(vm);
    }
    // Tells the VM that one result is on the stack, which is why a failed push above leaves a null
    // in its place.
    return 1;
}

Quaternion ContactHitNormal(CPhysicsContactInfo* contact)
{
    const Vec3 normal = contact ? HkToVec3(contact->hitNormal) : Vec3();
    return QuaternionFromNormal(normal.x, normal.y, normal.z);
}

// Changes the record itself, so ContactHitNormal and ContactHitNormalVector answer the flipped
// direction afterwards; a second call flips it back.
void ContactReverseNormal(CPhysicsContactInfo* contact)
{
    if (contact)
        contact->hitNormal = contact->hitNormal * -1.0f;
}

Vec3 ContactHitNormalVector(CPhysicsContactInfo* contact)
{
    return contact ? HkToVec3(contact->hitNormal) : Vec3();
}

// No record and a hit without an owning entity both answer -1, while ContactEntityIdHit answers 0
// for the same two cases.
int32_t ContactOIDHit(CPhysicsContactInfo* contact)
{
    return contact && contact->info.owner ? contact->info.owner->GetAgent() : -1;
}

int32_t ContactEntityIdHit(CPhysicsContactInfo* contact)
{
    return contact && contact->info.owner ? int32_t(contact->info.owner->GetId()) : 0;
}

CEntity* ContactEntityHit(CPhysicsContactInfo* contact) { return contact ? contact->info.owner : nullptr; }

int32_t ContactBoneHit(CPhysicsContactInfo* contact) { return contact ? int32_t(contact->info.bone) : -1; }
}
