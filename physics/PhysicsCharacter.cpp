// The character base: body, world membership, suspension, forces, queries.
#include "physics/PhysicsCharacter.h"

#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWater.h"
#include "physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"
#include "world/AngleUnits.h"
#include "world/Entity.h"
#include "world/WorldAgent.h"

#include <cmath>

namespace
{
// The character body's limits while walking and while keyframed.
constexpr float WalkingMaxVelocity = 100.0f;
// A one-step move covers its whole distance in one frame, so its speed can far exceed walking: 10
// units in 0.02 s needs 500, which the walking limit of 100 would cut short. Suspend sets this
// limit and Resume puts the walking one back.
constexpr float SuspendedMaxVelocity = 100000.0f;

// How deep a point must reach to block a free position: shapes resting on
// a surface touch it within the back-end's margins.
constexpr float FreePositionDepth = 0.01f;

bool IsAboutZero(float x, float y) { return std::fabs(x) <= 1e-7f && std::fabs(y) <= 1e-7f; }

} // namespace

// Makes no body. Until CreateBody runs, body and listShape are null, which the methods below check
// for.
CPhysicsCharacter::CPhysicsCharacter(COwner* owner, float mass, CPhysicsWorld& world, IPhysicsCharacterHost& host)
    : CPhysicsUserData(PUDK_CHARACTER), mass(mass), owner(owner), m_host(host), m_physics(world)
{
}

CPhysicsCharacter::~CPhysicsCharacter()
{
    if (body != nullptr)
    {
        // The user data is cleared first because another holder of a reference may keep the body
        // alive after this object is gone, and would otherwise find a dangling pointer in it.
        body->GetRigidBody().SetUserData(nullptr);
        body->RemoveReference();
        body = nullptr;
    }
    ClearShapes();
    if (listShape != nullptr)
        listShape->RemoveReference();
}

kit::RigidBody* CPhysicsCharacter::GetRigidBody() const { return body != nullptr ? &body->GetRigidBody() : nullptr; }

// ---- Body

void CPhysicsCharacter::CreateBody(const SCharacterShapeDesc* descs, uint32_t count, float maxForce, float friction)
{
    // The old body goes before the shapes are added: while body is null, AddShape skips its own
    // rebuild, so three descriptions build the list once, after the loop, and not three times.
    if (body != nullptr)
    {
        body->GetRigidBody().SetUserData(nullptr);
        body->RemoveReference();
        body = nullptr;
    }
    kit::Shape* fallback = nullptr;
    const kit::Shape* shape = nullptr;
    if (count > 0 && descs != nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const SCharacterShapeDesc& d = descs[i];
            if (d.kind == CSK_CYLINDER)
                AddCylinder(d.layerBits, d.radius, d.height, d.bottomOffset, d.kindFlag);
            else if (d.kind == CSK_PRISM)
                AddPrism(d.layerBits, d.radius, d.height, d.bottomOffset, d.kindFlag);
            else
                AddCapsule(d.layerBits, d.radius, d.height, d.bottomOffset, d.kindFlag);
        }
        RebuildShape();
        shape = listShape;
    }
    // The fallback spans z 0 to 2 (radius 0.5 around the segment from 0.5 to 1.5). It takes no
    // slot, so the slot queries don't show it, and the reference from its creation is dropped once
    // the body is made.
    if (shape == nullptr)
    {
        fallback = kit::CapsuleShape::Create({0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.5f}, 0.5f);
        shape = fallback;
    }
    kit::CharacterBodyDesc desc;
    desc.shape = shape;
    desc.mass = GetBodyMass();
    desc.friction = friction;
    desc.maxLinearVelocity = WalkingMaxVelocity;
    desc.allowedPenetrationDepth = -0.1f;
    desc.up = kit::Vector4(0.0f, 0.0f, 1.0f);
    desc.maxSlope = maxSlope * kDegreesToRadians;
    desc.maxForce = maxForce;
    desc.unweldingHeightOffsetFactor = 0.5f;
    desc.maxSpeedForSimplexSolver = 10.0f;
    desc.supportDistance = 0.1f;
    desc.hardSupportDistance = 0.0f;
    desc.filterWord = 0;
    body = kit::CharacterBody::Create(desc);
    if (fallback != nullptr)
        fallback->RemoveReference();
    kit::RigidBody& rigid = body->GetRigidBody();
    rigid.SetRestitution(0.0f);
    // Stored as the base type because readers such as the border listener cast the pointer back to
    // exactly that type.
    rigid.SetUserData(static_cast<CPhysicsUserData*>(this));
    rigid.SetProperty(0, 1);
}

