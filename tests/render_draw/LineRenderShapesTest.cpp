// What the operations write: corner orders, texture mapping, colours and
// the alpha scale, vertex counts from the float rules, edge and face
// orders, the wire and solid shapes, the matrix helpers and the mends of
// the curve, line-array and textured-triangle operations.
#include "LineRenderFixture.h"

#include "core/Frustum.h"
#include "resources/TextureRes.h"

#include <cmath>
#include <functional>
#include <random>
#include <utility>

using namespace line_render;
using gpu_test::SDecodedDraw;
using gpu_test::SDecodedVertex;

namespace
{
// Each drawing operation is called with simple numbers and the records it leaves are decoded and
// compared with corners, colours and counts worked out by hand. Draws returns all records so far
// and Last the newest, so tests that draw several times index into a list that keeps growing. The
// order of vertices is checked as well as their positions, since it decides which corner gets
// which colour or texture coordinate. The matrix helpers are tested alone, without a renderer.
Vec3 At(const SDecodedVertex& v)
{
    return Vec3(v.x, v.y, v.z);
}

// The tolerance applies to each component separately, for results that pass through roots or
// trigonometry. Where the arithmetic is exact the tests use EXPECT_EQ instead.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST_F(LineRenderTest, FilledRectanglesOrderTheirCornersTexturedQuadsMirror)
{
    const Vec2 a(10, 20), b(30, 60);
    // The four pairs name the same rectangle by either diagonal and in either direction, so all
    // four draws must give identical vertices.
    const Vec2 corners[4][2] = {{a, b}, {b, a}, {Vec2(10, 60), Vec2(30, 20)}, {Vec2(30, 20), Vec2(10, 60)}};
    for (const auto& pair : corners)
        drawer->FillRect2D(0xFF102030, pair[0], pair[1], 41);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    // The two triangles are (x0,y0) (x1,y0) (x0,y1) and (x0,y1) (x1,y0) (x1,y1), sharing the
    // diagonal between the second and third corners.
    const float expected[6][2] = {{10, 20}, {30, 20}, {10, 60}, {10, 60}, {30, 20}, {30, 60}};
    for (const SDecodedDraw& draw : draws)
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(draw.vertices[i].x, expected[i][0]);
            EXPECT_EQ(draw.vertices[i].y, expected[i][1]);
            EXPECT_EQ(draw.vertices[i].z, 0.0f);
            EXPECT_EQ(draw.vertices[i].colour, 0xFF102030u);
            EXPECT_EQ(draw.vertices[i].u, 0.0f);
        }
    // The quad keeps the corners as given: swapped corners swap the image.
    drawer->DrawTexturedQuad2D(nullptr, 0xFFFFFFFF, a, b, Vec2(0, 0), Vec2(1, 1), 41);
    drawer->DrawTexturedQuad2D(nullptr, 0xFFFFFFFF, b, a, Vec2(0, 0), Vec2(1, 1), 41);
    const auto quads = Draws();
    // The four filled rectangles are still in the list, so the quads are draws 4 and 5.
    const SDecodedDraw& straight = quads[4];
    const SDecodedDraw& swapped = quads[5];
    EXPECT_EQ(straight.vertices[0].x, 10.0f);
    EXPECT_EQ(straight.vertices[0].u, 0.0f);
    EXPECT_EQ(swapped.vertices[0].x, 30.0f);
    EXPECT_EQ(swapped.vertices[0].u, 0.0f) << "the first corner keeps the first coordinate";
    // The quad's second vertex is (x0,y1), while a filled rectangle has (x1,y0) there; the two do
    // not share a corner order.
    EXPECT_EQ(straight.vertices[1].y, 60.0f);
    EXPECT_EQ(straight.vertices[1].v, 1.0f);
}

