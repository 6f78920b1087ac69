// The creature's character, registration, placement, pin and perception.
#include "agents/CreatureMoveBehavior.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "physics/controller/PhysicsSystemController.h"
#include "script/ScriptCall.h"
#include "world/AgentEvents.h"

#include <cmath>
#include <cstdio>

CCreatureMoveBehavior::CCreatureMoveBehavior(CMoveAgent& agent, int32_t type)
    : CMovementBehavior(&agent, type), m_rootPosition(agent.GetPosition()),
      m_visibility(agent, agent.GetManager())
{
}

// Teardown order matters: the agent leaves the manager's list while it is still whole, and the
// character leaves its physics world before it is freed, so the world keeps no pointer to it.
CCreatureMoveBehavior::~CCreatureMoveBehavior()
{
    LeaveCreatureList();
    // The controller points into the entity's skeleton: it goes first.
    m_blendTree.reset();
    if (m_character != nullptr && m_characterWorld != nullptr)
        m_character->RemoveFromWorld(*m_characterWorld);
    m_character.reset();
}

CAgentsManager& CCreatureMoveBehavior::Manager() const { return m_agent->GetManager(); }
IAgentsEnvironment& CCreatureMoveBehavior::Environment() const { return Manager().GetEnvironment(); }
CPhysicsWorld* CCreatureMoveBehavior::CharacterPhysics() const { return Environment().GetCharacterPhysics(); }
IPhysicsCharacterHost* CCreatureMoveBehavior::CharacterHost() const { return Environment().GetCharacterHost(); }
void CCreatureMoveBehavior::Warn(const char* text) const { Environment().Warning(text); }

// Returns true when the values are refused, so callers return on true and keep their old state.
// One NaN or infinity among the three is enough.
bool CCreatureMoveBehavior::RefuseNonFinite(const char* what, float a, float b, float c) const
{
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c))
        return false;
    char text[128];
    std::snprintf(text, sizeof(text), "agent %u: a non-finite %s is refused", m_agent->GetUnsignedId(), what);
    Warn(text);
    return true;
}

// For events without arguments; those that carry values build their own call, since arguments must
// be pushed before Call.
void CCreatureMoveBehavior::SendAgentEvent(int32_t code) const
{
    CScriptCall call;
    m_agent->BeginAgentEvent(call, code);
    call.Call();
}

// ---- Registration

void CCreatureMoveBehavior::EnterCreatureList()
{
    // The flag makes entering and leaving repeatable: spawn, attach, detach and the destructor may
    // each call these, and the manager still sees registrations and removals in strict pairs.
    if (m_inCreatureList)
        return;
    m_inCreatureList = true;
    Manager().RegisterCreature(*m_agent);
}

void CCreatureMoveBehavior::LeaveCreatureList()
{
    if (!m_inCreatureList)
        return;
    m_inCreatureList = false;
    Manager().UnregisterCreature(*m_agent);
}

// m_registered records that the agent has spawned and stays set through a detach, while
// m_inCreatureList says whether it is listed now. That lets a later AttachToWorld put the agent
// back in the list.
void CCreatureMoveBehavior::OnSpawn()
{
    if (m_registered)
        return;
    m_registered = true;
    EnterCreatureList();
}

void CCreatureMoveBehavior::AttachToWorld(CWorld* world)
{
    // The character is made on the first attach that yields one and is kept through detaches.
    // Shapes, maximum force and speed set before that were only stored, so they are applied here.
    // CreatePhysicsCharacter may give null, and the creature then lives without physics.
    if (m_character == nullptr)
    {
        m_character = CreatePhysicsCharacter(world);
        if (m_character != nullptr)
        {
            TDynArray<SCharacterShapeDesc> descs;
            for (const SCollisionShape& shape : m_shapes)
                descs.PushBack(SCharacterShapeDesc{int32_t(shape.kind), shape.layer, shape.size1, shape.size2,
                                                   shape.size3, shape.value});
            m_character->CreateBody(descs.Data(), descs.Count(), m_maxForce, 0.0f);
            m_character->SetPosition(m_agent->GetPosition());
            m_character->SetMaxSpeed(m_movementSpeed);
        }
    }
    // A null m_characterWorld means the character is in no physics world, so a second attach
    // without a detach does not add it twice.
    if (m_character != nullptr && m_characterWorld == nullptr)
    {
        m_characterWorld = &m_character->GetPhysicsWorld();
        m_character->AddToWorld(*m_characterWorld);
    }
    // Before the spawn this does nothing and OnSpawn does the listing.
    if (m_registered)
        EnterCreatureList();
}

// Takes the character out of physics but does not destroy it. Resetting m_characterWorld is what
// lets the next attach add it again.
void CCreatureMoveBehavior::DetachFromWorld(CWorld* world)
{
    if (m_character != nullptr && m_characterWorld != nullptr)
    {
        m_character->RemoveFromWorld(*m_characterWorld);
        m_characterWorld = nullptr;
    }
    if (m_registered)
        LeaveCreatureList();
}

// ---- Placement and physics

