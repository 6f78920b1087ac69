// The light entity: its setters and clamps, the attenuation terms, its
// bounds, its light-tree entry, the flicker and the projector; then its
// frame record, its shadow set-up and what the world's light queries read.
#include "LightRig.h"

#include "console/definitions/RendererVars.h"
#include "core/Frustum.h"
#include "render/util/RenderMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
// For results that go through trigonometry or division; values that are merely stored are compared
// exactly.
constexpr float kEps = 1e-5f;

float BlockFloat(const uint8_t* block, uint32_t offset)
{
    float v;
    // Copying the bytes avoids reading a float through a byte pointer, whatever the block's
    // alignment.
    std::memcpy(&v, block + offset, sizeof(v));
    return v;
}
} // namespace

// Each case makes its own light, so a clamp from one row cannot carry into the next. The range is
// set before the cone, but the two pairs are clamped independently.
TEST(LightSetters, ClampAsScriptsExpect)
{
    CLightRig rig;
    struct SCase
    {
        uint32_t type;
        float range, inner;
        float hotspot, falloff;
        float expectRange, expectInner, expectHotspot, expectFalloff;
    };
    // Range is at least 0.005 and inner range lies between 0 and range - 0.005, so 20 within 10
    // becomes 9.995. Falloff is at least 0.1 and hotspot at most falloff - 0.1, so 0.5 with 0.05
    // gives 0 and 0.1. The upper limit depends on the type: a spot's falloff of 2 stops at pi/2 -
    // 0.2 = 1.3707963, a tube's 4 at pi - 0.2 = 2.9415927, which pulls its hotspot of 3 down to
    // 2.8415927. The point light keeps 2.
    const SCase cases[] = {
        {0, 0.0f, 0.0f, 1.0f, 2.0f, 0.005f, 0.0f, 1.0f, 2.0f},
        {0, 10.0f, 20.0f, 1.0f, 2.0f, 10.0f, 9.995f, 1.0f, 2.0f},
        {0, 10.0f, -1.0f, 0.5f, 0.05f, 10.0f, 0.0f, 0.0f, 0.1f},
        {1, 10.0f, 3.0f, 1.0f, 2.0f, 10.0f, 3.0f, 1.0f, 1.3707963f},
        {1, 10.0f, 3.0f, -1.0f, 0.5f, 10.0f, 3.0f, 0.0f, 0.5f},
        {2, 5.0f, 1.0f, 3.0f, 4.0f, 5.0f, 1.0f, 2.8415927f, 2.9415927f},
    };
    for (const SCase& c : cases)
    {
        CEntityLight* light = rig.Light(c.type, Vec3());
        light->SetRange(c.range, c.inner);
        light->SetHotspotFalloff(c.hotspot, c.falloff);
        EXPECT_NEAR(light->GetRange(), c.expectRange, kEps) << c.type << " " << c.range;
        EXPECT_NEAR(light->GetInnerRange(), c.expectInner, kEps) << c.type << " " << c.range;
        EXPECT_NEAR(light->GetHotspot(), c.expectHotspot, kEps) << c.type << " " << c.falloff;
        EXPECT_NEAR(light->GetFalloff(), c.expectFalloff, kEps) << c.type << " " << c.falloff;
    }

    // A point light's wide cone stays while it turns into a spot, until the
    // subtype clamps it again.
    CEntityLight* turned = rig.Light(0, Vec3());
    turned->SetHotspotFalloff(1.0f, 2.0f);
    turned->SetLightType(1);
    EXPECT_FLOAT_EQ(turned->GetFalloff(), 2.0f);
    turned->SetLightSubtype(2, 0.25f, 3.0f, 4.0f, 5.0f);
    EXPECT_NEAR(turned->GetFalloff(), 1.3707963f, kEps);
    EXPECT_EQ(turned->GetSubtype(), 2u);
    // The three trailing arguments fill x, y and z, and w is 1. The 0.25 is kept apart; the frame
    // record carries it as the subtype value.
    EXPECT_EQ(turned->GetSubtypeParameters(), Vec4(3.0f, 4.0f, 5.0f, 1.0f));

    // The scaled colour follows colour and intensity; alpha is 1.
    CEntityLight* coloured = rig.Light(0, Vec3());
    // Intensity is set before colour, so the colour setter has to bring in the intensity already
    // stored: 0.5 x 2 = 1.
    coloured->SetIntensity(2.0f);
    coloured->SetColor(0.5f, 0.25f, 1.0f);
    coloured->SetSpecularIntensity(3.0f);
    EXPECT_EQ(coloured->GetScaledColor(), Vec3(1.0f, 0.5f, 2.0f));
    // Stays at the 3 that was set, not 6: the intensity of 2 does not enter the specular term.
    EXPECT_FLOAT_EQ(coloured->GetScaledSpecular(), 3.0f);
    EXPECT_FLOAT_EQ(coloured->GetColor().w, 1.0f);
    coloured->SetClipBoxAngle(90.0f, 0.0f, 180.0f);
    // Set in degrees, kept in radians: 90 becomes pi/2.
    EXPECT_NEAR(coloured->GetClipBoxAngles().x, 1.5707963f, kEps);
}

