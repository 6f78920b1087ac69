// A container's input: the pointer entering and leaving, buttons with
// capture of the pressed child and the scroll-bar thumbs, moves with thumb
// drags, the scrolling keys, keys and characters to the focused child, and
// scrolling a rectangle into view through every scrolled ancestor.
#include "ui/UIContainer.h"

#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindow.h"

#include <typeinfo>

namespace
{
// A key on its way down. Every container offers a key up its parent chain
// before it passes it to its focused child, and the chain above a child is
// the one its parent has just walked: so while a plain container (one whose
// OnChildEvent is the base's) without a vertical bar passes a key down, it
// remembers where its OnChildEvent hands that key on (next: the first
// element above that is not such a container), and the walks from below go
// there at once. Every element outside the plain containers is still
// offered the key exactly as often and in the same order; the plain
// containers skipped would only have passed it on. Held while the chain
// epoch stays the same (no parent, vertical bar, focused child, order key
// or disabled flag changed). A route whose next is null leads to nobody:
// the elements above only hand keys on and the top answers "not taken".
//
// Where that holds for a whole focus chain (windows above, plain containers
// below down to an element that handles keys itself), the container a key
// reaches first remembers that element and hands keys straight to it: no
// element on the way would look at them.
struct SKeyRoute
{
    const CUIItem* container;
    CUIItem* next;
    int32_t key;
    bool down;
    uint32_t epoch;
};

// The innermost route being passed down; main thread only, like the UI.
const SKeyRoute* g_keyRoute = nullptr;

// The route of the container for this key when it still holds.
const SKeyRoute* RouteOf(const CUIItem* container, int32_t key, bool down)
{
    const SKeyRoute* route = g_keyRoute;
    if (route == nullptr || route->container != container || route->key != key || route->down != down ||
        route->epoch != CUIItem::GetChainEpoch())
        return nullptr;
    return route;
}

// Library elements whose OnChildEvent is the element base's: they hand a key
// on to their parent (without one, nobody takes it) and do nothing else.
bool OnlyPassesChildEventsOn(const CUIItem& item)
{
    return typeid(item) == typeid(CUIWindow);
}

// The classes of this library that keep the base's key handling. Compared by
// type identity: a class not listed (or a duplicate type record) only loses
// the shortcut.
bool KeepsBaseKeyHandling(const CUIItem& item)
{
    const std::type_info* type = &typeid(item);
    return type == &typeid(CUIContainerOrder) || type == &typeid(CUIContainerGrid) || type == &typeid(CUIContainer);
}

constexpr float kBarPage = 0.15f;
constexpr float kKeyScroll = 90.0f;

bool OutsideItem(const Vec2& local, const Vec2& itemSize)
{
    return local.x < 0.0f || local.y < 0.0f || local.x > itemSize.x || local.y > itemSize.y;
}

IUIInput* Input()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? &forms->GetInput() : nullptr;
}
} // namespace

bool CUIContainer::OnMouseEnter(const Vec2& position)
{
    if (m_hoveredChild)
        m_hoveredChild->OnMouseLeave();
    m_hoveredChild = nullptr;
    Vec2 local;
    return HitTestChildren(position, local);
}

void CUIContainer::OnMouseLeave()
{
    if (m_hoveredChild)
        m_hoveredChild->OnMouseLeave();
    m_hoveredChild = nullptr;
}

bool CUIContainer::OnMouseButton(const Vec2& point, bool down)
{
    if (m_disabled && !takeInputWhileDisabled)
        return true;
    if (!down)
    {
        bool answer = false;
        if (const Ptr<CUIItem> pressed = m_pressedChild)
        {
            m_pressedChild = nullptr;
            if (const CChildInfo* info = FindChildInfo(pressed))
                answer = pressed->OnMouseButton(ToChild(*info, point), false);
        }
        else
        {
            Vec2 local;
            if (HitTestChildren(point, local))
                answer = m_pointerChild->OnMouseButton(local, false);
        }
        m_draggingVertical = m_draggingHorizontal = false;
        return answer;
    }
    m_pressedChild = nullptr;
    m_draggingVertical = m_draggingHorizontal = false;
    if (m_verticalBar && point.x > m_viewSize.x + m_horizontalGap)
    {
        const float h = m_verticalHalfLength;
        const float t = (m_viewSize.y + m_horizontalGap - 2.0f * h) * m_scrollPosition.y + h;
        if (point.y < t - h)
            m_scrollPosition.y = ClampUnit(m_scrollPosition.y - kBarPage);
        else if (point.y > t + h)
            m_scrollPosition.y = ClampUnit(m_scrollPosition.y + kBarPage);
        else
        {
            m_verticalGrab = t;
            m_draggingVertical = true;
            return true;
        }
        HideHint();
        return true;
    }
    if (m_horizontalBar && point.y > m_viewSize.y + m_verticalGap)
    {
        const float h = m_horizontalHalfLength;
        const float t = (m_viewSize.x + m_verticalGap - 2.0f * h) * m_scrollPosition.x + h;
        if (t - h <= point.x && point.x <= t + h)
        {
            m_horizontalGrab = t;
            m_draggingHorizontal = true;
        }
        return true;
    }
    Vec2 local;
    if (!HitTestChildren(point, local))
        return false;
    const Ptr<CUIItem> child = m_pointerChild;
    const CChildInfo* info = FindChildInfo(child);
    if (child->SetFocus(true, false) && info != nullptr)
    {
        const Ptr<CUIItem> previous = ChildAt(m_focusedOrder);
        if (previous && previous != child)
            previous->SetFocus(false, true);
        SetFocusedOrder(info->order);
    }
    if (info == nullptr || OutsideItem(local, info->itemSize))
        return false;
    m_pressedChild = child;
    return child->OnMouseButton(local, true);
}

