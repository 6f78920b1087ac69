// The camera: projections, screen conversions, field of view, mirror,
// dissolve factors, fade, sky anchor and skeletons.
#include "WorldTestFixture.h"

#include "console/definitions/RendererVars.h"
#include "core/MathConstants.h"
#include "world/EntityCamera.h"

#include <cmath>
#include <functional>

namespace
{
constexpr float kDeg = 0.017453292f;

// Tests place the camera or set console variables, call an update and read the resulting matrices,
// angles or records. Matrices are compared with values worked out by hand or with those of a
// second camera. The renderer, menus, frame and drawing fakes in fixture stand for the
// surroundings.
class CameraTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        world->CreateCamera();
        camera = world->GetCamera();
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        // The variables are global and outlive a test. Without this reset, a value such as the
        // 5000 given to r_weapon_fov would still be there for the next one.
        for (CVar* v : {&r_fov, &r_weapon_fov, &r_menu_fov, &r_nearZ, &r_farZ, &r_stereo_enable, &r_stereo_separation,
                        &r_stereo_eye_separation, &r_stereo_convergence, &r_draw_mirror})
            v->SetString(v->GetDefault());
    }
    // The camera at position, looking along its own -z.
    void Place(const Vec3& position, const Quaternion& rotation = Quaternion())
    {
        // The transform alone does not refresh the view matrices, so the update has to follow it
        // before anything is read from them.
        camera->SetLocalTransform(position, rotation);
        camera->UpdateView();
    }

    CEntityCamera* camera = nullptr;
};
} // namespace

TEST_F(CameraTest, TheWorldMakesAnAttachedCameraAtItsStartingPlace)
{
    EXPECT_TRUE(camera->IsAttached());
    EXPECT_NE(camera->GetListPosition(WL_RENDERABLES), -1);
    EXPECT_NE(camera->GetSkyAnchor(), CEntity::NO_NODE);
    camera->UpdateView();
    EXPECT_EQ(camera->GetWorldPosition(), Vec3(30, 10, 5));
    EXPECT_EQ(camera->GetCameraPosition(), Vec3(30, 10, 5));
    // One view update reports one position to the sectors.
    ASSERT_EQ(fixture.sectors.cameraPositions.size(), 1u);
    EXPECT_EQ(fixture.sectors.cameraPositions[0], Vec3(30, 10, 5));
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.1f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 3000.0f);

    // The variables' hooks follow the camera's life.
    r_fov.SetInt(70);
    EXPECT_FLOAT_EQ(camera->GetFovValue(0), 70 * kDeg);
    const uint32_t id = camera->GetId();
    world->DestroyCamera();
    EXPECT_EQ(world->GetCamera(), nullptr);
    EXPECT_EQ(world->GetEntity(id), nullptr);
    // The variable changes while the destroyed camera may still be waiting for deletion, and must
    // no longer reach it. The second DestroyCamera below finds no camera and has to do nothing.
    r_fov.SetInt(80);
    world->DeletePendingObjects();
    world->DestroyCamera();
}