TEST_F(LineRenderTest, TexturedRectanglesAreInsetByHalfATexelWithVRunningDown)
{
    CTextureRes texture(CPath(String("tex")));
    MakeTexture(texture, 64, 32);
    // The corners are given in reverse, yet the coordinates expected below are those of an
    // unswapped image, unlike the mirrored quad in the test before.
    drawer->DrawTexturedRect2D(&texture, 0xFFFFFFFF, Vec2(100, 50), Vec2(0, 0), 41);
    drawer->DrawTexture2D(&texture, 0xFFFFFFFF, Vec2(5, 5), 41);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    const SDecodedDraw& rect = draws[0];
    EXPECT_EQ(rect.key, "lineTranslucent//WORLD_SPACE//TEXTURE_COLOR");
    // Half a texel is 0.5 / 64 = 1/128 across and 0.5 / 32 = 1/64 down. Both are powers of two, so
    // the values are exact floats and can be compared with EXPECT_EQ.
    const float hu = 0.5f / 64, hv = 0.5f / 32;
    // (x0,y0) (x1,y0) (x0,y1) (x0,y1) (x1,y0) (x1,y1)
    const float uv[6][2] = {{hu, 1 - hv}, {1 - hu, 1 - hv}, {hu, hv}, {hu, hv}, {1 - hu, 1 - hv}, {1 - hu, hv}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(rect.vertices[i].u, uv[i][0]) << i;
        EXPECT_EQ(rect.vertices[i].v, uv[i][1]) << i;
    }
    // Vertex 5 is the (x1,y1) corner: 5 + 64 = 69 and 5 + 32 = 37.
    EXPECT_EQ(draws[1].vertices[5].x, 69.0f) << "the texture's own size";
    EXPECT_EQ(draws[1].vertices[5].y, 37.0f);
}

TEST_F(LineRenderTest, GradientsAndEdgesTakeTheirColours)
{
    const uint32_t corners[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    drawer->FillHorizontalGradientRect2D(corners, Vec2(0, 0), Vec2(10, 10), 41);
    const SDecodedDraw gradient = Last();
    // Only two of the four colours reach the vertices: the fourth goes to the x0 side and the
    // second to the x1 side. Giving each entry its own low byte shows which one was read.
    for (const SDecodedVertex& v : gradient.vertices)
        EXPECT_EQ(v.colour, v.x == 0.0f ? 0xFF000004u : 0xFF000002u) << "x0 bottom left, x1 top right";

    // The corners come in reverse here as well, and the edges must still start at (0,0).
    drawer->DrawGradientRect2D(0xFFFFFFFF, 0xFF808080, Vec2(10, 10), Vec2(0, 0), 41);
    const SDecodedDraw edges = Last();
    ASSERT_EQ(edges.vertices.size(), 8u);
    EXPECT_EQ(edges.topology, 2u);
    // A-B (x0), B-C (y1), C-D (x1), D-A (y0).
    const float ends[8][2] = {{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 10}, {10, 0}, {10, 0}, {0, 0}};
    // The first colour covers the x0 and y1 edges, the second the x1 and y0 edges. Both ends of an
    // edge share its colour, hence the index i / 2.
    const uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF808080, 0xFF808080};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(edges.vertices[i].x, ends[i][0]);
        EXPECT_EQ(edges.vertices[i].y, ends[i][1]);
        EXPECT_EQ(edges.vertices[i].colour, colours[i / 2]);
    }
}

TEST_F(LineRenderTest, TheAlphaScaleFadesOnlyTheScaledOperations)
{
    // The scale is a plain field that stays set for all the draws below, so one value tests both
    // groups.
    drawer->alphaScale = 0.5f;
    const uint32_t colour = 0xFF204060;
    const Matrix44 m;
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        bool scaled;
    };
    const Case cases[] = {
        {"FillRect2D", [&] { drawer->FillRect2D(colour, Vec2(), Vec2(1, 1), 41); }, true},
        {"DrawLine2D", [&] { drawer->DrawLine2D(colour, Vec2(), Vec2(1, 1), 41); }, true},
        {"DrawLine3D", [&] { drawer->DrawLine3D(colour, Vec3(), Vec3(1, 1, 1), 29); }, true},
        {"DrawBox3D", [&] { drawer->DrawBox3D(colour, AABB(Vec3(), Vec3(1, 1, 1)), 29); }, true},
        {"FillTriangle2D", [&] { drawer->FillTriangle2D(colour, Vec2(), Vec2(1, 0), Vec2(0, 1)); }, true},
        {"DrawCircle", [&] { drawer->DrawCircle(colour, Vec3(), 1.0f, 19); }, false},
        {"DrawSphere", [&] { drawer->DrawSphere(colour, Vec3(), 1.0f, 0, false, 29); }, false},
        {"DrawWireSphere", [&] { drawer->DrawWireSphere(colour, m, 1.0f, 19); }, false},
        {"DrawCubic2D", [&] { drawer->DrawCubic2D(colour, Vec2(), Vec2(), Vec2(), Vec2(1, 1), 2, -1.0f, Vec2()); },
         false},
        {"DrawArc3D", [&] { drawer->DrawArc3D(colour, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 8, 0, 1); }, false},
    };
    // An arrow position of -1 in the DrawCubic2D case leaves the arrow head out, so the newest
    // record is the curve itself. Scaled cases turn alpha 0xFF into 0x80, the others keep the
    // colour as given.
    for (const Case& c : cases)
    {
        c.draw();
        EXPECT_EQ(Last().vertices[0].colour, c.scaled ? 0x80204060u : colour) << c.name;
    }
    // trunc(A x s + 0.5) per the operation table: 255 x 0.5 + 0.5 = 128,
    // 1 x 0.49 + 0.5 rounds down to 0, 3 x 0.5 + 0.5 = 2.
    EXPECT_EQ(ScaleColourAlpha(0xFF123456, 0.5f), 0x80123456u);
    EXPECT_EQ(ScaleColourAlpha(0x01123456, 0.49f), 0x00123456u);
    EXPECT_EQ(ScaleColourAlpha(0x03123456, 0.5f), 0x02123456u);
    // A scale of 1 gives 128 + 0.5, which truncates back to 128, so full scale changes nothing. A
    // scale of 0 leaves only the 0.5, which truncates to 0.
    EXPECT_EQ(ScaleColourAlpha(0x80123456, 1.0f), 0x80123456u);
    EXPECT_EQ(ScaleColourAlpha(0x80123456, 0.0f), 0x00123456u);
    EXPECT_EQ(drawer->alphaScale, 0.5f) << "the drawer never resets it";
}

