// The flare entity: its fades, flare source, lens-flare reference, flicker
// and bounds, and its volumetric beam.
#include "EffectRig.h"

#include "console/definitions/RendererVars.h"
#include "entities/EntityFlare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using SBeamVertex = CEntityFlare::SBeamVertex;

// A flare at position, its node's transform computed.
CEntityFlare* MakeFlare(CEffectRig& rig, const Vec3& position, const Quaternion& rotation = Quaternion())
{
    // Builds an attached flare whose world transform is current, since fades, bounds and the beam
    // are computed from it without a world update in between.
    CEntityFlare* f = CEntityFlare::CreateFlare(*rig.world, rig.context, 0, -1.0f);
    f->SetLocalTransform(position, rotation);
    rig.world->GetTransformManager().UpdateIfDirty(f->GetTransformNode());
    return f;
}

} // namespace

// A fade band is stored as its start and a scale, the reciprocal of its width, so that a fade
// needs only a subtraction and a multiplication. A band too narrow to divide by gets a limited
// scale or 0, depending on the setter.
TEST(FlareSetters, BandsAndDegenerateBands)
{
    CEffectRig rig;
    CEntityFlare* f = MakeFlare(rig, Vec3());
    EXPECT_FLOAT_EQ(f->GetFarScale(), 0.02f) << "the default far scale is positive";
    // Both bands are 0.05 wide, which would give 20. The width is taken as at least 0.1, so the
    // scale stops at 10. The far scale is negative because the flare fades out with distance
    // there.
    f->SetDistanceParams(10.0f, 10.05f, 100.0f, 100.05f);
    EXPECT_FLOAT_EQ(f->GetNearScale(), 10.0f);
    EXPECT_FLOAT_EQ(f->GetFarScale(), -10.0f);
    f->SetDistanceParams(1.0f, 3.0f, 50.0f, 60.0f);
    EXPECT_FLOAT_EQ(f->GetNearScale(), 0.5f);
    EXPECT_FLOAT_EQ(f->GetFarScale(), -0.1f);
    f->SetAngleParams(30.0f, 30.0f);
    EXPECT_EQ(f->GetAngleScale(), 0.0f) << "equal angles: no angular fade";
    // The angles come in degrees but the scale is per radian: 90 degrees is 1.5708, so the scale
    // is 1 / 1.5708.
    f->SetAngleParams(0.0f, 90.0f);
    EXPECT_NEAR(f->GetAngleScale(), 1.0f / 1.5707964f, 1e-5f);
    f->SetScreenCenterOffParams(0.5f, 0.5f);
    EXPECT_EQ(f->GetScreenScale(), 0.0f);
    f->SetScreenCenterOffParams(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(f->GetScreenScale(), 2.0f);
    // A speed of exactly 1 is turned into 100, while 0.99 just below it is kept as given.
    f->SetOcclusionFadeSpeed(1.0f);
    EXPECT_EQ(f->GetFadeSpeed(), 100.0f);
    f->SetOcclusionFadeSpeed(0.99f);
    EXPECT_FLOAT_EQ(f->GetFadeSpeed(), 0.99f);
    // The factor is one over the square of the softness: 0.5 gives 4. A value as small as 0.00005
    // gives 0, which means no softness, where the formula would give a huge number.
    f->SetParams(1, 1, 0, 0, true, 0.5f, 0);
    EXPECT_FLOAT_EQ(f->GetSoftDepthFactor(), 4.0f);
    f->SetParams(1, 1, 0, 0, true, 0.00005f, 0);
    EXPECT_EQ(f->GetSoftDepthFactor(), 0.0f);
    // Neither an empty near band (2 to 2) nor a reversed far band (10 to 5) may divide by zero or
    // flip the sign; both end at the limit of 10.
    f->SetVolumetricDistanceParams(2.0f, 2.0f, 10.0f, 5.0f);
    EXPECT_FLOAT_EQ(f->GetBeamNearScale(), 10.0f);
    EXPECT_FLOAT_EQ(f->GetBeamFarScale(), -10.0f);
    const uint32_t id = f->GetFlareId();
    CEntityFlare* g = MakeFlare(rig, Vec3());
    EXPECT_EQ(g->GetFlareId(), id + 1) << "ids from one counter";
    Remove(rig, *f);
    Remove(rig, *g);
}

TEST(FlareSource, DefaultFarFadeAndTheThreshold)
{
    CEffectRig rig;
    CEntityFlare* f = MakeFlare(rig, Vec3());
    f->SetTexture(String("textures/fx/glow.tga"));
    struct SCase
    {
        float distance;
        float fade;
    };
    // Defaults: nothing closer than 150, 1 from 200 on.
    const SCase cases[] = {{100.0f, 0.0f}, {150.0f, 0.0f}, {175.0f, 0.5f}, {250.0f, 1.0f}};
    for (const SCase& c : cases)
    {
        rig.frame.camera.position = Vec3(0, c.distance, 0);
        EXPECT_NEAR(f->ComputeFade(rig.frame.camera), c.fade, 1e-4f) << c.distance;
    }
    // Exactly 0.01 makes no source; just above makes one.
    f->SetDistanceParams(0.0f, 1.0f, 1000.0f, 1001.0f);
    for (float distance : {0.01f, 0.0125f})
    {
        rig.frame.data.flareSources.Clear();
        rig.frame.camera.position = Vec3(0, distance, 0);
        f->SubmitRenderItem(0, 1, AABB());
        // The fade is read back from the flare, so the expected count follows the value the
        // threshold was really applied to, with its rounding.
        const float fade = f->ComputeFade(rig.frame.camera);
        EXPECT_EQ(rig.frame.data.flareSources.Count(), fade > 0.01f ? 1u : 0u) << fade;
    }
    rig.frame.data.flareSources.Clear();
    rig.frame.camera.position = Vec3(0, 20, 0);
    // The second argument selects the view. With 2 nothing is added, although the fade at distance
    // 20 is full.
    f->SubmitRenderItem(0, 2, AABB());
    EXPECT_EQ(rig.frame.data.flareSources.Count(), 0u) << "main view only";
    Remove(rig, *f);
}

TEST(FlareSource, FieldsAndColourScaling)
{
    CEffectRig rig;
    // The same flare is built in both blend modes, since only an additive one has its colour
    // scaled by the fade.
    for (bool additive : {true, false})
    {
        CEntityFlare* f = MakeFlare(rig, Vec3(1, 2, 3));
        f->SetTexture(String("glow"));
        f->SetParams(2.0f, 3.0f, 90.0f, 0.5f, additive, 1.0f, 0);
        f->SetColor(0.5f, 1.0f, 0.25f, 3.0f);
        f->SetSortOffset(1.5f);
        f->SetGroupPlayer(true);
        f->SetBlockRotation(true);
        f->SetDistanceParams(0.0f, 10.0f, 1000.0f, 1010.0f);   // fade 0.5 at 5
        rig.frame.data.flareSources.Clear();
        // The camera is 5 units from the flare at (1, 2, 3), halfway through the near band.
        rig.frame.camera.position = Vec3(1, 7, 3);
        f->SubmitRenderItem(0, 1, AABB());
        ASSERT_EQ(rig.frame.data.flareSources.Count(), 1u);
        const SRenderFlareSource& s = rig.frame.data.flareSources[0];
        EXPECT_EQ(s.position[0], 1.0f);
        EXPECT_EQ(s.position[2], 3.0f);
        EXPECT_EQ(s.axes[0][1], 1.0f) << "the Y axis first";
        EXPECT_EQ(s.axes[1][2], 1.0f) << "then Z";
        EXPECT_EQ(s.axes[2][0], 1.0f) << "then X";
        EXPECT_EQ(s.billboardWidth, 2.0f);
        EXPECT_EQ(s.billboardHeight, 3.0f);
        EXPECT_EQ(s.offset, 0.5f);
        float sort;
        // The sort offset travels as raw bits in recordValue, so it is copied out as a float and
        // not converted.
        std::memcpy(&sort, &s.recordValue, sizeof(sort));
        EXPECT_EQ(sort, 1.5f);
        EXPECT_NEAR(s.unused0, 1.5707963f, 1e-6f) << "rotation in radians";
        // Red 0.5 times the fade 0.5 is 0.25. Otherwise red stays 0.5 and the fade acts through
        // alpha alone.
        const float r = additive ? 0.25f : 0.5f;
        EXPECT_FLOAT_EQ(s.colour[0], r) << "red scaled by the fade when additive";
        EXPECT_FLOAT_EQ(s.colour[3], 0.5f) << "alpha always scaled";
        EXPECT_EQ(s.thirdTexCoord, 3.0f);
        EXPECT_EQ(s.billboardTexture, 7);
        EXPECT_EQ(s.id, f->GetFlareId());
        EXPECT_EQ(s.additive, additive ? 1 : 0);
        EXPECT_EQ(s.unused2, 1);
        EXPECT_EQ(s.viewFlag, 1);
        EXPECT_FLOAT_EQ(s.softness, 1.0f);
        EXPECT_EQ(s.lensFlare, -1);
        // The last argument is the occlusion query's size, which reaches the source as querySize
        // and switches softness off.
        f->SetParams(2.0f, 3.0f, 90.0f, 0.5f, additive, 1.0f, 16);
        rig.frame.data.flareSources.Clear();
        f->SubmitRenderItem(0, 1, AABB());
        EXPECT_EQ(rig.frame.data.flareSources[0].softness, 0.0f) << "no softness with an occlusion query";
        EXPECT_EQ(rig.frame.data.flareSources[0].querySize, 16u);
        Remove(rig, *f);
    }
    // The counter keeps adding up while the source list is cleared: 4 vertices for a flare without
    // a query and 8 with one, in both passes of the loop.
    EXPECT_EQ(rig.context.flareVertices.load(), 4u + 8u + 4u + 8u);
}

// The flare holds at most one counted reference at a time. Setting a name has to release the old
// definition when the name changes, and the count must not grow when it does not.
TEST(FlareLensFlare, OneReferenceWhileTheNameResolves)
{
    CEffectRig rig;
    CCountedLensFlare& sun = rig.lensFlares.definitions["sun"];
    CCountedLensFlare& moon = rig.lensFlares.definitions["moon"];
    CEntityFlare* f = MakeFlare(rig, Vec3());
    f->SetLensFlareParams(String("sun"), 2.0f);
    f->SetLensFlareParams(String("sun"), 2.0f);
    EXPECT_EQ(sun.references, 1) << "the same name twice";
    f->SetLensFlareParams(String("moon"), 1.0f);
    EXPECT_EQ(sun.references, 0);
    EXPECT_EQ(moon.references, 1);
    f->SetLensFlareParams(String("nowhere"), 1.0f);
    EXPECT_EQ(moon.references, 0);
    EXPECT_EQ(f->GetLensFlareIntensity(), 0.0f) << "an unresolved name turns it off";
    f->SetLensFlareParams(String("sun"), 0.5f);
    f->SetTexture(String("glow"));
    // With this band the fade at distance 20 is 1, so the drawn value is the intensity alone.
    f->SetDistanceParams(0.0f, 1.0f, 1000.0f, 1001.0f);
    rig.frame.camera.position = Vec3(0, 20, 0);
    f->SubmitRenderItem(0, 1, AABB());
    ASSERT_EQ(sun.drawn.size(), 1u);
    EXPECT_FLOAT_EQ(sun.drawn[0], 0.5f) << "fade x intensity, kind 0";
    EXPECT_EQ(rig.frame.data.flareSources[0].lensFlare, 5);
    sun.visible = false;
    // The list is not cleared between the two submits, so the new source is at index 1.
    f->SubmitRenderItem(0, 1, AABB());
    EXPECT_EQ(rig.frame.data.flareSources[1].lensFlare, -1) << "no visible element";
    f->SetLensFlareParams(String(), 1.0f);
    EXPECT_EQ(sun.references, 0) << "an empty name releases it";
    f->SetLensFlareParams(String("moon"), 1.0f);
    Remove(rig, *f);
    // Removing the flare leaves its reference until its destructor runs, so the world is torn down
    // before the count is read.
    rig.world.reset();
    EXPECT_EQ(moon.references, 0) << "the destructor releases it";
}

// A flicker needs a tick after the frame's update, and the flare joins a tick list only when its
// shape has something to do. The flags show which list that is.
TEST(FlareFlicker, ShapesAndPostTickLists)
{
    CEffectRig rig;
    CEntityFlare* f = MakeFlare(rig, Vec3());
    EXPECT_EQ(f->GetPostTickFlags(), 0u);
    // A sine only varies the flare's own intensity, so at intensity 0 it would cost a tick for
    // nothing. Shape 3 takes its value from the sun curve and is ticked even then.
    f->SetColor(1, 1, 1, 0.0f);
    f->SetAnimParams(1, 2.0f, 0.5f);
    EXPECT_EQ(f->GetPostTickFlags(), 0u) << "a sine on a dark flare is in no list";
    f->SetAnimParams(3, 1.0f, 2.0f);
    EXPECT_EQ(f->GetPostTickFlags(), uint32_t(TICK_JOB)) << "the sun curve whatever the intensity";
    // The value is the curve times the amplitude: 0.25 x 2 = 0.5.
    rig.frame.sunCurve = 0.25f;
    f->PostTickJob();
    EXPECT_FLOAT_EQ(f->GetFlickerValue(), 0.5f);
    f->SetColor(1, 1, 1, 1.0f);
    struct SCase
    {
        int32_t shape;
        float speed, time, expect;
    };
    // Shape 1 is sin(speed x time) x amplitude. Shape 2 climbs with time and jumps from its top to
    // its bottom at 0.5, so its two cases sit on either side of the jump.
    const SCase cases[] = {{1, 2.0f, 0.25f, std::sin(0.5f) * 0.5f}, {2, 1.0f, 0.499f, 0.499f}, {2, 1.0f, 0.5f, -0.5f}};
    for (const SCase& c : cases)
    {
        f->SetAnimParams(c.shape, c.speed, 0.5f);
        // Render layer 0 runs on game time: step the clock to it.
        rig.fixture.system.GetClock().ResetGameTime();
        rig.Step(c.time);
        f->PostTickJob();
        EXPECT_NEAR(f->GetFlickerValue(), c.expect, 2e-3f) << c.shape << " at " << c.time;
    }
    f->SetAnimParams(0, 1.0f, 1.0f);
    // Shape 0 clears the value inside the setter, with no tick in between; a stale value would
    // otherwise stay, as nothing updates it any more.
    EXPECT_EQ(f->GetFlickerValue(), 0.0f);
    Remove(rig, *f);
}

TEST(FlareBounds, WorldAndScreenSized)
{
    CEffectRig rig;
    CEntityFlare* f = MakeFlare(rig, Vec3(5, 0, 0));
    EXPECT_EQ(f->GetBoundingBox(), AABB(Vec3(5, 0, 0), Vec3(5, 0, 0))) << "no texture: the point";
    f->SetTexture(String("glow"));
    f->SetParams(2.0f, 3.0f, 0.0f, 0.0f, true, 0.0f, 0);
    // The larger of the two sizes is used on each axis, so the box holds the billboard however it
    // turns: 5 - 3 = 2 to 5 + 3 = 8 in x.
    EXPECT_EQ(f->GetBoundingBox(), AABB(Vec3(2, -3, -3), Vec3(8, 3, 3)));
    // Screen sized: the quad around the projection, back at the flare's depth.
    f->SetParams(2.0f, 3.0f, 0.0f, 0.0f, true, 0.0f, 8);
    // Identity matrices make clip space equal world space with w = 1. That is beyond a near
    // distance of 0.5, so the quad is computed, and short of 2, so below only the point is left.
    rig.frame.camera.viewProjection = Matrix44::Identity();
    rig.frame.camera.inverseViewProjection = Matrix44::Identity();
    rig.frame.camera.nearDistance = 0.5f;
    const AABB screen = f->GetBoundingBox();
    EXPECT_NEAR(screen.GetCenter().x, 5.0f, 1e-4f);
    // Here 2 x 300 / 1080 comes to 0.56, far less than the 6 units of the world-sized box.
    EXPECT_NEAR(screen.max.y - screen.min.y, 2.0f * 3.0f * 100.0f / 1080.0f, 1e-4f) << "1080ths of the screen";
    rig.frame.camera.nearDistance = 2.0f;
    EXPECT_EQ(f->GetBoundingBox(), AABB(Vec3(5, 0, 0), Vec3(5, 0, 0))) << "behind the near distance";
    f->SetVolumetricTexture(String("beam"));
    f->SetVolumetricSize(1.0f, 4.0f);
    // The first argument starts the beam 1 unit along its axis. With a half length of 4, the
    // centre is at y 1 + 4 = 5 and the end at 9.
    f->SetVolumetricParams(1.0f, 0.0f);
    const AABB beam = f->GetBoundingBox();
    EXPECT_EQ(beam.max.y, 5.0f + 4.0f) << "the beam centre (5, 5, 0) +- 4";
    Remove(rig, *f);
}

// ---- The beam

namespace
{
// A flare with a beam of half width 0.5 and half length 2, running from y 0 to y 4. The near band
// ends at 1, so at the default camera, level with the beam's middle, the fade is 1.
struct SBeamRig
{
    CEffectRig rig;
    CEntityFlare* f = nullptr;
    SBeamRig()
    {
        // The shared vertex buffer must exist before a beam is submitted. The destructor goes the
        // other way: the flare first, then the buffer.
        CEntityFlare::InitGeometryBuffer(rig.context);
        f = MakeFlare(rig, Vec3());
        f->SetVolumetricTexture(String("beam"));
        f->SetVolumetricSize(0.5f, 2.0f);
        f->SetVolumetricDistanceParams(0.0f, 1.0f, 1000.0f, 1001.0f);
        rig.frame.camera.position = Vec3(0, 2, 10);
    }
    ~SBeamRig()
    {
        Remove(rig, *f);
        CEntityFlare::ReleaseGeometryBuffer(rig.context);
    }
    const SBeamVertex* Vertices() { return rig.frame.Vertices<SBeamVertex>(rig.context.flareBuffer); }
};
} // namespace

TEST(FlareBeam, QuadFacesTheCameraAboutItsAxis)
{
    SBeamRig b;
    // The result tells whether a quad was written; the vertices are read only after that.
    ASSERT_TRUE(b.f->SubmitVolumetric());
    const SBeamVertex* v = b.Vertices();
    // The axis is Y; the camera on +Z: the width axis is -X; v is 0 at the
    // beam's start and 1 at its far end.
    const float expected[4][5] = {
        {-0.5f, 4.0f, 0.0f, 0.0f, 1.0f}, {-0.5f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, 0.0f, 0.0f, 1.0f, 0.0f},  {0.5f, 4.0f, 0.0f, 1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(v[i].position[0], expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(v[i].position[1], expected[i][1], 1e-5f) << i;
        EXPECT_NEAR(v[i].position[2], expected[i][2], 1e-5f) << i;
        EXPECT_EQ(v[i].u, expected[i][3]);
        EXPECT_EQ(v[i].v, expected[i][4]);
        EXPECT_EQ(v[i].intensity, 1.0f);
    }
    const SDrawRecord& r = b.rig.frame.list.GetRecord(0);
    EXPECT_EQ(r.bucket, 29u);
    // Six indices draw the four vertices as two triangles.
    EXPECT_EQ(r.count, 6u);
    EXPECT_EQ(r.blendState, 10);
    EXPECT_EQ(r.depthStencilState, 31);
    EXPECT_EQ(r.pixelTextures[0], 7);
    EXPECT_EQ(r.pixelTextures[1], 0);
    EXPECT_EQ(b.rig.frame.list.GetConstantSize(), 0u) << "no constants without noise or softness";

    // Block rotation keeps -Z as the width axis whatever the camera.
    b.f->SetVolumetricBlockRotation(true);
    // The camera moves to +X because a quad spanned by Y and Z can only be seen from the side.
    b.rig.frame.camera.position = Vec3(10, 2, 0);
    ASSERT_TRUE(b.f->SubmitVolumetric());
    // The second beam is appended after the first, so its vertices start at 4.
    EXPECT_NEAR(b.rig.frame.Vertices<SBeamVertex>(b.rig.context.flareBuffer, 4)[0].position[2], -0.5f, 1e-5f);
    b.rig.frame.camera.position = Vec3(0, 2, 10);
    // This camera lies in the quad's own plane. The fade uses the distance to that plane, and 0 is
    // the start of the near band, so nothing is drawn.
    EXPECT_FALSE(b.f->SubmitVolumetric()) << "in the fixed plane: distance 0, hidden";
}

TEST(FlareBeam, CameraOnTheAxisHidesIt)
{
    SBeamRig b;
    // Seen along its axis the beam has no direction to turn its width to, so no quad can be built
    // and no record may be left behind.
    b.rig.frame.camera.position = Vec3(0, 30, 0);
    EXPECT_FALSE(b.f->SubmitVolumetric());
    EXPECT_EQ(b.rig.frame.list.GetCount(), 0u);
}

TEST(FlareBeam, ColourScalingByBlendMode)
{
    struct SCase
    {
        int32_t mode;
        uint32_t colour;
        uint8_t blend;
    };
    // Fade 0.5 at plane distance 5 (near band 0 .. 10).
    const SCase cases[] = {{1, 0x80804020u, 10}, {2, 0x80804020u, 15}, {3, 0x80FF8040u, 17}, {0, 0x80FF8040u, 8}};
    for (const SCase& c : cases)
    {
        SBeamRig b;
        b.f->SetVolumetricDistanceParams(0.0f, 10.0f, 1000.0f, 1001.0f);
        b.f->SetVolumetricColor(1.0f, 0.5f, 0.25f, 2.0f);
        b.f->SetVolumetricBlendMode(c.mode);
        b.rig.frame.camera.position = Vec3(0, 2, 5);
        ASSERT_TRUE(b.f->SubmitVolumetric());
        EXPECT_EQ(b.Vertices()[0].colour, c.colour) << c.mode;
        // Intensity is passed on unfaded, or the fade would be applied twice.
        EXPECT_EQ(b.Vertices()[0].intensity, 2.0f);
        EXPECT_EQ(b.rig.frame.list.GetRecord(0).blendState, c.blend);
    }
}

// The shader is asked for by a group, which follows the blend mode, and a set of bits: 2 for
// softness, 4 and 8 for the first noise layer and its additive form, 16 and 32 for the second.
TEST(FlareBeam, KeywordPathAndConstants)
{
    struct SCase
    {
        int32_t mode;
        bool noise0, add0, noise1, add1;
        float soft;
        uint32_t group, combination;
    };
    const SCase cases[] = {
        {0, false, false, false, false, 0.0f, 0, 0},
        {1, true, false, false, false, 0.0f, 1, 4},
        {4, true, true, true, true, 0.5f, 2, 2 | 4 | 8 | 16 | 32},
        {1, false, false, true, false, 0.5f, 1, 2 | 16},
    };
    for (const SCase& c : cases)
    {
        // A new rig for each case keeps the list of requests and the draw records at a single
        // entry.
        SBeamRig b;
        b.f->SetVolumetricBlendMode(c.mode);
        if (c.noise0)
            b.f->SetVolumetricNoiseTexture(0, String("n0"));
        if (c.noise1)
            b.f->SetVolumetricNoiseTexture(1, String("n1"));
        b.f->SetVolumetricNoiseParams(0, 2.0f, 4.0f, 0.0f, 0.0f, 0.0f, c.add0, false);
        b.f->SetVolumetricNoiseParams(1, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, c.add1, false);
        b.f->SetVolumetricParams(0.0f, c.soft);
        ASSERT_TRUE(b.f->SubmitVolumetric());
        ASSERT_EQ(b.rig.frame.flareAsked.size(), 1u);
        EXPECT_EQ(b.rig.frame.flareAsked[0].first, c.group);
        EXPECT_EQ(b.rig.frame.flareAsked[0].second, c.combination);
        const SDrawRecord& r = b.rig.frame.list.GetRecord(0);
        // Constants are written only if softness or a noise layer needs them, so a plain beam
        // costs no constant space.
        const bool constants = c.noise0 || c.noise1 || c.soft > 0.0f;
        EXPECT_EQ(b.rig.frame.list.GetConstantSize() > 0, constants);
        if (c.soft > 0.0f)
        {
            // Softness 0.5 gives 1 / 0.25 = 4, as for the flare's own factor.
            EXPECT_FLOAT_EQ(b.rig.frame.Constant(r, 0), 4.0f);
        }
        if (c.noise0)
        {
            EXPECT_FLOAT_EQ(b.rig.frame.Constant(r, 16), 2.0f * 0.5f) << "U scale x half width";
        }
        else if (c.noise1)
        {
            // The layers have fixed places, so a missing first layer is still written with neutral
            // values when the second is in use; otherwise the second would be read from the wrong
            // place.
            EXPECT_FLOAT_EQ(b.rig.frame.Constant(r, 16), 1.0f) << "a layer without texture: (1, 1, 0, 0)";
        }
    }
}

// The noise scrolls inside SubmitVolumetric, so a beam that is not drawn also stands still.
TEST(FlareBeam, NoiseOffsetsMoveOnlyInDrawnFrames)
{
    SBeamRig b;
    b.f->SetVolumetricNoiseTexture(0, String("n0"));
    // Scrolling along -Y (elevation 0, azimuth 0) at speed 2.
    b.f->SetVolumetricNoiseParams(0, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f, false, false);
    b.rig.Step(0.25f);
    ASSERT_TRUE(b.f->SubmitVolumetric());
    // Speed 2 over a step of 0.25 moves V by 0.5.
    EXPECT_FLOAT_EQ(b.f->GetNoiseLayer(0).vOffset, 0.5f);
    EXPECT_NEAR(b.f->GetNoiseLayer(0).uOffset, 0.0f, 1e-6f);
    b.rig.frame.camera.position = Vec3(0, 30, 0);
    EXPECT_FALSE(b.f->SubmitVolumetric());
    EXPECT_FLOAT_EQ(b.f->GetNoiseLayer(0).vOffset, 0.5f) << "not drawn: not moved";
    // A V scale of 0 leaves the U offset where it is.
    b.rig.frame.camera.position = Vec3(0, 2, 10);
    // Azimuth 90 turns the scroll across the beam, where it would show in U, so the unchanged
    // offset comes from the zero V scale.
    b.f->SetVolumetricNoiseParams(0, 1.0f, 0.0f, 2.0f, 0.0f, 90.0f, false, false);
    ASSERT_TRUE(b.f->SubmitVolumetric());
    EXPECT_NEAR(b.f->GetNoiseLayer(0).uOffset, 0.0f, 1e-6f);
    // Layers other than 0 and 1 are ignored.
    b.f->SetVolumetricNoiseTexture(2, String("n2"));
    // The scale of 9 would show up in one of the two layers if the bad index were wrapped or
    // clamped.
    b.f->SetVolumetricNoiseParams(-1, 9.0f, 9.0f, 9.0f, 0.0f, 0.0f, true, true);
    EXPECT_EQ(b.rig.textures.References("n2"), 0);
    EXPECT_EQ(b.f->GetNoiseLayer(0).uScale, 1.0f);
    EXPECT_EQ(b.f->GetNoiseLayer(1).uScale, 1.0f);
}

TEST(FlareBeam, RandomStartOnlyWhenSwitchedOn)
{
    SBeamRig b;
    // The flare's generator and the local one below get the same seed, so the expected numbers can
    // be drawn again in the same order.
    CEntityFlare::SeedRandom(42);
    b.f->SetVolumetricNoiseParams(1, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, false, true);
    const float u = b.f->GetNoiseLayer(1).uOffset, v = b.f->GetNoiseLayer(1).vOffset;
    CCrtRandom expected(42);
    // Dividing by 32767, the generator's largest value, puts the start offset between 0 and 1. V
    // has to be read first because it takes the first number of the sequence.
    EXPECT_FLOAT_EQ(v, float(expected.Next()) / 32767.0f) << "V drawn first";
    EXPECT_FLOAT_EQ(u, float(expected.Next()) / 32767.0f);
    // Only the change of the last argument from off to on draws numbers. A caller can therefore
    // set the same parameters again without making the noise jump.
    b.f->SetVolumetricNoiseParams(1, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, false, true);
    EXPECT_EQ(b.f->GetNoiseLayer(1).uOffset, u) << "on again with the same value keeps them";
    b.f->SetVolumetricNoiseParams(1, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, false, false);
    b.f->SetVolumetricNoiseParams(1, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, false, true);
    EXPECT_NE(b.f->GetNoiseLayer(1).uOffset, u) << "off and on again draws anew";
}
