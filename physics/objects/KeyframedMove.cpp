/*
 * Turns a target pose into the two velocities that reach it within one time span, and gives them
 * to a body. The turn still to make is found as a quaternion, its angle comes from a polynomial
 * arc cosine, and its axis is scaled by angle over time. KeyframedMove wraps this with the checks
 * and the raised speed limits that must come before the velocities are set.
 */
#include "physics/objects/KeyframedMove.h"

#include "platform/physics/RigidBody.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float kHalfPi = 1.57079632679489661923f;
// Below this squared length the relative rotation counts as none (2^-46).
constexpr float kMinRotationSquared = 1.4210855e-14f;
constexpr float kAtPoseTolerance = 0.001f;

// The single-precision arc sine for |x| <= 1.
float ArcSine(float x)
{
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    float a = std::fabs(x);
    if (a > 1.0f)
        a = 1.0f;
    if (a < 1e-4f)
        return x;
    float z;
    float s;
    bool reduced = a > 0.5f;
    // Uses asin(a) = pi/2 - 2 asin(sqrt((1 - a) / 2)), which keeps the polynomial's argument at or
    // below 0.5. For a = 1 both z and s are 0, so the result is exactly kHalfPi.
    if (reduced)
    {
        z = 0.5f * (1.0f - a);
        s = std::sqrt(z);
    }
    else
    {
        z = a * a;
        s = a;
    }
    const float p = ((((0.0421632f * z + 0.024181312f) * z + 0.045470025f) * z + 0.074953005f) * z + 0.16666752f) * z * s + s;
    const float r = reduced ? kHalfPi - 2.0f * p : p;
    return sign * r;
}

bool Near(const kit::Vector4& a, const kit::Vector4& b)
{
    return std::fabs(a.x - b.x) <= kAtPoseTolerance && std::fabs(a.y - b.y) <= kAtPoseTolerance &&
           std::fabs(a.z - b.z) <= kAtPoseTolerance;
}

bool Near(const kit::Quaternion& a, const kit::Quaternion& b)
{
    return std::fabs(a.x - b.x) <= kAtPoseTolerance && std::fabs(a.y - b.y) <= kAtPoseTolerance &&
           std::fabs(a.z - b.z) <= kAtPoseTolerance && std::fabs(a.w - b.w) <= kAtPoseTolerance;
}
} // namespace

float KeyframeArcCos(float x) { return kHalfPi - ArcSine(x); }

float KeyframeReciprocalSqrt(float x)
{
    // Written as a negated test so that NaN gives 0 too.
    if (!(x > 0.0f))
        return 0.0f;
    const float estimate = 1.0f / std::sqrt(x);
    return estimate * (1.5f - 0.5f * x * estimate * estimate);
}

void ComputeKeyframeVelocities(const kit::RigidBody& body, const kit::Vector4& position,
                               const kit::Quaternion& rotation, float inverseTime, kit::Vector4& linear,
                               kit::Vector4& angular)
{
    // The back-end's bodies have their centre of mass at their origin.
    linear = (position - body.GetPosition()) * inverseTime;
    linear.w = 0.0f;

    const kit::Quaternion current = body.GetRotation();
    // For a unit quaternion the conjugate is the inverse, so the product below is the turn that
    // leads from the current rotation to the target.
    const kit::Quaternion conjugate(-current.x, -current.y, -current.z, current.w);
    kit::Quaternion relative = rotation * conjugate;
    relative.Normalise();
    const float vectorSquared = relative.x * relative.x + relative.y * relative.y + relative.z * relative.z;
    angular = kit::Vector4();
    // With almost no turn left the axis is undefined, and the angular velocity stays zero.
    if (vectorSquared > kMinRotationSquared)
    {
        const float inverseLength = KeyframeReciprocalSqrt(vectorSquared);
        // A quaternion and its negative are the same rotation. Using |w| and flipping the axis for
        // negative w takes the shorter way: w = -0.5 gives 120 degrees about the opposite axis
        // instead of 240.
        const float sign = relative.w < 0.0f ? -1.0f : 1.0f;
        const float angle = 2.0f * KeyframeArcCos(std::fabs(relative.w)) * inverseTime * sign * inverseLength;
        angular = kit::Vector4(relative.x * angle, relative.y * angle, relative.z * angle, 0.0f);
    }
}

void KeyframedMove(kit::RigidBody& body, const kit::Vector4& position, const kit::Quaternion& rotation,
                   float inverseTime)
{
    // An awake body goes on even at the target, so that velocity left from an earlier move is
    // replaced.
    if (!body.IsActive() && Near(position, body.GetPosition()) && Near(rotation, body.GetRotation()))
        return;
    kit::Vector4 linear;
    kit::Vector4 angular;
    ComputeKeyframeVelocities(body, position, rotation, inverseTime, linear, angular);
    const float linearSquared = linear.Dot3(linear);
    const float maxLinear = body.GetMaxLinearVelocity();
    // The limit is only ever raised here, and it stays raised after the move.
    if (linearSquared > maxLinear * maxLinear)
        body.SetMaxLinearVelocity(std::sqrt(linearSquared));
    const float angularSquared = angular.Dot3(angular);
    const float maxAngular = body.GetMaxAngularVelocity();
    if (angularSquared > maxAngular * maxAngular)
        body.SetMaxAngularVelocity(std::sqrt(angularSquared));
    body.Activate();
    body.SetLinearVelocity(linear);
    body.Activate();
    body.SetAngularVelocity(angular);
}
