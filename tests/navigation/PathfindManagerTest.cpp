// The path-finding manager: loads with their fallbacks, occluders, meta
// connections, the area-load bracket, the movable navmesh's lifetime and
// the operations without a caller.

#include "PathfindFixtures.h"

#include "navigation/ConvexShape.h"
#include "navigation/Occluder.h"
#include "navigation/TransformableNavmesh.h"
#include "core/Random.h"

#include <cmath>
#include <cstring>

using namespace navtest;
using PathLib::CConvexOccluder;
using PathLib::SWaypointBuildParams;

namespace
{
    // One row says which files to put on disk before a load and how many triangles the navmesh
    // must then have.
    struct SLoadCase
    {
        const char* what;
        bool mesh;
        const char* waypoints;  // null: no file
        uint16_t triangles;
    };

    // The 536 follows from the walled grid: 24 x 12 = 288 quads, less 8 for the wall and 12 for
    // the cut, leaves 268 quads of two triangles each. A change to WalledLevel changes this number
    // here and in the tests below.
    const SLoadCase kLoads[] = {
        {"neither file: the default square, generated graph", false, nullptr, 2},
        {"a mesh only: generated graph", true, nullptr, 536},
        {"a damaged waypoint file: generated graph", true, "not a graph", 536},
    };

    // Looks an occluder up by id, taking id n to stand at index n - 1 of the grid. An id of 0 or
    // -1 matches no index and gives null, so callers assert on the result first when creation may
    // have failed. The callers use it before they remove any occluder.
    CConvexOccluder* Convex(CPathfindManager& manager, int32_t id)
    {
        auto& grid = manager.GetNavmesh().GetOccluderGrid();
        for (uint32_t i = 0; i < grid.GetOccluderCount(); ++i)
            if (i + 1 == uint32_t(id))
                return grid.GetOccluderAt(i)->AsConvex();
        return nullptr;
    }
}

TEST_F(CManagerFixture, LoadsFallBackToTheDefaultMeshAndGeneratedWaypoints)
{
    for (const SLoadCase& c : kLoads)
    {
        SCOPED_TRACE(c.what);
        // The row's index in kLoads makes the name: "case0", "case1", "case2". The cases share one
        // temporary folder, so a separate name keeps one case from loading the files of another.
        const std::string name = std::string("case") + std::to_string(&c - kLoads);
        if (c.mesh)
            WriteMesh(WalledLevel(), name.c_str());
        if (c.waypoints != nullptr)
        {
            FileWriterPtr writer = fileSystem.OpenWrite(String((name + ".waypoints").c_str()));
            // The text is written without its terminating zero, as 11 bytes. The writer goes out
            // of scope with this block, before the load below.
            writer->Write(c.waypoints, uint32_t(std::strlen(c.waypoints)));
        }
        // A fallback counts as success: the load must return true for all three rows, even with no
        // file at all.
        ASSERT_TRUE(manager.LoadNavigation(name.c_str()));
        EXPECT_TRUE(manager.IsLoaded());
        EXPECT_EQ(manager.GetNavmesh().GetTriangleCount(), c.triangles);
        ASSERT_EQ(manager.GetNavmesh().GetGraphCount(), 1u);
        EXPECT_FLOAT_EQ(manager.GetNavmesh().GetGraphAt(0)->AgentRadius(), 0.75f);
        EXPECT_GT(manager.GetNavmesh().GetGraphAt(0)->NodeCount(), 0u);
        EXPECT_STREQ(manager.GetAreaName().GetText(), name.c_str());
    }
    // Every load and unload deletes the movable navmesh.
    ASSERT_TRUE(manager.LoadTransformableNavmesh("missing"));
    // No file named "missing" was written, yet the load succeeds and leaves an object. The null
    // expected after the next load therefore shows a deletion.
    ASSERT_NE(manager.GetTransformableNavmesh(), nullptr);
    ASSERT_TRUE(manager.LoadNavigation("case0"));
    EXPECT_EQ(manager.GetTransformableNavmesh(), nullptr);
    manager.UnloadNavigation();
    EXPECT_FALSE(manager.IsLoaded());
    EXPECT_EQ(manager.GetNavmesh().GetTriangleCount(), 0u);
    // Empty navigation data is the same two-triangle default as in the first row, and it counts as
    // loaded, unlike the state after an unload.
    manager.CreateEmptyNavigationData();
    EXPECT_TRUE(manager.IsLoaded());
    EXPECT_EQ(manager.GetNavmesh().GetTriangleCount(), 2u);
}

