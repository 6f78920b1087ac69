// The visibility scene: registration, occluder slots, the query with its
// gathering jobs, and the per-frame flow with fakes of the world.
#include <gtest/gtest.h>

#include "VisibilityFakes.h"
#include "app/JobManager.h"
#include "console/definitions/RendererVars.h"
#include "console/definitions/VisibilityVars.h"
#include "scene/visibility/VisibilityQuery.h"
#include "scene/visibility/VisibilityScene.h"
#include "support/RecordingMessageSink.h"

#include <algorithm>
#include <limits>
#include <random>
#include <set>

namespace
{
// Drops the order, which depends on how the gathering jobs interleave. Duplicates vanish as well,
// so tests that care also compare the size with the list's count.
std::set<uint16_t> AsSet(const TVisHandleList& list) { return std::set<uint16_t>(list.begin(), list.end()); }

// Gives each test running workers, a fake world and a scene made on first use. Frame drives the
// scene through one whole frame; tests that need to look between two steps call them directly.
class VisibilityScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jobs.StartWorkers(3);
        world.MakeEntities(200);
    }
    void TearDown() override
    {
        // Console variables are global and outlive a test, so those changed here go back to their
        // defaults. A v_lock left at 1 would freeze the view of the tests that follow.
        for (CVar* var : {&r_vis, &v_lock, &v_grid_check_boxes, &v_grid_check_boxes_as_convex,
                          &v_bsp_insert_into_beamtree})
            var->SetString(var->GetDefault());
        // The scene was built on jobs, world and events, so it goes before the threads are stopped
        // and before those members are destroyed.
        scene.reset();
        jobs.StopThreads();
    }
    // Creates the scene on the first call, so a test can set console variables before it exists,
    // and returns the same one from then on.
    CVisibilityScene& Scene()
    {
        if (!scene)
            scene = std::make_unique<CVisibilityScene>(jobs, world, &events);
        return *scene;
    }
    // The world's order of the frame's steps.
    void Frame(bool menu = false)
    {
        // The order matters: queued moves must be in the grids before culling reads them, and
        // FinishVisibility must have run before lists or events use its results.
        CVisibilityScene& s = Scene();
        s.StartOccluderJobs();
        s.FlushPendingUpdates();
        s.CollapseGrids();
        s.StartVisibilityJobs();
        s.FinishVisibility();
        if (r_vis.GetInt() >= 2)
            s.BuildRenderLists(menu);
        // Runs whatever r_vis is, so it must cope with a frame in which no render lists were
        // started.
        s.FinishRenderLists();
        if (r_vis.GetInt() >= 2 && !menu)
            s.SendVisibilityEvents();
    }
    // Adds a cube one unit wide. The user value is the entity number modulo 7, so entity 8 gets 1.
    // The default view distance of -2 sets no distance limit.
    uint16_t AddAt(uint32_t entity, const Vec3& centre, float viewDistance = -2.0f, int32_t level = EAVL_None)
    {
        return Scene().AddObject(TestOwner(entity), uint16_t(entity % 7), CubeAt(centre, 0.5f), viewDistance, level);
    }

    CJobManager jobs;
    CFakeVisibilityWorld world;
    CRecordingVisibilityEvents events;
    // Declared last and therefore destroyed first, while the members it was built on still exist.
    std::unique_ptr<CVisibilityScene> scene;
};
} // namespace

TEST(VisibilitySceneRules, ViewDistancesResolveByTheirRules)
{
    const AABB box(Vec3(0, 0, 0), Vec3(4, 10, 2));
    struct Case
    {
        float configured;
        float passed;
    };
    // -2 passes through unchanged as a special value, and so do zero and positive distances. Other
    // negative values are replaced by 10, the longest side of this box, however small they are:
    // -0.1 gives the same as -5.
    for (const Case& c : {Case{-5.0f, 10.0f}, Case{-2.0f, -2.0f}, Case{0.0f, 0.0f}, Case{3.5f, 3.5f}, Case{-0.1f, 10.0f}})
        EXPECT_FLOAT_EQ(CVisibilityScene::ResolveViewDistance(c.configured, box), c.passed) << c.configured;
}

