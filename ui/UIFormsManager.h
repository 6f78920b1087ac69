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
// The frame pass (UIFormsManager_frame.cpp), the input routing
// (UIFormsManager_input.cpp), the hint (UIFormsManager_hint.cpp), the
// cursors (UIFormsManager_cursors.cpp), the clipboard slot
// (UIFormsManager_clipboard.cpp) and the context menus (UIMenu.h,
// UIFormsManager_menus.cpp) are described at their operations.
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
#include "ui/UICursors.h"
#include "ui/UIItem.h"
#include "ui/UIServices.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"

#include <cstdint>
#include <thread>

// The margin everything placed against the safe region's edges keeps.
constexpr float kUIScreenMargin = 10.0f;

class CUIClipboardData;
class CUIClipboardObserver;
class IUIMenuListener;

class CUIFormsManager : public IEventListener
{
public:
    // The context menus' data (UIMenu.h).
    class CMenu;
    class CMenuItem;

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
    // Releases the items still queued for deferred destruction without their
    // pre-destroy hook, closes the windows still registered and stops being
    // current.
    ~CUIFormsManager() override;
    CUIFormsManager(const CUIFormsManager&) = delete;
    CUIFormsManager& operator=(const CUIFormsManager&) = delete;

    // The forms manager the UI works with; null when none is current.
    static CUIFormsManager* GetCurrent();
    void MakeCurrent();

    // Loads the four sizing cursors and makes the arrow the shared and the
    // system cursor, builds the default skin from the colour variables
    // (drawing code reads the variables themselves at draw time), then
    // enables the manager when ui_enabled is on.
    void Init();
    // Nothing when unchanged. Enabling records the system's current cursor
    // as the one chosen last.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // Restart and shutdown: the window sets and the stack are emptied, no
    // window is active, every registered window not closed yet gets its
    // pre-destroy hook (it closes) and the registered set is emptied. The
    // enabled state and the default skin stay; the manager is usable again.
    // The clipboard data's clear hook runs and the slot empties (observers
    // are not told); every menu is cleared and forgotten. The cursors and
    // the hint stay.
    void Clear();

    // ---- Events
    // "GEventSkinChanged" (parameter: the skin): the windows of that skin
    // lay out again, false. "eventViewportResized": every window and menu
    // lays out again and the arrow is rebuilt for the new height, true.
    // "eventAddClipboardObserver" (parameter: the observer): the observer
    // joins the clipboard's observers, true. Others: false.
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
    // ui_force_window_focus asks for it, draws the minimised bar, the hint,
    // with d_ui_forms the debug line, then runs the context menus (timer,
    // layout, drawing). False (and nothing done) while disabled.
    bool Update();
    // Frames the pass ran and debug lines it drew since the manager was made.
    uint64_t GetFramesDrawn() const { return m_framesDrawn; }
    uint64_t GetDebugLinesDrawn() const { return m_debugLinesDrawn; }
    // Window contents drawn and contents given again from their last
    // records (CUIWindow's kept drawing) since the manager was made.
    uint64_t GetContentsDrawn() const { return m_contentsDrawn; }
    uint64_t GetContentsGivenAgain() const { return m_contentsGivenAgain; }
    void CountContentDrawn(bool givenAgain) { ++(givenAgain ? m_contentsGivenAgain : m_contentsDrawn); }

    // ---- The noting of drawn elements while a window draws its content
    // (CUIItem::NoteDrawn). A window's content draw begins one recording
    // and ends it; a window drawn inside another's content spoils the outer
    // recording (its records would be kept twice).
    struct SContentRecording
    {
        TDynArray<CUIItem*>* noted = nullptr;
        bool nested = false;
    };
    // Makes recording the current one (null: none) and answers the one
    // before it.
    SContentRecording* SwapRecording(SContentRecording* recording)
    {
        SContentRecording* const before = m_recording;
        m_recording = recording;
        return before;
    }
    SContentRecording* GetRecording() const { return m_recording; }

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
    // The cursor slot (EUICursor) the pointer was given last.
    int32_t GetCurrentCursor() const { return m_currentCursor; }
    // Keys and characters the active window consumed.
    uint64_t GetKeysRouted() const { return m_keysRouted; }

    // ---- Deferred destruction
    void DestroyDeferred(const Ptr<CUIItem>& item);
    // Detaches and drops every queued element; the number drained.
    uint32_t DestroyDeferredItems();
    uint32_t GetDeferredCount() const { return m_deferred.Count(); }
    // Whether the item waits in the set for the next drain.
    bool IsDestroyDeferred(const Ptr<CUIItem>& item) const { return m_deferred.Contains(item); }
    // Elements drained since the manager was made.
    uint64_t GetDestroyedDeferredCount() const { return m_destroyedDeferred; }

