// The NPC's frame: the update before the physics step by control state, the
// block reports after it, the slide along navmesh borders and the move past
// a block.

#include "agents/NPCMoveBehavior.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/HorizontalDistance.h"
#include "core/MathConstants.h"
#include "core/Random.h"
#include "physics/NPCPhysicsCharacter.h"
#include "script/ScriptCall.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldAnimation.h"
#include "world/WorldServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// SlideStep's angles: 10 degrees apart up to 60.
constexpr float kSlideAngleStep = 0.17453294f;
// The end is 65 degrees, half a step past the last try, so rounding in the summed angle cannot
// lose the 60 degree one: the sixth angle is 1.0472, a seventh would be 1.2217.
constexpr float kSlideAngleEnd = 1.134464f;
// One over the end angle: the shrink in SlideStep would reach its floor of 0.2 at 65 degrees.
constexpr float kSlideShrink = 0.88147354f;
// The block reports: first after 0.25 s, then every 0.5 s; the end once the
// NPC is 0.5 from where the block began; off the navmesh after 2 s.
constexpr float kFirstBlockReport = 0.25f;
constexpr float kBlockReportInterval = 0.5f;
constexpr float kBlockEndDistance = 0.5f;
constexpr float kOffNavmeshBlockTime = 2.0f;
constexpr float kUnblockedSettle = 0.11f;
// An NPC moved past a block while nobody sees it is put only where its shape
// comes no nearer than this to anything.
constexpr float kMovePastBlockClearance = 0.25f;

Quaternion AboutZ(float yaw) { return Quaternion(std::cos(yaw * 0.5f), 0.0f, 0.0f, std::sin(yaw * 0.5f)); }

// For a rotation about z alone the two arguments are the sine and cosine of the yaw, so this
// undoes AboutZ: a yaw of 90 degrees has w = z = 0.7071, which gives atan2(1, 0).
float YawOf(const Quaternion& q)
{
    return std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
}

Vec3 Horizontal(const Vec3& v) { return Vec3(v.x, v.y, 0.0f); }

} // namespace

// seconds is how long the block has lasted; the callers pass 0 once the NPC has got away from it
// or was moved past it.
void CNPCMoveBehavior::SendBlockEvent(float seconds)
{
    CScriptCall call;
    m_agent->BeginAgentEvent(call, CSteeringAgent::kEventPhysicsBlockMovement).PushFloat(seconds);
    call.Call();
}

// ---- Before the physics step

void CNPCMoveBehavior::Update()
{
    CCreatureMoveBehavior::Update();
    const float dt = Environment().GetFrameTime();
    IPhysicsCharacterHost* host = CharacterHost();
    // Without a host s is 0, and the states that place the agent themselves then leave its
    // position alone.
    const float s = host != nullptr ? host->GetFrame().simulatedTime : 0.0f;

    // Has to come before the control states: Steer turns the NPC by the locked heading set here.
    if (m_lock.locked != 0)
    {
        m_lock.Update(*m_agent, dt);
        const Vec3 point = m_lock.targetPoint;
        m_steering.SetLockedHeadingTo(point);
        const Vec3 c = m_agent->GetCenterOfMass();
        const float horizontal = HorizontalDistance(point, c);
        // Negative means looking up: a point 1 above and 1 away gives -45 degrees. Straight above
        // or below counts as level.
        m_aimPitch = (horizontal == 0.0f) ? 0.0f : -std::atan2(point.z - c.z, horizontal);
    }

    Vec3 velocity(0.0f, 0.0f, 0.0f);
    switch (m_controlState)
    {
    case CONTROL_FREE:
        velocity = UpdateFree(dt);
        break;
    case CONTROL_INTERPOLATING:
        // The glide has already given the character its velocity, so the common hand-over below is
        // skipped and m_requestedVelocity keeps its earlier value.
        if (UpdateInterpolation(dt, s))
            return;
        break;
    case CONTROL_ROOT:
        if ((m_animationControlFlags & NPC_ANIM_FULL_ROOT) != 0)
        {
            if (UpdateFullRootMotion(dt, s))
                return;
        }
        else
            velocity = UpdateRootMotion(dt);
        break;
    default:
        break;
    }
    m_requestedVelocity = velocity;
    if (CNPCPhysicsCharacter* character = Character())
        character->Update(velocity);
}

