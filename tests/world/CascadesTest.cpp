// The sun's shadow cascades: splits, the light basis, the snapped boxes and
// the cases that cannot build a cascade.
#include "WorldTestFixture.h"

#include "console/definitions/RendererVars.h"
#include "core/Frustum.h"
#include "world/EntityCamera.h"

#include <cmath>
#include <set>

namespace
{
// Feeds the world's cascade computation from console variables, the camera and the fake scene
// renderer, then reads back one matrix and one radius per cascade. The inputs have to be in place
// and the camera's view refreshed before UpdateSunCascades runs, since the tests read the stored
// results and not the inputs. The split test passes its range directly and needs no camera. The
// console variables are globals shared between tests, so TearDown puts back the values the other
// tests rely on.
class CascadesTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        world->CreateCamera();
        camera = world->GetCamera();
        camera->UpdateView();
    }
    void TearDown() override
    {
        r_shadows_csm_split_factor.SetFloat(0.8f);
        r_shadows_csm_force_shadow_range.SetFloat(0.0f);
        r_shadows_csm_z_min_offset.SetFloat(2000.0f);
        WorldTest::TearDown();
    }
    // Moves the camera and recomputes the cascades.
    void MoveCamera(const Vec3& position)
    {
        camera->SetLocalPosition(position);
        camera->UpdateView();
        world->UpdateSunCascades();
    }

    // Borrowed from the world in SetUp; the fixture never deletes it.
    CEntityCamera* camera = nullptr;
};

// The comparison is exact: a cascade that was not built has to hold the identity itself, not
// something close to it.
bool IsIdentity(const Matrix44& m) { return m == Matrix44::Identity(); }
} // namespace

TEST_F(CascadesTest, SplitsRunFromLinearToLogarithmic)
{
    float splits[4];
    // Factor 0 is the linear end: the range 301 - 1 = 300 is cut into three equal parts. Splits
    // are distances from the near plane, so they start at 0 and end at 300, not at 1 and 301.
    r_shadows_csm_split_factor.SetFloat(0.0f);
    world->ComputeCascadeSplits(1.0f, 301.0f, splits);
    EXPECT_FLOAT_EQ(splits[0], 0.0f);
    EXPECT_NEAR(splits[1], 100.0f, 1e-3f);
    EXPECT_NEAR(splits[2], 200.0f, 1e-3f);
    EXPECT_FLOAT_EQ(splits[3], 300.0f);

    r_shadows_csm_split_factor.SetFloat(1.0f);
    world->ComputeCascadeSplits(1.0f, 301.0f, splits);
    // The logarithmic split is near * (far / near)^(i / 3) - near. With near 1 and far 301 that
    // gives about 5.7 and 43.9, far closer to the camera than 100 and 200.
    EXPECT_NEAR(splits[1], std::pow(301.0f, 1.0f / 3.0f) - 1.0f, 1e-3f);
    EXPECT_NEAR(splits[2], std::pow(301.0f, 2.0f / 3.0f) - 1.0f, 1e-2f);
}

TEST_F(CascadesTest, CascadesMapTheirSlicesIntoTheShadowClipBox)
{
    camera->SetLocalTransform(Vec3(10, -4, 3), Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.7f));
    camera->UpdateView();
    world->UpdateSunCascades();
    float splits[4];
    // These must be the bounds the cascades were built with; the forced range is 0 here, so the
    // scene's range counts.
    world->ComputeCascadeSplits(camera->GetNear(), camera->GetNear() + fixture.sceneRenderer.shadowRange, splits);
    const Matrix44& cameraWorld = Transforms().GetWorldMatrix(camera->GetTransformNode());
    for (int i = 0; i < CWorld::kCascadeCount; ++i)
    {
        const float radius = world->GetCascadeRadius(i);
        ASSERT_GT(radius, 0.0f) << i;
        // Every corner of the slice lands inside the cascade's clip box.
        Vec3 corners[CFrustum::kCornerCount];
        CFrustum::GetSliceCorners(corners, camera->GetInverseProjection(0, CEntityCamera::EYE_MONO), splits[i],
                                  splits[i + 1]);
        for (const Vec3& corner : corners)
        {
            // The slice corners are in camera space, so they pass through the camera's world
            // matrix before the cascade's.
            const Vec3 clip = world->GetCascadeMatrix(i).TransformPoint(cameraWorld.TransformPoint(corner));
            // Snapping moves the box by less than a texel (2 / 1024 of it).
            EXPECT_LE(std::fabs(clip.x), 1.0f + 0.005f) << i;
            EXPECT_LE(std::fabs(clip.y), 1.0f + 0.005f) << i;
            EXPECT_GE(clip.z, 0.0f) << i;
            EXPECT_LE(clip.z, 1.0f) << i;
        }
    }
    EXPECT_LT(world->GetCascadeRadius(0), world->GetCascadeRadius(2));
}

