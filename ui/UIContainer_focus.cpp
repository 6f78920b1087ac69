// A container's focus: gained, lost, reported by a child, entered from
// either end and moved among the children in order. An arrow key's move
// from a focusable child first looks for the nearest item in its direction
// (UIContainer_direction.cpp); only when none lies there does it walk the
// order like Tab (the mode then only travels on to the parent).
#include "ui/UIContainer.h"

void CUIContainer::OnFocusGained(bool scroll)
{
    CUIItem::OnFocusGained(scroll);
    // A child already recorded keeps the focus; OnChildFocused relies on this when it records the
    // order before focusing the container.
    if (m_focusedOrder != -1)
        return;
    for (TMap<int32_t, CUIItem*>::Iterator it(m_order); !it.AtEnd(); it.Next())
    {
        const Ptr<CUIItem> child(it->value);
        if (child->SetFocus(true, scroll))
        {
            SetFocusedOrder(it.Key());
            return;
        }
    }
}

void CUIContainer::OnFocusLost()
{
    CUIItem::OnFocusLost();
    if (const Ptr<CUIItem> focused{ChildAt(m_focusedOrder)})
        focused->SetFocus(false, true);
    // Cleared last, since the lookup above needs the old order.
    SetFocusedOrder(-1);
}

void CUIContainer::OnChildFocused(Ptr<CUIItem> child, bool scroll)
{
    const CChildInfo* info = FindChildInfo(child);
    if (info == nullptr)
    {
        // A report from an item that is not a direct child leaves this container's own focus alone
        // and goes up only to a parent not yet focused.
        if (m_parent && !m_parent->IsFocused())
            m_parent->OnChildFocused(Ptr<CUIItem>(this), scroll);
        return;
    }
    if (info->order == m_focusedOrder)
        return;
    // Copied out because the SetFocus calls below run other items' code; info is not read after
    // them.
    const int32_t order = info->order;
    if (const Ptr<CUIItem> previous{ChildAt(m_focusedOrder)})
        previous->SetFocus(false, true);
    SetFocusedOrder(order);
    if (!m_focused)
        SetFocus(true, scroll);
    if (m_parent)
        m_parent->OnChildFocused(Ptr<CUIItem>(this), scroll);
}

bool CUIContainer::Focus(bool scroll)
{
    // The reverse map holds negated orders, so children 0, 1 and 2 come as -2, -1 and 0, and the
    // last is tried first.
    for (TMap<int32_t, CUIItem*>::Iterator it(m_reverseOrder); !it.AtEnd(); it.Next())
    {
        const Ptr<CUIItem> child(it->value);
        if (child->Focus(true))
        {
            SetFocusedOrder(-it.Key());
            return true;
        }
    }
    return false;
}

Ptr<CUIItem> CUIContainer::GetFocusedItem()
{
    CUIItem* focused = ChildAt(m_focusedOrder);
    if (focused == nullptr)
        return Ptr<CUIItem>();
    // A child that is not focusable itself is asked for its own focused item, so the search goes
    // down through nested containers.
    return focused->IsFocusable() ? Ptr<CUIItem>(focused) : focused->GetFocusedItem();
}

bool CUIContainer::CanTakeFocus(bool focus, bool scroll)
{
    for (TMap<int32_t, CUIItem*>::Iterator it(m_order); !it.AtEnd(); it.Next())
        if (it->value->CanTakeFocus(focus, scroll))
            return true;
    return false;
}

bool CUIContainer::MoveFocus(Ptr<CUIItem> from, bool forward, int32_t mode)
{
    if (from)
        from->SetFocus(false, true);
    // Accepting the arrow ends the move: the container drops its own focus, and neither its
    // children nor the parent are tried.
    if ((mode == UI_FOCUS_HORIZONTAL && AcceptsHorizontalFocus(forward)) ||
        (mode == UI_FOCUS_VERTICAL && AcceptsVerticalFocus(forward)))
    {
        SetFocus(false, true);
        return true;
    }
    if (mode != UI_FOCUS_TAB && from && MoveFocusTowards(from, forward, mode == UI_FOCUS_VERTICAL))
        return true;
    if (forward)
    {
        for (TMap<int32_t, CUIItem*>::Iterator it(m_order); !it.AtEnd(); it.Next())
        {
            // The walk continues after the child that had the focus: from order 1 of 0 to 3 it
            // tries 2 and 3, while -1 starts at the first.
            if (m_focusedOrder != -1 && it.Key() <= m_focusedOrder)
                continue;
            const Ptr<CUIItem> child(it->value);
            if (child->SetFocus(true, true))
            {
                SetFocusedOrder(it.Key());
                return true;
            }
        }
    }
    else
    {
        for (TMap<int32_t, CUIItem*>::Iterator it(m_reverseOrder); !it.AtEnd(); it.Next())
        {
            // From order 2 of 0 to 3 the keys -3 and -2 are skipped, leaving orders 1 and 0.
            // Focus, unlike SetFocus, enters a nested container from its last child.
            if (m_focusedOrder != -1 && it.Key() <= -m_focusedOrder)
                continue;
            const Ptr<CUIItem> child(it->value);
            if (child->Focus(true))
            {
                SetFocusedOrder(-it.Key());
                return true;
            }
        }
    }
    // An old order left here would make the next walk skip children and OnFocusGained return
    // before choosing one.
    SetFocusedOrder(-1);
    if (m_parent)
        return m_parent->MoveFocus(Ptr<CUIItem>(this), forward, mode);
    return SetFocus(true, true);
}
