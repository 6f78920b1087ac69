// The occluder kinds: each test and distance at its boundaries for a square,
// a triangle and a group; groups without members; free positions on a mesh;
// occluders placed from shapes.

#include "NavmeshFixtures.h"
#include "OccluderFixtures.h"

#include "navigation/ConvexShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

using namespace navtest;
using PathLib::COccluder;

namespace
{
    // What the distance functions return when nothing lies within the radius; the output points
    // then stay as they were.
    constexpr float kNotFound = FLT_MAX;

    // Square 0..2 x 0..2 over z 0..3; triangle (0, 0), (4, 0), (0, 3) over
    // z 0..1; a group of the square and a box 4..6 x 0..2 over z 5..8.
    std::unique_ptr<COccluder> Square() { return MakeBox({0, 0}, {2, 2}, 0, 3); }
    std::unique_ptr<COccluder> Wedge() { return MakePolygon({{0, 0}, {4, 0}, {0, 3}}, 0, 1); }
    // The members differ in height so that a query can meet one and miss the other: the group
    // checks each member's box before asking it, which a lone convex occluder does not do for
    // itself.
    std::unique_ptr<COccluder> Group()
    {
        auto group = std::make_unique<PathLib::COccludersGroup>(false);
        group->AddOccluder(MakeBox({0, 0}, {2, 2}, 0, 3));
        group->AddOccluder(MakeBox({4, 0}, {6, 2}, 5, 8));
        return group;
    }

    struct SBoolCase
    {
        const char* name;
        // A factory rather than an object, so each row asks an occluder of its own.
        std::function<std::unique_ptr<COccluder>()> make;
        std::function<bool(COccluder&)> ask;
        bool expected;
    };

    struct SDistanceCase
    {
        const char* name;
        std::function<std::unique_ptr<COccluder>()> make;
        // The second output is filled by the segment distance alone; the other two queries ignore
        // it.
        std::function<float(COccluder&, Vec3&, Vec3&)> ask;
        float expected;
        Vec3 outA;  // checked when something was found
        Vec3 outB;  // checked for the segment distance
    };

    bool NearOccluderPoint(const Vec3& a, const Vec3& b) { return (a - b).Length() < 1e-5f; }
}

