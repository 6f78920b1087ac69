#include "program/DebugGraphCanvas.h"

#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "scene/graph/Graph.h"
#include "scene/graph/GraphItem.h"

#include <algorithm>

namespace
{
const char* const kFont = "generic";
constexpr uint32_t kBackdrop = 0xB0202428;
// Room around the item positions for the blocks' and circles' extent, in
// graph units.
constexpr float kMargin = 80.0f;
} // namespace

uint32_t CDebugGraphCanvas::DrawGraph(const CGraph& graph, const Vec2& panelMin, const Vec2& panelMax)
{
    Vec2 low(0.0f, 0.0f), high(0.0f, 0.0f);
    bool any = false;
    uint32_t items = 0;
    for (const TDynArray<CGraphItem*>* list : {&graph.GetBlocks(), &graph.GetConnections()})
        for (const CGraphItem* item : *list)
        {
            if (!item->IsVisible())
                continue;
            const Vec2& p = item->m_editorPos;
            low = any ? Vec2(std::min(low.x, p.x), std::min(low.y, p.y)) : p;
            high = any ? Vec2(std::max(high.x, p.x), std::max(high.y, p.y)) : p;
            any = true;
            ++items;
        }
    if (!any)
        return 0;
    low -= Vec2(kMargin, kMargin);
    high += Vec2(kMargin, kMargin);
    const Vec2 panel = panelMax - panelMin;
    // Never larger than the editor shows it, so captions stay readable.
    m_zoom = std::min({panel.x / (high.x - low.x), panel.y / (high.y - low.y), 1.0f});
    // Centred in the panel.
    m_graphOrigin = low;
    m_origin = panelMin + (panel - (high - low) * m_zoom) * 0.5f;
    m_drawer.FillRect2D(kBackdrop, panelMin, panelMax, line_render::kList2D);
    graph.DrawItems(*this);
    return items;
}

float CDebugGraphCanvas::MeasureText(const String& text) const
{
    return m_fonts != nullptr ? m_fonts->MeasureText(text.GetText(), String(kFont)) : 0.0f;
}

void CDebugGraphCanvas::FillRect(const Vec2& min, const Vec2& max, uint32_t colour)
{
    m_drawer.FillRect2D(colour, ToScreen(min), ToScreen(max), line_render::kList2D);
}

void CDebugGraphCanvas::DrawRect(const Vec2& min, const Vec2& max, uint32_t colour)
{
    m_drawer.DrawRect2D(colour, ToScreen(min), ToScreen(max), line_render::kList2D);
}

void CDebugGraphCanvas::DrawLine(const Vec2& from, const Vec2& to, uint32_t colour)
{
    m_drawer.DrawLine2D(colour, ToScreen(from), ToScreen(to), line_render::kList2D);
}

void CDebugGraphCanvas::DrawCurve(const Vec2& from, const Vec2& to, const Vec2& fromTangent, const Vec2& toTangent,
                                  uint32_t steps, float arrowAt, const Vec2& arrowSize, uint32_t colour)
{
    m_drawer.DrawHermite2D(colour, ToScreen(from), ToScreen(to), fromTangent * m_zoom, toTangent * m_zoom, steps,
                           arrowAt, arrowSize * m_zoom);
}

void CDebugGraphCanvas::DrawArrowHead(const Vec2& position, const Vec2& direction, const Vec2& size, uint32_t colour)
{
    m_drawer.DrawArrowHead2D(colour, ToScreen(position), direction, size * m_zoom);
}

void CDebugGraphCanvas::FillCircle(const Vec2& centre, float radius, uint32_t colour)
{
    const Vec2 c = ToScreen(centre);
    m_drawer.FillCircle2D(colour, Vec3(c.x, c.y, 0.0f), radius * m_zoom);
}

void CDebugGraphCanvas::DrawCircle(const Vec2& centre, float radius, uint32_t colour)
{
    const Vec2 c = ToScreen(centre);
    m_drawer.DrawCircle3D(colour, Vec3(c.x, c.y, 0.0f), radius * m_zoom);
}

void CDebugGraphCanvas::DrawText(const String& text, const Vec2& position, float scale, uint32_t colour)
{
    // The overlay's text layer, over the panel's shapes.
    constexpr int kTextLayer = 41;
    if (m_fonts != nullptr)
        m_fonts->DrawText(ToScreen(position), colour, text.GetText(), String(kFont), 0, kTextLayer, scale);
}
