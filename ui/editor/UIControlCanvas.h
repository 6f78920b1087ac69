#pragma once

// CUIControlCanvas: a zoomable, pannable drawing surface. It clips to its
// rectangle, clears it in the skin's "Focus" colour (taken when it is made)
// and lets a derived class draw in canvas coordinates (OnDrawContent) through
// the primitives below, which the node-graph items also reach through
// IGraphCanvas.
//
// A canvas point c shows at the UI point (c + view offset) * zoom + the
// control's position; a canvas vector v (a tangent, a size) becomes the
// drawer vector (zoom * v.x, -(zoom * v.y)), the drawer's y pointing up.
// Boxes and texts wholly outside the part of the control that the clip
// leaves visible are skipped (a box counts as outside when none of its
// corners is inside, so one enclosing the whole region is skipped too);
// everything else is left to the clip rectangle. Main thread only.

#include "scene/graph/GraphCanvas.h"
#include "ui/controls/UIControl.h"

class CUIControlCanvas : public CUIControl, public IGraphCanvas
{
public:
    CUIControlCanvas();

    const char* GetClassName() const override { return "CUIControlCanvas"; }
    const String& GetControlType() const override;
    // Draws the content, clipped to the control; nothing here.
    virtual void OnDrawContent() {}

    // New zoom keeping the canvas point at the control's centre in place.
    void SetZoom(float zoom);
    // New zoom keeping the canvas point under point (control coordinates)
    // in place.
    void SetZoomAt(float zoom, const Vec2& point);
    // A point relative to the control as a canvas point.
    Vec2 ScreenToCanvas(const Vec2& point) const;
    // A canvas point as a drawer point (y up).
    Vec2 CanvasToScreen(const Vec2& point) const;
    Vec2 VectorToScreen(const Vec2& vector) const;
    // (width, line height) of a text in the skin font, unscaled.
    Vec2 MeasureText(const char* text);

    const Vec2& GetViewOffset() const { return m_offset; }
    void SetViewOffset(const Vec2& offset) { m_offset = offset; }
    const Vec2& GetLastPosition() const { return m_lastPosition; }
    const Vec2& GetLastSize() const { return m_lastSize; }
    // The visible region of the latest draw, drawer pixels: minimum x, y,
    // maximum x, y; empty when the clip left nothing of the control.
    const int32_t* GetVisibleRegion() const { return m_region; }
    bool IsRegionEmpty() const { return m_regionEmpty; }

    // ---- Drawing in canvas coordinates (render list 41)
    void DrawBox(uint32_t fill, uint32_t outline, const Vec2& corner, const Vec2& opposite);
    void DrawCircle(uint32_t fill, uint32_t outline, const Vec2& centre, float radius);
    void DrawLine(uint32_t colour, const Vec2& from, const Vec2& to);
    // points: the samples; arrowAt >= 0 puts an arrow head there.
    void DrawBezier(uint32_t colour, const Vec2 (&control)[4], uint32_t points, float arrowAt, const Vec2& arrowSize);
    void DrawCurve(uint32_t colour, const Vec2& from, const Vec2& to, const Vec2& fromTangent, const Vec2& toTangent,
                   uint32_t points, float arrowAt, const Vec2& arrowSize);
    void DrawArrowHead(uint32_t colour, const Vec2& tip, const Vec2& direction, const Vec2& size);
    // scaleWithZoom: the text grows with the zoom, else it keeps its size.
    void DrawText(uint32_t colour, const char* text, const Vec2& position, bool scaleWithZoom);

    // ---- IGraphCanvas (the same primitives for the graph items)
    float GetZoom() const override { return m_zoom; }
    float MeasureText(const String& text) const override;
    void FillRect(const Vec2& min, const Vec2& max, uint32_t colour) override;
    void DrawRect(const Vec2& min, const Vec2& max, uint32_t colour) override;
    void DrawLine(const Vec2& from, const Vec2& to, uint32_t colour) override { DrawLine(colour, from, to); }
    void DrawCurve(const Vec2& from, const Vec2& to, const Vec2& fromTangent, const Vec2& toTangent, uint32_t steps,
                   float arrowAt, const Vec2& arrowSize, uint32_t colour) override
    {
        DrawCurve(colour, from, to, fromTangent, toTangent, steps, arrowAt, arrowSize);
    }
    void DrawArrowHead(const Vec2& position, const Vec2& direction, const Vec2& size, uint32_t colour) override
    {
        DrawArrowHead(colour, position, direction, size);
    }
    void FillCircle(const Vec2& centre, float radius, uint32_t colour) override;
    void DrawCircle(const Vec2& centre, float radius, uint32_t colour) override;
    void DrawText(const String& text, const Vec2& position, float scale, uint32_t colour) override;

    // ---- The element protocol
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool IsFocusable() override { return true; }
    bool CanTakeFocus(bool focus, bool scroll) override { return true; }

protected:
    // Whether a drawer point lies in the visible region (edges included).
    bool IsInRegion(const Vec2& point) const;
    void DrawTextAt(uint32_t colour, const char* text, const Vec2& position, float scale);

    Vec2 m_lastPosition{0.0f, 0.0f};
    Vec2 m_lastSize{1.0f, 1.0f};
    Vec2 m_offset{0.0f, 0.0f};
    float m_zoom = 1.0f;
    int32_t m_region[4] = {0, 0, 0, 0};
    bool m_regionEmpty = false;
    uint32_t m_background;
    // The screen the canvas was last drawn on, for the drawer's y.
    float m_screenHeight;
};
