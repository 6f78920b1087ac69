/*
 * Ties together a movement behaviour, a world entity, a voice player and the manager's sorted list
 * of moving agents. The agent stores the position, orientation and flags; the behaviour does the
 * moving, and most calls are passed on to it. Setters tell the behaviour and then place the
 * entity, while the FromSimulation setters just store the value and leave placing to
 * UpdatePlacement. The entity is held by id and looked up at each use. In a frame,
 * PrePhysicsUpdate runs the behaviour's update and PostPhysicsUpdate follows with work that needs
 * the resulting position.
 */
#include "agents/MoveAgent.h"

#include "agents/AgentVoicePlayer.h"
#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/CreatureMoveBehavior.h"
#include "agents/FiniteVec3.h"
#include "agents/MovementBehavior.h"
#include "world/AgentEvents.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// An entity not in a world yet has no transform node to place.
CEntity* Placeable(CEntity* entity)
{
    return entity != nullptr && entity->GetTransformNode() != CEntity::NO_NODE ? entity : nullptr;
}
}

// The agent is constructed first because the factory needs a reference to it. When no behaviour
// comes back, the unfinished agent is destroyed on return and the caller gets null.
std::unique_ptr<CMoveAgent> CMoveAgent::Create(CAgentsManager& manager, uint32_t id, int32_t type)
{
    std::unique_ptr<CMoveAgent> agent(new CMoveAgent(manager, id));
    agent->m_behavior = manager.GetFactory().CreateMovementBehavior(*agent, type);
    if (agent->m_behavior == nullptr)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "agent %u: no behaviour is made for the type %d", id, type);
        manager.GetEnvironment().Warning(text);
        return nullptr;
    }
    // Remembered so that RefreshUpdateable can tell when the behaviour's answer changes.
    agent->m_updateable = agent->m_behavior->IsUpdateable();
    // May already file the agent with the manager, depending on the behaviour's flags.
    agent->SetCollisionFlags(agent->m_behavior->GetCollisionFlags());
    return agent;
}

CMoveAgent::CMoveAgent(CAgentsManager& manager, uint32_t id) : m_manager(manager), m_id(id) {}

CMoveAgent::~CMoveAgent()
{
    // Destroyed while still in its world (not through the scripts' Delete):
    // it leaves first, with its behaviour whole, so neither the world nor
    // the manager keeps a pointer to it and scripts told of its leaving
    // still find it intact.
    if (m_inWorld)
        if (CWorld* world = World())
            RemoveFromWorld(*world);
    m_voicePlayer.reset();
    // The manager's sorted list refers to this object, so the agent must leave it before its
    // memory goes.
    Unfile();
    m_behavior.reset();
    // The agent takes its entity with it: detached first if still attached, then removed from the
    // world. An entity that is already gone is looked up as null and skipped.
    if (CEntity* entity = GetEntity())
    {
        CWorld& world = entity->GetWorld();
        if (entity->IsAttached())
            entity->DetachFromWorld(world);
        world.RemoveEntity(*entity);
    }
    m_entityId = 0;
    m_id = 0;
}

CWorld* CMoveAgent::World() const { return m_manager.GetEnvironment().GetWorld(); }

// The filed bit makes File and Unfile safe to repeat: a second call in a row does nothing, so the
// manager gets one insertion for one removal.
void CMoveAgent::File()
{
    if ((m_collisionFlags & COLLISION_FILED) != 0)
        return;
    // Refreshed before the insertion because it may still hold the place of an earlier filing.
    m_sortedPosition = m_position;
    m_manager.InsertMovingAgent(*this);
    m_collisionFlags |= COLLISION_FILED;
}

void CMoveAgent::Unfile()
{
    if ((m_collisionFlags & COLLISION_FILED) == 0)
        return;
    m_manager.RemoveMovingAgent(*this);
    m_collisionFlags &= ~uint32_t(COLLISION_FILED);
}

// True means that the value was refused and the caller must drop it, which keeps the last finite
// value in place.
bool CMoveAgent::Refuse(const Vec3& v, const char* what) const
{
    if (IsFinite(v))
        return false;
    char text[96];
    std::snprintf(text, sizeof(text), "agent %u: a non-finite %s is refused", m_id, what);
    m_manager.GetEnvironment().Warning(text);
    return true;
}