// Both attenuations are linear, value x scale + offset, so the shader needs no division. Distance
// uses -1 / (range - inner) and range / (range - inner): with 10 and 2, a distance of 6 gives
// -0.75 + 1.25 = 0.5.
TEST(LightSetters, AttenuationTermsFollowTheFormulas)
{
    CLightRig rig;
    CEntityLight* spot = rig.Light(1, Vec3());
    spot->SetRange(10.0f, 2.0f);
    spot->SetHotspotFalloff(0.3f, 0.6f);
    EXPECT_NEAR(spot->GetDistanceScale(), -1.0f / 8.0f, kEps);
    EXPECT_NEAR(spot->GetDistanceOffset(), 10.0f / 8.0f, kEps);
    // The angle term works on cosines, which fall as the angle grows, so this difference is
    // negative: 0.8253 - 0.9553 = -0.13. That makes the scale about 7.69 and the offset about
    // -6.35, giving 1 at the hotspot's cosine and 0 at the falloff's. The tolerance is wider
    // because dividing by so small a difference magnifies rounding.
    const float cone = std::cos(0.6f) - std::cos(0.3f);
    EXPECT_NEAR(spot->GetAngleScale(), -1.0f / cone, 1e-3f);
    EXPECT_NEAR(spot->GetAngleOffset(), std::cos(0.6f) / cone, 1e-3f);
    // Full strength at the inner range, none at the range.
    EXPECT_NEAR(2.0f * spot->GetDistanceScale() + spot->GetDistanceOffset(), 1.0f, kEps);
    EXPECT_NEAR(10.0f * spot->GetDistanceScale() + spot->GetDistanceOffset(), 0.0f, kEps);

    // Point and tube lights have no cone.
    CEntityLight* tube = rig.Light(2, Vec3());
    tube->SetHotspotFalloff(0.3f, 0.6f);
    // Scale 0 and offset 1 give 1 for every cosine, so the angle has no effect even though a
    // hotspot and falloff were set.
    EXPECT_EQ(tube->GetAngleScale(), 0.0f);
    EXPECT_EQ(tube->GetAngleOffset(), 1.0f);

    // A spot light made without a cone has hotspot and falloff 0: its angle
    // terms divide by zero (scripts set the cone first).
    CEntityLight* bare = rig.Light(1, Vec3());
    EXPECT_TRUE(std::isinf(bare->GetAngleScale()) || std::isnan(bare->GetAngleScale()));
}

TEST(LightBounds, PerType)
{
    CLightRig rig;
    CEntityLight* point = rig.Light(0, Vec3(1, 2, 3));
    point->SetRange(4.0f, 1.0f);
    // The position plus and minus the range on each axis: 1 - 4 = -3 up to 3 + 4 = 7.
    EXPECT_EQ(point->GetBoundingBox(), AABB(Vec3(-3, -2, -1), Vec3(5, 6, 7)));

    // A spot pointing down: apex, axis end and the rim along x and y.
    CEntityLight* spot = rig.Light(1, Vec3(0, 0, 10), kDown);
    spot->SetRange(10.0f, 1.0f);
    spot->SetHotspotFalloff(0.2f, 0.5f);
    const AABB box = spot->GetBoundingBox();
    // The rim lies at the range measured along the cone's side, hence sine and not tangent: 10 x
    // sin(0.5) = 4.79. It sits 8.78 below the apex, so the lowest point is the end of the axis at
    // 10 - 10 = 0, not the rim.
    const float rim = 10.0f * std::sin(0.5f);
    EXPECT_NEAR(box.min.x, -rim, 1e-4f);
    EXPECT_NEAR(box.max.y, rim, 1e-4f);
    EXPECT_NEAR(box.min.z, 0.0f, 1e-4f);
    EXPECT_NEAR(box.max.z, 10.0f, 1e-4f);

    // A tube along its y axis, swept by the range.
    CEntityLight* tube = rig.Light(2, Vec3(0, 0, 0));
    tube->SetRange(1.0f, 0.5f);
    tube->SetTubeLen(6.0f);
    // On y the half length and the range add up, 3 + 1 = 4; x and z get the range alone.
    EXPECT_EQ(tube->GetBoundingBox(), AABB(Vec3(-1, -4, -1), Vec3(1, 4, 1)));
}

// A light is in the tree only while it is visible, loaded and attached. The test takes away one
// condition at a time and checks that repeated calls neither add a second entry nor upset the
// removal.
TEST(LightRegistration, OneEntryWhileShownLoadedAndAttached)
{
    CLightRig rig;
    // Created directly, as this test needs a layer and a view distance of its own. The 20 arrives
    // in the scene entry as its distance.
    CEntityLight* light = CEntityLight::Create(*rig.world, rig.context, 1, 20.0f);
    EXPECT_EQ(light->GetRenderLayer(), 0u) << "layer 1 is stored as 0";
    ASSERT_EQ(rig.scene->lightEntries.size(), 1u);
    EXPECT_FLOAT_EQ(rig.scene->lightEntries.begin()->second.distance, 20.0f);

    EXPECT_TRUE(light->Load());
    EXPECT_TRUE(light->Load());
    EXPECT_EQ(rig.scene->lightEntries.size(), 1u) << "loading twice keeps one entry";
    light->Unload();
    light->Unload();
    EXPECT_EQ(rig.scene->lightEntries.size(), 0u);
    // The handle is cleared along with the entry, so the light no longer refers to a number the
    // scene has dropped.
    EXPECT_EQ(light->GetSceneHandle(), CEntity::NO_SCENE_HANDLE);
    light->SetVisible(false);
    // Loading while hidden is remembered: SetVisible(true) below is then enough to register,
    // without another Load.
    light->Load();
    EXPECT_EQ(rig.scene->lightEntries.size(), 0u) << "hidden lights stay out";
    light->SetVisible(true);
    EXPECT_EQ(rig.scene->lightEntries.size(), 1u);

    // Setters only store: the tree's bounds follow the transform update.
    light->SetRange(7.0f, 1.0f);
    // Read only now, because registering again gave the light a new number; the one from its
    // creation no longer has an entry.
    const uint16_t handle = uint16_t(light->GetSceneHandle());
    EXPECT_NE(rig.scene->lightEntries[handle].box, light->GetBoundingBox());
    // Passes the current bounds on to the scene. A caller that changes the range and skips this
    // leaves the light culled by its old box.
    light->TransformTick(0, light->GetTransformNode());
    EXPECT_EQ(rig.scene->lightEntries[handle].box, light->GetBoundingBox());

    light->DetachFromWorld(*rig.world);
    EXPECT_EQ(rig.scene->lightEntries.size(), 0u);
    // A detached light is still a valid object, and its plain setters keep working.
    light->SetAgent(12);
    EXPECT_EQ(light->GetAgent(), 12);
}