    // ---- The hint (UIFormsManager_hint.cpp): one text box that shows
    // delay seconds (real time) after it was placed and fades in over 0.2
    // seconds. An empty text hides it. A position with a coordinate below
    // -999 places it at the pointer; such a hint goes when the pointer moves
    // more than 6 pixels (Manhattan) away. Placing it again within 2 pixels
    // on both axes keeps its timer. The text has its key placeholders
    // replaced and its markup parsed, is wrapped to 0.56 of the viewport
    // height line by line in the menu skin's hint font (the default skin's
    // before the menus exist), and U+00AC (which holds words together while
    // wrapping) shows as a blank. A hint outlives whoever showed it.
    void ShowHint(const UniString& text, float delay, const Vec2& position);
    // The prepared text (empty: no hint), where it was placed ((-1000,
    // -1000) without one), whether at the pointer, and its font.
    const UniString& GetHintText() const { return m_hintText; }
    const Vec2& GetHintPosition() const { return m_hintPosition; }
    bool IsHintAtCursor() const { return m_hintAtCursor; }
    const String& GetHintFont() const { return m_hintFont; }

    // ---- Cursors (UIFormsManager_cursors.cpp). The handles may all be
    // null (a window layer without cursors): a null arrow keeps the
    // system's standard arrow, a null sizing cursor leaves the cursor as it
    // is; the slot chosen is tracked either way.
    // Builds the arrow for the viewport height from the program's arrow
    // bitmaps (black transparent, hot spot at the tip; the standard arrow
    // when that fails) and makes it the shared and the system cursor.
    void UpdateDefaultCursor();
    // Gives the pointer the sizing cursor of a resize direction.
    void SetResizeCursor(const Vec2& direction);
    // The arrow bitmap the arrow was built from (-1 before the first).
    int32_t GetArrowIndex() const { return m_arrowIndex; }
    win::HCURSOR GetCursorHandle(int32_t slot) const { return m_cursors[slot]; }

    // ---- The clipboard slot (UIFormsManager_clipboard.cpp): the object
    // editing controls copy into and paste from. Setting another object
    // runs the old one's clear hook and tells every observer, in the order
    // they registered; the same object again does nothing.
    void SetClipboardData(const Ptr<CUIClipboardData>& data);
    const Ptr<CUIClipboardData>& GetClipboardData() const { return m_clipboardData; }
    // Takes the observer out (its first entry) and drops a registration
    // still queued for it on the bus.
    void RemoveClipboardObserver(CUIClipboardObserver* observer);
    const TDynArray<CUIClipboardObserver*>& GetClipboardObservers() const { return m_clipboardObservers; }

    // ---- Context menus (UIFormsManager_menus.cpp; data and drawing in
    // UIMenu.h). Menu ids come from one process-wide counter from 0.
    // An anchored menu, placed by the alignment flags inside the safe
    // region (right-aligned opens its submenus to the left, bottom-aligned
    // upwards and becomes the bottom bar). listener may be null.
    int32_t CreateMenu(uint32_t alignment, bool vertical, IUIMenuListener* listener);
    // A free menu with its top-level list at the position.
    int32_t CreateMenuAt(const Vec2& position, bool vertical, const Vec2& direction, IUIMenuListener* listener);
    // False for a missing menu; the open chain, the pending and hovered
    // lists and the bottom bar let go of it first.
    bool DestroyMenu(int32_t menuId);
    // itemId -1 takes the first free id from the item count + 1000 up;
    // parentId -1 is the top-level list. False, adding nothing, for a
    // missing menu or parent or a taken id.
    bool AddMenuItem(int32_t menuId, int32_t itemId, const String& caption, int32_t parentId);
    // Nothing for a missing menu or item; a caption of another length lays
    // the menu out again.
    void SetMenuItemText(int32_t menuId, int32_t itemId, const String& caption);
    // Null for a missing menu.
    CMenu* FindMenu(int32_t menuId) const;
    // Whether the point is on one of the list's rows as last drawn; a hit
    // hovers the row and opens, keeps or schedules the submenus.
    bool HitTestMenuList(const Ptr<CMenuItem>& list, const Vec2& point);
    const Ptr<CMenuItem>& GetOpenMenuItem() const { return m_openItem; }
    const Ptr<CMenuItem>& GetHoveredMenuList() const { return m_hoveredList; }
    int32_t GetHoveredMenuId() const { return m_hoveredId; }
    const Ptr<CMenu>& GetBottomBar() const { return m_bottomBar; }
    uint32_t GetMenuCount() const { return m_menuMap.Count(); }
    // Clicks on menu rows since the manager was made.
    uint64_t GetMenuClicks() const { return m_menuClicks; }

