// Conversions between the engine's value types and the kits'.
#include "physics/PhysicsConversions.h"

#include <gtest/gtest.h>

#include <cmath>

// Conversions are pinned down by known values and by round trips. A kit quaternion is the
// conjugate of the engine's for the same rotation, and a kit column becomes an engine matrix row,
// so sign and layout are checked separately. Values that pass through trigonometry or a
// decomposition get a tolerance of 1e-5, while copied components are compared with EXPECT_EQ. The
// last test covers which differences between two skeletons still count as a match.
TEST(PhysicsConversions, QuaternionsAreConjugatesBothWays)
{
    const kit::Quaternion kitValues[] = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {-0.1f, 0.7f, 0.2f, 0.6782f}};
    for (const kit::Quaternion& k : kitValues)
    {
        EXPECT_EQ(QuaternionToHk(HkToQuaternion(k)), k);
        const Quaternion e = HkToQuaternion(k);
        // The engine constructor takes w first and the kit stores it last, so {0.5, 0.5, 0.5, 0.5}
        // must give (0.5, -0.5, -0.5, -0.5).
        EXPECT_EQ(e, Quaternion(k.w, -k.x, -k.y, -k.z));
    }
    EXPECT_EQ(HkToQuaternion(kit::Quaternion()), Quaternion::Identity());
    EXPECT_EQ(QuaternionToHk(Quaternion::Identity()), kit::Quaternion(0, 0, 0, 1));

    // Both sides rotate a vector the same way: the engine's rotation by q
    // and the kit's by its conjugate.
    const Quaternion e = Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.7f);
    const Vec3 engine = e.Rotate(Vec3(1, 2, 3));
    // Without the conjugation the kit would turn the vector the opposite way about z. That changes
    // x and y but leaves z at 3.
    const kit::Vector4 kitRotated = QuaternionToHk(e).Rotate(Vec3ToHk(Vec3(1, 2, 3)));
    EXPECT_NEAR(engine.x, kitRotated.x, 1e-5f);
    EXPECT_NEAR(engine.y, kitRotated.y, 1e-5f);
    EXPECT_NEAR(engine.z, kitRotated.z, 1e-5f);
}

TEST(PhysicsConversions, VectorsBoxesAndMatrices)
{
    const kit::Vector4 v = Vec3ToHk(Vec3(1, -2, 3));
    EXPECT_EQ(v, kit::Vector4(1, -2, 3, 0));
    EXPECT_EQ(HkToVec3(v), Vec3(1, -2, 3));
    EXPECT_EQ(HkToVec4(Vec4ToHk(Vec4(1, 2, 3, 4))), Vec4(1, 2, 3, 4));
    // The fourth component of each corner is 9 so that the box visibly depends on x, y and z
    // alone.
    const AABB box = HkToAABB({{-1, -2, -3, 9}, {4, 5, 6, 9}});
    EXPECT_EQ(box.min, Vec3(-1, -2, -3));
    EXPECT_EQ(box.max, Vec3(4, 5, 6));

    kit::Transform t;
    t.translation = kit::Vector4(1, 2, 3, 0);
    const Matrix44 m = HkTransformToMatrix(t);
    EXPECT_EQ(m, Matrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1));

    // A rotated transform: the engine matrix of the engine rotation, and
    // back again.
    const Quaternion e = Quaternion::FromAxisAngle(Vec3(0.6f, 0.0f, 0.8f), 1.1f);
    // The axis has unit length (0.36 + 0.64), and the angle is such that a transposed matrix would
    // not pass for the right one.
    const kit::Transform rotated = kit::Transform::FromQuaternion(QuaternionToHk(e), kit::Vector4(4, 5, 6, 0));
    const Matrix44 rm = HkTransformToMatrix(rotated);
    const Matrix44 em = QuaternionToMatrix(e);
    // Only the 3x3 part is compared, because em has no translation while rm carries (4, 5, 6).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rm.m[r][c], em.m[r][c], 1e-5f) << r << " " << c;
    const kit::Transform back = MatrixToHkTransform(rm);
    EXPECT_EQ(back.translation, kit::Vector4(4, 5, 6, 0));
    EXPECT_EQ(HkTransformToMatrix(back), rm);

    kit::Matrix4 raw;
    // Column c holds 4c to 4c + 3, so columns[2] is (8, 9, 10, 11) and m[2][1] is 9. A transposing
    // conversion would put 6 there.
    for (int c = 0; c < 4; ++c)
        raw.columns[c] = kit::Vector4(float(c * 4), float(c * 4 + 1), float(c * 4 + 2), float(c * 4 + 3));
    const Matrix44 same = HkMatrixToMatrix(raw);
    EXPECT_EQ(same.m[2][1], 9.0f) << "the sixteen floats as they are";
}

