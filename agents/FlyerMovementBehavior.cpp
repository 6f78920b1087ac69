// The flyer's frame: zone keeping, the task's wishes, velocity, heading,
// pitch and orientation, the character and the environment check.
#include "agents/FlyerMovementBehavior.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/FlyerYaw.h"
#include "agents/Sign.h"
#include "world/Entity.h"
#include "core/MathConstants.h"
#include "core/Random.h"
#include "physics/NPCPhysicsCharacter.h"
#include "script/ScriptCall.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Into (-pi, pi].
float WrapHalfOpen(float a)
{
    // A WrapPi result at or below -pi moves up a full turn, so facing exactly backwards has one
    // value, +pi, and not two.
    a = WrapPi(a);
    return a <= -kPi ? a + 2.0f * kPi : a;
}

// The bounds test brings in the height; the 2D test sees only x and y. A point above the zone's
// outline but over its box is outside.
bool InsideZone(const CFlyerZone& zone, const Vec3& p)
{
    return zone.GetBounds().ContainsPoint(p) && zone.ContainsPoint2D(Vec2(p.x, p.y));
}
} // namespace

CFlyerMovementBehavior::CFlyerMovementBehavior(CMoveAgent& agent, int32_t type) : CCreatureMoveBehavior(agent, type)
{
}

// The zone's member list holds a pointer to this object, so it must come off the list before the
// object goes. The lookup goes through the manager, which must still exist here.
CFlyerMovementBehavior::~CFlyerMovementBehavior() { LeaveZone(); }

std::unique_ptr<CMovementBehavior> CFlyerMovementBehavior::Make(CMoveAgent& agent, int32_t type)
{
    return std::make_unique<CFlyerMovementBehavior>(agent, type);
}

std::unique_ptr<CPhysicsCharacter> CFlyerMovementBehavior::CreatePhysicsCharacter(CWorld*)
{
    // Without physics or a host there is no character; PostPhysicsUpdate then moves the flyer
    // itself.
    if (CharacterPhysics() == nullptr || CharacterHost() == nullptr)
        return nullptr;
    return std::make_unique<CFlyerPhysicsCharacter>(this, m_mass, *CharacterPhysics(), *CharacterHost());
}

uint32_t CFlyerMovementBehavior::GetCollisionFlags()
{
    // 309: a creature and NPC that is seen and sees, moved by explosions;
    // not a walker.
    return uint32_t(COLLISION_IS_CREATURE) | uint32_t(COLLISION_IS_NPC) | uint32_t(COLLISION_IS_VISIBLE) |
           uint32_t(COLLISION_USE_VISIBILITY) | uint32_t(COLLISIONS_EFFECTED_BY_EXPLOSIONS);
}

// ---- Zones

float CFlyerMovementBehavior::GetGameTime() { return Environment().GetGameTime(); }
CFlyerZoneGraph& CFlyerMovementBehavior::GetFlyerGraph() { return Manager().GetFlyerGraph(); }

CFlyerZone* CFlyerMovementBehavior::GetFlyerZoneById(uint32_t id)
{
    // The id bits are what justify the cast below. kNoZone has every bit set and would pass the
    // mask, hence its own test.
    if ((id & kFlyerZoneIdBits) != kFlyerZoneIdBits || id == kNoZone)
        return nullptr;
    return static_cast<CFlyerZone*>(Manager().GetZoneById(id));
}

CFlyerZone* CFlyerMovementBehavior::GetCurrentZone() { return GetFlyerZoneById(m_zoneId); }

void CFlyerMovementBehavior::LeaveZone()
{
    // A zone destroyed elsewhere is not found; the id is reset all the same.
    if (CFlyerZone* zone = GetFlyerZoneById(m_zoneId))
        zone->RemoveMember(this);
    m_zoneId = kNoZone;
}

void CFlyerMovementBehavior::EnterZone(CFlyerZone& zone)
{
    // Entering the same zone again must not add the flyer to the list twice.
    if (m_zoneId == zone.GetId())
        return;
    // Comes before the new id is stored, because LeaveZone finds the old zone through m_zoneId.
    LeaveZone();
    m_zoneId = zone.GetId();
    zone.AddMember(this);
}