TEST(Occluders, TestsAtTheirBoundaries)
{
    // The closures copy points and radii, as the temporaries of the table are gone when they run.
    auto line = [](Vec3 s, Vec3 e) { return [=](COccluder& o) { return o.TestLine(s, e); }; };
    auto swept = [](Vec3 s, Vec3 e, float r) { return [=](COccluder& o) { return o.TestLineSwept(s, e, r); }; };
    auto disc = [](Vec3 p, float r) { return [=](COccluder& o) { return o.TestLocation(p, r); }; };
    auto point = [](Vec3 p) { return [=](COccluder& o) { return o.TestPoint(p); }; };
    // Touching blocks: a disc at x = 2.5 with radius 0.5 ends at 2, the square's edge. The
    // triangle's long edge is 3x + 4y = 12, so (3, 2) is (9 + 8 - 12) / 5 = 1 away from it. A
    // group member is also met from up to 2 below its bottom: at z = 3.0 the disc reaches 5, at
    // 2.9 it reaches 4.9. Points get no such reach. With a negative radius the end point alone is
    // tested, so a segment may cross the square unblocked.
    const SBoolCase cases[] = {
        {"square: point inside", Square, point({1, 1, 0}), false},
        {"square: point outside", Square, point({2.5f, 1, 0}), true},
        {"square: point on an edge, radius 0", Square, disc({2, 1, 0}, 0.0f), false},
        {"square: point on an edge, radius 0.5", Square, disc({2, 1, 0}, 0.5f), false},
        {"square: corner on a corner", Square, disc({2, 2, 0}, 0.0f), false},
        {"square: disc touching an edge", Square, disc({2.5f, 1, 0}, 0.5f), false},
        {"square: disc just short of it", Square, disc({2.5f, 1, 0}, 0.49f), true},
        {"square: disc holding the square", Square, disc({1, 1, 0}, 10.0f), false},
        {"square: segment inside, thin", Square, line({0.5f, 0.5f, 0}, {1.5f, 1.5f, 0}), false},
        {"square: segment inside, swept", Square, swept({0.5f, 0.5f, 0}, {1.5f, 1.5f, 0}, 0.1f), false},
        {"square: segment across", Square, line({-1, 1, 0}, {3, 1, 0}), false},
        {"square: segment beside", Square, line({-1, 3, 0}, {3, 3, 0}), true},
        {"square: segment into it", Square, line({-1, 1, 0}, {1, 1, 0}), false},
        {"square: segment out of it, thin", Square, line({1, 1, 0}, {3, 1, 0}), false},
        {"square: segment out of it, swept", Square, swept({1, 1, 0}, {5, 1, 0}, 0.5f), false},
        {"square: swept touching at 1", Square, swept({-1, 3, 0}, {3, 3, 0}, 1.0f), false},
        {"square: swept short of it", Square, swept({-1, 3, 0}, {3, 3, 0}, 0.99f), true},
        {"square: swept radius 0 is thin", Square, swept({-1, 1, 0}, {3, 1, 0}, 0.0f), false},
        {"square: negative radius asks the end only", Square, swept({-1, 1, 0}, {3, 1, 0}, -0.5f), true},
        {"square: negative radius, end inside", Square, swept({-1, 1, 0}, {1, 1, 0}, -0.5f), false},
        {"square: height is not looked at", Square, point({1, 1, 50}), false},
        {"triangle: near the long edge", Wedge, disc({3, 2, 0}, 1.0f), false},
        {"triangle: just short of it", Wedge, disc({3, 2, 0}, 0.999f), true},
        {"triangle: segment past the corner", Wedge, line({3, 1, 0}, {5, 1, 0}), true},
        {"triangle: segment clipping the corner", Wedge, line({3, -1, 0}, {3.5f, 1, 0}), false},
        {"group: first member blocks", Group, line({-1, 1, 0}, {7, 1, 0}), false},
        {"group: second member below its height", Group, line({3, 1, 0}, {7, 1, 0}), true},
        {"group: second member within 2 above", Group, line({3, 1, 3.5f}, {7, 1, 3.5f}), false},
        {"group: swept reaches the second member", Group, swept({3, 3, 4}, {7, 3, 4}, 1.0f), false},
        {"group: disc below the second member", Group, disc({5, 1, 2.9f}, 0.5f), true},
        {"group: disc at its reach", Group, disc({5, 1, 3.0f}, 0.5f), false},
        {"group: point below the member's box", Group, point({5, 1, 4.9f}), true},
        {"group: point in the member's box", Group, point({5, 1, 5.0f}), false},
    };
    for (const SBoolCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<COccluder> occluder = c.make();
        EXPECT_EQ(c.ask(*occluder), c.expected);
    }
}