Vec3 CPhysicsCharacter::GetPosition() const
{
    return body != nullptr ? HkToVec3(body->GetRigidBody().GetPosition()) : Vec3();
}

// In character motion the velocity goes through the character body, together with the time it is
// meant for. In any other motion type it is written straight to the rigid body and time is unused.
void CPhysicsCharacter::SetBodyVelocity(const Vec3& velocity, float time)
{
    if (body == nullptr)
        return;
    if (body->GetRigidBody().GetMotionType() == kit::MOTION_CHARACTER)
        body->SetLinearVelocity(Vec3ToHk(velocity), time);
    else
        body->GetRigidBody().SetLinearVelocity(Vec3ToHk(velocity));
}

// Both remembered velocities get the same value, so IsBlocked answers false until PostStep reads
// back what the body really achieved.
void CPhysicsCharacter::SetVelocity(const Vec3& velocity)
{
    vLastVelocityOutput = velocity;
    vLastVelocityInput = velocity;
    const SCharacterFrame frame = m_host.GetFrame();
    // simulatedTime is 0 in a frame without a step; the step length then takes its place.
    SetBodyVelocity(velocity, std::max(frame.simulatedTime, frame.stepLength));
}

void CPhysicsCharacter::SetMass(float value)
{
    mass = value;
    if (body != nullptr)
        body->GetRigidBody().SetMass(GetBodyMass());
}

// ---- Suspension

void CPhysicsCharacter::Suspend()
{
    vLastVelocityInput = Vec3();
    if (body == nullptr)
        return;
    kit::RigidBody& rigid = body->GetRigidBody();
    rigid.SetMotionType(kit::MOTION_KEYFRAMED, kit::DO_NOT_ACTIVATE, kit::REFILTER_DISABLE_ONLY);
    rigid.SetQualityType(kit::QUALITY_KEYFRAMED);
    rigid.SetLinearVelocity(kit::Vector4());
    rigid.SetAngularVelocity(kit::Vector4());
    rigid.SetMaxLinearVelocity(SuspendedMaxVelocity);
}

void CPhysicsCharacter::Resume()
{
    if (body == nullptr)
        return;
    kit::RigidBody& rigid = body->GetRigidBody();
    rigid.SetMotionType(kit::MOTION_CHARACTER, kit::ACTIVATE, kit::REFILTER_FULL);
    rigid.SetQualityType(kit::QUALITY_CHARACTER);
    rigid.SetMaxLinearVelocity(WalkingMaxVelocity);
}

// The test has to come before the bits are stored, since afterwards the first reason could not be
// told from a later one. A further reason, or one given during a hold, finds the body already
// keyframed and only adds its bits.
void CPhysicsCharacter::SetSuspendFlags(uint16_t bits)
{
    if (suspendFlags == 0 && held == 0)
        Suspend();
    suspendFlags |= bits;
}

void CPhysicsCharacter::ClearSuspendFlags(uint16_t bits)
{
    // No bits clear no reason: a character never suspended stays as it is.
    if (bits == 0)
        return;
    // Resumes only when bits is the whole remaining set. After AddToWorld the flags are 0x18:
    // clearing 0x08 leaves 0x10, clearing 0x10 then matches and resumes. PostStep goes on clearing
    // 0x10 in later frames, but 0x10 no longer equals 0, so nothing happens.
    if (bits == suspendFlags && held == 0)
        Resume();
    suspendFlags &= uint16_t(~bits);
}

// Holds don't nest: however often this is called, one Release ends the hold.
void CPhysicsCharacter::Hold()
{
    if (held != 0)
        return;
    if (suspendFlags == 0)
        Suspend();
    held = 1;
}

void CPhysicsCharacter::Release()
{
    if (held == 0)
        return;
    // With reasons still set the body stays keyframed; the ClearSuspendFlags call that removes the
    // last of them resumes it, as held is 0 by then.
    if (suspendFlags == 0)
        Resume();
    held = 0;
}

// ---- World

void CPhysicsCharacter::AddToWorld(CPhysicsWorld& world)
{
    if (suspendFlags == 0 && held == 0)
        Suspend();
    // Both bits are set at once and PostStep clears one per call, so the body stays keyframed
    // through the first post-step with simulated time and is let go by the second at the earliest.
    suspendFlags |= SuspendAddedFirst | SuspendAddedSecond;
    pendingAddBit = SuspendAddedFirst;
    if (body != nullptr)
        world.QueueAddEntity(body->GetRigidBody());
}

void CPhysicsCharacter::RemoveFromWorld(CPhysicsWorld& world)
{
    if (body != nullptr)
        world.RemoveEntity(body->GetRigidBody());
}

