// The occluder grid: its edge cases through a spy occluder, every query
// against a loop over all occluders on random scenes, the cell bounds of
// odd meshes, ids, the shape cache, and occluders added before any cells.

#include "NavmeshFixtures.h"
#include "OccluderFixtures.h"
#include "support/RecordingMessageSink.h"

#include "navigation/ConvexShape.h"
#include "navigation/OccluderGrid.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

using namespace navtest;
using PathLib::COccluder;
using PathLib::COccluderGrid;
using PathLib::SOccluderBoxTests;

namespace
{
    // A floor of 32-unit quads, width x height of them, from the origin.
    void MakeFloor(CNavmesh& mesh, int width, int height)
    {
        SGridLayout layout;
        layout.width = width;
        layout.height = height;
        layout.size = 32.0f;
        MakeGrid(layout).Fill(mesh);
        // Building the cells here lets occluders added afterwards enter them at once. In a grid
        // without cells they would get an id but stay unseen by queries until they are attached.
        mesh.GetOccluderGrid().EnsureCells();
    }

    std::unique_ptr<CSpyOccluder> Spy(const AABB& box, bool blocks, uint32_t ignoreMask = 0)
    {
        auto spy = std::make_unique<CSpyOccluder>(box, blocks);
        spy->ignoreMask = ignoreMask;
        return spy;
    }
}

