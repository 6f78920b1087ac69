// The player's slots, its per-frame movement and its character.
#include "agents/PlayerMoveBehavior.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/FiniteVec3.h"
#include "agents/MoveAgent.h"
#include "agents/PlayerAngles.h"
#include "console/definitions/GameVars.h"
#include "physics/PhysicsCharacterHost.h"
#include "physics/PlayerPhysicsCharacter.h"
#include "script/ScriptCall.h"
#include "world/Entity.h"

#include <algorithm>
#include <cmath>

CPlayerMoveBehavior::CPlayerMoveBehavior(CMoveAgent& agent, int32_t type) : CCreatureMoveBehavior(agent, type)
{
    // Set after the base constructor, so the player starts in the free state whatever the creature
    // chose.
    m_controlState = CONTROL_PLAYER_FREE;
}

CPlayerPhysicsCharacter* CPlayerMoveBehavior::GetPlayerCharacter() const
{
    // The static_cast holds because CreatePhysicsCharacter below builds nothing but a
    // CPlayerPhysicsCharacter; null while there is no character.
    return static_cast<CPlayerPhysicsCharacter*>(m_character.get());
}

std::unique_ptr<CPhysicsCharacter> CPlayerMoveBehavior::CreatePhysicsCharacter(CWorld*)
{
    CPhysicsWorld* physics = CharacterPhysics();
    IPhysicsCharacterHost* host = CharacterHost();
    // Without a physics world or a host no character is made, so the other methods test
    // m_character before they use it.
    if (physics == nullptr || host == nullptr)
        return nullptr;
    auto character = std::make_unique<CPlayerPhysicsCharacter>(this, m_mass, *physics, *host);
    // SetJumpStrength may have run before the character existed; the stored value is handed over
    // here.
    character->jumpSpeed = m_jumpStrength;
    return character;
}

float CPlayerMoveBehavior::Speed() const { return m_movementSpeed * g_player_speed.GetFloat(); }

float CPlayerMoveBehavior::SimulatedTime() const
{
    // 0 without a host as well as when nothing was simulated, so callers divide by it only after
    // testing that it is above 0.
    IPhysicsCharacterHost* host = CharacterHost();
    return host != nullptr ? host->GetFrame().simulatedTime : 0.0f;
}

Vec3 CPlayerMoveBehavior::MoveVelocity() const
{
    // The move input is a fraction of full speed: length 1 gives Speed(), 0.5 gives half. It is
    // turned by the agent's orientation, which must therefore be current before this is called.
    return m_agent->GetOrientation().Rotate(Vec3(m_moveInput.x, m_moveInput.y, 0.0f)) * Speed();
}

void CPlayerMoveBehavior::SetYawOrientation(float yaw)
{
    // m_yaw and the agent's orientation change together here; the new orientation holds the yaw
    // alone, without the aim pitch.
    m_yaw = yaw;
    m_agent->SetOrientationDirect(PlayerAngles::YawRotation(yaw));
}

// ---- Slots

uint32_t CPlayerMoveBehavior::GetCollisionFlags()
{
    return COLLISION_IS_CREATURE | COLLISION_IS_PLAYER | COLLISION_IS_VISIBLE | COLLISIONS_EFFECTED_BY_EXPLOSIONS |
           COLLISION_IS_WALKER;
}

void CPlayerMoveBehavior::SetOrientation(const Quaternion& q)
{
    // e is the sine of the pitch. Rounding can push it past 1 in size, where asin has no result,
    // and straight up or down the yaw is undefined, so both ends fix the pitch at a quarter turn
    // and the yaw at 0.
    const float e = 2.0f * (q.w * q.x - q.y * q.z);
    if (e <= -1.0f)
    {
        m_aimPitch = -PlayerAngles::kHalfTurn / 2.0f;
        m_yaw = 0.0f;
    }
    else if (e >= 1.0f)
    {
        m_aimPitch = PlayerAngles::kHalfTurn / 2.0f;
        m_yaw = 0.0f;
    }
    else
    {
        m_yaw = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
        m_aimPitch = std::asin(e);
    }
    CCreatureMoveBehavior::SetOrientation(q);
}

