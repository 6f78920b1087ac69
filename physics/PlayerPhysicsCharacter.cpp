// The player's physics character: forces, stance and the per-frame update.
#include "physics/PlayerPhysicsCharacter.h"

#include "console/definitions/GameVars.h"
#include "physics/CharacterFilters.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "world/AngleUnits.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float MaxPushSpeed = 43.2f;
constexpr float PlayerMaxAirSpeed = 48.0f;
constexpr float LandingReportAirTime = 0.4f;
// Compared with a squared length, so a platform slower than about 0.001 counts as still.
constexpr float PlatformStill = 1.0000001e-6f;
constexpr float SettledFall = -0.01f;
// Serves both as the speed below which the player counts as not moving in the air and as the speed
// then given at once.
constexpr float MinAirSpeed = 0.47f;
constexpr float MaxPlatformSpin = 31.415928f;

// Guards the divisions by vector length in AirControl against zero vectors.
bool IsZero2(float x, float y) { return std::fabs(x) <= 1e-7f && std::fabs(y) <= 1e-7f; }

} // namespace

CPlayerPhysicsCharacter::CPlayerPhysicsCharacter(COwner* owner, float mass, CPhysicsWorld& world,
                                                 IPhysicsCharacterHost& host)
    : CPhysicsCharacter(owner, mass, world, host)
{
}

CPlayerPhysicsCharacter::~CPlayerPhysicsCharacter() { m_host.SetListenerVelocity(Vec3()); }

// ---- Overrides

void CPlayerPhysicsCharacter::PostStep()
{
    CPhysicsCharacter::PostStep();
    // Once a one-step move has ended, its motion must not be reported as a fall at the next
    // landing.
    if (EndOneStepMove())
        fallVelocity = 0.0f;
}

void CPlayerPhysicsCharacter::AddToWorld(CPhysicsWorld& world)
{
    CPhysicsCharacter::AddToWorld(world);
    // Makes the next SetStance test for room even if the wanted stance is the current one, since
    // the new place may be too low.
    stanceCheckPending = 1;
}

void CPlayerPhysicsCharacter::RemoveFromWorld(CPhysicsWorld& world)
{
    CPhysicsCharacter::RemoveFromWorld(world);
    stanceCheckPending = 0;
}

// With set, the force is taken as a velocity that replaces the current one. Otherwise it is
// divided by the mass and added horizontally; its z is ignored. With a multiplier of 1, a force of
// 800 on a mass of 80 adds a speed of 10.
void CPlayerPhysicsCharacter::AddForce(const Vec3& force, bool set, int8_t priority)
{
    if (!AcceptForce(priority))
        return;
    if (set)
    {
        linearVelocity = force;
        ClampLength(linearVelocity, MaxPushSpeed);
        // The push starts out inactive; the next Update applies the velocity undamped and then
        // turns this request into an active push, which decays from the update after.
        setRequest = 1;
        pushActive = 0;
        return;
    }
    if (force.x == 0.0f && force.y == 0.0f)
        return;
    const float m = (supportedOrSliding != 0 ? g_player_onground_force_multiplier.GetFloat()
                                             : g_player_inair_force_multiplier.GetFloat()) /
                    mass;
    linearVelocity.x += force.x * m;
    linearVelocity.y += force.y * m;
    ClampLength(linearVelocity, MaxPushSpeed);
    pushActive = 1;
}

// Records whether the shape in this slot belongs to the small set. Slots filled in by the resize
// get 0, the normal set. If a body already exists, the enabled children are brought up to date at
// once.
void CPlayerPhysicsCharacter::MarkStanceShape(uint32_t slot, int32_t kindFlag)
{
    if (smallCapsuleShapes.size() < slot + 1)
        smallCapsuleShapes.resize(slot + 1, 0);
    smallCapsuleShapes[slot] = kindFlag == 1 ? 1 : 0;
    if (body != nullptr)
        EnableStanceShapes(stance);
}

uint32_t CPlayerPhysicsCharacter::AddCapsule(uint32_t layerBits, float radius, float height, float bottomOffset,
                                             int32_t kindFlag)
{
    // The base class adds the shape and returns its slot, which is needed before the shape can be
    // marked; the cylinder and prism versions follow the same order.
    const uint32_t slot = CPhysicsCharacter::AddCapsule(layerBits, radius, height, bottomOffset, kindFlag);
    MarkStanceShape(slot, kindFlag);
    return slot;
}