// The value is the sum of two shapes, each with its own amplitude and speed. The job samples the
// clock and stores the result, so the clock has to be set before the job runs and the value read
// after it.
TEST(LightFlicker, ShapesOnTheEntityClock)
{
    CLightRig rig;
    // Render layer 2 runs on the real time, which the test sets.
    CEntityLight* light = CEntityLight::Create(*rig.world, rig.context, 2, -1.0f);
    EXPECT_EQ(light->GetPostTickFlags(), 0u) << "no shape, no post-tick job";
    struct SCase
    {
        int32_t a, b;
        float time;
        float expect;
    };
    // Shape 1 is amplitude x sin(time x speed): sin(0.5) x 0.5 = 0.24. Shape 2 is a sawtooth that
    // climbs to just under its amplitude and drops to minus it, here at time 0.5. Shape 3 scales
    // the frame's sun curve value, 0.75 x 3 = 2.25. The last row adds two shapes: 0.42 - 3 =
    // -2.58.
    const SCase cases[] = {
        {1, 0, 0.25f, std::sin(0.25f * 2.0f) * 0.5f},
        {2, 0, 0.5f, -0.5f},
        {2, 0, 0.499f, 0.499f},
        {0, 3, 1.0f, 0.75f * 3.0f},
        {1, 2, 0.5f, std::sin(1.0f) * 0.5f - 3.0f},
    };
    rig.frame.sunCurve = 0.75f;
    for (const SCase& c : cases)
    {
        light->SetAnimType(c.a, c.b);
        light->SetAnimAmplitude(0.5f, 3.0f);
        // At speed 1 the sawtooth's drop falls exactly on 0.5, so the rows at 0.499 and 0.5 stand
        // on either side of it.
        light->SetAnimSpeed(c.a == 2 ? 1.0f : 2.0f, 1.0f);
        EXPECT_EQ(light->GetPostTickFlags(), uint32_t(TICK_JOB));
        rig.fixture.system.GetClock().SetRealTime(c.time);
        light->PostTickJob();
        // The tolerance still separates the two sides of the drop, which lie almost 1 apart.
        EXPECT_NEAR(light->GetFlickerValue(), c.expect, 2e-3f) << c.a << " " << c.b << " at " << c.time;
    }
    light->SetAnimType(0, 0);
    // Turning both shapes off clears the stored value at once. No further job would run to do it,
    // since the flags drop to 0 as well.
    EXPECT_EQ(light->GetFlickerValue(), 0.0f);
    EXPECT_EQ(light->GetPostTickFlags(), 0u);
}

// A point light needs a cube (kind 3) and a spot a flat texture (kind 2). A texture of the wrong
// kind is given back and a fixed one takes its place, so the reference counts matter as much as
// the names.
TEST(LightProjector, TakesOnlyTheKindItsTypeUses)
{
    CLightRig rig;
    CEntityLight* point = rig.Light(0, Vec3());
    point->SetProjectorTex(String("textures\\flat"));
    EXPECT_EQ(rig.textures.asked.back(), "flat") << "the file name only";
    EXPECT_EQ(rig.textures.NameOf(point->GetProjector()), "black_cube");
    EXPECT_EQ(rig.textures.References("flat"), 0);
    // A matching texture replaces the fallback, whose reference has to be returned.
    point->SetProjectorTex(String("lamp.cube"));
    EXPECT_EQ(rig.textures.NameOf(point->GetProjector()), "lamp.cube");
    EXPECT_EQ(rig.textures.References("black_cube"), 0);

    CEntityLight* spot = rig.Light(1, Vec3());
    spot->SetProjectorTex(String("a/lamp.cube"));
    // The cube loaded but is the wrong kind for a spot, so the flat fallback is used.
    EXPECT_EQ(rig.textures.NameOf(spot->GetProjector()), "blank_d");
    spot->SetProjectorTex(String(""));
    EXPECT_EQ(spot->GetProjector(), nullptr);
    EXPECT_EQ(rig.textures.References("blank_d"), 0);

    CEntityLight* tube = rig.Light(2, Vec3());
    tube->SetProjectorTex(String("flat"));
    EXPECT_EQ(rig.textures.NameOf(tube->GetProjector()), "flat") << "other types keep what loaded";
    tube->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*tube);
    // The world is reset early to destroy the remaining lights. The texture source belongs to the
    // rig and outlives it, so the counts can still be read, but the light pointers above must not
    // be used any more. The rig's own reset later finds nothing to do.
    rig.world.reset();
    EXPECT_EQ(rig.textures.References("flat"), 0) << "the destructor gives the reference back";
    EXPECT_EQ(rig.textures.References("lamp.cube"), 0);
}

// ---- The frame record and the shadow set-up

TEST(LightRecord, CullingAndSwitches)
{
    CLightRig rig;
    rig.Camera();
    CEntityLight* light = rig.Light(0, Vec3(0, 0, 0));
    light->SetRange(2.0f, 1.0f);
    struct SCase
    {
        const char* vis;
        CVar* toggle;
        const char* minSize;
        size_t expect;
    };
    // The camera stands at (30, 10, 5) looking down +x... or wherever its
    // default pose looks: with "r_vis" 1 a light behind it is dropped only
    // when its box is outside the frustum; "r_vis" 0 never tests.
    const SCase cases[] = {
        {"0", nullptr, "100", 1},
        {"2", nullptr, "0", 1},
        {"2", &r_draw_lights_point, "0", 0},
        {"2", &r_draw_lights_spot, "0", 1},
        {"2", &r_draw_lights, "0", 0},
        {"2", nullptr, "100", 0},
    };
    for (const SCase& c : cases)
    {
        CVarScope vis(r_vis, c.vis);
        CVarScope size(r_lights_min_size, c.minSize);
        // A scope needs a variable to hold, so rows without a toggle set the tube switch to 1,
        // which has no bearing on a point light.
        CVarScope toggle(c.toggle != nullptr ? *c.toggle : r_draw_lights_tube, c.toggle != nullptr ? "0" : "1");
        // The frame only appends, so each case starts from an empty list.
        rig.frame.records.clear();
        light->AddToRenderList(rig.list, 0, 0, AABB());
        EXPECT_EQ(rig.frame.records.size(), c.expect) << "r_vis " << c.vis << " min size " << c.minSize;
        if (c.expect == 1 && std::strcmp(c.vis, "0") == 0)
        {
            // Unmeasured sizes are written as 1, the same value as when there is no camera.
            EXPECT_EQ(rig.frame.records[0].projectedSize, 1.0f);
        }
    }
    light->SetVisible(false);
    rig.frame.records.clear();
    // Called directly, without going through the scene, so the light has to check its visibility
    // itself.
    light->AddToRenderList(rig.list, 0, 0, AABB());
    EXPECT_TRUE(rig.frame.records.empty()) << "hidden lights add nothing";
}

