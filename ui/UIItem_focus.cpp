// The focus of one element: SetFocus sets or clears it; GrabFocus focuses
// the element as a click does, telling the parent chain and activating the
// window.
#include "ui/UIItem.h"

#include "ui/UIWindow.h"

// A refused request to focus returns false; a refused request to unfocus
// goes on only while the element holds the focus. An unchanged flag returns
// true without notifications. Gaining scrolls the parent to show the
// element (when it is focusable and scroll is set) before OnFocusGained;
// losing runs OnFocusLost and makes the window forget the element.
bool CUIItem::SetFocus(bool focus, bool scroll)
{
    AssertMainThread();
    if (!CanTakeFocus(focus, scroll) && (focus || !m_focused))
        return false;
    if (m_focused == focus)
        return true;
    m_focused = focus;
    MarkDrawChanged();
    if (focus)
    {
        if (m_parent && IsFocusable() && scroll)
            m_parent->ScrollIntoView(m_layoutPosition, m_layoutSize, true, true);
        OnFocusGained(scroll);
        return true;
    }
    OnFocusLost();
    if (const Ptr<CUIWindow> window = GetWindow())
        window->OnItemLostFocus(Ptr<CUIItem>(this));
    return true;
}

bool CUIItem::GrabFocus()
{
    AssertMainThread();
    if (CUIWindow* window = dynamic_cast<CUIWindow*>(this))
        return window->Activate(true, true);
    if (!CanTakeFocus(false, false))
        return false;
    if (!m_focused)
    {
        m_focused = true;
        MarkDrawChanged();
        if (m_parent && IsFocusable())
            m_parent->ScrollIntoView(m_layoutPosition, m_layoutSize, true, true);
        OnFocusGained(true);
    }
    if (m_parent)
        m_parent->OnChildFocused(Ptr<CUIItem>(this), true);
    if (const Ptr<CUIWindow> window = GetWindow())
        window->Activate(true, true);
    return true;
}
