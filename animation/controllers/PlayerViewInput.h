#pragma once
// What the stationary gun reads of the player's view input: this frame's
// view changes in radians (the program answers from the input bindings).
// The default answers no change. Threads: the game thread.

class IPlayerViewInput
{
public:
    virtual ~IPlayerViewInput() = default;
    // This frame's yaw and pitch changes (the bindings' GetYaw, GetPitch).
    virtual float GetYaw() const { return 0.0f; }
    virtual float GetPitch() const { return 0.0f; }
};
