#pragma once

// CUIFormsManager: the object that runs the retained-mode UI: the services
// record and the drawing links the UI reaches its neighbours through, the
// default skin (built by Init from the ui_color_* variables, ui_transparency
// and the "generic" font), the enabled state, the keyboard-highlight flag,
// the windows' bookkeeping and the deferred destruction of UI elements.
//
// Windows (UIFormsManager_windows.cpp): every window registers when it is
// built and stays registered (held) until it closes or the manager is
// cleared. The manager keeps the shown windows that are not minimised, the
// minimised ones with their order numbers, the stack (z-order, bottom
// first) and the one active window, and applies the modal rules while
// ui_enable_modal is on. Windows call in as their state changes; the calls
// and the windows' own state changes call each other, and the "nothing when
// already in that state" guards end those mutual calls. Sets walk windows
// in registration order.
//
// The frame pass (UIFormsManager_frame.cpp) and the input routing
// (UIFormsManager_input.cpp) are described at their operations.
//
// Events (UIFormsManager_events.cpp): the manager listens on the program's
// bus for "eventViewportResized" (every window lays itself out again),
// "GEventSkinChanged" (the windows of that skin lay themselves out again)
// and "eventAddClipboardObserver". It never unsubscribes; its listener base
// leaves the bus when it is destroyed.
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

#include "app/IEventListener.h"
#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/Vec4.h"
#include "ui/UIItem.h"
#include "ui/UIServices.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"

#include <cstdint>
#include <thread>

// The margin everything placed against the safe region's edges keeps.
constexpr float kUIScreenMargin = 10.0f;

class CUIFormsManager : public IEventListener
{
public:
    // The caption box of a minimised window as drawn in the last frame (not
    // valid before the first frame after it was minimised) and its order.
    struct CWindowMinimized
    {
        Vec2 position;
        Vec2 size;
        uint32_t order = 0;
    };

    // Null members of either record read as the neutral defaults. With a
    // bus in the record the manager subscribes to its three events.
    CUIFormsManager(const SUIServices& services, const SUIDrawing& drawing);
    // Stops being current; the windows still registered are closed and the
    // deferred set is drained first.
    ~CUIFormsManager() override;
    CUIFormsManager(const CUIFormsManager&) = delete;
    CUIFormsManager& operator=(const CUIFormsManager&) = delete;

    // The forms manager the UI works with; null when none is current.
    static CUIFormsManager* GetCurrent();
    void MakeCurrent();

    // Builds the default skin from the colour variables (drawing code reads
    // the variables themselves at draw time), then enables the manager when
    // ui_enabled is on.
    void Init();
    // Nothing when unchanged.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // Restart and shutdown: the window sets and the stack are emptied, no
    // window is active, every registered window not closed yet gets its
    // pre-destroy hook (it closes) and the registered set is emptied. The
    // enabled state and the default skin stay; the manager is usable again.
    void Clear();

    // ---- Events
    // "GEventSkinChanged" (parameter: the skin): the windows of that skin
    // lay out again, false. "eventViewportResized": every window lays out
    // again, true. "eventAddClipboardObserver": true. Others: false.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    // The "eventViewportResized" events handled.
    uint32_t GetViewportChanges() const { return m_viewportChanges; }

    // ---- Windows (UIFormsManager_windows.cpp)
    // Whether the window was not registered yet.
    bool RegisterWindow(const Ptr<CUIWindow>& window);
    // Out of the stack and every set (deactivated first when active);
    // whether it was registered. False for an empty handle.
    bool UnregisterWindow(const Ptr<CUIWindow>& window);
    // These three ignore an unregistered window and answer false; else true.
    bool ShowWindow(const Ptr<CUIWindow>& window, bool shown);
    bool MinimizeWindow(const Ptr<CUIWindow>& window, bool minimized);
    bool ActivateWindow(const Ptr<CUIWindow>& window, bool active);
    // true: with no window active, the first shown window becomes active;
    // false: an active window that is not modal is deactivated. True.
    bool ActivateFirstWindow(bool activate);
    // Deactivates the window and activates the next shown window after it,
    // wrapping to the first. forward and mode are not used.
    void MoveFocusToNextWindow(const Ptr<CUIWindow>& window, bool forward = true, int32_t mode = 0);
    // modal: shows the window when hidden and activates it. True.
    bool OnWindowModal(const Ptr<CUIWindow>& window, bool modal);
    // The topmost modal window while ui_enable_modal is on, else (or when
    // there is none) the top window; empty for an empty stack.
    Ptr<CUIWindow> GetTopWindow() const;
    bool HasActiveWindow() const { return static_cast<bool>(m_active); }
    const Ptr<CUIWindow>& GetActiveWindow() const { return m_active; }
    bool IsTopWindowModal() const;
    // The first window of the stack from the bottom whose rectangle holds
    // the point (edges included); empty while disabled.
    Ptr<CUIWindow> GetWindowAt(const Vec2& point) const;
    const TDynArray<Ptr<CUIWindow>>& GetStack() const { return m_stack; }
    bool IsRegistered(const Ptr<CUIWindow>& window) const;
    bool IsShownWindow(const Ptr<CUIWindow>& window) const;
    // The window's minimised entry; null when it has none.
    const CWindowMinimized* FindMinimized(const Ptr<CUIWindow>& window) const;
    uint32_t GetWindowCount() const { return m_registered.Count(); }
    uint32_t GetShownCount() const { return m_shown.Count(); }
    uint32_t GetMinimizedCount() const { return m_minimized.Count(); }