// Decides the frame's zone and may switch the current task to the return; the assigned task stays
// as it was. Only a group without a zone gives false.
bool CFlyerMovementBehavior::KeepInZones(CFlyerZone*& zone)
{
    zone = nullptr;
    if (m_stopReasons != 0 || (m_taskFlags & TASK_IGNORES_ZONES) != 0)
    {
        // Stopped or zone-free flight counts as outside and goes on with a null zone. The flag
        // also turns on the penetration test in PostPhysicsUpdate.
        m_outsideZone = true;
        return true;
    }
    m_outsideZone = false;
    const Vec3 p = m_agent->GetPosition();
    CFlyerZoneGraph& graph = GetFlyerGraph();
    if (CFlyerZone* current = GetCurrentZone())
    {
        if (InsideZone(*current, p))
        {
            zone = current;
            return true;
        }
        // Crossing into another zone of the group is ordinary flight: membership moves over and
        // the task goes on.
        if (CFlyerZone* found = graph.FindZoneContaining(p, m_zoneGroup))
        {
            EnterZone(*found);
            zone = found;
            return true;
        }
        // Outside every zone of the group, the flyer stays a member of the zone it left, and that
        // zone is handed to the steering.
        m_outsideZone = true;
        m_currentTask = FLYER_TASK_RETURN_TO_ZONE;
        zone = current;
        return true;
    }
    // Reached with no zone id set, or when the zone with that id no longer exists. FLT_MAX puts no
    // limit on the distance.
    CFlyerZone* nearest = graph.FindNearestZone(p, m_zoneGroup, FLT_MAX, -1);
    if (nearest == nullptr)
    {
        ++m_outOfZoneCount;
        SendGameplay("FlyerOutOfZone");
        return false;
    }
    // The nearest zone is joined only once the flyer is inside it; until then m_zoneId stays unset
    // and the search runs again each frame.
    if (InsideZone(*nearest, p))
        EnterZone(*nearest);
    else
    {
        m_outsideZone = true;
        m_currentTask = FLYER_TASK_RETURN_TO_ZONE;
    }
    zone = nearest;
    return true;
}

// ---- The frame

SFlyerMotion CFlyerMovementBehavior::Motion() const
{
    // A snapshot taken before the task runs: control is still the previous frame's wish, since
    // Update overwrites m_localVelocity only after RunTask.
    SFlyerMotion motion;
    motion.position = m_agent->GetPosition();
    motion.velocity = m_velocity;
    motion.control = m_localVelocity;
    motion.speed = m_movementSpeed;
    motion.acceleration = m_accelerationFactor;
    motion.speedMultiplier = m_speedMultiplier;
    motion.separationWeight = m_separationWeight;
    motion.separationMin = m_separationMin;
    motion.separationMax = m_separationMax;
    motion.gameTime = Environment().GetGameTime();
    motion.self = this;
    return motion;
}

void CFlyerMovementBehavior::SendGameplay(const char* text)
{
    CScriptCall call;
    m_agent->BeginAgentEvent(call, FlyerEvents::GAMEPLAY).PushString(text);
    call.Call();
}

// The order matters: KeepInZones may change the task that RunTask runs, the smoothed velocity must
// exist before root motion is added to it, and the character gets the finished output velocity
// before the creature's update.
void CFlyerMovementBehavior::Update()
{
    m_steering.Clear();
    CFlyerZone* zone = nullptr;
    if (!KeepInZones(zone))
        return;
    m_steering.zone = zone;

    const float step = Environment().GetFrameTime();
    const SFlyerMotion motion = Motion();
    CFlyerWishes wishes(m_steering, motion, GetGlobalRandom());
    // An interpolation places the flyer itself, so velocity, turning, the creature's update and
    // the contact test are all skipped.
    if (m_currentTask == FLYER_TASK_INTERPOLATE)
    {
        Interpolate();
        return;
    }
    RunTask(wishes);

    Vec3 wish = m_steering.direction;
    // Only a wish longer than one is cut to unit length. A shorter one is kept and means slower
    // flight: a length of 0.5 asks for half the speed.
    if (wish.LengthSq() > 1.0000001f)
        wish.Normalise();
    m_localVelocity = wish;

    SmoothVelocity(step);
    // The heading follows the wished velocity, not the smoothed one, so the body starts to turn
    // before the flight path does. A lock replaces it with the vector to the locked point, and the
    // flyer can then move one way while facing another.
    Vec3 facing = m_localVelocity * (m_speedMultiplier * m_movementSpeed);
    if (m_orientationLock.IsOrientationLocked())
    {
        m_orientationLock.Update(*m_agent, step);
        facing = m_orientationLock.targetPoint - m_agent->GetPosition();
    }
    Turn(facing, step);
    // Must follow SmoothVelocity, which overwrites the output velocity. The agent still has its
    // previous orientation here, as ApplyOrientation comes next.
    if (m_animationControl != 0)
        AddRootMotion(step, m_steering.zone);
    ApplyOrientation();

    if (auto* flyer = dynamic_cast<CFlyerPhysicsCharacter*>(m_character.get()))
        flyer->Update(m_outputVelocity);
    CCreatureMoveBehavior::Update();

    // The null test must come before the calls on the character.
    if ((m_taskFlags & TASK_NO_ENVIRONMENT_CHECKS) == 0 && m_stopReasons == 0 && m_character != nullptr &&
        m_character->IsInWorld() && !m_character->IsClearOfContacts(0.0f, nullptr))
        SendGameplay("FlyerHitEnviroment");
}

