#pragma once

// IMenuWindow: the window of every menu page: a UI window that also listens
// on the event bus, with the page's background frame name and the reset of
// the page's idle counter. The game menu manager holds the open page as one.
// Main thread only.

#include "app/IEventListener.h"
#include "core/String.h"
#include "core/UniString.h"
#include "ui/UIWindow.h"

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

    // The frame drawn as the page's background; stored only when it
    // differs.
    void SetBackground(const String& name);
    const String& GetBackground() const { return m_background; }

    // The events a page answers; the base consumes none.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;

private:
    String m_background;
};
