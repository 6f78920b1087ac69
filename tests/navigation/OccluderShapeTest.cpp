// Convex shapes: the ".occluder" file (read, refused, written back), the
// duplicate removal and the orientation of polygons.

#include "NavmeshFixtures.h"
#include "support/RecordingMessageSink.h"

#include "navigation/ConvexShape.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace navtest;
using PathLib::CConvexShape;

namespace
{
    struct SShapeSpec
    {
        std::vector<Vec2> points;
        AABB box;
    };

    // One record: u16 point count, the points, the 24-byte box.
    std::string PackShape(const SShapeSpec& shape)
    {
        std::string bytes;
        const uint16_t count = uint16_t(shape.points.size());
        bytes.append(reinterpret_cast<const char*>(&count), 2);
        // The raw copy relies on Vec2 being two packed floats, 8 bytes, and AABB six, 24 bytes, in
        // the machine's own byte order.
        bytes.append(reinterpret_cast<const char*>(shape.points.data()), 8 * shape.points.size());
        bytes.append(reinterpret_cast<const char*>(&shape.box), 24);
        return bytes;
    }

    // Kind 1 for one shape unless told otherwise, else kind 2 and the count.
    std::string PackFile(const std::vector<SShapeSpec>& shapes, int32_t kind = 0)
    {
        if (kind == 0)
            kind = shapes.size() == 1 ? 1 : 2;
        std::string bytes(reinterpret_cast<const char*>(&kind), 4);
        if (kind == 2)
        {
            // Kind 2 alone carries a count. Passing a kind by hand builds headers the automatic
            // choice would not, such as kind 2 for one shape or kind 3.
            const uint16_t count = uint16_t(shapes.size());
            bytes.append(reinterpret_cast<const char*>(&count), 2);
        }
        for (const SShapeSpec& s : shapes)
            bytes += PackShape(s);
        return bytes;
    }

    const AABB kBox({0, 0, -1}, {2, 2, 3});
    const SShapeSpec kClockwiseSquare{{{0, 0}, {0, 2}, {2, 2}, {2, 0}}, kBox};
    const std::vector<Vec2> kCounterClockwiseSquare{{2, 0}, {2, 2}, {0, 2}, {0, 0}};
    const SShapeSpec kTriangle{{{0, 0}, {2, 0}, {1, 2}}, kBox};

    std::vector<Vec2> Points(const CConvexShape& shape)
    {
        return std::vector<Vec2>(shape.points.begin(), shape.points.end());
    }

    // A null shape gives an empty chain, which is what the refused rows of the read table expect.
    std::vector<std::vector<Vec2>> ChainPoints(const CConvexShape* shape)
    {
        std::vector<std::vector<Vec2>> chain;
        for (; shape != nullptr; shape = shape->next.get())
            chain.push_back(Points(*shape));
        return chain;
    }
}

