// The drawer's 2D operations: lines, curves, triangles, rectangles and
// quads in screen pixels (z = 0), and the circles the editor widgets use.
#include "render/draw/LineRender.h"
#include "render/draw/LineOperations.h"

#include "render/draw/LineVertices.h"
#include "resources/TextureRes.h"

#include <algorithm>
#include <cmath>

using namespace line_render;

namespace
{
// The two corners with x0 <= x1 and y0 <= y1, each axis on its own.
void Order(const Vec2& a, const Vec2& b, Vec2& lo, Vec2& hi)
{
    lo = Vec2(std::min(a.x, b.x), std::min(a.y, b.y));
    hi = Vec2(std::max(a.x, b.x), std::max(a.y, b.y));
}

// Half a texel of a texture's width and height; 0 without a texture or
// before its size is known, so no coordinate becomes infinite.
void HalfTexel(const CTextureRes* texture, float& hu, float& hv)
{
    hu = hv = 0.0f;
    if (texture == nullptr)
        return;
    const uint32_t width = texture->GetWidth();
    const uint32_t height = texture->GetHeight();
    if (width != 0)
        hu = 0.5f / float(width);
    if (height != 0)
        hv = 0.5f / float(height);
}

// The four entries mean different things in the two modes. For hermite, c[0] and c[1] are the ends
// and c[2] and c[3] their tangents; otherwise they are p0 to p3 in order. Both give c[0] at t = 0.
// A t outside 0 to 1 is not clamped but follows the polynomial past the end.
Vec2 CurvePoint(const Vec2 (&c)[4], bool hermite, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    if (hermite)
        return c[0] * (2.0f * t3 - 3.0f * t2 + 1.0f) + c[2] * (t3 - 2.0f * t2 + t) + c[1] * (-2.0f * t3 + 3.0f * t2) +
               c[3] * (t3 - t2);
    // Not a Bezier curve: the start tangent is 3 (p1 - p0) and the curve ends at p3.
    const Vec2 c1 = (c[1] - c[0]) * 3.0f;
    // A Bezier curve would have 3 (p2 - p1) here. Without the factor, control points laid out for
    // a Bezier give another shape between the same two ends.
    const Vec2 c2 = c[2] - c[1] - c1;
    const Vec2 c3 = c[3] - c[0] - c1 - c2;
    return c[0] + c1 * t + c2 * t2 + c3 * t3;
}
} // namespace

// The pattern of the batch methods: reserve an exact number of vertices, leave at once on null,
// write that many with Put, then call EndPrimitives. A change in the number of Put calls needs the
// same change in the count given to BeginPrimitives.
void CLineRender::DrawLine2D(uint32_t colour, const Vec2& from, const Vec2& to, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawLine2D);
    SLineVertex* out =
        BeginPrimitives(2, renderList, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    Put(out, from, c);
    Put(out, to, c);
    EndPrimitives();
}