void CPlayerMoveBehavior::SetAnimationControl(bool on, uint32_t controlFlags)
{
    if (on)
    {
        // Only keyframed control holds the character; other animation control leaves it running,
        // and Update drives it by velocity.
        if ((controlFlags & ANIMATION_CONTROL_KEYFRAMED) != 0 && m_character != nullptr)
        {
            m_character->SetSuspendFlags(FLAG_ANIMATION_HELD);
            m_character->Stop();
        }
        m_animationControlFlags = controlFlags;
        m_controlState = CONTROL_ROOT;
        // The root starts at the player's current place and yaw, unless m_keepRoot says that a
        // root set beforehand is to be used.
        if (!m_keepRoot)
        {
            m_rootPosition = m_agent->GetPosition();
            m_rootYaw = m_yaw;
        }
        return;
    }
    // Leaving control puts the character, the yaw and the agent all on the root, so free movement
    // goes on from where the animation ended.
    if (m_character != nullptr)
    {
        m_character->Stop();
        m_character->MoveTo(m_rootPosition);
    }
    m_yaw = m_rootYaw;
    m_agent->SetPositionDirect(m_rootPosition);
    m_agent->SetOrientationDirect(PlayerAngles::YawRotation(m_yaw));
    m_agent->UpdatePlacement(false);
    // Tests the flags stored when control was switched on, so it must come before they are
    // overwritten below; otherwise the hold could stay set on the character.
    if ((m_animationControlFlags & ANIMATION_CONTROL_KEYFRAMED) != 0 && m_character != nullptr)
        m_character->ClearSuspendFlags(FLAG_ANIMATION_HELD);
    m_animationControlFlags = controlFlags;
    m_controlState = CONTROL_PLAYER_FREE;
    // A kept root serves one period of control; the next one captures the player's place again
    // unless the flag is set anew.
    m_keepRoot = false;
}

void CPlayerMoveBehavior::TaskStop(uint32_t)
{
    if (m_character != nullptr)
        m_character->SetSuspendFlags(FLAG_STOPPED);
    // The reasons are ignored and stops are not counted: a single TaskResume ends any number of
    // them.
    m_stopped = true;
}

void CPlayerMoveBehavior::TaskResume(uint32_t)
{
    m_stopped = false;
    if (m_character != nullptr)
        m_character->ClearSuspendFlags(FLAG_STOPPED);
}

void CPlayerMoveBehavior::SetJumpStrength(float strength)
{
    if (!std::isfinite(strength) || strength == m_jumpStrength)
        return;
    m_jumpStrength = strength;
    if (CPlayerPhysicsCharacter* character = GetPlayerCharacter())
        character->jumpSpeed = strength;
}

void CPlayerMoveBehavior::SetGravityMultiplier(float multiplier)
{
    if (!std::isfinite(multiplier))
        return;
    if (CPlayerPhysicsCharacter* character = GetPlayerCharacter())
        character->gravityScale = multiplier;
}

bool CPlayerMoveBehavior::PerformDash(const Vec3& v)
{
    if (!IsFinite(v))
        return false;
    // Turns the dash from the player's frame into the world by the yaw. At yaw pi/2 a forward dash
    // (0, 5, 0) becomes (5, 0, 0), along +x.
    const float c = std::cos(m_yaw);
    const float s = std::sin(m_yaw);
    if (CPlayerPhysicsCharacter* character = GetPlayerCharacter())
        character->AddVelocity(Vec3(v.x * c + v.y * s, v.y * c - v.x * s, v.z));
    // True means that the vector was accepted, even when there was no character to push.
    return true;
}

void CPlayerMoveBehavior::SetControlWeight(float weight)
{
    if (weight >= 0.99f)
    {
        m_controlWeight = 1.0f;
        m_freeLookYaw = 0.0f;
        return;
    }
    // Here the old weight is below the new one, which is below 0.99, so the divisor stays above
    // 0.01. Rising from 0.5 to 0.75 scales the free look by 0.25 / 0.5, which halves it.
    if (weight > m_controlWeight)
        m_freeLookYaw *= (1.0f - weight) / (1.0f - m_controlWeight);
    m_controlWeight = weight;
}

void CPlayerMoveBehavior::GetLookOffsets(float& yaw, float& pitch)
{
    yaw = m_freeLookYaw;
    pitch = m_aimPitch;
}

int32_t CPlayerMoveBehavior::GetWeaponId() const
{
    const CScriptObject agent = m_agent->GetScriptObject();
    return agent.IsNull() ? 0 : int32_t(agent.GetInt("qm_oidWeapon"));
}