void CCreatureMoveBehavior::PostPhysicsUpdate()
{
    // Position flows from the character to the agent here, the opposite way to SetPosition.
    if (m_character == nullptr)
        return;
    m_character->PostStep();
    // Through the agent's own fields: SetPosition would feed the position
    // back into the character.
    m_agent->SetPositionFromSimulation(m_character->GetPosition());
    m_agent->UpdatePlacement(true);
}

void CCreatureMoveBehavior::SetPosition(const Vec3& position)
{
    if (m_character != nullptr)
        m_character->SetPosition(position);
    m_rootPosition = position;
}

// The quaternion is not read; the root yaw follows m_yaw.
void CCreatureMoveBehavior::SetOrientation(const Quaternion&) { m_rootYaw = m_yaw; }

void CCreatureMoveBehavior::SetMaxForce(float force)
{
    // Only stored: AttachToWorld hands it to CreateBody when the character is made.
    if (!RefuseNonFinite("maximum force", force))
        m_maxForce = force;
}

void CCreatureMoveBehavior::SetMass(float mass)
{
    if (RefuseNonFinite("mass", mass))
        return;
    m_mass = mass;
    if (m_character != nullptr)
        m_character->SetMass(mass);
}

void CCreatureMoveBehavior::Pin(bool pin, uint32_t reasons)
{
    if (m_character == nullptr)
        return;
    // Only the low 16 bits of the reasons reach the character: 0x00010002 becomes 0x0002. Without
    // a character the pin is dropped, not remembered.
    const uint16_t bits = uint16_t(reasons);
    if (pin)
        m_character->SetSuspendFlags(bits);
    else
        m_character->ClearSuspendFlags(bits);
}

bool CCreatureMoveBehavior::GetPin() { return m_character != nullptr && m_character->IsBodyKeyframed(); }

Quaternion CCreatureMoveBehavior::GetPitchOrientation()
{
    // Quaternion of a turn about x, scalar part first, built from half the angle: a pitch of 90
    // degrees gives about (0.707, 0.707, 0, 0).
    return Quaternion(std::cos(m_aimPitch * 0.5f), std::sin(m_aimPitch * 0.5f), 0.0f, 0.0f);
}

Quaternion CCreatureMoveBehavior::GetYawOrientation()
{
    // A turn about z, again from the half angle. The result also contains the aim pitch as the
    // left factor, so it is pure yaw only when m_aimPitch is 0.
    const Quaternion yaw(std::cos(m_yaw * 0.5f), 0.0f, 0.0f, std::sin(m_yaw * 0.5f));
    return GetPitchOrientation() * yaw;
}

void CCreatureMoveBehavior::ApplyForce(const CForceInfo& force) { ApplyForce(force, false, 0); }

void CCreatureMoveBehavior::ApplyForce(const CForceInfo& force, bool set, int8_t priority)
{
    // Tested before the character is looked at, so a bad force is reported even for a creature
    // without one.
    if (RefuseNonFinite("force", force.m_force.x, force.m_force.y, force.m_force.z))
        return;
    if (m_character != nullptr)
        m_character->AddForce(force.m_force, set, priority);
}

Vec3 CCreatureMoveBehavior::GetVelocity()
{
    return m_character != nullptr ? m_character->vLastVelocityOutput : Vec3(0.0f, 0.0f, 0.0f);
}

void CCreatureMoveBehavior::ZeroVelocity()
{
    if (m_character != nullptr)
        m_character->Stop();
}

void CCreatureMoveBehavior::SetRootPositionAndOrientation(const Vec3& position, float yaw)
{
    // Both values are tested before either is stored, so a refused call never leaves a new
    // position with an old yaw. A bad position ends the test, giving one warning and not two.
    if (RefuseNonFinite("root position", position.x, position.y, position.z) || RefuseNonFinite("root yaw", yaw))
        return;
    m_rootPosition = position;
    m_rootYaw = yaw;
    m_keepRoot = true;
}

// ---- Shapes

void CCreatureMoveBehavior::AddShapeToCharacter(const SCollisionShape& shape)
{
    // Needs a character; AddShape checks for it. Any kind other than cylinder and candy becomes a
    // capsule.
    switch (shape.kind)
    {
    case SHAPE_CYLINDER:
        m_character->AddCylinder(shape.layer, shape.size1, shape.size2, shape.size3, shape.value);
        break;
    case SHAPE_CANDY:
        m_character->AddPrism(shape.layer, shape.size1, shape.size2, shape.size3, shape.value);
        break;
    default:
        m_character->AddCapsule(shape.layer, shape.size1, shape.size2, shape.size3, shape.value);
        break;
    }
}

void CCreatureMoveBehavior::AddShape(uint32_t kind, uint32_t layer, float a, float b, float c, int32_t d)
{
    if (RefuseNonFinite("shape size", a, b, c))
        return;
    const SCollisionShape shape{kind, layer, a, b, c, d};
    // Recorded whether or not there is a character: shapes added earlier are built from this list
    // in AttachToWorld, later ones go to the character at once as well.
    m_shapes.PushBack(shape);
    if (m_character != nullptr)
        AddShapeToCharacter(shape);
}

