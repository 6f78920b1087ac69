/*
 * Draws the editor from back to front: centre lines and plot frame, the curve, the numbered point
 * boxes, and last the Bezier handles. Render also supplies the geometry the input code depends on,
 * since it stores position and size and renews the pixel offsets that hit testing compares with.
 * Offsets count from the plot's corner, so drawing adds the control's position and the margins to
 * them.
 */
#include "ui/editor/UIControlSimpleCurveEditor.h"

#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"
#include "ui/controls/ControlDraw.h"

#include <string>

namespace
{
// Samples of one Bezier segment: t from 0 in steps of 0.025 while below 1.
constexpr float kBezierStep = 0.025f;

Vec2 Bezier(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d, float t)
{
    // The four weights add up to 1, with a at t = 0 and d at t = 1; halfway they are 0.125, 0.375,
    // 0.375 and 0.125.
    const float u = 1.0f - t;
    return a * (u * u * u) + b * (3.0f * u * u * t) + c * (3.0f * u * t * t) + d * (t * t * t);
}
} // namespace

void CUIControlSimpleCurveEditor::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::SetSize(size);
    CUIControl::Render(position, size, clip);
    // Stored before UpdateOffsets, which computes from m_lastSize, and ahead of the return below,
    // so that mouse input works on current geometry even when there is no line renderer.
    m_lastPosition = position;
    m_lastSize = size;
    UpdateOffsets();
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    if (lines == nullptr)
        return;
    const float screenHeight = forms->GetScreenHeight();
    // The polyline and text calls take converted screen points, while the UI line and outline
    // helpers take UI coordinates directly.
    auto screen = [&](const Vec2& p) { return UIPointToScreen(p, false, screenHeight); };
    static const String inside(SkinColourNames.Of(ESkinColourName::WindowInside)),
        primary(SkinColourNames.Of(ESkinColourName::Primary)), readOnly(SkinColourNames.Of(ESkinColourName::PrimaryRO));

    const uint32_t axis = AdjustLightness(GetSkinColor(inside), 0.1f);
    DrawUILine(axis, Vec2(position.x + size.x * 0.5f, position.y + 1.0f),
               Vec2(position.x + size.x * 0.5f, position.y + size.y));
    DrawUILine(axis, Vec2(position.x + 1.0f, position.y + size.y * 0.5f),
               Vec2(position.x + size.x, position.y + size.y * 0.5f));
    OutlineUIRect(axis, position + m_margins, position + size - m_margins);

    // The curve: polylines through the points and the Bezier samples, cut
    // after every point with the break flag.
    const uint32_t curveColour = ApplyTransparency(GetSkinColor(readOnly));
    const Vec2 origin = position + m_margins;
    TDynArray<Vec2> run;
    const uint32_t count = m_points.Count();
    for (uint32_t i = 0; i < count; ++i)
    {
        const SPoint& point = m_points[i];
        // A plain point adds just itself, and the polyline joins it to its successor by a straight
        // line. The last point has no successor to curve towards, whatever its flag says.
        if (!point.bezier || i + 1 == count)
            run.PushBack(screen(origin + point.screenOffset));
        else if (!point.isBreak)
        {
            const SPoint& next = m_points[i + 1];
            const Vec2 a = origin + point.screenOffset;
            // The control points use the full handle length, not the shortened one on display: a
            // handle of 0.3 bends the curve from 0.3 away, while its box is drawn at 0.2.
            const Vec2 b = origin + OffsetOf(point.position + point.handleOut);
            const Vec2 c = origin + OffsetOf(next.position + next.handleIn);
            const Vec2 d = origin + next.screenOffset;
            for (float t = 0.0f; t < 1.0f; t += kBezierStep)
                run.PushBack(screen(Bezier(a, b, c, d, t)));
            // The sampling stops short of t = 1, so the exact end point is added to close the gap.
            run.PushBack(screen(d));
        }
        // With four plain points and the flag on point 1, the runs are 0 to 1 and 2 to 3. A run of
        // a single point has no line to draw.
        if (point.isBreak)
        {
            if (run.Count() > 1)
                lines->DrawPolyline2D(curveColour, run.Data(), run.Count(), false);
            run.Clear();
        }
    }
    lines->DrawPolyline2D(curveColour, run.Data(), run.Count(), false);

    CFontManager* fonts = forms->GetDrawing().fonts;
    const String font = GetSkinFontName();
    const uint32_t selectedColour = ApplyTransparency(GetSkinColor(primary));
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vec2 at = origin + m_points[i].screenOffset;
        const uint32_t colour = m_selection.Contains(int32_t(i)) ? selectedColour : curveColour;
        OutlineUIRect(colour, at - m_pointHalfSize, at + m_pointHalfSize);
        // The label is the zero-based index into m_points, the same number the selection holds, so
        // it changes when points are inserted or removed before it.
        if (fonts != nullptr)
            fonts->DrawText(screen(at + m_pointHalfSize), colour, std::to_string(i).c_str(), font, 1, kUIDrawLayer);
    }

    // Scales the alpha in the top byte by the skin transparency once more, rounded to the nearest
    // integer, so that handles of unselected points stand back: alpha 200 at transparency 0.5
    // becomes 100.
    const uint32_t dim = WithAlpha(curveColour, int32_t(float(curveColour >> 24) * GetSkinTransparency() + 0.5f));
    for (uint32_t i = 0; i < count; ++i)
    {
        const SPoint& point = m_points[i];
        const bool selected = m_selection.Contains(int32_t(i));
        const Vec2 at = origin + point.screenOffset;
        // Uses the shortened offsets from UpdateOffsets, the same ones the mouse code tests, so a
        // handle is grabbed where it is seen.
        auto handle = [&](const Vec2& offset) {
            DrawUILine(selected ? curveColour : dim, at, at + offset);
            OutlineUIRect(selected ? selectedColour : dim, at + offset - m_handleHalfSize,
                          at + offset + m_handleHalfSize);
        };
        // The incoming handle belongs to the segment of the previous point, so that point's flag
        // decides, not this one's.
        if (i > 0 && m_points[i - 1].bezier)
            handle(point.handleInOffset);
        if (point.bezier && i + 1 < count)
            handle(point.handleOutOffset);
    }
}