void CFlyerMovementBehavior::PostPhysicsUpdate()
{
    if (m_character == nullptr)
    {
        // No physics: the flyer carries itself by its output velocity
        // (interpolations and animation paths place it themselves).
        if (m_currentTask != FLYER_TASK_INTERPOLATE && m_currentTask != FLYER_TASK_FOLLOW_ANIMPATH &&
            m_stopReasons == 0 && !(m_outputVelocity == Vec3(0.0f, 0.0f, 0.0f)))
        {
            // A plain step of velocity times frame time: 10 units per second over 0.02 s moves it
            // 0.2 units. The position is set before the entity is placed from it.
            m_agent->SetPositionFromSimulation(m_agent->GetPosition() +
                                               m_outputVelocity * Environment().GetFrameTime());
            m_agent->UpdatePlacement(true);
        }
    }
    else if (m_currentTask == FLYER_TASK_FOLLOW_ANIMPATH)
        m_character->PostStep();
    else
        CCreatureMoveBehavior::PostPhysicsUpdate();

    // Out of its zones a flyer may have flown its body into the level.
    if (m_outsideZone && (m_taskFlags & TASK_NO_ENVIRONMENT_CHECKS) == 0)
        if (CEntity* entity = m_agent->GetEntity(); entity != nullptr && entity->IsRagdollPenetrating())
            SendGameplay("FlyerHitEnviroment");
}

// Moves the velocity straight towards the wished one by at most reach. From rest with a target of
// (10, 0, 0), step 0.1, acceleration 20 and multiplier 1, reach is 2 and the velocity becomes (2,
// 0, 0).
void CFlyerMovementBehavior::SmoothVelocity(float step)
{
    const Vec3 target = m_localVelocity * (m_speedMultiplier * m_movementSpeed);
    const Vec3 difference = target - m_velocity;
    const float distanceSq = difference.LengthSq();
    if (distanceSq >= 1e-7f)
    {
        const float reach = step * m_accelerationFactor * m_speedMultiplier;
        const float distance = std::sqrt(distanceSq);
        if (distance <= reach)
            m_velocity = target;
        else
            m_velocity += difference * (reach / distance);
    }
    // Restarted from the smoothed velocity each frame, so root motion added later does not build
    // up in m_velocity.
    m_outputVelocity = m_velocity;
}

