/*
 * Draws a row of pins for values along a track and edits them with the mouse. Render is what makes
 * picking possible: it stores the rectangle of each pin it draws and the row's position and size,
 * which the mouse and key handlers then work with. A press makes a pin active and starts a drag,
 * moves write its t, and a double click appends a new point.
 */
#include "ui/editor/UIControlIndicators.h"

#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIKeys.h"

namespace
{
using namespace ui_keys;
// One counter serves all controls, so ids differ between rows too; it starts at 0, which leaves -1
// free for no selection.
int32_t s_nextIndicatorId = 0;
} // namespace

CUIControlIndicators::CControlPoint::CControlPoint(float time) : id(s_nextIndicatorId++), t(time) {}

CUIControlIndicators::CUIControlIndicators() : CUIControl(CONTROL_VALUE_NONE) {}

const String& CUIControlIndicators::GetControlType() const
{
    static const String none;
    return none;
}

// The selected id and the hidden ids outlive the points.
void CUIControlIndicators::Detach()
{
    CUIItem::Detach();
    m_active = Ptr<CControlPoint>();
    m_indicators.Clear();
}

Ptr<CUIControlIndicators::CControlPoint> CUIControlIndicators::GetPointById(int32_t id) const
{
    const int32_t index = IndexOfId(id);
    return index >= 0 ? m_indicators[uint32_t(index)] : Ptr<CControlPoint>();
}

int32_t CUIControlIndicators::IndexOfId(int32_t id) const
{
    for (uint32_t i = 0; i < m_indicators.Count(); ++i)
        if (m_indicators[i]->id == id)
            return int32_t(i);
    return -1;
}

bool CUIControlIndicators::Measure()
{
    if (!CUIItem::Measure())
        return false;
    const float w = CUIFormsManager::GetUICharWidth(GetSkinFontName());
    m_preferredSize = Vec2(30.0f * w, kPinHeight);
    m_minimumSize = Vec2(10.0f * w, kPinHeight);
    return true;
}

void CUIControlIndicators::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::SetSize(size);
    CUIControl::Render(position, size, clip);
    m_lastSize = size;
    m_lastPosition = position;
    auto draw = [&](CControlPoint& point) {
        const uint32_t colour = ApplyTransparency(point.colour);
        point.pin = DrawPin(PinX(point.t, position.x, size.x), position.y, false, colour,
                            point.id == m_selectedId ? &colour : nullptr);
    };
    // The active pin is left out here and drawn last, so it lies on top of pins it overlaps.
    for (const Ptr<CControlPoint>& point : m_indicators)
        if (point.Get() != m_active.Get() && !m_hidden.Contains(point->id))
            draw(*point);
    if (m_active && !m_hidden.Contains(m_active->id))
        draw(*m_active);
}

bool CUIControlIndicators::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    if (IsDisabled())
        return false;
    if (!down)
    {
        m_dragging = false;
        return false;
    }
    // Each press drops the active pin first, so a miss leaves none; the selected id stays until
    // another pin is hit or added.
    m_active = Ptr<CControlPoint>();
    const Vec2 mouse = PinBarMousePosition();
    for (const Ptr<CControlPoint>& point : m_indicators)
        if (!m_hidden.Contains(point->id) && IsPointInRect(mouse, point->pin.position, point->pin.size))
        {
            m_active = point;
            // Distance from the pin's centre to the mouse. OnMouseMove subtracts it, so a pin
            // gripped 3 pixels off centre does not jump when the drag starts.
            m_grabOffset = mouse.x - point->pin.position.x - kPinWidth * 0.5f;
            m_dragging = true;
            const bool changed = m_selectedId != point->id;
            m_selectedId = point->id;
            if (changed)
                CUIControl::OnValueChanged();
            break;
        }
    return true;
}

bool CUIControlIndicators::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    CUIControl::OnMouseMove(position, movement);
    // Ends a drag whose release did not reach this control.
    if (!IsKeyHeld(kKeyMouseLeft))
        m_dragging = false;
    if (m_dragging && m_active)
    {
        m_active->t = PinT(PinBarMousePosition().x - m_grabOffset, m_lastPosition.x, m_lastSize.x);
        CUIControl::OnValueChanged();
    }
    return false;
}

bool CUIControlIndicators::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    if (key != kKeyDoubleClick)
        return true;
    const Vec2 mouse = PinBarMousePosition();
    if (down && !IsDisabled() &&
        IsPointInRect(mouse, m_lastPosition + Vec2(kPinMargin, 0.0f), Vec2(m_lastSize.x - 2.0f * kPinMargin, m_lastSize.y)))
    {
        // The new point gets its rectangle at the next Render, as a moved one does.
        Ptr<CControlPoint> point(new CControlPoint(PinT(mouse.x, m_lastPosition.x, m_lastSize.x)));
        m_indicators.PushBack(point);
        m_active = point;
        m_selectedId = point->id;
        CUIControl::OnValueChanged();
    }
    return false;
}