// ---- World membership

void CMoveAgent::AddToWorld(CWorld& world)
{
    // Raised before the calls below, so that a RefreshUpdateable or ControlEntity made while
    // attaching already treats the agent as listed.
    m_inWorld = true;
    world.AddAgent(this);
    m_behavior->AttachToWorld(&world);
}

void CMoveAgent::RemoveFromWorld(CWorld& world)
{
    // Lowered first, so that a RefreshUpdateable made during the detaching leaves the world's
    // moving list alone.
    m_inWorld = false;
    world.RemoveAgent(this);
    m_behavior->DetachFromWorld(&world);
    // The entity is detached but not removed, and its id is kept; removing it is left to the
    // destructor.
    if (CEntity* entity = GetEntity(); entity != nullptr && entity->IsAttached())
        entity->DetachFromWorld(entity->GetWorld());
}

void CMoveAgent::ChangeId(uint32_t id)
{
    CWorld* world = World();
    // Only a listed agent is re-listed: an agent out of the world stays out.
    if (m_inWorld && world != nullptr)
        world->RemoveAgent(this);
    // The agent leaves under the old id and returns under the new one, so m_id must change between
    // the two halves. The behaviour is detached and attached again even when the agent is not
    // listed, possibly with a null world.
    m_behavior->DetachFromWorld(world);
    m_id = id;
    if (m_inWorld && world != nullptr)
        world->AddAgent(this);
    m_behavior->AttachToWorld(world);
    // The entity stores its agent's id and would otherwise keep naming the old one.
    if (CEntity* entity = GetEntity())
        entity->SetAgent(int32_t(id));
}

void CMoveAgent::RefreshUpdateable()
{
    const bool updateable = m_behavior->IsUpdateable();
    if (updateable == m_updateable)
        return;
    m_updateable = updateable;
    // The world's per-frame list holds listed agents only.
    if (CWorld* world = World(); world != nullptr && m_inWorld)
        world->SetAgentMoving(this, updateable);
}

// ---- Placement

void CMoveAgent::SetPosition(const Vec3& position)
{
    if (Refuse(position, "position"))
        return;
    // Placement comes last and reads m_position again, so a position the behaviour stores during
    // its own SetPosition is the one that gets placed.
    m_position = position;
    m_behavior->SetPosition(position);
    UpdatePlacement(false);
}

// Just stores the value: the behaviour is not told, and neither the entity nor the sorted place
// moves until UpdatePlacement runs.
void CMoveAgent::SetPositionFromSimulation(const Vec3& position)
{
    if (!Refuse(position, "position"))
        m_position = position;
}

void CMoveAgent::SetOrientationFromSimulation(const Quaternion& orientation)
{
    // Refuse takes three components, so w needs a test of its own.
    if (std::isfinite(orientation.w) && !Refuse(Vec3(orientation.x, orientation.y, orientation.z), "orientation"))
        m_orientation = orientation;
}

void CMoveAgent::SetOrientation(const Quaternion& orientation)
{
    if (!std::isfinite(orientation.w) || Refuse(Vec3(orientation.x, orientation.y, orientation.z), "orientation"))
    {
        // A bad w ends the condition above before Refuse can warn, so it is passed here three
        // times over to get the same warning. Either way one warning is given.
        if (!std::isfinite(orientation.w))
            Refuse(Vec3(orientation.w, orientation.w, orientation.w), "orientation");
        return;
    }
    m_orientation = orientation;
    m_behavior->SetOrientation(orientation);
    if (CEntity* entity = Placeable(GetEntity()))
        entity->SetLocalRotation(orientation);
}

void CMoveAgent::OnSpawn()
{
    m_behavior->OnSpawn();
    UpdatePlacement(false);
}