int32_t CPlayerMoveBehavior::GetSecondaryWeaponId() const
{
    const CScriptObject agent = m_agent->GetScriptObject();
    return agent.IsNull() ? 0 : int32_t(agent.GetInt("qm_oidSecondaryWeapon"));
}

// ---- Scripts

void CPlayerMoveBehavior::CallUser(const char* function, bool flag, float value, bool isFlag) const
{
    const CScriptObject user = CScriptObject::GetRootTable().GetValue("qm_User");
    // A script without this handler is normal; the call is then skipped. isFlag picks which of the
    // two arguments is pushed.
    if (user.IsNull() || !user.Exists(function))
        return;
    CScriptCall call;
    CScriptCall::Begin(user, call, function);
    if (isFlag)
        call.PushBool(flag);
    else
        call.PushFloat(value);
    call.Call();
}

void CPlayerMoveBehavior::OnFallenFromHeight(float height)
{
    ++m_landings;
    CallUser("OnLand", false, height, false);
}

// ---- The frame

Vec3 CPlayerMoveBehavior::Land()
{
    // Carries the character's last horizontal velocity over into the move input, so that a landing
    // keeps its momentum instead of dropping to what the input held. Without recent ground
    // contact, or when hardly moving, the input stays as it is.
    CPlayerPhysicsCharacter* character = GetPlayerCharacter();
    const float now = Environment().GetGameTime();
    if (character != nullptr && now - character->lastGroundTime < 0.1f)
    {
        const Vec3& v = character->vLastVelocityOutput;
        const float speed = Speed();
        if ((std::fabs(v.x) > 0.001f || std::fabs(v.y) > 0.001f) && speed > 0.0f)
        {
            const float length = std::sqrt(v.x * v.x + v.y * v.y);
            const float r = length / speed;
            const float c = std::cos(m_yaw);
            const float s = std::sin(m_yaw);
            // v into the player's frame, as a unit direction.
            Vec2 direction((v.x * c - v.y * s) / length, (v.y * c + v.x * s) / length);
            if (r <= 1.001f)
                m_moveInput = Vec2(direction.x * r, direction.y * r);
            else
            {
                // The input cannot exceed length 1, so the surplus goes into a push along v. At
                // speed 4 and length 6, r is 1.5: the unit input gives 4 and the factor 0.5 * 4 /
                // 6 gives a push of 2.
                m_moveInput = direction;
                const float excess = (r - 1.0f) * speed / length;
                character->SetHorizontalPush(v.x * excess, v.y * excess);
            }
        }
    }
    // The jump is over. Update tests this flag, so clearing it keeps the landing step from running
    // again on the following frames.
    m_jumpRequested = false;
    m_landingTime = now;
    return MoveVelocity();
}

Vec3 CPlayerMoveBehavior::GetLandingVelocity(const Vec3&) { return Land(); }

