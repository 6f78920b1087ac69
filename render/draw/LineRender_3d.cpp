// The drawer's 3D primitives: lines, arrows, planes, boxes, spheres,
// ellipsoids, cylinders and cones in world units (or object units under a
// transform handed to the batch).
#include "render/draw/LineRender.h"
#include "render/draw/LineOperations.h"

#include "render/draw/LineVertices.h"

#include <algorithm>
#include <cmath>

using namespace line_render;

namespace
{
// The auxiliary axis of the arrow and the plane: Y when n is (nearly) along
// Z, else Z.
Vec3 AuxiliaryAxis(const Vec3& n)
{
    // Keeps cross products with this axis from vanishing, as n parallel to Z would give a zero
    // vector. The window reaches about one float step either side of 1, so n must be a unit
    // vector: (0, 0, 2) would miss it and get Z, its own direction.
    const float z = std::fabs(n.z);
    return z >= 0.99999988f && z <= 1.0000001f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(0.0f, 0.0f, 1.0f);
}

// The box corner with max (1) or min (0) on each axis.
Vec3 Corner(const AABB& box, int x, int y, int z)
{
    return Vec3(x ? box.max.x : box.min.x, y ? box.max.y : box.min.y, z ? box.max.z : box.min.z);
}

// A null transform leaves the point as given. Points moved here go to a batch that gets no matrix,
// so the transform isn't applied twice.
Vec3 Place(const Matrix44* transform, const Vec3& p)
{
    return transform != nullptr ? transform->TransformPoint(p) : p;
}

Matrix44 Translation(const Vec3& t)
{
    Matrix44 m;
    m.SetTranslation(t);
    return m;
}
} // namespace

void CLineRender::DrawLine3D(uint32_t colour, const Vec3& from, const Vec3& to, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawLine3D);
    SLineVertex* out =
        BeginPrimitives(2, renderList, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    PutSegment(out, from, to, ScaleColourAlpha(colour, alphaScale));
    EndPrimitives();
}

void CLineRender::DrawLine3D(const Vec3& a, const Vec3& b, uint32_t colour, int32_t mode)
{
    DrawLine3D(colour, a, b, uint32_t(mode));
}

void CLineRender::DrawLines3D(uint32_t colour, const SLineSegment3D* segments, uint32_t count, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawLines3D);
    if (count == 0 || segments == nullptr)
        return;
    SLineVertex* out = BeginPrimitives(2 * uint64_t(count), renderList, kTopologyLines, nullptr, nullptr,
                                       kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    for (uint32_t i = 0; i < count; ++i)
        PutSegment(out, segments[i].from, segments[i].to, c);
    EndPrimitives();
}

// Five segments make the 10 vertices: the shaft and four barbs from the tip. Each barb goes back
// and sideways by a tenth of the length. From the origin with vector (10, 0, 0), the barbs end at
// (9, 1, 0), (9, -1, 0), (9, 0, 1) and (9, 0, -1).
void CLineRender::DrawArrow3D(uint32_t colour, const Vec3& start, const Vec3& vector, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawArrow3D);
    SLineVertex* out =
        BeginPrimitives(10, renderList, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const float length = vector.Length();
    // A vector too short to divide by takes X as its direction. The head is scaled by the true
    // length, so the arrow then just collapses around start.
    const Vec3 n = length > kGeomEpsilon ? vector / length : Vec3(1.0f, 0.0f, 0.0f);
    const float head = 0.1f * length;
    const Vec3 a = NormalisedOrX(Cross(n, AuxiliaryAxis(n))) * head;
    const Vec3 b = NormalisedOrX(Cross(n, a)) * head;
    const Vec3 tip = start + vector;
    const Vec3 base = tip - n * head;
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    PutSegment(out, start, tip, c);
    PutSegment(out, tip, base + a, c);
    PutSegment(out, tip, base - a, c);
    PutSegment(out, tip, base + b, c);
    PutSegment(out, tip, base - b, c);
    EndPrimitives();
}

void CLineRender::DrawPlane3D(uint32_t colour, const Vec3& normal, float distance, const Vec3& point,
                              uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawPlane3D);
    SLineVertex* out =
        BeginPrimitives(6, renderList, kTopologyTriangles, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // s is the signed distance of point from the plane Dot(normal, p) + distance = 0, and q is its
    // projection; both need a unit normal. Normal (0, 0, 1), distance -5 and point (2, 3, 9) give
    // s = 4 and q = (2, 3, 5).
    const float s = Dot(normal, point) + distance;
    const Vec3 q = point - normal * s;
    // b and c lie in the plane at right angles and are the half sides of the square around q. They
    // are not normalised: for a unit normal their length is that of its cross product with the
    // auxiliary axis, so the tilt of normal affects the drawn size.
    const Vec3 b = Cross(normal, Cross(normal, AuxiliaryAxis(normal)));
    const Vec3 c = Cross(normal, b);
    const uint32_t scaled = ScaleColourAlpha(colour, alphaScale);
    for (const Vec3& p : {q + b - c, q + b + c, q - b + c, q + b - c, q - b + c, q - b - c})
        Put(out, p, scaled);
    EndPrimitives();
}