// Nearly every setter gets a distinct value, so that two swapped fields in the record would show
// up. No camera is created, which leaves size measurement and distance fading out of it.
TEST(LightRecord, FieldsInOrder)
{
    CLightRig rig;
    CEntityLight* light = rig.Light(1, Vec3(1, 2, 3), kDown);
    light->SetRange(6.0f, 2.0f);
    light->SetHotspotFalloff(0.2f, 0.4f);
    light->SetColor(0.5f, 0.6f, 0.7f);
    light->SetIntensity(2.0f);
    light->SetSpecularIntensity(0.5f);
    light->SetLightSubtype(3, 0.25f, 7.0f, 8.0f, 9.0f);
    light->SetNegativeLightMode(0);
    // Tube length is written for a spot as well: the record does not leave out fields that its
    // type has no use for.
    light->SetTubeLen(4.0f);
    light->SetClipBoxEnabled(true);
    light->SetClipBoxOffset(1, 2, 3);
    light->SetClipBoxSize(4, 5, 6);
    light->SetClipBoxFalloff(0.25f);
    light->SetShadowsUseSpotEnable(true);
    light->SetProjectorTex(String("spot"));
    light->AddToRenderList(rig.list, 0, 0, AABB());
    ASSERT_EQ(rig.frame.records.size(), 1u);
    const SRenderLight& r = rig.frame.records[0];
    EXPECT_EQ(Vec3(r.position[0], r.position[1], r.position[2]), Vec3(1, 2, 3));
    // The record takes the light's own bounds; the empty box passed to AddToRenderList does not
    // appear in it.
    const AABB bounds = light->GetBoundingBox();
    EXPECT_EQ(Vec3(r.boundsMin[0], r.boundsMin[1], r.boundsMin[2]), bounds.min);
    EXPECT_EQ(Vec3(r.boundsMax[0], r.boundsMax[1], r.boundsMax[2]), bounds.max);
    EXPECT_EQ(r.projectedSize, 1.0f) << "no camera: not measured";
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.range, 6.0f);
    EXPECT_EQ(r.attenuationStart, 2.0f);
    // The plain colour, not multiplied by the intensity of 2, which has its own field.
    EXPECT_EQ(r.colour[0], 0.5f);
    EXPECT_EQ(r.colour[3], 1.0f);
    EXPECT_EQ(r.subtypeColour[2], 9.0f);
    EXPECT_EQ(r.intensity, 2.0f);
    EXPECT_EQ(r.specularIntensity, 0.5f);
    EXPECT_EQ(r.subtypeValue, 0.25f);
    EXPECT_EQ(r.subtype, 3);
    EXPECT_EQ(r.negativeLightMode, 0);
    // Shadow casting was never switched on for this light.
    EXPECT_EQ(r.shadows, 0);
    EXPECT_EQ(r.shadowsUseSpot, 0) << "only a point light shadows through a spot";
    EXPECT_NEAR(r.orientation[1][2], -1.0f, kEps) << "the y axis row points down";
    EXPECT_EQ(r.innerAngle, 0.2f);
    EXPECT_EQ(r.outerAngle, 0.4f);
    // The record stores half the tube length, 4 / 2.
    EXPECT_EQ(r.halfLength, 2.0f);
    EXPECT_EQ(r.clipBox, 1);
    EXPECT_EQ(r.clipFalloff, 0.25f);
    EXPECT_EQ(r.clipOffset[1], 2.0f);
    // The clip box size is already a half size, so unlike the tube length it is copied as it is.
    EXPECT_EQ(r.clipHalfSize[2], 6.0f);
}

TEST(LightRecord, DistanceFadeScalesIntensityEvenToZero)
{
    CLightRig rig;
    rig.Camera();
    // Culling is off, so a missing record could only come from the distance fade.
    CVarScope vis(r_vis, "0");
    CEntityLight* light = rig.Light(0, Vec3(-1000, 0, 0));
    light->SetRange(1.0f, 0.5f);
    // The camera is more than 1000 units away, far past this view distance, so the fade is 0 and
    // both intensities are multiplied by it.
    light->SetViewDistance(10.0f);
    light->AddToRenderList(rig.list, 0, 0, AABB());
    ASSERT_EQ(rig.frame.records.size(), 1u) << "written at fade 0 too";
    EXPECT_EQ(rig.frame.records[0].intensity, 0.0f);
    EXPECT_EQ(rig.frame.records[0].specularIntensity, 0.0f);
}