TEST(OccluderGrid, EdgeCases)
{
    // The floor spans 0 .. 128 x 0 .. 64: 5 columns and 3 rows.
    struct SCase
    {
        const char* name;
        AABB box;
        uint32_t ignoreMask;
        std::function<bool(const COccluderGrid&)> ask;  // the query's answer
        bool free;
        // How often the spy itself was asked. A 0 means the grid ruled it out by mask or box
        // first; the answer alone could not show that the spy was asked twice.
        int asked;
    };
    auto segment = [](Vec3 a, Vec3 b, uint32_t mask = 0) {
        return [=](const COccluderGrid& g) { return g.TestSegment(a, b, mask); };
    };
    auto circle = [](Vec3 p, float r) { return [=](const COccluderGrid& g) { return g.TestCircle(p, r, 0); }; };
    auto point = [](Vec3 p) { return [=](const COccluderGrid& g) { return g.TestPoint(p, 0); }; };
    // With 32-unit cells x 10 to 80 touches columns 0 (0..32), 1 (32..64) and 2 (64..96), all in
    // row 0. A query along x therefore meets the same occluder in three cells.
    const AABB wide({10, 2, 0}, {80, 8, 3});
    // An occluder is skipped when its mask and the query's share a bit: 0x2 & 0x6 is 0x2, but 0x2
    // & 0x4 is 0. Touching counts as a hit: the disc at x = 5 with radius 5 ends exactly at 10,
    // the one at 4.9 ends at 9.9. Points use the exact height range, while a segment also meets
    // boxes whose bottom lies a little above it, 1.5 but not 2.5. An occluder and a query both
    // outside the floor fall into the same border cell, so they still meet.
    const SCase cases[] = {
        {"over three columns, asked once", wide, 0, segment({0, 5, 0}, {127, 5, 0}), false, 1},
        {"query from the middle column", wide, 0, segment({40, 5, 0}, {127, 5, 0}), false, 1},
        {"a mask bit shared", wide, 0x2, segment({0, 5, 0}, {127, 5, 0}, 0x6), true, 0},
        {"a mask bit not shared", wide, 0x2, segment({0, 5, 0}, {127, 5, 0}, 0x4), false, 1},
        {"point on the box minimum", wide, 0, point({10, 2, 0}), false, 1},
        {"point on the box maximum", wide, 0, point({80, 8, 3}), false, 1},
        {"point just outside the box", wide, 0, point({80.01f, 8, 3}), true, 0},
        {"point 0.5 below the bottom", AABB({10, 2, 1}, {20, 8, 3}), 0, point({15, 5, 0.5f}), true, 0},
        {"bottom 1.5 above the segment", AABB({10, 2, 1.5f}, {20, 8, 3}), 0, segment({0, 5, 0}, {30, 5, 0}),
         false, 1},
        {"bottom 2.5 above the segment", AABB({10, 2, 2.5f}, {20, 8, 3}), 0, segment({0, 5, 0}, {30, 5, 0}),
         true, 0},
        {"disc reaching the box", wide, 0, circle({5, 5, 0}, 5.0f), false, 1},
        {"disc short of the box", wide, 0, circle({4.9f, 5, 0}, 5.0f), true, 0},
        {"beyond the last column falls into it", AABB({200, 2, 0}, {210, 8, 3}), 0,
         segment({190, 5, 0}, {220, 5, 0}), false, 1},
        {"below the first row falls into it", AABB({10, -50, 0}, {20, -40, 3}), 0,
         segment({15, -60, 0}, {15, -30, 0}), false, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CNavFixture f;
        MakeFloor(f.mesh, 4, 2);
        COccluderGrid& grid = f.mesh.GetOccluderGrid();
        ASSERT_EQ(grid.GetColumns(), 5u);
        ASSERT_EQ(grid.GetRows(), 3u);
        auto owned = Spy(c.box, true, c.ignoreMask);
        // Taken before the move, because the grid owns the spy afterwards. The reference stays
        // valid while f holds the mesh.
        CSpyOccluder& spy = *owned;
        grid.AddOccluder(std::move(owned));
        EXPECT_EQ(c.ask(grid), c.free);
        EXPECT_EQ(spy.asked, c.asked);
    }
}

TEST(OccluderGrid, EveryOccluderOnceAndTiesToTheFirstVisited)
{
    CNavFixture f;
    MakeFloor(f.mesh, 4, 2);
    COccluderGrid& grid = f.mesh.GetOccluderGrid();
    // Over 3 columns and 2 rows, and not blocking: a query over all of it
    // asks it once.
    auto owned = Spy(AABB({10, 10, 0}, {80, 40, 3}), false);
    CSpyOccluder& spy = *owned;
    grid.AddOccluder(std::move(owned));
    // The box covers columns 0 to 2 and rows 0 and 1, six cells in all. Each query crosses several
    // of them yet adds one to the counter, giving 2 at the end. The spy must not block, since a
    // blocking answer could settle the query before it reached the other cells.
    EXPECT_TRUE(grid.TestSweptSegment({0, 0, 0}, {127, 63, 0}, 1.0f, 0));
    EXPECT_TRUE(grid.TestCircle({40, 30, 0}, 60.0f, 0));
    EXPECT_EQ(spy.asked, 2);

    // Two occluders 1 away from the point, the second added in the lower
    // column: it is visited first and gives its point.
    grid.AddOccluder(MakeBox({97, 20}, {107, 30}, 0, 3));
    grid.AddOccluder(MakeBox({85, 20}, {95, 30}, 0, 3));
    Vec3 out;
    // 97 - 96 and 96 - 95 are both 1, an exact tie. The box ending at 95 lies in column 2 and the
    // one starting at 97 in column 3, so the lower column wins although its box was added last.
    // The spy ends at x = 80, out of reach of a radius of 2.
    EXPECT_EQ(grid.FindNearestPoint({96, 25, 0}, 2.0f, out, 0), 1.0f);
    EXPECT_EQ(out, Vec3(95, 25, 0));
}

TEST(OccluderGrid, QueriesEqualALoopOverAllOccluders)
{
    for (uint32_t seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // The floor is 320 x 192, so x from -20 to 340 and y, scaled by 0.6, from -12 to 204 put
        // some occluders and queries outside it, where they share the border cells with those
        // inside.
        std::uniform_real_distribution<float> across(-20.0f, 340.0f), up(-3.0f, 3.0f), unit(0.0f, 1.0f);
        CNavFixture f;
        MakeFloor(f.mesh, 10, 6);
        COccluderGrid& grid = f.mesh.GetOccluderGrid();

        auto polygon = [&](float bottom) {
            const Vec2 centre(across(random), across(random) * 0.6f);
            const float size = 1.0f + 12.0f * unit(random);
            std::vector<float> angles(3 + random() % 4);
            for (float& a : angles)
                a = 6.2831853f * unit(random);
            // Points on a circle taken in rising angle form a convex polygon running
            // counter-clockwise. In random order the edges could cross.
            std::sort(angles.begin(), angles.end());
            std::vector<Vec2> points;
            for (float a : angles)
                points.push_back(centre + Vec2(std::cos(a), std::sin(a)) * size);
            auto occluder = std::make_unique<PathLib::CDynamicOccluder>();
            occluder->SetPolygon(points.data(), uint32_t(points.size()), bottom, bottom + 0.5f + 3.0f * unit(random));
            // About one in four carries one of three mask bits; the queries below draw from the
            // same three, so shared and unshared bits both come up.
            occluder->ignoreMask = random() % 4 == 0 ? 1u << (random() % 3) : 0u;
            return occluder;
        };
        for (int i = 0; i < 150; ++i)
        {
            // Every tenth occluder is a group of two, 15 groups among 150 entries, so the calls
            // also go through a member list.
            if (i % 10 == 0)
            {
                auto group = std::make_unique<PathLib::COccludersGroup>(false);
                group->AddOccluder(polygon(up(random)));
                group->AddOccluder(polygon(up(random)));
                grid.AddOccluder(std::move(group));
            }
            else
            {
                grid.AddOccluder(polygon(up(random)));
            }
        }

        auto all = [&](auto&& visit) {
            for (uint32_t i = 0; i < grid.GetOccluderCount(); ++i)
                visit(*grid.GetOccluderAt(i));
        };
        for (int q = 0; q < 400; ++q)
        {
            const Vec3 a(across(random), across(random) * 0.6f, up(random));
            const Vec3 b = a + Vec3(40.0f * (unit(random) - 0.5f), 40.0f * (unit(random) - 0.5f), up(random));
            const float radius = 5.0f * unit(random);
            const uint32_t mask = random() % 3 == 0 ? 1u << (random() % 3) : 0u;
            auto skip = [&](const COccluder& o) { return (o.ignoreMask & mask) != 0; };

            bool point = true, circle = true, line = true, swept = true;
            float nearest = FLT_MAX, ahead = FLT_MAX, toSegment = FLT_MAX;
            Vec3 nearestAt, aheadAt, onSegment, onOccluder;
            const Vec2 direction(0.6f, 0.8f);
            all([&](COccluder& o) {
                if (skip(o))
                    return;
                // The loop must apply the same box checks as the grid, because a convex occluder's
                // own tests do not look at height. Without them a polygon far above the point
                // would block it here and not in the grid.
                if (SOccluderBoxTests::HoldsPoint(o.box, a) && !o.TestPoint(a))
                    point = false;
                if (SOccluderBoxTests::MeetsDisc(o.box, a, radius))
                {
                    circle = circle && o.TestLocation(a, radius);
                    Vec3 x;
                    float d = o.GetNearestPoint(a, radius, x);
                    if (d < nearest)
                        nearest = d, nearestAt = x;
                    d = o.GetNearestPointAhead(direction, a, radius, x);
                    if (d < ahead)
                        ahead = d, aheadAt = x;
                }
                if (SOccluderBoxTests::MeetsSegment(o.box, a, b, 0.0f) && !o.TestLine(a, b))
                    line = false;
                if (SOccluderBoxTests::MeetsSegment(o.box, a, b, radius))
                {
                    swept = swept && o.TestLineSwept(a, b, radius);
                    Vec3 s, x;
                    const float d = o.GetSegmentDistance(a, b, radius, s, x);
                    if (d < toSegment)
                        toSegment = d, onSegment = s, onOccluder = x;
                }
            });
            // Exact equality holds for the floats too, as both sides run the same occluder code on
            // the same input. A tolerance would hide a grid that missed the nearest occluder by a
            // little.
            EXPECT_EQ(grid.TestPoint(a, mask), point);
            EXPECT_EQ(grid.TestCircle(a, radius, mask), circle);
            EXPECT_EQ(grid.TestSegment(a, b, mask), line);
            EXPECT_EQ(grid.TestSweptSegment(a, b, radius, mask), swept);
            Vec3 x, s;
            EXPECT_EQ(grid.FindNearestPoint(a, radius, x, mask), nearest);
            // x is shared by the queries here, so after a miss it may hold an older point and is
            // not compared.
            if (nearest != FLT_MAX)
            {
                EXPECT_EQ(x, nearestAt);
            }
            EXPECT_EQ(grid.FindNearestPointInDirection(direction, a, radius, x, mask), ahead);
            if (ahead != FLT_MAX)
            {
                EXPECT_EQ(x, aheadAt);
            }
            EXPECT_EQ(grid.FindNearestToSegment(a, b, radius, s, x, mask), toSegment);
            // A segment often touches several occluders (distance 0): the
            // first visited differs from the first in the list then.
            if (toSegment != FLT_MAX && toSegment != 0.0f)
            {
                EXPECT_EQ(s, onSegment);
                EXPECT_EQ(x, onOccluder);
            }
        }
    }
}

TEST(OccluderGrid, IdsAddAndRemove)
{
    CNavFixture f;
    MakeFloor(f.mesh, 2, 2);
    COccluderGrid& grid = f.mesh.GetOccluderGrid();
    EXPECT_EQ(grid.AddOccluder(MakeBox({1, 1}, {3, 3}, 0, 2)), 1);
    EXPECT_EQ(grid.AddOccluder(MakeBox({10, 1}, {13, 3}, 0, 2)), 2);
    EXPECT_EQ(grid.AddOccluder(MakeBox({20, 1}, {23, 3}, 0, 2)), 3);
    EXPECT_FALSE(grid.TestPoint({11, 2, 1}, 0));

    EXPECT_EQ(grid.RemoveOccluder(7), nullptr);
    EXPECT_EQ(grid.RemoveOccluder(COccluderGrid::kNoOccluder), nullptr);
    // Ownership comes back with the occluder, which still carries its old id 2. That id is not
    // given out again: adding the same object later returns 4, the next unused number.
    std::unique_ptr<COccluder> removed = grid.RemoveOccluder(2);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->id, 2u);
    EXPECT_TRUE(grid.TestPoint({11, 2, 1}, 0));
    EXPECT_EQ(grid.RemoveOccluder(2), nullptr);
    EXPECT_EQ(grid.GetOccluderCount(), 2u);
    EXPECT_EQ(grid.AddOccluder(std::move(removed)), 4);

    // Clearing drops the cells as well as the occluders, so EnsureCells has to run again, and
    // numbering restarts at 1.
    grid.ClearOccluders();
    EXPECT_EQ(grid.GetOccluderCount(), 0u);
    EXPECT_FALSE(grid.IsBuilt());
    grid.EnsureCells();
    EXPECT_EQ(grid.AddOccluder(MakeBox({1, 1}, {3, 3}, 0, 2)), 1);
}