void CMoveAgent::UpdatePlacement(bool fromSimulation)
{
    CEntity* entity = Placeable(GetEntity());
    if (entity != nullptr && (m_collisionFlags & COLLISION_ENTITY_UNLINKED) == 0)
    {
        // The visual offset raises the drawn entity alone: at z 10 with an offset of 0.3 the
        // entity stands at 10.3, while m_position and the sort key stay at 10.
        const Vec3 point(m_position.x, m_position.y, m_position.z + m_visualVerticalOffset);
        constexpr uint32_t kSkinnedMesh = TYPE_MESH | TYPE_SKINNEDMESH;
        // Both type bits must be set. Such an entity moved by the simulation is written straight
        // to the transform manager, bypassing its own SetLocalTransform; a plain mesh still goes
        // through the entity.
        if (fromSimulation && (entity->GetTypeFlags() & kSkinnedMesh) == kSkinnedMesh)
            entity->GetWorld().GetTransformManager().SetLocalTransform(entity->GetTransformNode(), point,
                                                                         m_orientation);
        else
            entity->SetLocalTransform(point, m_orientation);
    }
    // The sorted position is the raised sort key: compare like with like so
    // that placing an agent where it already is costs nothing.
    if ((m_collisionFlags & COLLISION_FILED) != 0 && !(CAgentsManager::SortKeyOf(m_position) == m_sortedPosition))
        m_manager.UpdateAgentPosition(*this, m_position, fromSimulation);
}

CEntity* CMoveAgent::GetEntity() const
{
    // Id 0 stands for no entity. The lookup by id gives no stale pointer when the world has
    // dropped the entity meanwhile.
    if (m_entityId == 0)
        return nullptr;
    CWorld* world = World();
    return world != nullptr ? world->GetEntity(m_entityId) : nullptr;
}

void CMoveAgent::ControlEntity(CEntity* entity)
{
    // The old entity is released before the new one is claimed. When both are the same entity, it
    // is set to -1 here and gets the agent's id back below; the other order would leave it without
    // its agent.
    if (CEntity* old = GetEntity())
        old->SetAgent(-1);
    m_entityId = entity != nullptr ? entity->GetId() : 0u;
    if (entity != nullptr)
    {
        if (Placeable(entity) != nullptr)
            entity->SetLocalTransform(m_position, m_orientation);
        entity->SetAgent(int32_t(m_id));
    }
    // By now m_entityId names the new entity, so a behaviour that calls GetEntity from here finds
    // it. The argument is null when control was given up.
    if (m_inWorld)
        m_behavior->OnEntityControlled(entity);
}

Vec3 CMoveAgent::GetCenterOfMass() const
{
    CEntity* entity = GetEntity();
    // Without an entity the agent's own position stands in for the centre of mass.
    return entity != nullptr ? entity->GetCenterOfMass() : m_position;
}

// The yaw and the two partial orientations come from the behaviour and are not worked out from
// m_orientation here.
float CMoveAgent::GetYaw() const { return m_behavior->GetYaw(); }
Quaternion CMoveAgent::GetYawOrientation() const { return m_behavior->GetYawOrientation(); }
Quaternion CMoveAgent::GetPitchOrientation() const { return m_behavior->GetPitchOrientation(); }

// ---- Settings

void CMoveAgent::SetRadius(float radius)
{
    // An unchanged radius is not passed on, whereas SetHeight tells the behaviour every time.
    if (radius == m_radius)
        return;
    m_radius = radius;
    m_behavior->SetRadius(radius);
}

void CMoveAgent::SetHeight(float height)
{
    m_height = height;
    m_behavior->SetHeight(height);
}

void CMoveAgent::SetMaxForce(float force) { m_behavior->SetMaxForce(force); }
void CMoveAgent::SetMass(float mass) { m_behavior->SetMass(mass); }
// The agent stores none of the shape's arguments; they go to the present behaviour alone.
void CMoveAgent::CreateCapsule(uint32_t layer, float a, float b, float c, int32_t d)
{
    m_behavior->CreateCapsule(layer, a, b, c, d);
}
void CMoveAgent::CreateCylinder(uint32_t layer, float a, float b, float c, int32_t d)
{
    m_behavior->CreateCylinder(layer, a, b, c, d);
}
void CMoveAgent::CreateCandy(uint32_t layer, float a, float b, float c, int32_t d)
{
    m_behavior->CreateCandy(layer, a, b, c, d);
}
void CMoveAgent::ClearCollisionShape() { m_behavior->ClearCollisionShape(); }

