#include "ui/UIWindow.h"

#include "ui/UIWindowSkin.h"

bool CUIWindow::Activate(bool activate, bool flag)
{
    if (m_focused == activate)
        return true;
    m_focused = activate;
    if (activate && m_focusedItem && m_focusedItem.Get() != this)
        m_focusedItem->SetFocus(true, false);
    return true;
}

void CUIWindow::ForgetFocusedItem(const Ptr<CUIItem>& item)
{
    if (m_focusedItem == item)
        m_focusedItem = nullptr;
}

void CUIWindow::SetSkin(const Ptr<CUIWindowSkin>& skin)
{
    if (m_skin == skin)
        return;
    m_skin = skin;
    InvalidateLayout();
}