TEST(Occluders, DistancesAtTheirBoundaries)
{
    auto nearest = [](Vec3 p, float r) {
        return [=](COccluder& o, Vec3& a, Vec3&) { return o.GetNearestPoint(p, r, a); };
    };
    auto ahead = [](Vec2 d, Vec3 p, float r) {
        return [=](COccluder& o, Vec3& a, Vec3&) { return o.GetNearestPointAhead(d, p, r, a); };
    };
    auto segment = [](Vec3 s, Vec3 e, float r) {
        return [=](COccluder& o, Vec3& a, Vec3& b) { return o.GetSegmentDistance(s, e, r, a, b); };
    };
    // Distances are found strictly inside the radius: at 1 from the edge with radius 1 there is no
    // result, although the disc test counts that as a hit. For the triangle seen from (3, 2) the
    // nearest point (2.4, 1.2) lies behind a view along +x; at x = 3 the edge is at y = 0.75, so
    // the answer is 2 - 0.75 = 1.25. An inside point is returned as it is, at distance 0 and its
    // own height.
    const SDistanceCase cases[] = {
        {"square: nearest edge, z from the box bottom", Square, nearest({3, 1, 7}, 2.0f), 1.0f, {2, 1, 0}, {}},
        {"square: exactly at the radius is not found", Square, nearest({3, 1, 0}, 1.0f), kNotFound, {}, {}},
        {"square: inside", Square, nearest({1, 1.5f, 4}, 1.0f), 0.0f, {1, 1.5f, 4}, {}},
        {"square: a corner", Square, nearest({3, 3, 0}, 2.0f), std::sqrt(2.0f), {2, 2, 0}, {}},
        {"square: ahead, facing it", Square, ahead({0, 1}, {1, -1, 0}, 2.0f), 1.0f, {1, 0, 0}, {}},
        {"square: ahead, turned away", Square, ahead({0, -1}, {1, -1, 0}, 2.0f), kNotFound, {}, {}},
        {"square: ahead, beside an edge", Square, ahead({0, 1}, {3, 1, 0}, 2.0f), 1.0f, {2, 1, 0}, {}},
        {"triangle: ahead, nearest point behind", Wedge, ahead({1, 0}, {3, 2, 0}, 2.0f), 1.25f, {3, 0.75f, 0},
         {}},
        {"triangle: nearest on the long edge", Wedge, nearest({3, 2, 0}, 2.0f), 1.0f, {2.4f, 1.2f, 0}, {}},
        {"square: segment passing above", Square, segment({-1, 3, 2}, {3, 3, 2}, 2.0f), 1.0f, {0, 3, 2}, {0, 2, 2}},
        {"square: segment from inside", Square, segment({1, 1, 2}, {5, 1, 2}, 2.0f), 0.0f, {1, 1, 2}, {1, 1, 2}},
        {"square: segment out of reach", Square, segment({-1, 4, 0}, {3, 4, 0}, 2.0f), kNotFound, {}, {}},
        {"group: the nearer member", Group, nearest({3.2f, 1, 5}, 2.0f), 0.8f, {4, 1, 5}, {}},
        {"group: a member out of height", Group, nearest({3.2f, 1, 0}, 2.0f), 1.2f, {2, 1, 0}, {}},
        // The first member's top (3) lies below the segment (4): only the second
        // member is asked.
        {"group: segment to the member within height", Group, segment({3, 3, 4}, {3, 5, 4}, 2.0f),
         std::sqrt(2.0f), {3, 3, 4}, {4, 2, 4}},
    };
    for (const SDistanceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<COccluder> occluder = c.make();
        // A value that no row expects, so a query that writes its outputs on a miss is caught.
        const Vec3 untouched(-7, -7, -7);
        Vec3 a = untouched, b = untouched;
        const float distance = c.ask(*occluder, a, b);
        // A miss passes as well: FLT_MAX against FLT_MAX differs by 0.
        EXPECT_NEAR(distance, c.expected, 1e-5f);
        if (c.expected == kNotFound)
        {
            EXPECT_EQ(a, untouched);
            EXPECT_EQ(b, untouched);
            continue;
        }
        EXPECT_TRUE(NearOccluderPoint(a, c.outA)) << a.x << " " << a.y << " " << a.z;
        // Rows that leave outB as {} equal Vec3() and skip the check. A segment row whose second
        // point is the origin would be skipped too.
        if (!(c.outB == Vec3()))
        {
            EXPECT_TRUE(NearOccluderPoint(b, c.outB)) << b.x << " " << b.y << " " << b.z;
        }
    }
}

TEST(Occluders, EmptyGroupPassesEverything)
{
    PathLib::COccludersGroup group(true);
    EXPECT_TRUE(group.IsPersistent());
    EXPECT_EQ(group.AsGroup(), &group);
    EXPECT_EQ(group.AsConvex(), nullptr);
    const Vec3 p(1, 1, 0), q(3, 1, 0);
    EXPECT_TRUE(group.TestLine(p, q));
    EXPECT_TRUE(group.TestLineSwept(p, q, 1.0f));
    EXPECT_TRUE(group.TestLocation(p, 1.0f));
    EXPECT_TRUE(group.TestPoint(p));
    Vec3 a(9, 9, 9), b(9, 9, 9);
    EXPECT_EQ(group.GetNearestPoint(p, 5.0f, a), kNotFound);
    EXPECT_EQ(group.GetNearestPointAhead({1, 0}, p, 5.0f, a), kNotFound);
    EXPECT_EQ(group.GetSegmentDistance(p, q, 5.0f, a, b), kNotFound);
    CNavFixture f;
    f.mesh.CreateDefault();
    // With no member to leave, the point counts as free: the answer is true and a keeps its value,
    // so a caller must not read the output as a new position.
    EXPECT_TRUE(group.FindFreePosition(f.mesh, p, 0.5f, a));
    EXPECT_EQ(a, Vec3(9, 9, 9));
    EXPECT_EQ(b, Vec3(9, 9, 9));
}