TEST_F(CascadesTest, SunsAlongAnAxisGiveAValidBasis)
{
    // Crossing the light direction with a parallel helper axis gives a zero vector, which is why
    // suns along the axes matter. The last sun is slanted and not of unit length.
    const Vec3 suns[] = {Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0, -1, 0), Vec3(0.3f, 0.2f, -1)};
    for (const Vec3& sun : suns)
    {
        fixture.sceneRenderer.sun = sun;
        world->UpdateSunCascades();
        const Matrix44& m = world->GetCascadeMatrix(0);
        ASSERT_FALSE(IsIdentity(m));
        // The rotation's columns are orthogonal: the cascade only scales them.
        const Vec3 c0(m.m[0][0], m.m[1][0], m.m[2][0]);
        const Vec3 c1(m.m[0][1], m.m[1][1], m.m[2][1]);
        const Vec3 c2(m.m[0][2], m.m[1][2], m.m[2][2]);
        EXPECT_NEAR(Dot(c0, c1), 0.0f, 1e-6f);
        EXPECT_NEAR(Dot(c0, c2), 0.0f, 1e-6f);
        EXPECT_NEAR(Dot(c1, c2), 0.0f, 1e-6f);
        // Depth runs along the light axis, toward the sun.
        Vec3 sunward = -sun;
        sunward.Normalise();
        // c2 still carries the depth scale, so it is divided by its length. A result of -1 would
        // mean depth running away from the sun.
        EXPECT_NEAR(Dot(c2, sunward) / c2.Length(), 1.0f, 1e-5f);
    }
}

TEST_F(CascadesTest, SnappedBoxesHoldStillUnderSubTexelMoves)
{
    fixture.sceneRenderer.sun = Vec3(0, 0, -1);
    MoveCamera(Vec3(3.0f, 2.0f, 5.0f));
    // A cascade's box is two radii wide and covers half the shadow map's side, so a 2048 map gives
    // it 1024 texels.
    const float texel = 2.0f * world->GetCascadeRadius(0) / float(fixture.sceneRenderer.shadowMapSize / 2);
    // The snapped light-space centre of cascade 0: the box's offset over its
    // scale (each light axis is a unit column times the scale).
    const auto centre = [this]() {
        const Matrix44& m = world->GetCascadeMatrix(0);
        const Vec3 c0(m.m[0][0], m.m[1][0], m.m[2][0]);
        const Vec3 c1(m.m[0][1], m.m[1][1], m.m[2][1]);
        return Vec2(-m.m[3][0] / c0.Length(), -m.m[3][1] / c1.Length());
    };
    // Half a texel of motion in twentieths: the box moves at most once, by
    // one texel, and always sits on the texel grid.
    std::set<std::pair<float, float>> seen;
    for (int step = 0; step <= 10; ++step)
    {
        MoveCamera(Vec3(3.0f + texel * 0.05f * float(step), 2.0f + texel * 0.05f * float(step), 5.0f));
        const Vec2 c = centre();
        EXPECT_NEAR(c.x / texel, std::round(c.x / texel), 1e-2f);
        EXPECT_NEAR(c.y / texel, std::round(c.y / texel), 1e-2f);
        // Rounding to whole texels keeps float noise from counting as a new position.
        seen.insert({std::round(c.x / texel), std::round(c.y / texel)});
    }
    // Three positions are possible because x and y may cross a texel border at different steps,
    // for example (0, 0), (1, 0), (1, 1).
    ASSERT_LE(seen.size(), 3u);
    for (const auto& [x, y] : seen)
    {
        EXPECT_LE(std::fabs(x - seen.begin()->first), 1.0f);
        EXPECT_LE(std::fabs(y - seen.begin()->second), 1.0f);
    }
}

TEST_F(CascadesTest, ACascadeThatCannotBeBuiltIsTheIdentityWithRadiusZero)
{
    struct SCase
    {
        const char* what;
        float sceneRange;
        float forcedRange;
        // A size of 1 halves to 0 in integer division, which leaves a cascade no texels to snap
        // to.
        uint32_t shadowMap;
        float depthExtent;
        bool built;
    };
    const SCase cases[] = {
        {"working", 100.0f, 0.0f, 2048, 2000.0f, true},
        {"no shadow range", 0.0f, 0.0f, 2048, 2000.0f, false},
        {"forced range below the threshold", 0.0f, 0.0001f, 2048, 2000.0f, false},
        {"forced range above it", 0.0f, 0.0002f, 2048, 2000.0f, true},
        {"one-texel shadow map", 100.0f, 0.0f, 1, 2000.0f, false},
        {"no depth extent", 100.0f, 0.0f, 2048, 0.0f, false},
    };
    for (const SCase& c : cases)
    {
        // Each case sets all four inputs, so nothing carries over from the case before.
        fixture.sceneRenderer.shadowRange = c.sceneRange;
        fixture.sceneRenderer.shadowMapSize = c.shadowMap;
        r_shadows_csm_force_shadow_range.SetFloat(c.forcedRange);
        r_shadows_csm_z_min_offset.SetFloat(c.depthExtent);
        world->UpdateSunCascades();
        for (int i = 0; i < CWorld::kCascadeCount; ++i)
        {
            const Matrix44& m = world->GetCascadeMatrix(i);
            // A matrix holding NaN also differs from the identity and would pass for a built one
            // below, so finiteness is checked separately.
            for (const auto& row : m.m)
                for (float v : row)
                    EXPECT_TRUE(std::isfinite(v)) << c.what;
            EXPECT_EQ(!IsIdentity(m), c.built) << c.what << " cascade " << i;
            EXPECT_EQ(world->GetCascadeRadius(i) > 0.0f, c.built) << c.what << " cascade " << i;
        }
    }
}