TEST(LightShadow, MapSizeFromQualityDistanceAndForcedSize)
{
    CLightRig rig;
    rig.Camera();
    // Placed at the camera, so distance does not shrink the map and only quality, forced size and
    // limits count.
    CEntityLight* light = rig.Light(1, Vec3(30, 10, 5));
    light->SetRange(2.0f, 1.0f);
    struct SCase
    {
        float quality;
        float lod;
        const char* forced;
        uint32_t maxW, maxH;
        uint32_t expectW, expectH;
    };
    // Without a forced size the map is square: quality x maximum width, capped by the smaller
    // side. 0.5 x 2048 gives 1024, while 1.0 x 1024 is cut to 682. A forced size replaces quality
    // and is limited per side, so 4096 gives 1024 by 682. Nothing goes below 32: 0.01 x 2048 = 20
    // becomes 32, and so does a forced 16.
    const SCase cases[] = {
        {0.5f, 0.0f, "0", 2048, 2048, 1024, 1024},
        {0.5f, 0.0f, "16", 2048, 2048, 32, 32},
        {0.5f, 0.0f, "4096", 2048, 2048, 2048, 2048},
        {0.5f, 0.0f, "4096", 1024, 682, 1024, 682},
        {1.0f, 0.0f, "0", 1024, 682, 682, 682},
        {0.01f, 0.0f, "0", 2048, 2048, 32, 32},
    };
    for (const SCase& c : cases)
    {
        CVarScope forced(r_shadows_local_force_res, c.forced);
        light->SetShadowQuality(c.quality);
        light->SetShadowLODDistance(c.lod);
        // The set-up is called on its own here, so the test fills in the bounds that
        // AddToRenderList would have written.
        SRenderLight record{};
        const AABB box = light->GetBoundingBox();
        std::memcpy(record.boundsMin, &box.min, 12);
        std::memcpy(record.boundsMax, &box.max, 12);
        light->ComputeShadowMapSize(record, c.maxW, c.maxH);
        EXPECT_EQ(record.shadowTileWidth, c.expectW) << c.quality << " forced " << c.forced;
        EXPECT_EQ(record.shadowTileHeight, c.expectH) << c.quality << " forced " << c.forced;
    }

    // Beyond the LOD distance the map shrinks with the square root: 100
    // units away gives 1 - 10 x 0.1, held at 5 %.
    CEntityLight* far = rig.Light(1, Vec3(30, 110, 5));
    far->SetRange(0.5f, 0.1f);
    SRenderLight record{};
    const AABB box = far->GetBoundingBox();
    std::memcpy(record.boundsMin, &box.min, 12);
    std::memcpy(record.boundsMax, &box.max, 12);
    far->ComputeShadowMapSize(record, 2048, 2048);
    // The new light's quality is 0.5: 2048 x 0.5 x 0.05 = 51.2, cut to 51. That is above the
    // minimum of 32, and the size is not rounded to a power of two.
    EXPECT_EQ(record.shadowTileWidth, 51u);
}

TEST(LightShadow, FadeWindowAndSpotMatrices)
{
    CLightRig rig;
    rig.Camera();
    // Keeps the frustum and size tests from dropping the lights, which sit at or below the camera.
    CVarScope vis(r_vis, "0");
    CTestCaster* caster = new CTestCaster(*rig.world);
    caster->AttachToWorld(*rig.world);
    // Straight below the first spot, 4 to 5 units down, so inside its range of 10 and across its
    // axis.
    rig.scene->casters.push_back({caster, 5, AABB(Vec3(29, 9, -1), Vec3(31, 11, 0))});

    // A spot 4 units above the ground at the camera's x, y.
    CEntityLight* light = rig.Light(1, Vec3(30, 10, 4), kDown);
    light->SetRange(10.0f, 1.0f);
    light->SetHotspotFalloff(0.05f, 0.1f);
    light->SetCastShadows(true);
    light->SetShadowIntensity(0.5f);
    light->AddToRenderList(rig.list, 0, 0, AABB());
    ASSERT_EQ(rig.frame.records.size(), 1u);
    const SRenderLight& r = rig.frame.records[0];
    EXPECT_EQ(r.shadows, 1);
    EXPECT_FLOAT_EQ(r.shadowFade, 0.5f) << "within the fade start: the shadow intensity";
    EXPECT_EQ(r.casterCount, 1u);
    EXPECT_EQ(r.firstCaster, 0u);
    // Asked once, with no face bits: a spot has a single shadow view, and the bits are for cube
    // faces.
    EXPECT_EQ(caster->faceBits, std::vector<uint32_t>{0u});

    // The projection: x and y scale 1 / tan(falloff), far plane the range.
    const Matrix44 projection = CEntityLight::SpotShadowProjection(0.1f, 10.0f);
    EXPECT_NEAR(projection.m[0][0], 1.0f / std::tan(0.1f), 1e-3f);
    // The form is far / (near - far) with far = 10, about -1.0101. The 0.1 stands for the near
    // plane here; it only happens to equal the falloff angle passed in.
    EXPECT_NEAR(projection.m[2][2], 10.0f / (0.1f - 10.0f), kEps);
    // Puts -z into w, which fits a view that looks along its negative z axis.
    EXPECT_EQ(projection.m[2][3], -1.0f);
    // The view looks along the light's y axis: a point below the light lies
    // on the view's -z axis.
    const Matrix44 view = CEntityLight::SpotShadowView(r);
    const Vec3 below = view.TransformPoint(Vec3(30, 10, 0));
    EXPECT_NEAR(below.x, 0.0f, 1e-4f);
    EXPECT_NEAR(below.y, 0.0f, 1e-4f);
    // The light is at z 4 and the point at z 0 under it, hence 4 units ahead.
    EXPECT_NEAR(below.z, -4.0f, 1e-4f);
    Matrix44 rendering;
    std::memcpy(rendering.m, r.shadowRendering, sizeof(rendering.m));
    // View first, then projection, as the vectors are rows. The record has to hold this product in
    // the same element order.
    const Matrix44 expected = MatrixMultiply(view, projection);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(rendering.m[i][j], expected.m[i][j], 1e-4f);

    // Fade: linear between start and end times the shadow intensity; none
    // beyond the end or below 0.01; start = end gives the full intensity
    // up to the end.
    struct SCase
    {
        float start, end;
        uint8_t shadows;
        float fade;
    };
    CEntityLight* away = rig.Light(1, Vec3(30, 10, -20), kDown);
    away->SetRange(10.0f, 1.0f);
    away->SetHotspotFalloff(0.05f, 0.1f);
    away->SetCastShadows(true);
    // The first caster is above this lower light, so it needs one of its own, 8 to 9 units beneath
    // it.
    rig.scene->casters.push_back({caster, 6, AABB(Vec3(29, 9, -29), Vec3(31, 11, -28))});
    // The camera stands 25 units above the bounds' top (z -20).
    const SCase cases[] = {{20.0f, 30.0f, 1, 0.5f * 0.8f}, {1.0f, 3.0f, 0, 0.0f}, {30.0f, 30.0f, 1, 0.8f},
                           {5.0f, 5.0f, 0, 0.0f}, {0.0f, 25.1f, 0, 0.0f}};
    for (const SCase& c : cases)
    {
        away->SetShadowFadeoutStart(c.start);
        away->SetShadowFadeoutEnd(c.end);
        rig.frame.records.clear();
        away->AddToRenderList(rig.list, 0, 0, AABB());
        ASSERT_EQ(rig.frame.records.size(), 1u);
        EXPECT_EQ(rig.frame.records[0].shadows, c.shadows) << c.start << ".." << c.end;
        if (c.shadows)
        {
            EXPECT_NEAR(rig.frame.records[0].shadowFade, c.fade, 1e-4f) << c.start << ".." << c.end;
        }
    }
}

