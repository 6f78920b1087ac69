/*
 * Turns held buttons, mouse motion and pad output into the view angles and the move vector, and
 * ties the bindings to the agent they control. UpdateView uses up the mouse deltas, so they must
 * be gathered before it runs. UpdateMove starts from zero on every call and writes a vector only
 * once the scripts allow it. The agent methods share m_controlledAgent and ask the world whether
 * that agent still exists before they release or block it.
 */
#include "input/InputBindings.h"

#include "console/definitions/SystemVars.h"
#include "input/GamepadInput.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float KeyTurnDegreesPerSecond = 90.0f;
constexpr float MouseDegreesPerUnit = 0.1f;

float Held(const CInputBindings& bindings, int32_t number)
{
    return bindings.GetButtonState(number) ? 1.0f : 0.0f;
}
} // namespace

void CInputBindings::UpdateView()
{
    if (m_services.host->GetPlayerInactiveFrames() >= 1)
    {
        // Motion gathered during the hold is dropped, so the view does not jump when it ends.
        m_lookDx = m_lookDy = 0.0f;
        m_pitch = m_yaw = m_roll = 0.0f;
        return;
    }
    float sensitivity = s_mouse_sensitivity.GetFloat();
    if (sensitivity == 0.0f)
        sensitivity = 0.1f;
    const float mouse = sensitivity * MouseDegreesPerUnit * DegToRad * m_mouseMultiplier;
    // Keys turn at a rate, so they scale with frame time: 0.02 s gives 1.8 degrees. Mouse deltas
    // are already a distance and do not: at sensitivity and multiplier 1, ten units give one
    // degree.
    const float keys = m_services.host->GetRealFrameTime() * DegToRad * KeyTurnDegreesPerSecond;
    float padYaw = 0.0f;
    float padPitch = 0.0f;
    if (m_pad != nullptr)
        m_pad->GetLookOutput(padYaw, padPitch);
    const float yaw = (Held(*this, 6) - Held(*this, 7)) * keys - mouse * m_lookDx + padYaw;
    const float pitch = (Held(*this, 8) - Held(*this, 9)) * keys - mouse * m_lookDy + padPitch;
    const uint32_t pause = m_services.host->GetPauseFlags();
    // The value must be exactly 2 to pass like 0; 3 also asks the script. On refusal the angles
    // stay as they were.
    if (pause != 0 && pause != 2)
    {
        if (m_services.script->CallUser("IsCameraFree"))
        {
            m_pitch = pitch;
            m_yaw = yaw;
            m_roll = 0.0f;
        }
    }
    else
    {
        m_pitch = pitch;
        m_yaw = yaw;
        m_roll = 0.0f;
    }
    // Cleared even when the script refused, so that motion cannot turn the view later.
    m_lookDx = m_lookDy = 0.0f;
}

void CInputBindings::UpdateMove()
{
    m_move = Vec3();
    if (m_services.menus->GetLoadingState() != 0)
        return;
    Vec3 pad;
    if (m_pad != nullptr)
        pad = m_pad->GetMovementVector();
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Any pad deflection replaces the buttons; the two are not added.
    if (pad.x != 0.0f || pad.y != 0.0f || pad.z != 0.0f)
    {
        x = pad.x;
        y = pad.y;
        z = pad.z;
    }
    else
    {
        x = Held(*this, 3) - Held(*this, 2);
        y = Held(*this, 0) - Held(*this, 1);
        z = Held(*this, 5) - Held(*this, 4);
    }
    // No move held moves nothing, whatever the scripts allow: they are asked
    // only for a move (the menus' idle frames hold none).
    if ((x == 0.0f && y == 0.0f && z == 0.0f) || !m_services.script->CallUser("AllowMove"))
        return;
    const float length = std::sqrt(x * x + y * y + z * z);
    // Only longer vectors shrink: x = 1, y = 1 becomes about 0.71 each, while a half-tilted stick
    // keeps its 0.5.
    if (length > 1.0f)
    {
        x /= length;
        y /= length;
        z /= length;
    }
    m_move.x = x;
    m_move.y = y;
    m_move.z = z;
}

void CInputBindings::SetControlledAgent(int32_t agent)
{
    IWorldView& world = *m_services.world;
    // The old agent is let go first, even when the same one is passed again.
    if (m_controlledAgent != -1 && world.AgentExists(m_controlledAgent))
    {
        world.AgentRelease(m_controlledAgent);
        world.AgentShowEntity(m_controlledAgent);
    }
    if (agent > 0)
    {
        m_move = Vec3();
        m_controlledAgent = agent;
        world.AgentInput(agent, *this);
    }
    else
    {
        m_controlledAgent = -1;
    }
}

void CInputBindings::ClearPlayerInput()
{
    for (uint8_t& flag : m_actions)
        flag = 0;
    m_move = Vec3();
    if (m_controlledAgent != 0 && m_services.world->AgentExists(m_controlledAgent))
        m_services.world->AgentRelease(m_controlledAgent);
}

void CInputBindings::BlockPlayer(bool blocked)
{
    IWorldView& world = *m_services.world;
    if (m_controlledAgent != 0 && world.AgentExists(m_controlledAgent) && world.AgentIsCreature(m_controlledAgent))
        world.AgentBlock(m_controlledAgent, blocked, true);
    m_playerBlocked = blocked ? 1 : 0;
}
