/*
 * Draws a horizontal slider and turns presses, drags and arrow keys into a float or integer value
 * between minimum and maximum. Render refreshes the value, brings it into range and stores the
 * knob and track geometry, relative to the control, which the mouse handlers then read. Mouse
 * input therefore depends on the last draw. A press on the knob starts a drag at once, while a
 * press on the track moves the value first and leaves the next Render to start the drag.
 */
#include "ui/controls/UIControlSlider.h"

#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/ControlValueText.h"
#include "ui/UIKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace ui_keys;
// The room above and below the knob.
constexpr float kInset = 3.0f;
} // namespace

CUIControlSlider::CUIControlSlider(float value, float low, float high) : CUIControlSlider(CONTROL_VALUE_FLOAT, value, low, high)
{
}

// The value is stored as given; the first Render brings it into the range, unless the range is
// inverted.
CUIControlSlider::CUIControlSlider(EControlValueType type, float value, float low, float high) : CUIControl(type)
{
    minimum = low;
    maximum = high;
    horizontalPadNavigation = false;
    if (m_int != nullptr && type == CONTROL_VALUE_INT)
        *m_int = TruncateFloatToInt(value);
    if (m_float != nullptr && type == CONTROL_VALUE_FLOAT)
        *m_float = value;
}

// NaN becomes the minimum, so a value that compares false with everything cannot pass through.
float CUIControlSlider::Clamp(float value) const
{
    if (std::isnan(value) || value < minimum)
        return minimum;
    if (value >= maximum)
        return maximum;
    return value;
}

bool CUIControlSlider::SetValue(float value)
{
    const float current = GetValueAsFloat();
    // Compared before clamping, so true means a value was stored, not that it differs: at a
    // maximum of 10, setting 12 stores 10 again and returns true.
    if (current == value || std::isnan(current) || std::isnan(value))
        return false;
    if (IsDisabled())
        return false;
    SetValueFromFloat(Clamp(value));
    return true;
}

bool CUIControlSlider::Measure()
{
    if (!CUIItem::Measure())
        return false;
    const String font = GetSkinFontName();
    const float h = CUIFormsManager::GetUILineHeight(font);
    const float c = CUIFormsManager::GetUICharWidth(font);
    // All three sizes share one height, the line plus both insets (16 + 6 = 22), so only the width
    // can vary.
    m_preferredSize = Vec2(10.0f * c, h + 2.0f * kInset);
    m_minimumSize = Vec2(6.0f * c, h + 2.0f * kInset);
    m_maximumSize = Vec2(-1.0f, h + 2.0f * kInset);
    return true;
}

void CUIControlSlider::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    const float k = size.y - 2.0f * kInset;
    knobSize = k;
    CUIItem::Render(position, size, clip);
    // During a drag the binding is not read, or it could overwrite the value being dragged.
    if (!m_dragging)
        RefreshFromBinding();
    const uint32_t colour = GetStateColor();
    // An inverted range would pull the value back and forth every frame.
    if (maximum >= minimum)
    {
        const float value = GetValueAsFloat();
        const float clamped = Clamp(value);
        if (clamped != value || std::isnan(value))
            SetValueFromFloat(clamped);
    }
    trackLength = size.x - k;
    knobPosition = k * 0.5f;
    // The knob's centre runs from half a knob to half a knob before the right end. Width 116 and
    // knob 16 leave a track of 100; value 2.5 in 0..10 puts the centre at 8 + 25 = 33.
    if (HasTrack())
        knobPosition += (GetValueAsFloat() - minimum) * trackLength / (maximum - minimum);
    // After a press on the track the knob's place is known only once the new value has been stored
    // and laid out, so the drag is anchored here.
    if (m_pendingAnchor)
    {
        m_dragAnchor = knobPosition;
        m_dragging = true;
        m_pendingAnchor = false;
    }
    const float h = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    // Centres a band one text line high: height 30 and line height 16 give 4 + 3 = 7, so presses
    // count from 7 to 23.
    bandTop = (size.y - h - 2.0f * kInset) * 0.5f + kInset;
    if (IsFocused() && IsHighlightMode())
        if (const Ptr<CUIWindowSkin> skin = GetSkin())
            FillUIRect(skin->GetPulsingFocusColor(this), position, position + size);
    static const String track(SkinStyleNames.Of(ESkinStyleName::SliderBg)),
        knob(SkinStyleNames.Of(ESkinStyleName::SliderButton));
    if (!DrawStyle(track, Vec2(position.x + k * 0.5f, position.y + kInset), Vec2(size.x - k, size.y - 2.0f * kInset),
                   colour))
    {
        const float inset = (size.y - 0.3f * k) * 0.5f;
        OutlineUIRect(colour, Vec2(position.x + k * 0.5f, position.y + inset),
                      Vec2(position.x + size.x - k * 0.5f, position.y + size.y - inset));
    }
    const Vec2 knobAt(position.x + knobPosition - k * 0.5f, position.y + kInset);
    if (!DrawStyle(knob, knobAt, Vec2(k, k), colour))
        FillUIRect(colour, knobAt, knobAt + Vec2(k, k));
}

