#pragma once

// What graph items draw on: the editing canvas's drawing services, in canvas
// coordinates (the canvas applies its zoom and scroll). The editor's graph
// canvas implements it; tests record the calls.

#include "core/String.h"
#include "core/Vec2.h"

#include <cstdint>

class IGraphCanvas
{
public:
    virtual ~IGraphCanvas() = default;
    virtual float GetZoom() const = 0;
    // Width of text in the canvas font, in canvas units.
    virtual float MeasureText(const String& text) const = 0;
    // Colours are packed ARGB.
    virtual void FillRect(const Vec2& min, const Vec2& max, uint32_t colour) = 0;
    virtual void DrawRect(const Vec2& min, const Vec2& max, uint32_t colour) = 0;
    virtual void DrawLine(const Vec2& from, const Vec2& to, uint32_t colour) = 0;
    // A cubic curve from from to to with the given tangents in steps
    // segments; arrowAt in [0, 1] puts an arrow head of arrowSize there, a
    // negative arrowAt draws none.
    virtual void DrawCurve(const Vec2& from, const Vec2& to, const Vec2& fromTangent, const Vec2& toTangent,
                           uint32_t steps, float arrowAt, const Vec2& arrowSize, uint32_t colour) = 0;
    // An arrow head at position pointing along direction (unit or zero).
    virtual void DrawArrowHead(const Vec2& position, const Vec2& direction, const Vec2& size, uint32_t colour) = 0;
    virtual void FillCircle(const Vec2& centre, float radius, uint32_t colour) = 0;
    virtual void DrawCircle(const Vec2& centre, float radius, uint32_t colour) = 0;
    // Text with its top-left corner at position, scaled by scale.
    virtual void DrawText(const String& text, const Vec2& position, float scale, uint32_t colour) = 0;
};