void CLineRender::DrawLines2D(uint32_t colour, const SLineSegment2D* segments, uint32_t count, bool closed)
{
    CountLineOperation(ELineOperation::DrawLines2D);
    if (count == 0 || segments == nullptr)
        return;
    // Widened before doubling, since 2 * count would wrap in 32 bits from 2^31 up. Three segments
    // with closed set need 2 * (3 + 1) = 8 vertices.
    const uint64_t vertices = 2 * (uint64_t(count) + (closed ? 1 : 0));
    SLineVertex* out =
        BeginPrimitives(vertices, kList2D, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    for (uint32_t i = 0; i < count; ++i)
    {
        Put(out, segments[i].from, c);
        Put(out, segments[i].to, c);
    }
    if (closed)
    {
        Put(out, segments[count - 1].to, c);
        Put(out, segments[0].from, c);
    }
    EndPrimitives();
}

void CLineRender::DrawPolyline2D(uint32_t colour, const Vec2* points, uint32_t count, bool closed)
{
    CountLineOperation(ELineOperation::DrawPolyline2D);
    if (count < 2 || points == nullptr)
        return;
    // count is at least 2 here, so count - 1 can't wrap. Five points need 8 vertices open and 10
    // closed.
    const uint64_t vertices = 2 * (uint64_t(count) - 1 + (closed ? 1 : 0));
    SLineVertex* out =
        BeginPrimitives(vertices, kList2D, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        Put(out, points[i], c);
        Put(out, points[i + 1], c);
    }
    if (closed)
    {
        Put(out, points[count - 1], c);
        Put(out, points[0], c);
    }
    EndPrimitives();
}

// Both curve kinds end up here; hermite only selects the formula in CurvePoint. points counts
// samples, not segments, and a value below 2 also drops the arrow head. A negative arrowAt means
// no head.
void CLineRender::DrawCurve2D(uint32_t colour, const Vec2 (&c)[4], bool hermite, uint32_t points, float arrowAt,
                              const Vec2& arrowSize)
{
    // Fewer than two points have no segment (and would divide by N - 1 = 0).
    if (points < 2)
        return;
    SLineVertex* out = BeginPrimitives(2 * (uint64_t(points) - 1), kList2D, kTopologyLines, nullptr, nullptr,
                                       kBlendAlphaColour, 0.0f, nullptr);
    if (out != nullptr)
    {
        const float last = float(points - 1);
        // c[0] is the curve's value at t = 0 in both modes, so the loop can start at 1. Its final
        // step divides last by itself, so t is exactly 1 there.
        Vec2 previous = c[0];
        for (uint32_t i = 1; i < points; ++i)
        {
            const Vec2 next = CurvePoint(c, hermite, float(i) / last);
            Put(out, previous, colour);
            Put(out, next, colour);
            previous = next;
        }
        EndPrimitives();
    }
    // Stands outside the null check, so the head is tried even when the curve got no vertices. It
    // must follow EndPrimitives, since FillTriangle2D opens a batch of its own.
    if (arrowAt >= 0.0f)
    {
        const Vec2 at = CurvePoint(c, hermite, arrowAt);
        // The heading is the chord over the preceding 0.05 of t, not the exact derivative. For
        // arrowAt below 0.05 the earlier sample has a negative t and lies on the curve's extension
        // before its start, so even 0 has a direction.
        Vec2 direction = at - CurvePoint(c, hermite, arrowAt - 0.05f);
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        if (length > kGeomEpsilon)
            direction = direction / length;
        DrawArrowHead2D(colour, at, direction, arrowSize);
    }
}

void CLineRender::DrawCubic2D(uint32_t colour, const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3,
                              uint32_t points, float arrowAt, const Vec2& arrowSize)
{
    CountLineOperation(ELineOperation::DrawCubic2D);
    const Vec2 c[4] = {p0, p1, p2, p3};
    DrawCurve2D(colour, c, false, points, arrowAt, arrowSize);
}

void CLineRender::DrawHermite2D(uint32_t colour, const Vec2& p0, const Vec2& p1, const Vec2& m0, const Vec2& m1,
                                uint32_t points, float arrowAt, const Vec2& arrowSize)
{
    CountLineOperation(ELineOperation::DrawHermite2D);
    const Vec2 c[4] = {p0, p1, m0, m1};
    DrawCurve2D(colour, c, true, points, arrowAt, arrowSize);
}

// position is the middle of the base, not the tip. direction must be a unit vector for size.y to
// be the length in pixels, while the width is size.x for any direction longer than the epsilon.
// Position (100, 50), direction (1, 0) and size (8, 12) give the tip (112, 50) and base corners
// (100, 54) and (100, 46).
void CLineRender::DrawArrowHead2D(uint32_t colour, const Vec2& position, const Vec2& direction, const Vec2& size)
{
    CountLineOperation(ELineOperation::DrawArrowHead2D);
    Vec2 side(direction.y, -direction.x);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (length > kGeomEpsilon)
        side = side / length;
    const Vec2 half = side * (size.x * 0.5f);
    FillTriangle2D(colour, position + direction * size.y, position - half, position + half);
}

void CLineRender::FillTriangle2D(uint32_t colour, const Vec2& a, const Vec2& b, const Vec2& c)
{
    CountLineOperation(ELineOperation::FillTriangle2D);
    SLineVertex* out =
        BeginPrimitives(3, kList2D, kTopologyTriangles, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const uint32_t scaled = ScaleColourAlpha(colour, alphaScale);
    Put(out, a, scaled);
    Put(out, b, scaled);
    Put(out, c, scaled);
    EndPrimitives();
}

void CLineRender::DrawTexturedTriangle2D(const CTextureRes* texture, uint32_t colour, const SLineCorner2D corners[3])
{
    CountLineOperation(ELineOperation::DrawTexturedTriangle2D);
    SLineVertex* out =
        BeginPrimitives(3, kList2D, kTopologyTriangles, texture, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // Without a texture there is no texel to shift by.
    float hu = 0.0f, hv = 0.0f;
    // The shift is subtracted at all three corners, so the image moves by half a texel without
    // scaling: with a width of 64, u = 0.5 becomes 0.4921875. FillRectangle instead pulls its
    // edges inward.
    HalfTexel(texture, hu, hv);
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    for (int i = 0; i < 3; ++i)
        Put(out, corners[i].x, corners[i].y, 0.0f, c, corners[i].u - hu, corners[i].v - hv);
    EndPrimitives();
}

// Does the work for the plain, gradient and textured rectangles. Only colours[3] and colours[1]
// are read, one for each vertical side, so the colour can vary along x but not along y.
void CLineRender::FillRectangle(const uint32_t colours[4], const Vec2& corner, const Vec2& opposite,
                                uint32_t renderList, const CTextureRes* texture, bool textured)
{
    // colours: at x0 (top left, bottom left), at x1 (top right, bottom right).
    const uint32_t left = ScaleColourAlpha(colours[3], alphaScale);
    const uint32_t right = ScaleColourAlpha(colours[1], alphaScale);
    // A fully transparent rectangle (a window's clear inside) under alpha
    // blending would still be shaded and blended pixel by pixel for no
    // change: on a software rasteriser a window-sized one costs about half
    // a full-screen pass.
    const uint32_t corners[2] = {left, right};
    // Tested on the scaled colours, since alphaScale can bring a visible colour down to zero
    // alpha, and before BeginPrimitives, so that a skipped rectangle reserves nothing.
    if (LeavesTargetUnchanged(renderList, corners, 2))
        return;
    SLineVertex* out =
        BeginPrimitives(6, renderList, kTopologyTriangles, texture, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    Vec2 lo, hi;
    // Ordering ties u0 and the left colour to the smaller x, so swapped corners give the same
    // picture. DrawTexturedQuad2D is the one that mirrors.
    Order(corner, opposite, lo, hi);
    float hu = 0.0f, hv = 0.0f;
    HalfTexel(texture, hu, hv);
    // Corner texture coordinates: v = 1 at y0, 0 at y1, half a texel inside.
    const float u0 = textured ? hu : 0.0f, u1 = textured ? 1.0f - hu : 0.0f;
    // A height of 128 gives hv = 0.00390625, so v falls from 0.99609375 at y0 to 0.00390625 at y1.
    // Without texturing all four values are 0.
    const float v0 = textured ? 1.0f - hv : 0.0f, v1 = textured ? hv : 0.0f;
    // Two triangles that share the diagonal from (hi.x, lo.y) to (lo.x, hi.y) and wind the same
    // way.
    Put(out, lo.x, lo.y, 0.0f, left, u0, v0);
    Put(out, hi.x, lo.y, 0.0f, right, u1, v0);
    Put(out, lo.x, hi.y, 0.0f, left, u0, v1);
    Put(out, lo.x, hi.y, 0.0f, left, u0, v1);
    Put(out, hi.x, lo.y, 0.0f, right, u1, v0);
    Put(out, hi.x, hi.y, 0.0f, right, u1, v1);
    EndPrimitives();
}

void CLineRender::FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, uint32_t renderList)
{
    CountLineOperation(ELineOperation::FillRect2D);
    const uint32_t colours[4] = {colour, colour, colour, colour};
    FillRectangle(colours, corner, opposite, renderList, nullptr, false);
}

void CLineRender::FillHorizontalGradientRect2D(const uint32_t colours[4], const Vec2& corner, const Vec2& opposite,
                                               uint32_t renderList)
{
    CountLineOperation(ELineOperation::FillHorizontalGradientRect2D);
    FillRectangle(colours, corner, opposite, renderList, nullptr, false);
}

void CLineRender::DrawTexturedRect2D(const CTextureRes* texture, uint32_t colour, const Vec2& corner,
                                     const Vec2& opposite, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawTexturedRect2D);
    const uint32_t colours[4] = {colour, colour, colour, colour};
    FillRectangle(colours, corner, opposite, renderList, texture, true);
}

void CLineRender::DrawTexture2D(const CTextureRes* texture, uint32_t colour, const Vec2& position,
                                uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawTexture2D);
    if (texture == nullptr)
        return;
    // One texel covers one pixel: a 64 x 32 texture at (10, 20) fills (10, 20) to (74, 52). The
    // size is read through the pointer, hence the null check above.
    DrawTexturedRect2D(texture, colour, position,
                       position + Vec2(float(texture->GetWidth()), float(texture->GetHeight())), renderList);
}

// corners must go round the outline, because the triangles 0 1 2 and 0 2 3 share the diagonal from
// 0 to 2. A null uv maps the whole image with v = 1 at corners 0 and 1. Given coordinates are used
// as they are, without a half texel inset.
void CLineRender::DrawQuad2D(const CTextureRes* texture, uint32_t colour, const Vec2 corners[4], const Vec2* uv,
                             uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawQuad2D);
    static const Vec2 kDefaultUv[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    SLineVertex* out =
        BeginPrimitives(6, renderList, kTopologyTriangles, texture, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    const Vec2* t = uv != nullptr ? uv : kDefaultUv;
    const uint32_t c = ScaleColourAlpha(colour, alphaScale);
    for (int i : {0, 1, 2, 0, 2, 3})
        Put(out, corners[i], c, t[i].x, t[i].y);
    EndPrimitives();
}

void CLineRender::DrawTexturedQuad2D(const CTextureRes* texture, uint32_t colour, const Vec2& corner,
                                     const Vec2& opposite, const Vec2& uv, const Vec2& oppositeUv,
                                     uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawTexturedQuad2D);
    // The corners are not ordered: swapped corners mirror the image.
    const Vec2 corners[4] = {corner, {corner.x, opposite.y}, opposite, {opposite.x, corner.y}};
    // Same order round the outline as corners, so each position keeps its own pair. With corner.x
    // = 50, opposite.x = 10 and u from 0 to 1, u = 0 stays at x = 50 and the image is flipped.
    const Vec2 coordinates[4] = {uv, {uv.x, oppositeUv.y}, oppositeUv, {oppositeUv.x, uv.y}};
    DrawQuad2D(texture, colour, corners, coordinates, renderList);
}

void CLineRender::DrawRectEdges2D(const uint32_t colours[4], const Vec2& corner, const Vec2& opposite,
                                  uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawRectEdges2D);
    SLineVertex* out =
        BeginPrimitives(8, renderList, kTopologyLines, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    Vec2 lo, hi;
    Order(corner, opposite, lo, hi);
    const Vec2 a(lo.x, lo.y), b(lo.x, hi.y), c(hi.x, hi.y), d(hi.x, lo.y);
    const Vec2 ends[5] = {a, b, c, d, a};
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t edge = ScaleColourAlpha(colours[i], alphaScale);
        Put(out, ends[i], edge);
        Put(out, ends[i + 1], edge);
    }
    EndPrimitives();
}