TEST_F(VisibilityScene, RegistersInThreeGridsAndIgnoresStaleHandles)
{
    CVisibilityScene& s = Scene();
    const uint16_t object = AddAt(1, Vec3(0, 20, 0), 30.0f);
    const uint16_t light = s.AddLight(TestOwner(2), 0, CubeAt(Vec3(0, 10, 0), 2), 40.0f, EAVL_None);
    const uint16_t map = s.AddEnvMap(TestOwner(3), 0, CubeAt(Vec3(0, 10, 0), 2), EAVL_None);
    // AddEnvMap takes no view distance; the grid holds -2, so environment maps are not limited by
    // distance.
    EXPECT_FLOAT_EQ(s.GetEnvMapsGrid().GetObject(map).viewDistance, -2.0f);
    // Starts at a value the call cannot leave by chance: entity 1 has the user value 1.
    uint16_t user = 99;
    EXPECT_EQ(s.GetRenderable(object, user), TestOwner(1));
    EXPECT_EQ(user, 1);
    EXPECT_EQ(s.GetLightOwner(light), TestOwner(2));
    TVisHandleList& query = s.BeginQuery(3);
    s.QueryLights(CubeAt(Vec3(0, 10, 0), 1), query);
    EXPECT_EQ(AsSet(query), std::set<uint16_t>{light});
    // Asking for the same query list again hands it back emptied, so results must be used or
    // copied before the next BeginQuery with that number.
    EXPECT_TRUE(s.BeginQuery(3).Empty());
    EXPECT_FALSE(s.WasVisible(object)) << "no frame finished yet";
    EXPECT_FALSE(s.WasVisible(4000));
    s.RemoveObject(object, EAVL_None);
    // The second removal and the update use a handle that is already free. If either had an
    // effect, the slot could be listed as free twice and the two additions below would share it.
    s.RemoveObject(object, EAVL_None);
    s.UpdateObject(object, CubeAt(Vec3(300, 0, 0), 1), 1.0f, EAVL_None);
    EXPECT_NE(AddAt(4, Vec3(0, 0, 0)), AddAt(5, Vec3(0, 0, 0))) << "one free handle, given out once";
}

TEST_F(VisibilityScene, OccluderSlotsAreReusedEmptiedAndRenamed)
{
    CRecordingMessageSink sink;
    CVisibilityScene& s = Scene();
    const uint16_t a = s.AddOccluderPolygon(SquareAtY(10, -2, 2, -2, 2), String("door"));
    const uint16_t b = s.AddOccluderPolygon(SquareAtY(20, -2, 2, -2, 2), String("gate"));
    s.ReleaseOccluderPolygon(a);
    s.ReleaseOccluderPolygon(a);
    // Releasing a slot changes what is registered; the faces are built from the slots here. Of the
    // two polygons, the one at y = 20 remains.
    s.RebuildOccluders();
    EXPECT_EQ(s.GetOccluders().GetFaceCount(), 1u) << "a released slot no longer culls";
    // The freed slot is taken again, so the name and polygon read through the old handle must be
    // the new ones, with nothing left of "door".
    const uint16_t c = s.AddOccluderPolygon(SquareAtY(30, -1, 1, -1, 1), String("hatch"));
    EXPECT_EQ(c, a);
    EXPECT_EQ(s.GetOccluderSlotName(c), String("hatch"));
    EXPECT_FLOAT_EQ(s.GetOccluderSlotPolygon(c).GetVertex(0).y, 30.0f);
    EXPECT_NE(s.AddOccluderPolygon(SquareAtY(40, -1, 1, -1, 1), String("x")), b) << "released once, reused once";

    // Refused: nothing registered changes.
    const uint32_t slots = s.GetOccluderSlotCount();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(s.AddOccluderPolygon(MakePolygon({Vec3(0, 0, 0), Vec3(1, 0, 0)}), String("thin")), kVisNone);
    EXPECT_EQ(s.AddOccluderPolygon(MakePolygon({Vec3(0, 0, 0), Vec3(nan, 0, 0), Vec3(0, 0, 1)}), String("nan")),
              kVisNone);
    EXPECT_EQ(s.GetOccluderSlotCount(), slots);
    EXPECT_EQ(sink.Count("Occluder \"thin\": a polygon is refused: fewer than 3 vertices"), 1u);
    EXPECT_EQ(sink.Count("Occluder \"nan\": a polygon is refused: a coordinate is not finite"), 1u);

    // Empties the slots and the built faces together, with no rebuild needed in between.
    s.ClearOccluders();
    EXPECT_EQ(s.GetOccluderSlotCount(), 0u);
    EXPECT_EQ(s.GetOccluders().GetFaceCount(), 0u);
}

