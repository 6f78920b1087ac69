/*
 * Lets the user pick a colour from a ring of hues and, inside it, a square of lightness and
 * saturation that turns with the hue. The colour is held both packed and as three shares, and
 * m_lastColour tells Render whether the packed one changed elsewhere and the shares must be
 * derived again. SetSize and Render leave the radii and the centre that the mouse handlers measure
 * against. A press chooses ring or square, moves continue that choice, and both end in StorePick,
 * which packs the shares and notifies.
 */
#include "ui/controls/UIControlColorCircle.h"

#include "render/draw/LineRender.h"
#include "ui/UIColors.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"

#include <cassert>
#include <cmath>

namespace
{
constexpr float kFullTurn = 6.2831853f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kNotchHalfAngle = 0.1f;

float Clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v >= 1.0f ? 1.0f : v;
}

// Angle 0 points along +y and a quarter turn along +x, which is why PickHue reverses it with
// atan2(x, y) rather than the usual (y, x).
Vec2 Direction(float angle)
{
    return Vec2(std::sin(angle), std::cos(angle));
}

// Writes vertices in screen pixels and checks that a batch never writes
// more than it reserved (the drawer trusts the count).
class CBatchWriter
{
public:
    CBatchWriter(SLineVertex* out, uint32_t reserved, float screenHeight, float alphaScale)
        : m_out(out), m_reserved(reserved), m_screenHeight(screenHeight), m_alphaScale(alphaScale)
    {
    }
    void Put(const Vec2& uiPoint, uint32_t colour)
    {
        // assert is gone in builds with NDEBUG, so the reserved counts must be kept right by hand
        // when a shape changes.
        assert(!Full());
        const Vec2 p = UIPointToScreen(uiPoint, true, m_screenHeight);
        m_out[m_written++] = SLineVertex{p.x, p.y, 0.0f, ScaleColourAlpha(colour, m_alphaScale), 0.0f, 0.0f};
    }
    bool Full() const { return m_written == m_reserved; }

private:
    SLineVertex* m_out;
    uint32_t m_reserved;
    uint32_t m_written = 0;
    float m_screenHeight;
    float m_alphaScale;
};
} // namespace

CUIControlColorCircle::CUIControlColorCircle(uint32_t colour) : CUIControl(CONTROL_VALUE_UINT)
{
    *m_uint = colour;
    ArgbToHsl(colour, m_hue, m_saturation, m_lightness);
    m_lastColour = colour;
    m_ring.Resize(kRingPoints);
    const int32_t segments = kRingPoints - 1;
    float angle = 0.0f;
    for (int32_t i = 0; i < segments; ++i)
    {
        m_ring[i].direction = Direction(angle);
        // Saturation 1 with lightness 1 gives the pure hue in this convention, not white.
        m_ring[i].colour = HslToArgb(float(i) / float(segments), 1.0f, 1.0f);
        angle += kFullTurn / float(segments);
    }
    // The ring closes on the first point, pure red.
    m_ring[segments] = m_ring[0];
}

void CUIControlColorCircle::SetColorHsl(uint32_t colour, float hue, float saturation, float lightness)
{
    // Recording the colour here stops Render from deriving the shares again, which would lose the
    // given hue for black or grey. Observers hear only of a different packed colour, not of a new
    // hue that still packs to the same black.
    m_lastColour = colour;
    m_hue = hue;
    m_saturation = saturation;
    m_lightness = lightness;
    if (m_uint != nullptr && *m_uint != colour)
    {
        *m_uint = colour;
        OnValueChanged();
    }
}

bool CUIControlColorCircle::Measure()
{
    if (!CUIItem::Measure())
        return false;
    const float h = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    m_preferredSize = Vec2(10.0f * h, 10.0f * h);
    m_minimumSize = Vec2(6.0f * h, 6.0f * h);
    return true;
}

bool CUIControlColorCircle::SetSize(const Vec2& size)
{
    if (!CUIItem::SetSize(size))
        return false;
    // A size of 200 by 160 gives a radius of 80, a ring from 60 to 76, a notch from 56 outwards
    // and square corners at 49. A marker of radius 6 on a corner reaches 55 and so stays clear of
    // the notch.
    m_radius = std::min(size.x, size.y) * 0.5f;
    m_outerRadius = 0.95f * m_radius;
    m_innerRadius = 0.75f * m_radius;
    m_notchRadius = 0.7f * m_radius;
    m_squareRadius = 0.7f * m_radius - 7.0f;
    m_markerRadius = 6.0f;
    return true;
}