TEST_F(CManagerFixture, OccludersFromBoxesPolygonsAndShapes)
{
    manager.CreateEmptyNavigationData();
    const int32_t boxId =
        manager.CreateOccluderFromBox(false, AABB(Vec3(0, 0, 0), Vec3(2, 1, 3)), Vec3(10, 20, 5), 0);
    CConvexOccluder* box = Convex(manager, boxId);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetPolygon().Count(), 4u);
    // The box's local corners (0, 0) and (2, 1) moved by (10, 20), counter-clockwise from the
    // minimum corner. The loop compares index by index, so it fixes the starting corner too. In z,
    // 0 .. 3 moved by 5 gives 5 .. 8.
    const Vec2 corners[4] = {{10, 20}, {12, 20}, {12, 21}, {10, 21}};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(box->GetPolygon()[i], corners[i]) << i;
    EXPECT_FLOAT_EQ(box->box.min.z, 5.0f);
    EXPECT_FLOAT_EQ(box->box.max.z, 8.0f);

    // A clockwise polygon is turned counter-clockwise; too few points make none.
    const Vec2 clockwise[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    CConvexOccluder* spawned = Convex(manager, manager.SpawnOccluder(true, clockwise, 4, 0, 2, 0));
    ASSERT_NE(spawned, nullptr);
    // The shoelace sum is twice the signed area, positive for counter-clockwise order. The points
    // as passed in would give -2; the same square turned round gives 2.
    float area = 0.0f;
    const auto& polygon = spawned->GetPolygon();
    for (uint32_t i = 0; i < polygon.Count(); ++i)
    {
        const Vec2& a = polygon[i];
        const Vec2& b = polygon[(i + 1) % polygon.Count()];
        area += a.x * b.y - b.x * a.y;
    }
    EXPECT_GT(area, 0.0f) << "counter-clockwise";
    EXPECT_EQ(manager.SpawnOccluder(false, clockwise, 2, 0, 2, 0), -1);

    // Shapes: unknown names make none; a turn about z and a tilt, each the
    // same for a rotation given at twice its length.
    EXPECT_EQ(manager.CreateOccluder("nothing", false, Vec3(), Quaternion(), 0), -1);
    // A sloping quad: z rises from 0 to 2 as y goes from -0.5 to 0.5. Seen from above it is 2 x 1,
    // so a quarter turn shows in its box.
    const Vec3 square[4] = {{-1, -0.5f, 0}, {1, -0.5f, 0}, {1, 0.5f, 2}, {-1, 0.5f, 2}};
    auto shape = PathLib::CConvexShape::FromPoints(square, 4);
    ASSERT_TRUE(PathLib::WriteOccluderShapes(fileSystem, *shape, "crate.occluder"));
    // Quaternions here are given as w, x, y, z. With h = sqrt(0.5), both rotations have unit
    // length: 0.5 + 0.5 = 1 for the turn, 0.5 + 0.25 + 0.25 = 1 for the tilt.
    const float h = std::sqrt(0.5f);
    struct SRotation
    {
        const char* what;
        Quaternion unit;
    } rotations[] = {{"90 degrees about z", Quaternion(h, 0, 0, h)}, {"tilted, x = 0.5", Quaternion(h, 0.5f, 0, 0.5f)}};
    for (const SRotation& r : rotations)
    {
        SCOPED_TRACE(r.what);
        // Doubling all four components keeps the rotation but not the length. Applied as q v q*
        // without normalising, it would scale the shape by 4, and the boxes compared below would
        // differ.
        const Quaternion doubled(r.unit.w * 2, r.unit.x * 2, r.unit.y * 2, r.unit.z * 2);
        CConvexOccluder* unit = Convex(manager, manager.CreateOccluder("crate", false, Vec3(5, 5, 0), r.unit, 0));
        CConvexOccluder* twice = Convex(manager, manager.CreateOccluder("crate", false, Vec3(5, 5, 0), doubled, 0));
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(twice, nullptr);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(unit->box.min[k], twice->box.min[k], 1e-4f) << k;
            EXPECT_NEAR(unit->box.max[k], twice->box.max[k], 1e-4f) << k;
        }
    }
    // The yaw path turns the 2 x 1 crate to stand 1 x 2.
    CConvexOccluder* turned = Convex(manager, manager.CreateOccluder("crate", false, Vec3(5, 5, 0), rotations[0].unit, 0));
    EXPECT_NEAR(turned->box.max.x - turned->box.min.x, 1.0f, 1e-4f);
    EXPECT_NEAR(turned->box.max.y - turned->box.min.y, 2.0f, 1e-4f);

    // Only boxId names an occluder; -1 and 999 must be ignored. The count therefore drops by
    // exactly one for three calls.
    const uint32_t before = manager.GetNavmesh().GetOccluderGrid().GetOccluderCount();
    manager.RemoveOccluder(boxId);
    manager.RemoveOccluder(-1);
    manager.RemoveOccluder(999);
    EXPECT_EQ(manager.GetNavmesh().GetOccluderGrid().GetOccluderCount(), before - 1);
}