uint32_t CPlayerPhysicsCharacter::AddCylinder(uint32_t layerBits, float radius, float height, float bottomOffset,
                                              int32_t kindFlag)
{
    const uint32_t slot = CPhysicsCharacter::AddCylinder(layerBits, radius, height, bottomOffset, kindFlag);
    MarkStanceShape(slot, kindFlag);
    return slot;
}

uint32_t CPlayerPhysicsCharacter::AddPrism(uint32_t layerBits, float radius, float height, float bottomOffset,
                                           int32_t kindFlag)
{
    const uint32_t slot = CPhysicsCharacter::AddPrism(layerBits, radius, height, bottomOffset, kindFlag);
    MarkStanceShape(slot, kindFlag);
    return slot;
}

void CPlayerPhysicsCharacter::SetMaxSpeed(float speed) { maxSpeed = g_player_speed.GetFloat() * speed; }

void CPlayerPhysicsCharacter::Stop()
{
    CPhysicsCharacter::Stop();
    fallVelocity = 0.0f;
}

void CPlayerPhysicsCharacter::RebuildShape()
{
    CPhysicsCharacter::RebuildShape();
    // Set before SetStance, which would otherwise return early because the stance is unchanged,
    // leaving the children of the rebuilt shape unselected.
    stanceCheckPending = 1;
    SetStance(stance);
}

// ---- Pushes and stance

void CPlayerPhysicsCharacter::AddVelocity(const Vec3& velocity)
{
    linearVelocity += velocity;
    // As in AddForce with set: the next Update turns this into an active push.
    setRequest = 1;
}

void CPlayerPhysicsCharacter::SetHorizontalPush(float x, float y)
{
    linearVelocity.x = x;
    linearVelocity.y = y;
    pushActive = 1;
}

void CPlayerPhysicsCharacter::EnableStanceShapes(uint8_t set)
{
    if (listShape == nullptr)
        return;
    // Children are numbered without the empty slots. With slots A, empty, B, the shape in slot 2
    // is child 1, so the counter advances only for slots that hold a shape.
    uint32_t child = 0;
    for (size_t slot = 0; slot < shapes.size(); ++slot)
    {
        if (shapes[slot] == nullptr)
            continue;
        const uint8_t small = slot < smallCapsuleShapes.size() ? smallCapsuleShapes[slot] : 0;
        listShape->SetChildEnabled(child, small == set);
        ++child;
    }
    if (body != nullptr)
        body->GetRigidBody().RefreshShape();
}

// Enables the wanted shapes first, so that the query below measures them and not the current ones,
// and falls back to the small set if they do not fit. Going to the small set needs no test unless
// a check is pending.
bool CPlayerPhysicsCharacter::SetStance(uint8_t wanted)
{
    if (stanceCheckPending == 0 && wanted == stance)
        return true;
    EnableStanceShapes(wanted);
    if ((stanceCheckPending != 0 || wanted == 0) && body != nullptr && body->GetRigidBody().GetWorld() != nullptr)
    {
        // Cleared only when the test really runs; without a body in a world the check stays
        // pending for a later call.
        stanceCheckPending = 0;
        bool blocked = false;
        // The w of the normal is the distance: an overlap deeper than 0.01 blocks the stance,
        // while one of 0.005 is tolerated.
        VisitClosestPoints(body->GetRigidBody().GetPosition(), &GetPlayerStanceFilter(), 0.01f,
                           [&](const kit::CdPoint& point) { blocked = blocked || point.normal.w < -0.01f; });
        if (blocked)
        {
            EnableStanceShapes(1);
            stance = 1;
            return false;
        }
    }
    stance = wanted;
    return true;
}

bool CPlayerPhysicsCharacter::PushOffCharacter()
{
    const kit::RigidBody& self = body->GetRigidBody();
    const kit::Vector4 own = self.GetPosition();
    // The angle from acos is in radians, so the slope limit is converted. With a limit of 45
    // degrees, a normal with z 0.8 (about 37 degrees) passes and one with 0.6 (about 53) does not.
    const float slope = maxSlope * kDegreesToRadians;
    bool pushed = false;
    VisitClosestPoints(own, &GetCharacterGhostFilter(), 0.05f, [&](const kit::CdPoint& point) {
        // Only the first matching contact pushes; the rest are ignored, so standing on two
        // characters does not double the push.
        if (pushed || point.body == nullptr || point.body == &self || point.body->GetProperty(0) != 1)
            return;
        const kit::Vector4& n = point.normal;
        if (!(n.z > 0.0f) || !(std::acos(std::min(n.z, 1.0f)) < slope))
            return;
        const kit::Vector4 other = point.body->GetPosition();
        Vec3 away(own.x - other.x, own.y - other.y, 0.0f);
        // Two bodies at the same horizontal position give no direction, and the vector stays zero
        // instead of being divided by zero.
        if (away.LengthSq() > 0.0f)
            away *= 1.0f / away.Length();
        // The factor of mass cancels the division in AddForce, so heavy and light players are
        // pushed off at the same speed.
        AddForce(away * (0.075f * mass), false, 0);
        pushed = true;
    });
    return pushed;
}