// Heading and pitch are each driven through a rate that can change only so much per frame, so
// turns ease in and out. m_turnState, from -1 to 1, links the heading to the bank.
void CFlyerMovementBehavior::Turn(const Vec3& facing, float step)
{
    // Desired yaw and pitch from the facing vector.
    float desiredYaw = m_yaw;
    const float horizontal = std::sqrt(facing.x * facing.x + facing.y * facing.y);
    // A vertical or zero facing has no heading; the present yaw is kept, the error is zero and
    // horizontal is never divided by.
    if (std::fabs(facing.x) > 1e-7f || std::fabs(facing.y) > 1e-7f)
    {
        // The clamp keeps rounding from pushing the quotient past 1, where acos gives NaN. acos
        // loses the side, which the sign of y restores. Yaw 0 faces +y: (0, 1) gives -pi/2, then
        // 0; (1, 0) gives 0, then pi/2.
        float a = std::acos(std::clamp(facing.x / horizontal, -1.0f, 1.0f));
        if (facing.y > 0.0f)
            a = -a;
        desiredYaw = WrapHalfOpen(a + kPi * 0.5f);
    }
    // Measured against the full length, not the horizontal one, so it stays within pi/4: straight
    // up gives -pi/4. Climbing is negative.
    const float desiredPitch = std::fabs(facing.z) < 1e-7f ? 0.0f : -std::atan2(facing.z, facing.Length());

    // Yaw: the turn state follows the wanted turn at a rate whose change
    // the manoeuvrability limits; the yaw turns as fast as the state says.
    const float error = WrapPi(desiredYaw - m_yaw);
    // Full turn from an error of 90 degrees up, in proportion below: 45 degrees gives 0.5.
    const float wanted = std::min(std::fabs(error) * (2.0f / kPi), 1.0f) * Sign(error);
    if (wanted != m_turnState)
    {
        // With state and rate 0, wanted 1, step 0.02 and manoeuvrability 1: r starts at 1, is held
        // to 0.08, and the state moves by 0.08 x 2 x 0.02 = 0.0032.
        const float d = wanted - m_turnState;
        float r = std::fabs(d) < 0.01f ? 0.0f : std::min(3.0f * d * d + 0.15f, 1.0f) * Sign(d);
        const float change = step * 4.0f * m_maneuverability;
        r = std::clamp(r, m_turnRate - change, m_turnRate + change);
        m_turnRate = r;
        const float m = std::fabs(r) * 2.0f * step;
        // A rate pointing at the wanted state closes in and lands on it exactly. One still
        // pointing the other way carries the state on until the rate has swung round.
        if (r != 0.0f && Sign(r) == Sign(d))
            m_turnState = std::fabs(d) <= m ? wanted : m_turnState + m * Sign(d);
        else
            m_turnState = std::clamp(m_turnState + m * Sign(r), -1.0f, 1.0f);
    }
    // The 0.1 and 0.15 are floors that keep a small turn state or a small error from stalling the
    // yaw. At state 1, a large error, rate pi, multiplier 1 and step 0.02 it is about 0.063
    // radians.
    const float yawStep = (std::fabs(m_turnState) * 0.9f + 0.1f) * step * m_turningRate * m_speedMultiplier *
                          std::min(4.0f * error * error + 0.15f, 1.0f);
    // Lands on the wanted yaw instead of overshooting. Otherwise the direction comes from the turn
    // state, not the error, so after a reversal the flyer keeps turning the old way until the
    // state changes sign.
    if (std::fabs(error) < yawStep)
        m_yaw = desiredYaw;
    else if (m_turnState != 0.0f)
        m_yaw = WrapHalfOpen(m_yaw + yawStep * Sign(m_turnState));

    // Banks by up to 40 degrees at full turn, against the sign of the turn state.
    m_roll = m_turnState * -0.69813174f;

    // Pitch.
    const float target = std::clamp(desiredPitch, -m_maxPitch, m_maxPitch);
    // Same scheme as the yaw, but the rate acts on the pitch directly, with no state between.
    const float e = target - m_aimPitch;
    if (e == 0.0f)
        return;
    float m = std::fabs(e) < 0.01f ? 0.0f : std::min(4.0f * e * e + 0.15f, 1.0f) * Sign(e);
    const float change = step * 2.0f * m_maneuverability;
    m = std::clamp(m, m_pitchRate - change, m_pitchRate + change);
    m_pitchRate = m;
    float h = std::fabs(m) * step * m_accelerationFactor * m_speedMultiplier * (kPi / 12.0f);
    // While the rate still points away from the target, h is negative and both branches below move
    // the pitch away from it.
    if (m != 0.0f && Sign(m) != Sign(e))
        h = -h;
    if (e > 0.0f)
        m_aimPitch = e >= h ? m_aimPitch + h : target;
    else
        m_aimPitch = -e >= h ? m_aimPitch - h : target;
}

// Adds the animation's movement to the output velocity. The step must be positive, as the
// displacement is divided by it.
void CFlyerMovementBehavior::AddRootMotion(float step, const CFlyerZone* zone)
{
    if (m_blendTree == nullptr || step <= 0.0f)
        return;
    Vec3 displacement(0.0f, 0.0f, 0.0f);
    Quaternion turn;
    m_blendTree->GetRootMotion(step, displacement, turn);
    const Vec3 u = m_agent->GetOrientation().Rotate(displacement / step);
    if (u == Vec3(0.0f, 0.0f, 0.0f))
        return;
    const Vec3 p = m_agent->GetPosition();
    // Looks a quarter of a second past this frame; if that line leaves the zone, the whole
    // movement is dropped. Without a zone there is no test.
    if (zone != nullptr && !zone->IsLineInside(p, p + u * (step + 0.25f)))
        return;
    m_outputVelocity += u;
}

