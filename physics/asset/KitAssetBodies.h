#pragma once
// Rigid bodies as ".hkt" objects (type hkpRigidBody); the object's name is
// the body's name. Fields, all required:
//   "shape" (Ref to an hkpShape)
//   "position", "linearVelocity", "angularVelocity" (Floats, 3)
//   "rotation" (Floats, 4: x y z w, a unit quaternion)
//   "motionType", "qualityType", "filterWord" (Int; the kit's numbers)
//   "mass", "friction", "restitution", "linearDamping", "angularDamping",
//   "gravityFactor", "maxLinearVelocity", "maxAngularVelocity",
//   "allowedPenetrationDepth" (Float)
//   "inertia" (Floats, 9: the three rows of the local inertia tensor)
//   "properties" (Ints, 3 per property: key, low and high 32 bits of the
//   value; may be empty)
//
// Decoding gives body descriptions only: the kit bodies are made by the
// caller once the whole file has checked, so a bad file leaves no
// half-built body behind.
//
// Threads: any.

#include "physics/asset/KitAssetShapes.h"
#include "platform/physics/RigidBody.h"

#include <string>
#include <utility>
#include <vector>

struct SKitBodyRecord
{
    int32_t object = -1; // index of the hkpRigidBody object
    kit::BodyDesc desc;  // desc.shape borrowed from the shape table
    std::vector<std::pair<uint32_t, uint64_t>> properties;
};

// Appends body as an hkpRigidBody object (its shape through shapes, shared
// shapes written once); returns the object index.
int32_t WriteKitBody(SKitAsset& asset, CKitShapeWriter& shapes, const kit::BodyDesc& body,
                     const std::vector<std::pair<uint32_t, uint64_t>>& properties = {});

// Decodes every hkpRigidBody object of asset, in object order; shapes must
// have been built from the same asset. False (reason names the object,
// out empty) on a missing or mistyped field, a value out of range (motion
// or quality type unknown, negative mass or friction, a rotation that is
// not a unit quaternion) or a shape reference that is not a shape.
bool DecodeKitBodies(const SKitAsset& asset, const CKitShapeTable& shapes, std::vector<SKitBodyRecord>& out,
                     std::string& reason);
