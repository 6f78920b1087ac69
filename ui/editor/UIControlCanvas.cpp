/*
 * Turns canvas coordinates into drawer coordinates and draws boxes, circles, lines, curves and
 * texts with them through the current forms manager's line and font renderers. Render stores the
 * control's position, size and screen height, works out the visible region, then calls
 * OnDrawContent under a clip rectangle. The primitives go through CanvasToScreen, which reads that
 * stored state with the zoom and offset, so a call made outside Render uses the placement of the
 * latest draw. Boxes and texts are tested against the region first; circles, lines and curves are
 * not.
 */
#include "ui/editor/UIControlCanvas.h"

#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"

#include <algorithm>

namespace
{
// Looked up anew for each call rather than kept, so nothing goes stale when the forms manager
// changes. Null without a manager, and the primitives then draw nothing.
CLineRender* Lines()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetDrawing().lines : nullptr;
}

CFontManager* Fonts()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetDrawing().fonts : nullptr;
}
} // namespace

CUIControlCanvas::CUIControlCanvas() : CUIControl(CONTROL_VALUE_NONE)
{
    m_background = GetSkinColor(String("Focus"));
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    // Without a forms manager the height stays 0 until a Render finds one.
    m_screenHeight = forms != nullptr ? forms->GetScreenHeight() : 0.0f;
}

const String& CUIControlCanvas::GetControlType() const
{
    return control_type::Canvas();
}

void CUIControlCanvas::SetZoom(float zoom)
{
    // Before the first Render m_lastSize is (1, 1), so the point held in place is then (0.5, 0.5).
    SetZoomAt(zoom, m_lastSize * 0.5f);
}

void CUIControlCanvas::SetZoomAt(float zoom, const Vec2& point)
{
    // ScreenToCanvas(point) must give the same result before and after, so the offset takes up the
    // change in point / zoom. Zoom 1 to 2 at x = 100 with offset 0: a = 0.5, the offset becomes
    // -50, and 100 / 2 + 50 is still 100. Neither zoom may be 0, as both are divisors.
    const float a = 1.0f / m_zoom - 1.0f / zoom;
    m_zoom = zoom;
    m_offset = m_offset - point * a;
}

Vec2 CUIControlCanvas::ScreenToCanvas(const Vec2& point) const
{
    // The inverse of the zoom and offset part of CanvasToScreen; the control's position is not
    // taken off here, so the caller passes a point already relative to the control.
    return point * (1.0f / m_zoom) - m_offset;
}

Vec2 CUIControlCanvas::CanvasToScreen(const Vec2& point) const
{
    return UIPointToScreen((point + m_offset) * m_zoom + m_lastPosition, false, m_screenHeight);
}

Vec2 CUIControlCanvas::VectorToScreen(const Vec2& vector) const
{
    // A direction or tangent has no place, so offset and position stay out; y is negated by hand
    // because UIPointToScreen is not involved.
    return Vec2(m_zoom * vector.x, -(m_zoom * vector.y));
}

Vec2 CUIControlCanvas::MeasureText(const char* text)
{
    CFontManager* fonts = Fonts();
    if (fonts == nullptr)
        return Vec2();
    const String font = GetSkinFontName();
    return Vec2(fonts->MeasureText(text, font), fonts->GetLineHeight(font));
}

float CUIControlCanvas::MeasureText(const String& text) const
{
    // The cast reaches the non-const overload, which writes no member itself. The width is
    // unscaled; a caller that draws zoomed text multiplies it.
    return const_cast<CUIControlCanvas*>(this)->MeasureText(text.GetText()).x;
}

bool CUIControlCanvas::IsInRegion(const Vec2& point) const
{
    // The flag has to be tested as well: an empty region is stored as 0, 0, 0, 0, which would
    // still contain the point (0, 0).
    return !m_regionEmpty && point.x >= float(m_region[0]) && point.y >= float(m_region[1]) &&
           point.x <= float(m_region[2]) && point.y <= float(m_region[3]);
}