    // ---- Open dialogs: every dialog counts itself in from its construction
    // until it is answered, cancelled or destroyed (once); the menu manager
    // does not switch pages while the count is not 0. Clear leaves it alone,
    // since the dialogs it closes count themselves out.
    int32_t GetOpenDialogCount() const { return m_openDialogs; }
    void AddOpenDialog() { ++m_openDialogs; }
    void RemoveOpenDialog() { --m_openDialogs; }

    // ---- Skins and highlight
    const Ptr<CUIWindowSkin>& GetDefaultSkin() const { return m_defaultSkin; }
    // Focus highlights, pad hints and focus pulses show while the keyboard
    // highlight is on or a pad is connected.
    bool IsHighlightMode();
    // The UI's one highlight flag: a window sets it on the first navigation
    // key while a menu page is open (swallowing that key); the game menus
    // pulse their focus by it and clear it when a load or a cutscene ends.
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
    IUICursors* m_cursorServices;
    std::thread::id m_thread;
    bool m_enabled = false;
    bool m_keyboardHighlight = false;
    Ptr<CUIWindowSkin> m_defaultSkin;
    TSet<Ptr<CUIItem>> m_deferred;
    uint64_t m_destroyedDeferred = 0;
    int32_t m_openDialogs = 0;

    float m_hintStartTime = 0.0f;
    UniString m_hintText;
    TDynArray<uint32_t> m_hintFormats;
    Vec2 m_hintPosition{-1000.0f, -1000.0f};
    bool m_hintAtCursor = false;
    String m_hintFont;
    float m_hintDelay = -1.0f;

    win::HCURSOR m_cursors[UI_CURSOR_COUNT] = {};
    win::HCURSOR m_currentCursorHandle = nullptr;
    int32_t m_arrowIndex = -1;

    Ptr<CUIClipboardData> m_clipboardData;
    TDynArray<CUIClipboardObserver*> m_clipboardObservers;

    TMap<int32_t, Ptr<CMenu>> m_menuMap;
    Ptr<CMenuItem> m_openItem;
    Ptr<CMenuItem> m_pendingItem;
    float m_submenuTimer = 0.0f;
    TSet<int32_t> m_openIds;
    Ptr<CMenuItem> m_hoveredList;
    int32_t m_hoveredId = -1;
    Ptr<CMenu> m_bottomBar;
    uint64_t m_menuClicks = 0;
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
    uint64_t m_contentsDrawn = 0;
    uint64_t m_contentsGivenAgain = 0;
    SContentRecording* m_recording = nullptr;

    // The frame pass's steps.
    void FinishClosingFrames();
    // Draws the stack's windows of one kind (modal or not) bottom to top;
    // the last one drawn, or empty.
    Ptr<CUIWindow> DrawWindows(bool modal, bool everyWindow, float& frameOrder);
    void DrawMinimizedBar();
    void DrawHint();
    void DrawDebugLine();
    // The menu step: the submenu timer, every menu's layout and drawing,
    // then the open chain.
    void UpdateMenus();
    // The hover test of a pointer move; whether a menu list took it.
    bool HoverMenus(const Vec2& position);
    // A press on a hovered row: the listener told, the chain closed.
    void ClickMenu();
    void ClearMenus();
    // Every menu lays itself out again in the next frame.
    void InvalidateMenus();
    // The menus' skin, or the default skin before the menu manager exists.
    Ptr<CUIWindowSkin> GetMenuSkinOrDefault();
    // The clipboard registration's delivery: appends the observer unless it
    // is there and tells it the data.
    void AddClipboardObserver(CUIClipboardObserver* observer);
    bool IsClipboardObserver(CUIClipboardObserver* observer) const;
    void LoadSizingCursors();
    // Makes the slot the one chosen; its handle, when there is one, the
    // shared cursor.
    void ChooseCursor(int32_t slot);
    void ReleaseCursors();
    bool OnLeftButton(bool down);
    // Delivers the left button to the active window (then its animated
    // frame's player).
    bool DeliverLeftButton(bool down);

    void RemoveFromStack(const Ptr<CUIWindow>& window);
    void AppendToStack(const Ptr<CUIWindow>& window);
    void Raise(const Ptr<CUIWindow>& window);
};
