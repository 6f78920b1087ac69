// The player's input step and its look-at.
#include "agents/AgentInput.h"
#include "agents/AgentsEnvironment.h"
#include "agents/MoveAgent.h"
#include "agents/PlayerAngles.h"
#include "agents/PlayerMoveBehavior.h"
#include "console/definitions/GameVars.h"
#include "physics/PlayerPhysicsCharacter.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// The free look reaches at most 60 degrees either way.
constexpr float kMaxFreeLook = 1.0471976f;

float Length(const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// a to b by weight t, the shorter way round when they are more than a half
// turn apart.
float BlendAngle(float a, float b, float t)
{
    // One whole turn is enough because the callers pass angles already wrapped into [-pi, pi].
    // From 3.0 to -3.0, b becomes 3.283, so t = 0.25 gives about 3.071 instead of swinging back
    // through 0.
    if (b - a > PlayerAngles::kHalfTurn)
        b -= 2.0f * PlayerAngles::kHalfTurn;
    else if (a - b > PlayerAngles::kHalfTurn)
        b += 2.0f * PlayerAngles::kHalfTurn;
    return PlayerAngles::Wrap((1.0f - t) * a + t * b);
}

bool IsFiniteInput(const SAgentInput& input)
{
    return std::isfinite(input.lookPitch) && std::isfinite(input.lookYaw) && std::isfinite(input.moveX) &&
           std::isfinite(input.moveY);
}
} // namespace

bool CPlayerMoveBehavior::ApplyInput(const SAgentInput& input)
{
    // Non-finite input is dropped whole, buttons included, before it can enter the yaw or the move
    // input, where it would persist from frame to frame.
    if (!IsFiniteInput(input))
        return true;
    const float dt = Environment().GetFrameTime();
    // 1 - 3: the view.
    m_yaw = PlayerAngles::Wrap(m_yaw - m_controlWeight * input.lookYaw * m_rotationSpeedMultiplier);
    // The look weight narrows the pitch range; at 0 the aim pitch is pinned to level.
    const float pitchLimit = g_player_maxpitch.GetFloat() * kDegreesToRadians * m_lookWeight;
    m_aimPitch = std::clamp(m_aimPitch - input.lookPitch, -pitchLimit, pitchLimit);
    const float freeLookLimit = m_lookWeight * kMaxFreeLook;
    // The free look takes the part of the turn that the body did not. With a rotation multiplier
    // of 1 and control weight 0.25, a quarter goes to the yaw and three quarters come here.
    m_freeLookYaw = std::clamp(m_freeLookYaw - (1.0f - m_rotationSpeedMultiplier * m_controlWeight) * input.lookYaw,
                               -freeLookLimit, freeLookLimit);
    // 4 - 5: the look-at may turn it further; the body takes the yaw.
    if (m_lookAt.target != 0)
        LookAtStep(dt);
    // Set after the look-at step, which may have replaced m_yaw.
    m_agent->SetOrientationDirect(PlayerAngles::YawRotation(m_yaw));

    // 6 - 7: the buttons and the ground.
    m_crouchHeld = input.crouch;
    CPlayerPhysicsCharacter* character = GetPlayerCharacter();
    const bool grounded = character != nullptr && character->IsSupported();
    const bool noJump = character != nullptr && character->pushedOffCharacter != 0;
    // Crouching or a low look weight counts as not pressing jump, which also lets the latch below
    // go.
    const bool wantJump = input.jump && !m_crouchHeld && m_lookWeight > 0.25f;

    // 8: the wanted move in the player's frame (y forward).
    Vec2 m(m_controlWeight * input.moveX, -(m_controlWeight * input.moveY));
    const float length = Length(m);
    // Only longer vectors are shortened: a full diagonal (1, 1) becomes about (0.707, 0.707),
    // while a half-pushed stick keeps its slower pace.
    if (length > 1.0f)
        m = Vec2(m.x / length, m.y / length);
    // Any backward part slows the sideways part too, so the direction of the move is kept.
    if (m.y < 0.0f)
    {
        const float ratio = g_player_backward_ratio.GetFloat();
        m = Vec2(m.x * ratio, m.y * ratio);
    }

    // 9: the move input follows, half as fast while slowing down.
    float a = dt * g_player_acceleration.GetFloat() * m_accelerationFactor;
    if (Length(m) < Length(m_moveInput))
        a *= 0.5f;
    const Vec2 gap(m.x - m_moveInput.x, m.y - m_moveInput.y);
    const float gapLength = Length(gap);
    // Gaps of up to 0.01 are left alone. Beyond that, a is the longest step for this frame: a gap
    // of 0.5 with a = 0.1 moves a fifth of the way, and a gap within a is closed exactly, without
    // overshoot.
    if (gapLength * gapLength > 0.0001f)
    {
        if (gapLength <= a)
            m_moveInput = m;
        else
            m_moveInput = Vec2(m_moveInput.x + gap.x * (a / gapLength), m_moveInput.y + gap.y * (a / gapLength));
    }

    // 10 - 11.
    if (grounded)
        m_jumpDirection = m_moveInput;
    // True only from the frame's input step that starts a jump until the next one; Update hands it
    // to the character in between.
    m_jumpStarted = false;
    m_localVelocity = Vec3(m_moveInput.x, m_moveInput.y, 0.0f);

    // 12 - 13: one jump per press made on the ground.
    if (!m_jumpLatch && wantJump && grounded && !noJump)
    {
        // The three flags last differently: started for one frame, the latch until jump is
        // released on the ground, requested until Land. They are set before OnJump, so the script
        // already finds the jump under way.
        m_jumpStarted = true;
        m_jumpLatch = true;
        m_jumpRequested = true;
        CallUser("OnJump", m_moveInput.y > 0.5f, 0.0f, true);
        if (m_landingTime <= Environment().GetGameTime())
            m_jumpDirection = m_moveInput;
        else
        {
            m_jumpDirection = Vec2(m_jumpDirection.x * 1.15f, m_jumpDirection.y * 1.15f);
            const float jumpLength = Length(m_jumpDirection);
            if (jumpLength > 1.5f)
                m_jumpDirection = Vec2(m_jumpDirection.x * 1.5f / jumpLength, m_jumpDirection.y * 1.5f / jumpLength);
        }
    }
    // Holding the button through a landing does not jump again. A release in the air takes effect
    // only once the player is grounded, if jump is still not wanted then.
    if (m_jumpLatch && !wantJump && grounded)
        m_jumpLatch = false;
    return true;
}