// ---- Flags

void CMoveAgent::SetCollisionFlags(uint32_t flags)
{
    // The filed bit is the agent's own record: only File and Unfile set it.
    m_collisionFlags = (flags & ~uint32_t(COLLISION_FILED)) | (m_collisionFlags & COLLISION_FILED);
    if ((flags & kMovingAgentFlags) != 0)
        File();
    else
        Unfile();
}

void CMoveAgent::SetUseable(bool useable)
{
    SetCollisionFlags(useable ? m_collisionFlags | COLLISION_IS_USABLE : m_collisionFlags & ~uint32_t(COLLISION_IS_USABLE));
}

void CMoveAgent::UnlinkEntity(bool unlink)
{
    // Once unlinked, the entity is skipped by UpdatePlacement, while the sorted position keeps
    // following the agent. Linking again moves nothing by itself; the entity catches up at the
    // next placement.
    SetCollisionFlags(unlink ? m_collisionFlags | COLLISION_ENTITY_UNLINKED
                             : m_collisionFlags & ~uint32_t(COLLISION_ENTITY_UNLINKED));
}

void CMoveAgent::SetContinuosMovement(bool continuous)
{
    if (!continuous)
    {
        // Requests nest: the flag goes up with the first false and comes down when as many true
        // calls have followed. After two false calls, one true leaves the counter at 1 and the
        // flag set; the second clears it.
        if (m_discontinuityCounter++ == 0)
            m_collisionFlags |= COLLISION_DISCONTINUOUS;
        return;
    }
    // A true without a matching false would take the counter to -1; it is put back to 0 so that
    // the next false sets the flag again.
    if (--m_discontinuityCounter <= 0)
    {
        m_discontinuityCounter = 0;
        m_collisionFlags &= ~uint32_t(COLLISION_DISCONTINUOUS);
    }
}

// ---- Behaviour

bool CMoveAgent::ChangeBehavior(int32_t type)
{
    if (m_behavior->GetType() == type)
        return true;
    // Asked before the old behaviour is touched, so an unknown type leaves the agent with a
    // working one.
    if (!m_manager.GetFactory().Makes(type))
    {
        char text[96];
        std::snprintf(text, sizeof(text), "agent %u: no behaviour is made for the type %d; kept", m_id, type);
        m_manager.GetEnvironment().Warning(text);
        return false;
    }
    CWorld* world = World();
    m_behavior->DetachFromWorld(world);
    // The old behaviour is destroyed before the new one is made, so m_behavior is null while the
    // factory runs. Code called from there must not use agent methods that go through it.
    m_behavior.reset();
    m_behavior = m_manager.GetFactory().CreateMovementBehavior(*this, type);
    m_behavior->AttachToWorld(world);
    // The bits owned by behaviours are taken from the new one and the rest survive the change.
    // Going through SetCollisionFlags also decides anew whether the agent is filed.
    SetCollisionFlags((m_collisionFlags & ~kBehaviorOwnedFlags) | m_behavior->GetCollisionFlags());
    // The remembered answer is still the old behaviour's, so the world's moving list may need to
    // change.
    RefreshUpdateable();
    return true;
}

int32_t CMoveAgent::GetBehaviorType() const { return m_behavior->GetType(); }

CMovementBehavior* CMoveAgent::GetCreatureBehavior() const
{
    // Null for a behaviour of another kind. The pointer ends with the behaviour, so it must not be
    // kept across ChangeBehavior.
    return m_behavior->IsKind(KIND_CREATURE) ? m_behavior.get() : nullptr;
}
CMovementBehavior* CMoveAgent::GetCustomBehavior() const
{
    return m_behavior->IsKind(KIND_CUSTOM) ? m_behavior.get() : nullptr;
}
CMovementBehavior* CMoveAgent::GetFlyerBehavior() const
{
    return m_behavior->IsKind(KIND_FLYER) ? m_behavior.get() : nullptr;
}

// ---- IAnimationAgent