TEST_F(CManagerFixture, MetaConnectionsNeedGraphsWhereBothEndsFit)
{
    EXPECT_EQ(manager.SpawnMetaConnection(Vec3(1, 1, 0), Vec3(5, 1, 0), -1, 1, 1, -1.0f, -1), -1) << "no graphs";
    LoadWalledLevel();
    EXPECT_EQ(manager.SpawnMetaConnection(Vec3(2, 2, 0), Vec3(6, 2, 0), -1, 1, 0, -1.0f, -1), -1) << "mask 0";
    EXPECT_EQ(manager.GetNavmesh().GetMetaConnections().Count(), 0u);
    // The level ends at x = 24, so the end at x = 50 fits no graph. The refused calls use up no
    // id: the first accepted connection below gets 0.
    EXPECT_EQ(manager.SpawnMetaConnection(Vec3(2, 2, 0), Vec3(50, 2, 0), -1, 1, 1, -1.0f, -1), -1) << "end off";
    // The mask 0xF asks for graphs 0 to 3. Bits of graphs that do not exist are dropped, which
    // leaves 1.
    EXPECT_EQ(manager.SpawnMetaConnection(Vec3(2, 2, 0), Vec3(6, 2, 0), -1, 3, 0xF, -1.0f, -1), 0);
    EXPECT_EQ(manager.GetNavmesh().GetMetaConnections().Record(0).graphMask, 1u) << "only graph 0 exists";
    Vec3 start, end;
    // The query point is 0.5 from the connection's start, within the range of 1. The fourth
    // argument is a graph index, not a mask, so asking for graph 1 below finds nothing.
    EXPECT_EQ(manager.FindMetaconnection(Vec3(2.5f, 2, 0), 1.0f, 0, start, end), 0);
    EXPECT_EQ(end, Vec3(6, 2, 0));
    EXPECT_EQ(manager.FindMetaconnection(Vec3(2.5f, 2, 0), 1.0f, 1, start, end), -1) << "graph 1's mask";
    manager.DestroyMetaConnection(0);
    // Ids that name no connection are accepted without effect.
    manager.DestroyMetaConnection(-1);
    manager.DestroyMetaConnection(7);
    EXPECT_EQ(manager.FindMetaconnection(Vec3(2.5f, 2, 0), 1.0f, 0, start, end), -1);
}

