/*
 * Keeps a page's background name and uses two flags to settle whether a key or the posted event
 * restores the focus.
 */
#include "menus/IMenuWindow.h"

#include "app/EventManager.h"
#include "menus/MenuEvents.h"

IMenuWindow::IMenuWindow(const UniString& caption, int32_t flags, int32_t alignment)
    : CUIWindow(caption, flags, alignment)
{
}

void IMenuWindow::SetBackground(const String& name)
{
    if (name != m_background)
    {
        m_background = name;
        SetFrameName(name);
    }
}

bool IMenuWindow::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    return false;
}

void IMenuWindow::PostFocusRestore(CEventManager* events)
{
    // Without a bus nothing becomes pending, so RestoreFocusBeforeKey does nothing.
    if (events != nullptr)
    {
        m_focusRestorePending = true;
        events->PostAfterFrames(1, menu_events::FocusPrevious(), nullptr, this);
    }
}

void IMenuWindow::RestoreFocusBeforeKey()
{
    if (!m_focusRestorePending)
        return;
    m_focusRestorePending = false;
    // Stays set until TakeFocusRestoreEvent answers false for the late event; a second key before
    // then finds nothing pending and returns early.
    m_focusRestoredEarly = true;
    RestoreFocus();
}

bool IMenuWindow::TakeFocusRestoreEvent()
{
    m_focusRestorePending = false;
    if (!m_focusRestoredEarly)
        return true;
    m_focusRestoredEarly = false;
    return false;
}