Vec2 CMoveAgent::GetControlState() const
{
    // This query and those below ask the creature behaviour and fall back to the IAnimationAgent
    // default for other kinds. Here the z part of the control state is dropped.
    CCreatureMoveBehavior* creature = m_behavior->AsCreature();
    if (creature == nullptr)
        return IAnimationAgent::GetControlState();
    const Vec3 local = creature->GetControlState();
    return Vec2(local.x, local.y);
}

float CMoveAgent::GetTurningState() const
{
    CCreatureMoveBehavior* creature = m_behavior->AsCreature();
    return creature != nullptr ? creature->GetTurningState() : IAnimationAgent::GetTurningState();
}

void CMoveAgent::SetPoseFlags(uint32_t flags)
{
    if (CCreatureMoveBehavior* creature = m_behavior->AsCreature())
        creature->SetPoseFlags(flags);
}

Vec3 CMoveAgent::GetVelocity() const { return m_behavior->GetVelocity(); }

float CMoveAgent::GetSpeedValue() const
{
    CCreatureMoveBehavior* creature = m_behavior->AsCreature();
    return creature != nullptr ? creature->GetSpeedValue() : IAnimationAgent::GetSpeedValue();
}

float CMoveAgent::GetCurrentTurningRate() const
{
    CCreatureMoveBehavior* creature = m_behavior->AsCreature();
    return creature != nullptr ? creature->GetCurrentTurningRate() : IAnimationAgent::GetCurrentTurningRate();
}

bool CMoveAgent::IsPlayerCrouching() const
{
    CCreatureMoveBehavior* creature = m_behavior->AsCreature();
    // Other kinds count as not crouching; no base default is asked.
    return creature != nullptr && creature->IsPlayerCrouching();
}

float CMoveAgent::GetMovementMultiplier() const
{
    CCreatureMoveBehavior* creature = m_behavior->AsCreature();
    return creature != nullptr ? creature->GetMovementMultiplier() : IAnimationAgent::GetMovementMultiplier();
}

float CMoveAgent::GetMaxMovementMultiplier() const
{
    CCreatureMoveBehavior* creature = m_behavior->AsCreature();
    return creature != nullptr ? creature->GetMaxMovementMultiplier() : IAnimationAgent::GetMaxMovementMultiplier();
}

void CMoveAgent::GetLookOffsets(float& yaw, float& pitch) const
{
    if (CCreatureMoveBehavior* creature = m_behavior->AsCreature())
        creature->GetLookOffsets(yaw, pitch);
    else
        IAnimationAgent::GetLookOffsets(yaw, pitch);
}

void CMoveAgent::SetLookWeight(float weight)
{
    // Like the pose flags, control weight and turning factor, the value is dropped when the
    // behaviour is not a creature; it is not kept for a later one.
    if (CCreatureMoveBehavior* creature = m_behavior->AsCreature())
        creature->SetLookWeight(weight);
}

void CMoveAgent::SetControlWeight(float weight)
{
    if (CCreatureMoveBehavior* creature = m_behavior->AsCreature())
        creature->SetControlWeight(weight);
}

// Reaches a behaviour of any kind, unlike the creature settings around it.
void CMoveAgent::SetAnimationControl(bool on, uint32_t flags) { m_behavior->SetAnimationControl(on, flags); }

void CMoveAgent::SetTurningRateFactor(float factor)
{
    if (CCreatureMoveBehavior* creature = m_behavior->AsCreature())
        creature->SetTurningRateFactor(factor);
}

// ---- Others

bool CMoveAgent::TestVisibility(IWorldAgent& other)
{
    // Both ends are raised, so the ray between two agents standing at height 0 runs at 1.5 instead
    // of along the ground.
    const Vec3 lift(0.0f, 0.0f, 1.5f);
    return m_manager.GetEnvironment().IsLevelStaticRayClear(m_position + lift, other.GetPosition() + lift);
}