    // ---- The frame pass (UIFormsManager_frame.cpp), once a frame on the
    // 2D pass: finishes the windows whose closing frame ended, draws the
    // windows in stack order with the modal ones last (animated frames get
    // their draw order, from 1000 up, instead), keeps a window active when
    // ui_force_window_focus asks for it, draws the minimised bar and, with
    // d_ui_forms, the debug line. False (and nothing done) while disabled.
    bool Update();
    // Frames the pass ran and debug lines it drew since the manager was made.
    uint64_t GetFramesDrawn() const { return m_framesDrawn; }
    uint64_t GetDebugLinesDrawn() const { return m_debugLinesDrawn; }

    // ---- Input routing (UIFormsManager_input.cpp): the input subsystem
    // asks WantsKey before it offers a key, then hands keys (engine codes;
    // 164 the left button, 165 its double click), typed characters and
    // pointer moves (pixels) over. Keys and characters go to the active
    // window; the left button activates the window under the pointer,
    // restores a minimised one or starts resizing the active window at its
    // edges. Each answers whether the UI consumed the input; false passes
    // it on.
    bool WantsKey(int32_t key);
    bool OnKey(int32_t key, bool down);
    bool OnChar(int32_t character);
    bool OnMouseMove(const Vec2& position);
    // The active window's edges the point grabs (x: -1 left, +1 right; y:
    // -1 top, +1 bottom) within 3 pixels, bounds inclusive, left over right
    // and top over bottom; (0, 0) without an active resizable window.
    Vec2 GetResizeEdges(const Vec2& point) const;
    bool IsResizing() const { return m_resizing; }
    bool IsLeftButtonDown() const { return m_leftButtonDown; }
    // The pointer position the last OnMouseMove received.
    const Vec2& GetMousePosition() const { return m_mousePosition; }
    // The sizing cursor the pointer shows: 0 the arrow, 1 left-right, 2
    // up-down, 3 top-left to bottom-right, 4 top-right to bottom-left.
    int32_t GetCurrentCursor() const { return m_currentCursor; }
    // Keys and characters the active window consumed.
    uint64_t GetKeysRouted() const { return m_keysRouted; }

    // ---- Deferred destruction
    void DestroyDeferred(const Ptr<CUIItem>& item);
    // Detaches and drops every queued element; the number drained.
    uint32_t DestroyDeferredItems();
    uint32_t GetDeferredCount() const { return m_deferred.Count(); }
    // Elements drained since the manager was made.
    uint64_t GetDestroyedDeferredCount() const { return m_destroyedDeferred; }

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
    // The program's event bus; null without one.
    CEventManager* GetEvents() const { return m_services.events; }
    // The drawer's screen height in pixels; 0 without a drawer.
    float GetScreenHeight() const;
    // The renderer's safe region (x, y, width, height in pixels) that windows
    // are placed in; all 0 without a drawer.
    Vec4 GetSafeRegion() const;
    // The thread that made the manager: the UI's main thread.
    std::thread::id GetThread() const { return m_thread; }

    // Text through the current manager's font manager; 0 without one.
    static float MeasureUIText(const char16_t* text, const String& font);
    static float GetUILineHeight(const String& font);
    // The font's widest character.
    static float GetUICharWidth(const String& font);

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
    // Windows by registration order (their serial numbers).
    TMap<uint64_t, Ptr<CUIWindow>> m_registered;
    TMap<uint64_t, Ptr<CUIWindow>> m_shown;
    TMap<Ptr<CUIWindow>, CWindowMinimized> m_minimized;
    TDynArray<Ptr<CUIWindow>> m_stack;
    uint32_t m_minimizeCounter = 0;
    uint32_t m_viewportChanges = 0;
    uint64_t m_nextRegistration = 1;
    Ptr<CUIWindow> m_active;
    // The window taking the activation over while the active one steps
    // down; no modal window is handed the activation then.
    CUIWindow* m_activating = nullptr;

    bool m_leftButtonDown = false;
    Vec2 m_pressPosition;
    Vec2 m_mousePosition;
    bool m_resizing = false;
    Vec2 m_resizeDirection;
    Vec2 m_resizeStartMouse;
    Vec2 m_resizeStartPosition;
    Vec2 m_resizeStartSize;
    int32_t m_currentCursor = 0;
    uint64_t m_keysRouted = 0;
    uint64_t m_framesDrawn = 0;
    uint64_t m_debugLinesDrawn = 0;

    // The frame pass's steps.
    void FinishClosingFrames();
    // Draws the stack's windows of one kind (modal or not) bottom to top;
    // the last one drawn, or empty.
    Ptr<CUIWindow> DrawWindows(bool modal, bool everyWindow, float& frameOrder);
    void DrawMinimizedBar();
    void DrawDebugLine();
    bool OnLeftButton(bool down);
    // Delivers the left button to the active window (then its animated
    // frame's player).
    bool DeliverLeftButton(bool down);

    void RemoveFromStack(const Ptr<CUIWindow>& window);
    void AppendToStack(const Ptr<CUIWindow>& window);
    void Raise(const Ptr<CUIWindow>& window);
};
