// The mesh's combined tests: mesh and occluders together, the flags that
// select them, ties between the two, and the safe-location search.

#include "NavmeshFixtures.h"
#include "OccluderFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

using namespace navtest;

namespace
{
    constexpr uint32_t kIgnoreOccluders = CNavmesh::IGNORE_OCCLUDERS;

    // A 20 x 20 floor of unit quads at z 0 with a box occluder over
    // 4 .. 6 x 4 .. 6, z -1 .. 3, ignored by graph 1 (bit 0x2), and a thin
    // wall over 10 .. 10.2 x 2 .. 8.
    struct SScene : CNavFixture
    {
        SScene()
        {
            SGridLayout layout;
            layout.width = 20;
            layout.height = 20;
            MakeGrid(layout).Fill(mesh);
            mesh.GetOccluderGrid().EnsureCells();
            mesh.GetOccluderGrid().AddOccluder(MakeBox({4, 4}, {6, 6}, -1, 3));
            mesh.GetOccluderGrid().AddOccluder(MakeBox({10, 2}, {10.2f, 8}, -1, 3, 0x2));
        }
    };

    bool NearNavmeshPoint(const Vec3& a, const Vec3& b) { return (a - b).Length() < 1e-4f; }
}

TEST(NavmeshCombined, Tests)
{
    struct SCase
    {
        const char* name;
        std::function<bool(CNavmesh&)> ask;
        bool expected;
    };
    auto line = [](Vec3 a, Vec3 b, float r, uint32_t flags) {
        return [=](CNavmesh& m) { return m.TestLine(a, b, r, flags); };
    };
    auto disc = [](Vec3 p, float r, uint32_t flags) {
        return [=](CNavmesh& m) { return m.TestPoint(p, r, flags); };
    };
    auto onMesh = [](Vec3 p, uint32_t flags) { return [=](CNavmesh& m) { return m.TestPointOnMesh(p, flags); }; };
    const SCase cases[] = {
        {"thin line beside the box", line({2, 6.3f, 0}, {8, 6.3f, 0}, 0.0f, 0), true},
        {"swept line touches the box", line({2, 6.3f, 0}, {8, 6.3f, 0}, 0.5f, 0), false},
        {"thin line through the box", line({2, 5, 0}, {8, 5, 0}, 0.0f, 0), false},
        // A negative radius takes the swept tests, which then see no edge:
        // the mesh's reaches no end triangle (so NO_ENDPOINT), the box's
        // looks at the end point alone.
        {"negative radius: swept, the end is outside", line({2, 5, 0}, {8, 5, 0}, -0.5f, kNoEndpoint), true},
        {"negative radius: the end inside", line({2, 5, 0}, {5, 5, 0}, -0.5f, kNoEndpoint), false},
        {"thin with NO_ENDPOINT still sees the box", line({2, 5, 0}, {8, 5, 0}, 0.0f, kNoEndpoint), false},
        {"through the box with bit 0x1000", line({2, 5, 0}, {8, 5, 0}, 0.0f, kIgnoreOccluders), true},
        {"swept through with bit 0x1000", line({2, 5, 0}, {8, 5, 0}, 0.5f, kIgnoreOccluders), true},
        {"through the wall for graph 0", line({8, 5, 0}, {12, 5, 0}, 0.0f, 0x100), false},
        {"through the wall for graph 1", line({8, 5, 0}, {12, 5, 0}, 0.0f, 0x200), true},
        {"off the mesh first", line({-1, 1, 0}, {1, 1, 0}, 0.0f, kIgnoreOccluders), false},
        {"mesh border touched by the sweep", line({0.3f, 1, 0}, {0.3f, 3, 0}, 0.5f, kIgnoreOccluders), false},
        {"above the box's reach", line({2, 5, 5.5f}, {8, 5, 5.5f}, 0.0f, 0), false},
        {"disc near the box", disc({3.6f, 5, 0}, 0.5f, 0), false},
        {"disc near the box, bit 0x1000", disc({3.6f, 5, 0}, 0.5f, kIgnoreOccluders), true},
        {"disc clear of it", disc({3.4f, 5, 0}, 0.5f, 0), true},
        {"disc on the wall for graph 1", disc({10.1f, 5, 0}, 0.5f, 0x200), true},
        {"disc on the wall for graph 0", disc({10.1f, 5, 0}, 0.5f, 0x100), false},
        {"disc over the border", disc({0.2f, 5, 0}, 0.5f, 0), false},
        {"on the mesh, 0.9 above", onMesh({2, 2, 0.9f}, 0), true},
        {"on the mesh, 0.9 below", onMesh({2, 2, -0.9f}, 0), true},
        {"on the mesh, 1.1 below", onMesh({2, 2, -1.1f}, 0), false},
        {"inside the box", onMesh({5, 5, 0}, 0), false},
        {"inside the box, bit 0x1000", onMesh({5, 5, 0}, kIgnoreOccluders), true},
        {"beside the box", onMesh({3.9f, 5, 0}, 0), true},
    };
    SScene scene;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ask(scene.mesh), c.expected);
    }
}