Vec3 CNPCMoveBehavior::UpdateFree(float dt)
{
    float yaw = m_yaw;
    Vec3 local;
    // Steer takes the current yaw and writes back the turned one.
    m_steering.Steer(yaw, local);
    m_localVelocity = local;
    // Applied before the early returns, so an NPC can turn on the spot, and before the rotation
    // below, which needs the new orientation.
    ApplyYaw(yaw);
    if (local.x == 0.0f && local.y == 0.0f)
        return Vec3(0.0f, 0.0f, 0.0f);
    // A step of 0 (time scale 0) moves nothing.
    if (!(dt > 0.0f))
        return Vec3(0.0f, 0.0f, 0.0f);
    const Vec3 d = m_agent->GetOrientation().Rotate(local);
    Vec3 m(0.0f, 0.0f, 0.0f);
    Quaternion turn;
    if (m_blendTree != nullptr)
        m_blendTree->GetRootMotion(dt, m, turn);
    // Only the length of the root motion counts, not its direction or turn: 0.05 units in a frame
    // of 0.025 s make a speed of 2.
    const float v = m.Length() / dt;
    // Written as !(v > 0) so that a NaN is refused too; isfinite catches the infinity a tiny dt
    // could give.
    if (!(v > 0.0f) || !std::isfinite(v) ||
        !(std::fabs(d.x) > kGeomEpsilon || std::fabs(d.y) > kGeomEpsilon || std::fabs(d.z) > kGeomEpsilon))
        return Vec3(0.0f, 0.0f, 0.0f);
    const float length = d.Length();
    const Vec3 direction = length > kGeomEpsilon ? d / length : d;
    return direction * v;
}

// The yaw runs on game time and the position on simulated time, so a frame without a physics step
// may still turn the NPC but does not move it.
bool CNPCMoveBehavior::UpdateInterpolation(float dt, float s)
{
    const float remaining = m_interpolation.time;
    // A share of what is left, not of the whole, which keeps the pace even: with 1 s left a step
    // of 0.25 covers 1/4, the next one 0.25 / 0.75 = 1/3 of the rest. With no time left the share
    // is 1 and the yaw lands on its goal.
    const float a = dt <= 0.0f ? 0.0f : (remaining <= 0.0f ? 1.0f : std::min(1.0f, dt / remaining));
    const float b = s <= 0.0f ? 0.0f : (remaining <= 0.0f ? 1.0f : std::min(1.0f, s / remaining));
    ApplyYaw(WrapSteeringAngle(m_yaw + WrapSteeringAngle(m_interpolation.yaw - m_yaw) * a));
    if (s > 0.0f)
    {
        const Vec3 delta = (m_interpolation.target - m_agent->GetPosition()) * b;
        // Agent and character cover the same way: the agent is put there now, the character gets
        // the velocity that takes it as far within s.
        m_agent->SetPositionFromSimulation(m_agent->GetPosition() + delta);
        if (m_character != nullptr)
            m_character->SetVelocity(delta / s);
        m_agent->UpdatePlacement(true);
        // May drop below 0; PostPhysicsUpdate ends the glide from 0 down, after the last velocity
        // has been simulated.
        m_interpolation.time -= s;
    }
    return true;
}

bool CNPCMoveBehavior::UpdateFullRootMotion(float dt, float s)
{
    Vec3 t(0.0f, 0.0f, 0.0f);
    Quaternion q;
    if (m_blendTree != nullptr)
        m_blendTree->GetRootMotion(dt, t, q);
    // The translation is turned by the yaw from before this frame; only then is the frame's own
    // turn added. Swapping the two would bend the path.
    m_rootPosition += AboutZ(m_rootYaw).Rotate(t);
    m_rootYaw = WrapSteeringAngle(m_rootYaw + YawOf(q));
    if (s > 0.0f && m_character != nullptr)
    {
        // Measured from where the character really is, so whatever it missed in earlier steps, or
        // in frames without one, is made up here. The agent moves by the same delta and keeps its
        // offset to the character.
        const Vec3 delta = m_rootPosition - m_character->GetPosition();
        m_character->SetVelocity(delta / s);
        m_agent->SetPositionFromSimulation(m_agent->GetPosition() + delta);
    }
    ApplyYaw(m_rootYaw);
    m_agent->UpdatePlacement(true);
    return true;
}

