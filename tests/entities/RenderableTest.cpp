// The renderable base on a recording scene: its scene object across attach,
// detach and SetVisible, and the view distance and distance fade.
#include "EntityRig.h"

#include "entities/EntityFogVolume.h"
#include "world/EntityCamera.h"

#include <gtest/gtest.h>

namespace
{
// A plain renderable: its box is a fog volume's, 2 x 2 x 2 around it.
CEntityFogVolume* NewRenderable(CWorld& world) { return new CEntityFogVolume(world); }
} // namespace

// Follows one entity through attach, hide, show and detach, comparing its own state with what the
// recording scene holds. A scene object exists just while the entity is both attached and shown.
TEST(Renderable, TheSceneObjectFollowsAttachDetachAndVisibility)
{
    CEntityRig rig;
    CEntityFogVolume* e = NewRenderable(*rig.world);
    EXPECT_TRUE(e->IsShown());
    EXPECT_EQ(e->GetViewDistance(), -1.0f);
    // Low 16 bits of all ones mean no scene object; the handle returns to this value after hiding.
    EXPECT_EQ(e->GetSceneHandle() & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(e->GetRenderItemCount(), 1u) << "shown, attached or not";

    e->AttachToWorld(*rig.world);
    // Fatal, since begin() on an empty container must not be dereferenced below.
    ASSERT_EQ(rig.scene->objects.size(), 1u);
    EXPECT_FLOAT_EQ(rig.scene->objects.begin()->second.distance, 2.0f) << "the largest extent";
    e->SetVisible(true);
    EXPECT_EQ(rig.scene->objects.size(), 1u) << "shown twice registers once";
    e->SetVisible(false);
    EXPECT_TRUE(rig.scene->objects.empty());
    EXPECT_EQ(e->GetRenderItemCount(), 0u);
    EXPECT_EQ(e->GetSceneHandle() & 0xFFFF, 0xFFFFu);
    e->SetVisible(true);
    EXPECT_EQ(rig.scene->objects.size(), 1u);

    e->DetachFromWorld(*rig.world);
    EXPECT_TRUE(rig.scene->objects.empty());
    EXPECT_TRUE(e->IsShown()) << "detaching keeps the shown flag";
    e->SetVisible(false);
    EXPECT_TRUE(rig.scene->calls.back() == "remove 0") << "hidden while detached touches no scene object";
    e->AttachToWorld(*rig.world);
    EXPECT_TRUE(rig.scene->objects.empty()) << "a hidden entity registers nothing";
    e->SetVisible(true);
    e->SetViewDistance(-2.0f);
    e->SetLocalPosition(Vec3(5, 0, 0));
    // The object was registered again by SetVisible before the distance changed. The checks below
    // run after the setter, a move and this tick, and expect the same single object with -2 passed
    // through unchanged.
    e->TransformTick(0, e->GetTransformNode());
    ASSERT_EQ(rig.scene->objects.size(), 1u);
    EXPECT_EQ(rig.scene->objects.begin()->second.distance, -2.0f);
    e->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*e);
}

TEST(Renderable, EffectiveViewDistanceAndFadeTables)
{
    const AABB box(Vec3(0, 0, 0), Vec3(2, 4, 1));
    struct SCase
    {
        float distance;
        float effective;
    };
    // The box's largest extent is 4. Zero, positive values and -2 come back as they are, while the
    // other negatives, -1 and -7, are replaced by that extent.
    for (const SCase& c : {SCase{5.0f, 5.0f}, SCase{0.0f, 0.0f}, SCase{-2.0f, -2.0f}, SCase{-1.0f, 4.0f},
                           SCase{-7.0f, 4.0f}})
        EXPECT_EQ(CEntityRenderable::EffectiveViewDistance(c.distance, box), c.effective) << c.distance;

    CEntityRig rig;
    rig.world->CreateCamera();
    CEntityCamera& camera = *rig.world->GetCamera();
    CEntityFogVolume* e = NewRenderable(*rig.world);
    e->AttachToWorld(*rig.world);
    // Every distance below is multiplied by this factor, so the table's fractions hold whatever
    // its value is.
    const float scale = camera.GetDissolveFactor(0);
    const AABB unit(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    struct SFade
    {
        const char* name;
        float distance;
        uint32_t layer;
        float along;   // camera x in units of the scaled distance, past the box side
        float fade;
    };
    // The fade stays 1 up to 80 % of the scaled distance, then falls linearly to 0 at 100 %: at 90
    // % it is (1 - 0.9) / 0.2 = 0.5. Layers 1 and 2 keep 1 even at five times the distance.
    const SFade fades[] = {
        {"inside", 10.0f, 0, -1.0f, 1.0f},       {"at 80 %", 10.0f, 0, 0.8f, 1.0f},
        {"at 90 %", 10.0f, 0, 0.9f, 0.5f},       {"at 100 %", 10.0f, 0, 1.0f, 0.0f},
        {"beyond", 10.0f, 0, 2.0f, 0.0f},        {"never culled", -2.0f, 0, 5.0f, 1.0f},
        {"layer 1", 10.0f, 1, 5.0f, 1.0f},       {"layer 2", 10.0f, 2, 5.0f, 1.0f},
        {"0 is the extent", 0.0f, 0, 0.9f, 0.5f},
    };
    for (const SFade& f : fades)
    {
        e->SetRenderLayer(f.layer);
        // Rows without a positive distance measure against 2, the unit box's extent. For 0 that is
        // the distance the fade itself uses, though EffectiveViewDistance returns 0 as it is.
        const float d = (f.distance > 0.0f ? f.distance : 2.0f) * scale;
        // The box side is at x = 1. With a factor of 1, the 80 % row puts the camera at 1 + 0.8 *
        // 10 = 9; a negative fraction puts it at the box's centre.
        const float x = f.along < 0.0f ? 0.0f : 1.0f + f.along * d;
        camera.SetLocalPosition(Vec3(x, 0, 0));
        camera.UpdateView();
        EXPECT_NEAR(e->ComputeDistanceFade(f.distance, unit, 0), f.fade, 1e-3f) << f.name;
    }
    // A degenerate box with no positive distance fades 1, not 0 / 0.
    e->SetRenderLayer(0);
    // Both corners coincide, so the extent is 0 and offers no distance to fall back on. Layer 0
    // matters here, as the other two layers gave 1 in the table anyway.
    const AABB point(Vec3(3, 3, 3), Vec3(3, 3, 3));
    EXPECT_EQ(e->ComputeDistanceFade(0.0f, point, 0), 1.0f);
    EXPECT_EQ(e->ComputeDistanceFade(-1.0f, point, 0), 1.0f);
    e->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*e);
}
