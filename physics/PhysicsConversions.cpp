/*
 * Converts math values between the engine's and the kits' types and compares two skeletons,
 * without keeping any state. Matrices keep their sixteen floats in order, whereas quaternions
 * change both component order and the sign of x, y and z. Rigid transforms store no fourth row, so
 * it is filled in one way and dropped the other.
 */
#include "physics/PhysicsConversions.h"

namespace
{
kit::Matrix4 ToKitMatrix(const Matrix44& m)
{
    kit::Matrix4 out;
    // An engine row becomes the kit column of the same index, so nothing is transposed.
    for (int c = 0; c < 4; ++c)
        out.columns[c] = kit::Vector4(m.m[c][0], m.m[c][1], m.m[c][2], m.m[c][3]);
    return out;
}
} // namespace

// Kit (0, 0, 0.6, 0.8) becomes engine (0.8, 0, 0, -0.6), and QuaternionToHk restores it.
Quaternion HkToQuaternion(const kit::Quaternion& q) { return Quaternion(q.w, -q.x, -q.y, -q.z); }

kit::Quaternion QuaternionToHk(const Quaternion& q) { return kit::Quaternion(-q.x, -q.y, -q.z, q.w); }

Vec3 HkToVec3(const kit::Vector4& v) { return Vec3(v.x, v.y, v.z); }

kit::Vector4 Vec3ToHk(const Vec3& v) { return kit::Vector4(v.x, v.y, v.z, 0.0f); }

Vec4 HkToVec4(const kit::Vector4& v) { return Vec4(v.x, v.y, v.z, v.w); }

kit::Vector4 Vec4ToHk(const Vec4& v) { return kit::Vector4(v.x, v.y, v.z, v.w); }

AABB HkToAABB(const kit::Aabb& box) { return AABB(HkToVec3(box.min), HkToVec3(box.max)); }

Matrix44 HkMatrixToMatrix(const kit::Matrix4& m)
{
    Matrix44 out;
    for (int c = 0; c < 4; ++c)
    {
        out.m[c][0] = m.columns[c].x;
        out.m[c][1] = m.columns[c].y;
        out.m[c][2] = m.columns[c].z;
        out.m[c][3] = m.columns[c].w;
    }
    return out;
}

Matrix44 HkTransformToMatrix(const kit::Transform& t)
{
    kit::Matrix4 m;
    // The fourth component is written as 0, not copied, so whatever the kit's column holds there
    // cannot reach the matrix.
    for (int c = 0; c < 3; ++c)
        m.columns[c] = kit::Vector4(t.rotation.columns[c].x, t.rotation.columns[c].y, t.rotation.columns[c].z, 0.0f);
    m.columns[3] = kit::Vector4(t.translation.x, t.translation.y, t.translation.z, 1.0f);
    return HkMatrixToMatrix(m);
}

Matrix44 HkQsTransformToMatrix(const anim::QsTransform& t) { return HkMatrixToMatrix(t.ToMatrix()); }

kit::Transform MatrixToHkTransform(const Matrix44& m)
{
    kit::Transform t;
    // Nothing is normalised: any scale in rows 0 to 2 stays in the rotation, so the matrix should
    // be rigid.
    for (int c = 0; c < 3; ++c)
        t.rotation.columns[c] = kit::Vector4(m.m[c][0], m.m[c][1], m.m[c][2], 0.0f);
    t.translation = kit::Vector4(m.m[3][0], m.m[3][1], m.m[3][2], 0.0f);
    return t;
}

anim::QsTransform MatrixToHkQsTransform(const Matrix44& m) { return anim::QsTransform::FromMatrix(ToKitMatrix(m)); }

bool SkeletonsMatch(const anim::Skeleton& a, const anim::Skeleton& b)
{
    // Equal sizes are established first, which lets the loops below index b by a's counts.
    if (a.boneNames.size() != b.boneNames.size() || a.floatSlots.size() != b.floatSlots.size() ||
        a.parents.size() != b.parents.size() || a.referencePose.size() != b.referencePose.size())
        return false;
    for (size_t i = 0; i < a.boneNames.size(); ++i)
        if (a.boneNames[i] != b.boneNames[i])
            return false;
    for (size_t i = 0; i < a.parents.size(); ++i)
        if (a.parents[i] != b.parents[i])
            return false;
    return true;
}