void CLineRender::DrawRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawRect2D);
    const uint32_t colours[4] = {colour, colour, colour, colour};
    DrawRectEdges2D(colours, corner, opposite, renderList);
}

void CLineRender::DrawGradientRect2D(uint32_t first, uint32_t second, const Vec2& corner, const Vec2& opposite,
                                     uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawGradientRect2D);
    const uint32_t colours[4] = {first, first, second, second};
    DrawRectEdges2D(colours, corner, opposite, renderList);
}

// The upper limit of 32 is also the size of the point arrays in DrawCircleFamily and
// DrawWireCylinder, so raising it means enlarging both. A radius of 0.1 gives 15.08 and so 15
// segments; from about 0.2122 up the result is 32.
uint32_t CLineRender::CircleSegments(float radius)
{
    const float n = radius * 24.0f * kTwoPi;
    // The count is the truncated value, and every truncation of 11 or less
    // (so anything below 12) takes 12; written so that a NaN radius does too.
    if (!(n >= 12.0f))
        return 12;
    return n >= 32.0f ? 32u : uint32_t(n);
}

// The circle lies in the plane z = centre.z and starts at +y, because x takes the sine and y the
// cosine. A filled one is made of separate triangles that each repeat the centre, so 32 segments
// need 96 vertices against 64 for the outline.
void CLineRender::DrawCircleFamily(uint32_t colour, const Vec3& centre, float radius, uint32_t renderList,
                                   bool filled)
{
    const uint32_t n = CircleSegments(radius);
    Vec3 points[32];
    for (uint32_t j = 0; j < n; ++j)
    {
        const float theta = kTwoPi * float(j) / float(n);
        points[j] = Vec3(centre.x + radius * sinf(theta), centre.y + radius * cosf(theta), centre.z);
    }
    SLineVertex* out = BeginPrimitives(filled ? 3 * n : 2 * n, renderList,
                                       filled ? kTopologyTriangles : kTopologyLines, nullptr, nullptr,
                                       kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // The index of a adds n before taking 1 away because j is unsigned: j = 0 and n = 12 give 11,
    // where j - 1 would wrap.
    for (uint32_t j = 0; j < n; ++j)
    {
        // The closing segment (P[n-1], P0) comes first.
        const Vec3& a = points[(j + n - 1) % n];
        const Vec3& b = points[j];
        Put(out, a, colour);
        Put(out, b, colour);
        if (filled)
            Put(out, centre, colour);
    }
    EndPrimitives();
}

void CLineRender::DrawCircle(uint32_t colour, const Vec3& centre, float radius, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawCircle);
    DrawCircleFamily(colour, centre, radius, renderList, false);
}

void CLineRender::DrawCircle3D(uint32_t colour, const Vec3& centre, float radius)
{
    CountLineOperation(ELineOperation::DrawCircle3D);
    DrawCircleFamily(colour, centre, radius, kList2D, false);
}

void CLineRender::FillCircle2D(uint32_t colour, const Vec3& centre, float radius)
{
    CountLineOperation(ELineOperation::FillCircle2D);
    DrawCircleFamily(colour, centre, radius, kList2D, true);
}
