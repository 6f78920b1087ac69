#pragma once
// Two kit utilities the ragdolls use on their bodies:
//
// The key-frame utility: the velocities that bring a body to a target
// position and rotation in exactly one step of 1 / invDt (the rotation the
// shorter way round). A keyframed body then lands on the target; a dynamic
// one does unless something pushes it.
//
// The inertia optimiser of a constraint tree: ragdolls with light limbs on
// heavy trunks, or thin bodies turning about their long axis, make the
// solver jitter. Over every body reachable from the root through the
// constraints (nothing for a null root), in the order reached:
//   1. each diagonal entry of the local inertia is raised to at least the
//      largest one divided by hint (the tensor made rounder);
//   2. below the root, each entry is raised to at least the parent's
//      largest entry x (body mass / parent mass) / hint (a child turns no
//      more easily than its parent, mass for mass).
// Off-diagonal entries are cleared (the back-end uses the diagonal). Fixed
// bodies are not changed; a hint below 1 is taken as 1.
//
// Threads: as the bodies (RigidBody.h).

#include "platform/physics/Math.h"

#include <vector>

namespace kit
{

class Constraint;
class RigidBody;

// invDt must be positive.
void ApplyHardKeyFrame(RigidBody& body, const Vector4& position, const Quaternion& rotation, float invDt);
// The angular velocity (world axis times rate) that turns from `from` to
// `to` in 1 / invDt, the shorter way.
Vector4 AngularVelocityBetween(const Quaternion& from, const Quaternion& to, float invDt);

void OptimizeInertiasOfConstraintTree(const std::vector<Constraint*>& constraints, RigidBody* root, float hint);

} // namespace kit
