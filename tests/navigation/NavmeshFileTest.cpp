// The ".navmesh" file: reading, writing, refused files, the default square.

#include "NavmeshFixtures.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace navtest;

namespace
{
    // Packs a file from the offset table: version, counts, vertices,
    // triangles, then any extra bytes.
    std::string Pack(int32_t version, const std::vector<Vec3>& vertices, const std::vector<Triangle>& triangles,
                     uint16_t triangleCount)
    {
        // The counts take two bytes each, a vertex twelve and a triangle six. The four-vertex
        // square below is therefore 4 + 2 + 48 + 2 + 12 = 68 bytes long, with its triangle count
        // at byte 54. The lengths in the refused-file cases rest on these numbers.
        std::string bytes;
        auto put = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
        const uint16_t vertexCount = uint16_t(vertices.size());
        put(&version, 4);
        put(&vertexCount, 2);
        // Vertices and triangles are copied straight from memory, so the result matches the file
        // format only while Vec3 is three packed floats and Triangle three packed 16-bit indices.
        for (const Vec3& v : vertices)
            put(&v, 12);
        put(&triangleCount, 2);
        for (const Triangle& t : triangles)
            put(&t, 6);
        return bytes;
    }

    std::string Pack(const SMeshData& mesh)
    {
        return Pack(1, mesh.vertices, mesh.triangles, uint16_t(mesh.triangles.size()));
    }

    SMeshData SquareMesh()
    {
        // The square rises with y as z = y / 4, so both triangles lie in one plane. Triangle 0
        // covers the half where x > y, triangle 1 the other half, and they share the diagonal
        // between vertices 0 and 2.
        return {{{0, 0, 0}, {4, 0, 0}, {4, 4, 1}, {0, 4, 1}}, {{{0, 1, 2}}, {{0, 2, 3}}}};
    }
}

TEST(NavmeshFile, ReadThenWriteGivesTheSameBytes)
{
    CNavFixture f;
    SGridLayout layout;
    layout.width = 7;
    layout.height = 5;
    layout.hole = [](int i, int j) { return i == 3 && j == 2; };
    layout.offset = [](int i, int j) { return Vec3(0.0f, 0.0f, 0.25f * float(i * j)); };
    const std::string bytes = Pack(MakeGrid(layout));
    f.folder.Write("level.navmesh", bytes);

    ASSERT_TRUE(f.mesh.Read("level.navmesh"));
    // 7 * 5 quads less the hole leave 34, and each gives two triangles.
    EXPECT_EQ(f.mesh.GetTriangleCount(), 68);
    ASSERT_TRUE(f.mesh.Write("copy.navmesh"));
    EXPECT_EQ(f.folder.Read("copy.navmesh"), bytes);
    EXPECT_TRUE(f.warnings.boxes.empty());
}

TEST(NavmeshFile, WritingKeepsDuplicateVerticesAndWeldedCorners)
{
    CNavFixture f;
    // Vertex 4 repeats vertex 2: the second triangle's corner is welded.
    SMeshData mesh = SquareMesh();
    mesh.vertices.push_back(mesh.vertices[2]);
    mesh.triangles[1] = {{0, 4, 3}};
    mesh.Fill(f.mesh);
    ASSERT_TRUE(f.mesh.Write("welded.navmesh"));

    SMeshData expected = mesh;
    // Only the index changes, from 4 to 2. Vertex 4 is still written although no triangle names it
    // any more, so the vertex count stays 5.
    expected.triangles[1] = {{0, 2, 3}};
    EXPECT_EQ(f.folder.Read("welded.navmesh"), Pack(expected));
}

