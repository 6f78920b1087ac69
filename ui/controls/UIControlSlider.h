#pragma once

// CUIControlSlider: the control of a number within a range (a FLOAT or INT
// control): a horizontal track with a square knob whose position shows the
// value. The value changes by dragging the knob, by pressing elsewhere in
// the slider's band (the value jumps there and the knob follows the mouse
// from the next frame), and by the left and right arrow keys in steps from
// the range or from an explicit step. Every draw pulls the value into the
// range (a bound variable too, which hears the change).
//
// Value changes notify through the store only: once, and only when the
// stored value changed. A slider whose range is empty or inverted, or whose
// knob is wider than its track, draws its knob at the left end and ignores
// presses and drags; a step of 0 or less counts as no step. The left and
// right arrows reach the slider even on a game menu page (its horizontal
// pad navigation is off). Main thread only.

#include "ui/controls/UIControl.h"

class CUIControlSlider : public CUIControl
{
public:
    // A FLOAT slider; the value is stored as it is (the first draw clamps).
    CUIControlSlider(float value, float minimum, float maximum);
    // type: INT (the value truncated toward zero) or FLOAT.
    CUIControlSlider(EControlValueType type, float value, float minimum, float maximum);

    const char* GetClassName() const override { return "CUIControlSlider"; }
    const String& GetControlType() const override { return control_type::Slider(); }

    // False when the value equals the current one (or either is not a
    // number) or the slider is disabled; otherwise clamps it into the range,
    // stores it (an INT slider rounds) and answers true.
    bool SetValue(float value);
    bool IsDragging() const { return m_dragging; }

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    bool CanTakeFocus(bool focus, bool scroll) override { return !IsDisabled(); }
    bool SpareQuery() override { return true; }

    // The range; owners may change it directly.
    float minimum = 0.0f;
    float maximum = 1.0f;
    // The arrow keys' step; 0 or less: steps from the range.
    float step = -1.0f;

    // From the last draw (element coordinates): the knob's centre x, the
    // track's length (width minus the knob), the knob's side and the top of
    // the band that takes presses.
    float knobPosition = 0.0f;
    float trackLength = 0.0f;
    float knobSize = 0.0f;
    float bandTop = 0.0f;

private:
    // The value within the range: below the minimum (or not a number) the
    // minimum, at or above the maximum the maximum.
    float Clamp(float value) const;
    // Whether positions map to values: a range and a track.
    bool HasTrack() const { return maximum > minimum && trackLength > 0.0f; }

    float m_dragAnchor = 0.0f;
    bool m_dragging = false;
    bool m_pendingAnchor = false;
};
