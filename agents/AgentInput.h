#pragma once
// SAgentInput: the frame's input as the controlled agent's behaviour reads
// it (the player's ApplyInput): the look change, the move axes and the two
// action buttons that move the body. ReadAgentInput fills it from the input
// bindings the program's world view hands over.
//
// Threads: main thread.

#include <cstdint>

class CInputBindings;

struct SAgentInput
{
    // The script action buttons the player behaviour asks for.
    static constexpr int32_t BUTTON_JUMP = 10;
    static constexpr int32_t BUTTON_CROUCH = 11;

    // This frame's view change, radians (positive yaw turns left, positive
    // pitch looks down).
    float lookPitch = 0.0f;
    float lookYaw = 0.0f;
    // The move axes, -1 .. 1: x to the right, y backwards (forward is
    // negative).
    float moveX = 0.0f;
    float moveY = 0.0f;
    bool jump = false;
    bool crouch = false;
};

// The bindings' view change, move vector and JUMP and CROUCH buttons.
SAgentInput ReadAgentInput(const CInputBindings& bindings);