void CUIControlColorCircle::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    SetSize(size);
    CUIItem::Render(position, size, clip);
    RefreshFromBinding();
    m_centreOffset = size * 0.5f;
    const Vec2 c = position + m_centreOffset;
    const uint32_t colour = GetColour();
    // The value changed without passing through StorePick or SetColorHsl, for instance by the
    // binding, so the shares must follow it.
    if (colour != m_lastColour)
    {
        ArgbToHsl(colour, m_hue, m_saturation, m_lightness);
        m_lastColour = colour;
    }

    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    if (lines == nullptr)
        return;
    const float screenHeight = forms->GetScreenHeight();
    if (IsFocused())
    {
        const Vec2 reach(m_radius, m_radius);
        lines->DrawRect2D(GetSkinColor(SkinColourNames.Of(ESkinColourName::Focus)),
                          UIPointToScreen(c - reach, true, screenHeight),
                          UIPointToScreen(c + reach, true, screenHeight), kUIDrawLayer);
    }

    const float a = m_hue * kFullTurn;
    const float k = ShadeScale();
    // The marker starts as (lightness - 0.5, saturation - 0.5) times the shade scale and is turned
    // by phi to follow the square. At hue 0 with both shares 1, phi is 45 degrees and the marker
    // lies at (0, 0.707 k) from the centre, towards the corner of the pure hue.
    const float phi = kQuarterPi - a;
    const float vl = (m_lightness - 0.5f) * k, vs = (m_saturation - 0.5f) * k;
    const Vec2 marker = c + Vec2(vl * std::cos(phi) - vs * std::sin(phi), vl * std::sin(phi) + vs * std::cos(phi));
    const uint32_t full = HslToArgb(m_hue, 1.0f, 1.0f);
    const Vec2 notchInnerA = c + Direction(a - kNotchHalfAngle) * m_notchRadius;
    const Vec2 notchOuterA = c + Direction(a - kNotchHalfAngle) * m_radius;
    const Vec2 notchInnerB = c + Direction(a + kNotchHalfAngle) * m_notchRadius;
    const Vec2 notchOuterB = c + Direction(a + kNotchHalfAngle) * m_radius;

    if (SLineVertex* out = lines->BeginPrimitives(kTriangleVertices, kUIDrawLayer, line_render::kTopologyTriangles,
                                                  nullptr, nullptr, line_render::kBlendAlphaColour, 0.0f, nullptr))
    {
        // With n = kRingPoints, the ring takes 6(n - 1) vertices, the square 6, the marker 3(n -
        // 1) and the notch 6. kTriangleVertices must equal their sum, 9(n - 1) + 12.
        CBatchWriter w(out, kTriangleVertices, screenHeight, lines->alphaScale);
        for (int32_t i = 1; i < kRingPoints; ++i)
        {
            const SRingPoint& p0 = m_ring[i - 1];
            const SRingPoint& p1 = m_ring[i];
            w.Put(c + p0.direction * m_outerRadius, p0.colour);
            w.Put(c + p1.direction * m_outerRadius, p1.colour);
            w.Put(c + p0.direction * m_innerRadius, p0.colour);
            w.Put(c + p1.direction * m_outerRadius, p1.colour);
            w.Put(c + p1.direction * m_innerRadius, p1.colour);
            w.Put(c + p0.direction * m_innerRadius, p0.colour);
        }
        const Vec2 corners[4] = {
            c + Direction(a) * m_squareRadius, c + Direction(a + 0.25f * kFullTurn) * m_squareRadius,
            c + Direction(a + 0.5f * kFullTurn) * m_squareRadius, c + Direction(a + 0.75f * kFullTurn) * m_squareRadius};
        // Saturation drops from the first corner to the second and lightness from the second to
        // the third, as in the marker's formula. Another order would make the shade under the
        // marker differ from the one picked.
        const uint32_t cornerColours[4] = {full, HslToArgb(m_hue, 0.0f, 1.0f), HslToArgb(m_hue, 0.0f, 0.0f),
                                           HslToArgb(m_hue, 1.0f, 0.0f)};
        for (int32_t i : {0, 1, 2, 0, 2, 3})
            w.Put(corners[i], cornerColours[i]);
        const uint32_t markerFill = colour | 0xFF000000u;
        for (int32_t i = 1; i < kRingPoints; ++i)
        {
            w.Put(marker, markerFill);
            w.Put(marker + m_ring[i - 1].direction * m_markerRadius, markerFill);
            w.Put(marker + m_ring[i].direction * m_markerRadius, markerFill);
        }
        w.Put(notchInnerA, full);
        w.Put(notchOuterA, full);
        w.Put(notchInnerB, full);
        w.Put(notchInnerB, full);
        w.Put(notchOuterA, full);
        w.Put(notchOuterB, full);
        assert(w.Full());
        lines->EndPrimitives();
    }
    if (SLineVertex* out = lines->BeginPrimitives(kLineVertices, kUIDrawLayer, line_render::kTopologyLines, nullptr,
                                                  nullptr, line_render::kBlendAlphaColour, 0.0f, nullptr))
    {
        // Four notch edges and n - 1 marker edges take two vertices each, so kLineVertices must be
        // 2(n - 1) + 8.
        CBatchWriter w(out, kLineVertices, screenHeight, lines->alphaScale);
        const Vec2 outline[5] = {notchInnerA, notchOuterA, notchOuterB, notchInnerB, notchInnerA};
        for (int32_t i = 1; i < 5; ++i)
        {
            w.Put(outline[i - 1], 0xFF000000u);
            w.Put(outline[i], 0xFF000000u);
        }
        const uint32_t ring = m_lightness <= 0.6f ? 0xFFFFFFFFu : 0xFF000000u;
        for (int32_t i = 1; i < kRingPoints; ++i)
        {
            w.Put(marker + m_ring[i - 1].direction * m_markerRadius, ring);
            w.Put(marker + m_ring[i].direction * m_markerRadius, ring);
        }
        assert(w.Full());
        lines->EndPrimitives();
    }
}

