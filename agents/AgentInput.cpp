#include "agents/AgentInput.h"

#include "input/InputBindings.h"

SAgentInput ReadAgentInput(const CInputBindings& bindings)
{
    SAgentInput input;
    input.lookPitch = bindings.GetPitch();
    input.lookYaw = bindings.GetYaw();
    input.moveX = bindings.GetMoveVector().x;
    // The bindings' move vector points forward along +y.
    input.moveY = -bindings.GetMoveVector().y;
    input.jump = bindings.GetButtonState(SAgentInput::BUTTON_JUMP);
    input.crouch = bindings.GetButtonState(SAgentInput::BUTTON_CROUCH);
    return input;
}