void CPhysicsCharacter::PostStep()
{
    const SCharacterFrame frame = m_host.GetFrame();
    // A frame without a step must not use up one of the two post-steps of the just-added
    // suspension. The negated form also returns on NaN.
    if (!(frame.simulatedTime > 0.0f))
        return;
    ClearSuspendFlags(pendingAddBit);
    pendingAddBit = SuspendAddedSecond;
    if (body == nullptr)
        return;
    kit::RigidBody& rigid = body->GetRigidBody();
    if (rigid.GetRotation() != kit::Quaternion())
        rigid.SetRotation(kit::Quaternion());
    // The slow-down is divided out of the velocity read back: a body moving at 2 with a factor of
    // 0.5 gives 4. The zero check guards the division for hosts that pass the factor on unchecked.
    const float slowdown = frame.slowdownFactor != 0.0f ? frame.slowdownFactor : 1.0f;
    vLastVelocityOutput = HkToVec3(rigid.GetLinearVelocity()) * (1.0f / slowdown);
}

// The move runs in order: MoveTo sets the reason and clears arrived, IssueMove sets arrived, and
// this ends it after the step. A move asked for but not yet issued is left pending.
bool CPhysicsCharacter::EndOneStepMove()
{
    if (arrived == 0)
        return false;
    ClearSuspendFlags(SuspendMoveTo);
    arrived = 0;
    vLastVelocityOutput = Vec3();
    vLastVelocityInput = Vec3();
    return true;
}

// A vector of length 0 never passes the test, so the division is never by zero. For example (3, 4,
// 0) with limit 2 is scaled by 0.4 to (1.2, 1.6, 0).
void CPhysicsCharacter::ClampLength(Vec3& v, float limit)
{
    if (v.LengthSq() > limit * limit)
        v *= limit / v.Length();
}

void CPhysicsCharacter::MoveTo(const Vec3& point)
{
    if (suspendFlags == 0 && held == 0)
        Suspend();
    suspendFlags |= SuspendMoveTo;
    target = point;
    arrived = 0;
}

void CPhysicsCharacter::IssueMove(const SCharacterFrame& frame)
{
    if (body == nullptr)
        return;
    // The speed that covers the whole way in this frame's simulated time: 1.5 units with t = 0.05
    // is 1.5 * 20 = 30 per second.
    const Vec3 velocity = (target - GetPosition()) * frame.inverseSimulatedTime;
    SetBodyVelocity(velocity, frame.simulatedTime);
    arrived = 1;
}

void CPhysicsCharacter::SetPosition(const Vec3& position)
{
    if (body != nullptr)
        body->GetRigidBody().SetPosition(Vec3ToHk(position));
    // Placing the body cancels a pending one-step move. It resumes only if that move was the sole
    // reason; other reasons or a hold keep it keyframed while the bit alone is cleared.
    if (suspendFlags == SuspendMoveTo && held == 0)
        Resume();
    arrived = 0;
    suspendFlags &= uint16_t(~SuspendMoveTo);
}

void CPhysicsCharacter::Stop()
{
    if (body != nullptr)
    {
        kit::RigidBody& rigid = body->GetRigidBody();
        rigid.SetLinearVelocity(kit::Vector4());
        rigid.SetAngularVelocity(kit::Vector4());
        rigid.Activate();
        // A character body is also given the zero velocity through its own interface, the path
        // SetBodyVelocity uses for this motion type.
        if (rigid.GetMotionType() == kit::MOTION_CHARACTER)
            body->SetLinearVelocity(kit::Vector4(), 0.0f);
    }
    vLastVelocityOutput = Vec3();
    vLastVelocityInput = Vec3();
}

// ---- Forces

bool CPhysicsCharacter::AcceptForce(int8_t priority)
{
    // Any suspension reason refuses the force and forgets the last accepted one, so the first
    // force afterwards competes with nothing. A hold alone is not checked here.
    if (suspendFlags != 0)
    {
        forcePriority = 0;
        forceFrame = 0;
        return false;
    }
    const uint32_t frame = m_host.GetFrame().frameCounter;
    // A weaker force loses only within the same frame. After priority 2 is accepted in frame 10,
    // priority 1 is refused in frame 10 but accepted in frame 11. Equal priorities pass, so the
    // later one wins.
    if (priority < forcePriority && frame <= forceFrame)
        return false;
    forcePriority = priority;
    forceFrame = frame;
    return true;
}

// ---- Queries

