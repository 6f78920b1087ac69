#pragma once
// A graph canvas on a board hung in the world, for the developer's graph
// view: the graph's items drawn by their own Draw (CGraph::DrawItems) onto
// a rectangle of the level, the graph's editor coordinates fitted into it
// (canvas x along the board's right axis, canvas y down its down axis). It
// draws in the world rather than over the screen so that it stands in the
// pictures the program writes, which leave the screen's overlay out.
// Shapes go into the drawer's translucent list, each a little nearer the
// board's front than the one before, so the items' drawing order (a
// block's fill under its frame and caption, connections over blocks) holds
// whatever the sorting; circles are filled sectors of the drawer's solid
// shapes. Captions go through the font manager at their projected place.
//
// Main thread, while the frame's lists are filled.

#include "core/Vec2.h"
#include "core/Vec3.h"
#include "scene/graph/GraphCanvas.h"

class CFontManager;
class CGraph;
class CLineRender;

// The board: its top-left corner, unit axes to its right and down its face,
// its size in metres; its front (down x right) faces the viewer.
struct SGraphBoard
{
    Vec3 corner;
    Vec3 right;
    Vec3 down;
    Vec2 size;
};

class CDebugGraphCanvas : public IGraphCanvas
{
public:
    // fonts may be null (captions are then measured as empty and not
    // drawn). Neither is owned.
    CDebugGraphCanvas(CLineRender& drawer, CFontManager* fonts) : m_drawer(drawer), m_fonts(fonts) {}

    // Draws the graph's visible items fitted into the board over a dark
    // backdrop; answers the items drawn (none: nothing is drawn).
    uint32_t DrawGraph(const CGraph& graph, const SGraphBoard& board);

    // The items' own scale: the board's fitting is this canvas's business,
    // so they draw as at the editor's natural zoom.
    float GetZoom() const override { return 1.0f; }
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
    // The canvas point on the board, raised by the shapes drawn so far.
    Vec3 ToWorld(const Vec2& point) const;
    // A canvas direction on the board (no offset).
    Vec3 Along(const Vec2& direction) const;
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint32_t colour);
    void Next() { ++m_layer; }

    CLineRender& m_drawer;
    CFontManager* m_fonts;
    SGraphBoard m_board;
    Vec3 m_front;
    // Metres per canvas unit.
    float m_zoom = 1.0f;
    // Board position of the graph's canvas origin, in metres.
    Vec2 m_offset;
    Vec2 m_graphOrigin;
    uint32_t m_layer = 0;
};
