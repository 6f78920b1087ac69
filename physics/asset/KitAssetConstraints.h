#pragma once
// Constraints as ".hkt" objects (type hkpConstraint); the object's name is
// the constraint's. Fields, all required:
//   "type" (Int: 0 ball-and-socket, 1 hinge, 2 limited hinge, 7 ragdoll)
//   "priority" (Int: 1, 3, 4 or 5, the kit's solver priorities)
//   "bodyA" (Ref to an hkpRigidBody), "bodyB" (Ref to an hkpRigidBody, or -1
//   for the world)
//   "pivotA", "pivotB", "axisA", "axisB", "perpA", "perpB" (Floats, 3; in
//   the space of their body, B's in world space for the world)
//   "minAngle", "maxAngle" (limited hinge), "coneAngle", "planeMin",
//   "planeMax", "twistMin", "twistMax" (ragdoll limits) (Float, radians;
//   written for every type, checked for the type that uses them)
//   "breakable" (Int, 0 or 1: the breakable wrapper), "breakingThreshold"
//   (Float, not negative)
//
// Decoding gives descriptions only; the caller makes the kit constraints
// once the whole file has checked.
//
// Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "platform/physics/Constraint.h"

#include <string>
#include <vector>

struct SKitConstraintRecord
{
    int32_t object = -1; // index of the hkpConstraint object
    std::string name;
    int32_t bodyA = -1;  // hkpRigidBody object indices; bodyB -1: the world
    int32_t bodyB = -1;
    kit::ConstraintDesc desc;
};

// Appends the constraint (bodyA and bodyB already object indices); returns
// its object index.
int32_t WriteKitConstraint(SKitAsset& asset, const SKitConstraintRecord& constraint);

// Decodes every hkpConstraint object in object order. False (reason names
// the object, out empty) on a missing or mistyped field, a type or priority
// the kit does not have, a body reference that is not a rigid body (or A
// missing, or A equal to B), limits out of order (minAngle > maxAngle,
// twistMin > twistMax, planeMin > planeMax, a negative cone) or a negative
// threshold.
bool DecodeKitConstraints(const SKitAsset& asset, std::vector<SKitConstraintRecord>& out, std::string& reason);
