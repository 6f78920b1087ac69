// The NPC's construction, tasks, orientation lock, settings and control
// states (the per-frame work is in NPCMoveBehavior_update.cpp).

#include "agents/NPCMoveBehavior.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "core/MathConstants.h"
#include "physics/NPCPhysicsCharacter.h"

#include <cmath>

CNPCMoveBehavior::CNPCMoveBehavior(CMoveAgent& agent, int32_t type)
    : CCreatureMoveBehavior(agent, type), m_steering(agent)
{
    // The steering keeps its own copies of the radius and the effective turning rate. SetRadius,
    // SetTurningRate and SetTurningRateFactor must refresh them, or it goes on steering with old
    // values.
    m_steering.radius = agent.GetRadius();
    m_steering.ownerId = agent.GetId();
    m_steering.constants[TURNING_RATE] = m_turningRate * m_turningRateFactor;
    // The steering asks for the lock through this callback instead of holding a copy. False means
    // no lock and leaves both outputs untouched; otherwise target is worked out at the call, while
    // smoothed is the point stored in m_lock.
    m_steering.SetLockPoints([this](Vec3& target, Vec3& smoothed) {
        if (m_lock.locked == 0)
            return false;
        target = m_lock.GetTargetPoint(Manager());
        smoothed = m_lock.targetPoint;
        return true;
    });
    m_controlState = CONTROL_FREE;
}

// The body runs before any member or base is destroyed, so the steering drops its raw pointer
// while the character still exists.
CNPCMoveBehavior::~CNPCMoveBehavior() { m_steering.SetPhysicsCharacter(nullptr); }

std::unique_ptr<CMovementBehavior> MakeNpcMoveBehavior(CMoveAgent& agent, int32_t storedType)
{
    return std::make_unique<CNPCMoveBehavior>(agent, storedType);
}

CNPCPhysicsCharacter* CNPCMoveBehavior::Character() const
{
    // The cast is unchecked: it relies on m_character coming from CreatePhysicsCharacter, which
    // makes this type or null.
    return static_cast<CNPCPhysicsCharacter*>(m_character.get());
}

PathLib::CNavmesh& CNPCMoveBehavior::Navmesh() const { return Manager().GetPathfinder().GetNavmesh(); }

void CNPCMoveBehavior::AttachToWorld(CWorld* world)
{
    // The base goes first so that the steering receives the character as it stands after
    // attaching; it can be null.
    CCreatureMoveBehavior::AttachToWorld(world);
    m_steering.SetPhysicsCharacter(m_character.get());
}

std::unique_ptr<CPhysicsCharacter> CNPCMoveBehavior::CreatePhysicsCharacter(CWorld*)
{
    if (CharacterPhysics() == nullptr || CharacterHost() == nullptr)
        return nullptr;
    return std::make_unique<CNPCPhysicsCharacter>(this, m_mass, *CharacterPhysics(), *CharacterHost());
}

uint32_t CNPCMoveBehavior::GetCollisionFlags()
{
    return uint32_t(COLLISION_IS_CREATURE) | uint32_t(COLLISION_IS_NPC) | uint32_t(COLLISION_IS_VISIBLE) |
           uint32_t(COLLISION_USE_VISIBILITY) | uint32_t(COLLISIONS_EFFECTED_BY_EXPLOSIONS) |
           uint32_t(COLLISION_IS_WALKER);
}

void CNPCMoveBehavior::ApplyYaw(float yaw)
{
    // Builds a pure z rotation from the half angle: a yaw of pi/2 gives w = z = 0.7071, which the
    // atan2 in SetOrientation turns back into pi/2.
    m_yaw = WrapSteeringAngle(yaw);
    m_agent->SetOrientation(Quaternion(std::cos(m_yaw * 0.5f), 0.0f, 0.0f, std::sin(m_yaw * 0.5f)));
}

void CNPCMoveBehavior::ResetLocalVelocity()
{
    m_localVelocity = Vec3(0.0f, 0.0f, 0.0f);
    m_steering.ResetMovement();
}

void CNPCMoveBehavior::SetOrientation(const Quaternion& q)
{
    // Only the yaw is kept, in -pi..pi. The steering's heading is set with it so that the two
    // agree on where the NPC faces.
    m_yaw = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    m_steering.heading = m_yaw;
}

void CNPCMoveBehavior::SetRadius(float radius)
{
    CCreatureMoveBehavior::SetRadius(radius);
    m_steering.radius = radius;
}

