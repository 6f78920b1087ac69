#pragma once

// CUIControlColorCircle: picks a colour (packed ARGB, a UINT control) with
// the mouse. A ring of hues surrounds a square that shades the current hue
// from white to black and from grey to the full colour, turned so that its
// full-colour corner points at the hue. A press on the ring picks the hue, a
// press within the square's reach picks saturation and lightness (clamped
// onto the square), and moving the pointer continues the pick until the
// next mouse-button event. The alpha is never changed.
//
// Angles: a point at angle t and distance r lies at centre + r (sin t,
// cos t) in UI coordinates (y down): angle 0 is straight below the centre,
// a quarter turn to its right; hue h sits at angle h x 2 pi.
//
// The circle keeps its own hue, saturation and lightness and derives them
// from the value only when the value changed from outside, so a grey (which
// has no hue) keeps the hue that was picked. Main thread only.

#include "core/DynArray.h"
#include "ui/controls/UIControl.h"

class CUIControlColorCircle : public CUIControl
{
public:
    // Ring points (30 segments; the last point repeats the first).
    static constexpr int32_t kRingPoints = 31;
    // The vertices of the two batches a draw writes: ring, square, marker
    // disc and hue notch as triangles; the notch's outline and the marker's
    // ring as lines.
    static constexpr uint32_t kTriangleVertices = 6 * (kRingPoints - 1) + 6 + 3 * (kRingPoints - 1) + 6;
    static constexpr uint32_t kLineVertices = 2 * kRingPoints + 6;

    explicit CUIControlColorCircle(uint32_t colour);
    const char* GetClassName() const override { return "CUIControlColorCircle"; }
    const String& GetControlType() const override { return control_type::ColorCircle(); }

    // Stores the colour with the components given (not derived from it), so
    // the picker's hue survives a grey; the observers hear a change of the
    // value only.
    void SetColorHsl(uint32_t colour, float hue, float saturation, float lightness);

    float GetHue() const { return m_hue; }
    float GetSaturation() const { return m_saturation; }
    float GetLightness() const { return m_lightness; }
    // 0 none, 1 the ring (hue), 2 the square (saturation and lightness).
    int32_t GetDragMode() const { return m_dragMode; }
    float GetRadius() const { return m_radius; }
    float GetOuterRadius() const { return m_outerRadius; }
    float GetInnerRadius() const { return m_innerRadius; }
    float GetSquareRadius() const { return m_squareRadius; }
    uint32_t GetColour() const { return m_uint != nullptr ? *m_uint : 0; }

    // ---- The element protocol
    bool Measure() override;
    bool SetSize(const Vec2& size) override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    bool CanTakeFocus(bool focus, bool scroll) override { return true; }

private:
    struct SRingPoint
    {
        Vec2 direction;
        uint32_t colour;
    };
    // From a point relative to the centre.
    void PickHue(const Vec2& d);
    void PickShade(const Vec2& d);
    // The picked components' colour with the value's alpha, stored and
    // reported (also when it did not change).
    void StorePick();
    // The square's half diagonal along each of its axes.
    float ShadeScale() const { return m_squareRadius * 1.41421f; }

    TDynArray<SRingPoint> m_ring;
    float m_radius = 0.0f;
    float m_outerRadius = 0.0f;
    float m_innerRadius = 0.0f;
    float m_notchRadius = 0.0f;
    float m_squareRadius = 0.0f;
    float m_markerRadius = 6.0f;
    Vec2 m_centreOffset;
    float m_hue = 0.0f;
    float m_saturation = 0.0f;
    float m_lightness = 0.0f;
    int32_t m_dragMode = 0;
    uint32_t m_lastColour = 0;
};