TEST_F(VisibilityScene, ActivateOccluderReachesSplitPiecesAndSharedNames)
{
    CVisibilityScene& s = Scene();
    const String door("door"), wall("wall");
    // The wall is cut by the door's plane (x = 0) into two pieces.
    s.AddOccluderPolygon(MakePolygon({Vec3(0, 5, -2), Vec3(0, 15, -2), Vec3(0, 15, 2), Vec3(0, 5, 2)}), door);
    // Runs from x = -4 to 4 and so crosses the door's plane in the middle. The wall at y = 30
    // crosses the same plane and may be cut too, which is why the face count below has a lower
    // bound and not an exact value.
    s.AddOccluderPolygon(SquareAtY(10, -4, 4, -2, 2), wall);
    s.AddOccluderPolygon(SquareAtY(30, -4, 4, -2, 2), wall);
    s.RebuildOccluders();
    const COccluderBSP& bsp = s.GetOccluders();
    uint32_t wallFaces = 0;
    for (uint32_t f = 0; f < bsp.GetFaceCount(); ++f)
        wallFaces += bsp.GetFaceName(f) == wall;
    EXPECT_GE(wallFaces, 3u) << "the first wall was split";
    // Switching works by name on the built faces, so it reaches both pieces of a cut wall and the
    // other wall of that name, and leaves the door active. The result tells whether the name was
    // found.
    EXPECT_TRUE(s.ActivateOccluder(wall, false));
    for (uint32_t f = 0; f < bsp.GetFaceCount(); ++f)
        EXPECT_EQ(bsp.IsFaceActive(f), !(bsp.GetFaceName(f) == wall)) << f;
    EXPECT_FALSE(s.ActivateOccluder(String("window"), false));
}

TEST_F(VisibilityScene, CullsAgainstCameraOccludersAndDistance)
{
    CVisibilityScene& s = Scene();
    const uint16_t ahead = AddAt(1, Vec3(0, 20, 0));
    const uint16_t behind = AddAt(2, Vec3(0, -20, 0));
    const uint16_t hidden = AddAt(3, Vec3(0, 40, 0));
    // At x = 5 and -5 these two stand clear of the wall, which covers -2 to 2 at the same depth.
    // Nothing but their view distance can cull them.
    const uint16_t far = AddAt(4, Vec3(5, 30, 0), 0.02f);
    const uint16_t zero = AddAt(5, Vec3(-5, 30, 0), 0.0f);
    s.AddOccluderPolygon(SquareAtY(30, -2, 2, -2, 2), String("wall"));
    s.RebuildOccluders();
    Frame();
    EXPECT_TRUE(s.WasVisible(ahead));
    EXPECT_FALSE(s.WasVisible(behind));
    EXPECT_FALSE(s.WasVisible(hidden));
    EXPECT_FALSE(s.WasVisible(far)) << "30 units away, 20 allowed";
    EXPECT_FALSE(s.WasVisible(zero)) << "view distance 0 is always culled";
    // The box test hid the one behind the wall and, in the same undecided
    // root cell, the one behind the camera.
    EXPECT_EQ(s.GetStats().lastOccluded, 2u);
    EXPECT_EQ(s.GetStats().framesCulled, 1u);
    // One refresh of the distance scales per frame while the view is not locked.
    EXPECT_EQ(world.scaleUpdates, 1);

    // Occluder faces switched off hide nothing.
    s.ActivateOccluder(String("wall"), false);
    // No rebuild is needed after switching a face; the next frame takes the change into account.
    Frame();
    EXPECT_TRUE(s.WasVisible(hidden));
    // No occluders in the trees at all.
    s.ActivateOccluder(String("wall"), true);
    // The wall was made active again first, so that the setting alone accounts for the hidden
    // object showing up.
    v_bsp_insert_into_beamtree.SetInt(0);
    Frame();
    EXPECT_TRUE(s.WasVisible(hidden));
    // Without the box test the tree's cells still cull what lies behind.
    v_bsp_insert_into_beamtree.SetInt(2);
    // The cell holding the objects is neither wholly visible nor wholly hidden. With the box test
    // off its objects are taken untested, so the one behind the wall passes.
    v_grid_check_boxes.SetInt(0);
    Frame();
    EXPECT_TRUE(s.WasVisible(hidden));
    v_grid_check_boxes.SetInt(3);
    v_grid_check_boxes_as_convex.SetInt(3);
    Frame();
    EXPECT_FALSE(s.WasVisible(hidden));
    // Guards against a convex test that rejects too much: the object in front of the wall must
    // still pass.
    EXPECT_TRUE(s.WasVisible(ahead));
}