void CNPCMoveBehavior::Pin(bool pin, uint32_t bits)
{
    if (pin)
        TaskStop(NPC_STOP_PINNED);
    else
        TaskResume(NPC_STOP_PINNED);
    CCreatureMoveBehavior::Pin(pin, bits);
}

void CNPCMoveBehavior::SetAnimationControl(bool on, uint32_t flags)
{
    if (on)
    {
        // The flags are stored before the state changes because entering the root state reads
        // NPC_ANIM_KEYFRAMED from them. If the NPC is already in the root state, only the flags
        // are replaced; if it is interpolating, that state stays and the task is stopped as well.
        m_animationControlFlags = flags | NPC_ANIM_ALWAYS;
        if (m_controlState == CONTROL_FREE)
            SetControlState(CONTROL_ROOT);
        TaskStop(NPC_STOP_ANIMATION);
        return;
    }
    // Leaving the root state still reads the flags (full root motion).
    if (m_controlState == CONTROL_ROOT)
        SetControlState(CONTROL_FREE);
    m_animationControlFlags = 0;
    TaskResume(NPC_STOP_ANIMATION);
}

// ---- Tasks

int32_t CNPCMoveBehavior::TaskMove(const Vec3& goal, uint32_t moveFlags, float arriveDistance, float substituteRange,
                                   int32_t followTargetId)
{
    m_blockReported = false;
    m_steering.taskMoveFlags = moveFlags;
    // The task's flags are merged with the steering's own, and taskMoveFlags keeps the task's
    // share apart. TaskIdle can therefore drop the task's bits and fall back to steerMoveFlags
    // alone.
    m_steering.moveFlags = moveFlags | m_steering.steerMoveFlags;
    m_steering.followTargetId = followTargetId;
    const int32_t result =
        m_steering.MoveTo(goal, arriveDistance, (moveFlags & MOVE_ALLOW_INEXECT) != 0, substituteRange);
    if ((moveFlags & MOVE_LINE_TEST) != 0)
        m_steering.flags |= PathLib::PRF_ARRIVE_IN_SIGHT;
    return result;
}

void CNPCMoveBehavior::TaskStop(uint32_t bits)
{
    // Only the first reason stops the steering and clears the movement; later ones just add their
    // bit.
    if (m_stopReasons == 0)
    {
        m_steering.controlFlags |= STEER_STOPPED;
        ResetLocalVelocity();
    }
    m_stopReasons |= bits;
}

void CNPCMoveBehavior::TaskResume(uint32_t bits)
{
    // Movement returns when the last reason goes: stopped for a pin and an animation, the NPC
    // stays stopped after the pin is released. Reasons are bits, not counts, so one resume undoes
    // repeated stops for the same reason.
    m_stopReasons &= ~bits;
    if (m_stopReasons == 0)
        m_steering.controlFlags &= ~uint32_t(STEER_STOPPED);
}

void CNPCMoveBehavior::TaskIdle()
{
    CCreatureMoveBehavior::TaskIdle();
    m_steering.moveFlags = m_steering.steerMoveFlags;
    m_steering.taskMoveFlags = 0;
    m_steering.ClearPathState();
    m_steering.controlFlags &= ~uint32_t(STEER_STOPPED);
}

// ---- Orientation lock

void CNPCMoveBehavior::LockOrientationToPosition(float x, float y, float z)
{
    m_lock.LockOrientationToPosition(x, y, z);
}

void CNPCMoveBehavior::LockOrientationToObject(int32_t agentId) { m_lock.LockToAgent(Manager(), agentId); }

void CNPCMoveBehavior::SetLockOrientationShift(float x, float y, float z) { m_lock.SetLockOrientationShift(x, y, z); }

void CNPCMoveBehavior::SetDefaultLockOrientationShift(float x, float y, float z)
{
    m_lock.SetDefaultLockOrientationShift(x, y, z);
}

void CNPCMoveBehavior::UnlockOrientation()
{
    m_lock.UnlockOrientation();
    // The aim pitch and the heading bit live outside m_lock, so they are cleared here or they
    // would outlast the lock.
    m_aimPitch = 0.0f;
    m_steering.controlFlags &= ~uint32_t(STEER_HEADING_LOCKED);
}