TEST_F(LineRenderTest, VertexCountsFollowTheFloatRules)
{
    const Matrix44 m;
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        std::vector<uint32_t> records;   // vertex count of each record added
    };
    // Shapes made of equal arcs add one record per arc, so the expected list is a count repeated n
    // times.
    auto arcs = [](int n, uint32_t each) { return std::vector<uint32_t>(size_t(n), each); };
    // The first list is taken by value, so appending to it changes only the lambda's own copy.
    auto join = [](std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Line shapes use two vertices per segment: a circle of radius 0.1 has 15 segments and 30
    // vertices, and its filled form three per segment, 45. A wire sphere has 48 x 4^depth, 768 at
    // depth 2, and a solid one 24 x 4^depth, with a negative depth counted as 0. A NaN radius gets
    // the smallest circle, 12 segments. A control zone whose sixth number lies strictly between
    // the two before it gains two arcs and four wall vertices; at either end or outside it gains
    // none.
    const Case cases[] = {
        {"sphere wire 2", [&] { drawer->DrawSphere(1, Vec3(), 1, 2, false, 29); }, {768}},
        {"sphere solid 0", [&] { drawer->DrawSphere(1, Vec3(), 1, 0, true, 29); }, {24}},
        {"sphere solid -3", [&] { drawer->DrawSphere(1, Vec3(), 1, -3, true, 29); }, {24}},
        {"circle 0.05", [&] { drawer->DrawCircle(1, Vec3(), 0.05f, 29); }, {24}},
        {"circle 0.1", [&] { drawer->DrawCircle(1, Vec3(), 0.1f, 29); }, {30}},
        {"circle 1", [&] { drawer->DrawCircle(1, Vec3(), 1.0f, 29); }, {64}},
        {"circle NaN", [&] { drawer->DrawCircle(1, Vec3(), NAN, 29); }, {24}},
        {"filled circle 0.1", [&] { drawer->FillCircle2D(1, Vec3(), 0.1f); }, {45}},
        {"ellipsoid 1", [&] { drawer->DrawWireEllipsoid(1, Vec3(1, 1, 1), m, 29); }, {18 * 16}},
        {"ellipsoid 5", [&] { drawer->DrawWireEllipsoid(1, Vec3(5, 5, 5), m, 29); }, {18 * 54}},
        {"ellipsoid 20", [&] { drawer->DrawWireEllipsoid(1, Vec3(20, 0, 0), m, 29); }, {18 * 64}},
        {"cylinder 1", [&] { drawer->DrawWireCylinderAt(1, Vec3(), 1.0f, 2.0f); }, {6 * 32}, },
        {"cone", [&] { drawer->DrawWireCone(1, 40.0f, 2.0f, m); }, {96}},
        {"arc 5", [&] { drawer->DrawArc3D(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 5, 0, 1); }, {16}},
        {"arc 100", [&] { drawer->DrawArc3D(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 100, 0, 1); }, {126}},
        {"ellipse 0", [&] { drawer->DrawEllipse3D(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 0); }, {16}},
        {"ellipse 65", [&] { drawer->DrawEllipse3D(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 65); }, {128}},
        {"capsule", [&] { drawer->DrawCapsule(1, 2, m, 1, 2, 3); }, join(arcs(8, 24), {16})},
        {"capsule wedge", [&] { drawer->DrawCapsuleWedge(1, 2, m, 1, 2, 3, 0.3f, 0.5f); }, join(arcs(8, 24), {12})},
        {"spotlight", [&] { drawer->DrawSpotlight(1, 2, m, 1, 2, 0.3f, 0.5f); }, join(arcs(4, 24), {18})},
        {"control zone f = 0", [&] { drawer->DrawControlZone(1, Vec3(), 0, 0.5f, 1, 3, 0); }, join({16}, arcs(4, 24))},
        {"control zone f = e", [&] { drawer->DrawControlZone(1, Vec3(), 0, 0.5f, 1, 3, 3); }, join({16}, arcs(4, 24))},
        {"control zone d < f < e", [&] { drawer->DrawControlZone(1, Vec3(), 0, 0.5f, 1, 3, 2); },
         join({20}, arcs(6, 24))},
        {"tapered cylinder", [&] { drawer->DrawTaperedCylinder(Vec3(), Vec3(0, 0, 2), 1, 0, 1); }, {64, 64, 18}},
        {"thick box 0", [&] { drawer->DrawThickBox(AABB(Vec3(), Vec3(1, 1, 1)), 1, 0.0f); }, {24}},
        {"thick box 0.1", [&] { drawer->DrawThickBox(AABB(Vec3(), Vec3(1, 1, 1)), 1, 0.1f); }, arcs(12, 36)},
        {"sector", [&] { drawer->FillSector3D(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 0, 1); }, {192}},
        {"ring", [&] { drawer->DrawShadedRing(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 0.1f); }, {384}},
    };
    for (const Case& c : cases)
    {
        // The list is not emptied between cases, so only the records added from this index on
        // belong to the current one.
        const uint32_t before = List().GetCount();
        c.draw();
        std::vector<uint32_t> counts;
        // Records in list 9 are left out because they are the normals companions of list-19
        // batches and would double the counts of shapes drawn there.
        for (uint32_t i = before; i < List().GetCount(); ++i)
            if (List().GetRecord(i).bucket != 9)
                counts.push_back(List().GetRecord(i).count);
        EXPECT_EQ(counts, c.records) << c.name;
    }
    // r x 24 x 2pi truncated: below 12 takes 12 (0.0763 gives 11.5), at most 32.
    const std::pair<float, uint32_t> circles[] = {{0.05f, 12u}, {0.0763f, 12u}, {0.08f, 12u}, {0.1f, 15u}, {1.0f, 32u}};
    // For 0.08 the product is 12.06 and truncates to 12 without the lower limit, 0.1 gives 15.08
    // and so 15, and 1.0 gives 150.8 and is held at 32.
    for (const auto& [radius, segments] : circles)
        EXPECT_EQ(CLineRender::CircleSegments(radius), segments) << radius;
    // The ellipsoid case of radius 1 above rests on the same number: 18 x 16 vertices.
    EXPECT_EQ(CLineRender::EllipsoidSegments(Vec3(1, 1, 1)), 16u);
}