TEST_F(VisibilityScene, BelowRvisTwoNothingRunsAndEverythingIsVisible)
{
    // Set before Scene() first runs, so the scene starts out with culling off.
    r_vis.SetInt(1);
    CVisibilityScene& s = Scene();
    const uint16_t behind = AddAt(2, Vec3(0, -20, 0));
    AddAt(3, Vec3(0, 20, 0));
    // The return value is the current visibility. With culling off that is true even before the
    // first frame and for an object behind the camera.
    EXPECT_TRUE(s.SetVisibilityEvents(*TestOwner(2), true));
    Frame();
    EXPECT_TRUE(s.WasVisible(behind));
    EXPECT_EQ(s.GetStats().jobsRun, 0u);
    EXPECT_EQ(s.GetStats().framesCulled, 0u);
    EXPECT_TRUE(events.calls.empty());
    EXPECT_FALSE(s.WasVisible(2)) << "beyond the set's size";
}

TEST_F(VisibilityScene, ALockedViewKeepsTheSnapshot)
{
    CVisibilityScene& s = Scene();
    const uint16_t ahead = AddAt(1, Vec3(0, 20, 0));
    const uint16_t right = AddAt(2, Vec3(20, 0, 0));
    Frame();
    v_lock.SetInt(1);
    // Turns the camera by a quarter circle, from the object at y = 20 to the one at x = 20. While
    // the lock is on, culling must go on using the view from before the turn.
    world.camera = MakeTestCamera(Vec3(0, 0, 0), 1.5707964f);
    Frame();
    EXPECT_TRUE(s.WasVisible(ahead));
    EXPECT_FALSE(s.WasVisible(right));
    EXPECT_EQ(world.scaleUpdates, 1) << "the scales are not refreshed while locked";
    v_lock.SetInt(0);
    Frame();
    EXPECT_FALSE(s.WasVisible(ahead));
    EXPECT_TRUE(s.WasVisible(right));
}

