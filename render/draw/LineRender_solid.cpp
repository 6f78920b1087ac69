// The drawer's filled, shaded and composite 3D shapes: triangle lists with
// blend 8 in lists 37, 38 and 29, shaded by one fixed light; the beam box
// and the wire cylinder draw their lines through DrawLines3D.
#include "render/draw/LineRender.h"
#include "render/draw/LineOperations.h"

#include "core/Geometry3D.h"
#include "render/draw/LineVertices.h"

#include <algorithm>
#include <cmath>

using namespace line_render;

namespace
{
// Each component of the light direction (1, 1, 1) / sqrt(3).
const float kLight = float(1.0 / std::sqrt(3.0));

// Scales one 8-bit channel by s, adds bias as a fraction of full scale and returns it already in
// its place at shift, so the results can be ORed together. The clamp keeps each value in its own
// byte: a channel of 255 with s 1 and bias 0.5 comes to 1.5 and is cut to 255 instead of spilling
// into the channel above.
uint32_t Channel(float s, uint32_t colour, int shift, float bias)
{
    const float value = std::clamp(s * float((colour >> shift) & 0xFFu) / 255.0f + bias, 0.0f, 1.0f);
    return uint32_t(std::lround(value * 255.0f)) << shift;
}

// The alpha passed in is dropped: bits 24 to 31 are forced to 255, so shaded shapes are opaque
// whatever colour the caller gives.
uint32_t ShadeWith(float s, uint32_t colour, float bias)
{
    return 0xFF000000u | Channel(s, colour, 16, bias) | Channel(s, colour, 8, bias) | Channel(s, colour, 0, bias);
}

// The result lies in -1 to 1 only for a unit vector, since nothing is normalised here; (1, 1, 1)
// gives about 1.73.
float LightDot(const Vec3& v)
{
    return v.x * kLight + v.y * kLight + v.z * kLight;
}
} // namespace

uint32_t ShadeColour(uint32_t colour, const Vec3& direction)
{
    // The inner clamp flattens directions turned away from the light to 0, so they keep half
    // brightness instead of going black. The outer one caps the sum: a dot of 0.25 gives s 0.75
    // and turns a channel of 200 into 150, while any dot from 0.5 up gives the full colour.
    const float s = std::clamp(std::clamp(LightDot(direction), 0.0f, 1.0f) + 0.5f, 0.0f, 1.0f);
    return ShadeWith(s, colour, 0.0f);
}