void CUIControlColorCircle::PickHue(const Vec2& d)
{
    // The angle of d in the circle's convention, as a share of a full turn.
    const float turns = std::atan2(d.x, d.y) / kFullTurn + 1.0f;
    // atan2 gives -0.5 to 0.5 of a turn; adding 1 and dropping the whole part brings it into 0 to
    // 1. For d = (-10, 0) that is -0.25, then 0.75.
    m_hue = turns - std::floor(turns);
}

void CUIControlColorCircle::PickShade(const Vec2& d)
{
    const float psi = m_hue * kFullTurn - kQuarterPi;
    const float k = ShadeScale();
    // This is Render's turn run backwards: the centre gives 0.5 for both shares, and a point
    // outside the square is clamped to its edge.
    m_lightness = Clamp01((d.x * std::cos(psi) - d.y * std::sin(psi)) / k + 0.5f);
    m_saturation = Clamp01((d.x * std::sin(psi) + d.y * std::cos(psi)) / k + 0.5f);
}

void CUIControlColorCircle::StorePick()
{
    const uint32_t alpha = GetColour() & 0xFF000000u;
    const uint32_t colour = (HslToArgb(m_hue, m_saturation, m_lightness) & 0x00FFFFFFu) | alpha;
    if (m_uint != nullptr)
        *m_uint = colour;
    // Render then finds no change and keeps the exact shares, so dragging through black does not
    // lose the hue to the rounded packed colour.
    m_lastColour = colour;
    OnValueChanged();
}

bool CUIControlColorCircle::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    if (IsDisabled())
        return false;
    m_dragMode = 0;
    if (!down)
        return true;
    const Vec2 d = position - m_centreOffset;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    // With a radius of 80 the ring answers from 60 to 76 and the square up to 55 from the centre;
    // a press between the two or outside the ring picks nothing.
    if (distance >= m_innerRadius && distance <= m_outerRadius)
    {
        PickHue(d);
        StorePick();
        m_dragMode = 1;
    }
    else if (distance <= m_squareRadius + m_markerRadius)
    {
        PickShade(d);
        StorePick();
        m_dragMode = 2;
    }
    return true;
}

bool CUIControlColorCircle::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    CUIControl::OnMouseMove(position, movement);
    if (m_dragMode == 0)
        return true;
    const Vec2 d = position - m_centreOffset;
    // The distance is not tested again, so a drag goes on in the mode of its press even when the
    // pointer leaves the ring or the square.
    if (m_dragMode == 1)
        PickHue(d);
    else
        PickShade(d);
    StorePick();
    return true;
}