TEST_F(CManagerFixture, TheAreaLoadBracketHoldsBackDynamicObstacles)
{
    LoadWalledLevel();
    PathLib::CNavmesh& navmesh = manager.GetNavmesh();
    // LoadWalledLevel has already finalised the map, so this opens a second bracket on a loaded
    // level; FinalizeMapLoad below closes it.
    manager.BeginAreaLoad();
    EXPECT_TRUE(navmesh.AreDynamicOccludersSuspended());
    // The block covers x and y from 2 to 4. The test line at y = 3 from x = 1 to 6 runs through
    // its middle, so the same line passes before the bracket closes and fails after it.
    const Vec2 block[4] = {{2, 2}, {4, 2}, {4, 4}, {2, 4}};
    manager.SpawnOccluder(false, block, 4, -1, 3, 0);
    manager.SpawnMetaConnection(Vec3(2, 9, 0), Vec3(12, 9, 0), 7, 1, 1, -1.0f, -1);
    // Registered, not applied: the line through the block passes.
    EXPECT_TRUE(manager.TestLine(Vec3(1, 3, 0), Vec3(6, 3, 0), 0, 0, -1));
    EXPECT_FALSE(navmesh.GetMetaConnections().IsApplied());
    manager.FinalizeMapLoad();
    EXPECT_FALSE(navmesh.AreDynamicOccludersSuspended());
    EXPECT_FALSE(manager.TestLine(Vec3(1, 3, 0), Vec3(6, 3, 0), 0, 0, -1));
    EXPECT_TRUE(navmesh.GetMetaConnections().IsApplied());
    EXPECT_TRUE(navmesh.GetGraphAt(0)->TracksIslands());
    manager.BeginShutdown();
    EXPECT_FALSE(navmesh.GetMetaConnections().IsApplied());
}

TEST_F(CManagerFixture, CreatureQuestionsAreAskedButChangeNoResult)
{
    LoadWalledLevel();
    {
        // Constructing the object registers it with the manager and destroying it unregisters it.
        // The inner block ends its life so that the null check after it can show this.
        CRecordingCreatures creatures(manager);
        EXPECT_EQ(manager.GetCreatureCollisions(), &creatures);
        EXPECT_TRUE(manager.TestLine(Vec3(1, 1, 0), Vec3(5, 1, 0), 0.3f, CPathfindManager::CREATURE_TESTS, 3));
        EXPECT_TRUE(manager.TestLocation(Vec3(1, 1, 0), 0.3f, CPathfindManager::CREATURE_TESTS, 3));
        // Without CREATURE_TESTS the creatures are not asked, so points stays at 1 after two
        // location tests. The recorder answers false each time, yet the manager's results stay
        // true.
        EXPECT_TRUE(manager.TestLocation(Vec3(1, 1, 0), 0.3f, 0, 3));
        EXPECT_EQ(creatures.lines, 1);
        EXPECT_EQ(creatures.points, 1);
    }
    EXPECT_EQ(manager.GetCreatureCollisions(), nullptr);
}