Vec3 CNPCMoveBehavior::UpdateRootMotion(float dt)
{
    const uint32_t flags = m_animationControlFlags;
    // Steering supplies just the heading and the local velocity here; the speed and direction of
    // travel still come from the root motion.
    if (m_lock.locked != 0 && (flags & NPC_ANIM_STEER_LOCKED) != 0)
    {
        float yaw = m_yaw;
        Vec3 local;
        m_steering.Steer(yaw, local);
        m_localVelocity = local;
        ApplyYaw(yaw);
    }
    Vec3 t(0.0f, 0.0f, 0.0f);
    Quaternion q;
    if (m_blendTree != nullptr)
        m_blendTree->GetRootMotion(dt, t, q);
    // Only with the turn flag does the root's rotation turn the NPC.
    if ((flags & NPC_ANIM_TURN) != 0)
        ApplyYaw(YawOf(m_agent->GetOrientation() * q));

    // A step of 0 (time scale 0) moves nothing.
    Vec3 m = dt > 0.0f ? t / dt : Vec3(0.0f, 0.0f, 0.0f);
    if ((flags & NPC_ANIM_KEEP_Z) == 0)
        m.z = 0.0f;
    Vec3 velocity(0.0f, 0.0f, 0.0f);
    // Read after the turns above, so the root motion is carried out along this frame's new
    // heading.
    const Quaternion& orientation = m_agent->GetOrientation();
    if ((flags & NPC_ANIM_NO_NAVMESH) != 0 || m.LengthSq() == 0.0f)
        velocity = orientation.Rotate(m);
    else
    {
        Vec3 p = m_agent->GetPosition();
        const float r = m_steering.radius;
        float height = 0.0f;
        // The height is looked up no higher than 0.5 above the NPC, so a floor overhead is not
        // taken for its own. Where no height is found the motion goes unchecked.
        if (!Navmesh().GetHeightAt(Vec2(p.x, p.y), -FLT_MAX, p.z + 0.5f, height))
            velocity = orientation.Rotate(m);
        else
        {
            p.z = height;
            // Three cases: the full radius fits and the step is tested; not even half of it fits
            // and the NPC stands still; in between it is pushed out.
            if (m_steering.TestLocation(p, r))
            {
                const Vec3 w = orientation.Rotate(m);
                const Vec3 step = Horizontal(w) * dt;
                Vec3 slid;
                if (m_steering.TestLine(p, p + step, r, false))
                    velocity = w;
                else if (SlideStep(p, step, slid))
                    velocity = Vec3(slid.x / dt, slid.y / dt, w.z);
                else if ((flags & NPC_ANIM_REPORT_BLOCK) != 0)
                {
                    // The velocity stays zero, and the event goes out in each frame that ends
                    // here.
                    SendBlockEvent(0.5f);
                    m_blockReported = true;
                }
            }
            else if (!m_steering.TestLocation(p, r * 0.5f))
            {
                if ((flags & NPC_ANIM_REPORT_BLOCK) != 0)
                {
                    SendBlockEvent(0.5f);
                    m_blockReported = true;
                }
            }
            else
            {
                // Overlapping a border by less than half the radius: out
                // along the way from the nearest border point.
                Vec3 border;
                if (m_steering.GetClearance(p, r, border) != FLT_MAX)
                {
                    const Vec3 away = Horizontal(p - border);
                    const float length = away.Length();
                    if (length > 0.0f)
                        velocity = away * (m.Length() / length);
                }
            }
        }
    }
    // Set before Update hands the velocity over, so the character works with this frame's value.
    if (CNPCPhysicsCharacter* character = Character())
        character->stick = (flags & (NPC_ANIM_KEEP_Z | NPC_ANIM_KEYFRAMED)) != 0 ? 1 : 0;
    return velocity;
}

bool CNPCMoveBehavior::SlideStep(const Vec3& p, const Vec3& e, Vec3& out)
{
    const float r = m_steering.radius;
    if (!m_steering.TestLocation(p, r))
        return false;
    // Small angles first: the step that departs least from the wanted direction wins.
    for (float c = kSlideAngleStep; c <= kSlideAngleEnd; c += kSlideAngleStep)
    {
        // The wider the turn, the shorter the step: 0.877 of it at 10 degrees, 0.262 at 60.
        const float k = (1.0f - c * kSlideShrink) * 0.8f + 0.2f;
        const Vec3 plus = Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, 1.0f), c).Rotate(e) * k;
        const Vec3 minus = Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, 1.0f), -c).Rotate(e) * k;
        const bool clearPlus = m_steering.TestLine(p, p + plus, r, false);
        const bool clearMinus = m_steering.TestLine(p, p + minus, r, false);
        if (clearPlus)
        {
            // With both sides clear chance decides; the random number is drawn only then.
            out = (!clearMinus || (GetGlobalRandom().RandomU32() & 1u) != 0) ? plus : minus;
            return true;
        }
        if (clearMinus)
        {
            out = minus;
            return true;
        }
    }
    return false;
}

// ---- After the physics step