// The fake scene hands over all four casters whatever the box, so each rejection here is the
// light's own work. Only the first caster passes.
TEST(LightShadow, CasterFilteringAndCubeFaces)
{
    CLightRig rig;
    rig.Camera();
    CVarScope vis(r_vis, "0");
    CEntityLight* light = rig.Light(0, Vec3(30, 10, 2));
    light->SetRange(5.0f, 1.0f);
    light->SetCastShadows(true);

    auto caster = [&](const AABB& box, bool casts = true) {
        CTestCaster* c = new CTestCaster(*rig.world);
        c->casts = casts;
        // Two records per caster let the test tell a count of records from a count of casters.
        c->records = 2;
        c->AttachToWorld(*rig.world);
        rig.scene->casters.push_back({c, 0, box});
        return c;
    };
    CTestCaster* below = caster(AABB(Vec3(29.5f, 9.5f, 0), Vec3(30.5f, 10.5f, 0.5f)));
    CTestCaster* notCasting = caster(AABB(Vec3(29.5f, 9.5f, 0), Vec3(30.5f, 10.5f, 0.5f)), false);
    // The light reaches x = 35, so a box starting at 40 is out of range.
    CTestCaster* outOfRange = caster(AABB(Vec3(40, 10, 2), Vec3(41, 11, 3)));
    // In range and casting, so only its id can be what excludes it.
    CTestCaster* ignored = caster(AABB(Vec3(31, 10, 2), Vec3(32, 11, 3)));
    light->SetIgnoreShadowCaster(int32_t(ignored->GetId()));

    light->AddToRenderList(rig.list, 0, 0, AABB());
    ASSERT_EQ(rig.frame.records.size(), 1u);
    const SRenderLight& r = rig.frame.records[0];
    EXPECT_EQ(r.shadows, 1);
    EXPECT_EQ(r.casterCount, 2u) << "the caster's two records";
    EXPECT_TRUE(notCasting->faceBits.empty());
    EXPECT_TRUE(outOfRange->faceBits.empty());
    EXPECT_TRUE(ignored->faceBits.empty());
    ASSERT_EQ(below->faceBits.size(), 1u);
    // The faces the caster lies in are those whose frusta take its box.
    Matrix44 faces[6];
    // The tile size comes from the record, so the faces rebuilt here use the same input as the
    // light's own.
    const float size[2] = {float(r.shadowTileWidth), float(r.shadowTileHeight)};
    CubeFaceMatrices(faces, Vec3(30, 10, 2), 5.0f, size);
    uint32_t expected = 0;
    for (uint32_t i = 0; i < 6; ++i)
    {
        CFrustum f;
        f.SetFromMatrix(faces[i]);
        if (f.TestAABB(Vec4(29.5f, 9.5f, 0, 1), Vec4(30.5f, 10.5f, 0.5f, 1)) != 0)
            expected |= 1u << i;
    }
    EXPECT_EQ(below->faceBits[0], expected);
    // Makes sure the comparison above was not between two empty masks.
    EXPECT_NE(expected, 0u);
    EXPECT_EQ(r.shadowTileWidth, 512u) << "min(1024 x 0.5, 682) within the LOD distance";

    // A second light's casters follow the first's in the frame. Each
    // caster record carries its number in the frame as its sort key, by
    // which the renderer finds a light's range.
    rig.frame.records.clear();
    // The same light plays the second one. Only the records were cleared; the caster counter and
    // the render list carry on, which is why its range starts at 2 and the list holds 2 x 2
    // records.
    light->AddToRenderList(rig.list, 0, 0, AABB());
    EXPECT_EQ(rig.frame.records[0].firstCaster, 2u);
    ASSERT_EQ(rig.list.GetCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(rig.list.GetRecord(i).sortKey, uint64_t(i)) << i;

    // Point shadows off: no shadow; shadows off for the layer: no set-up.
    CVarScope point(r_shadows_point, "0");
    rig.frame.records.clear();
    light->AddToRenderList(rig.list, 0, 0, AABB());
    EXPECT_EQ(rig.frame.records[0].shadows, 0);
}

// ---- The world's light queries

TEST(LightQueries, TouchesBoxPerType)
{
    CLightRig rig;
    const AABB box(Vec3(10, 0, 0), Vec3(11, 1, 1));
    struct SCase
    {
        uint32_t type;
        float range;
        bool touches;
    };
    // The spot is not rotated, so its axis runs along y while the box lies on x. It touches all
    // the same: spots are tested by range and not by cone. Types 2 and 3 are not tested at all and
    // pass from far outside their range.
    const SCase cases[] = {{0, 10.0f, true}, {0, 9.9f, false}, {1, 10.0f, true}, {1, 9.0f, false},
                           {2, 0.1f, true}, {3, 0.1f, true}};
    for (const SCase& c : cases)
    {
        CEntityLight* light = rig.Light(c.type, Vec3(0, 0.5f, 0.5f));
        light->SetRange(c.range, 0.0f);
        EXPECT_EQ(light->TouchesBox(box), c.touches) << c.type << " " << c.range;
    }
}

TEST(LightQueries, TheWorldSortsByImportanceAndFillsTheBlock)
{
    CLightRig rig;
    // Importance: half diagonal sqrt(3) x range, plus a quarter of
    // intensity x luminance. Two equal lights tie: the first handle first.
    CEntityLight* small = rig.Light(0, Vec3(0, 0, 0));
    small->SetRange(1.0f, 0.5f);
    CEntityLight* big = rig.Light(0, Vec3(1, 0, 0));
    big->SetRange(3.0f, 0.5f);
    CEntityLight* twinA = rig.Light(0, Vec3(2, 0, 0));
    twinA->SetRange(2.0f, 0.5f);
    CEntityLight* twinB = rig.Light(0, Vec3(3, 0, 0));
    twinB->SetRange(2.0f, 0.5f);
    CEntityLight* tube = rig.Light(2, Vec3(4, 0, 0));
    tube->SetRange(0.5f, 0.1f);
    tube->SetIntensity(100.0f);
    // Half diagonal sqrt(3) x 3 = sqrt(27), plus a quarter of the default intensity 1 times the
    // luminance 1 of white.
    EXPECT_NEAR(big->GetImportance(), std::sqrt(27.0f) + 0.25f, 1e-4f);

    uint8_t block[CWorld::kLightBlockBytes];
    uint32_t flags = 0;
    const AABB box(Vec3(0, 0, 0), Vec3(3, 1, 1));
    const uint32_t count = rig.world->GetLightsForBounds(0, flags, block, box, 0);
    // Counts the lights found, not the slots filled: the block takes four, and the least important
    // one, the small light, is left out of it.
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(flags & 2u, 2u);
    // Slots by position x: the tube (25 + ...), big, twinA, twinB.
    const float expectedX[4] = {4.0f, 1.0f, 2.0f, 3.0f};
    for (uint32_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(BlockFloat(block, 64 + 4 * slot), expectedX[slot]) << slot;
    EXPECT_EQ(big->GetStoredImportance(), big->GetImportance()) << "the field keeps the last value";
}

// The block starts with four colour rows of 16 bytes, one per slot. From offset 64 on, each
// 16-byte row holds one quantity with a float for each slot.
TEST(LightQueries, ForwardBlockAtItsOffsets)
{
    CLightRig rig;
    CEntityLight* light = rig.Light(3, Vec3(1, 2, 3), kDown);
    light->SetRange(10.0f, 2.0f);
    light->SetHotspotFalloff(0.2f, 0.6f);
    light->SetColor(0.5f, 0.25f, 1.0f);
    light->SetIntensity(2.0f);
    light->SetSpecularIntensity(4.0f);
    light->SetTubeLen(3.0f);
    // Zeroed first, so a stray write into another slot's place shows as a value other than 0.
    uint8_t block[240] = {};
    light->FillLightBlock(block, 2);
    // Slot 2's colour row is at 2 x 16 = 32: colour x intensity, then specular. Its column is 8
    // bytes into each later row, so x is at 64 + 8 = 72 and y at 88. The direction is the node's y
    // axis, with -1 at 152 for pointing down, and 168 holds half the tube length.
    const float expected[][2] = {
        {32, 1.0f},  {36, 0.5f},   {40, 2.0f},   {44, 4.0f},  {72, 1.0f},
        {88, 2.0f},  {104, 3.0f},  {120, 0.0f},  {152, -1.0f}, {168, 1.5f},
        {184, light->GetDistanceScale()},        {200, light->GetDistanceOffset()},
        {216, light->GetAngleScale()},           {232, light->GetAngleOffset()},
    };
    for (const auto& e : expected)
        EXPECT_NEAR(BlockFloat(block, uint32_t(e[0])), e[1], 1e-5f) << "offset " << e[0];
    // Nothing outside slot 2's entries: its colour row and its column (the
    // third float) of each row after the colours.
    for (uint32_t offset = 0; offset < sizeof(block); offset += 4)
    {
        const bool slotEntry = (offset >= 32 && offset < 48) || (offset >= 64 && offset % 16 == 8);
        if (!slotEntry)
        {
            EXPECT_EQ(BlockFloat(block, offset), 0.0f) << "offset " << offset;
        }
    }
    uint8_t other[240] = {};
    light->FillLightBlock(other, 0);
    EXPECT_EQ(BlockFloat(other, 0), 1.0f);
    EXPECT_EQ(BlockFloat(other, 32), 0.0f);
    light->SetAnimType(1, 0);
    rig.fixture.system.GetClock().SetRealTime(1.0f);
    light->PostTickJob();
    uint8_t flickered[240] = {};
    light->FillLightBlock(flickered, 0);
    EXPECT_EQ(BlockFloat(flickered, 0), 1.0f) << "the flicker stays out of the block";
}

TEST(LightQueries, ContributionAtABox)
{
    CLightRig rig;
    // A result of 0 means the colour is to be added, 1 that it is a factor to multiply by.
    struct SCase
    {
        const char* what;
        uint32_t type;
        Vec3 centre;
        float intensity;
        uint32_t mode;
        bool clip;
        int32_t result;
        Vec4 colour;
    };
    // Every light at the origin, range 10, inner 2, colour (1, 0.5, 0.25);
    // the spot and angle tube with hotspot 0.2, falloff 0.4, pointing down.
    const SCase cases[] = {
        {"point inside the inner range", 0, Vec3(1, 0, 0), 2.0f, 1, false, 0, Vec4(2, 1, 0.5f, 0)},
        {"point half way", 0, Vec3(6, 0, 0), 1.0f, 1, false, 0, Vec4(0.5f, 0.25f, 0.125f, 0)},
        {"point beyond the range", 0, Vec3(11, 0, 0), 1.0f, 1, false, 0, Vec4(0, 0, 0, 0)},
        {"spot on its axis", 1, Vec3(0, 0, -4), 1.0f, 1, false, 0, Vec4(0.75f, 0.375f, 0.1875f, 0)},
        {"spot outside the cone", 1, Vec3(4, 0, -4), 1.0f, 1, false, 0, Vec4(0, 0, 0, 0)},
        {"spot at the light", 1, Vec3(0, 0, 0), 1.0f, 1, false, 0, Vec4(1, 0.5f, 0.25f, 0)},
        {"angle tube at the light", 3, Vec3(0, 0, 0), 1.0f, 1, false, 0, Vec4(1, 0.5f, 0.25f, 0)},
        {"tube beside its length", 2, Vec3(1, 0, -3), 1.0f, 1, false, 0, Vec4(1, 0.5f, 0.25f, 0)},
        {"negative, multiplicative", 0, Vec3(0, 0, 0), -1.0f, 1, false, 1, Vec4(0, 0.5f, 0.75f, 0)},
        {"negative, additive", 0, Vec3(0, 0, 0), -1.0f, 0, false, 0, Vec4(-1, -0.5f, -0.25f, 0)},
        {"clip box edge", 0, Vec3(1, 0, 0), 1.0f, 1, true, 0, Vec4(0.5f, 0.25f, 0.125f, 0)},
    };
    for (const SCase& c : cases)
    {
        // Lights from earlier rows stay in the world, which does no harm, as each light is asked
        // directly.
        CEntityLight* light = rig.Light(c.type, Vec3(0, 0, 0), kDown);
        light->SetRange(10.0f, 2.0f);
        light->SetHotspotFalloff(0.2f, 0.4f);
        light->SetColor(1.0f, 0.5f, 0.25f);
        light->SetIntensity(c.intensity);
        light->SetNegativeLightMode(int32_t(c.mode));
        light->SetTubeLen(8.0f);
        if (c.clip)
        {
            // x half size 1.25 with falloff 0.5: at x = 1 a factor 0.5.
            light->SetClipBoxEnabled(true);
            light->SetClipBoxSize(1.25f, 5.0f, 5.0f);
            light->SetClipBoxFalloff(0.5f);
        }
        // Filled with 9 so that a component left unwritten would fail, w included.
        Vec4 out(9, 9, 9, 9);
        // A box of no size is a single point, so the expected distance is exact.
        const int32_t result = light->GetContributionAt(AABB(c.centre, c.centre), out);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_NEAR(out.x, c.colour.x, 1e-3f) << c.what;
        EXPECT_NEAR(out.y, c.colour.y, 1e-3f) << c.what;
        EXPECT_NEAR(out.z, c.colour.z, 1e-3f) << c.what;
        EXPECT_EQ(out.w, 0.0f) << c.what;
        // Guards the cases at the light itself, where the offset has length 0 and cannot be
        // normalised.
        EXPECT_FALSE(std::isnan(out.x)) << c.what;
    }
    CEntityLight* off = rig.Light(0, Vec3(0, 0, 0));
    off->SetAffectsParticles(false);
    Vec4 out(1, 1, 1, 1);
    EXPECT_EQ(off->GetContributionAt(AABB(Vec3(), Vec3()), out), 0);
    // The output is cleared even when the light declines, so callers need not reset it first.
    EXPECT_EQ(out, Vec4(0, 0, 0, 0));
}

TEST(LightQueries, TheWorldCombinesAddingAndMultiplyingLights)
{
    CLightRig rig;
    CEntityLight* adding = rig.Light(0, Vec3(0, 0, 0));
    // An inner range of 9 keeps the origin at full strength.
    adding->SetRange(10.0f, 9.0f);
    adding->SetColor(0.5f, 0.5f, 0.5f);
    CEntityLight* dimming = rig.Light(0, Vec3(0, 0, 0));
    dimming->SetRange(10.0f, 9.0f);
    // The negative mode is left at its default, which multiplies: white at -0.5 gives a factor of
    // 1 - 0.5 = 0.5. It must change only the product and leave the sum at 0.5.
    dimming->SetIntensity(-0.5f);
    Vec4 sum, product;
    rig.world->GetLightColorsForBounds(0, AABB(Vec3(), Vec3()), 0, sum, product);
    EXPECT_EQ(sum, Vec4(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(product, Vec4(0.5f, 0.5f, 0.5f, 0.0f));
}

// No light is changed while the queries run, so both threads should rank them alike however their
// calls interleave.
TEST(LightQueries, TwoThreadsAskTheSameLights)
{
    CLightRig rig;
    for (int i = 0; i < 8; ++i)
        rig.Light(uint32_t(i % 2), Vec3(float(i), 0, 0))->SetRange(float(1 + i % 3), 0.5f);
    auto ask = [&rig](uint32_t list, uint32_t& first) {
        for (int n = 0; n < 200; ++n)
        {
            // Each call has its own block and flags, and each thread its own list number and
            // result; the world and its lights are what the threads share.
            uint8_t block[CWorld::kLightBlockBytes];
            uint32_t flags = 0;
            rig.world->GetLightsForBounds(list, flags, block, AABB(Vec3(0, 0, 0), Vec3(8, 1, 1)), 0);
            // Copies the raw bits of slot 0's x position, which identifies the top light and
            // compares exactly as an integer.
            std::memcpy(&first, block + 64, 4);
        }
    };
    uint32_t a = 0, b = 0;
    std::thread other([&] { ask(1, b); });
    ask(2, a);
    // Only after the join may b be read, since the other thread writes it until then.
    other.join();
    EXPECT_EQ(a, b) << "both queries agree on the most important light";
}