void CPlayerMoveBehavior::Update()
{
    CCreatureMoveBehavior::Update();
    // A stopped player skips all movement and only copies the place of its attached entity.
    if (m_stopped)
    {
        // A player without an entity keeps its own place.
        if (CEntity* entity = m_agent->GetEntity(); entity != nullptr && entity->IsAttached())
        {
            Vec3 position;
            Quaternion rotation;
            entity->GetWorldPositionRotation(position, rotation);
            m_agent->SetOrientationDirect(rotation);
            m_agent->SetPositionDirect(position);
        }
        return;
    }
    const float s = SimulatedTime();
    if (m_controlState == CONTROL_ROOT)
    {
        if (m_blendTree != nullptr)
        {
            Vec3 translation(0.0f, 0.0f, 0.0f);
            Quaternion rotation;
            m_blendTree->GetRootMotion(Environment().GetFrameTime(), translation, rotation);
            // The translation is in the root's own frame, so it is turned by the root yaw from
            // before this frame's rotation; the yaw advances afterwards.
            m_rootPosition += PlayerAngles::YawRotation(m_rootYaw).Rotate(translation);
            m_rootYaw = PlayerAngles::Wrap(m_rootYaw + PlayerAngles::YawOf(rotation));
        }
        if (s > 0.0f && m_character != nullptr)
        {
            // The control weight shares the movement: at 1 the delta is zero and the input alone
            // moves the player, at 0 the whole gap to the root is closed. Dividing by s gives the
            // velocity that covers the delta within the simulated time.
            const Vec3 delta = (m_rootPosition - m_character->GetPosition()) * (1.0f - m_controlWeight);
            m_character->SetVelocity(MoveVelocity() + delta * (1.0f / s));
            m_agent->SetPositionDirect(m_agent->GetPosition() + delta);
        }
        // Wrapping the difference turns the shorter way. From yaw 3.0 to root -3.0 the gap is
        // 0.283, not -6, so weight 0.75 gives about 3.071.
        SetYawOrientation(
            PlayerAngles::Wrap(m_yaw + PlayerAngles::Wrap(m_rootYaw - m_yaw) * (1.0f - m_controlWeight)));
        m_agent->UpdatePlacement(true);
        return;
    }
    if (m_controlState == CONTROL_INTERPOLATING)
    {
        // The share of the remaining gap grows as the time runs out, which keeps the pace even:
        // with 1 s left and steps of 0.25 s it is 1/4, then 1/3 of the remaining 3/4, again a
        // quarter of the whole. With no time left it is 1.
        const float e = m_interpolation.time > 0.0f ? std::clamp(s / m_interpolation.time, 0.0f, 1.0f) : 1.0f;
        SetYawOrientation(PlayerAngles::Wrap(m_yaw + PlayerAngles::Wrap(m_interpolation.yaw - m_yaw) * e));
        if (m_character != nullptr)
        {
            const Vec3 delta = (m_interpolation.target - m_character->GetPosition()) * e;
            if (s > 0.0f)
                m_character->SetVelocity(delta * (1.0f / s));
            m_agent->SetPositionDirect(m_agent->GetPosition() + delta);
        }
        m_agent->UpdatePlacement(true);
        // Lowered after use, so the last step still closes the gap; PostPhysicsUpdate then sees
        // the time used up and ends the state.
        m_interpolation.time -= s;
        return;
    }
    CPlayerPhysicsCharacter* character = GetPlayerCharacter();
    if (character == nullptr)
        return;
    Vec3 velocity;
    Vec3 jumpDirection(0.0f, 0.0f, 0.0f);
    if (g_player_jumping_control_direction.GetInt() == 0)
    {
        // A requested jump with ground underfoot again means a landing. The frame that starts the
        // jump is left out, since the character is still supported then and Land would clear the
        // request at once.
        if (m_jumpRequested && character->IsSupported() && !m_jumpStarted)
            velocity = Land();
        else
            velocity = MoveVelocity();
    }
    else
    {
        velocity = MoveVelocity();
        // In this mode the jump direction is passed separately, turned into the world like the
        // move input; in the other mode it stays zero.
        jumpDirection = m_agent->GetOrientation().Rotate(Vec3(m_jumpDirection.x, m_jumpDirection.y, 0.0f));
    }
    character->Update(velocity, jumpDirection, m_jumpStarted);
    const Vec3& omega = character->groundAngularVelocity;
    const float spin = omega.Length();
    // Ground that turns carries the player's heading with it. The zero test also guards the
    // division that makes omega a unit axis.
    if (spin > 0.0f && s > 0.0f)
    {
        const Quaternion turned =
            m_agent->GetOrientation() * Quaternion::FromAxisAngle(omega * (1.0f / spin), -spin * s);
        m_agent->SetOrientationDirect(turned);
        // ApplyInput rebuilds the orientation from m_yaw, so without this the turn taken from the
        // ground would be lost on the next frame.
        m_yaw = PlayerAngles::YawOf(turned);
    }
}

void CPlayerMoveBehavior::PostPhysicsUpdate()
{
    if (m_stopped)
        return;
    CCreatureMoveBehavior::PostPhysicsUpdate();
    // Ends here rather than in Update, so that the last velocity set there gets its physics step
    // before collision returns and the character is halted.
    if (m_controlState == CONTROL_INTERPOLATING && m_interpolation.time <= 0.0f)
    {
        if (m_character != nullptr)
        {
            m_character->ClearSuspendFlags(FLAG_NO_COLLISION);
            m_character->SetVelocity(Vec3(0.0f, 0.0f, 0.0f));
        }
        m_controlState = CONTROL_PLAYER_FREE;
    }
}
