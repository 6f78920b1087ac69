// The NPC's and the flyer's updates and forces.
#include "physics/NPCPhysicsCharacter.h"

#include "console/definitions/GameVars.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace
{
// EPL_LevelStatic | EPL_LevelDynamic | EPL_LevelStaticObstacles.
constexpr uint32_t NpcGroundLayers = 0x10018u;
// Seconds of game time, as is FallingAfter.
constexpr float SupportCheckInterval = 0.2f;
constexpr float FallingAfter = 0.5f;
// The two push caps limit the accumulated linearVelocity in AddForce; which one applies depends on
// IsSupported at the moment of the hit.
constexpr float MaxGroundPush = 28.8f;
constexpr float MaxAirPush = 7.2f;
// Caps the whole airborne output in Update, not only the push.
constexpr float NpcMaxAirSpeed = 32.0f;
constexpr float MaxFlyerPush = 16.0f;

// Shared by IsSupported and both rays in Update, so all of them agree on which layers count as
// ground. hit is read only after a true answer.
bool TraceGround(const CPhysicsWorld& physics, const Vec3& from, const Vec3& to, CPhysicsContactInfo& hit)
{
    return physics.Trace(Vec3ToHk(from), Vec3ToHk(to), NpcGroundLayers, hit, false);
}

} // namespace

CNPCPhysicsCharacter::CNPCPhysicsCharacter(COwner* owner, float mass, CPhysicsWorld& world,
                                           IPhysicsCharacterHost& host)
    : CPhysicsCharacter(owner, mass, world, host)
{
}

void CNPCPhysicsCharacter::PostStep()
{
    CPhysicsCharacter::PostStep();
    EndOneStepMove();
}

// Update also stamps lastSupportCheck, so after it has run this mostly returns the answer Update
// left, including support granted by stick. With a last test at 10.0, a call at 10.1 gets the
// stored answer and one at 10.3 tests again.
bool CNPCPhysicsCharacter::IsSupported()
{
    const SCharacterFrame frame = m_host.GetFrame();
    if (frame.gameTime - lastSupportCheck < SupportCheckInterval || body == nullptr)
        return supported != 0;
    lastSupportCheck = frame.gameTime;
    kit::SurfaceInfo local;
    body->CheckSupport(frame.stepLength, local);
    supported = local.state != kit::SUPPORT_UNSUPPORTED ? 1 : 0;
    if (supported == 0)
    {
        const Vec3 position = GetPosition();
        CPhysicsContactInfo hit;
        // A second chance when the kit reports no support: a ray from 0.1 above the position to
        // 0.55 below it also counts as standing.
        if (TraceGround(m_physics, position + Vec3(0.0f, 0.0f, 0.1f), position - Vec3(0.0f, 0.0f, 0.55f), hit))
            supported = 1;
    }
    return supported != 0;
}

void CNPCPhysicsCharacter::AddForce(const Vec3& force, bool set, int8_t priority)
{
    if (!AcceptForce(priority))
        return;
    // A set replaces the velocity on all three axes, without mass scaling or a cap. setRequest
    // makes the next Update use it undamped, and clearing pushActive keeps an older push from
    // decaying it first.
    if (set)
    {
        linearVelocity = force;
        setRequest = 1;
        pushActive = 0;
        return;
    }
    // A push adds to what is left of earlier ones, horizontally only, and heavier characters get
    // less of it. A sum of length 30 is cut to 28.8 on the ground and to 7.2 in the air.
    const float m = g_agent_force_multiplier.GetFloat() / mass;
    linearVelocity.x += force.x * m;
    linearVelocity.y += force.y * m;
    ClampLength(linearVelocity, IsSupported() ? MaxGroundPush : MaxAirPush);
    pushActive = 1;
}

