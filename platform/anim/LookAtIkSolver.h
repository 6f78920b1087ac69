#pragma once
// The animation kit's look-at: turns a bone (a head, an eye) so that its
// forward axis points from the eye toward a target, all in model space.
//   - The eye is the bone's model transform applied to the eye offset.
//   - The wanted direction (eye to target) is kept within the limit cone:
//     at most limitAngle radians from the limit axis; a direction outside
//     is moved onto the cone's edge.
//   - With range limits, the direction's angle to the left (right) of the
//     limit axis about the up axis is at most left (right), and its angle
//     above (below) the plane across the up axis at most up (down).
//   - The bone turns by the shortest arc from its forward axis to the
//     limited direction, scaled by the gain (0: unchanged, 1: all the way).
// Pure functions; any thread.

#include "platform/anim/QsTransform.h"

namespace anim
{

struct LookAtSetup
{
    kit::Vector4 forwardLS{0.0f, 1.0f, 0.0f}; // the bone's forward axis
    kit::Vector4 eyePositionLS;               // the eye in the bone's space
    kit::Vector4 limitAxisMS{0.0f, 1.0f, 0.0f};
    float limitAngle = 3.14159265f;
};

struct LookAtRangeLimits
{
    float left = 0.0f;
    float right = 0.0f;
    float up = 0.0f;
    float down = 0.0f;
    kit::Vector4 upAxisMS{0.0f, 0.0f, 1.0f};
};

// Turns boneModel's rotation in place; ranges may be null. True when the
// target lay within the limits (nothing had to be clamped); a target at
// the eye changes nothing and answers false.
bool LookAtSolve(const LookAtSetup& setup, const kit::Vector4& targetMS, float gain, QsTransform& boneModel,
                 const LookAtRangeLimits* ranges = nullptr);

} // namespace anim