TEST(OccluderShapes, ReadTable)
{
    using Chain = std::vector<std::vector<Vec2>>;
    // 46 bytes: 4 for the kind, 2 for the count, 16 for the points and 24 for the box. Cut to 10
    // it ends in the middle of the first point.
    const std::string twoPoints = PackFile({{{{0, 0}, {3, 1}}, kBox}});
    struct SCase
    {
        const char* name;
        std::string bytes;
        Chain expected;      // empty: refused
        const char* reason;  // the sink's one line ends with it
    };
    // Two points given as such are a segment, but three that shrink to two are refused: (1.0009,
    // 1) lies within 0.001 of (1, 1). The missing second shape is cut at 6 + 2 + 24 + 24 = 56
    // bytes, right after the first record. The count past the end says 3 points, 24 bytes, where 8
    // follow.
    const SCase cases[] = {
        {"clockwise square reversed", PackFile({kClockwiseSquare}), {kCounterClockwiseSquare}, nullptr},
        {"three shapes in file order", PackFile({kTriangle, kClockwiseSquare, kTriangle}),
         {kTriangle.points, kCounterClockwiseSquare, kTriangle.points}, nullptr},
        {"last point repeats the first", PackFile({{{{0, 0}, {2, 0}, {1, 2}, {0.0005f, -0.0005f}}, kBox}}),
         {kTriangle.points}, nullptr},
        {"two distinct points make a segment", twoPoints, {{{0, 0}, {3, 1}}}, nullptr},
        {"kind 2 of one shape", PackFile({kTriangle}, 2), {kTriangle.points}, nullptr},
        {"trailing bytes are not read", PackFile({kTriangle}) + "tail", {kTriangle.points}, nullptr},
        {"two of three points coincide", PackFile({kTriangle, {{{0, 0}, {1, 1}, {1.0009f, 1}}, kBox}}), {},
         "a shape has fewer than 3 distinct points"},
        {"kind 3", PackFile({kTriangle}, 3), {}, "unknown kind"},
        {"kind 2 with no shape", PackFile({}, 2), {}, "it holds no shape"},
        {"empty file", "", {}, "the file ends early"},
        {"no shape count", PackFile({kTriangle}, 2).substr(0, 5), {}, "the file ends early"},
        {"cut inside the points", twoPoints.substr(0, 10), {}, "the file ends early"},
        {"cut inside the box", twoPoints.substr(0, twoPoints.size() - 1), {}, "the file ends early"},
        {"second shape missing", PackFile({kTriangle, kTriangle}).substr(0, 6 + 2 + 24 + 24), {},
         "the file ends early"},
        {"point count past the end", PackFile({{std::vector<Vec2>(3), kBox}}).substr(0, 6) + std::string(8, '\0'), {},
         "the file ends early"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CNavFixture f;
        CRecordingMessageSink messages;
        f.folder.Write("model.occluder", c.bytes);
        const std::unique_ptr<CConvexShape> chain = PathLib::ReadOccluderShapes(f.fileSystem, "model");
        EXPECT_EQ(ChainPoints(chain.get()), c.expected);
        if (c.reason == nullptr)
        {
            ASSERT_NE(chain, nullptr);
            // The box comes from the file as it stands, not from the points: the segment reaches x
            // = 3 while kBox ends at 2.
            EXPECT_EQ(chain->box, kBox);
            EXPECT_TRUE(messages.lines.empty());
            continue;
        }
        ASSERT_EQ(messages.lines.size(), 1u);
        EXPECT_EQ(messages.lines[0], std::string("Occluder shapes \"model.occluder\" are not used: ") + c.reason);
    }
}

// Absent and refused files both give null; the message is what tells them apart, since a refused
// one leaves a line in the sink.
TEST(OccluderShapes, MissingFileIsSilent)
{
    CNavFixture f;
    CRecordingMessageSink messages;
    EXPECT_EQ(PathLib::ReadOccluderShapes(f.fileSystem, "absent"), nullptr);
    EXPECT_TRUE(messages.lines.empty());
}

TEST(OccluderShapes, WriteThenReadGivesTheChainBack)
{
    CNavFixture f;
    const Vec2 square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    const Vec2 triangle[] = {{-3, 0}, {0, -2}, {0, 2}};
    CConvexShape first;
    first.SetPoints(square, 4, -0.5f, 2.0f);
    first.next = std::make_unique<CConvexShape>();
    first.next->SetPoints(triangle, 3, 0.0f, 1.0f);
    ASSERT_TRUE(PathLib::WriteOccluderShapes(f.fileSystem, first, "pair.occluder"));
    // Kind 4, shape count 2, then 2 + 32 + 24 = 58 for the square and 2 + 24 + 24 = 50 for the
    // triangle: 114 bytes.
    EXPECT_EQ(f.folder.Read("pair.occluder").size(), 4 + 2 + (2 + 32 + 24) + (2 + 24 + 24));

    const std::unique_ptr<CConvexShape> back = PathLib::ReadOccluderShapes(f.fileSystem, "pair");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ChainPoints(back.get()), ChainPoints(&first));
    EXPECT_EQ(back->box, AABB({1, 1, -0.5f}, {5, 4, 2}));
    EXPECT_EQ(back->next->box, AABB({-3, -2, 0}, {0, 2, 1}));

    // One shape is written as kind 1, exactly as packed by hand.
    first.next.reset();
    ASSERT_TRUE(PathLib::WriteOccluderShapes(f.fileSystem, first, "one.occluder"));
    // Here the shape count is absent, so the file is 4 + 58 = 62 bytes.
    EXPECT_EQ(f.folder.Read("one.occluder"), PackFile({{{square, square + 4}, first.box}}));
}

TEST(OccluderShapes, WriteAnswersFalseWhenTheFileFails)
{
    CNavFixture f;
    CConvexShape shape;
    shape.SetPoints(kTriangle.points.data(), 3, 0, 1);
    f.folder.Write("plain", "x");
    // plain is a regular file, so it cannot serve as a directory on the way to the shape.
    EXPECT_FALSE(PathLib::WriteOccluderShapes(f.fileSystem, shape, "plain/shape.occluder"));
    // On Linux this device opens but refuses the data for lack of space, so the failure shows up
    // while writing or closing rather than at the open.
    EXPECT_FALSE(PathLib::WriteOccluderShapes(f.fileSystem, shape, "/dev/full"));
    EXPECT_TRUE(PathLib::WriteOccluderShapes(f.fileSystem, shape, "fine.occluder"));
}