// Half-angle quaternions about y, x and z. Quaternion products do not commute, so the order of the
// factors must stay.
Quaternion CFlyerMovementBehavior::FlightOrientation(float roll, float pitch, float yaw)
{
    const Quaternion r(std::cos(roll * 0.5f), 0.0f, std::sin(roll * 0.5f), 0.0f);
    const Quaternion p(std::cos(pitch * 0.5f), std::sin(pitch * 0.5f), 0.0f, 0.0f);
    const Quaternion y(std::cos(yaw * 0.5f), 0.0f, 0.0f, std::sin(yaw * 0.5f));
    return r * p * y;
}

void CFlyerMovementBehavior::ApplyOrientation()
{
    m_agent->SetOrientationFromSimulation(FlightOrientation(m_roll, m_aimPitch, m_yaw));
}

Vec3 CFlyerMovementBehavior::GetVelocity()
{
    const Vec3 push = m_character != nullptr ? m_character->linearVelocity : Vec3(0.0f, 0.0f, 0.0f);
    return push + m_outputVelocity;
}

void CFlyerMovementBehavior::SetOrientation(const Quaternion& q)
{
    // Takes only the heading, for instance pi/2 from w = z = 0.7071. Roll and pitch keep their
    // values, and the next ApplyOrientation builds the orientation from them again.
    m_yaw = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.z * q.z + q.x * q.x));
    CCreatureMoveBehavior::SetOrientation(q);
}

void CFlyerMovementBehavior::DetachFromWorld(CWorld* world)
{
    LeaveZone();
    CCreatureMoveBehavior::DetachFromWorld(world);
}

void CFlyerMovementBehavior::SetAnimationControl(bool on, uint32_t controlFlags)
{
    // The added bit keeps the value non-zero even for controlFlags 0, so IsAnimationControlled and
    // the root motion test in Update see the control as on.
    m_animationControl = on ? controlFlags | 0x40u : 0u;
}

void CFlyerMovementBehavior::TaskStop(uint32_t reasons)
{
    // Reasons are bits that add up; only the first stop needs to clear the current task. The
    // assigned task is kept for TaskResume.
    if (m_stopReasons == 0)
        m_currentTask = FLYER_TASK_NONE;
    m_stopReasons |= reasons;
}

void CFlyerMovementBehavior::TaskResume(uint32_t reasons)
{
    // Without this, a resume with no stop in force would set the assigned task again.
    if (m_stopReasons == 0)
        return;
    m_stopReasons &= ~reasons;
    // Flight resumes once the last reason is gone: after stops 1 and 4, resuming 1 leaves 4 and
    // the flyer stays stopped; resuming 4 restarts the task.
    if (m_stopReasons == 0)
        SetTask(m_assignedTask);
}

// ---- The orientation lock

void CFlyerMovementBehavior::LockOrientationToPosition(float x, float y, float z)
{
    m_orientationLock.LockOrientationToPosition(x, y, z);
}

void CFlyerMovementBehavior::LockOrientationToObject(int32_t objectId)
{
    m_orientationLock.LockToAgent(Manager(), objectId);
}

void CFlyerMovementBehavior::SetLockOrientationShift(float x, float y, float z)
{
    m_orientationLock.SetLockOrientationShift(x, y, z);
}

void CFlyerMovementBehavior::SetDefaultLockOrientationShift(float x, float y, float z)
{
    m_orientationLock.SetDefaultLockOrientationShift(x, y, z);
}

void CFlyerMovementBehavior::SetTurningRate(float rate)
{
    // A NaN here would spread through the yaw step into the orientation, so the old rate stays.
    if (std::isfinite(rate))
        m_turningRate = rate;
}

void CFlyerMovementBehavior::SetTargetingRate(float rate) { m_orientationLock.SetTargetingRate(rate); }

void CFlyerMovementBehavior::SetMoveApproximationStaticConst(float value)
{
    m_orientationLock.SetMoveApproximationStaticConst(value);
}

void CFlyerMovementBehavior::SetMoveApproximationDistanceConst(float value)
{
    m_orientationLock.SetMoveApproximationDistanceConst(value);
}
