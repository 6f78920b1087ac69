#pragma once
// The kit's position constraint motor and the powered constraints it drives.
//
// A powered constraint carries one shared PositionMotor and a target: the
// rotation of body A relative to body B (qB^-1 * qA; B the world when it
// has none). While the constraint's motor is active and the constraint is
// in a world, every substep, before the solver, the motor turns A toward the
// target against B:
//   - error e: the rotation from A's current to its target orientation, as
//     an axis times angle in world space (the shorter way round);
//   - wanted relative angular velocity: along e, of speed
//     min(tau * |e| / h, proportionalRecoveryVelocity * |e| +
//     constantRecoveryVelocity);
//   - the angular impulse that brings the relative velocity there, times
//     damping, through both bodies' world inverse inertias along e, capped
//     at maxForce * h (minForce * h the other way), applied to A and,
//     opposite, to B.
// So a motor never adds more than maxForce x h of impulse per substep, and
// a body that cannot move (fixed, keyframed) takes none of it.
//
// The back-end's joints keep their limits meanwhile: the motor works beside
// the joint (Bullet's own joint motors are not used, so one formula serves
// hinges and the six-degree ragdoll joint alike).
//
// Threads: a motor is shared read-only by its constraints; its settings
// change on the thread that owns the world, between steps.

#include "platform/physics/Base.h"

#include <vector>

namespace kit
{

class Constraint;

class PositionMotor final : public ReferencedObject
{
public:
    // The kit's defaults for a motor made at current position 0.
    float minForce = -1000000.0f;
    float maxForce = 1000000.0f;
    float tau = 0.8f;
    float damping = 1.0f;
    float proportionalRecoveryVelocity = 2.0f;
    float constantRecoveryVelocity = 1.0f;
};

// One substep of every active motor of the constraints (the world calls it
// under its lock before solving).
void ApplyConstraintMotors(const std::vector<Constraint*>& constraints, float h);

} // namespace kit