TEST(Occluders, KindsAnswerWhatTheyAre)
{
    PathLib::CPersistantOccluder persistent;
    PathLib::CDynamicOccluder dynamic;
    EXPECT_TRUE(persistent.IsPersistent());
    EXPECT_FALSE(dynamic.IsPersistent());
    // The kind is asked without a cast: the matching call returns the object itself, the other one
    // null.
    EXPECT_EQ(persistent.AsConvex(), &persistent);
    EXPECT_EQ(dynamic.AsGroup(), nullptr);
    // An occluder without points blocks nothing.
    EXPECT_TRUE(dynamic.TestLocation({0, 0, 0}, 5.0f));
    Vec3 out;
    EXPECT_EQ(dynamic.GetNearestPoint({0, 0, 0}, 5.0f, out), kNotFound);
}

TEST(Occluders, FindFreePositionOnAMesh)
{
    // A 10 x 10 floor of unit quads; the free position must lie on it and
    // clear of the occluder, which the mesh's combined test sees.
    CNavFixture f;
    SGridLayout layout;
    layout.width = 10;
    layout.height = 10;
    MakeGrid(layout).Fill(f.mesh);
    f.mesh.GetOccluderGrid().EnsureCells();
    struct SCase
    {
        const char* name;
        Vec2 low, high;
        Vec3 point;
        bool found;
        Vec3 expected;
    };
    // The point is put 0.01 beyond its radius: 4 - 0.5 - 0.01 = 3.49. In the second row x = 0 and
    // y = 0 both lead to -0.51, off the floor, so x = 2 gives 2 + 0.51 = 2.51. The third box
    // covers the whole floor, so each side leads off it.
    const SCase cases[] = {
        // Edge 0 runs from the last corner to the first: the x = 4 side.
        {"the first edge wins", {4, 4}, {6, 6}, {4.5f, 5, 0}, true, {3.49f, 5, 0}},
        // Out past x = 0 and y = 0 is off the floor: the x = 2 side.
        {"edges leading off the mesh are passed", {0, 0}, {2, 2}, {0.5f, 1, 0}, true, {2.51f, 1, 0}},
        {"no edge leads to a free spot", {0, 0}, {10, 10}, {5, 5, 0}, false, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto owned = MakeBox(c.low, c.high, -1, 3);
        PathLib::CConvexOccluder& occluder = *owned;
        // The occluder has to be in the grid, since the mesh's test of a candidate spot looks
        // there; the reference above was taken before ownership moves.
        const int32_t id = f.mesh.GetOccluderGrid().AddOccluder(std::move(owned));
        Vec3 out(-7, -7, -7);
        EXPECT_EQ(occluder.FindFreePosition(f.mesh, c.point, 0.5f, out), c.found);
        // A failed search leaves out as it was.
        EXPECT_TRUE(NearOccluderPoint(out, c.found ? c.expected : Vec3(-7, -7, -7)))
            << out.x << " " << out.y << " " << out.z;
        // Removed so that the next row meets its own box alone.
        f.mesh.GetOccluderGrid().RemoveOccluder(id);
    }
}

TEST(Occluders, PlacedFromShapes)
{
    // The footprint is 2 x 1 and the heights run from 0 to 2, so a wrong turn or a swapped axis
    // shows. Placed at z = 1 the box spans 1 to 3.
    const Vec3 corners[] = {{-1, -0.5f, 0}, {1, -0.5f, 0}, {1, 0.5f, 2}, {-1, 0.5f, 2}};
    const std::unique_ptr<PathLib::CConvexShape> shape = PathLib::CConvexShape::FromPoints(corners, 4);
    const Vec3 position(10, 20, 1);
    const float yaw = 0.7f;

    // A turn about z: the yaw form and the rotated form agree (the rotation
    // turns by the opposite angle of its axis-angle, see Quaternion).
    auto yawed = PathLib::COccluderGrid::CreateDynamicFromShape(*shape, position, yaw, 0x4);
    auto rotated = PathLib::COccluderGrid::CreatePersistentFromShapeRotated(
        *shape, position, Quaternion::FromAxisAngle({0, 0, 1}, -yaw), 0x4);
    EXPECT_FALSE(yawed->IsPersistent());
    EXPECT_TRUE(rotated->IsPersistent());
    EXPECT_EQ(yawed->ignoreMask, 0x4u);
    EXPECT_EQ(rotated->ignoreMask, 0x4u);
    EXPECT_NEAR(yawed->box.min.z, 1.0f, 1e-6f);
    EXPECT_NEAR(yawed->box.max.z, 3.0f, 1e-6f);
    for (int axis = 0; axis < 3; ++axis)
    {
        // The index walks x, y and z from the address of x, which needs the three floats to lie
        // next to each other.
        EXPECT_NEAR((&yawed->box.min.x)[axis], (&rotated->box.min.x)[axis], 1e-5f);
        EXPECT_NEAR((&yawed->box.max.x)[axis], (&rotated->box.max.x)[axis], 1e-5f);
    }
    const Polygon2D& a = yawed->GetPolygon();
    const Polygon2D& b = rotated->GetPolygon();
    ASSERT_EQ(a.Count(), 4u);
    ASSERT_EQ(b.Count(), 4u);
    // The two forms may start the polygon at different corners, so each point is looked up instead
    // of compared by index.
    for (const Vec2& p : a)
    {
        EXPECT_TRUE(std::any_of(b.begin(), b.end(), [&](const Vec2& q) { return (p - q).Length() < 1e-5f; }));
        // The corner (1, 0.5) turned by the yaw and moved.
    }
    // With yaw 0.7 the corner lands at about (10.443, 21.027): cos 0.7 is 0.765 and sin 0.7 is
    // 0.644.
    const Vec2 turned(std::cos(yaw) - 0.5f * std::sin(yaw) + 10, std::sin(yaw) + 0.5f * std::cos(yaw) + 20);
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [&](const Vec2& q) { return (turned - q).Length() < 1e-5f; }));

    // A tilt a quarter turn about x: the hull of the turned bottom and top
    // points, and their 3-D box.
    const Quaternion tilt = Quaternion::FromAxisAngle({1, 0, 0}, 1.5707963f);
    auto tilted = PathLib::COccluderGrid::CreateDynamicFromShapeRotated(*shape, {}, tilt, 0);
    AABB expected = AABB::Empty();
    for (const Vec2& p : shape->points)
    {
        // Eight points, each footprint corner at the bottom and the top, as a tilt moves height
        // into the plane. Turning the 2-D polygon alone would lose the depth.
        for (float z : {0.0f, 2.0f})
            expected.AddPoint(tilt.Rotate(Vec3(p.x, p.y, z)));
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR((&tilted->box.min.x)[axis], (&expected.min.x)[axis], 1e-5f);
        EXPECT_NEAR((&tilted->box.max.x)[axis], (&expected.max.x)[axis], 1e-5f);
    }
    // Seen from above the tilted slab is 2 wide and 2 deep, its height now 1.
    EXPECT_NEAR(expected.max.x - expected.min.x, 2.0f, 1e-5f);
    EXPECT_NEAR(expected.max.y - expected.min.y, 2.0f, 1e-5f);
    EXPECT_NEAR(expected.max.z - expected.min.z, 1.0f, 1e-5f);
    // Seen from above the eight turned points fall in pairs on four places, so the hull has four
    // corners.
    EXPECT_EQ(tilted->GetPolygon().Count(), 4u);
    EXPECT_FALSE(tilted->TestPoint({0, expected.min.y + 1, 0}));
}