TEST_F(VisibilityScene, RenderListJobsFollowTheModeAndViewMask)
{
    CVisibilityScene& s = Scene();
    // Spreads 120 objects over x from -5 to 4 and y from 20 to 32, all in view and with no
    // occluder, so the length of the camera list is known exactly.
    for (uint32_t i = 1; i <= 120; ++i)
        AddAt(i, Vec3(float(i % 10) - 5.0f, 20.0f + float(i / 10), 0.0f));
    // Placed behind the camera, so that culling cannot bring these two in; they can reach the
    // render lists just through their level.
    s.AddObject(TestOwner(150), 0, CubeAt(Vec3(0, -50, 0), 1), -2.0f, EAVL_Normal);
    s.AddObject(TestOwner(151), 0, CubeAt(Vec3(0, -50, 0), 1), -2.0f, EAVL_Menu);
    s.AddLight(TestOwner(160), 0, CubeAt(Vec3(0, 20, 0), 3), -2.0f, EAVL_None);
    s.AddLight(TestOwner(161), 0, CubeAt(Vec3(0, 20, 0), 3), -2.0f, EAVL_Menu);
    s.StartOccluderJobs();
    s.StartVisibilityJobs();
    s.FinishVisibility();
    ASSERT_EQ(s.GetCameraVisible().Count(), 120u);
    // An object removed after culling is skipped by the jobs and the main thread.
    s.RemoveObject(s.GetCameraVisible()[0], EAVL_None);
    s.BuildRenderLists(false);
    std::vector<uint32_t> cameraCuts;
    uint32_t lightJobs = 0;
    for (uint32_t i = 0; i < s.GetRenderListJobCount(); ++i)
    {
        const CGatherRenderListJob& job = s.GetRenderListJob(i);
        if (job.GetViewMask() == kViewMaskCamera)
            cameraCuts.push_back(job.GetEnd() - job.GetFirst());
        // The light job is recognised by the list it reads, compared by address. There is one job
        // for the whole list, since lights are not cut into ranges here.
        lightJobs += &job.GetHandles() == &s.GetCameraLights();
        EXPECT_NE(job.GetViewMask(), kViewMaskMirror) << "no mirror is active";
    }
    EXPECT_EQ(cameraCuts, (std::vector<uint32_t>{50, 50, 20}));
    EXPECT_EQ(lightJobs, 1u);
    s.FinishRenderLists();
    EXPECT_EQ(world.foliageWaits, 1);
    EXPECT_EQ(s.GetRenderListJobCount(), 0u);
    EXPECT_EQ(world.AddedFor(kViewMaskCamera).size(), 119u);
    EXPECT_EQ(world.AddedFor(kViewMaskAlways), std::vector<uint16_t>{150});
    EXPECT_EQ(world.AddedFor(kViewMaskNone), std::vector<uint16_t>{160});
    // Objects are also submitted on the main thread, which has to skip the removed one for itself
    // and so arrives at 119 too.
    size_t mainCamera = 0, mainAlways = 0;
    for (const auto& d : world.submitted)
    {
        mainCamera += d.viewMask == kViewMaskCamera;
        mainAlways += d.viewMask == kViewMaskAlways;
    }
    EXPECT_EQ(mainCamera, 119u);
    EXPECT_EQ(mainAlways, 1u);

    // The menu scene: only level 2, lights whole.
    world.added.clear();
    // The fake world keeps adding to these records, so they are cleared before the menu pass, or
    // the earlier entries would be counted again.
    world.submitted.clear();
    s.BuildRenderLists(true);
    s.FinishRenderLists();
    EXPECT_EQ(world.AddedFor(kViewMaskAlways), std::vector<uint16_t>{151});
    EXPECT_EQ(world.AddedFor(kViewMaskNone), std::vector<uint16_t>{161});
    EXPECT_EQ(world.added.size(), 2u);
    // One submission for the two entries added: the main thread submits the menu object but not
    // the light.
    ASSERT_EQ(world.submitted.size(), 1u);
    EXPECT_EQ(world.submitted[0].owner, 151u);

    // An active mirror adds the mirror list (what its reflected view's
    // query saw) and the always-visible objects with mask 4.
    world.mirror = true;
    world.added.clear();
    s.StartOccluderJobs();
    s.StartVisibilityJobs();
    s.FinishVisibility();
    const uint32_t mirrored = s.GetMirrorVisible().Count();
    EXPECT_GT(mirrored, 0u);
    EXPECT_EQ(s.GetStats().lastMirrorVisible, mirrored);
    s.BuildRenderLists(false);
    uint32_t mirrorJobs = 0;
    for (uint32_t i = 0; i < s.GetRenderListJobCount(); ++i)
        mirrorJobs += s.GetRenderListJob(i).GetViewMask() == kViewMaskMirror;
    s.FinishRenderLists();
    // Rounds up to full jobs and adds one for the always-visible list. With 119 mirrored objects
    // and 50 to a job, (119 + 49) / 50 is 3, and one more makes 4.
    EXPECT_EQ(mirrorJobs, (mirrored + kRenderListJobHandles - 1) / kRenderListJobHandles + 1);
    const std::vector<uint16_t> inMirror = world.AddedFor(kViewMaskMirror);
    // The extra entry is object 150. It must appear exactly once, so the culled list may not
    // contain it as well.
    EXPECT_EQ(inMirror.size(), size_t(mirrored) + 1);
    EXPECT_EQ(std::count(inMirror.begin(), inMirror.end(), uint16_t(150)), 1);
    EXPECT_TRUE(s.GetMirrorTree().IsBuilt());

    // Without it the reflected view sees nothing again.
    world.mirror = false;
    s.StartOccluderJobs();
    s.StartVisibilityJobs();
    s.FinishVisibility();
    // The mirror list has to be emptied on a frame without a mirror, or the objects of the last
    // reflected view would stay in it.
    EXPECT_EQ(s.GetMirrorVisible().Count(), 0u);
}