void CNPCMoveBehavior::PostPhysicsUpdate()
{
    CCreatureMoveBehavior::PostPhysicsUpdate();
    const float t = Environment().GetGameTime();

    if (m_controlState == CONTROL_INTERPOLATING && m_interpolation.time <= 0.0f)
    {
        // Otherwise the character would keep the velocity of the glide's last step.
        if (m_character != nullptr)
            m_character->SetVelocity(Vec3(0.0f, 0.0f, 0.0f));
        // The steering starts from the yaw reached, not from its heading before the glide.
        m_steering.heading = m_yaw;
        SetControlState(m_animationControlFlags != 0 ? CONTROL_ROOT : CONTROL_FREE);
    }
    if (!(m_steering.IsMovingOrStuck() ||
          (m_controlState == CONTROL_ROOT && (m_animationControlFlags & NPC_ANIM_REPORT_BLOCK) != 0)))
        return;
    if (m_character == nullptr)
        return;

    if (m_character->IsBlocked())
    {
        m_unblockedSince = 0.0f;
        // A block by another creature is reported every frame, without the timing below.
        if (m_steering.IsBlockedByCreature())
        {
            SendAgentEvent(CSteeringAgent::kEventCreatureBlockMovement);
            return;
        }
        // The first blocked frame only notes place and time. Blocked from 10.0 on, the reports
        // come at about 10.25 and 10.75, with 0.25 and 0.75 seconds.
        if (!m_blockReported)
        {
            m_blockReported = true;
            m_blockPosition = m_agent->GetPosition();
            m_blockStartTime = t;
            m_nextBlockReportTime = t + kFirstBlockReport;
            return;
        }
        if (t < m_nextBlockReportTime)
            return;
        if (MovePastBlock())
        {
            SendBlockEvent(0.0f);
            m_blockStartTime = 0.0f;
            return;
        }
        const float blocked = t - m_blockStartTime;
        if (blocked > kOffNavmeshBlockTime && (m_steering.lastSum.flags & SSteeringSum::OffNavmesh) != 0)
            SendAgentEvent(CSteeringAgent::kEventOutOfNavmesh);
        else
        {
            SendBlockEvent(blocked);
            // Added to the planned time, not to t, so long frames do not shift the rhythm.
            m_nextBlockReportTime += kBlockReportInterval;
        }
        return;
    }

    if (!m_blockReported)
        return;
    // Being free for a moment does not end a block; the NPC has to get away from its place first.
    if (HorizontalDistance(m_agent->GetPosition(), m_blockPosition) > kBlockEndDistance)
    {
        m_blockReported = false;
        SendBlockEvent(0.0f);
    }
    else if (m_unblockedSince == 0.0f)
        m_unblockedSince = t;
    else if (t > m_unblockedSince + kUnblockedSettle)
        m_nextBlockReportTime = t + kFirstBlockReport;
}

bool CNPCMoveBehavior::MovePastBlock()
{
    if (m_steering.state != PathLib::PATH_FOLLOWING || m_character == nullptr)
        return false;
    CEntity* entity = m_agent->GetEntity();
    if (entity == nullptr || entity->GetRenderLayer() >= 1)
        return false;
    const uint32_t handle = entity->GetSceneHandle();
    // Only an NPC that the visibility scene did not see may jump.
    if (handle == CEntity::NO_SCENE_HANDLE || entity->GetWorld().GetVisibilityScene().WasVisible(uint16_t(handle)))
        return false;
    // Starts just over a diameter ahead: a radius of 0.4 tries 0.84, 1.84 and 2.84 along the path.
    for (float x = m_steering.radius * 2.1f; x < 3.1f; x += 1.0f)
    {
        Vec3 p;
        const bool end = m_steering.GetPathPointAhead(x, p);
        if (m_character->FitsAt(p, kMovePastBlockClearance))
        {
            m_agent->SetPosition(p);
            return true;
        }
        // The path's last point has been tried by now, and there is nothing beyond it.
        if (end)
            return false;
    }
    return false;
}

bool CNPCMoveBehavior::CanPerformCreatureEvasion()
{
    if (!m_steering.IsBlockedByCreature())
        return false;
    // Looks along the path for the first point TestPoint accepts, every 0.5 from 1.5 to 100: up to
    // 198 tests on a long path.
    for (float a = 1.5f; a <= 100.0f; a += 0.5f)
    {
        Vec3 point;
        const bool end = m_steering.GetPathPointAhead(a, point);
        if (Manager().TestPoint(point, m_agent->GetRadius(), m_agent->GetId()))
            return true;
        if (end)
            return false;
    }
    return false;
}
