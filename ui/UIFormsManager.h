#pragma once

// CUIFormsManager: the object that runs the retained-mode UI. This is its
// start: the services record and the drawing links the UI reaches its
// neighbours through, the default skin (built by Init from the ui_color_*
// variables, ui_transparency and the "generic" font), the enabled state, the
// keyboard-highlight flag and the deferred destruction of UI elements.
//
// Deferred destruction: CUIItem::DestroyDeferred puts a reference to an
// element into the set (once however often it is queued). The drain
// (DestroyDeferredItems), which the application runs once a frame after the
// world tick and once more at shutdown, calls each element's pre-destroy
// hook (Detach) and then drops the set's reference, so the element is
// destroyed when nobody else holds it. Elements queued while the drain runs
// (a hook that queues another) are drained in the same call.
//
// The program makes one instance current at start-up (MakeCurrent); the
// free UI functions and the elements reach it through GetCurrent. Tests make
// fresh ones. Main thread only, except that Init and SetEnabled may run on
// the start-up thread before the manager is enabled.

#include "core/AVLtree.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "ui/UIItem.h"
#include "ui/UIServices.h"
#include "ui/UIWindowSkin.h"

#include <cstdint>
#include <thread>

class CUIFormsManager
{
public:
    // Null members of either record read as the neutral defaults.
    CUIFormsManager(const SUIServices& services, const SUIDrawing& drawing);
    // Stops being current; the deferred set is drained first.
    ~CUIFormsManager();
    CUIFormsManager(const CUIFormsManager&) = delete;
    CUIFormsManager& operator=(const CUIFormsManager&) = delete;

    // The forms manager the UI works with; null when none is current.
    static CUIFormsManager* GetCurrent();
    void MakeCurrent();

    // Builds the default skin from the colour variables (drawing code reads
    // the variables themselves at draw time), then enables the manager when
    // ui_enabled is on.
    void Init();
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // Restart and shutdown: the UI's windows and menus go (none are kept
    // here yet); the enabled state and the default skin stay.
    void Clear();

    // ---- Deferred destruction
    void DestroyDeferred(const Ptr<CUIItem>& item);
    // Detaches and drops every queued element; the number drained.
    uint32_t DestroyDeferredItems();
    uint32_t GetDeferredCount() const { return m_deferred.Count(); }
    // Elements drained since the manager was made.
    uint64_t GetDestroyedDeferredCount() const { return m_destroyedDeferred; }
    // Windows the manager knows (none are registered until windows exist).
    uint32_t GetWindowCount() const { return 0; }

    // ---- The hint
    // An empty text hides the hint; otherwise the text shows at position
    // (or at the pointer for (-9999, -9999)) once delay seconds passed.
    // Kept here for the hint's drawing.
    void ShowHint(const UniString& text, float delay, const Vec2& position);
    const UniString& GetHintText() const { return m_hintText; }
    uint32_t GetHintChanges() const { return m_hintChanges; }

    // ---- Skins and highlight
    const Ptr<CUIWindowSkin>& GetDefaultSkin() const { return m_defaultSkin; }
    // Focus highlights, pad hints and focus pulses show while the keyboard
    // highlight is on or a pad is connected.
    bool IsHighlightMode();
    void SetKeyboardHighlight(bool on) { m_keyboardHighlight = on; }
    bool GetKeyboardHighlight() const { return m_keyboardHighlight; }

    // ---- Neighbours (never null: the record's members or neutral defaults)
    const SUIDrawing& GetDrawing() const { return m_drawing; }
    IUIMenus& GetMenus() { return *m_menus; }
    int32_t GetMenuStackSize();
    IUIAnimatix& GetAnimatix() { return *m_animatix; }
    IUIInput& GetInput() { return *m_input; }
    IUIClocks& GetClocks() { return *m_clocks; }
    IUISound& GetSound() { return *m_sound; }
    // The drawer's screen height in pixels; 0 without a drawer.
    float GetScreenHeight() const;
    // The thread that made the manager: the UI's main thread.
    std::thread::id GetThread() const { return m_thread; }

    // Text through the current manager's font manager; 0 without one.
    static float MeasureUIText(const char16_t* text, const String& font);
    static float GetUILineHeight(const String& font);

private:
    SUIServices m_services;
    SUIDrawing m_drawing;
    IUIMenus* m_menus;
    IUIAnimatix* m_animatix;
    IUIInput* m_input;
    IUIClocks* m_clocks;
    IUISound* m_sound;
    std::thread::id m_thread;
    bool m_enabled = false;
    bool m_keyboardHighlight = false;
    Ptr<CUIWindowSkin> m_defaultSkin;
    TSet<Ptr<CUIItem>> m_deferred;
    uint64_t m_destroyedDeferred = 0;
    UniString m_hintText;
    float m_hintDelay = -1.0f;
    Vec2 m_hintPosition;
    uint32_t m_hintChanges = 0;
};