TEST_F(VisibilityScene, EventsTellEnteringAndLeavingOnce)
{
    CVisibilityScene& s = Scene();
    const uint16_t mover = AddAt(1, Vec3(0, 20, 0));
    AddAt(2, Vec3(3, 20, 0));
    AddAt(3, Vec3(-3, 20, 0));
    AddAt(4, Vec3(0, 25, 0));
    world.entities[3].id = -1;
    world.entities[4].typeFlags = 256;
    // Entity 2 is left out on purpose, so its events stay off. The calls return false because no
    // visibility pass has run yet.
    for (uint32_t e : {1u, 3u, 4u})
        EXPECT_FALSE(s.SetVisibilityEvents(*TestOwner(e), true));
    Frame();
    EXPECT_EQ(events.calls, (std::vector<std::pair<uint32_t, bool>>{{1, true}}))
        << "not entity 2 (events off), 3 (id -1) or 4 (lightning)";
    // Switching events on again reports what the last pass saw and does not reset it, so the next
    // frame sends no second entering event.
    EXPECT_TRUE(s.SetVisibilityEvents(*TestOwner(1), true)) << "the last pass saw it";
    Frame();
    EXPECT_EQ(events.calls.size(), 1u) << "nothing while it stays";
    // Moves the object behind the camera. The move may wait in the queue, but Frame flushes it
    // before culling.
    s.UpdateObject(mover, CubeAt(Vec3(0, -20, 0), 0.5f), -2.0f, EAVL_None);
    world.stopped = true;
    Frame();
    EXPECT_EQ(events.calls.size(), 1u) << "nothing during a full stop";
    world.stopped = false;
    // The leaving event was held back during the stop, not lost: the first frame after it still
    // sees the change from the last state that was sent.
    Frame();
    EXPECT_EQ(events.calls, (std::vector<std::pair<uint32_t, bool>>{{1, true}, {1, false}}));
    EXPECT_FALSE(s.SetVisibilityEvents(*TestOwner(1), false));
}

TEST_F(VisibilityScene, GatheringJobsAppendFromManyThreads)
{
    CVisibilityScene& s = Scene();
    // Enough objects for many cells and jobs in both lists.
    world.MakeEntities(6000);
    std::set<uint16_t> expected;
    for (uint32_t i = 1; i <= 6000; ++i)
    {
        const float x = float(int(i % 80) - 40) * 2.5f, y = 5.0f + float(i / 80) * 2.5f;
        const uint16_t h = AddAt(i, Vec3(x, y, float(i % 3)));
        // The view's side planes are x = y and x = -y, so a cube counts as wholly inside when its
        // outer side lies within the view at its near face. At y = 20 the centre may reach just
        // under x = 19.
        if (std::abs(x) + 0.5f < y - 0.5f)
            expected.insert(h);
    }
    Frame();
    // Cubes cut by a side plane may be visible too, so the result can be larger than the expected
    // set. The loop below checks that nothing expected is missing, not that the sets are equal.
    std::set<uint16_t> visible = AsSet(s.GetCameraVisible());
    EXPECT_EQ(visible.size(), s.GetCameraVisible().Count()) << "each handle once";
    for (uint16_t h : expected)
        EXPECT_TRUE(visible.count(h)) << h;
    EXPECT_GT(s.GetStats().jobsRun, 20u);
}

TEST(VisibilityQuery, JobsAreCutAtFiftyCellsAndAnEmptyListMakesOne)
{
    struct Case
    {
        uint32_t cells;
        uint32_t jobs;
    };
    // The count is cells divided by 50, rounded up, but at least 1: 51 cells need a second job for
    // the one left over, and 0 cells still make a job.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{50, 1}, Case{51, 2}, Case{100, 2}, Case{101, 3}})
        EXPECT_EQ(GatherJobCount(c.cells), c.jobs) << c.cells;
}