// The sphere starts as 8 faces and each subdivision splits a face into 4, with 3 vertices for a
// solid face or 6 for its three lines. Two subdivisions give 24 << 4 = 384 vertices solid and 768
// as lines. Depths above 28 return before the shift, since shifting by 64 or more is undefined.
uint64_t CLineRender::SphereVertexCount(int32_t subdivisions, bool solid)
{
    const int32_t n = std::max(subdivisions, 0);
    // 48 x 4^n needs 6 + 2 n bits.
    if (n > 28)
        return kTooManyVertices;
    return uint64_t(solid ? 24 : 48) << (2 * n);
}

void CLineRender::DrawSphere(uint32_t colour, const Vec3& centre, float radius, int32_t subdivisions, bool solid,
                             uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawSphere);
    const uint64_t count = SphereVertexCount(subdivisions, solid);
    SLineVertex* out = BeginPrimitives(count, renderList, solid ? kTopologyTriangles : kTopologyLines, nullptr,
                                       nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const Vec3 equator[4] = {centre - Vec3(radius, 0.0f, 0.0f), centre + Vec3(0.0f, radius, 0.0f),
                             centre + Vec3(radius, 0.0f, 0.0f), centre - Vec3(0.0f, radius, 0.0f)};
    const Vec3 lower = centre - Vec3(0.0f, 0.0f, radius);
    const Vec3 upper = centre + Vec3(0.0f, 0.0f, radius);
    // Must clamp as SphereVertexCount does: the depth decides how many vertices are written, and
    // that has to match the number reserved.
    const int32_t depth = std::max(subdivisions, 0);
    for (int k = 0; k < 4; ++k)
    {
        const Vec3& a = equator[k];
        const Vec3& b = equator[(k + 1) % 4];
        SubdivideSphereFace(out, colour, centre, radius, a, b, lower, depth, solid ? 1 : 0);
        SubdivideSphereFace(out, colour, centre, radius, a, b, upper, depth, solid ? 1 : 0);
    }
    EndPrimitives();
}

void CLineRender::DrawQuad3D(uint32_t colour, const Vec4 points[4], const Matrix44* transform, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawQuad3D);
    Vec3 p[4];
    // Starts inside out, so that the first point replaces every entry. Entries 0 to 2 become the
    // minimum and 3 to 5 the maximum, taken after the transform.
    float bounds[6] = {kFloatLargest, kFloatLargest, kFloatLargest, -kFloatLargest, -kFloatLargest, -kFloatLargest};
    for (int i = 0; i < 4; ++i)
    {
        p[i] = Vec3(points[i].x, points[i].y, points[i].z);
        if (transform != nullptr)
        {
            // The w of the given points is ignored. The division turns the result of a perspective
            // matrix back into a plain point, so h.w must not be 0; an affine matrix leaves it at
            // 1.
            const Vec4 h = transform->TransformPoint4(p[i]);
            p[i] = Vec3(h.x / h.w, h.y / h.w, h.z / h.w);
        }
        for (int c = 0; c < 3; ++c)
        {
            bounds[c] = std::min(bounds[c], p[i][c]);
            bounds[c + 3] = std::max(bounds[c + 3], p[i][c]);
        }
    }
    // The bounds sort the quad back to front among the translucents.
    SLineVertex* out =
        BeginPrimitives(6, renderList, kTopologyTriangles, nullptr, nullptr, kBlendAlpha, 0.0f, bounds);
    if (out == nullptr)
        return;
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    for (int i : {0, 1, 2, 0, 2, 3})
        Put(out, p[i], c);
    EndPrimitives();
}