void CUIControlCanvas::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIControl::Render(position, size, clip);
    // Stored before any drawing, since CanvasToScreen places the content of this same frame with
    // them.
    m_lastPosition = position;
    m_lastSize = size;
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        m_screenHeight = forms->GetScreenHeight();
    int32_t x0 = int32_t(position.x), y0 = int32_t(position.y);
    // The last pixel inside, hence the - 1: position 10 and width 100 cover 10 to 109. A zero or
    // negative size puts the ends the wrong way round, which the swaps below put right.
    int32_t x1 = int32_t(position.x + size.x) - 1, y1 = int32_t(position.y + size.y) - 1;
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    m_regionEmpty = false;
    // A clip of four zeros means no clip; any other is intersected with the control's rectangle.
    if (clip.x != 0.0f || clip.y != 0.0f || clip.z != 0.0f || clip.w != 0.0f)
    {
        x0 = std::max(x0, int32_t(clip.x));
        y0 = std::max(y0, int32_t(clip.y));
        x1 = std::min(x1, int32_t(clip.z));
        y1 = std::min(y1, int32_t(clip.w));
        if (x1 < x0 || y1 < y0)
        {
            x0 = y0 = x1 = y1 = 0;
            m_regionEmpty = true;
        }
    }
    const Vec2 a = UIPointToScreen(Vec2(float(x0), float(y0)), false);
    const Vec2 b = UIPointToScreen(Vec2(float(x1), float(y1)), false);
    // The region is kept in drawer coordinates, where y is flipped, so the upper UI corner has the
    // larger y and minimum and maximum are sorted out again.
    m_region[0] = int32_t(std::min(a.x, b.x));
    m_region[1] = int32_t(std::min(a.y, b.y));
    m_region[2] = int32_t(std::max(a.x, b.x));
    m_region[3] = int32_t(std::max(a.y, b.y));

    CLineRender* lines = Lines();
    // The region is already up to date here, but OnDrawContent is not called without a line
    // renderer.
    if (lines == nullptr)
        return;
    lines->FillRect2D(m_background, UIPointToScreen(position, false), UIPointToScreen(position + size, false),
                      kUIDrawLayer);
    // The clip rectangle takes the UI pixels from above, not the flipped m_region. It is taken off
    // after the content, as the line renderer is shared with other drawing.
    const SLineClipRect rect{x0, y0, x1, y1};
    lines->SetClipRect(&rect);
    OnDrawContent();
    lines->SetClipRect(nullptr);
}

void CUIControlCanvas::DrawBox(uint32_t fill, uint32_t outline, const Vec2& corner, const Vec2& opposite)
{
    CLineRender* lines = Lines();
    if (lines == nullptr)
        return;
    // After the flip, a and b are opposite corners in no fixed order; the test takes all four
    // corners, so the order does not matter.
    const Vec2 a = CanvasToScreen(corner), b = CanvasToScreen(opposite);
    if (!IsInRegion(a) && !IsInRegion(b) && !IsInRegion(Vec2(a.x, b.y)) && !IsInRegion(Vec2(b.x, a.y)))
        return;
    lines->FillRect2D(fill, a, b, kUIDrawLayer);
    lines->DrawRect2D(outline, a, b, kUIDrawLayer);
}

void CUIControlCanvas::FillRect(const Vec2& min, const Vec2& max, uint32_t colour)
{
    CLineRender* lines = Lines();
    const Vec2 a = CanvasToScreen(min), b = CanvasToScreen(max);
    if (lines != nullptr &&
        (IsInRegion(a) || IsInRegion(b) || IsInRegion(Vec2(a.x, b.y)) || IsInRegion(Vec2(b.x, a.y))))
        lines->FillRect2D(colour, a, b, kUIDrawLayer);
}

void CUIControlCanvas::DrawRect(const Vec2& min, const Vec2& max, uint32_t colour)
{
    CLineRender* lines = Lines();
    const Vec2 a = CanvasToScreen(min), b = CanvasToScreen(max);
    if (lines != nullptr &&
        (IsInRegion(a) || IsInRegion(b) || IsInRegion(Vec2(a.x, b.y)) || IsInRegion(Vec2(b.x, a.y))))
        lines->DrawRect2D(colour, a, b, kUIDrawLayer);
}