// ---- The update

void CPlayerPhysicsCharacter::AirControl(const Vec3& desired, const Vec3& steering, float dt, float& w, float& c)
{
    // Works in four stages: carry over last update's velocity, turn it with the steering, bring it
    // under the air limit, then move it towards the desired velocity. The result leaves through w
    // and c.
    const float ix = vLastVelocityInput.x, iy = vLastVelocityInput.y;
    const float ox = vLastVelocityOutput.x, oy = vLastVelocityOutput.y;
    w = c = 0.0f;
    const float io = ix * ox + iy * oy;
    if (!IsZero2(ix, iy) && !IsZero2(ox, oy) && io >= 0.0f)
    {
        // The scale is the cosine between the asked and the achieved velocity. An input of (10, 0)
        // with an output of (6, 8) gives 0.6 and carries (6, 0); an output pointing against the
        // input carries nothing.
        const float scale = io / (std::sqrt(ix * ix + iy * iy) * std::sqrt(ox * ox + oy * oy));
        w = ix * scale;
        c = iy * scale;
    }
    // Steering turns the carried velocity as far as the look turned away
    // from the direction of the jump.
    if (!IsZero2(steering.x, steering.y) && !IsZero2(jumpVelocity.x, jumpVelocity.y))
    {
        const float sl = std::sqrt(steering.x * steering.x + steering.y * steering.y);
        const float jl = std::sqrt(jumpVelocity.x * jumpVelocity.x + jumpVelocity.y * jumpVelocity.y);
        const float cosine = (steering.x * jumpVelocity.x + steering.y * jumpVelocity.y) / (sl * jl);
        if (std::fabs(cosine) < 0.9999f)
        {
            // The absolute value folds the angle into 0 to 90 degrees: a turn of 120 degrees
            // counts as 60 and a full reversal as none. The cross product below gives the side.
            float angle = std::acos(std::fabs(cosine));
            if (jumpVelocity.x * steering.y - jumpVelocity.y * steering.x < 0.0f)
                angle = -angle;
            const float cs = std::cos(angle), sn = std::sin(angle);
            const float rw = w * cs - c * sn;
            const float rc = w * sn + c * cs;
            w = rw;
            c = rc;
            // The turn is now used up; without this the same angle would be applied again on the
            // next update.
            jumpVelocity = steering;
        }
    }
    const float limit = airSpeedLimit;
    float length = std::sqrt(w * w + c * c);
    if (length > limit)
    {
        // Speed above the limit fades instead of stopping dead: each update keeps at least 0.9 of
        // the excess. With a limit of 5, a speed of 7 and a factor of 0.95 the result is 6.9. An
        // excess under 0.05 is cut off at once.
        const float excess = length - limit;
        const float wanted =
            excess >= 0.05f
                ? limit + excess * std::max(1.0f - g_agent_force_damping.GetFloat() * dt * 0.65f, 0.9f)
                : limit;
        w *= wanted / length;
        c *= wanted / length;
        length = wanted;
    }
    float dx = desired.x, dy = desired.y;
    const float dl = std::sqrt(dx * dx + dy * dy);
    if (!(dl > 0.5f))
        return;
    if (length < MinAirSpeed)
    {
        w = dx * MinAirSpeed / dl;
        c = dy * MinAirSpeed / dl;
        return;
    }
    const float cosine = (dx * w + dy * c) / (dl * length);
    const float sine = std::sqrt(std::max(1.0f - cosine * cosine, 0.0f));
    // Keeps the momentum when the player asks for less speed in roughly the same direction.
    // Carrying 8 and asking for 4 at 20 degrees off gives a sideways part of 1.37, below a quarter
    // of 8, so nothing changes.
    if (dl < length && cosine > 0.0f && dl * sine < 0.25f * length)
        return;
    const float jl = std::sqrt(jumpVelocity.x * jumpVelocity.x + jumpVelocity.y * jumpVelocity.y);
    // A faster take-off raises the reachable speed above maxSpeed, so a running jump is not braked
    // to walking speed.
    const float reach = jl >= MinAirSpeed ? std::max(maxSpeed, jl) : std::max(maxSpeed, MinAirSpeed);
    if (dl > reach)
    {
        dx *= reach / dl;
        dy *= reach / dl;
    }
    const float tx = dx - w, ty = dy - c;
    const float gap = std::sqrt(tx * tx + ty * ty);
    const float step = g_player_aircontrol.GetFloat() * dt;
    // Lands exactly on the target when it is within reach, which prevents overshoot and a division
    // by a zero gap.
    if (gap <= step)
    {
        w = dx;
        c = dy;
    }
    else
    {
        w += tx * step / gap;
        c += ty * step / gap;
    }
}

