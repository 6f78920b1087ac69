#pragma once

// IMenuWindow: the window of every menu page: a UI window that also listens
// on the event bus, with the page's background frame name and the reset of
// the page's idle counter. The game menu manager holds the open page as one.
// Main thread only.

#include "app/IEventListener.h"
#include "core/String.h"
#include "core/UniString.h"
#include "ui/UIWindow.h"

class CEventManager;

class IMenuWindow : public CUIWindow, public IEventListener
{
public:
    // The alignment every front-end page window takes.
    static constexpr int32_t kPageAlignment = 2050;

    IMenuWindow(const UniString& caption, int32_t flags, int32_t alignment);
    const char* GetClassName() const override { return "IMenuWindow"; }

    // The page was left alone long enough to count as idle; pages with an
    // idle sequence start it again.
    virtual void ResetIdle() {}
    // The page is closed by the manager: a page with pending changes keeps
    // them when apply is set and reverts them otherwise (the options pages).
    virtual void ApplyOnClose(bool apply) {}
    // The program quits: a change shown to the player for confirmation and
    // not kept yet is undone now (the options pages' keep-changes
    // question); anything else stays.
    virtual void RevertUnkeptChanges() {}
    // No page overrides it and nothing calls it; kept for the page
    // protocol's shape.
    virtual void SparePageHook() {}
    // The menus' own video has ended (or never started): a page that hid
    // itself for it shows itself again.
    virtual void OnMenuVideoEnded() {}

    // The frame drawn as the page's background; stored only when it
    // differs.
    void SetBackground(const String& name);
    const String& GetBackground() const { return m_background; }

    // The events a page answers; the base consumes none.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;

protected:
    // The page's focus restoring ("eventNameFocusPrevious") is posted one
    // frame after the page is built. A key that reaches the page before it
    // is delivered restores the focus first (RestoreFocusBeforeKey), so the
    // key acts on the restored focus and the late event no longer moves
    // the focus away from where the key put it.
    void PostFocusRestore(CEventManager* events);
    void RestoreFocusBeforeKey();
    // For a delivered "eventNameFocusPrevious": false when a key already
    // restored the focus this event was posted for.
    bool TakeFocusRestoreEvent();
    // The page's own restoring from the manager's focus hint.
    virtual void RestoreFocus() {}

private:
    String m_background;
    bool m_focusRestorePending = false;
    bool m_focusRestoredEarly = false;
};