TEST_F(LineRenderTest, BoxEdgesAndFacesFollowTheLetterTables)
{
    // The three sides have different lengths, so a swapped axis gives a wrong coordinate and
    // cannot go unnoticed.
    const AABB box(Vec3(0, 0, 0), Vec3(1, 2, 3));
    drawer->DrawBox3D(0xFFFFFFFF, box, 29);
    const SDecodedDraw edges = Last();
    ASSERT_EQ(edges.vertices.size(), 24u);
    // Capital = max, small = min; each edge from its max end to its min end.
    const Vec3 expected[24] = {
        {1, 2, 3}, {0, 2, 3}, {1, 0, 3}, {0, 0, 3}, {1, 2, 0}, {0, 2, 0}, {1, 0, 0}, {0, 0, 0},   // X at YZ yZ Yz yz
        {1, 2, 3}, {1, 0, 3}, {0, 2, 3}, {0, 0, 3}, {1, 2, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 0},   // Y at XZ xZ Xz xz
        {1, 2, 3}, {1, 2, 0}, {0, 2, 3}, {0, 2, 0}, {1, 0, 3}, {1, 0, 0}, {0, 0, 3}, {0, 0, 0}};  // Z at XY xY Xy xy
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(At(edges.vertices[i]), expected[i]) << i;

    Matrix44 move;
    // The matrix only moves the box by 10 in x, which is why the corners below have x at 10 and 11
    // with y and z unchanged.
    move.SetTranslation(Vec3(10, 0, 0));
    drawer->FillOrientedBox3D(0xFFFFFFFF, box, move, 29);
    const SDecodedDraw faces = Last();
    ASSERT_EQ(faces.vertices.size(), 36u);
    EXPECT_EQ(faces.key, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR//HDR") << "turned on the CPU";
    // N = +++, O = -++, R = +-+, S = --+, W = ++-, V = -+-, M = +--, X = ---.
    const Vec3 n(11, 2, 3), o(10, 2, 3), r(11, 0, 3), s(10, 0, 3), w(11, 2, 0), v(10, 2, 0), mm(11, 0, 0),
        x(10, 0, 0);
    // Each face is six letters, two triangles that share a diagonal. The faces follow in the order
    // z max, z min, y min, y max, x min, x max, and the first is n o r, then o r s.
    const Vec3 order[36] = {n, o, r, o, r, s, w, v, mm, v, mm, x, r, s, mm, s, mm, x,
                            n, o, w, o, w, v, o, s, v,  s, v,  x, n, r, w,  r, w,  mm};
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(At(faces.vertices[i]), order[i]) << i;
}

TEST_F(LineRenderTest, SphereVerticesLieOnTheRadius)
{
    const Vec3 centre(1, -2, 3);
    for (bool solid : {false, true})
    {
        drawer->DrawSphere(0xFF00FF00, centre, 2.5f, 3, solid, 29);
        const SDecodedDraw sphere = Last();
        // Depth 3 multiplies the depth 0 counts by 4^3 = 64. Wire takes twice the vertices of
        // solid because each small triangle is written as three lines of two, not three corners.
        ASSERT_EQ(sphere.vertices.size(), solid ? 24u * 64 : 48u * 64);
        for (const SDecodedVertex& vertex : sphere.vertices)
            ASSERT_NEAR((At(vertex) - centre).Length(), 2.5f, 1e-5f);
        EXPECT_EQ(sphere.topology, solid ? 3u : 2u);
    }
    // The face refinement alone: depth 0 writes the face.
    SLineVertex out[6];
    // The buffer holds exactly one wire face at depth 0, which is six vertices. A greater depth
    // would write four times as many for each level and run past the end.
    SLineVertex* cursor = out;
    // The last argument chooses solid or wire. 0x100 has a zero low byte and so means wire,
    // although the whole value is not zero. The cursor is moved past what was written, so its
    // distance from out is the count.
    CLineRender::SubdivideSphereFace(cursor, 7, Vec3(), 1, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), 0, 0x100);
    EXPECT_EQ(cursor - out, 6) << "only the low byte of the flag counts";
    // The cursor goes back to the start because the first call left it at the end of the buffer.
    cursor = out;
    CLineRender::SubdivideSphereFace(cursor, 7, Vec3(), 1, Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), 0, 1);
    EXPECT_EQ(cursor - out, 3);
}

