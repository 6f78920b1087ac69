#pragma once
// The oriented clip box that lights and environment-map probes share: an
// offset and rotation within the entity's node axes. The rotation turns
// about X first, then Y, then Z (the quaternion qz x qy x qx of the half
// angles).
//
// No state; any thread.

#include "core/Matrix44.h"
#include "core/Vec3.h"

// Rows 0-2: the box's X, Y and Z axes in world space (the rotation applied
// within the node's axes), row 3: its centre, the node position plus the
// offset along the node's axes. angles in radians.
Matrix44 ClipBoxWorldMatrix(const Matrix44& node, const Vec3& offset, const Vec3& angles);
