/*
 * Draws and hit-tests graph items in canvas coordinates around their editorPos, which is the
 * centre of a block's rectangle and of a connection's circle. Drawing and hit-testing share the
 * same size constants and, for blocks, the same caption-based width, so the area that reacts is
 * the area that is drawn. A connection's place is a stored value of its own: moving an end block
 * does not change it until UpdatePosition is called.
 */
#include "scene/graph/GraphItem.h"

#include "scene/graph/GraphCanvas.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kBlockHalfHeight = 20.0f;
constexpr float kConnectionRadius = 20.0f;
constexpr uint32_t kSelectedColour = 0xFFFFFFFF;
constexpr uint32_t kBorderColour = 0xFFA0A0A0;
constexpr uint32_t kLineColour = 0xFF000000;
} // namespace

void CGraphItem::DeclareItemProperties(CClassDescription& description, const CRTTIRegistry& registry,
                                       const CGraphItem& probe)
{
    description.Declare(registry, "editorPos", FieldOffset(probe, &probe.m_editorPos), "Vec2",
                        PROPERTY_FLAG_POSITION);
}

// Half the caption's width plus a margin of 5, but at least 30: a caption 40 units wide gives 25
// and so 30, one 80 wide gives 45.
float CGraphBlock::HalfWidth(IGraphCanvas& canvas, const String& caption) const
{
    return std::max(30.0f, canvas.MeasureText(caption) * 0.5f + 5.0f);
}

void CGraphBlock::Draw(IGraphCanvas& canvas) const
{
    const String caption = GetCaption();
    const float width = canvas.MeasureText(caption);
    const float hw = HalfWidth(canvas, caption);
    const uint32_t border = IsSelected() ? kSelectedColour : kBorderColour;
    const Vec2 min(m_editorPos.x - hw, m_editorPos.y - kBlockHalfHeight);
    const Vec2 max(m_editorPos.x + hw, m_editorPos.y + kBlockHalfHeight);
    canvas.FillRect(min, max, GetColor());
    canvas.DrawRect(min, max, border);
    // Centred by the text's own width, since hw includes the margin or the minimum.
    canvas.DrawText(caption, Vec2(m_editorPos.x - width * 0.5f, m_editorPos.y - kBlockHalfHeight + 5.0f),
                    canvas.GetZoom(), border);
}

bool CGraphBlock::HitTest(IGraphCanvas& canvas, const Vec2& point) const
{
    const float hw = HalfWidth(canvas, GetCaption());
    return m_editorPos.x - hw <= point.x && point.x <= m_editorPos.x + hw &&
           m_editorPos.y - kBlockHalfHeight <= point.y && point.y <= m_editorPos.y + kBlockHalfHeight;
}

void CGraphConnection::Draw(IGraphCanvas& canvas) const
{
    // Dividing by the zoom shrinks the arrow in canvas units as the view is enlarged: zoom 2 gives
    // 3 by 5. The floor of 0.125 prevents a division by zero and caps the arrow at 48 by 80.
    const float s = 1.0f / std::max(canvas.GetZoom(), 0.125f);
    const Vec2 arrow(6.0f * s, 10.0f * s);
    const uint32_t line = IsSelected() ? kSelectedColour : kLineColour;
    const uint32_t outline = IsSelected() ? kSelectedColour : kBorderColour;
    if (m_from != nullptr && m_to != nullptr)
    {
        const Vec2 d = m_to->m_editorPos - m_from->m_editorPos;
        // The two curves meet at the connection's position with the same tangent d, so the line
        // bends through it without a kink.
        canvas.DrawCurve(m_from->m_editorPos, m_editorPos, Vec2(0.0f, 0.0f), d, 32, -1.0f, arrow, line);
        canvas.DrawCurve(m_editorPos, m_to->m_editorPos, d, Vec2(0.0f, 0.0f), 32, 0.3f, arrow, line);
    }
    else if (m_from != nullptr || m_to != nullptr)
    {
        // One end: a straight line to it, the arrow pointing from the
        // from-side to the to-side.
        const Vec2 start = m_from != nullptr ? m_from->m_editorPos : m_editorPos;
        const Vec2 end = m_from != nullptr ? m_editorPos : m_to->m_editorPos;
        canvas.DrawLine(start, end, line);
        Vec2 direction = end - start;
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        // Ends at the same point keep a zero direction instead of dividing by zero.
        if (length > 1e-7f)
            direction = direction / length;
        canvas.DrawArrowHead((start + end) * 0.5f, direction, arrow, line);
    }
    // Painted after the lines, so the disc covers the parts that run to its centre.
    canvas.FillCircle(m_editorPos, kConnectionRadius, GetColor());
    canvas.DrawCircle(m_editorPos, kConnectionRadius, outline);
    const String caption = GetCaption();
    const float width = canvas.MeasureText(caption);
    canvas.DrawText(caption, Vec2(m_editorPos.x - width * 0.5f, m_editorPos.y - 5.0f), canvas.GetZoom(), outline);
}

bool CGraphConnection::HitTest(IGraphCanvas& canvas, const Vec2& point) const
{
    (void)canvas;
    const Vec2 d = point - m_editorPos;
    return d.x * d.x + d.y * d.y <= kConnectionRadius * kConnectionRadius;
}

// Ends at (0, 0) and (100, 40) give (50, 20); a position set through Move is overwritten.
void CGraphConnection::UpdatePosition()
{
    m_editorPos = (m_from->m_editorPos + m_to->m_editorPos) * 0.5f;
}
