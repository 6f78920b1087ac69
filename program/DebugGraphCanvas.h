#pragma once
// A graph canvas on the screen for the developer's graph view: the graph's
// items drawn by their own Draw (CGraph::DrawItems) into a panel of the
// screen, the graph's editor coordinates fitted into it. 2D primitives go
// through the drawer's overlay list, captions through the font manager.
//
// Main thread, while the frame's lists are filled.

#include "core/Vec2.h"
#include "scene/graph/GraphCanvas.h"

class CFontManager;
class CGraph;
class CLineRender;

class CDebugGraphCanvas : public IGraphCanvas
{
public:
    // fonts may be null (captions are then measured as empty and not
    // drawn). Neither is owned.
    CDebugGraphCanvas(CLineRender& drawer, CFontManager* fonts) : m_drawer(drawer), m_fonts(fonts) {}

    // Draws the graph's items fitted into the panel panelMin .. panelMax
    // (screen pixels) over a dark backdrop; answers the items drawn.
    uint32_t DrawGraph(const CGraph& graph, const Vec2& panelMin, const Vec2& panelMax);

    float GetZoom() const override { return m_zoom; }
    float MeasureText(const String& text) const override;
    void FillRect(const Vec2& min, const Vec2& max, uint32_t colour) override;
    void DrawRect(const Vec2& min, const Vec2& max, uint32_t colour) override;
    void DrawLine(const Vec2& from, const Vec2& to, uint32_t colour) override;
    void DrawCurve(const Vec2& from, const Vec2& to, const Vec2& fromTangent, const Vec2& toTangent, uint32_t steps,
                   float arrowAt, const Vec2& arrowSize, uint32_t colour) override;
    void DrawArrowHead(const Vec2& position, const Vec2& direction, const Vec2& size, uint32_t colour) override;
    void FillCircle(const Vec2& centre, float radius, uint32_t colour) override;
    void DrawCircle(const Vec2& centre, float radius, uint32_t colour) override;
    void DrawText(const String& text, const Vec2& position, float scale, uint32_t colour) override;

private:
    Vec2 ToScreen(const Vec2& point) const { return m_origin + (point - m_graphOrigin) * m_zoom; }

    CLineRender& m_drawer;
    CFontManager* m_fonts;
    float m_zoom = 1.0f;
    Vec2 m_origin;
    Vec2 m_graphOrigin;
};