TEST(VisibilityQuery, DistanceAcceptsByTheRules)
{
    const AABB box = CubeAt(Vec3(10, 0, 0), 1);
    struct Case
    {
        Vec3 eye;
        float viewDistance;
        float scale;
        bool passes;
    };
    // The distance runs to the nearest point of the box, here 9 from the origin and 0 from inside.
    // It must be strictly less than view distance times scale: 4.6 x 2 = 9.2 passes, 4.5 x 2 = 9
    // fails. Zero therefore fails even inside the box, while -2 skips the comparison.
    const Case cases[] = {
        {Vec3(0, 0, 0), -2.0f, 1.0f, true},   {Vec3(0, 0, 0), 0.0f, 1.0f, false},
        {Vec3(10, 0, 0), 0.0f, 1.0f, false},  {Vec3(10, 0, 0), 0.001f, 1.0f, true},
        {Vec3(0, 0, 0), 9.5f, 1.0f, true},    {Vec3(0, 0, 0), 8.5f, 1.0f, false},
        {Vec3(0, 0, 0), 4.6f, 2.0f, true},    {Vec3(0, 0, 0), 4.5f, 2.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassesViewDistance(box, c.eye, c.viewDistance, c.scale), c.passes)
            << c.viewDistance << " x " << c.scale;
}

TEST(VisibilityQuery, QueriesMatchTheBoxTestAndCapEachJob)
{
    CJobManager jobs;
    jobs.StartWorkers(2);
    CVisibilityGrid grid(1024.0f, 8, 8, 12);
    const STestCamera camera = MakeTestCamera(Vec3(0, 0, 0));
    CBeamTree tree;
    tree.BuildFromFrustum(camera.inverseViewProjection, camera.eye);
    COccluderBSP bsp;
    bsp.AddPolygon(SquareAtY(100, -10, 10, -10, 10), String("wall"));
    bsp.Build();
    // The occluder has to be in the tree before the query, since the tree decides for cells and
    // boxes alike and the expected set is computed from the same tree.
    bsp.InsertIntoBeamTree(tree);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f);
    std::vector<uint16_t> handles;
    for (int i = 0; i < 3000; ++i)
        handles.push_back(grid.AddObject(TestOwner(i + 1), 0, CubeAt(Vec3(coordinate(random), coordinate(random),
                                                                              coordinate(random) * 0.5f),
                                                                         0.5f),
                                         -2.0f, EAVL_None));
    SGatherCellLists lists;
    CMutex lock;
    TVisHandleList output;
    // The second setting turns on the box test for objects in undecided cells, which is what makes
    // the result equal to testing each object alone.
    grid.Query(jobs, tree, lists, output, lock, SVisibilityQuerySettings{false, true, false, 1.0f});
    // The jobs append to output and work from lists, so neither may be read or destroyed before
    // the group has finished.
    jobs.WaitGroupSpinning(EJG_VISIBILITY);
    std::set<uint16_t> expected;
    for (uint16_t h : handles)
        if (tree.TestBox(grid.GetObject(h).GetBox()))
            expected.insert(h);
    EXPECT_EQ(AsSet(output), expected);
    EXPECT_EQ(output.Count(), expected.size());
    // Both lists must have entries, or the random objects would have exercised just one of the two
    // ways a cell is gathered.
    EXPECT_FALSE(lists.tested.Empty());
    EXPECT_FALSE(lists.accepted.Empty());
    EXPECT_EQ(lists.testedJobs.Count(), GatherJobCount(lists.tested.Count()));
    // Finished jobs stay in lists, where their number can still be read, until they are destroyed
    // here; lists then serves the next query.
    lists.DestroyJobs();

    // One leaf at the maximum depth with 9000 objects: one job keeps 8096.
    CVisibilityGrid crowded(1024.0f, 1, 8, 12);
    for (int i = 0; i < 9000; ++i)
        crowded.AddObject(TestOwner(i + 1), 0, CubeAt(Vec3(10, 500, 10), 0.5f), -2.0f, EAVL_None);
    // A query appends and does not clear, so the handles of the previous one have to go first.
    output.Clear();
    // With the box test off, the wall at y = 100 does not remove these cubes, although it covers
    // them as seen from the camera. The count thus shows the cap alone: 8096 handles are kept and
    // the other 904 dropped.
    crowded.Query(jobs, tree, lists, output, lock, SVisibilityQuerySettings{false, false, false, 1.0f});
    jobs.WaitGroupSpinning(EJG_VISIBILITY);
    EXPECT_EQ(output.Count(), kGatherLocalHandles);
    lists.DestroyJobs();

    // An unbuilt tree appends nothing.
    output.Clear();
    CBeamTree empty;
    grid.Query(jobs, empty, lists, output, lock, SVisibilityQuerySettings{});
    jobs.WaitGroupSpinning(EJG_VISIBILITY);
    EXPECT_TRUE(output.Empty());
    EXPECT_EQ(lists.GetJobCount(), 0u);
    jobs.StopThreads();
}