bool CUIContainer::OnMouseMove(const Vec2& point, const Vec2& movement)
{
    IUIInput* input = Input();
    if (input != nullptr && input->IsKeyDown(kKeyMouseLeft) && (m_draggingVertical || m_draggingHorizontal))
    {
        if (m_draggingVertical)
        {
            const float h = m_verticalHalfLength;
            m_scrollPosition.y = ClampUnit((m_verticalGrab + movement.y - h - 2.0f) /
                                           (m_viewSize.y + m_horizontalGap - 2.0f * h - 4.0f));
        }
        else
        {
            const float h = m_horizontalHalfLength;
            m_scrollPosition.x = ClampUnit((m_horizontalGrab + movement.x - h - 2.0f) /
                                           (m_viewSize.x + m_verticalGap - 2.0f * h - 4.0f));
        }
        HideHint();
        return true;
    }
    if (const Ptr<CUIItem> pressed = m_pressedChild)
    {
        const CChildInfo* info = FindChildInfo(pressed);
        return info != nullptr && pressed->OnMouseMove(ToChild(*info, point), movement);
    }
    Vec2 local;
    if (!HitTestChildren(point, local))
        return false;
    const CChildInfo* info = FindChildInfo(m_pointerChild);
    if (info == nullptr || OutsideItem(local, info->itemSize))
        return false;
    return m_pointerChild->OnMouseMove(local, movement);
}

bool CUIContainer::OnChildEvent(int32_t key, bool down)
{
    if (!m_verticalBar)
    {
        if (!m_parent)
            return true;
        // This container or its parent passing this key down already knows
        // where the plain containers above hand it on.
        const SKeyRoute* route = RouteOf(this, key, down);
        if (route == nullptr)
            route = RouteOf(m_parent.Get(), key, down);
        if (route == nullptr)
            return m_parent->OnChildEvent(key, down);
        return route->next != nullptr && route->next->OnChildEvent(key, down);
    }
    if (!down)
        return false;
    const float range = m_contentSize.y - m_viewSize.y;
    float step;
    if (key == kKeyPageDown || key == kKeyWheelDown)
        step = kKeyScroll;
    else if (key == kKeyPageUp || key == kKeyWheelUp)
        step = -kKeyScroll;
    else
        return false;
    m_scrollPosition.y = ClampUnit((range * m_scrollPosition.y + step) / range);
    HideHint();
    return true;
}

bool CUIContainer::OnKey(int32_t key, bool down)
{
    bool answer = false;
    if (key != kKeyDoubleClick && PassToKeyTarget(key, down, false, answer))
        return answer;
    if (OnChildEvent(key, down))
        return true;
    CUIItem* focused = ChildAt(m_focusedOrder);
    if ((m_disabled && !takeInputWhileDisabled) || focused == nullptr)
        return false;
    if (key == kKeyDoubleClick)
    {
        const Ptr<CUIItem> held(focused);
        const CChildInfo* info = FindChildInfo(held);
        IUIInput* input = Input();
        const Vec2 pointer = input != nullptr ? input->GetMousePosition() : Vec2();
        if (info == nullptr || !IsPointInRect(pointer - GetChildOffset(held), Vec2(), info->itemSize))
            return false;
    }
    return PassKeyDown(*focused, key, down, false);
}

