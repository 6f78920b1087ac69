// The forms manager's input routing: keys and characters to the active
// window; the left button clicking a hovered menu row, activating,
// restoring or starting a user resize; pointer moves hovering the menus,
// resizing, picking the sizing cursor or going to the active window. The
// manager acts on no keyboard key itself.
#include "ui/UIFormsManager.h"

#include "console/definitions/UserInterfaceVars.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindowObserver.h"
#include "ui/UIKeys.h"

namespace
{
using namespace ui_keys;
// How far from an edge of a resizable window the pointer grabs it.
constexpr float kGrabMargin = 3.0f;

bool InRange(float value, float low, float high)
{
    return value >= low && value <= high;
}
} // namespace

bool CUIFormsManager::WantsKey(int32_t key)
{
    // A captured mouse switches the manager off for every key. With no active window the left
    // button is still wanted, since OnLeftButton can click a menu row or activate a window under
    // the pointer.
    if (!m_enabled || m_input->IsMouseCaptured())
        return false;
    if (!m_active)
        return key == kKeyMouseLeft;
    if (ui_windows_visible.GetInt() != 0)
        return m_active->WantsKey(key);
    return key == kKeyMouseLeft || key == kKeyDoubleClick;
}

bool CUIFormsManager::OnChar(int32_t character)
{
    if (!m_enabled || !m_active || ui_windows_visible.GetInt() == 0)
        return false;
    const bool consumed = m_active->OnChar(character);
    m_keysRouted += consumed ? 1 : 0;
    return consumed;
}

bool CUIFormsManager::OnKey(int32_t key, bool down)
{
    // Branches off before the active-window check, because a press must reach menus and inactive
    // windows even when no window is active.
    if (key == kKeyMouseLeft)
        return OnLeftButton(down);
    if (!m_enabled || !m_active || ui_windows_visible.GetInt() == 0)
        return false;
    // The active window may close on its key: the handle keeps it alive.
    const Ptr<CUIWindow> window = m_active;
    const bool consumed = window->OnKey(key, down);
    m_keysRouted += consumed ? 1 : 0;
    return consumed;
}

// Tries the targets in a fixed order: hovered menu row, resize edge of the active window,
// minimised windows, then the stack. While an active modal window holds the input, the last two
// are skipped.
bool CUIFormsManager::OnLeftButton(bool down)
{
    const Vec2 p = m_input->GetMousePosition();
    m_leftButtonDown = down;
    if (!down)
    {
        m_resizing = false;
        return DeliverLeftButton(false);
    }
    // m_hoveredList was set by the last OnMouseMove through HoverMenus; the press does no menu hit
    // test of its own.
    if (m_hoveredList)
    {
        ClickMenu();
        return true;
    }
    const Vec2 edges = GetResizeEdges(p);
    // A nonzero edge implies an active window, which the reads of m_active below depend on. The
    // start values let OnMouseMove compute the size from the whole drag instead of adding up
    // steps.
    if (edges.x != 0.0f || edges.y != 0.0f)
    {
        m_resizing = true;
        m_resizeDirection = edges;
        m_resizeStartMouse = p;
        m_resizeStartPosition = m_active->GetPosition();
        m_resizeStartSize = m_active->GetSize();
        return true;
    }
    m_resizing = false;
    if (ui_windows_visible.GetInt() == 0)
        return DeliverLeftButton(true);
    if (!m_active || ui_enable_modal.GetInt() == 0 || !m_active->IsModal())
    {
        for (TMap<Ptr<CUIWindow>, CWindowMinimized>::Iterator it(m_minimized); !it.AtEnd(); it.Next())
        {
            if (!IsPointInRect(p, it->value.position, it->value.size))
                continue;
            // MinimizeWindow and ActivateWindow erase the map entry, so the key is copied out
            // first and the walk ends here instead of advancing its iterator.
            const Ptr<CUIWindow> window = it->key;
            window->Minimize(false);
            window->Activate(true, true);
            return true;
        }
        m_pressPosition = p;
        // The top window is last in the stack, so counting down finds the uppermost one under the
        // pointer. Activation can reorder the stack through Raise, so the walk must not go on
        // after it.
        for (uint32_t i = m_stack.Count(); i-- > 0;)
        {
            const Ptr<CUIWindow> window = m_stack[i];
            if (!IsPointInRect(p, window->GetPosition(), window->GetSize()))
                continue;
            if (window != m_active)
                window->Activate(true, true);
            return DeliverLeftButton(true);
        }
        if (ui_force_window_focus.GetInt() != 0)
            return false;
        if (const Ptr<CUIWindow> active = m_active; active)
            active->Activate(false, true);
        m_active = nullptr;
        return false;
    }
    // A modal window is active: it stays so, and its observer hears of the
    // press outside it.
    const Ptr<CUIWindow> modal = m_active;
    if (!IsPointInRect(p, modal->GetPosition(), modal->GetSize()) && modal->GetObserver() != nullptr)
        modal->GetObserver()->OnWindowDeactivated(modal);
    m_pressPosition = p;
    return DeliverLeftButton(true);
}