void CCreatureMoveBehavior::CreateCapsule(uint32_t layer, float a, float b, float c, int32_t d)
{
    AddShape(SHAPE_CAPSULE, layer, a, b, c, d);
}

void CCreatureMoveBehavior::CreateCylinder(uint32_t layer, float a, float b, float c, int32_t d)
{
    AddShape(SHAPE_CYLINDER, layer, a, b, c, d);
}

void CCreatureMoveBehavior::CreateCandy(uint32_t layer, float a, float b, float c, int32_t d)
{
    AddShape(SHAPE_CANDY, layer, a, b, c, d);
}

void CCreatureMoveBehavior::ClearCollisionShape()
{
    // Both copies are emptied; shapes left in m_shapes would come back when a character is first
    // made.
    if (m_character != nullptr)
        m_character->ClearShapes();
    m_shapes.Clear();
}

// ---- Perception and script settings

void CCreatureMoveBehavior::Update()
{
    // The flag is tested first, so TakeUpdateDue is not called while visibility is off. The blend
    // tree below is updated either way.
    if ((m_agent->GetCollisionFlags() & COLLISION_USE_VISIBILITY) != 0 &&
        m_visibility.TakeUpdateDue(Environment().GetGameTime()))
        m_visibility.Update();
    if (m_blendTree != nullptr)
        m_blendTree->Update();
}

void CCreatureMoveBehavior::SetMovementSpeed(float speed, float acceleration)
{
    if (RefuseNonFinite("movement speed", speed, acceleration))
        return;
    m_movementSpeed = speed;
    m_accelerationFactor = acceleration;
    // Only the speed goes to the character; the acceleration stays in this behaviour.
    if (m_character != nullptr)
        m_character->SetMaxSpeed(speed);
}

void CCreatureMoveBehavior::SetVisibilityRange(float visibilityRange, float hearingRange)
{
    m_visibility.SetRange(visibilityRange, hearingRange);
    const uint32_t flags = m_agent->GetCollisionFlags();
    // Perception is switched off only when both ranges are zero: (0, 5) keeps it on for hearing
    // alone. While visibility is unlimited the flag is not set, though the ranges are still
    // stored.
    if (visibilityRange == 0.0f && hearingRange == 0.0f)
        m_agent->SetCollisionFlags(flags & ~uint32_t(COLLISION_USE_VISIBILITY));
    else if (!m_unlimitedVisibility)
        m_agent->SetCollisionFlags(flags | COLLISION_USE_VISIBILITY);
}

void CCreatureMoveBehavior::SetUnlimitedVisibility(bool unlimited)
{
    m_unlimitedVisibility = unlimited;
    const uint32_t flags = m_agent->GetCollisionFlags();
    // Unlimited sight replaces the periodic check: clearing the flag stops Update from running it,
    // and all creatures are revealed once instead. Switching back restores the flag except for a
    // player.
    if (unlimited)
    {
        m_agent->SetCollisionFlags(flags & ~uint32_t(COLLISION_USE_VISIBILITY));
        Manager().RevealAllCreaturesTo(*m_agent);
    }
    else if ((flags & COLLISION_IS_PLAYER) == 0)
        m_agent->SetCollisionFlags(flags | COLLISION_USE_VISIBILITY);
}

// Either source is enough: the animation control flag, or any suspend bit on the character. The
// first also works without a character.
bool CCreatureMoveBehavior::IsKeyframed() const
{
    return (m_animationControlFlags & ANIMATION_CONTROL_KEYFRAMED) != 0 ||
           (m_character != nullptr && m_character->suspendFlags != 0);
}

void CCreatureMoveBehavior::SetGhostMode(bool on)
{
    if (m_character != nullptr)
        m_character->SetGhostMode(on);
    // The agent's ghost bit follows the mode even without a character. Only that bit changes; the
    // other collision flags are kept.
    const uint32_t flags = m_agent->GetCollisionFlags();
    m_agent->SetCollisionFlags(on ? flags | COLLISION_GHOST : flags & ~uint32_t(COLLISION_GHOST));
}

// ---- The character's reports

void CCreatureMoveBehavior::OnVelocityHigh(const Vec3& velocity)
{
    CScriptCall call;
    // Each push returns the call, so the chain fixes the order in which the script receives the
    // arguments: x, y, z.
    m_agent->BeginAgentEvent(call, AGENT_EVENT_VELOCITY_HIGH).PushFloat(velocity.x).PushFloat(velocity.y).PushFloat(velocity.z);
    call.Call();
}

void CCreatureMoveBehavior::OnFallenFromHeight(float height)
{
    CScriptCall call;
    m_agent->BeginAgentEvent(call, AGENT_EVENT_FALLEN_FROM_HEIGHT).PushFloat(height);
    call.Call();
}

void CCreatureMoveBehavior::OnFalling() { SendAgentEvent(AGENT_EVENT_FALLING); }
