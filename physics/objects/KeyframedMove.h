#pragma once
// The velocities that carry a body to a target pose by the end of a time
// span (the kit's keyframing formula), in single precision. Objects and
// animated systems share it. Pure functions; any thread.

#include "platform/physics/Math.h"

namespace kit
{
class RigidBody;
}

// Arc cosine in single precision: pi/2 minus the single-precision arc-sine
// polynomial (arguments above 0.5 through sqrt((1 - x) / 2), below 1e-4
// the argument itself). x is clamped to [-1, 1].
float KeyframeArcCos(float x);
// 1 / sqrt(x) refined by one Newton step; 0 for x <= 0.
float KeyframeReciprocalSqrt(float x);

// Linear and angular velocity that reach (position, rotation) from the
// body's pose in 1 / inverseTime seconds.
void ComputeKeyframeVelocities(const kit::RigidBody& body, const kit::Vector4& position,
                               const kit::Quaternion& rotation, float inverseTime, kit::Vector4& linear,
                               kit::Vector4& angular);

// Drives the body toward the pose: nothing for a sleeping body already
// there (within 0.001); limits raised so the kit never clamps the move;
// the body woken and given both velocities. The body must not be fixed.
void KeyframedMove(kit::RigidBody& body, const kit::Vector4& position, const kit::Quaternion& rotation,
                   float inverseTime);