TEST(OccluderShapes, RemoveDuplicatePoints)
{
    struct SCase
    {
        const char* name;
        std::vector<Vec2> points;
        std::vector<Vec2> expected;
        bool nothingRemoved;
    };
    // The tolerance holds per coordinate: (1.0009, 0.0005) is about 0.00103 from (1, 0) yet is
    // removed. In the run 0.0008 goes, and 0.0016 stays because it is measured from the kept 0,
    // not from its dropped neighbour. The last point is compared with the first, and a lone point
    // is removed too, leaving the list empty.
    const SCase cases[] = {
        {"distinct", {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}, true},
        {"empty", {}, {}, true},
        {"one point", {{4, 4}}, {}, false},
        {"neighbours within 0.001", {{0, 0}, {1, 0}, {1.0009f, 0.0005f}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}, false},
        {"0.0011 apart stay", {{0, 0}, {1, 0}, {1.0011f, 0}, {0, 1}}, {{0, 0}, {1, 0}, {1.0011f, 0}, {0, 1}}, true},
        {"a run compares with the kept point", {{0, 0}, {0.0008f, 0}, {0.0016f, 0}, {1, 1}},
         {{0, 0}, {0.0016f, 0}, {1, 1}}, false},
        {"last repeats first", {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, {{0, 0}, {1, 0}, {0, 1}}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Polygon2D points;
        points.Assign(c.points.data(), uint32_t(c.points.size()));
        EXPECT_EQ(PathLib::RemoveDuplicatePoints(points), c.nothingRemoved);
        EXPECT_EQ(std::vector<Vec2>(points.begin(), points.end()), c.expected);
    }
}

TEST(OccluderShapes, EnsureCounterClockwise)
{
    // An L-shaped room, a star-like concave outline and a convex pentagon,
    // each given both ways round.
    const std::vector<std::vector<Vec2>> counterClockwise = {
        {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}},
        {{0, 0}, {2, 1}, {4, 0}, {3, 2}, {4, 4}, {2, 3}, {0, 4}, {1, 2}},
        {{0, 0}, {2, -1}, {4, 0}, {3, 3}, {1, 3}},
        {{0, 0}, {1, 0}, {0, 1}},
    };
    // At the inner corner (1, 1) the L turns right although it runs counter-clockwise, so the
    // direction cannot be read from one corner.
    for (const std::vector<Vec2>& polygon : counterClockwise)
    {
        CConvexShape kept;
        kept.points.Assign(polygon.data(), uint32_t(polygon.size()));
        EXPECT_TRUE(kept.EnsureCounterClockwise());
        EXPECT_EQ(Points(kept), polygon);

        const std::vector<Vec2> reversed(polygon.rbegin(), polygon.rend());
        CConvexShape turned;
        turned.points.Assign(reversed.data(), uint32_t(reversed.size()));
        // False says the points were turned round. The full reversal also restores the starting
        // point, so the list equals the original exactly.
        EXPECT_FALSE(turned.EnsureCounterClockwise());
        EXPECT_EQ(Points(turned), polygon);
    }
}

TEST(OccluderShapes, FromPointsTakesTheHullAndTheBox)
{
    // (2, 1) lies inside the hull and drops out of the polygon, but its height of -1 still sets
    // the bottom of the box.
    const Vec3 points[] = {{0, 0, 1}, {4, 0, 2}, {2, 1, -1}, {4, 3, 0}, {0, 3, 5}};
    const std::unique_ptr<CConvexShape> shape = CConvexShape::FromPoints(points, 5);
    EXPECT_EQ(Points(*shape), (std::vector<Vec2>{{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
    EXPECT_EQ(shape->box, AABB({0, 0, -1}, {4, 3, 5}));
    EXPECT_EQ(shape->cacheFlag, 0);

    // SetPoints grows the box without clearing it first.
    const Vec2 more[] = {{-1, 1}};
    shape->SetPoints(more, 1, 0.0f, 2.0f);
    // In x the box grows to -1 and y keeps 0 to 3, but the height is replaced: 0 to 2 instead of
    // -1 to 5.
    EXPECT_EQ(shape->box, AABB({-1, 0, 0}, {4, 3, 2}));
}

// Each shape owns the next, so plain member destruction would nest one call per link, and 100001
// links can exhaust the stack. Reaching the end of the test is the check on freeing.
TEST(OccluderShapes, LongChainIsFreedWithoutRecursion)
{
    auto first = std::make_unique<CConvexShape>();
    CConvexShape* last = first.get();
    for (int i = 0; i < 100000; ++i)
    {
        last->next = std::make_unique<CConvexShape>();
        last = last->next.get();
    }
    EXPECT_EQ(first->CountChain(), 100001u);
    first.reset();
}