TEST_F(LineRenderTest, AxesFromARotationFollowTheEnginesQuaternion)
{
    const Vec3 p(1, 2, 3);
    drawer->DrawAxesFromRotation(Quaternion(), p);
    SDecodedDraw axes = Last();
    ASSERT_EQ(axes.vertices.size(), 6u);
    const Vec3 identity[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint32_t colours[3] = {0xFFFF0000, 0xFF008000, 0xFF0000FF};
    for (int i = 0; i < 3; ++i)
    {
        // Each axis is a pair of vertices, the origin first and then the tip, in the order X, Y,
        // Z.
        EXPECT_EQ(At(axes.vertices[2 * i]), p);
        ExpectNear(At(axes.vertices[2 * i + 1]), p + identity[i]);
        EXPECT_EQ(axes.vertices[2 * i].colour, colours[i]);
    }
    // A quarter turn about Z in the engine's sense takes X to -Y and Y to X.
    const float h = std::sqrt(0.5f);
    // Half of a quarter turn is 45 degrees, whose sine and cosine are both the root of 0.5, hence
    // the same number twice.
    drawer->DrawAxesFromRotation(Quaternion(h, 0, 0, h), p);
    axes = Last();
    ExpectNear(At(axes.vertices[1]), p + Vec3(0, -1, 0));
    ExpectNear(At(axes.vertices[3]), p + Vec3(1, 0, 0));
    ExpectNear(At(axes.vertices[5]), p + Vec3(0, 0, 1));

    // The fourth row holds the position (5, 6, 7) and the first three rows are the axes, here of
    // length 2, 3 and 4.
    Matrix44 m(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1);
    drawer->DrawAxes(m);
    axes = Last();
    // Vertex 3 is the tip of the second axis: (5, 6, 7) + (0, 3, 0) = (5, 9, 7). Were the rows
    // normalised first, y would be 7.
    EXPECT_EQ(At(axes.vertices[3]), Vec3(5, 9, 7)) << "the rows unchanged, scale included";
}

TEST_F(LineRenderTest, TheFrustumIsDrawnThroughItsCorners)
{
    const Matrix44 m(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0.5f, 1, 2, 3, 1);
    Vec3 k[8];
    // The expected corners come from CFrustum itself, so this test is about which corners are
    // joined and in what order, not about where they lie.
    CFrustum::GetCorners(k, m);
    drawer->DrawFrustum(0xFFFFFFFF, m);
    const SDecodedDraw frustum = Last();
    ASSERT_EQ(frustum.vertices.size(), 24u);
    // The first four edges run round corners 0 to 3, the next four round 4 to 7, and the last four
    // join corner i to corner i + 4.
    const int order[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(At(frustum.vertices[i]), k[order[i]]) << i;
}

TEST_F(LineRenderTest, ControlZonePointsAlongYWithTheSideAlongX)
{
    // With a half angle of 0 the two sides coincide, and with the last number at 0 there is no
    // middle pair of arcs. That leaves one record of walls and four arcs.
    drawer->DrawControlZone(0xFFFFFFFF, Vec3(0, 0, 10), 0.0f, 0.0f, 1.0f, 3.0f, 0.0f);
    // Each list-19 batch also has its list-9 normals companion.
    const auto draws = gpu_test::CDrawRecordReader::InList(Draws(), 19);
    ASSERT_EQ(draws.size(), 5u);
    // Ten records in all, since each of the five has its companion.
    EXPECT_EQ(Draws().size(), 10u);
    const SDecodedDraw& walls = draws[0];
    // Half angle 0: both sides meet on +Y; the first wall edge is the far
    // corner from the top to the bottom.
    ExpectNear(At(walls.vertices[0]), Vec3(0, 3, 12));
    ExpectNear(At(walls.vertices[1]), Vec3(0, 3, 8));
    // Vertex 3 is at distance 1, the near end of the side wall, and at the bottom height 10 - 2 =
    // 8.
    ExpectNear(At(walls.vertices[3]), Vec3(0, 1, 8));
    EXPECT_EQ(draws[1].vertices.size(), 24u);
}

TEST_F(LineRenderTest, SolidShapesAreShadedOpaqueAndPlaced)
{
    const Vec3 p(1, 1, 1);
    // The arrow starts at p and runs one unit along Z, with V = (0, 1, 0) giving the direction of
    // the first point round the shaft. The colour's alpha of 0 is deliberate.
    drawer->DrawSolidArrow(0x00FF8040, p, Vec3(0, 0, 1), Vec3(0, 1, 0), 37);
    const SDecodedDraw arrow = Last();
    ASSERT_EQ(arrow.vertices.size(), 120u);
    EXPECT_EQ(arrow.list, 37u);
    for (const SDecodedVertex& v : arrow.vertices)
        EXPECT_EQ(v.colour >> 24, 0xFFu) << "alpha 0 in, opaque out";
    // Shaft base point 0: n0 = V = (0, 1, 0) at radius 1/60.
    ExpectNear(At(arrow.vertices[0]), p + Vec3(0, 1.0f / 60, 0));
    // Shaft side top q_j (k = 0, j = 1) at height 0.7; head rim at 1/30.
    EXPECT_NEAR(arrow.vertices[24 + 2].z, 1.7f, 1e-6f);
    EXPECT_NEAR((At(arrow.vertices[72]) - (p + Vec3(0, 0, 0.7f))).Length(), 1.0f / 30, 1e-6f);
    ExpectNear(At(arrow.vertices[96 + 2]), p + Vec3(0, 0, 1));

    // The shading rule: facing the light fully, half lit from behind.
    EXPECT_EQ(ShadeColour(0x00FF8040, Vec3(1, 1, 1) / std::sqrt(3.0f)), 0xFFFF8040u);
    // Half light takes 0x80 to 0x40 and 0x40 to 0x20, and 0xFF to 127.5, which comes out as 0x80.
    // Alpha is set to 0xFF whatever came in.
    EXPECT_EQ(ShadeColour(0x00FF8040, Vec3(-1, 0, 0)), 0xFF804020u);

    Vec3 a(0, 0, 0), b(0, 0, 0);
    drawer->DrawBeam(a, b, 0.5f, 0xFFFFFFFF, 29);
    // The one draw is the arrow from above. Equal points give the beam no direction, and they are
    // left unmoved too.
    EXPECT_EQ(Draws().size(), 1u) << "a beam between equal points is skipped";
    EXPECT_EQ(a, Vec3());
    b = Vec3(2, 0, 0);
    drawer->DrawBeam(a, b, 0.5f, 0xFFFFFFFF, 29);
    EXPECT_EQ(Last().vertices.size(), 36u);
    // The beam is lengthened by half its width at each end, 0.5 / 2 = 0.25, and the new ends are
    // written back into the caller's a and b. A caller that reuses its points must keep its own
    // copy.
    EXPECT_EQ(a, Vec3(-0.25f, 0, 0));
    EXPECT_EQ(b, Vec3(2.25f, 0, 0));

    const AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    // Each of the box's 12 edges is drawn with 36 vertices, as many as a beam, and a beam moves
    // the points it is given. The corners must therefore be handed over as copies.
    drawer->DrawThickBox(box, 0xFFFFFFFF, 0.1f);
    EXPECT_EQ(box.max, Vec3(1, 1, 1)) << "the box's corners are not moved";
    EXPECT_EQ(Last().list, 29u);

    // A cone: the circle and cross at B collapse to B.
    drawer->DrawTaperedCylinder(Vec3(), Vec3(0, 0, 2), 1.0f, 0.0f, 0xFFFFFFFF);
    const auto draws = Draws();
    // The cylinder adds three records: the circle at A, the circle at B and a short set of lines.
    // The circle at B is second from the end, and a radius of 0 puts all its vertices on the point
    // B.
    const SDecodedDraw& top = draws[draws.size() - 2];
    const SDecodedDraw& lines = draws.back();
    for (const SDecodedVertex& v : top.vertices)
        EXPECT_EQ(At(v), Vec3(0, 0, 2));
    EXPECT_EQ(lines.list, 29u);
    EXPECT_EQ(At(lines.vertices[16]), Vec3(0, 0, 2));
}

TEST(LineRenderMath, TheMatrixHelpersAgreeAndInvertRigidTransforms)
{
    // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    std::uniform_real_distribution<float> offset(-10.0f, 10.0f);
    for (int i = 0; i < 50; ++i)
    {
        // The axis is divided by its length because only a unit axis gives a pure rotation, and
        // InvertRigid is tested here on rotations with a translation and no scale.
        const Quaternion q = Quaternion::FromAxisAngle(Vec3(0.3f, -0.5f, 0.8f) / Vec3(0.3f, -0.5f, 0.8f).Length(),
                                                       angle(random));
        Matrix44 m = QuaternionToMatrix(q);
        m.SetTranslation(Vec3(offset(random), offset(random), offset(random)));
        Matrix44 inverse, product;
        ASSERT_TRUE(InvertRigid(inverse, m));
        Multiply4x4(product, m, inverse);
        // A matrix times its inverse must be the identity. The tolerance of 1e-4 leaves room for
        // rounding with offsets of up to 10.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-4f);
        Matrix44 affine, full;
        // This matrix has no zeros or ones in the usual affine places, so a shortcut taken on the
        // wrong operand would change the result. Only m is affine here.
        const Matrix44 right(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
        MultiplyAffine(affine, right, m);
        Multiply4x4(full, right, m);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_FLOAT_EQ(affine.m[r][c], full.m[r][c]) << "an affine left side: one product";
    }
}

TEST_F(LineRenderTest, CurvesSampleTheirPointsAndDrawNothingBelowTwo)
{
    const Vec2 p0(0, 0), p1(1, 0), p2(1, 1), p3(0, 4);
    // Two points make a single segment from P(0) = p0 to P(1) = p3.
    drawer->DrawCubic2D(0xFFFFFFFF, p0, p1, p2, p3, 2, -1.0f, Vec2(2, 2));
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u) << "an arrow position of -1: no arrow";
    EXPECT_EQ(draws[0].list, 41u);
    EXPECT_EQ(draws[0].vertices.size(), 2u);
    EXPECT_EQ(draws[0].vertices[1].x, 0.0f);
    EXPECT_EQ(draws[0].vertices[1].y, 4.0f) << "P(1) = p3";
    // Five points make four segments, 8 vertices. The last vertex has x = 4, so the second point
    // passed is the end of the curve, where DrawCubic2D takes its end as the fourth.
    drawer->DrawHermite2D(0xFFFFFFFF, p0, Vec2(4, 0), Vec2(0, 1), Vec2(0, 1), 5, 0.5f, Vec2(2, 3));
    draws = Draws();
    ASSERT_EQ(draws.size(), 3u) << "the curve and its arrow head";
    EXPECT_EQ(draws[1].vertices.size(), 8u);
    EXPECT_EQ(draws[1].vertices[7].x, 4.0f);
    EXPECT_EQ(draws[2].topology, 3u);
    EXPECT_EQ(draws[2].vertices.size(), 3u);

    // Mended: fewer than two points draw nothing, and no arrow either.
    for (uint32_t n : {0u, 1u})
    {
        drawer->DrawCubic2D(0xFFFFFFFF, p0, p1, p2, p3, n, 0.5f, Vec2(2, 2));
        drawer->DrawHermite2D(0xFFFFFFFF, p0, p1, p2, p3, n, 0.5f, Vec2(2, 2));
    }
    EXPECT_EQ(Draws().size(), 3u);
}

TEST_F(LineRenderTest, LineArraysPolylinesAndTheTexturelessTriangle)
{
    // Mended: an empty array draws nothing, closed or not.
    drawer->DrawLines2D(0xFFFFFFFF, nullptr, 0, true);
    const SLineSegment2D none[1] = {};
    drawer->DrawLines2D(0xFFFFFFFF, none, 0, false);
    EXPECT_EQ(List().GetCount(), 0u);
    EXPECT_EQ(PoolVertices(), 0u);
    const SLineSegment2D segments[2] = {{Vec2(0, 0), Vec2(1, 0)}, {Vec2(1, 1), Vec2(0, 1)}};
    // Two segments and the closing line take 3 x 2 = 6 vertices, and the closing line is vertices
    // 4 and 5, from (0,1) back to (0,0).
    drawer->DrawLines2D(0xFFFFFFFF, segments, 2, true);
    const SDecodedDraw closed = Last();
    ASSERT_EQ(closed.vertices.size(), 6u);
    EXPECT_EQ(closed.vertices[4].y, 1.0f) << "from the last segment's end";
    EXPECT_EQ(closed.vertices[5].x, 0.0f) << "to the first segment's start";

    const Vec2 points[3] = {Vec2(0, 0), Vec2(5, 0), Vec2(5, 5)};
    drawer->DrawPolyline2D(0xFFFFFFFF, points, 1, true);
    // The one record is the closed array from above.
    EXPECT_EQ(List().GetCount(), 1u) << "one point draws nothing";
    drawer->DrawPolyline2D(0xFFFFFFFF, points, 3, true);
    // Three points give two lines, and closing adds a third.
    EXPECT_EQ(Last().vertices.size(), 6u);

    // Mended: without a texture the coordinates stay as given, vertex colour.
    const SLineCorner2D corners[3] = {{0, 0, 0.25f, 0.5f}, {1, 0, 1, 0}, {0, 1, 0, 1}};
    // Each corner is x, y, u, v, so the first is at (0,0) with coordinates (0.25, 0.5).
    drawer->DrawTexturedTriangle2D(nullptr, 0xFFFFFFFF, corners);
    SDecodedDraw triangle = Last();
    EXPECT_EQ(triangle.key, "lineTranslucent//WORLD_SPACE//VERTEX_COLOR");
    EXPECT_EQ(triangle.vertices[0].u, 0.25f);
    EXPECT_EQ(triangle.vertices[0].v, 0.5f);
    CTextureRes texture(CPath(String("tex")));
    MakeTexture(texture, 4, 8);
    drawer->DrawTexturedTriangle2D(&texture, 0xFFFFFFFF, corners);
    triangle = Last();
    // With a 4 x 8 texture the coordinates move back by half a texel, 0.5 / 4 = 0.125 in u and 0.5
    // / 8 = 0.0625 in v.
    EXPECT_EQ(triangle.vertices[0].u, 0.25f - 0.125f);
    EXPECT_EQ(triangle.vertices[0].v, 0.5f - 0.0625f);

    // The curves' line drawer: the mode is the render list.
    static_cast<ICurveLineDrawer&>(*drawer).DrawLine3D(Vec3(), Vec3(1, 2, 3), 0xFF00FF00, 29);
    // The interface's overload takes the points before the colour, the other way round from
    // CLineRender's own DrawLine3D, and passes its last number on as the list.
    EXPECT_EQ(Last().list, 29u);
    EXPECT_EQ(At(Last().vertices[1]), Vec3(1, 2, 3));
}