// Runs before the physics step. t is the simulated time and may be 0, in which case support is not
// rechecked and the body gets no velocity; T stamps events; dt drives damping and air control.
void CPlayerPhysicsCharacter::Update(const Vec3& desiredIn, const Vec3& steering, bool jump)
{
    const SCharacterFrame frame = m_host.GetFrame();
    const float t = frame.simulatedTime;
    const float T = frame.gameTime;
    const float dt = frame.gameFrameTime;
    Vec3 desired = desiredIn;

    // 1. Suspended: only the one-step move.
    if (suspendFlags != 0)
    {
        if ((suspendFlags & SuspendMoveTo) != 0 && t > 0.0f)
            IssueMove(frame);
        // With no last input, AirControl has nothing to carry over once the character is released.
        vLastVelocityInput = Vec3();
        fallVelocity = 0.0f;
        return;
    }
    if (body == nullptr)
        return;

    // 2. Support.
    if (t > 0.0f)
        body->CheckSupport(t, surfaceInfo);
    wasSupported = supportedOrSliding;
    pushedOffCharacter = 0;
    supported = surfaceInfo.state == kit::SUPPORT_SUPPORTED ? 1 : 0;
    supportedOrSliding = surfaceInfo.state != kit::SUPPORT_UNSUPPORTED ? 1 : 0;
    if (supportedOrSliding != 0)
    {
        if (wasSupported == 0)
        {
            // Short hops are not reported. The downward speed is divided by the gravity scale, so
            // 12 at a scale of 0.5 is reported as 24.
            if (T > lastGroundTime + LandingReportAirTime && owner != nullptr)
                owner->OnFallenFromHeight(std::clamp(-fallVelocity, 0.0f, 1000.0f) / gravityScale);
            if (pushActive == 0 && owner != nullptr)
                desired = owner->GetLandingVelocity(desired);
        }
        lastGroundTime = T;
    }
    else
        fallVelocity = vLastVelocityOutput.z;

    // 3. The listener follows the player.
    m_host.SetListenerVelocity(vLastVelocityOutput);
    groundAngularVelocity = Vec3();
    Vec3 platform;
    float lift = 0.0f;

    // 4. The ground ray: hard geometry under the feet, moving platforms.
    const Vec3 position = GetPosition();
    CPhysicsContactInfo hit;
    if (m_physics.Trace(Vec3ToHk(position + Vec3(0.0f, 0.0f, 0.1f)), Vec3ToHk(position - Vec3(0.0f, 0.0f, 0.55f)),
                        PLM_ALL_HARD_GEOMETRY, hit, false))
    {
        // The ray marks the player as supported but leaves surfaceInfo and supportedOrSliding as
        // the body's own check set them; onStillGround below still relies on that check.
        supported = 1;
        if (hit.hitBody != nullptr && hit.hitBody->GetMotionType() == kit::MOTION_KEYFRAMED)
        {
            // The velocity is taken at the player's position, so a turning platform carries the
            // player along its arc.
            platform = HkToVec3(hit.hitBody->GetPointVelocity(Vec3ToHk(position)));
            lift = std::clamp(platform.z, -5.0f, 5.0f);
            const Vec3 spin = HkToVec3(hit.hitBody->GetAngularVelocity());
            groundAngularVelocity = Vec3(std::clamp(spin.x, -MaxPlatformSpin, MaxPlatformSpin),
                                         std::clamp(spin.y, -MaxPlatformSpin, MaxPlatformSpin),
                                         std::clamp(spin.z, -MaxPlatformSpin, MaxPlatformSpin));
        }
    }
    else if (surfaceInfo.state == kit::SUPPORT_SUPPORTED && t > 0.0f && PushOffCharacter())
    {
        pushedOffCharacter = 1;
        // A jump asked while being pushed off another character is dropped.
        jump = false;
    }

    // 5. Platform carry.
    vLastVelocityOutput = platform + (vLastVelocityOutput - platformVelocity);
    // Kept so that the next update can take out this platform's share before adding the new one.
    // An output of 5 with an old platform speed of 2 and a new one of 3 becomes 6.
    platformVelocity = platform;

    // 6. Vertical velocity.
    const float g = gravityScale * 19.62f * std::min(t, 0.1f);
    const bool onStillGround = surfaceInfo.state == kit::SUPPORT_SUPPORTED && platform.LengthSq() <= PlatformStill;
    if (jump || jumpHeldOver)
    {
        linearVelocity.z = std::clamp(lift + jumpSpeed, -15.0f, 15.0f);
        lastJumpTime = T;
        jumpVelocity = desired;
        // Without simulated time the body receives nothing this frame, so the flag brings the next
        // update back into this branch even if no jump is asked.
        jumpHeldOver = t <= 0.0f;
    }
    else if (pushActive == 0)
    {
        // Off still ground, gravity is taken from the velocity the body really had, so a jump
        // stopped by a ceiling does not keep rising. On still ground a leftover fall shrinks by g
        // per update until it reaches SettledFall.
        if (!onStillGround)
            linearVelocity.z = vLastVelocityOutput.z - g;
        else if (linearVelocity.z < SettledFall && surfaceInfo.velocity.z == 0.0f)
            linearVelocity.z = std::min(linearVelocity.z + g, SettledFall);
    }
    else if (!onStillGround)
        linearVelocity.z -= g;

    // 7. The input velocity.
    Vec3 u;
    if (supported != 0 || pushActive != 0)
    {
        u = desired + linearVelocity;
        u.x += surfaceInfo.velocity.x;
        u.y += surfaceInfo.velocity.y;
        // Remembered as the take-off velocity, from which AirControl derives its turning and its
        // reachable speed.
        jumpVelocity = u;
    }
    else if (supportedOrSliding != 0)
    {
        // While sliding, the desired velocity is left out, so the player cannot walk up a slope
        // too steep to support him.
        u = linearVelocity;
        u.x += surfaceInfo.velocity.x;
        u.y += surfaceInfo.velocity.y;
        jumpVelocity = u;
    }
    else
    {
        float w = 0.0f, c = 0.0f;
        AirControl(desired, steering, dt, w, c);
        u = Vec3(w + linearVelocity.x, c + linearVelocity.y, linearVelocity.z);
        ClampLength(u, PlayerMaxAirSpeed);
        const float b = frame.bulletTime;
        if (b < 1.0f)
        {
            // In bullet time, horizontal speed above the scaled maximum fades gradually: a dt of
            // 0.05 keeps 0.8 of it. Slower movement is left as it is.
            if (u.x * u.x + u.y * u.y > (b * maxSpeed) * (b * maxSpeed))
            {
                const float k = 1.0f - 4.0f * std::min(dt, 0.1f);
                u.x *= k;
                u.y *= k;
            }
            u.z = std::min(u.z, 1.1f * jumpSpeed);
        }
    }
    // 8. No climbing faster than a jump.
    if (supported == 0)
        u.z = std::min(u.z, 1.5f * jumpSpeed);

    // 9. Push decay.
    if (pushActive != 0 && supported != 0)
    {
        // Capped so that a long frame cannot remove more than 0.9 of the push or reverse it. A
        // damping of 5 with a dt of 0.02 takes off a tenth.
        const float k = std::min(g_agent_force_damping.GetFloat() * dt, 0.9f);
        linearVelocity.x *= 1.0f - k;
        linearVelocity.y *= 1.0f - k;
        if (linearVelocity.x * linearVelocity.x + linearVelocity.y * linearVelocity.y < kPushEndSpeedSq)
        {
            pushActive = 0;
            linearVelocity.x = linearVelocity.y = 0.0f;
        }
    }
    else if (pushActive != 0)
    {
        // The push ends when support is lost, but its speed is already in u; AirControl carries it
        // on through vLastVelocityInput.
        pushActive = 0;
        linearVelocity.x = linearVelocity.y = 0.0f;
    }
    else if (setRequest != 0)
    {
        setRequest = 0;
        pushActive = 1;
    }

    // 10. The body's velocity over the step.
    vLastVelocityInput = u;
    // Only the body gets the scaled velocity. vLastVelocityInput keeps the unscaled one, so the
    // factor does not build up from update to update.
    if (t > 0.0f)
        SetBodyVelocity(u * frame.slowdownFactor, t);
}
