/*
 * Turns an offset and three angles into a box's world matrix, going through a quaternion and then
 * re-expressing its axes in the node's.
 */
#include "entities/ClipBox.h"

#include "core/Quaternion.h"

#include <cmath>

Matrix44 ClipBoxWorldMatrix(const Matrix44& node, const Vec3& offset, const Vec3& angles)
{
    const float cx = std::cos(angles.x * 0.5f), sx = std::sin(angles.x * 0.5f);
    const float cy = std::cos(angles.y * 0.5f), sy = std::sin(angles.y * 0.5f);
    const float cz = std::cos(angles.z * 0.5f), sz = std::sin(angles.z * 0.5f);
    const Quaternion q(cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
                       cx * cy * sz - sx * sy * cz);
    const Matrix44 r = QuaternionToMatrix(q);
    Matrix44 out = Matrix44::Identity();
    for (int i = 0; i < 3; ++i)
        out.SetRow(i, r.m[i][0] * node.GetRow(0) + r.m[i][1] * node.GetRow(1) + r.m[i][2] * node.GetRow(2));
    // Node rows are not normalised, so with rows of length 2 an offset of 1 moves the centre 2
    // units.
    out.SetRow(3, node.GetRow(3) + offset.x * node.GetRow(0) + offset.y * node.GetRow(1) + offset.z * node.GetRow(2));
    return out;
}