TEST_F(CManagerFixture, TheMovableNavmeshLifetime)
{
    LoadWalledLevel();
    CRecordingCreatures creatures(manager);
    // A placement before the first enable is stored only.
    manager.ActivateTransformableNavmesh();
    ASSERT_TRUE(manager.LoadTransformableNavmesh("deck"));
    // This reference is used again after "deck" is loaded a second time, so the test relies on
    // that load keeping the same object. UnloadNavigation deletes it, and the reference must not
    // be used from there on.
    PathLib::CTransformableNavmesh& deck = *manager.GetTransformableNavmesh();
    // A rotation of twice unit length about z is taken normalised.
    const float h = std::sqrt(0.5f);
    // The squared length passed in is 2 + 2 = 4; the stored rotation must have 1.
    manager.SetTransformableNavmesh(Vec3(100, 0, 5), Quaternion(2 * h, 0, 0, 2 * h));
    EXPECT_NEAR(deck.GetRotation().LengthSq(), 1.0f, 1e-6f);
    EXPECT_EQ(manager.GetNavmesh().GetTriangleCount(), 536u) << "the level's own until enabled";

    manager.ActivateTransformableNavmesh();
    manager.ActivateTransformableNavmesh();
    EXPECT_EQ(creatures.releases, 1) << "a second enable changes nothing";
    EXPECT_TRUE(deck.IsEnabled());
    EXPECT_EQ(manager.GetNavmesh().GetTriangleCount(), 2u);
    // The deck turned 90 degrees and moved: (100 +- 10, +-10) at height 5.
    EXPECT_TRUE(manager.TestLocation(Vec3(105, 5, 5), 0.5f, 0, -1));
    // While the deck is enabled the queries run on it alone, so a point on the level's own floor
    // is off the mesh.
    EXPECT_FALSE(manager.TestLocation(Vec3(5, 5, 0), 0.5f, 0, -1));
    // Once enabled, a new placement takes effect at once: x = 205 lies within 200 +- 10 but
    // outside the former 100 +- 10.
    manager.SetTransformableNavmesh(Vec3(200, 0, 5), Quaternion());
    EXPECT_TRUE(manager.TestLocation(Vec3(205, 5, 5), 0.5f, 0, -1));

    // Loading again while enabled gives the level its own navigation first.
    ASSERT_TRUE(manager.LoadTransformableNavmesh("deck"));
    EXPECT_FALSE(deck.IsEnabled());
    EXPECT_EQ(manager.GetNavmesh().GetTriangleCount(), 536u);
    manager.ActivateTransformableNavmesh();
    EXPECT_EQ(creatures.releases, 2);
    manager.DisableTransformableNavmesh();
    EXPECT_EQ(manager.GetNavmesh().GetTriangleCount(), 536u);
    EXPECT_TRUE(manager.TestLocation(Vec3(5, 5, 0), 0.5f, 0, -1));
    // Enabling after the level released the tree, without a new load, does
    // nothing.
    manager.ActivateTransformableNavmesh();
    // Disabling ends this load's use: another enable needs a new LoadTransformableNavmesh first.
    // The release count stays at 2 because the refused enable does not reach the creatures.
    EXPECT_FALSE(deck.IsEnabled());
    EXPECT_EQ(creatures.releases, 2);
    // Release in every state, then the manager's own teardown.
    deck.Release();
    deck.Release();
    ASSERT_TRUE(manager.LoadTransformableNavmesh("deck"));
    manager.ActivateTransformableNavmesh();
    manager.UnloadNavigation();
    EXPECT_EQ(manager.GetTransformableNavmesh(), nullptr);
    ASSERT_TRUE(manager.LoadNavigation("level"));
    ASSERT_TRUE(manager.LoadTransformableNavmesh("deck"));
    // The test ends with the deck enabled on purpose. The local creatures object is destroyed
    // first, then the fixture's manager, so teardown has to cope with an enabled deck and no
    // creatures registered.
    manager.ActivateTransformableNavmesh();
}