void CLineRender::DrawBoxEdges(uint32_t colour, const AABB& box, const Matrix44* transform, uint32_t renderList)
{
    SLineVertex* out =
        BeginPrimitives(24, renderList, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    // Per axis, the four edges at (max, max), (min, max), (max, min),
    // (min, min) of the other two axes, each from its max end to its min end.
    const int others[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
    for (int axis = 0; axis < 3; ++axis)
        for (const auto& o : others)
        {
            // The other two axes in increasing order take o[0] and o[1].
            const int first = axis == 0 ? 1 : 0;
            const int second = axis == 2 ? 1 : 2;
            // For axis 1 and o = {0, 1}, first is x and second is z, so hi = (0, 1, 1) and lo =
            // (0, 0, 1): the edge at min x and max z, running along y. Three axes with four edges
            // each give the 24 vertices reserved.
            int hi[3], lo[3];
            hi[axis] = 1;
            lo[axis] = 0;
            hi[first] = lo[first] = o[0];
            hi[second] = lo[second] = o[1];
            PutSegment(out, Place(transform, Corner(box, hi[0], hi[1], hi[2])),
                       Place(transform, Corner(box, lo[0], lo[1], lo[2])), c);
        }
    EndPrimitives();
}

void CLineRender::DrawBox3D(uint32_t colour, const AABB& box, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawBox3D);
    DrawBoxEdges(colour, box, nullptr, renderList);
}

void CLineRender::DrawOrientedBox3D(uint32_t colour, const AABB& box, const Matrix44& transform,
                                    uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawOrientedBox3D);
    DrawBoxEdges(colour, box, &transform, renderList);
}

void CLineRender::FillBoxFaces(uint32_t colour, const AABB& box, const Matrix44* transform, uint32_t renderList)
{
    SLineVertex* out =
        BeginPrimitives(36, renderList, kTopologyTriangles, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // Corners named by their signs on x, y, z.
    enum { N, O, R, S, W, V, M, X };
    // The order has to match the enum, since kFaces indexes this array. An index is the sum of 1
    // for min x, 2 for min y and 4 for min z, so M, with max x, min y and min z, is 6. Each corner
    // is transformed once here, not again for each of the 36 vertices.
    const Vec3 k[8] = {
        Place(transform, Corner(box, 1, 1, 1)), Place(transform, Corner(box, 0, 1, 1)),
        Place(transform, Corner(box, 1, 0, 1)), Place(transform, Corner(box, 0, 0, 1)),
        Place(transform, Corner(box, 1, 1, 0)), Place(transform, Corner(box, 0, 1, 0)),
        Place(transform, Corner(box, 1, 0, 0)), Place(transform, Corner(box, 0, 0, 0)),
    };
    // Each row is two triangles sharing one diagonal, such as O R in the first. The two wind in
    // opposite senses, so vertex order doesn't tell the outside of the box from the inside.
    static const uint8_t kFaces[36] = {N, O, R, O, R, S,  // z max
                                       W, V, M, V, M, X,  // z min
                                       R, S, M, S, M, X,  // y min
                                       N, O, W, O, W, V,  // y max
                                       O, S, V, S, V, X,  // x min
                                       N, R, W, R, W, M}; // x max
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    for (uint8_t corner : kFaces)
        Put(out, k[corner], c);
    EndPrimitives();
}

void CLineRender::FillBox3D(uint32_t colour, const AABB& box, uint32_t renderList)
{
    CountLineOperation(ELineOperation::FillBox3D);
    FillBoxFaces(colour, box, nullptr, renderList);
}

void CLineRender::FillOrientedBox3D(uint32_t colour, const AABB& box, const Matrix44& transform,
                                    uint32_t renderList)
{
    CountLineOperation(ELineOperation::FillOrientedBox3D);
    FillBoxFaces(colour, box, &transform, renderList);
}

// Works from the length of the radii vector: radii (3, 3, 3) give 5.196 * 2 pi = 32.6, so 32
// segments. The limit of 64 is the size of the tables in DrawWireEllipsoid. A NaN fails the first
// test and takes 16.
uint32_t CLineRender::EllipsoidSegments(const Vec3& radii)
{
    const float n = radii.Length() * kTwoPi;
    if (!(n > 16.0f))
        return 16;
    return n >= 64.0f ? 64u : uint32_t(n);
}

void CLineRender::DrawWireEllipsoid(uint32_t colour, const Vec3& radii, const Matrix44& transform,
                                    uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawWireEllipsoid);
    // Counted from the radii alone, so a scale in transform enlarges the shape without adding
    // segments.
    const uint32_t n = EllipsoidSegments(radii);
    float sines[64], cosines[64];
    for (uint32_t j = 0; j < n; ++j)
    {
        const float theta = kTwoPi * float(j) / float(n);
        sines[j] = sinf(theta);
        cosines[j] = cosf(theta);
    }
    // 9 circles of n segments with 2 vertices each make 18 n, at most 1152. The points stay in
    // object units, as the batch receives the matrix.
    SLineVertex* out = BeginPrimitives(18 * uint64_t(n), renderList, kTopologyLines, nullptr, &transform,
                                       kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // The sine and cosine of 45 degrees. A circle moved k * rx along x and shrunk by k still lies
    // on the surface, because k * k + k * k = 1.
    const float k = 0.70710677f;
    const float rx = radii.x, ry = radii.y, rz = radii.z;
    // For each axis the great circle across it and the circles at +-45 deg.
    const Vec3 circles[9][3] = {
        {{0, ry, 0}, {0, 0, rz}, {0, 0, 0}},
        {{0, k * ry, 0}, {0, 0, k * rz}, {k * rx, 0, 0}},
        {{0, k * ry, 0}, {0, 0, k * rz}, {-k * rx, 0, 0}},
        {{0, 0, rz}, {rx, 0, 0}, {0, 0, 0}},
        {{0, 0, k * rz}, {k * rx, 0, 0}, {0, k * ry, 0}},
        {{0, 0, k * rz}, {k * rx, 0, 0}, {0, -k * ry, 0}},
        {{rx, 0, 0}, {0, ry, 0}, {0, 0, 0}},
        {{k * rx, 0, 0}, {0, k * ry, 0}, {0, 0, k * rz}},
        {{k * rx, 0, 0}, {0, k * ry, 0}, {0, 0, -k * rz}},
    };
    for (const auto& circle : circles)
    {
        const Vec3& b = circle[0];
        const Vec3& a = circle[1];
        const Vec3& centre = circle[2];
        for (uint32_t j = 0; j < n; ++j)
        {
            // Wrapping to entry 0 closes the circle on exactly the point it began with.
            const uint32_t next = (j + 1) % n;
            PutSegment(out, b * sines[j] + a * cosines[j] + centre, b * sines[next] + a * cosines[next] + centre,
                       colour);
        }
    }
    EndPrimitives();
}

void CLineRender::DrawWireSphere(uint32_t colour, const Matrix44& transform, float radius, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawWireSphere);
    DrawWireEllipsoid(colour, Vec3(radius, radius, radius), transform, renderList);
}

