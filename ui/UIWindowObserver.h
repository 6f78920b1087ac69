#pragma once

// CUIWindowObserver: the one party a window tells about its activation, its
// showing and hiding and its closing (a combo box for its drop-down list,
// the menu manager for its pages). The window does not own it and does not
// count it; the owner sets it and must outlive the window or clear it.
// Every call gets the window; the defaults do nothing. Main thread.

#include "core/Ptr.h"

class CUIWindow;

class CUIWindowObserver
{
public:
    virtual ~CUIWindowObserver() = default;
    virtual void OnWindowDeactivated(const Ptr<CUIWindow>& window) {}
    virtual void OnWindowActivated(const Ptr<CUIWindow>& window) {}
    // Shown or hidden: the receiver reads the window's visible flag.
    virtual void OnWindowShown(const Ptr<CUIWindow>& window) {}
    virtual void OnWindowClosed(const Ptr<CUIWindow>& window) {}
};