void CUIControlCanvas::DrawCircle(uint32_t fill, uint32_t outline, const Vec2& centre, float radius)
{
    FillCircle(centre, radius, fill);
    DrawCircle(centre, radius, outline);
}

void CUIControlCanvas::FillCircle(const Vec2& centre, float radius, uint32_t colour)
{
    if (CLineRender* lines = Lines())
    {
        // Only the centre takes the full mapping; the radius is a length and just scales with the
        // zoom. There is no region test for circles.
        const Vec2 c = CanvasToScreen(centre);
        lines->FillCircle2D(colour, Vec3(c.x, c.y, 0.0f), radius * m_zoom);
    }
}

void CUIControlCanvas::DrawCircle(const Vec2& centre, float radius, uint32_t colour)
{
    if (CLineRender* lines = Lines())
    {
        const Vec2 c = CanvasToScreen(centre);
        lines->DrawCircle3D(colour, Vec3(c.x, c.y, 0.0f), radius * m_zoom);
    }
}

void CUIControlCanvas::DrawLine(uint32_t colour, const Vec2& from, const Vec2& to)
{
    if (CLineRender* lines = Lines())
        lines->DrawLine2D(colour, CanvasToScreen(from), CanvasToScreen(to), kUIDrawLayer);
}

void CUIControlCanvas::DrawBezier(uint32_t colour, const Vec2 (&control)[4], uint32_t points, float arrowAt,
                                  const Vec2& arrowSize)
{
    if (CLineRender* lines = Lines())
        lines->DrawCubic2D(colour, CanvasToScreen(control[0]), CanvasToScreen(control[1]), CanvasToScreen(control[2]),
                           CanvasToScreen(control[3]), points, arrowAt, arrowSize * m_zoom);
}

void CUIControlCanvas::DrawCurve(uint32_t colour, const Vec2& from, const Vec2& to, const Vec2& fromTangent,
                                 const Vec2& toTangent, uint32_t points, float arrowAt, const Vec2& arrowSize)
{
    if (CLineRender* lines = Lines())
        lines->DrawHermite2D(colour, CanvasToScreen(from), CanvasToScreen(to), VectorToScreen(fromTangent),
                             VectorToScreen(toTangent), points, arrowAt, arrowSize * m_zoom);
}

void CUIControlCanvas::DrawArrowHead(uint32_t colour, const Vec2& tip, const Vec2& direction, const Vec2& size)
{
    if (CLineRender* lines = Lines())
        lines->DrawArrowHead2D(colour, CanvasToScreen(tip), VectorToScreen(direction), size * m_zoom);
}

void CUIControlCanvas::DrawText(uint32_t colour, const char* text, const Vec2& position, bool scaleWithZoom)
{
    DrawTextAt(colour, text, position, scaleWithZoom ? m_zoom : 1.0f);
}

void CUIControlCanvas::DrawText(const String& text, const Vec2& position, float scale, uint32_t colour)
{
    // The scale is used as given and the zoom is not applied to it, so a graph item that wants
    // text to follow the zoom multiplies by GetZoom() itself.
    DrawTextAt(colour, text.GetText(), position, scale);
}

void CUIControlCanvas::DrawTextAt(uint32_t colour, const char* text, const Vec2& position, float scale)
{
    CFontManager* fonts = Fonts();
    if (fonts == nullptr)
        return;
    const Vec2 start = CanvasToScreen(position);
    // The text's far corner, unscaled: a text that starts left of or above
    // the region may still reach into it.
    const Vec2 extent = MeasureText(text);
    // The height is subtracted because the drawer's y points up while the text runs down from its
    // start. The text is skipped when neither of these two corners is in the region.
    if (!IsInRegion(start) && !IsInRegion(Vec2(start.x + extent.x, start.y - extent.y)))
        return;
    fonts->DrawText(start, colour, text, GetSkinFontName(), 1, kUIDrawLayer, scale);
}