bool CUIContainer::OnChar(int32_t character)
{
    if (m_disabled && !takeInputWhileDisabled)
        return false;
    bool answer = false;
    if (PassToKeyTarget(character, true, true, answer))
        return answer;
    if (OnChildEvent(character, true))
        return true;
    CUIItem* focused = ChildAt(m_focusedOrder);
    return focused != nullptr && PassKeyDown(*focused, character, true, true);
}

bool CUIContainer::PassKeyDown(CUIItem& focused, int32_t key, bool down, bool character)
{
    const SKeyRoute* outer = g_keyRoute;
    SKeyRoute route;
    if (!m_verticalBar && m_parent && KeepsBaseKeyHandling(*this))
    {
        const SKeyRoute* above = RouteOf(m_parent.Get(), key, down);
        route = SKeyRoute{this, above != nullptr ? above->next : m_parent.Get(), key, down, GetChainEpoch()};
        g_keyRoute = &route;
    }
    const bool answer = character ? focused.OnChar(key) : focused.OnKey(key, down);
    g_keyRoute = outer;
    return answer;
}

void CUIContainer::FindKeyTarget()
{
    m_keyTarget = nullptr;
    m_keyTargetHolder = nullptr;
    m_keyTargetEpoch = GetChainEpoch();
    m_keyTargetKnown = true;
    // Above: nothing may look at the keys offered up the chain, and the top
    // must answer that nobody took them (a parentless plain container takes
    // every key).
    if (!KeepsBaseKeyHandling(*this) || m_verticalBar || !m_parent)
        return;
    for (const CUIItem* up = m_parent.Get(); up != nullptr; up = up->GetParent().Get())
    {
        if (KeepsBaseKeyHandling(*up))
        {
            const CUIContainer& container = dynamic_cast<const CUIContainer&>(*up);
            if (container.m_verticalBar || !container.m_parent)
                return;
        }
        else if (!OnlyPassesChildEventsOn(*up))
        {
            return;
        }
    }
    // Below: the focused children through plain containers that would only
    // offer the key up (to nobody) and pass it on.
    CUIContainer* holder = this;
    while (!holder->m_disabled)
    {
        CUIItem* focused = holder->ChildAt(holder->m_focusedOrder);
        if (focused == nullptr)
            return;
        CUIContainer* inner = KeepsBaseKeyHandling(*focused) ? dynamic_cast<CUIContainer*>(focused) : nullptr;
        if (inner != nullptr && !inner->m_verticalBar)
        {
            holder = inner;
            continue;
        }
        m_keyTarget = focused;
        m_keyTargetHolder = holder;
        return;
    }
}

bool CUIContainer::PassToKeyTarget(int32_t key, bool down, bool character, bool& answer)
{
    if (!m_keyTargetKnown || m_keyTargetEpoch != GetChainEpoch())
        FindKeyTarget();
    if (m_keyTarget == nullptr)
        return false;
    // As if every container down to the holder had passed the key on: the
    // holder's route leads nowhere, so the target's own offers up the chain
    // end at once.
    const SKeyRoute* outer = g_keyRoute;
    SKeyRoute route{m_keyTargetHolder, nullptr, key, down, GetChainEpoch()};
    g_keyRoute = &route;
    answer = character ? m_keyTarget->OnChar(key) : m_keyTarget->OnKey(key, down);
    g_keyRoute = outer;
    return true;
}

void CUIContainer::ScrollIntoView(const Vec2& position, const Vec2& size, bool horizontal, bool vertical)
{
    Vec2 offset = GetScrollOffset();
    bool moved = false;
    if (m_verticalBar && vertical)
    {
        moved = true;
        const float bottom = position.y + size.y;
        if (bottom >= offset.y + m_viewSize.y && position.y > offset.y)
            offset.y = bottom - m_viewSize.y;
        else if (bottom < offset.y + m_viewSize.y && position.y <= offset.y)
            offset.y = position.y;
    }
    if (m_horizontalBar && horizontal)
    {
        moved = true;
        const float right = position.x + size.x;
        if (offset.x >= position.x && right < offset.x + m_viewSize.x)
            offset.x = position.x;
        else if (offset.x < position.x && right >= offset.x + m_viewSize.x)
            offset.x = right - m_viewSize.x;
    }
    if (moved)
        MarkDrawChanged();
    if (moved)
        m_scrollPosition = Vec2(ClampUnit(offset.x / (m_contentSize.x - m_viewSize.x)),
                                ClampUnit(offset.y / (m_contentSize.y - m_viewSize.y)));
    if (m_parent)
        m_parent->ScrollIntoView(m_layoutPosition, m_layoutSize, horizontal, vertical);
}
