// The drawer's wire shapes: the arc and ellipse generators, the sphere's
// face refinement, and the debug shapes built on them. Every batch here is
// a line list in render list 19 with blend 8, colours unscaled.
#include "render/draw/LineRender.h"
#include "render/draw/LineOperations.h"

#include "core/Frustum.h"
#include "render/draw/LineVertices.h"

#include <algorithm>
#include <cmath>

using namespace line_render;

namespace
{
// Lies inside DrawArc3D's range of 8 to 63, so the shapes get the 12 segments they ask for.
constexpr int32_t kShapeArcSegments = 12;

// The rows of a matrix: side X, forward Y, up Z and the origin.
struct SAxes
{
    // The rows are not normalised: any scale in the matrix carries over to the shapes drawn from
    // these axes.
    explicit SAxes(const Matrix44& m) : x(m.GetRow(0)), y(m.GetRow(1)), z(m.GetRow(2)), o(m.GetRow(3)) {}
    Vec3 x, y, z, o;
};
} // namespace

// Joins neighbouring points with separate line segments, two vertices each. An open run reads
// segments + 1 points, a closed one reads only segments and joins the last back to the first.
// Eight segments therefore need nine points open and eight closed.
void CLineRender::DrawPointRun(uint32_t colour, const Vec3* points, uint32_t segments, bool closed)
{
    SLineVertex* out = BeginPrimitives(2 * segments, kListOpaque, kTopologyLines, nullptr, nullptr,
                                       kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    for (uint32_t i = 0; i < segments; ++i)
        PutSegment(out, points[i], points[closed ? (i + 1) % segments : i + 1], colour);
    EndPrimitives();
}

// Angles are in radians from cosineAxis towards sineAxis, so callers choose the plane and the
// starting side by the axes they pass. Both ends of the range are sampled, and t1 below t0 simply
// runs the arc backwards.
void CLineRender::DrawArc3D(uint32_t colour, const Vec3& centre, const Vec3& sineAxis, const Vec3& cosineAxis,
                            int32_t segments, float t0, float t1)
{
    CountLineOperation(ELineOperation::DrawArc3D);
    // The sample table holds 64 samples: at most 63 segments.
    const uint32_t n = uint32_t(std::clamp(segments, 8, 63));
    Vec3 points[64];
    const float step = 1.0f / float(n);
    for (uint32_t i = 0; i <= n; ++i)
    {
        const float t = float(i) * (t1 - t0) * step + t0;
        points[i] = centre + sineAxis * sinf(t) + cosineAxis * cosf(t);
    }
    DrawPointRun(colour, points, n, false);
}

// Axes of different lengths give an ellipse, equal perpendicular ones a circle.
void CLineRender::DrawEllipse3D(uint32_t colour, const Vec3& centre, const Vec3& sineAxis, const Vec3& cosineAxis,
                                int32_t segments)
{
    CountLineOperation(ELineOperation::DrawEllipse3D);
    // The limit is 64 here, one more than in DrawArc3D, because the closed run needs no extra
    // sample for its end.
    const uint32_t n = uint32_t(std::clamp(segments, 8, 64));
    Vec3 points[64];
    const float step = 1.0f / float(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float t = float(i) * kTwoPi * step;
        points[i] = centre + sineAxis * sinf(t) + cosineAxis * cosf(t);
    }
    DrawPointRun(colour, points, n, true);
}

// Splits a triangle into four at each level and writes the last level's faces through the shared
// cursor. The caller must have reserved room for 4^depth faces, at six vertices each as outlines
// or three filled: depth 2 makes 16 faces, so 96 or 48 vertices. No batch is begun or ended here.
void CLineRender::SubdivideSphereFace(SLineVertex*& cursor, uint32_t colour, const Vec3& centre, float radius,
                                      const Vec3& v0, const Vec3& v1, const Vec3& v2, int32_t depth, int32_t filled)
{
    // Counts every call of the recursion, not every face asked for: depth 2 counts 1 + 4 + 16 =
    // 21.
    CountLineOperation(ELineOperation::SubdivideSphereFace);
    if (depth > 0)
    {
        auto edge = [&](const Vec3& a, const Vec3& b) {
            // Pushes the midpoint out to the radius, which is what rounds the face. The corners
            // passed in are never moved, so they must already lie on the sphere.
            return centre + NormalisedOrX((a + b) / 2.0f - centre) * radius;
        };
        const Vec3 m01 = edge(v0, v1);
        const Vec3 m12 = edge(v1, v2);
        const Vec3 m20 = edge(v2, v0);
        SubdivideSphereFace(cursor, colour, centre, radius, v0, m01, m20, depth - 1, filled);
        SubdivideSphereFace(cursor, colour, centre, radius, v1, m01, m12, depth - 1, filled);
        SubdivideSphereFace(cursor, colour, centre, radius, v2, m12, m20, depth - 1, filled);
        SubdivideSphereFace(cursor, colour, centre, radius, m01, m12, m20, depth - 1, filled);
        return;
    }
    // Only the low byte decides: 0x100 counts as not filled. In outline form an edge shared by two
    // faces is written twice, once by each.
    if ((filled & 0xFF) == 0)
    {
        PutSegment(cursor, v0, v1, colour);
        PutSegment(cursor, v1, v2, colour);
        PutSegment(cursor, v2, v0, colour);
        return;
    }
    Put(cursor, v0, colour);
    Put(cursor, v1, colour);
    Put(cursor, v2, colour);
}

// Draws a sector of a ring with upright walls at its two sides. At yaw 0 forward is +Y and right
// is +X, and a growing yaw turns forward towards +X. The halfAngle is measured to each side, so
// the zone spans twice that.
void CLineRender::DrawControlZone(uint32_t colour, const Vec3& position, float yaw, float halfAngle,
                                  float nearRadius, float farRadius, float middleRadius)
{
    CountLineOperation(ELineOperation::DrawControlZone);
    const Vec3 forward(sinf(yaw), cosf(yaw), 0.0f);
    const Vec3 right(cosf(yaw), -sinf(yaw), 0.0f);
    // The middle ring counts only strictly between the near and far radii. A value of 0 leaves it
    // out, as does one equal to either limit.
    const bool middle = middleRadius > 0.0f && middleRadius < farRadius && middleRadius > nearRadius;
    // The walls reach 2 above and 2 below position, 4 in height.
    const Vec3 up(0.0f, 0.0f, 2.0f);
    const float c = cosf(halfAngle), s = sinf(halfAngle);
    // Uses the same cosine on forward and sine on right as the arcs below, so the wall corners
    // fall on the ends of the rings.
    auto corner = [&](const Vec3& side, float radius) { return position + (forward * c + side * s) * radius; };

    // Each side has four wall edges, 16 vertices for both; the middle radius adds one upright per
    // side and makes it 20.
    SLineVertex* out = BeginPrimitives(middle ? 20 : 16, kListOpaque, kTopologyLines, nullptr, nullptr,
                                       kBlendAlphaColour, 0.0f, nullptr);
    if (out != nullptr)
    {
        for (const Vec3& side : {right, -right})
        {
            const Vec3 far = corner(side, farRadius);
            const Vec3 near = corner(side, nearRadius);
            PutSegment(out, far + up, far - up, colour);
            PutSegment(out, far - up, near - up, colour);
            PutSegment(out, near - up, near + up, colour);
            PutSegment(out, near + up, far + up, colour);
            if (middle)
            {
                const Vec3 mid = corner(side, middleRadius);
                PutSegment(out, mid + up, mid - up, colour);
            }
        }
        EndPrimitives();
    }
    // The rings: far, near and, with the middle radius, middle; each at the
    // top and then at the bottom of the walls.
    const float radii[3] = {farRadius, nearRadius, middleRadius};
    // The middle radius stands last in the table, so stopping at two leaves it out. This gives
    // four arcs, or six with the middle one, and they are drawn even if the walls got no vertices.
    for (int i = 0; i < (middle ? 3 : 2); ++i)
        for (const Vec3& level : {up, -up})
            DrawArc3D(colour, position + level, right * radii[i], forward * radii[i], kShapeArcSegments, -halfAngle,
                      halfAngle);
}

// Draws two cones from the matrix origin along its Y row: colourA with r2 and a2, colourB with r1
// and a1. The angles are half-angles from the axis. The radii are measured from the apex, so each
// end is a piece of a sphere shown by two crossing arcs.
void CLineRender::DrawSpotlight(uint32_t colourA, uint32_t colourB, const Matrix44& m, float r1, float r2, float a1,
                                float a2)
{
    CountLineOperation(ELineOperation::DrawSpotlight);
    const SAxes k(m);
    DrawArc3D(colourA, k.o, k.z * r2, k.y * r2, kShapeArcSegments, -a2, a2);
    DrawArc3D(colourA, k.o, k.x * r2, k.y * r2, kShapeArcSegments, -a2, a2);
    DrawArc3D(colourB, k.o, k.z * r1, k.y * r1, kShapeArcSegments, -a1, a1);
    DrawArc3D(colourB, k.o, k.x * r1, k.y * r1, kShapeArcSegments, -a1, a1);

    SLineVertex* out =
        BeginPrimitives(18, kListOpaque, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const struct
    {
        uint32_t colour;
        float r, a;
    } cones[2] = {{colourB, r1, a1}, {colourA, r2, a2}};
    for (const auto& cone : cones)
    {
        // The edge lines must end where the arcs end. With r 10 and a half-angle of 60 degrees, q
        // lies 5 along the axis and the ends lie 8.66 to each side of it, which is again 10 from
        // the apex.
        const Vec3 q = k.o + k.y * (cosf(cone.a) * cone.r);
        const float s = sinf(cone.a) * cone.r;
        PutSegment(out, k.o, q + k.z * s, cone.colour);
        PutSegment(out, k.o, q - k.z * s, cone.colour);
        PutSegment(out, k.o, q + k.x * s, cone.colour);
        PutSegment(out, k.o, q - k.x * s, cone.colour);
    }
    // A single mark along the Z row shows which way is up, half as long as the colourA cone's
    // spread. It is the ninth line, which makes the 18 vertices.
    PutSegment(out, k.o, k.o + k.z * (0.5f * sinf(a2) * r2), colourA);
    EndPrimitives();
}

// Draws two capsules round the same Y axis, r1 in colourB and r2 in colourA. The halfLength runs
// to the centres of the end caps, not to their tips: with unit axes, a halfLength of 3 and a
// radius of 1 give a length of 8.
void CLineRender::DrawCapsule(uint32_t colourA, uint32_t colourB, const Matrix44& m, float r1, float r2,
                              float halfLength)
{
    CountLineOperation(ELineOperation::DrawCapsule);
    const SAxes k(m);
    const Vec3 b0 = k.o - k.y * halfLength;
    const Vec3 b1 = k.o + k.y * halfLength;
    const struct
    {
        uint32_t colour;
        float r;
    } shells[2] = {{colourB, r1}, {colourA, r2}};
    for (const auto& shell : shells)
    {
        const float r = shell.r;
        // Each cap is two half circles in crossing planes. The sine axis points away from the
        // body, so the sweep from 0 to pi starts at one side, passes over the tip at the halfway
        // point and comes down on the other.
        DrawArc3D(shell.colour, b0, -k.y * r, k.x * r, kShapeArcSegments, 0.0f, ::kPi);
        DrawArc3D(shell.colour, b0, -k.y * r, k.z * r, kShapeArcSegments, 0.0f, ::kPi);
        DrawArc3D(shell.colour, b1, k.y * r, k.x * r, kShapeArcSegments, 0.0f, ::kPi);
        DrawArc3D(shell.colour, b1, k.y * r, k.z * r, kShapeArcSegments, 0.0f, ::kPi);
    }
    SLineVertex* out =
        BeginPrimitives(16, kListOpaque, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // These four sides are the ends of the cap arcs, so the lines close the outline. Two shells of
    // four lines make the 16 vertices.
    for (const auto& shell : shells)
        for (const Vec3& side : {k.z, -k.z, k.x, -k.x})
            PutSegment(out, b0 + side * shell.r, b1 + side * shell.r, shell.colour);
    EndPrimitives();
}

// Draws only two half-outlines of each capsule, hinged on its long axis like an open book. They
// stand at plus and minus the angle from the X row: at 0 they coincide, and at 90 degrees they lie
// opposite each other along Z.
void CLineRender::DrawCapsuleWedge(uint32_t colourA, uint32_t colourB, const Matrix44& m, float r1, float r2,
                                   float halfLength, float a1, float a2)
{
    CountLineOperation(ELineOperation::DrawCapsuleWedge);
    const SAxes k(m);
    const Vec3 b0 = k.o - k.y * halfLength;
    const Vec3 b1 = k.o + k.y * halfLength;
    struct SWedge
    {
        uint32_t colour;
        float r;
        Vec3 v1, v2;
    };
    SWedge wedges[2] = {{colourB, r1, {}, {}}, {colourA, r2, {}, {}}};
    const float angles[2] = {a1, a2};
    for (int i = 0; i < 2; ++i)
    {
        SWedge& w = wedges[i];
        w.v1 = (k.x * cosf(angles[i]) + k.z * sinf(angles[i])) * w.r;
        w.v2 = (k.x * cosf(angles[i]) - k.z * sinf(angles[i])) * w.r;
        // Quarter arcs from the side point to the tip on the axis; the half circles of DrawCapsule
        // would go on to the far side.
        DrawArc3D(w.colour, b0, -k.y * w.r, w.v1, kShapeArcSegments, 0.0f, kHalfPi);
        DrawArc3D(w.colour, b0, -k.y * w.r, w.v2, kShapeArcSegments, 0.0f, kHalfPi);
        DrawArc3D(w.colour, b1, k.y * w.r, w.v1, kShapeArcSegments, 0.0f, kHalfPi);
        DrawArc3D(w.colour, b1, k.y * w.r, w.v2, kShapeArcSegments, 0.0f, kHalfPi);
    }
    SLineVertex* out =
        BeginPrimitives(12, kListOpaque, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    for (const SWedge& w : wedges)
    {
        // The hinge runs from tip to tip, so it is longer than the two side lines by a radius at
        // each end.
        PutSegment(out, b0 - k.y * w.r, b1 + k.y * w.r, w.colour);
        PutSegment(out, b0 + w.v1, b1 + w.v1, w.colour);
        PutSegment(out, b0 + w.v2, b1 + w.v2, w.colour);
    }
    EndPrimitives();
}

namespace
{
// Indexed by matrix row: red for X, green at half strength for Y and blue for Z, all opaque.
constexpr uint32_t kAxisColours[3] = {0xFFFF0000u, 0xFF008000u, 0xFF0000FFu};
}

// Each line is as long as its matrix row, so scale and skew in the matrix can be seen.
void CLineRender::DrawAxes(const Matrix44& m)
{
    CountLineOperation(ELineOperation::DrawAxes);
    SLineVertex* out =
        BeginPrimitives(6, kListOpaque, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const Vec3 origin = m.GetRow(3);
    for (int axis = 0; axis < 3; ++axis)
        PutSegment(out, origin, origin + m.GetRow(axis), kAxisColours[axis]);
    EndPrimitives();
}

void CLineRender::DrawAxesFromRotation(const Quaternion& q, const Vec3& position)
{
    CountLineOperation(ELineOperation::DrawAxesFromRotation);
    SLineVertex* out =
        BeginPrimitives(6, kListOpaque, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The rotated axes are normalised, so the lines have length 1 even if the quaternion is not a
    // unit one. DrawAxes keeps the lengths instead.
    for (int axis = 0; axis < 3; ++axis)
        PutSegment(out, position, position + NormalisedOrX(q.Rotate(axes[axis])), kAxisColours[axis]);
    EndPrimitives();
}

void CLineRender::DrawFrustum(uint32_t colour, const Matrix44& matrix)
{
    CountLineOperation(ELineOperation::DrawFrustum);
    Vec3 k[CFrustum::kCornerCount];
    CFrustum::GetCorners(k, matrix);
    SLineVertex* out =
        BeginPrimitives(24, kListOpaque, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // Relies on the corner order of CFrustum::GetCorners: 0 to 3 go round one end, 4 to 7 round
    // the other, and corner i is joined to i + 4. Another order there would draw diagonals here.
    static const uint8_t kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges)
        PutSegment(out, k[e[0]], k[e[1]], colour);
    EndPrimitives();
}
