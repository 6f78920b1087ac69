#pragma once
// The player's angle arithmetic: yaws about +z (0 faces +y, positive turns
// toward +x), wrapped into [-pi, pi].

#include "core/Quaternion.h"

#include <cmath>

namespace PlayerAngles
{
constexpr float kHalfTurn = 3.14159265358979f;

// angle brought into [-pi, pi] by whole turns (a non-finite angle stays).
inline float Wrap(float angle)
{
    if (!std::isfinite(angle))
        return angle;
    angle = std::fmod(angle + kHalfTurn, 2.0f * kHalfTurn);
    if (angle < 0.0f)
        angle += 2.0f * kHalfTurn;
    return angle - kHalfTurn;
}

// The rotation about +z by yaw: (cos(y/2), 0, 0, sin(y/2)).
inline Quaternion YawRotation(float yaw) { return Quaternion(std::cos(yaw * 0.5f), 0.0f, 0.0f, std::sin(yaw * 0.5f)); }

// The yaw of a rotation (w, x, y, z): atan2(2(xy + wz), 1 - 2(x^2 + z^2)).
inline float YawOf(const Quaternion& q)
{
    return std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
}
} // namespace PlayerAngles