bool CUIFormsManager::DeliverLeftButton(bool down)
{
    if (!m_active)
        return false;
    const Ptr<CUIWindow> window = m_active;
    // The window gets the point relative to its own corner: a pointer at (110, 70) over a window
    // at (100, 50) arrives as (10, 20).
    if (window->OnMouseButton(m_input->GetMousePosition() - window->GetPosition(), down))
        return true;
    if (!window->GetFrameName().IsEmpty())
        return m_animatix->OnMouseButton(window->GetPlayId(), kKeyMouseLeft, down);
    return false;
}

bool CUIFormsManager::OnMouseMove(const Vec2& position)
{
    m_mousePosition = position;
    if (!m_enabled)
        return false;
    if (HoverMenus(position))
        return true;
    if (!m_active || !m_active->GetContent() || ui_windows_visible.GetInt() == 0)
        return false;
    const Ptr<CUIWindow> window = m_active;
    // During a drag the cursor follows the grabbed edge, even when the pointer is no longer near
    // it.
    SetResizeCursor(m_resizing ? m_resizeDirection : GetResizeEdges(position));
    if (m_resizing)
    {
        // Dragging the left edge of a window at x 100, width 200, by -30 gives width 230 and x 70,
        // so the right edge stays at 300.
        const Vec2 d = position - m_resizeStartMouse;
        Vec2 size = m_resizeStartSize;
        Vec2 place = m_resizeStartPosition;
        if (m_resizeDirection.x > 0.0f)
            size.x += d.x;
        else if (m_resizeDirection.x < 0.0f)
        {
            size.x -= d.x;
            place.x += d.x;
        }
        if (m_resizeDirection.y > 0.0f)
            size.y += d.y;
        else if (m_resizeDirection.y < 0.0f)
        {
            size.y -= d.y;
            place.y += d.y;
        }
        // SetPosition also ends the automatic placement.
        if (window->SetUserSize(size))
            window->SetPosition(place);
        return false;
    }
    if (window->OnMouseMove(position, position - m_pressPosition))
        return true;
    if (!window->GetFrameName().IsEmpty())
        return m_animatix->OnMouseMove(window->GetPlayId(), position);
    return false;
}

// Each axis is -1 for the left or top edge, 1 for the right or bottom and 0 for none; two nonzero
// axes mean a corner.
Vec2 CUIFormsManager::GetResizeEdges(const Vec2& p) const
{
    if (!m_active || !m_active->HasStyle(UI_WINDOW_RESIZABLE))
        return Vec2();
    const Vec2& origin = m_active->GetPosition();
    const Vec2& size = m_active->GetSize();
    const float x = origin.x, y = origin.y, w = size.x, h = size.y;
    Vec2 edges;
    // The margin applies only across the edge, not along it. For a window at (100, 50) sized 200
    // by 100, the point (101, 51) grabs the top left corner, but (98, 51) only the left edge, as
    // 98 is outside 100..300.
    if (InRange(p.y, y, y + h))
    {
        if (InRange(p.x, x - kGrabMargin, x + kGrabMargin))
            edges.x = -1.0f;
        else if (InRange(p.x, x + w - kGrabMargin, x + w + kGrabMargin))
            edges.x = 1.0f;
    }
    if (InRange(p.x, x, x + w))
    {
        if (InRange(p.y, y - kGrabMargin, y + kGrabMargin))
            edges.y = -1.0f;
        else if (InRange(p.y, y + h - kGrabMargin, y + h + kGrabMargin))
            edges.y = 1.0f;
    }
    return edges;
}