TEST(Occluders, ChainsMakeGroupsWithTheMask)
{
    PathLib::CConvexShape chain;
    const Vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    chain.SetPoints(square, 4, 0, 1);
    // A chain of one shape gives the convex occluder itself; a longer one, as below, gives a group
    // with a member per shape.
    std::unique_ptr<COccluder> single = PathLib::CreateShapeOccluders(true, chain, {5, 0, 0}, 0.0f, 0x2);
    ASSERT_NE(single->AsConvex(), nullptr);
    EXPECT_TRUE(single->IsPersistent());
    EXPECT_EQ(single->box, AABB({5, 0, 0}, {6, 1, 1}));

    chain.next = std::make_unique<PathLib::CConvexShape>();
    chain.next->SetPoints(square, 4, 1, 3);
    // The empty rotation leaves the shapes unturned, as the box at the end shows.
    std::unique_ptr<COccluder> made = PathLib::CreateShapeOccludersRotated(false, chain, {0, 5, 0}, {}, 0x2);
    PathLib::COccludersGroup* group = made->AsGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->IsPersistent());
    EXPECT_EQ(group->ignoreMask, 0x2u);
    ASSERT_EQ(group->GetMemberCount(), 2u);
    // The mask is set on the members too, not just on the group.
    EXPECT_EQ(group->GetMember(1)->ignoreMask, 0x2u);
    EXPECT_FALSE(group->GetMember(1)->IsPersistent());
    // The group's box joins its members': heights 0 to 1 and 1 to 3 give 0 to 3, and the move by 5
    // in y gives 5 to 6.
    EXPECT_EQ(group->box, AABB({0, 5, 0}, {1, 6, 3}));
}