bool CUIControlSlider::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    if (IsDisabled())
        return true;
    // Both a press and a release end any earlier drag before anything else is decided.
    m_dragging = false;
    m_pendingAnchor = false;
    if (!down)
        return true;
    const float h = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    if (position.y < bandTop || position.y > bandTop + h)
        return true;
    PlaySkinSound(ESkinSoundName::SliderClicked);
    // Without a range or a track a position means no value.
    if (!HasTrack())
        return true;
    const float half = knobSize * 0.5f;
    if (position.x >= knobPosition - half && position.x <= knobPosition + half)
    {
        // Anchored at the knob's centre, not at the cursor, so gripping the knob off centre does
        // not move the value.
        m_dragAnchor = knobPosition;
        m_dragging = true;
        return true;
    }
    // The reverse of Render's formula: x 58 with knob 16, track 100 and range 0..10 gives 5.
    // SetValue clamps presses beyond the ends.
    SetValue(minimum + (maximum - minimum) * (position.x - half) / trackLength);
    m_pendingAnchor = true;
    return true;
}

bool CUIControlSlider::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    CUIControl::OnMouseMove(position, movement);
    if (!IsKeyHeld(kKeyMouseLeft))
        return false;
    if (IsDisabled() || !m_dragging || !HasTrack())
        return true;
    // The anchor stays fixed during the drag, so movement has to be the total since the press.
    // Anchor 33, movement 20 and knob 16 give 45, which is 4.5 on a track of 100 for 0..10.
    float x = m_dragAnchor + movement.x - knobSize * 0.5f;
    if (std::isnan(x) || x < 0.0f)
        x = 0.0f;
    else if (x >= trackLength)
        x = trackLength;
    SetValueFromFloat(minimum + (maximum - minimum) * x / trackLength);
    return true;
}

bool CUIControlSlider::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    if (IsDisabled())
        return false;
    if (!down)
        return true;
    if (key != kKeyLeft && key != kKeyRight)
        return true;
    PlaySkinSound(ESkinSoundName::SliderClicked);
    const float sign = key == kKeyLeft ? -1.0f : 1.0f;
    const float value = GetValueAsFloat();
    const bool shift = IsShiftHeld();
    float next;
    if (!(step > 0.0f))
    {
        // Shift makes range steps finer.
        const float increment = std::floor((maximum - minimum) / (shift ? 100.0f : 20.0f) + 0.5f);
        // For a range of 0..100 the increment is 5, or 1 with Shift.
        next = value + sign * increment;
    }
    else
    {
        // Shift makes explicit steps coarser; the result snaps to the grid
        // of multiples of the step.
        next = value + sign * (shift ? 5.0f * step : step);
        // The grid starts at 0, not at the minimum. From 7 with step 5, the right arrow gives 12,
        // which snaps to 10.
        next = std::floor(next / step + 0.5f) * step;
    }
    // SetValue clamps a step past either end and stores nothing when the result equals the current
    // value.
    SetValue(next);
    return true;
}