void CLineRender::DrawWireSphereAt(uint32_t colour, const Vec3& centre, float radius, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawWireSphereAt);
    // The temporary matrix lives until DrawWireEllipsoid returns, so it lasts from BeginPrimitives
    // to EndPrimitives.
    DrawWireEllipsoid(colour, Vec3(radius, radius, radius), Translation(centre), renderList);
}

void CLineRender::DrawWireCylinder(uint32_t colour, float radius, float height, const Matrix44& transform)
{
    CountLineOperation(ELineOperation::DrawWireCylinder);
    const uint32_t n = CircleSegments(radius);
    Vec3 bottom[32];
    for (uint32_t j = 0; j < n; ++j)
    {
        const float theta = kTwoPi * float(j) / float(n);
        bottom[j] = Vec3(radius * sinf(theta), radius * cosf(theta), 0.0f);
    }
    // Two rings of n segments and n uprights, with 2 vertices each, make 6 n. The base ring is at
    // z = 0 in object units and the axis runs along z.
    SLineVertex* out = BeginPrimitives(6 * uint64_t(n), kListOpaque, kTopologyLines, nullptr, &transform,
                                       kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const Vec3 up(0.0f, 0.0f, height);
    for (const Vec3& lift : {Vec3(), up})
        for (uint32_t j = 0; j < n; ++j)
            PutSegment(out, bottom[(j + n - 1) % n] + lift, bottom[j] + lift, colour);
    for (uint32_t j = 0; j < n; ++j)
        PutSegment(out, bottom[j], bottom[j] + up, colour);
    EndPrimitives();
}

void CLineRender::DrawWireCylinderAt(uint32_t colour, const Vec3& base, float radius, float height)
{
    CountLineOperation(ELineOperation::DrawWireCylinderAt);
    DrawWireCylinder(colour, radius, height, Translation(base));
}

// The apex is the object origin and the axis runs along y to the rim at y = length. Each of the 24
// steps writes a rim segment and a line to the apex, which makes the 96 vertices.
void CLineRender::DrawWireCone(uint32_t colour, float angleDegrees, float length, const Matrix44& transform)
{
    CountLineOperation(ELineOperation::DrawWireCone);
    SLineVertex* out =
        BeginPrimitives(96, kListOpaque, kTopologyLines, nullptr, &transform, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // angleDegrees is the full opening, so half of it goes to the tangent: 90 degrees and length
    // 10 give a rim radius of 10. The angle has to stay below 180, where the tangent has no finite
    // value.
    const float rim = tanf(angleDegrees * 0.5f * 0.017453292f) * length;
    // 24 rim points over 23 steps: the last coincides with the first.
    Vec3 previous;
    for (int i = 0; i < 24; ++i)
    {
        const float phi = float(i) * kTwoPi / 23.0f;
        const Vec3 point(rim * sinf(phi), length, rim * cosf(phi));
        // previous isn't set on the first pass, so a segment of zero length is written to keep to
        // the reserved count.
        PutSegment(out, i == 0 ? point : previous, point, colour);
        PutSegment(out, point, Vec3(), colour);
        previous = point;
    }
    EndPrimitives();
}