TEST(OccluderGrid, SuspendedDynamicOccludersWait)
{
    CNavFixture f;
    MakeFloor(f.mesh, 2, 2);
    COccluderGrid& grid = f.mesh.GetOccluderGrid();
    grid.AddOccluder(MakeBox({1, 1}, {3, 3}, 0, 2));
    grid.AddOccluder(MakeBox<PathLib::CPersistantOccluder>({10, 1}, {13, 3}, 0, 2));
    f.mesh.SuspendDynamicOccluders();
    // Suspending twice needs one resume: the calls are not counted. The dynamic box stops being
    // found while the persistent one stays.
    f.mesh.SuspendDynamicOccluders();
    EXPECT_TRUE(grid.TestPoint({2, 2, 1}, 0));
    EXPECT_FALSE(grid.TestPoint({11, 2, 1}, 0));

    // A dynamic occluder added while suspended gets its id at once but is found only after the
    // resume; a persistent one is found straight away.
    EXPECT_EQ(grid.AddOccluder(MakeBox({20, 1}, {23, 3}, 0, 2)), 3);
    EXPECT_EQ(grid.AddOccluder(MakeBox<PathLib::CPersistantOccluder>({30, 1}, {33, 3}, 0, 2)), 4);
    EXPECT_TRUE(grid.TestPoint({21, 2, 1}, 0));
    EXPECT_FALSE(grid.TestPoint({31, 2, 1}, 0));
    // Removing one that waits touches no cell.
    EXPECT_NE(grid.RemoveOccluder(1), nullptr);

    f.mesh.ResumeDynamicOccluders();
    EXPECT_FALSE(grid.TestPoint({21, 2, 1}, 0));
    EXPECT_TRUE(grid.TestPoint({2, 2, 1}, 0));
    EXPECT_FALSE(grid.TestPoint({11, 2, 1}, 0));
}