// Both kinds of area get back what their load made once the deck is
// disabled: an area with files its own mesh, one without files the default
// square with generated graphs.
TEST_F(CManagerFixture, EachKindOfAreaGetsItsNavigationBackAfterTheDeck)
{
    const struct
    {
        const char* area;
        bool files;
        uint32_t triangles;
    } areas[] = {{"walled", true, 536}, {"bare", false, 2}};
    for (const auto& a : areas)
    {
        SCOPED_TRACE(a.area);
        if (a.files)
            WriteMesh(WalledLevel(), a.area);
        ASSERT_TRUE(manager.LoadNavigation(a.area));
        manager.FinalizeMapLoad();
        // Taken before the deck is enabled, to compare with after. The check that it is above zero
        // keeps the later equality from passing on two empty sets.
        const uint32_t graphs = manager.GetNavmesh().GetGraphCount();
        ASSERT_GT(graphs, 0u);
        ASSERT_TRUE(manager.LoadTransformableNavmesh("deck"));
        manager.SetTransformableNavmesh(Vec3(100, 0, 5), Quaternion());
        manager.ActivateTransformableNavmesh();
        ASSERT_TRUE(manager.TestLocation(Vec3(105, 5, 5), 0.5f, 0, -1)) << "on the deck";

        manager.DisableTransformableNavmesh();
        EXPECT_EQ(manager.GetNavmesh().GetTriangleCount(), a.triangles);
        EXPECT_EQ(manager.GetNavmesh().GetGraphCount(), graphs);
        EXPECT_FALSE(manager.TestLocation(Vec3(105, 5, 5), 0.5f, 0, -1));
        // The point (5, 5, 0) lies on both the walled level and the default square, so one check
        // serves both rows.
        EXPECT_TRUE(manager.TestLocation(Vec3(5, 5, 0), 0.5f, 0, -1));
        // Matching counts alone would not show that requests work again, so a path and a graph
        // query are run on the restored navigation.
        CPathfindData data;
        Prepare(data, Vec3(1, 1, 0), Vec3(5, 5, 0));
        EXPECT_TRUE(manager.FindPath(data));
        EXPECT_TRUE(manager.IsOnNavgraph(data, Vec3(1, 1, 0)));
    }
}

TEST_F(CManagerFixture, WaypointOperationsWithoutACaller)
{
    EXPECT_FALSE(manager.SaveWaypoints("saved.waypoints")) << "nothing loaded";
    LoadWalledLevel();
    SWaypointBuildParams params;
    // The radii go in largest first, so graph 0 having 0.75 shows that they were sorted.
    params.radii.PushBack(1.5f);
    params.radii.PushBack(0.75f);
    ASSERT_TRUE(manager.GenerateWaypoints(params));
    ASSERT_EQ(manager.GetNavmesh().GetGraphCount(), 2u);
    EXPECT_FLOAT_EQ(manager.GetNavmesh().GetGraphAt(0)->AgentRadius(), 0.75f) << "sorted";
    // Read as counting from 1, the results name the first graph at least as wide as the radius, or
    // the last if none is: 0.5 gives 1 (0.75), 1.0 gives 2 (1.5), 2.0 gives 2. They are not
    // indices for GetGraphAt, which here takes 0 and 1.
    EXPECT_EQ(manager.GetGraphIndexForRadius(0.5f), 1u);
    EXPECT_EQ(manager.GetGraphIndexForRadius(1.0f), 2u);
    EXPECT_EQ(manager.GetGraphIndexForRadius(2.0f), 2u);
    SWaypointBuildParams out;
    manager.GetBuildParams(out);
    ASSERT_EQ(out.radii.Count(), 2u);
    EXPECT_FLOAT_EQ(out.radii[1], 1.5f);

    // Writes stay below the data folder.
    EXPECT_FALSE(manager.SaveWaypoints("/tmp/escape.waypoints"));
    EXPECT_FALSE(manager.SaveWaypoints("../escape.waypoints"));
    // This path starts inside the data folder and leaves it only at the second "..", so looking at
    // the first part of a path is not enough.
    EXPECT_FALSE(manager.SaveWaypoints("levels/../../escape.waypoints"));
    ASSERT_TRUE(manager.SaveWaypoints("saved.waypoints"));
    // Saving takes the full file name, reloading the name without its extension.
    ASSERT_TRUE(manager.ReloadWaypoints("saved"));
    EXPECT_EQ(manager.GetNavmesh().GetGraphCount(), 2u);

    GetGlobalRandom().Seed(5);
    // Starts outside the level, which begins at x = 0, so the check on x fails if the call writes
    // nothing.
    Vec3 node(-1, -1, -1);
    manager.GetRandomNodePosition(node);
    EXPECT_GE(node.x, 0.0f);
    manager.ClearWaypoints();
    EXPECT_FALSE(manager.IsLoaded());
    // With no waypoints left the call sets the position to the origin instead of leaving the
    // earlier value.
    manager.GetRandomNodePosition(node);
    EXPECT_EQ(node, Vec3(0, 0, 0));
}