TEST_F(CameraTest, ProjectionsPerViewAndEye)
{
    fixture.renderer.width = 1600;
    fixture.renderer.height = 900;
    camera->UpdateView();
    for (int view = 0; view < 2; ++view)
    {
        // The scale is the cotangent of half the vertical angle. At 65 degrees c is about 1.57,
        // and on a 1600 by 900 screen the horizontal scale is 0.5625 of that, about 0.883.
        const float c = 1.0f / std::tan(camera->GetFovValue(view) / 2);
        const Matrix44& p = camera->GetProjection(view, CEntityCamera::EYE_MONO);
        EXPECT_FLOAT_EQ(p.m[0][0], c * 900.0f / 1600.0f);
        EXPECT_FLOAT_EQ(p.m[1][1], c);
        // These two depth terms, divided by w = -z, put the near plane at depth 0 and the far
        // plane at 1. A point at z = -0.1 gives 0.1 * 3000 / 2999.9 minus the same amount, which
        // is 0.
        EXPECT_FLOAT_EQ(p.m[2][2], 3000.0f / (0.1f - 3000.0f));
        EXPECT_FLOAT_EQ(p.m[2][3], -1.0f);
        EXPECT_FLOAT_EQ(p.m[3][2], 0.1f * 3000.0f / (0.1f - 3000.0f));
        // Without stereo the three eyes agree.
        EXPECT_EQ(camera->GetProjection(view, CEntityCamera::EYE_LEFT), p);
        EXPECT_EQ(camera->GetProjection(view, CEntityCamera::EYE_RIGHT), p);
        ExpectNear(MatrixMultiply(p, camera->GetInverseProjection(view, CEntityCamera::EYE_MONO)), Matrix44::Identity());
    }
    EXPECT_FLOAT_EQ(camera->GetFovValue(1), 50 * kDeg);

    // Stereo: the eyes shift apart by the separation.
    r_stereo_enable.SetInt(1);
    r_stereo_separation.SetFloat(2.0f);
    r_stereo_eye_separation.SetFloat(0.05f);
    camera->UpdateView();
    ASSERT_TRUE(camera->IsStereoEnabled());
    // The shift is the product of the two separations, 2.0 * 0.05.
    const float s = 0.1f;
    EXPECT_FLOAT_EQ(camera->GetStereoSeparation(), s);
    EXPECT_FLOAT_EQ(camera->GetProjection(0, CEntityCamera::EYE_LEFT).m[2][0], s);
    EXPECT_FLOAT_EQ(camera->GetProjection(0, CEntityCamera::EYE_RIGHT).m[2][0], -s);
    // This term sets the depth at which both eyes agree: for the right eye at z = -0.35, -0.35 *
    // -0.1 - 0.035 = 0. Nearer and farther points are shifted in opposite directions.
    EXPECT_FLOAT_EQ(camera->GetProjection(0, CEntityCamera::EYE_RIGHT).m[3][0], -s * 0.35f);
    EXPECT_FLOAT_EQ(camera->GetProjection(0, CEntityCamera::EYE_MONO).m[2][0], 0.0f);

    // A convergence of 0 keeps stereo off.
    r_stereo_convergence.SetFloat(0.0f);
    camera->UpdateView();
    EXPECT_FALSE(camera->IsStereoEnabled());
    EXPECT_EQ(camera->GetStereoSeparation(), 0.0f);
}

