// The mirror slots and the frame's mirror blending, frame by frame.
#include "WorldTestFixture.h"

#include "console/definitions/RendererVars.h"

#include <gmock/gmock.h>

namespace
{
class MirrorTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        r_draw_mirror.SetInt(1);
        r_mirror_blend_time.SetFloat(0.25f);
    }
    void TearDown() override
    {
        r_draw_mirror.SetInt(0);
        WorldTest::TearDown();
    }
    CTestMirror* Mirror(Vec4 plane) { return new CTestMirror(*world, plane); }
};
} // namespace

TEST_F(MirrorTest, SlotsChangeOnlyThroughTheMirrorTheyHold)
{
    CTestMirror* local = Mirror(Vec4(0, 0, 1, 0));
    CTestMirror* global = Mirror(Vec4(1, 0, 0, 0));
    CTestMirror* other = Mirror(Vec4(0, 1, 0, 0));
    world->SetGlobalMirror(global, true, false);
    EXPECT_EQ(world->GetActiveMirror(), global);
    world->SetLocalMirror(local, true, true);
    EXPECT_EQ(world->GetActiveMirror(), local);

    // Disabling through another mirror changes nothing.
    world->SetLocalMirror(other, false, false);
    EXPECT_EQ(world->GetActiveMirror(), local);
    r_draw_mirror.SetInt(0);
    EXPECT_TRUE(world->IsMirrorActive());  // still forced

    world->SetLocalMirror(local, false, false);
    EXPECT_EQ(world->GetActiveMirror(), global);
    EXPECT_FALSE(world->IsMirrorActive());  // forcing went with the local mirror

    world->RemoveMirror(global);
    EXPECT_EQ(world->GetActiveMirror(), nullptr);
}

TEST_F(MirrorTest, BlendAndPlaneMoveFrameByFrame)
{
    CTestMirror* mirror = Mirror(Vec4(0, 0, 1, -1));
    world->SetGlobalMirror(mirror, true, false);
    struct SFrame
    {
        Vec4 plane;     // the mirror's plane this frame
        float blend;    // expected afterwards
        float w;        // expected current plane w
        int32_t mode;
    };
    // 0.1 s frames, 0.25 s blend time: the target rises on the second frame
    // with a mirror, then the blend covers 0.4 of the whole way a frame;
    // a plane that only moves along its normal slides the same way, a
    // tilted plane jumps.
    const SFrame frames[] = {
        {Vec4(0, 0, 1, -1), 0.0f, -1.0f, 1},  {Vec4(0, 0, 1, -1), 0.4f, -1.0f, 1},
        {Vec4(0, 0, 1, -1), 0.8f, -1.0f, 1},  {Vec4(0, 0, 1, -1), 1.0f, -1.0f, 1},
        {Vec4(0, 0, 1, -2), 1.0f, -1.4f, 1},  {Vec4(0, 0, 1, -2), 1.0f, -1.8f, 1},
        {Vec4(0, 0, 1, -2), 1.0f, -2.0f, 1},  {Vec4(0, 1, 0, 5), 1.0f, 5.0f, 1},
    };
    int index = 0;
    for (const SFrame& frame : frames)
    {
        mirror->plane = frame.plane;
        world->BlendMirror(0.1f);
        EXPECT_NEAR(world->GetMirrorBlend(), frame.blend, 1e-5f) << "frame " << index;
        EXPECT_NEAR(world->GetMirrorPlane().w, frame.w, 1e-5f) << "frame " << index;
        EXPECT_EQ(world->GetMirrorMode(), frame.mode) << "frame " << index;
        EXPECT_EQ(world->GetMirrorPlane().y, frame.plane.y);
        ++index;
    }
    // Without a mirror the blend falls back over the blend time.
    world->RemoveMirror(mirror);
    world->BlendMirror(0.1f);
    EXPECT_NEAR(world->GetMirrorBlend(), 0.6f, 1e-5f);
    EXPECT_EQ(world->GetMirrorMode(), 0);
}

TEST_F(MirrorTest, TheSwitchAndTheForcedFlagOverrideTheBlend)
{
    struct SCase
    {
        int32_t drawMirror;
        bool forced;
        float blend;
        int32_t mode;
    };
    const SCase cases[] = {{0, false, 0.0f, 0}, {1, false, 0.4f, 1}, {0, true, 1.0f, 2}, {1, true, 1.0f, 2}};
    for (const SCase& c : cases)
    {
        world.reset();
        world = fixture.MakeWorld();
        r_draw_mirror.SetInt(c.drawMirror);
        world->SetGlobalMirror(Mirror(Vec4(0, 0, 1, 0)), true, c.forced);
        world->BlendMirror(0.1f);
        world->BlendMirror(0.1f);
        EXPECT_NEAR(world->GetMirrorBlend(), c.blend, 1e-5f) << c.drawMirror << c.forced;
        EXPECT_EQ(world->GetMirrorMode(), c.mode);
    }
}