void CMoveAgent::SmoothVerticalOffset(float target, float rate, float limit)
{
    // The share of the way covered this frame, capped at 1 so that a long frame lands on the
    // target instead of passing it. A frame of 0.02 at rate 10 gives 0.2: from 0 towards 1 the
    // offset becomes 0.2, then 0.36.
    const float d = std::min(1.0f, m_manager.GetEnvironment().GetFrameTime() * rate);
    m_visualVerticalOffset = (1.0f - d) * m_visualVerticalOffset + d * target;
    // The blended offset is held within limit on both sides. The entity shows it at the next
    // UpdatePlacement.
    if (m_visualVerticalOffset < -limit)
        m_visualVerticalOffset = -limit;
    else if (m_visualVerticalOffset >= limit)
        m_visualVerticalOffset = limit;
}

CScriptObject CMoveAgent::GetScriptObject() const { return ::GetScriptAgentById(m_id); }
// The leading :: picks the global function; without it the member would call itself without end.
CScriptObject CMoveAgent::GetScriptAgentById(uint32_t id) { return ::GetScriptAgentById(id); }
CScriptCall& CMoveAgent::BeginAgentEvent(CScriptCall& call, int32_t code) const
{
    return BeginAgentEventById(call, m_id, code);
}

// ---- Voice

CAgentVoicePlayer& CMoveAgent::GetVoice()
{
    // Made at first use, so an agent that has no voice call costs nothing. GetVoicePlayer
    // therefore returns an object even when nothing has been played.
    if (m_voicePlayer == nullptr)
        m_voicePlayer = std::make_unique<CAgentVoicePlayer>(m_manager.GetEnvironment(), m_manager.GetRandom());
    return *m_voicePlayer;
}

IAgentVoicePlayer* CMoveAgent::GetVoicePlayer() { return &GetVoice(); }
void CMoveAgent::SetSoundSet(const String& soundSet) { GetVoice().SetSoundSet(soundSet); }
uint64_t CMoveAgent::PlayVO(const String& name, bool attach, bool lock, int32_t priority)
{
    // Differs from PlayVOAtPos just in the start offset: -1 is passed here, the caller's value
    // there. Both hand over the agent's position, and the entity may be null.
    return GetVoice().Play(name, GetEntity(), m_id, m_position, attach, lock, priority, -1.0f);
}
uint64_t CMoveAgent::PlayVOAtPos(const String& name, bool attach, bool lock, int32_t priority, float startOffset)
{
    return GetVoice().Play(name, GetEntity(), m_id, m_position, attach, lock, priority, startOffset);
}
void CMoveAgent::StopVO() { GetVoice().Stop(0); }
void CMoveAgent::SetDead() { GetVoice().Stop(-1); }
String CMoveAgent::GetVOSoundName(const String& name) { return GetVoice().GetSoundName(name); }

// ---- IWorldAgent

void CMoveAgent::PrePhysicsUpdate() { m_behavior->Update(); }

void CMoveAgent::PostPhysicsUpdate()
{
    // Runs first, so that a position it stores is the one used by the sound and foliage steps
    // below.
    m_behavior->PostPhysicsUpdate();
    // With a factor of practically zero the query is skipped and m_soundOcclusion keeps its last
    // value. The point asked about lies 1 above the offset position: z 2 with an offset of 0.5
    // gives 3.5.
    if (m_soundOcclusionFactor > 1e-7f)
        m_soundOcclusion = m_manager.GetEnvironment().GetOcclusionToListener(
            Vec3(m_position.x, m_position.y, m_position.z + m_collisionVerticalOffset + 1.0f));
    if ((m_collisionFlags & COLLISION_IS_PLAYER) != 0)
        if (CWorld* world = World(); world != nullptr && world->GetServices().foliage != nullptr)
            world->GetServices().foliage->SetPlayerPosition(m_position);
}

void CMoveAgent::SetSuspended(bool suspend, uint32_t reasons) { m_behavior->Pin(suspend, reasons); }

TDynArray<uint32_t>* CMoveAgent::GetZoneIds()
{
    CTriggerable* triggerable = m_behavior->GetTriggerable();
    // The list belongs to the triggerable, not to the agent, so it should be fetched again after
    // ChangeBehavior. Null when the behaviour has no triggerable.
    return triggerable != nullptr ? &triggerable->zoneIds : nullptr;
}

CAgentVisibility* CMoveAgent::GetVisibility() { return m_behavior->GetVisibility(); }
