// The cable's sampling of its curve and its bounds; the rain box's frame record
// and where it goes.
#include "EntityRig.h"
#include "LightRig.h"

#include "core/curves/Curve3D.h"
#include "entities/EntityCable.h"
#include "entities/EntityRainBox.h"
#include "world/EntityCamera.h"

#include <algorithm>

#include <gtest/gtest.h>

TEST(Cable, SamplesItsCurveASegmentApart)
{
    CEntityRig rig;
    auto* cable = new CEntityCable(*rig.world);
    cable->AttachToWorld(*rig.world);
    // Attaching asks for the post-tick job that computes the bounds; detaching, at the end of the
    // test, must take the request back.
    EXPECT_EQ(cable->GetPostTickFlags(), uint32_t(TICK_JOB));

    // No curve: one sample at the origin, no second direction read.
    EXPECT_EQ(cable->Create(), 0);
    ASSERT_EQ(cable->GetSamples().size(), 1u);
    EXPECT_EQ(cable->GetSamples()[0].position, Vec3(0, 0, 0));

    // A straight 2 m curve along x, sampled every 0.5 m.
    CEntityCable::Curve curve(new CCurve3D(64));
    curve->AddPlainKey(Vec3(0, 0, 0), false, -1.0f);
    curve->AddPlainKey(Vec3(2, 0, 0), false, -1.0f);
    // The local handle keeps the curve alive while another one is set on the cable, so it can be
    // set again further down.
    cable->SetCurve(curve);
    cable->SetSegmentLength(0.5f);
    const int32_t last = cable->Create();
    // 2 m in steps of 0.5 m give samples 0 to 4, but the walk may stop one step short of the end,
    // so a last index of 3 is accepted too.
    EXPECT_GE(last, 3);
    EXPECT_LE(last, 4);
    const auto& samples = cable->GetSamples();
    EXPECT_EQ(samples[0].direction, samples[1].direction) << "the first takes the second's direction";
    EXPECT_NEAR(samples[1].position.x, 0.5f, 0.06f);
    EXPECT_NEAR(samples[1].direction.x, 1.0f, 1e-4f);
    EXPECT_NEAR(samples[1].smoothed.x, 1.0f, 1e-4f);

    // One key: one sample, no walk.
    CEntityCable::Curve point(new CCurve3D(64));
    point->AddPlainKey(Vec3(1, 2, 3), false, -1.0f);
    cable->SetCurve(point);
    // Going back to one key must also drop the samples of the longer curve before it.
    EXPECT_EQ(cable->Create(), 0);
    EXPECT_EQ(cable->GetSamples()[0].position, Vec3(1, 2, 3));

    cable->SetCurve(curve);
    cable->Create();
    cable->SetLocalPosition(Vec3(0, 0, 5));
    // The job reads the cable's world transform, so the move has to reach the node first. The
    // samples stay in local space, while the box comes out 5 higher.
    rig.world->GetTransformManager().UpdateIfDirty(cable->GetTransformNode());
    cable->PostTickJob();
    const AABB box = cable->GetBoundingBox();
    EXPECT_FLOAT_EQ(box.min.z, 5.0f);
    EXPECT_FLOAT_EQ(box.max.x, cable->GetSamples().back().position.x) << "the last sample";
    // Even if the walk ended at index 3, the last sample lies about 3 * 0.5 = 1.5 m along.
    EXPECT_GE(box.max.x, 1.5f);
    EXPECT_NEAR(box.min.x, 0.0f, 1e-5f);
    cable->DetachFromWorld(*rig.world);
    EXPECT_EQ(cable->GetPostTickFlags(), 0u);
    rig.world->RemoveEntity(*cable);
}