TEST(OccluderGrid, CellsOfOddMeshes)
{
    struct SCase
    {
        const char* name;
        std::vector<Vec3> vertices;
        uint32_t columns, rows;
    };
    // An extent of 30.5 still gives one column, 31 already two; -40 to 0 gives two as well, since
    // cells are counted from the lowest vertex. In the last row the extent of 6e38 is more than a
    // float can hold, and the expected count is the limit.
    const SCase cases[] = {
        {"no vertices", {}, 1, 1},
        {"one point", {{5, 5, 0}}, 1, 1},
        {"31 wide", {{0, 0, 0}, {30.5f, 30, 0}}, 1, 1},
        {"32 wide", {{0, 0, 0}, {31, 31, 0}}, 2, 2},
        {"negative corner", {{-40, -1, 0}, {0, 0, 0}}, 2, 1},
        {"one far vertex", {{0, 0, 0}, {1e9f, 10, 0}}, COccluderGrid::kMaxCells, 1},
        {"past int32", {{-3e38f, -3e38f, 0}, {3e38f, 3e38f, 0}}, COccluderGrid::kMaxCells, COccluderGrid::kMaxCells},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CNavFixture f;
        f.mesh.Create(c.vertices.data(), uint16_t(c.vertices.size()), nullptr, 0);
        COccluderGrid& grid = f.mesh.GetOccluderGrid();
        grid.EnsureCells();
        EXPECT_EQ(grid.GetColumns(), c.columns);
        EXPECT_EQ(grid.GetRows(), c.rows);
        // Whatever the cells, an occluder anywhere is found.
        grid.AddOccluder(MakeBox({1e6f, -5e6f}, {1e6f + 4, -5e6f + 4}, 0, 2));
        grid.AddOccluder(MakeBox({1, 1}, {3, 3}, 0, 2));
        // Floats near 5e6 are 0.5 apart, so the offsets 2 and 4 are still exact and the point lies
        // truly inside the box.
        EXPECT_FALSE(grid.TestPoint({1e6f + 2, -5e6f + 2, 1}, 0));
        EXPECT_FALSE(grid.TestCircle({4, 2, 1}, 1.0f, 0));
        EXPECT_TRUE(grid.TestCircle({5, 2, 1}, 1.0f, 0));
    }
}