// The order of the steps matters: support decides gravity and falling, those and the push decay
// decide the output, and only then are setRequest and wasSupported updated for the next call.
void CNPCPhysicsCharacter::Update(const Vec3& desired)
{
    const SCharacterFrame frame = m_host.GetFrame();
    const float T = frame.gameTime;

    // 1. Suspended for a reason other than 0x40: only the one-step move.
    if ((suspendFlags & ~0x40) != 0)
    {
        // Without simulated time there is no step to carry the move, so none is issued.
        if ((suspendFlags & SuspendMoveTo) != 0 && frame.simulatedTime > 0.0f)
            IssueMove(frame);
        vLastVelocityInput = Vec3();
        return;
    }
    if (body == nullptr)
        return;

    // 2. Support over the frame.
    const float step = std::max(frame.gameFrameTime, 0.001f);
    kit::SurfaceInfo local;
    body->CheckSupport(step, local);
    // Lets IsSupported reuse this result instead of testing again in the same frame.
    lastSupportCheck = T;
    // supportedOrSliding keeps the kit's answer alone; the ray and stick below raise only
    // supported.
    supported = supportedOrSliding = local.state != kit::SUPPORT_UNSUPPORTED ? 1 : 0;

    // 3. The ground ray.
    const Vec3 position = GetPosition();
    CPhysicsContactInfo hit;
    if (TraceGround(m_physics, position, position - Vec3(0.0f, 0.0f, 0.55f), hit))
    {
        supported = 1;
        if (hit.hitBody != nullptr && hit.hitBody->GetMotionType() != kit::MOTION_FIXED && hit.info.owner != nullptr)
            groundAngularVelocity = HkToVec3(hit.hitBody->GetAngularVelocity());
    }

    // 4. Vertical velocity and falling.
    if (stick != 0)
    {
        supported = 1;
        linearVelocity.z = 0.0f;
        lastGroundTime = T;
    }
    else if (setRequest == 0)
    {
        // Starts from the last fall speed and drops any upward part. With a last z of -3 and a
        // step of 0.05, the result is -3 - 1.962 = -4.962. Gravity follows the kit's state rather
        // than supported, so a character held only by the ray is still drawn down. The 0.1 limit
        // keeps a long frame from adding more than 3.924.
        linearVelocity.z = std::min(vLastVelocityOutput.z, 0.0f);
        if (local.state == kit::SUPPORT_UNSUPPORTED)
            linearVelocity.z -= 39.24f * std::min(step, 0.1f);
    }
    if (supported != 0)
    {
        // Landing is reported only if falling was reported before, so small hops stay silent. The
        // speed comes from the last output, as linearVelocity.z has already been changed above.
        if (wasSupported == 0 && falling != 0)
        {
            if (owner != nullptr)
                owner->OnFallenFromHeight(std::fabs(vLastVelocityOutput.z));
            falling = 0;
        }
        lastGroundTime = T;
    }
    else if (falling == 0)
    {
        // Two ways to start falling: more than 0.5 s without ground, or, from the second
        // unsupported update on, nothing within 1.0 below. A short drop thus waits for the timer
        // while a high ledge reports early. The falling flag limits it to one report per fall.
        if (T > lastGroundTime + FallingAfter)
        {
            if (owner != nullptr)
                owner->OnFalling();
            falling = 1;
        }
        else if (wasSupported == 0 &&
                 !TraceGround(m_physics, position + Vec3(0.0f, 0.0f, 0.1f), position - Vec3(0.0f, 0.0f, 1.0f), hit))
        {
            if (owner != nullptr)
                owner->OnFalling();
            falling = 1;
        }
    }

    // 5. Push decay.
    bool keptPush = false;
    if (pushActive != 0)
    {
        // The 0.9 cap keeps a long frame from reversing the push. With damping 5 and a step of
        // 0.05, k is 0.25 and a push of 8 becomes 6.
        const float k = std::min(g_agent_force_damping.GetFloat() * step, 0.9f);
        linearVelocity.x *= 1.0f - k;
        linearVelocity.y *= 1.0f - k;
        if (linearVelocity.x * linearVelocity.x + linearVelocity.y * linearVelocity.y >= kPushEndSpeedSq &&
            supported != 0)
            keptPush = true;
        else
        {
            // A push ends when it is slow enough or when the ground is lost; in the air, step 6
            // carries the last output on instead.
            pushActive = 0;
            linearVelocity.x = linearVelocity.y = 0.0f;
        }
    }

    // 6. Output.
    Vec3 u;
    if (supported != 0 || stick != 0 || setRequest != 0 || keptPush)
        u = desired + linearVelocity;
    else
    {
        // Only x and y take the last output here, because linearVelocity.z was already built from
        // it in step 4.
        u = Vec3(vLastVelocityOutput.x + linearVelocity.x, vLastVelocityOutput.y + linearVelocity.y, linearVelocity.z);
        ClampLength(u, NpcMaxAirSpeed);
    }
    vLastVelocityInput = u;

    // 7. A set velocity turns into a push; nothing left otherwise.
    if (setRequest != 0)
    {
        // The set velocity was used in full this time; as a push it decays from the next update
        // on.
        setRequest = 0;
        pushActive = 1;
    }
    else if (pushActive == 0)
        linearVelocity.x = linearVelocity.y = 0.0f;

    // 8, 9.
    wasSupported = supported;
    // vLastVelocityInput holds u before the slowdown factor; only the body gets the scaled value.
    SetBodyVelocity(u * frame.slowdownFactor, std::max(frame.simulatedTime, frame.stepLength));
}

// ---- The flyer

CFlyerPhysicsCharacter::CFlyerPhysicsCharacter(COwner* owner, float mass, CPhysicsWorld& world,
                                               IPhysicsCharacterHost& host)
    : CPhysicsCharacter(owner, mass, world, host)
{
}

// The set flag is ignored: every accepted force adds to the push, on all three axes. With mass 100
// the factor is 5, so a force of 2 adds 10; the total is capped at 16.
void CFlyerPhysicsCharacter::AddForce(const Vec3& force, bool, int8_t priority)
{
    if (!AcceptForce(priority))
        return;
    linearVelocity += force * (500.0f / mass);
    setRequest = 1;
    ClampLength(linearVelocity, MaxFlyerPush);
}

void CFlyerPhysicsCharacter::Update(const Vec3& desired)
{
    const SCharacterFrame frame = m_host.GetFrame();
    Vec3 u = desired;
    if (setRequest != 0)
    {
        u += linearVelocity;
        // Decays after the push was added to u, so a new push acts at full strength once.
        // setRequest stays set here; once the push has been zeroed, it simply adds nothing.
        linearVelocity *= 1.0f - std::min(frame.gameFrameTime * g_agent_force_damping.GetFloat(), 0.9f);
        if (linearVelocity.LengthSq() < kPushEndSpeedSq)
            linearVelocity = Vec3();
    }
    SetBodyVelocity(u * frame.slowdownFactor, std::max(frame.simulatedTime, frame.stepLength));
}