TEST(VisibilityQuery, TheDeepestCellsOfASixteenLevelGridAreGathered)
{
    CJobManager jobs;
    jobs.StartWorkers(1);
    CVisibilityGrid grid(1024.0f, 16, 8, 12);
    // Straddling the camera's left plane (x = -y), so every cell on the way
    // down is undecided.
    for (int i = 0; i < 40; ++i)
        grid.AddObject(TestOwner(i + 1), 0, AABB(Vec3(-20.01f, 20.0f, 1.0f), Vec3(-20.007f, 20.02f, 1.0f)), -2.0f,
                       EAVL_None);
    uint32_t depth = 0;
    // Handle 0 is the first one given out. All forty boxes are equal, so its cell stands for the
    // others, and the count of 40 checked below confirms it.
    for (uint16_t c = grid.GetCellOf(0); grid.GetCells()[c].parent != kVisNone; c = grid.GetCells()[c].parent)
        ++depth;
    ASSERT_EQ(depth, 16u);
    ASSERT_EQ(grid.GetCells()[grid.GetCellOf(0)].objectCount, 40);
    const STestCamera camera = MakeTestCamera(Vec3(0, 0, 0));
    CBeamTree tree;
    tree.BuildFromFrustum(camera.inverseViewProjection, camera.eye);
    SGatherCellLists lists;
    CMutex lock;
    TVisHandleList output;
    grid.Query(jobs, tree, lists, output, lock, SVisibilityQuerySettings{false, false, false, 1.0f});
    jobs.WaitGroupSpinning(EJG_VISIBILITY);
    // The root and sixteen levels below it make seventeen cells on the path, and the walk has to
    // carry on to the last one, where all the objects are.
    EXPECT_EQ(output.Count(), 40u);
    lists.DestroyJobs();
    jobs.StopThreads();
}

TEST(VisibilitySceneGroups, EachStepWaitsForTheGroupBeforeIt)
{
    // Without workers a job runs only when a waiting thread helps: each
    // step's results exist exactly once its wait has run.
    CJobManager jobs;
    CFakeVisibilityWorld world;
    world.MakeEntities(4);
    CVisibilityScene scene(jobs, world);
    const uint16_t ahead = scene.AddObject(TestOwner(1), 0, CubeAt(Vec3(0, 20, 0), 0.5f), -2.0f, EAVL_None);
    scene.StartOccluderJobs();
    EXPECT_FALSE(scene.GetCameraTree().IsBuilt());
    // StartWorkers was not called, so the three queued jobs stay pending and the trees unbuilt
    // until some step waits for the group.
    EXPECT_EQ(jobs.GetPendingCount(EJG_OCCLUDERS), 3);
    scene.StartVisibilityJobs();
    EXPECT_TRUE(scene.GetCameraTree().IsBuilt()) << "group 2 was waited for";
    EXPECT_TRUE(scene.GetSunTree().IsBuilt());
    EXPECT_EQ(jobs.GetPendingCount(EJG_OCCLUDERS), 0);
    // Waiting for the occluder group ran its three jobs on this thread. The two new jobs are just
    // queued, which is why the camera list is still empty.
    EXPECT_EQ(jobs.GetPendingCount(EJG_VISIBILITY), 2);
    EXPECT_TRUE(scene.GetCameraVisible().Empty());
    scene.FinishVisibility();
    EXPECT_EQ(jobs.GetPendingCount(EJG_VISIBILITY), 0);
    EXPECT_TRUE(scene.WasVisible(ahead));
    scene.BuildRenderLists(false);
    EXPECT_GT(jobs.GetPendingCount(EJG_RENDER_LIST), 0);
    // The render list jobs have not run yet, so the world has received nothing from them, while
    // the main thread's own submissions are already there.
    EXPECT_TRUE(world.added.empty());
    EXPECT_EQ(world.submitted.size(), 2u) << "the main thread submits meanwhile (camera and sun)";
    scene.FinishRenderLists();
    EXPECT_EQ(jobs.GetPendingCount(EJG_RENDER_LIST), 0);
    EXPECT_EQ(world.AddedFor(kViewMaskCamera), std::vector<uint16_t>{1});
}

TEST_F(VisibilityScene, ShadowCasterQueriesGiveOwnerUserValueAndBox)
{
    CVisibilityScene& s = Scene();
    const uint16_t near = AddAt(8, Vec3(0, 20, 0));
    // Stands 200 units to the side, outside the queried box, so the gathering has something to
    // leave out.
    AddAt(9, Vec3(200, 20, 0));
    TDynArray<uint16_t> handles;
    s.GatherObjects(CubeAt(Vec3(0, 20, 0), 2), handles);
    ASSERT_EQ(handles.Count(), 1u);
    EXPECT_EQ(handles[0], near);
    uint16_t user = 99;
    AABB box;
    EXPECT_EQ(s.GetObjectOwner(near, user, box), TestOwner(8));
    EXPECT_EQ(user, 8 % 7);
    EXPECT_TRUE(box.ContainsPoint(Vec3(0, 20, 0)));
    // Far beyond the slots in use; the lookup answers null, so callers have to check the owner
    // before they use the user value or the box.
    EXPECT_EQ(s.GetObjectOwner(60000, user, box), nullptr) << "a handle the scene never gave";
}