TEST(OccluderGrid, OccludersAddedBeforeTheCells)
{
    CNavFixture f;
    SGridLayout layout;
    layout.width = 4;
    layout.size = 32.0f;
    MakeGrid(layout).Fill(f.mesh);
    COccluderGrid& grid = f.mesh.GetOccluderGrid();
    EXPECT_FALSE(grid.IsBuilt());
    EXPECT_EQ(grid.AddOccluder(MakeBox({1, 1}, {3, 3}, 0, 2)), 1);
    EXPECT_EQ(grid.AddOccluder(MakeBox({40, 1}, {43, 3}, 0, 2)), 2);
    EXPECT_TRUE(grid.TestPoint({2, 2, 1}, 0));
    EXPECT_NE(grid.RemoveOccluder(2), nullptr);

    // The cells come; the occluder enters them at its next attach.
    grid.EnsureCells();
    EXPECT_TRUE(grid.TestPoint({2, 2, 1}, 0));
    grid.AttachAllOccluders();
    EXPECT_FALSE(grid.TestPoint({2, 2, 1}, 0));
    // Attaching twice still enters it once: one removal clears it.
    grid.AttachAllOccluders();
    grid.DetachAllOccluders();
    EXPECT_TRUE(grid.TestPoint({2, 2, 1}, 0));
    // The one occluder left is dynamic, so registering the persistent kind does not enter it;
    // attaching the kind false does.
    grid.RegisterPersistentOccluders();
    EXPECT_TRUE(grid.TestPoint({2, 2, 1}, 0));
    grid.AttachOccludersOfKind(false);
    EXPECT_FALSE(grid.TestPoint({2, 2, 1}, 0));

    // Released cells keep the occluders, in no cell.
    grid.ReleaseCells(false);
    EXPECT_EQ(grid.GetOccluderCount(), 1u);
    EXPECT_TRUE(grid.TestPoint({2, 2, 1}, 0));
    EXPECT_NE(grid.RemoveOccluder(1), nullptr);
    // The grid deletes what it still holds when the mesh goes.
    grid.AddOccluder(MakeBox({1, 1}, {3, 3}, 0, 2));
}