// Draws a fan of 64 flat triangles round centre. Angle 0 lies on cosineAxis and a quarter turn on
// sineAxis, and the axes' lengths set the radii. The colour goes in unshaded, with the alpha the
// caller gave.
void CLineRender::FillSector3D(uint32_t colour, const Vec3& centre, const Vec3& sineAxis, const Vec3& cosineAxis,
                               float t0, float t1)
{
    CountLineOperation(ELineOperation::FillSector3D);
    // 64 slices need 65 rim points, because the sector is open and its last point is not its
    // first. The step 0.015625 is 1/64, so i = 64 gives f = 1 and theta is exactly t1.
    Vec3 points[65];
    for (int i = 0; i <= 64; ++i)
    {
        const float f = float(i) * 0.015625f;
        const float theta = (1.0f - f) * t0 + f * t1;
        points[i] = centre + sineAxis * sinf(theta) + cosineAxis * cosf(theta);
    }
    SLineVertex* out =
        BeginPrimitives(192, kListOverlay, kTopologyTriangles, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    for (int i = 0; i < 64; ++i)
    {
        Put(out, centre, colour);
        Put(out, points[i], colour);
        Put(out, points[i + 1], colour);
    }
    EndPrimitives();
}

// Builds a shaft and a cone head from rings of eight points round the arrow. The reference only
// fixes how the rings are turned about the arrow; it must not be parallel to it, or the cross
// product vanishes and u is left to NormalisedOrX's fallback.
void CLineRender::DrawSolidArrow(uint32_t colour, const Vec3& base, const Vec3& arrow, const Vec3& reference,
                                 uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawSolidArrow);
    const float length = arrow.Length();
    const Vec3 u = NormalisedOrX(Cross(arrow, reference));
    const Vec3 v = NormalisedOrX(Cross(u, arrow));
    // Radii follow the length: an arrow 60 long gets a shaft of radius 1 and a head of radius 2.
    // The head takes the last 30 per cent of the length.
    const float shaft = length * 0.1f * 0.16666667f;
    const float head = length * 0.1f * 0.33333334f;
    const Vec3 headBase = base + arrow * 0.7f;
    const Vec3 tip = base + arrow;
    Vec3 n[8];
    uint32_t shade[8];
    for (int k = 0; k < 8; ++k)
    {
        const float theta = float(k) * kTwoPi * 0.125f;
        n[k] = u * sinf(theta) + v * cosf(theta);
        shade[k] = ShadeColour(colour, n[k]);
    }
    // One shade serves both caps, which face back towards the base, hence the negated dot. The
    // bias of 0.5 lifts every channel to at least 128, so the caps stand out from the sides even
    // for a black colour.
    const uint32_t cap = ShadeWith(std::clamp(-LightDot(arrow) + 0.5f, 0.0f, 1.0f), colour, 0.5f);

    // 120 vertices are 24 for the base cap, 48 for the shaft, 24 for the underside of the head and
    // 24 for the cone. The count must change with the loops below.
    SLineVertex* out =
        BeginPrimitives(120, renderList, kTopologyTriangles, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // Rings at the base, at the shaft's far end and at the head's rim. They share the directions
    // n, so equal k line up along the arrow.
    auto p = [&](int k) { return base + n[k] * shaft; };
    auto q = [&](int k) { return headBase + n[k] * shaft; };
    auto h = [&](int k) { return headBase + n[k] * head; };
    for (int k = 0; k < 8; ++k)
    {
        const int j = (k + 1) % 8;
        Put(out, p(k), cap);
        Put(out, p(j), cap);
        Put(out, base, cap);
    }
    for (int k = 0; k < 8; ++k)
    {
        const int j = (k + 1) % 8;
        Put(out, p(k), shade[k]);
        Put(out, p(j), shade[j]);
        Put(out, q(j), shade[j]);
        Put(out, q(j), shade[j]);
        Put(out, q(k), shade[k]);
        Put(out, p(k), shade[k]);
    }
    for (int k = 0; k < 8; ++k)
    {
        const int j = (k + 1) % 8;
        Put(out, h(k), cap);
        Put(out, h(j), cap);
        Put(out, headBase, cap);
    }
    for (int k = 0; k < 8; ++k)
    {
        const int j = (k + 1) % 8;
        Put(out, h(k), shade[k]);
        Put(out, h(j), shade[j]);
        // The tip takes the shade of its own face's first corner, so each of the eight faces meets
        // it with its own colour. The cone is shaded by the radial directions, not by its slope.
        Put(out, tip, shade[k]);
    }
    EndPrimitives();
}

// The first three colours fill the YZ, XZ and XY plane handles; the last three colour the X, Y and
// Z arrows. The matrix rows are used at their own length, so a scaled matrix scales the gizmo.
void CLineRender::DrawMoveGizmo(const uint32_t colours[6], const Matrix44& m)
{
    CountLineOperation(ELineOperation::DrawMoveGizmo);
    const Vec3 o = m.GetRow(3), x = m.GetRow(0), y = m.GetRow(1), z = m.GetRow(2);
    SLineVertex* out =
        BeginPrimitives(18, kListOverlay, kTopologyTriangles, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    // A failed reservation loses only the plane handles, as each arrow makes its own. The batch is
    // ended before the arrows because DrawSolidArrow begins another.
    if (out != nullptr)
    {
        const struct
        {
            Vec3 e, w;
            uint32_t colour;
        } planes[3] = {{y, z, colours[0]}, {x, z, colours[1]}, {x, y, colours[2]}};
        for (const auto& plane : planes)
        {
            // The corners go round a square that covers 0.7 to 0.9 of both axes, clear of the
            // origin and beside the arrow heads.
            const Vec3 c0 = o + plane.e * 0.7f + plane.w * 0.7f;
            const Vec3 c1 = o + plane.e * 0.7f + plane.w * 0.9f;
            const Vec3 c2 = o + plane.e * 0.9f + plane.w * 0.9f;
            const Vec3 c3 = o + plane.e * 0.9f + plane.w * 0.7f;
            for (const Vec3& corner : {c0, c1, c2, c2, c3, c0})
                Put(out, corner, plane.colour);
        }
        EndPrimitives();
    }
    DrawSolidArrow(colours[3], o, x, y, kListOverlayDepth);
    DrawSolidArrow(colours[4], o, y, z, kListOverlayDepth);
    DrawSolidArrow(colours[5], o, z, x, kListOverlayDepth);
}

// Draws a band standing on the circle, 2 * halfWidth wide along the circle's normal. Its shade
// comes from the outward radial direction alone, so both faces of the band look the same.
void CLineRender::DrawShadedRing(uint32_t colour, const Vec3& centre, const Vec3& sineAxis, const Vec3& cosineAxis,
                                 float halfWidth)
{
    CountLineOperation(ELineOperation::DrawShadedRing);
    const Vec3 across = NormalisedOrX(Cross(sineAxis, cosineAxis)) * halfWidth;
    Vec3 points[64];
    uint32_t shade[64];
    for (int k = 0; k < 64; ++k)
    {
        const float theta = float(k) * kTwoPi * 0.015625f;
        const Vec3 radial = sineAxis * sinf(theta) + cosineAxis * cosf(theta);
        points[k] = centre + radial;
        shade[k] = ShadeColour(colour, NormalisedOrX(radial));
    }
    SLineVertex* out = BeginPrimitives(384, kListOverlayDepth, kTopologyTriangles, nullptr, nullptr,
                                       kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    // The ring closes by wrapping j to 0, so 64 points are enough where FillSector3D's open arc
    // needs 65. Each step writes six vertices, 384 in all.
    for (int k = 0; k < 64; ++k)
    {
        const int j = (k + 1) % 64;
        Put(out, points[k] + across, shade[k]);
        Put(out, points[k] - across, shade[k]);
        Put(out, points[j] - across, shade[j]);
        Put(out, points[j] - across, shade[j]);
        Put(out, points[j] + across, shade[j]);
        Put(out, points[k] + across, shade[k]);
    }
    EndPrimitives();
}

// Splits the quad along a to c and moves the caller's cursor on by six vertices, which must
// already be reserved. The corners must run round the outline; a crossed order would fold the two
// triangles over each other.
void CLineRender::PushQuad(SLineVertex*& cursor, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                           uint32_t colour)
{
    CountLineOperation(ELineOperation::PushQuad);
    for (const Vec3* p : {&a, &b, &c, &a, &c, &d})
        Put(cursor, *p, colour);
}

// Draws a closed square bar and moves the caller's a and b outwards by half the width, even when
// no vertices can be had. Only a zero-length beam returns with them untouched. Pass copies if the
// points are needed afterwards.
void CLineRender::DrawBeam(Vec3& a, Vec3& b, float width, uint32_t colour, uint32_t renderList)
{
    CountLineOperation(ELineOperation::DrawBeam);
    Vec3 d = b - a;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return;
    // Finds a vector perpendicular to d by solving for the component whose divisor is not zero.
    // For d = (1, 2, 4), z becomes (-1 - 2) / 4 = -0.75, and 1 + 2 - 3 = 0.
    Vec3 p1(1.0f, 1.0f, 1.0f);
    if (d.z != 0.0f)
        p1.z = (-d.x - d.y) / d.z;
    else if (d.y != 0.0f)
        p1.y = (-d.x - d.z) / d.y;
    else
        p1.x = (-d.y - d.z) / d.x;
    p1.Normalise();
    Vec3 p2 = NormalisedOrX(Cross(d, p1));
    d.Normalise();
    const float half = 0.5f * width;
    a -= d * half;
    b += d * half;
    p1 *= half;
    p2 *= half;
    // p1 and p2 point at the corners, not at the sides, so width is the diagonal of the section: a
    // width of 2 gives sides of about 1.41. The order p1, p2, -p1, -p2 goes round the square, as
    // PushQuad needs.
    const Vec3 ra[4] = {a + p1, a + p2, a - p1, a - p2};
    const Vec3 rb[4] = {b + p1, b + p2, b - p1, b - p2};
    SLineVertex* out =
        BeginPrimitives(36, renderList, kTopologyTriangles, nullptr, nullptr, kBlendAlphaColour, 0.0f, nullptr);
    if (out == nullptr)
        return;
    for (int k = 0; k < 4; ++k)
    {
        const int j = (k + 1) % 4;
        PushQuad(out, ra[k], ra[j], rb[j], rb[k], colour);
    }
    PushQuad(out, ra[0], ra[1], ra[2], ra[3], colour);
    PushQuad(out, rb[0], rb[1], rb[2], rb[3], colour);
    EndPrimitives();
}

void CLineRender::DrawThickBox(const AABB& box, uint32_t colour, float width)
{
    CountLineOperation(ELineOperation::DrawThickBox);
    const Vec3 c[4] = {{box.min.x, box.min.y, box.min.z},
                       {box.min.x, box.max.y, box.min.z},
                       {box.max.x, box.max.y, box.min.z},
                       {box.max.x, box.min.y, box.min.z}};
    Vec3 t[4];
    for (int k = 0; k < 4; ++k)
        t[k] = Vec3(c[k].x, c[k].y, box.max.z);
    // Each pass adds a bottom edge, a top edge and an upright, twelve in all. The member list is
    // cleared first, or the last box's edges would be drawn again.
    m_boxSegments.Clear();
    for (int k = 0; k < 4; ++k)
    {
        const int j = (k + 1) % 4;
        m_boxSegments.PushBack({c[k], c[j]});
        m_boxSegments.PushBack({t[k], t[j]});
        m_boxSegments.PushBack({t[k], c[k]});
    }
    // Only a width of exactly 0 gives plain lines; any other value draws twelve beams, each in a
    // batch of its own.
    if (width == 0.0f)
    {
        DrawLines3D(colour, m_boxSegments.Data(), m_boxSegments.Count(), line_render::kListTranslucent);
        return;
    }
    // The beams move copies of the corners, never the box's.
    for (const SLineSegment3D& edge : m_boxSegments)
    {
        Vec3 from = edge.from, to = edge.to;
        DrawBeam(from, to, width, colour, line_render::kListTranslucent);
    }
}

// Both ends use the same u and v, so the four wall lines join points at equal angles. The rings go
// through DrawEllipse3D into kListOpaque, while the axis, walls and diameters go into
// kListTranslucent. A radius of 0 shrinks its ring to a point and leaves a cone.
void CLineRender::DrawTaperedCylinder(const Vec3& a, const Vec3& b, float radiusA, float radiusB, uint32_t colour)
{
    CountLineOperation(ELineOperation::DrawTaperedCylinder);
    Vec3 u, v;
    GetPerpendicularVectors(b - a, u, v, 1.0f);
    u.Normalise();
    v.Normalise();
    DrawEllipse3D(colour, a, u * radiusA, v * radiusA, 32);
    DrawEllipse3D(colour, b, u * radiusB, v * radiusB, 32);
    const Vec3 ua = u * radiusA, va = v * radiusA, ub = u * radiusB, vb = v * radiusB;
    m_cylinderSegments.Clear();
    for (const SLineSegment3D& segment : {SLineSegment3D{a, b}, SLineSegment3D{a + ua, b + ub},
                                          SLineSegment3D{a + va, b + vb}, SLineSegment3D{a - ua, b - ub},
                                          SLineSegment3D{a - va, b - vb}, SLineSegment3D{a + ua, a - ua},
                                          SLineSegment3D{a + va, a - va}, SLineSegment3D{b + ub, b - ub},
                                          SLineSegment3D{b + vb, b - vb}})
        m_cylinderSegments.PushBack(segment);
    DrawLines3D(colour, m_cylinderSegments.Data(), m_cylinderSegments.Count(), line_render::kListTranslucent);
}
