#pragma once

// CUIWindow: the element at the top of an element tree. This is the part of
// the window that the element layer relies on: a window is its own window,
// is active while its focused flag is set, carries the skin its elements
// draw with and remembers the element that held the focus inside it. Like
// every element it must be held through a handle before it hands itself
// out (GetWindow). Main thread only.

#include "ui/UIItem.h"

class CUIWindow : public CUIItem
{
public:
    const char* GetClassName() const override { return "CUIWindow"; }

    bool IsFocusable() override { return false; }
    // The window's own focused flag: set while it is the active window.
    bool IsActive() override { return m_focused; }
    Ptr<CUIWindow> GetWindow() override { return Ptr<CUIWindow>(this); }
    // Whether the window takes the key before the forms manager's own
    // handling; false by default.
    virtual bool WantsKey(int32_t key) { return false; }

    // Makes the window active or inactive; an unchanged state does nothing.
    // Activating gives the focus back to the remembered element. True.
    bool Activate(bool activate, bool flag);
    // The element that last held the focus inside the window.
    void RememberFocusedItem(const Ptr<CUIItem>& item) { m_focusedItem = item; }
    const Ptr<CUIItem>& GetFocusedItemInWindow() const { return m_focusedItem; }
    // Forgets item when it is the remembered focused element.
    void ForgetFocusedItem(const Ptr<CUIItem>& item);

    // The skin of the window's elements; empty: the forms manager's default.
    void SetSkin(const Ptr<CUIWindowSkin>& skin);
    const Ptr<CUIWindowSkin>& GetOwnSkin() const { return m_skin; }

private:
    Ptr<CUIWindowSkin> m_skin;
    Ptr<CUIItem> m_focusedItem;
};