TEST(OccluderGrid, ShapeCache)
{
    CNavFixture f;
    f.mesh.CreateDefault();
    COccluderGrid& grid = f.mesh.GetOccluderGrid();
    grid.EnsureCells();
    PathLib::CConvexShape square;
    const Vec2 points[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    square.SetPoints(points, 4, 0, 2);
    ASSERT_TRUE(PathLib::WriteOccluderShapes(f.fileSystem, square, "crate.occluder"));

    const PathLib::CConvexShape* first = grid.GetShape("crate");
    ASSERT_NE(first, nullptr);
    // The second call does not read the file again.
    f.folder.Write("crate.occluder", "broken");
    // The same pointer shows the shape came from the cache: the file now holds text that a read
    // would refuse.
    EXPECT_EQ(grid.GetShape("crate"), first);
    EXPECT_EQ(grid.GetShapeCount(), 1u);

    CRecordingMessageSink messages;
    // Failures are not cached: the file is tried again.
    EXPECT_EQ(grid.GetShape("barrel"), nullptr);
    ASSERT_TRUE(PathLib::WriteOccluderShapes(f.fileSystem, square, "barrel.occluder"));
    EXPECT_NE(grid.GetShape("barrel"), nullptr);

    // Occluders keep their own points when the cache empties.
    grid.AddOccluder(COccluderGrid::CreateDynamicFromShape(*first, {5, 5, 0}, 0.0f, 0));
    // first points into the cache, so nothing below uses it. The occluder took its own moved copy
    // of the square, 5 to 6 on both axes.
    grid.EmptyShapeCache();
    EXPECT_EQ(grid.GetShapeCount(), 0u);
    EXPECT_FALSE(grid.TestPoint({5.5f, 5.5f, 1}, 0));
    // With the cache empty the name is read from disk again, and crate.occluder still holds the
    // broken text.
    EXPECT_EQ(grid.GetShape("crate"), nullptr);
}

TEST(OccluderGrid, FindExitPoint)
{
    CNavFixture f;
    MakeFloor(f.mesh, 2, 2);
    COccluderGrid& grid = f.mesh.GetOccluderGrid();
    grid.AddOccluder(MakeBox({10, 10}, {20, 20}, 0, 2, 0x1));
    grid.AddOccluder(MakeBox({10, 10}, {20, 20}, 0, 2, 0x2));
    Vec3 out(-7, -7, -7);
    // Nothing holds the point: true, out untouched.
    EXPECT_TRUE(grid.FindExitPoint({5, 5, 0}, 0.5f, out, 0));
    EXPECT_EQ(out, Vec3(-7, -7, -7));
    // The first holder not masked finds the way out across its nearest side
    // in edge order (edge 0 is x = 10).
    EXPECT_TRUE(grid.FindExitPoint({11, 15, 0}, 0.5f, out, 0x1));
    // The mask passes over the first box, so the second, in the same place, answers. The point is
    // 1 from x = 10 and is put 0.01 further out than its radius: 10 - 0.5 - 0.01 = 9.49.
    EXPECT_NEAR(out.x, 9.49f, 1e-5f);
    EXPECT_EQ(out.y, 15.0f);
    // Exact height range: a point above the box is not inside.
    out = Vec3(-7, -7, -7);
    EXPECT_TRUE(grid.FindExitPoint({11, 15, 2.5f}, 0.5f, out, 0));
    EXPECT_EQ(out, Vec3(-7, -7, -7));
}