TEST(RainBox, FrameRecordAndTheCameraNearFlag)
{
    CEntityRig rig;
    rig.world->CreateCamera();
    CEntityCamera& camera = *rig.world->GetCamera();
    auto* rain = new CEntityRainBox(*rig.world);
    rain->AttachToWorld(*rig.world);
    rain->SetSize(0, 2.0f);
    // There are only three axes, so index 7 must be ignored. The box below shows it: x has the new
    // half extent 2, while y and z keep their default of 5.
    rain->SetSize(7, 9.0f);
    rain->SetAgent(12);
    EXPECT_EQ(rain->GetAgent(), 12);
    EXPECT_EQ(rain->GetBoundingBox(), AABB(Vec3(-2, -5, -5), Vec3(2, 5, 5)));
    rain->SetFallTexture(String("data/rain/fall.dds"), nullptr);
    struct SCase
    {
        float x;
        uint8_t near;
    };
    // The box reaches to x = 2, so these cameras are 0, 0.5, 0.7 and 7 away from it. The near flag
    // still holds at 0.5 and is gone at 0.7; inside the box the distance is 0, not negative.
    for (const SCase& c : {SCase{0.0f, 1}, SCase{2.5f, 1}, SCase{2.7f, 0}, SCase{9.0f, 0}})
    {
        camera.SetLocalPosition(Vec3(c.x, 0, 0));
        // The record is filled from the camera's view, which has to be rebuilt after each move.
        camera.UpdateView();
        SRenderRainBox record;
        rain->FillFrameRecord(record);
        EXPECT_EQ(record.cameraNear, c.near) << c.x;
        EXPECT_NEAR(record.cameraDistance, std::max(c.x - 2.0f, 0.0f), 1e-5f) << c.x;
        EXPECT_EQ(record.box[0][0], 2.0f);
        EXPECT_EQ(record.fallTexture, 0) << "no texture manager: the slot stays empty";
        EXPECT_EQ(record.splashTile[1], 0.5f);
    }
    rain->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*rain);
}

TEST(RainBox, AppendsItsRecordForTheMainViewOnly)
{
    CEntityRig rig;
    CFakeLightFrame frame;
    rig.context.SetLightFrame(&frame);
    auto* rain = new CEntityRainBox(*rig.world, &rig.context);
    rain->AttachToWorld(*rig.world);
    rain->SetLocalPosition(Vec3(3, 0, 0));
    rain->SetSize(2, 1.5f);
    rig.world->GetTransformManager().UpdateIfDirty(rain->GetTransformNode());
    // This box is made without an entity context, so it has no light frame to write to and must
    // add no record even for the main view.
    auto* silent = new CEntityRainBox(*rig.world);
    silent->AttachToWorld(*rig.world);
    CRenderList list;
    struct SCase
    {
        CEntityRainBox* box;
        uint32_t flags;
        size_t records;
    };
    // Bit 1 decides: with it a record is added whatever else is set, while 2 or 4 alone add none.
    const SCase cases[] = {{rain, 1, 1}, {rain, 1 | 2, 1}, {rain, 2, 0}, {rain, 4, 0}, {silent, 1, 0}};
    for (const SCase& c : cases)
    {
        // Emptied for each case, so the count belongs to one call only.
        frame.rainBoxes.clear();
        c.box->AddToRenderList(list, 0, c.flags, c.box->GetBoundingBox());
        ASSERT_EQ(frame.rainBoxes.size(), c.records) << "flags " << c.flags;
    }
    rain->AddToRenderList(list, 0, 1, rain->GetBoundingBox());
    const SRenderRainBox& record = frame.rainBoxes.back();
    EXPECT_EQ(record.world[3][0], 3.0f);
    EXPECT_EQ(record.box[2][2], 1.5f) << "the third row scaled by the z half extent";
    EXPECT_EQ(record.box[3][0], 3.0f) << "the translation row as it is";
    EXPECT_EQ(record.halfExtents[2], 1.5f);
    EXPECT_EQ(record.fallSpeed, 1.0f);
    EXPECT_EQ(record.falloffSize, 0.5f);
    EXPECT_EQ(list.GetCount(), 0u) << "a rain box draws nothing itself";
    for (CEntityRainBox* box : {rain, silent})
    {
        box->DetachFromWorld(*rig.world);
        rig.world->RemoveEntity(*box);
    }
}