bool CPhysicsCharacter::IsBlocked() const
{
    const float ix = vLastVelocityInput.x, iy = vLastVelocityInput.y;
    const float ox = vLastVelocityOutput.x, oy = vLastVelocityOutput.y;
    if ((ix == ox && iy == oy) || IsAboutZero(ix, iy))
        return false;
    // Blocked means less than a fifth of the asked horizontal speed was reached (0.2 squared is
    // 0.04). Asked for 5, the bound is 0.04 * 25 = 1: a speed of 0.9 gives 0.81 and is blocked,
    // 1.1 gives 1.21 and is not. Vertical speed plays no part.
    return ox * ox + oy * oy < 0.040000003f * (ix * ix + iy * iy);
}

bool CPhysicsCharacter::IsBodyKeyframed() const
{
    if (body == nullptr)
        return false;
    const kit::MotionType motion = body->GetRigidBody().GetMotionType();
    return motion == kit::MOTION_KEYFRAMED || motion == kit::MOTION_FIXED;
}

bool CPhysicsCharacter::IsInWorld() const { return body != nullptr && m_physics.IsEntityAdded(body->GetRigidBody()); }

// Tests one point, the body's origin, from which the shapes' heights are measured; water reaching
// only higher parts of the shapes is not looked for.
bool CPhysicsCharacter::IsInWater() const
{
    return body != nullptr && m_physics.GetWaters().IsPointInWater(body->GetRigidBody().GetPosition());
}

// Places the body's shape at position for the query only; the body itself doesn't move. With no
// world or no body visit is never called, so callers that look for an obstacle find none.
void CPhysicsCharacter::VisitClosestPoints(const kit::Vector4& position, const kit::GroupFilter* filter,
                                           float tolerance,
                                           const std::function<void(const kit::CdPoint&)>& visit) const
{
    kit::World* world = m_physics.GetKitWorld();
    if (world == nullptr || body == nullptr)
        return;
    const kit::RigidBody& rigid = body->GetRigidBody();
    kit::Transform at;
    at.translation = position;
    world->GetClosestPointsOfBody(rigid, at, filter, tolerance, visit);
}

bool CPhysicsCharacter::IsClearOfContacts(float depth, const kit::GroupFilter* filter) const
{
    if (body == nullptr || body->GetRigidBody().GetWorld() == nullptr)
        return true;
    bool clear = true;
    VisitClosestPoints(body->GetRigidBody().GetPosition(), filter, 0.0f, [&](const kit::CdPoint& point) {
        // normal.w is the signed distance, negative when sunk in. With depth 0.05, a point at
        // -0.03 is tolerated and one at -0.08 is not.
        if (point.normal.w < -depth)
            clear = false;
    });
    return clear;
}

bool CPhysicsCharacter::FitsAt(const Vec3& point, float tolerance) const
{
    // The points' normals face the character.
    const float walkable = std::cos(maxSlope * kDegreesToRadians);
    bool touches = false;
    VisitClosestPoints(Vec3ToHk(point), nullptr, tolerance, [&](const kit::CdPoint& closest) {
        if (closest.normal.w < tolerance && closest.normal.z < walkable)
            touches = true;
    });
    return !touches;
}

// The first point deeper than FreePositionDepth decides the push direction, not the deepest one.
// position is written only when the moved place proves free; on failure the caller's value is
// unchanged.
bool CPhysicsCharacter::FindFreePosition(Vec3& position, float push) const
{
    if (body == nullptr)
        return true;
    bool hit = false;
    kit::Vector4 normal;
    VisitClosestPoints(Vec3ToHk(position), nullptr, 0.0f, [&](const kit::CdPoint& point) {
        if (hit || point.normal.w >= -FreePositionDepth)
            return;
        hit = true;
        normal = point.normal;
    });
    if (!hit)
        return true;
    if (push == 0.0f)
        return false;
    const Vec3 moved = position + Vec3(normal.x, normal.y, normal.z) * push;
    bool stillHit = false;
    VisitClosestPoints(Vec3ToHk(moved), nullptr, 0.0f, [&](const kit::CdPoint& point) {
        stillHit = stillHit || point.normal.w < -FreePositionDepth;
    });
    if (stillHit)
        return false;
    position = moved;
    return true;
}

CEntity* CPhysicsCharacter::GetHitEntity() const
{
    IWorldAgent* agent = owner != nullptr ? owner->GetAgent() : nullptr;
    return agent != nullptr ? agent->GetControlledEntity() : nullptr;
}

// Without an agent it returns false and leaves both outputs untouched. An agent that controls no
// entity still counts, with world index 0.
bool CPhysicsCharacter::GetPlayspaceOwner(int32_t& agentId, uint32_t& worldIndex) const
{
    IWorldAgent* agent = owner != nullptr ? owner->GetAgent() : nullptr;
    if (agent == nullptr)
        return false;
    agentId = agent->GetId();
    const CEntity* entity = agent->GetControlledEntity();
    worldIndex = entity != nullptr ? entity->GetId() : 0;
    return true;
}
