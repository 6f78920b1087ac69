#pragma once
// The triangles of a static mesh's body that a decal's box overlaps, for
// projecting the decal: only the triangles of the sub-part the placing ray
// hit. Threads: main thread (the decal system's placement).

#include "core/DynArray.h"
#include "core/Vec3.h"
#include "platform/physics/Math.h"

class CPhysicsContactInfo;
class CPhysicsObject;

// The kit box's convex radius, added around the decal box.
constexpr float kDecalBoxRadius = 0.05f;

// Appends to out, three per triangle in index order, the corners (in the
// mesh's frame) of every triangle of the hit's sub-part that overlaps the
// box of full size boxSize at boxTransform (world space). Always true;
// nothing is added when the hit names no mesh part of the object's physics
// mesh or the object has no body.
bool CollectDecalTriangles(const CPhysicsObject& object, const kit::Transform& boxTransform,
                           const kit::Vector4& boxSize, const CPhysicsContactInfo& hit, TDynArray<Vec3>& out);

// Whether the triangle overlaps the box centred on the origin with the
// given half extents along the axes (separating axes: the box's faces,
// the triangle's plane and the nine edge cross products).
bool TriangleOverlapsBox(const kit::Vector4 corners[3], const kit::Vector4& halfExtents);