void CPlayerMoveBehavior::EnableLookAt(int32_t worldIndex, const String& name, float time)
{
    m_lookAt.target = worldIndex;
    m_lookAt.name = name;
    // The sign of time is ignored. A time of 2 gives rate 0.5, so a step of 0.1 s adds 0.05 to the
    // blend. Zero or a non-finite time starts at full blend, which turns the view at the next
    // step.
    if (time != 0.0f && std::isfinite(time))
    {
        m_lookAt.blend = 0.0f;
        m_lookAt.rate = 1.0f / std::fabs(time);
    }
    else
    {
        m_lookAt.blend = 1.0f;
        m_lookAt.rate = 0.0f;
    }
    // The angles to blend from, and to return to when the look-at is switched off; wrapped because
    // BlendAngle relies on it.
    m_lookAt.startYaw = PlayerAngles::Wrap(m_yaw);
    m_lookAt.startPitch = PlayerAngles::Wrap(m_aimPitch);
}

void CPlayerMoveBehavior::DisableLookAt(float time)
{
    // The target stays set, since LookAtStep runs only with one and has to carry out the way back.
    // It starts from the blend reached so far: from 0.5 with time 2 it takes 1 s.
    if (time > 0.0f)
        m_lookAt.rate = -1.0f / time;
    else if (time < 0.0f)
        m_lookAt.target = 0;
    else
    {
        m_lookAt.rate = 0.0f;
        m_lookAt.blend = 0.0f;
    }
}

void CPlayerMoveBehavior::LookAtStep(float dt)
{
    // Advanced before it is tested, so a look-at just enabled is above 0 at its first step when dt
    // is positive and is not taken for a finished one. It also advances while the entity is
    // missing or detached, when the angles are left alone.
    m_lookAt.blend = std::clamp(m_lookAt.blend + m_lookAt.rate * dt, 0.0f, 1.0f);
    CWorld* world = Environment().GetWorld();
    CEntity* entity = world != nullptr ? world->GetEntity(uint32_t(m_lookAt.target)) : nullptr;
    if (entity == nullptr || !entity->IsAttached())
        return;
    Vec3 point;
    if (m_lookAt.name.IsEmpty())
        point = entity->GetWorldPosition();
    else
    {
        // A bone or attachment of a skinned mesh, or an attachment of the
        // skeleton a physics-system controller's proxy stands for; other
        // kinds name none.
        constexpr uint32_t kSkinnedMesh = TYPE_MESH | TYPE_SKINNEDMESH;
        uint32_t node = CEntity::NO_NODE;
        // Both bits are needed: a plain mesh has only one of them and must not pass.
        if ((entity->GetTypeFlags() & kSkinnedMesh) == kSkinnedMesh)
            node = entity->GetUpdatedAttachmentNode(m_lookAt.name);
        else if ((entity->GetTypeFlags() & TYPE_PROXY) != 0)
        {
            node = entity->GetAttachmentNode(m_lookAt.name);
            if (node != CEntity::NO_NODE)
                world->GetTransformManager().UpdateIfDirty(node);
        }
        if (node == CEntity::NO_NODE)
            return;
        point = world->GetTransformManager().GetWorldPosition(node);
    }
    Vec3 d = point - m_agent->GetPosition();
    if (d.Length() > 1e-7f)
        d.Normalise();
    // atan2 measures from +x toward +y, while yaw is 0 at +y and grows toward +x, hence the
    // quarter turn minus the angle: d = (1, 0) gives pi/2 and (0, 1) gives 0.
    const float wantedYaw = PlayerAngles::Wrap(PlayerAngles::kHalfTurn / 2.0f - std::atan2(d.y, d.x));
    // Looking up is negative: a point as high above as it is far away gives -pi/4.
    const float wantedPitch = PlayerAngles::Wrap(-std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)));
    const float blend = m_lookAt.blend;
    if (blend >= 1.0f)
    {
        m_yaw = wantedYaw;
        m_aimPitch = wantedPitch;
    }
    else if (blend > 0.0f)
    {
        m_yaw = BlendAngle(m_lookAt.startYaw, wantedYaw, blend);
        m_aimPitch = BlendAngle(m_lookAt.startPitch, wantedPitch, blend);
    }
    else
    {
        // Fully blended out: the view returns to its start angles and clearing the target stops
        // further steps.
        m_yaw = m_lookAt.startYaw;
        m_aimPitch = m_lookAt.startPitch;
        m_lookAt.target = 0;
    }
}