void CNPCMoveBehavior::InterpolatePosition(float x, float y, float z, float yaw, float time, bool noCollision)
{
    // Tested before anything changes, so one bad component leaves the control state, the running
    // interpolation and the task as they were.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(yaw) || !std::isfinite(time))
    {
        Warn("InterpolatePosition: a non-finite target is ignored");
        return;
    }
    // The state changes first because leaving the root state may place the agent at its root pose.
    // Leaving the interpolating state later releases both the suspend bit 4 and the stop reason
    // set below.
    SetControlState(CONTROL_INTERPOLATING);
    if (noCollision && m_character != nullptr)
        m_character->SetSuspendFlags(4);
    m_interpolation = SInterpolation{Vec3(x, y, z), yaw, time};
    TaskStop(NPC_STOP_INTERPOLATION);
    m_blockReported = false;
}

// ---- Settings

Vec3 CNPCMoveBehavior::GetSteeringForce()
{
    return Vec3(m_steering.lastSum.direction.x, m_steering.lastSum.direction.y, 0.0f);
}

void CNPCMoveBehavior::SetCollisionGroup(int32_t group)
{
    m_steering.graphIndex = uint32_t(group - 1);
    // Kept in 0..31 for any group (a negative one included).
    const int32_t shift = ((group + 7) % 32 + 32) % 32;
    // Group 1 sets bit 8, group 25 wraps to bit 0 and group -10 gives bit 29. A shift that is
    // negative or above 31 would be undefined.
    m_steering.testFlags |= 1u << shift;
}

bool CNPCMoveBehavior::IsTurning()
{
    // The size of the turning state counts, so left and right are alike and values up to 0.1 are
    // ignored. In the root state NPC_ANIM_TURN alone is enough, whatever the steering reports.
    return std::fabs(m_steering.GetTurningState()) > 0.1f ||
           (m_controlState == CONTROL_ROOT && (m_animationControlFlags & NPC_ANIM_TURN) != 0);
}

void CNPCMoveBehavior::SetTurningRate(float rate)
{
    m_turningRate = rate;
    // Rate and factor are stored apart and multiplied afresh, so repeated factor changes do not
    // compound: rate 2 with factor 0.5 gives 1, and factor 1 later gives 2 again.
    m_steering.constants[TURNING_RATE] = m_turningRate * m_turningRateFactor;
}

void CNPCMoveBehavior::SetTurningRateFactor(float factor)
{
    m_turningRateFactor = factor;
    m_steering.constants[TURNING_RATE] = m_turningRate * m_turningRateFactor;
}

// ---- Control state

void CNPCMoveBehavior::SetControlState(int32_t state)
{
    // Works in three steps: undo what the old state set up, switch, then set up the new one.
    // Asking for the current state again does neither the undoing nor the setting up.
    CNPCPhysicsCharacter* character = Character();
    if (m_controlState == CONTROL_ROOT && state != CONTROL_ROOT)
    {
        if (character != nullptr)
            character->stick = 0;
        // With full root motion the NPC ends where the root is. The character and the agent both
        // get that position so they do not disagree, and UpdatePlacement is needed because
        // SetPositionFromSimulation only stores it. SetAnimationControl must therefore clear the
        // flags after this runs.
        if ((m_animationControlFlags & NPC_ANIM_FULL_ROOT) != 0)
        {
            if (character != nullptr)
                character->MoveTo(m_rootPosition);
            m_agent->SetPositionFromSimulation(m_rootPosition);
            ApplyYaw(m_rootYaw);
            m_agent->UpdatePlacement(false);
        }
        if (character != nullptr)
            character->ClearSuspendFlags(64);
        m_keepRoot = false;
    }
    if (m_controlState == CONTROL_INTERPOLATING && state != CONTROL_INTERPOLATING)
    {
        if (character != nullptr)
            character->ClearSuspendFlags(4);
        // Takes away only the interpolation's reason; a pin or an animation still holds the NPC.
        TaskResume(NPC_STOP_INTERPOLATION);
    }
    const int32_t previous = m_controlState;
    m_controlState = state;
    if (state == CONTROL_ROOT && previous != CONTROL_ROOT)
    {
        if (character != nullptr)
        {
            character->Stop();
            // Bit 64 is set for keyframed control only, but leaving the root state clears it in
            // every case, so flags changed meanwhile cannot leave it behind.
            if ((m_animationControlFlags & NPC_ANIM_KEYFRAMED) != 0)
                character->SetSuspendFlags(64);
        }
        ResetLocalVelocity();
        // The root normally starts from the agent's present position and yaw. With m_keepRoot set,
        // the stored root pose is kept instead; leaving the root state resets the flag, so the
        // next entry captures afresh unless it is set again.
        if (!m_keepRoot)
        {
            m_rootPosition = m_agent->GetPosition();
            m_rootYaw = m_yaw;
        }
    }
}