TEST(PhysicsConversions, ScaledTransformsDecomposeBack)
{
    anim::QsTransform t;
    t.translation = kit::Vector4(1, 2, 3, 0);
    t.rotation = QuaternionToHk(Quaternion::FromAxisAngle(Vec3(0, 1, 0), 0.5f));
    // Three different factors, so that swapped axes show up.
    t.scale = kit::Vector4(2, 3, 0.5f, 1);
    const anim::QsTransform back = MatrixToHkQsTransform(HkQsTransformToMatrix(t));
    EXPECT_NEAR(back.scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(back.scale.y, 3.0f, 1e-5f);
    EXPECT_NEAR(back.scale.z, 0.5f, 1e-5f);
    // A quaternion and its negation are the same rotation, so the decomposition may return either.
    // The sign is taken out by comparing |w|, and y after multiplying by the sign of w.
    EXPECT_NEAR(std::fabs(back.rotation.w), std::fabs(t.rotation.w), 1e-5f);
    EXPECT_NEAR(back.rotation.y * (back.rotation.w < 0 ? -1.0f : 1.0f),
                t.rotation.y * (t.rotation.w < 0 ? -1.0f : 1.0f), 1e-5f);
    EXPECT_EQ(back.translation, t.translation);
}

TEST(PhysicsConversions, SkeletonsMatch)
{
    const auto make = [] {
        anim::Skeleton s;
        s.AddBone("root", -1);
        s.AddBone("spine", 0);
        s.AddBone("head", 1);
        s.floatSlots = {"blink"};
        return s;
    };
    const anim::Skeleton base = make();
    EXPECT_TRUE(base.IsWellFormed());
    struct Case
    {
        const char* what;
        void (*change)(anim::Skeleton&);
        bool match;
    };
    // Bone names, parents and counts decide the match; the reference pose and the skeleton's name
    // do not.
    const Case cases[] = {
        {"same", [](anim::Skeleton&) {}, true},
        {"other reference pose", [](anim::Skeleton& s) { s.referencePose[1].translation = kit::Vector4(1, 0, 0, 0); }, true},
        {"other name of the skeleton", [](anim::Skeleton& s) { s.name = "other"; }, true},
        {"other float slot count", [](anim::Skeleton& s) { s.floatSlots.push_back("smile"); }, false},
        {"renamed bone", [](anim::Skeleton& s) { s.boneNames[2] = "skull"; }, false},
        {"other parent", [](anim::Skeleton& s) { s.parents[2] = 0; }, false},
        {"one more bone", [](anim::Skeleton& s) { s.AddBone("hat", 2); }, false},
    };
    // Each case runs in both directions, so an extra bone must be noticed whichever skeleton has
    // it.
    for (const Case& c : cases)
    {
        anim::Skeleton other = make();
        c.change(other);
        EXPECT_EQ(SkeletonsMatch(base, other), c.match) << c.what;
        EXPECT_EQ(SkeletonsMatch(other, base), c.match) << c.what;
    }
    // The child at index 0 names the later index 1 as its parent.
    anim::Skeleton childFirst;
    childFirst.AddBone("child", 1);
    childFirst.AddBone("parent", -1);
    EXPECT_FALSE(childFirst.IsWellFormed()) << "parents come before children";
}
