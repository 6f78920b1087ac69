/*
 * Drives powered constraints by angular impulses. ApplyConstraintMotors picks the constraints to
 * drive and hands each to ApplyMotor, which turns the orientation error into a wanted speed, that
 * into a velocity change, and the change into opposite impulses on the two bodies. Nothing is
 * stored between calls: the result lives in the bodies' velocities, so a motor later in the list
 * sees what the earlier ones did to a shared body.
 */
#include "platform/physics/ConstraintMotor.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace kit
{

namespace
{
// Inverse inertia of the body along the unit direction d (0 when it cannot
// turn).
float InverseInertiaAlong(const btRigidBody* body, const btVector3& d)
{
    if (body == nullptr || body->getInvMass() == 0.0f)
        return 0.0f;
    return d.dot(body->getInvInertiaTensorWorld() * d);
}

void ApplyMotor(Constraint& constraint, const PositionMotor& motor, float h)
{
    btRigidBody& a = constraint.GetBodyA().GetBridge();
    RigidBody* kitB = constraint.GetBodyB();
    btRigidBody* b = kitB != nullptr ? &static_cast<btRigidBody&>(kitB->GetBridge()) : nullptr;
    const btQuaternion qa = a.getWorldTransform().getRotation();
    const btQuaternion qb = b != nullptr ? b->getWorldTransform().getRotation() : btQuaternion::getIdentity();
    // A's target orientation, and the world rotation from A's current one.
    const btQuaternion targetA = qb * ToBt(constraint.GetMotorTarget());
    btQuaternion error = targetA * qa.inverse();
    // q and -q are the same rotation; w >= 0 keeps the angle within half a turn. With w = -0.5 the
    // error would read 240 degrees, negated it reads 120.
    if (error.w() < 0.0f)
        error = -error;
    const float sinHalf = btVector3(error.x(), error.y(), error.z()).length();
    if (sinHalf < 1e-6f)
        return;
    const float angle = 2.0f * std::atan2(sinHalf, error.w());
    const btVector3 axis = btVector3(error.x(), error.y(), error.z()) / sinHalf;
    // The tau term wins only near the target. With the default settings and h = 1/60, an angle of
    // 0.5 gives min(24, 2) = 2 rad/s, and 0.01 gives min(0.48, 1.02) = 0.48.
    const float speed = std::min(motor.tau * angle / h,
                                 motor.proportionalRecoveryVelocity * angle + motor.constantRecoveryVelocity);
    const btVector3 relative = a.getAngularVelocity() - (b != nullptr ? b->getAngularVelocity() : btVector3(0, 0, 0));
    const btVector3 change = (axis * speed - relative) * motor.damping;
    const float length = change.length();
    if (length < 1e-7f)
        return;
    const btVector3 direction = change / length;
    const float k = InverseInertiaAlong(&a, direction) + InverseInertiaAlong(b, direction);
    // Neither body can turn, and the division by k below would fail.
    if (k <= 0.0f)
        return;
    const float impulse = std::clamp(length / k, motor.minForce * h, motor.maxForce * h);
    const btVector3 torque = direction * impulse;
    if (a.getInvMass() != 0.0f)
    {
        // Bullet does not move a sleeping body, so wake it or the impulse would show no effect.
        a.activate(true);
        a.applyTorqueImpulse(torque);
    }
    if (b != nullptr && b->getInvMass() != 0.0f)
    {
        b->activate(true);
        b->applyTorqueImpulse(-torque);
    }
}
} // namespace

void ApplyConstraintMotors(const std::vector<Constraint*>& constraints, float h)
{
    // Written negated so that a NaN step is refused too; ApplyMotor divides by h.
    if (!(h > 0.0f))
        return;
    for (Constraint* constraint : constraints)
        if (constraint->IsMotorActive() && constraint->GetMotor() != nullptr && constraint->IsEnabled() &&
            !constraint->IsBroken())
            ApplyMotor(*constraint, *constraint->GetMotor(), h);
}

} // namespace kit
