#include "platform/anim/LookAtIkSolver.h"

#include "platform/anim/AnimMath.h"

#include <algorithm>
#include <cmath>

namespace anim
{

namespace
{
// d limited to the cone of half-angle limit about axis (both unit).
kit::Vector4 WithinCone(const kit::Vector4& d, const kit::Vector4& axis, float limit, bool& clamped)
{
    const float angle = std::acos(std::clamp(d.Dot3(axis), -1.0f, 1.0f));
    if (angle <= limit)
        return d;
    clamped = true;
    // The arc from the axis toward d, stopped at the cone's edge.
    return kit::Quaternion::Slerp(kit::Quaternion(), RotationBetween(axis, d), limit / angle).Rotate(axis);
}
} // namespace

bool LookAtSolve(const LookAtSetup& setup, const kit::Vector4& targetMS, float gain, QsTransform& boneModel,
                 const LookAtRangeLimits* ranges)
{
    const kit::Vector4 eye = TransformPoint(boneModel, setup.eyePositionLS);
    kit::Vector4 wanted = Normalised3(targetMS - eye);
    if (wanted.Length3() == 0.0f)
        return false;
    const kit::Vector4 axis = Normalised3(setup.limitAxisMS);
    bool clamped = false;
    if (axis.Length3() > 0.0f)
        wanted = WithinCone(wanted, axis, std::max(setup.limitAngle, 0.0f), clamped);
    if (ranges != nullptr && axis.Length3() > 0.0f)
    {
        // Yaw about the up axis (left positive), pitch above the plane
        // across it, both measured from the limit axis.
        const kit::Vector4 up = Normalised3(ranges->upAxisMS - axis * ranges->upAxisMS.Dot3(axis));
        const kit::Vector4 left = up.Cross(axis);
        const float f = wanted.Dot3(axis), l = wanted.Dot3(left), u = wanted.Dot3(up);
        float yaw = std::atan2(l, f);
        float pitch = std::atan2(u, std::sqrt(f * f + l * l));
        const float limitedYaw = std::clamp(yaw, -ranges->right, ranges->left);
        const float limitedPitch = std::clamp(pitch, -ranges->down, ranges->up);
        if (limitedYaw != yaw || limitedPitch != pitch)
        {
            clamped = true;
            yaw = limitedYaw;
            pitch = limitedPitch;
            wanted = (axis * std::cos(yaw) + left * std::sin(yaw)) * std::cos(pitch) + up * std::sin(pitch);
        }
    }
    const kit::Vector4 forward = boneModel.rotation.Rotate(setup.forwardLS);
    const kit::Quaternion turn = kit::Quaternion::Slerp(kit::Quaternion(), RotationBetween(forward, wanted),
                                                        std::clamp(gain, 0.0f, 1.0f));
    boneModel.rotation = turn * boneModel.rotation;
    boneModel.rotation.Normalise();
    return !clamped;
}

} // namespace anim