TEST_F(CameraTest, StereoShiftAtDepths)
{
    r_stereo_enable.SetInt(1);
    r_stereo_separation.SetFloat(1.0f);
    r_stereo_eye_separation.SetFloat(0.2f);
    r_stereo_convergence.SetFloat(4.0f);
    camera->UpdateView();
    const float s = 0.2f;
    // In front of the convergence depth the formula would turn negative, 1 - 4 / 2 = -1 at this
    // depth, but the answer is held at 0.
    EXPECT_FLOAT_EQ(camera->GetStereoShift(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetStereoShift(4.0f), 0.0f);
    // The expected divisor is 100 although the depth is 200: 0.2 * (1 - 0.04) = 0.192, where the
    // full depth would give 0.196.
    EXPECT_FLOAT_EQ(camera->GetStereoShift(200.0f), s * (1.0f - 4.0f / 100.0f));
    EXPECT_FLOAT_EQ(camera->GetStereoShift(0.05f), 0.0f);
    r_stereo_enable.SetInt(0);
    camera->UpdateView();
    EXPECT_EQ(camera->GetStereoShift(200.0f), 0.0f);
}

TEST_F(CameraTest, ScreenAndSpaceMeetAtTheCentreAndCorners)
{
    // Looking down -y after a quarter turn about x.
    Place(Vec3(3, 4, 5), Quaternion::FromAxisAngle(Vec3(1, 0, 0), -kPi / 2));
    const Vec3 axis = camera->GetWorldOrientation().Rotate(Vec3(0, 0, -1));
    Vec3 screen;
    ASSERT_TRUE(camera->ProjectPointToScreen(Vec3(3, 4, 5) + axis * 10.0f, screen));
    EXPECT_NEAR(screen.x, 640.0f, 1e-2f);
    EXPECT_NEAR(screen.y, 360.0f, 1e-2f);

    Vec3 nearPoint, farPoint;
    camera->ScreenToSpace(Vec2(640, 360), nearPoint, farPoint);
    ExpectNear(nearPoint, Vec3(3, 4, 5) + axis * 0.1f, 1e-3f);
    // The far plane's depth is ill-conditioned in single precision.
    ExpectNear(farPoint, Vec3(3, 4, 5) + axis * 3000.0f, 20.0f);

    // Corners go round trip (ScreenToSpace counts y from the top, the
    // projection from the bottom).
    const Vec2 corners[] = {Vec2(0, 0), Vec2(1280, 0), Vec2(0, 720), Vec2(1280, 720), Vec2(100, 650)};
    for (const Vec2& corner : corners)
    {
        camera->ScreenToSpace(corner, nearPoint, farPoint);
        // Every point on the line through the near and far points falls on the same pixel, so the
        // middle serves as a test point and avoids the imprecise far end.
        ASSERT_TRUE(camera->ProjectPointToScreen((nearPoint + farPoint) * 0.5f, screen));
        EXPECT_NEAR(screen.x, corner.x, 0.05f);
        // The two calls count y in opposite directions: the corner (100, 650) comes back as (100,
        // 70).
        EXPECT_NEAR(screen.y, 720.0f - corner.y, 0.05f);
    }
}

TEST_F(CameraTest, PointsBehindTheCameraDoNotProject)
{
    Place(Vec3(0, 0, 0));
    Vec3 screen(7, 8, 9);
    EXPECT_FALSE(camera->ProjectPointToScreen(Vec3(0, 0, 5), screen));
    // This point lies in the camera's own plane, where w is 0 and the perspective division has no
    // result. A refusal leaves the caller's vector as it was, which the odd starting values show.
    EXPECT_FALSE(camera->ProjectPointToScreen(Vec3(1, 1, 0), screen));
    EXPECT_EQ(screen, Vec3(7, 8, 9));
    EXPECT_TRUE(camera->ProjectPointToScreen(Vec3(0, 0, -5), screen));
}

TEST_F(CameraTest, AnUnknownBackBufferSizeTakesTheCameraAspect)
{
    fixture.renderer.width = 0;
    fixture.renderer.height = 0;
    camera->UpdateView();
    const Matrix44& p = camera->GetProjection(0, CEntityCamera::EYE_MONO);
    // With no usable size the projection falls back to 16:9 rather than dividing by 0.
    EXPECT_FLOAT_EQ(p.m[0][0], p.m[1][1] * 9.0f / 16.0f);
    Vec3 nearPoint, farPoint;
    camera->ScreenToSpace(Vec2(10, 10), nearPoint, farPoint);
    // A division by the zero width or height would show up here as an infinity or a NaN.
    EXPECT_TRUE(std::isfinite(nearPoint.x) && std::isfinite(farPoint.z));
}

namespace
{
// The setup function changes a fresh camera and the fakes. The two angles are then what GetFov
// must answer for view 0, the world, and view 1, the weapon.
struct SFovCase
{
    const char* name;
    std::function<void(CEntityCamera&, CWorldFixture&)> setup;
    float world;   // degrees, as GetFov answers
    float weapon;  // degrees
    bool weaponInFront;
};
} // namespace

TEST_F(CameraTest, FieldOfViewRules)
{
    // The defaults are 65 and 50 degrees, and multipliers scale them: 65 * 1.2 = 78 and 50 * 0.5 =
    // 25. Blending moves the weapon's angle towards the world's, so one half gives 50 + 15 * 0.5 =
    // 57.5. A blend of 0.995 already counts as full and gives 65 instead of 64.925, and the weapon
    // is then no longer drawn in front. The last rows hold the angles between 1 and 179 degrees
    // and treat a NaN multiplier as 1.
    const SFovCase cases[] = {
        {"defaults", [](CEntityCamera&, CWorldFixture&) {}, 65, 50, true},
        {"multipliers", [](CEntityCamera& c, CWorldFixture&) { c.SetFOVmult(1.2f, 0.5f); }, 78, 25, true},
        {"full weapon blend", [](CEntityCamera& c, CWorldFixture&) { c.BlendWeaponFov(0.995f); }, 65, 65, false},
        {"half weapon blend", [](CEntityCamera& c, CWorldFixture&) { c.BlendWeaponFov(0.5f); }, 65, 57.5f, true},
        {"weapon never in front",
         [](CEntityCamera& c, CWorldFixture&) {
             // Being in front and the blended angle are independent: the weapon is kept out of the
             // front while its angle still blends, 50 + 15 * 0.2 = 53.
             c.SetForceDisableWeaponInFront(true);
             c.BlendWeaponFov(0.2f);
         },
         65, 53, false},
        {"animated view ignores r_fov",
         [](CEntityCamera& c, CWorldFixture&) {
             c.EnableAnimatedFOV(true);
             // The animated view shields the world's angle from r_fov, but r_weapon_fov still
             // applies to the weapon.
             r_fov.SetInt(80);
             r_weapon_fov.SetInt(60);
         },
         65, 60, true},
        {"cutscene angle", [](CEntityCamera& c, CWorldFixture&) {
             c.EnableAnimatedFOV(true);
             c.ApplyCutscene(0.0f, 40.0f);
         }, 40, 50, true},
        {"cutscene without angle", [](CEntityCamera& c, CWorldFixture&) {
             // An angle of -1 stands for none, so the view keeps its 65 degrees rather than taking
             // a negative one.
             c.EnableAnimatedFOV(true);
             c.ApplyCutscene(0.0f, -1.0f);
         }, 65, 50, true},
        {"menu over the world", [](CEntityCamera& c, CWorldFixture& f) {
             // The multipliers are set to show that a menu ignores them: both views take
             // r_menu_fov as it is.
             c.SetFOVmult(1.5f, 1.5f);
             r_menu_fov.SetInt(55);
             f.menus.drawLevel = 1;
         }, 55, 55, true},
        {"main menu", [](CEntityCamera& c, CWorldFixture& f) {
             c.EnableAnimatedFOV(true);
             r_menu_fov.SetInt(60);
             f.menus.inMainMenu = true;
         }, 60, 60, true},
        // The variables never clamp: every reader gets a usable angle.
        {"r_fov 0 reads as 1 degree", [](CEntityCamera&, CWorldFixture&) { r_fov.SetInt(0); }, 1, 50, true},
        {"r_weapon_fov beyond a half turn", [](CEntityCamera&, CWorldFixture&) { r_weapon_fov.SetInt(5000); }, 65, 179,
         true},
        {"a multiplier that is not a number", [](CEntityCamera& c, CWorldFixture&) { c.SetFOVmult(NAN, 1.0f); }, 65, 50,
         true},
    };
    for (const SFovCase& c : cases)
    {
        // A new world per case gives a camera without the multipliers, blends and flags of the
        // case before.
        world = fixture.MakeWorld();
        world->CreateCamera();
        CEntityCamera& cam = *world->GetCamera();
        c.setup(cam, fixture);
        EXPECT_NEAR(cam.GetFov(0, false), c.world * kDeg, 1e-5f) << c.name;
        EXPECT_NEAR(cam.GetFov(1, false), c.weapon * kDeg, 1e-5f) << c.name;
        EXPECT_EQ(cam.IsWeaponInFront(), c.weaponInFront) << c.name;
        // GetFov follows the setup directly, while the projection is built in UpdateView and would
        // otherwise be out of date.
        cam.UpdateView();
        const float cot = 1.0f / std::tan(c.world * kDeg / 2);
        EXPECT_NEAR(cam.GetProjection(0, CEntityCamera::EYE_MONO).m[1][1], cot, 1e-3f) << c.name;
        // Called by hand so that the variables return to their defaults between cases. The
        // framework calls it once more at the end, so it has to bear being repeated.
        TearDown();
        fixture.menus = CRecordingMenus();
    }
}

TEST_F(CameraTest, TheUnscaledProjectionIgnoresTheMultiplier)
{
    camera->SetFOVmult(2.0f, 1.0f);
    camera->UpdateView();
    EXPECT_FLOAT_EQ(camera->GetFovUnscaled(0), 65 * kDeg);
    Matrix44 unscaled;
    // The camera offers the unscaled projection as an inverse, so it is inverted back to read its
    // scale. The expected value is about 1.57; with the multiplier let in, the angle would be 130
    // degrees and the scale about 0.47.
    MatrixInverse(camera->GetInverseUnscaledProjection(0, CEntityCamera::EYE_MONO), unscaled);
    EXPECT_NEAR(unscaled.m[1][1], 1.0f / std::tan(65 * kDeg / 2), 1e-3f);
    EXPECT_FLOAT_EQ(camera->GetFOVmult(), 2.0f);
}

TEST_F(CameraTest, MirrorMatricesReflectTheView)
{
    Place(Vec3(1, 2, 5), Quaternion::FromAxisAngle(Vec3(0, 1, 0), 0.3f));
    camera->UpdateMirrorView();
    // No active mirror: the matrices keep their values.
    EXPECT_EQ(camera->GetMirroredView(), Matrix44::Identity());

    CTestMirror* mirror = new CTestMirror(*world, Vec4(0, 0, 1, -1));  // the plane z = 1
    world->SetGlobalMirror(mirror, true, true);
    world->BlendMirror(0.0f);
    camera->UpdateMirrorView();
    // A point seen in the mirror is its reflection seen directly, with y negated.
    const Vec3 point(4, -3, 7);
    // Reflection in the plane z = 1 sends z to 2 - z, so 7 becomes -5 and the other two
    // coordinates stay.
    const Vec3 reflected(4, -3, 2 * 1 - 7);
    const Vec3 mirrored = camera->GetMirroredView().TransformPoint(point);
    const Vec3 direct = camera->GetView().TransformPoint(reflected);
    // A reflection reverses handedness, and negating y reverses it once more, so triangles keep
    // their winding in the mirrored view.
    ExpectNear(mirrored, Vec3(direct.x, -direct.y, direct.z));
    ExpectNear(MatrixMultiply(camera->GetMirroredView(), camera->GetInverseMirroredView()), Matrix44::Identity());
    EXPECT_EQ(camera->GetMirrorProjection(), camera->GetProjection(0, CEntityCamera::EYE_MONO));
    ExpectNear(MatrixMultiply(camera->GetMirroredViewProjection(), camera->GetInverseMirroredViewProjection()),
               Matrix44::Identity(), 1e-3f);

    // r_draw_mirror lets an unforced mirror work too.
    world->SetGlobalMirror(mirror, true, false);
    EXPECT_FALSE(world->IsMirrorActive());
    // The variable is read when IsMirrorActive is asked; no camera update is needed in between.
    r_draw_mirror.SetInt(1);
    EXPECT_TRUE(world->IsMirrorActive());
}

TEST_F(CameraTest, DissolveFactorsScaleWithTheFieldOfView)
{
    // The factor is half the cotangent of half the angle, after scaling the angle by the field of
    // view over 65. One degree gives about 57.3 at 65 degrees and about 41.4 at 90.
    auto expected = [](float angle, float fovDegrees) {
        return 0.5f / std::tan(angle * kDeg * 0.5f * fovDegrees * (1.0f / 65.0f));
    };
    camera->UpdateDissolveFactors();
    const float angles[] = {1.0f, 4.0f, 3.0f, 1.0f, 0.0001f, 7.0f};
    // Ratios are compared because the values run from about 8 for 7 degrees to over 500000 for
    // 0.0001, which no single absolute tolerance would suit.
    for (int i = 0; i < CEntityCamera::DISSOLVE_FACTORS; ++i)
        EXPECT_NEAR(camera->GetDissolveFactor(i) / expected(angles[i], 65.0f), 1.0f, 1e-3f) << i;
    r_fov.SetInt(90);
    camera->UpdateDissolveFactors();
    EXPECT_NEAR(camera->GetDissolveFactor(0) / expected(1.0f, 90.0f), 1.0f, 1e-3f);
}

TEST_F(CameraTest, FadeAlphaAndItsConsumption)
{
    struct SCase
    {
        int32_t channel;
        float amount;
        int rects;
        uint32_t alpha;
    };
    // Amounts are capped at 1 and scaled to 255 with rounding: 1.5 gives 255, 0.5 gives 127.5 and
    // so 128, and 0.2 gives 51. An amount of 0 draws nothing, and the channels 4 and -1, outside 0
    // to 3, are ignored.
    const SCase cases[] = {{0, 1.5f, 1, 255}, {1, 0.5f, 1, 128}, {3, 1.0f, 1, 255}, {2, 0.2f, 1, 51},
                           {0, 0.0f, 0, 0},   {4, 1.0f, 0, 0},   {-1, 1.0f, 0, 0}};
    for (const SCase& c : cases)
    {
        fixture.drawing.rects.clear();
        camera->SetFade(c.channel, c.amount);
        camera->DrawFade();
        ASSERT_EQ(int(fixture.drawing.rects.size()), c.rects) << c.channel << " " << c.amount;
        if (c.rects == 1)
        {
            const CRecordingDrawing::SRect& rect = fixture.drawing.rects[0];
            // The rectangle is black, with its strength in the top byte alone.
            EXPECT_EQ(rect.colour, c.alpha << 24);
            EXPECT_EQ(rect.renderList, CEntityCamera::FADE_RENDER_LIST);
            EXPECT_EQ(rect.corner, Vec2(0, 0));
            EXPECT_EQ(rect.opposite, Vec2(1280, 720));
        }
        // Consumed: the next frame draws nothing.
        camera->DrawFade();
        // The list was not cleared after the first call, so an unchanged size shows that the
        // second one added nothing.
        EXPECT_EQ(int(fixture.drawing.rects.size()), c.rects);
    }
    // Not drawn over a cutscene video, but consumed all the same.
    fixture.menus.cutsceneState = 1;
    camera->SetFade(0, 1.0f);
    camera->DrawFade();
    EXPECT_EQ(camera->GetFade(0), 0.0f);
    // A cutscene's fade value reaches channel 0.
    camera->ApplyCutscene(50.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetFade(0), 0.5f);
    // Cutscene values are percentages: 50 gives 0.5. A value this close to full is taken as full,
    // since 0.995 would let a trace of the picture through.
    camera->ApplyCutscene(99.5f, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetFade(0), 1.0f);

    camera->RequestClearSurroundMonitors();
    // The request is passed on by the first DrawFade and forgotten, so two frames lead to one
    // clear.
    camera->DrawFade();
    camera->DrawFade();
    EXPECT_EQ(fixture.frame.clearSurroundRequests, 1);
}

TEST_F(CameraTest, TheSkyFollowsThePositionNeverTheRotation)
{
    CTestEntity* sky = NewEntity();
    camera->ParentSkyboxToCamera(*sky, true);
    Place(Vec3(5, 6, 7), Quaternion::FromAxisAngle(Vec3(0, 0, 1), 1.0f));
    // With the flag set the sky follows x and y and its z stays at 0 although the camera is at 7.
    // With the flag clear, further down, all three coordinates follow.
    EXPECT_EQ(sky->GetWorldPosition(), Vec3(5, 6, 0));
    EXPECT_EQ(sky->GetWorldOrientation(), Quaternion());
    // The same sky is parented again with the other flag, without being released first.
    camera->ParentSkyboxToCamera(*sky, false);
    Place(Vec3(1, 2, 3));
    EXPECT_EQ(sky->GetWorldPosition(), Vec3(1, 2, 3));
    camera->UnparentSkyboxFromCamera(*sky);
    EXPECT_EQ(sky->GetParentEntity(), nullptr);
    // The link exists twice, between the entities and between their transform nodes, and
    // unparenting has to undo both.
    EXPECT_EQ(Transforms().GetParent(sky->GetTransformNode()), CTransformManager::NO_NODE);
    // An unattached entity is refused quietly.
    CTestEntity* loose = NewEntity(false);
    camera->ParentSkyboxToCamera(*loose, true);
    EXPECT_EQ(loose->GetTransformNode(), CEntity::NO_NODE);
}

TEST_F(CameraTest, CorrectedSkeletonsFollowEachViewUpdate)
{
    CFakeSkeleton a, b;
    camera->AddFovCorrectedSkeleton(&a);
    camera->AddFovCorrectedSkeleton(&a);
    camera->AddFovCorrectedSkeleton(&b);
    EXPECT_EQ(camera->GetFovCorrectedSkeletonCount(), 2u);
    camera->UpdateView();
    // Adding the skeleton twice must not update it twice in a frame.
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);
    camera->RemoveFovCorrectedSkeleton(&a);
    camera->UpdateView();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 2);
}

