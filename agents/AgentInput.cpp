#include "agents/AgentInput.h"

#include "input/InputBindings.h"

SAgentInput ReadAgentInput(const CInputBindings& bindings)
{
    SAgentInput input;
    input.lookPitch = bindings.GetPitch();
    input.lookYaw = bindings.GetYaw();
    // The bindings' move vector: x right, y up (flying), z backwards.
    input.moveX = bindings.GetMoveVector().x;
    input.moveY = bindings.GetMoveVector().z;
    input.jump = bindings.GetButtonState(SAgentInput::BUTTON_JUMP);
    input.crouch = bindings.GetButtonState(SAgentInput::BUTTON_CROUCH);
    return input;
}