TEST(NavmeshCombined, NearestObstacles)
{
    SScene scene;
    CNavmesh& mesh = scene.mesh;
    Vec3 out(-7, -7, -7), other(-7, -7, -7);

    // The box at 1, the border at 1.5: the box's point (z: its bottom).
    EXPECT_FLOAT_EQ(mesh.FindNearestPoint({3, 1.5f, 0.5f}, 2.0f, out, 0), 1.5f);
    EXPECT_TRUE(NearNavmeshPoint(out, {3, 0, 0.5f}));
    EXPECT_FLOAT_EQ(mesh.FindNearestPoint({3, 5, 0.5f}, 2.0f, out, 0), 1.0f);
    EXPECT_TRUE(NearNavmeshPoint(out, {4, 5, -1}));
    // A tie: the border (y = 0) and the box (y = 4) both 2 away; the mesh
    // wins.
    EXPECT_FLOAT_EQ(mesh.FindNearestPoint({5, 2, 0}, 3.0f, out, 0), 2.0f);
    EXPECT_TRUE(NearNavmeshPoint(out, {5, 0, 0}));
    // Bit 0x1000 does not take occluders out of these queries; the mask
    // does.
    EXPECT_FLOAT_EQ(mesh.FindNearestPoint({9.5f, 5, 0}, 1.0f, out, kIgnoreOccluders), 0.5f);
    out = Vec3(-7, -7, -7);
    EXPECT_EQ(mesh.FindNearestPoint({9.5f, 5, 0}, 1.0f, out, 0x200), kNone);
    EXPECT_EQ(out, Vec3(-7, -7, -7));
    // Off the mesh: 0 and the point itself.
    EXPECT_EQ(mesh.FindNearestPoint({-3, 5, 0}, 1.0f, out, 0), 0.0f);
    EXPECT_EQ(out, Vec3(-3, 5, 0));

    // Ahead: facing away from the border toward the box.
    EXPECT_FLOAT_EQ(mesh.FindNearestPointDirected({1, 0}, {3, 0.5f + 4, 0}, 1.5f, out, 0), 1.0f);
    EXPECT_TRUE(NearNavmeshPoint(out, {4, 4.5f, -1}));
    EXPECT_FLOAT_EQ(mesh.FindNearestPointDirected({-1, 0}, {1, 5, 0}, 1.5f, out, 0), 1.0f);
    EXPECT_TRUE(NearNavmeshPoint(out, {0, 5, 0}));

    // The segment: the obstacle's point first, then the segment's.
    EXPECT_FLOAT_EQ(mesh.FindNearestToSegment({2, 7, 0}, {8, 7, 0}, 2.0f, out, other, 0), 1.0f);
    EXPECT_EQ(out.y, 6.0f);
    EXPECT_EQ(other.y, 7.0f);
    EXPECT_EQ(out.x, other.x);
    EXPECT_FLOAT_EQ(mesh.FindNearestToSegment({2, 0.5f, 0}, {8, 0.5f, 0}, 2.0f, out, other, 0), 0.5f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(other.y, 0.5f);
}

TEST(NavmeshCombined, FindSafeLocation)
{
    struct SCase
    {
        const char* name;
        Vec3 point;
        float radius;
        float searchDistance;
        uint32_t flags;
        bool found;
        Vec3 expected;
    };
    const SCase cases[] = {
        {"already safe", {2, 2, 0}, 0.5f, 1.0f, 0, true, {2, 2, 0}},
        {"snapped down from 0.5 above", {2, 2, 0.5f}, 0.5f, 1.0f, 0, true, {2, 2, 0}},
        // No edge within a negative distance: only the floor below is left.
        {"dropped onto the floor 3 below", {2, 2, 3}, 0.5f, -1.0f, 0, true, {2, 2, 0}},
        {"no floor below", {2, 2, -3}, 0.5f, -1.0f, 0, false, {}},
        {"just outside the border, moved in", {-0.3f, 5, 0}, 0.5f, 2.0f, 0, true, {0.51f, 5, 0}},
        {"outside, out of search reach", {-3, 5, 0}, 0.5f, 2.0f, 0, false, {}},
        {"pushed off the border", {0.2f, 5, 0}, 0.5f, 1.0f, 0, true, {0.51f, 5, 0}},
        {"pushed off the box", {3.7f, 5, 0}, 0.5f, 1.0f, 0, true, {3.49f, 5, 0}},
        {"near the box with bit 0x1000", {3.7f, 5, 0}, 0.5f, 1.0f, kIgnoreOccluders, true, {3.7f, 5, 0}},
        {"inside the box: out through its first edge", {4.5f, 5, 0}, 0.5f, 1.0f, 0, true, {3.49f, 5, 0}},
        {"inside the wall for graph 1: ignored", {10.1f, 5, 0}, 0.5f, 1.0f, 0x200, true, {10.1f, 5, 0}},
        // The box blocks the disc at exactly its radius, yet lies not
        // strictly within it: no obstacle to move away from.
        {"blocked with nothing within the radius", {3.5f, 5, 0}, 0.5f, 1.0f, 0, false, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SScene scene;
        Vec3 out(-7, -7, -7);
        EXPECT_EQ(scene.mesh.FindSafeLocation(c.point, c.radius, c.searchDistance, out, c.flags), c.found);
        EXPECT_TRUE(NearNavmeshPoint(out, c.found ? c.expected : Vec3(-7, -7, -7)))
            << out.x << " " << out.y << " " << out.z;
        if (c.found)
        {
            EXPECT_TRUE(scene.mesh.TestPoint(out, c.radius, c.flags));
        }
    }
}

TEST(NavmeshCombined, SafeLocationInANarrowCorridorGivesUpAfterFiveTests)
{
    // A corridor 1 wide and 20 long: no disc of radius 0.75 fits.
    CNavFixture f;
    SGridLayout layout;
    layout.width = 20;
    MakeGrid(layout).Fill(f.mesh);
    f.mesh.GetOccluderGrid().EnsureCells();
    // A spy that blocks nothing and lies farther than the walls: it counts
    // the grid's questions, one "inside?" and then one nearest point per
    // try.
    auto owned = std::make_unique<CSpyOccluder>(AABB({0, 0, -1}, {20, 1, 3}), false);
    CSpyOccluder& spy = *owned;
    f.mesh.GetOccluderGrid().AddOccluder(std::move(owned));
    Vec3 out(-7, -7, -7);
    EXPECT_FALSE(f.mesh.FindSafeLocation({10, 0.5f, 0}, 0.75f, 1.0f, out, 0));
    EXPECT_EQ(out, Vec3(-7, -7, -7));
    EXPECT_EQ(spy.asked, 1 + 5);
}