TEST(NavmeshFile, RefusedAndAcceptedFiles)
{
    const SMeshData square = SquareMesh();
    const std::string good = Pack(square);
    struct SCase
    {
        const char* name;
        std::string bytes;
        bool accepted;
        const char* message;  // the reason in the sink's one line
    };
    std::vector<Triangle> outOfRange = square.triangles;
    // The four vertices are numbered 0 to 3, so 4 is the first index out of range.
    outOfRange[1].index[2] = 4;
    // The size needed grows as the counts become known: 4 bytes for the version, then 8 with both
    // counts, then 6 + 48 + 2 = 56 once the vertex count says 4, and 68 once the triangle count
    // says 2. The cuts at 0, 5, 40, 55 and 67 bytes each fall short of one of these. Bytes after
    // the last triangle are ignored without a message.
    const SCase cases[] = {
        {"version 2", Pack(2, square.vertices, square.triangles, 2), false, "version 2, not 1"},
        {"empty file", "", false, "the file ends early (0 bytes, 4 needed)"},
        {"no vertex count", good.substr(0, 5), false, "the file ends early (5 bytes, 8 needed)"},
        {"short vertices", good.substr(0, 40), false, "the file ends early (40 bytes, 56 needed)"},
        {"no triangle count", good.substr(0, 55), false, "the file ends early (55 bytes, 56 needed)"},
        {"short triangles", good.substr(0, good.size() - 1), false, "the file ends early (67 bytes, 68 needed)"},
        {"corner out of range", Pack(1, square.vertices, outOfRange, 2), false, "triangle 1 names vertex 4 of 4"},
        {"trailing bytes", good + "tail", true, nullptr},
        {"no vertices, no triangles", Pack(1, {}, {}, 0), true, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case gives a mesh that was never built, so the zero counts below
        // show that a refused file leaves nothing half read.
        CNavFixture f;
        CRecordingMessageSink messages;
        f.folder.Write("m.navmesh", c.bytes);
        EXPECT_EQ(f.mesh.Read("m.navmesh"), c.accepted);
        if (c.accepted)
        {
            EXPECT_TRUE(messages.lines.empty());
            continue;
        }
        EXPECT_EQ(f.mesh.GetVertexCount(), 0);
        EXPECT_EQ(f.mesh.GetTriangleCount(), 0);
        // An accepted file without triangles does get a tree, so null tells a refused file from an
        // empty one.
        EXPECT_EQ(f.mesh.GetBinTree(), nullptr);
        ASSERT_EQ(messages.lines.size(), 1u);
        EXPECT_EQ(messages.lines[0], std::string("Navigation mesh \"m.navmesh\" is not used: ") + c.message);
    }
}

TEST(NavmeshFile, BadTrianglesAreKeptAndOnesOnPositionsThatAreNotFiniteLeftOut)
{
    // The square and a third triangle on vertex 4: a copy of vertex 2, a
    // position that is not finite, or one so far out that the triangle's
    // normal overflows.
    struct SCase
    {
        const char* name;
        Triangle third;
        float x4;
        uint16_t triangles;   // kept
        const char* message;  // the sink's one line, or null for none
        const char* logged;   // the start of the build log, or null for no log
    };
    const char* leftOut = "Navigation mesh \"m.navmesh\": 1 vertices are not finite positions (the first is vertex "
                          "4); 1 of the 3 triangles are on them and are left out";
    // An x of 4 makes vertex 4 an exact copy of vertex 2. 3e38 is still a finite float, below the
    // limit of about 3.4e38, but the normal multiplies that edge by 4, and 1.2e39 overflows. Such
    // a triangle is kept and logged, while one on a NaN or an infinity is dropped with a message.
    const SCase cases[] = {
        {"a corner twice", {{4, 4, 1}}, 4.0f, 3, nullptr, "HORIZ 2; 4.000000, 4.000000, 1.000000; 4.000000, 4.000000"},
        {"a corner welded onto another", {{2, 4, 1}}, 4.0f, 3, nullptr, "HORIZ 2; 4.000000, 4.000000, 1.000000;"},
        {"a corner that is not a number", {{1, 4, 2}}, std::nanf(""), 2, leftOut, nullptr},
        {"a corner at infinity", {{1, 4, 2}}, -std::numeric_limits<float>::infinity(), 2, leftOut, nullptr},
        {"a corner far out", {{1, 4, 2}}, 3e38f, 3, nullptr, "HORIZ 2; 4.000000, 0.000000, 0.000000; 3000000"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SMeshData mesh = SquareMesh();
        mesh.vertices.push_back({c.x4, 4, 1});
        mesh.triangles.push_back(c.third);
        CNavFixture f;
        CRecordingMessageSink messages;
        f.folder.Write("m.navmesh", Pack(mesh));
        ASSERT_TRUE(f.mesh.Read("m.navmesh"));
        EXPECT_EQ(f.mesh.GetVertexCount(), 5) << "every vertex stays";
        // The bytes are compared because a NaN is not equal even to itself.
        EXPECT_EQ(std::memcmp(&f.mesh.GetVertices()[4], &mesh.vertices[4], 12), 0);
        // This check is fatal because element 2 of the plane normals is read below in the cases
        // that keep all three triangles.
        ASSERT_EQ(f.mesh.GetTriangleCount(), c.triangles);
        EXPECT_EQ(messages.lines, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        const std::string log = f.folder.Read(CNavmesh::kErrorLogName);
        if (c.logged)
        {
            // Searching backwards from position 0 can match only at the start of the log, so the
            // text after the expected part is free to differ.
            EXPECT_EQ(log.rfind(c.logged, 0), 0u) << log;
            EXPECT_EQ(f.mesh.GetPlaneNormals()[2], Vec3(0, 0, 0)) << "no plane";
        }
        else
        {
            EXPECT_EQ(log, "");
        }
        // The square is found and linked as before.
        EXPECT_EQ(f.mesh.FindTriangle({3, 1, 0.5f}), 0);
        EXPECT_EQ(f.mesh.FindTriangle({1, 3, 1}), 1);
        // Edge j runs from corner j to the next one, so edge 2 of triangle 0 is the diagonal from
        // vertex 2 back to vertex 0, with triangle 1 beyond it.
        EXPECT_EQ(f.mesh.GetNeighbours()[0].index[2], 1);
    }
}

TEST(NavmeshFile, EmptyFileBuildsAnEmptyMeshWithEmptyBounds)
{
    CNavFixture f;
    f.folder.Write("empty.navmesh", Pack(1, {}, {}, 0));
    ASSERT_TRUE(f.mesh.Read("empty.navmesh"));
    EXPECT_EQ(f.mesh.GetBounds(), AABB::Empty());
    ASSERT_NE(f.mesh.GetBinTree(), nullptr);
    EXPECT_EQ(f.mesh.FindTriangle({0, 0, 0}), CNavmesh::kNoTriangle);
    Vec3 out(7, 7, 7);
    EXPECT_EQ(f.mesh.GetNearestEdgePoint({0, 0, 0}, 5.0f, out), CNavmesh::kNothingFound);
    EXPECT_FALSE(f.mesh.TestMeshLocation({0, 0, 0}, 0.0f));
}

TEST(NavmeshFile, MissingFileIsSilentAndAFailedReadKeepsTheMesh)
{
    CNavFixture f;
    CRecordingMessageSink messages;
    f.mesh.CreateDefault();
    EXPECT_FALSE(f.mesh.Read("missing.navmesh"));
    f.folder.Write("bad.navmesh", Pack(2, {}, {}, 0));
    EXPECT_FALSE(f.mesh.Read("bad.navmesh"));
    // The one line comes from the file with version 2; the missing file added none.
    EXPECT_EQ(messages.lines.size(), 1u);
    EXPECT_EQ(f.mesh.GetTriangleCount(), 2);
    EXPECT_NE(f.mesh.FindTriangle({1, 1, 0}), CNavmesh::kNoTriangle);

    f.folder.Write("square.navmesh", Pack(SquareMesh()));
    ASSERT_TRUE(f.mesh.Read("square.navmesh"));
    EXPECT_EQ(f.mesh.GetVertices()[1], Vec3(4, 0, 0));
}

TEST(NavmeshFile, WriteAnswersFalseWhenTheFileFails)
{
    CNavFixture f;
    f.mesh.CreateDefault();
    f.folder.Write("plain", "x");
    // A folder that is a file cannot be opened; a device that is full takes
    // no byte.
    EXPECT_FALSE(f.mesh.Write("plain/mesh.navmesh"));
    // This device can be opened and fails only when bytes reach it, so Write must also notice
    // errors after the open. With buffered output that may be as late as the flush or the close.
    EXPECT_FALSE(f.mesh.Write("/dev/full"));
    EXPECT_TRUE(f.mesh.Write("fine.navmesh"));
}

TEST(NavmeshFile, DefaultSquareIsFlatAtZero)
{
    CNavFixture f;
    f.mesh.CreateDefault();
    ASSERT_EQ(f.mesh.GetVertexCount(), 4);
    ASSERT_EQ(f.mesh.GetTriangleCount(), 2);
    EXPECT_EQ(f.mesh.GetBounds(), AABB({-10, -10, 0}, {10, 10, 0}));
    // The samples include the sides and corners at 10 and -10: for heights the border belongs to
    // the mesh, whereas TestMeshLocation refuses a border point even with radius 0.
    for (float x : {-10.0f, -3.5f, 0.0f, 9.99f, 10.0f})
    {
        for (float y : {-10.0f, 0.25f, 10.0f})
        {
            float height = 99.0f;
            EXPECT_TRUE(f.mesh.GetHeight({x, y, 0.5f}, height)) << x << " " << y;
            EXPECT_EQ(height, 0.0f);
        }
    }
    // The 99 must survive the call: GetHeight leaves its output alone when no triangle holds the
    // point.
    float height = 99.0f;
    EXPECT_FALSE(f.mesh.GetHeight({10.5f, 0.0f, 0.0f}, height));
    EXPECT_EQ(height, 99.0f);
}