TEST_F(CameraTest, TheFrameRecordGetsTheCameraOnTheFirstPass)
{
    Place(Vec3(1, 1, 1));
    // The second argument decides: 2 leaves the frame record alone and 3, which differs in bit 0,
    // fills it. This keeps the record from being written again for later passes.
    camera->SubmitRenderItem(0, 2, AABB());
    EXPECT_EQ(fixture.frame.cameraWrites, 0);
    camera->SubmitRenderItem(0, 3, AABB());
    ASSERT_EQ(fixture.frame.cameraWrites, 1);
    EXPECT_EQ(fixture.frame.camera.view, camera->GetView());
    EXPECT_EQ(fixture.frame.camera.viewProjection[1][2], camera->GetViewProjection(1, CEntityCamera::EYE_MONO));
    EXPECT_FLOAT_EQ(fixture.frame.camera.fov[1], 50 * kDeg);
    EXPECT_TRUE(fixture.frame.camera.weaponInFront);
    EXPECT_FLOAT_EQ(fixture.frame.camera.nearZ, 0.1f);
}

// A still camera keeps its last projections; any change of what they are
// made from gives the matrices a camera made afresh in the same state has.
TEST_F(CameraTest, ProjectionsFollowEveryChangeOfWhatTheyAreMadeFrom)
{
    struct SPose
    {
        Vec3 position{30, 10, 5};
        Quaternion rotation;
    };
    const struct
    {
        const char* what;
        std::function<void(SPose&, CWorldFixture&)> change;
    } cases[] = {
        {"the position", [](SPose& pose, CWorldFixture&) { pose.position.x += 2.0f; }},
        {"the rotation", [](SPose& pose, CWorldFixture&) { pose.rotation = Quaternion(0.9238795f, 0.0f, 0.0f, 0.38268343f); }},
        {"the field of view", [](SPose&, CWorldFixture&) { r_fov.SetInt(75); }},
        {"the weapon's field of view", [](SPose&, CWorldFixture&) { r_weapon_fov.SetInt(40); }},
        {"the near plane", [](SPose&, CWorldFixture&) { r_nearZ.SetFloat(0.5f); }},
        {"the far plane", [](SPose&, CWorldFixture&) { r_farZ.SetFloat(900.0f); }},
        {"stereo",
         [](SPose&, CWorldFixture&) {
             r_stereo_enable.SetInt(1);
             r_stereo_separation.SetFloat(2.0f);
             r_stereo_eye_separation.SetFloat(0.05f);
         }},
        {"the screen's shape", [](SPose&, CWorldFixture& f) { f.renderer.width = 1280; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        fixture.renderer.width = 1600;
        fixture.renderer.height = 900;
        SPose pose;
        // The second call repeats the first with nothing changed, so the camera has settled on its
        // kept projections before the change. A change that it fails to notice would then leave
        // old matrices behind.
        Place(pose.position, pose.rotation);
        Place(pose.position, pose.rotation);
        c.change(pose, fixture);
        Place(pose.position, pose.rotation);
        Matrix44 kept[5][2][CEntityCamera::EYE_COUNT];
        // The array is taken by reference so that its size stays part of the type. The same
        // function reads both cameras, so the two sets are filled in the same order.
        const auto read = [](CEntityCamera& from, Matrix44 (&out)[5][2][CEntityCamera::EYE_COUNT]) {
            for (int view = 0; view < 2; ++view)
                for (int eye = 0; eye < CEntityCamera::EYE_COUNT; ++eye)
                {
                    out[0][view][eye] = from.GetProjection(view, eye);
                    out[1][view][eye] = from.GetViewProjection(view, eye);
                    out[2][view][eye] = from.GetInverseProjection(view, eye);
                    out[3][view][eye] = from.GetInverseUnscaledProjection(view, eye);
                    out[4][view][eye] = from.GetInverseViewProjection(view, eye);
                }
        };
        read(*camera, kept);
        // The new camera is made in the same world with the variables still changed, so both
        // cameras work from the same inputs. It has no earlier matrices to keep and must compute
        // them.
        world->DestroyCamera();
        world->DeletePendingObjects();
        world->CreateCamera();
        camera = world->GetCamera();
        ASSERT_NE(camera, nullptr);
        Place(pose.position, pose.rotation);
        Matrix44 fresh[5][2][CEntityCamera::EYE_COUNT];
        read(*camera, fresh);
        // The comparison is exact: the same inputs through the same arithmetic give the same bits,
        // and a tolerance could hide a matrix that is slightly out of date.
        for (int kind = 0; kind < 5; ++kind)
            for (int view = 0; view < 2; ++view)
                for (int eye = 0; eye < CEntityCamera::EYE_COUNT; ++eye)
                    EXPECT_EQ(kept[kind][view][eye], fresh[kind][view][eye])
                        << "matrix " << kind << " view " << view << " eye " << eye;
    }
}
