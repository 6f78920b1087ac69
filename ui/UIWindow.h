#pragma once

// CUIWindow: the element at the top of an element tree; every menu page,
// dialog, drop-down list and developer window is one. A window owns one
// content container and adds an optional caption bar with close and
// minimise buttons, a frame drawn from its skin or by a 2D animation (the
// "frame name"), and the state the forms manager works with: visible,
// minimised, modal and active (its focused flag). It measures and places
// itself (automatic size from the content, alignment inside the screen's
// safe region), routes input into its content and remembers the element
// that held the focus when it was deactivated.
//
// Life: the constructors register the window with the current forms
// manager, which holds a reference until the window closes (Close, the
// pre-destroy hook) or the manager is cleared. Like every element it must be
// held through a handle before it hands itself out. Main thread only.
//
// Files: setup and small operations here (UIWindow.cpp), state changes
// (UIWindow_state.cpp), input (UIWindow_input.cpp), measuring and placement
// (UIWindow_layout.cpp) and drawing (UIWindow_draw.cpp).

#include "core/UniString.h"
#include "ui/UIItem.h"

#include <memory>

class CUIContainer;
class CUIWindowObserver;
struct SContentDrawKey;
struct SLineClipRect;
struct SUIAnimatixObject;

// A window's style flags.
enum EUIWindowStyle : int32_t
{
    UI_WINDOW_DRAGGABLE = 1,
    UI_WINDOW_MINIMIZE_BUTTON = 2,
    UI_WINDOW_CLOSE_BUTTON = 4,
    UI_WINDOW_CAPTION = 8,
    UI_WINDOW_RESIZABLE = 0x10,
    UI_WINDOW_BORDER = 0x20,
    UI_WINDOW_NO_CLAMP = 0x40,
    // Moving the focus past either end stays in the window (pages set it).
    UI_WINDOW_FOCUS_WRAPS = 0x80,
};

// The screen position, size and flags a window placement stores.
struct SUIWindowPlacement
{
    float x = -1.0f;
    float y = -1.0f;
    float width = -1.0f;
    float height = -1.0f;
};

// Layout changes go through InvalidateLayout: the next Measure and Arrange
// compare the layout counter and redo their work.
class CUIWindow : public CUIItem
{
public:
    // Flags -1: 127 (everything but the focus wrap); alignment -1: 2050
    // (centred both ways). The content becomes the window's child. The
    // window registers with the current forms manager.
    CUIWindow(const Ptr<CUIContainer>& content, const UniString& caption, int32_t flags = -1,
              int32_t alignment = -1);
    // Without content until SetContent.
    explicit CUIWindow(const UniString& caption, int32_t flags = -1, int32_t alignment = -1);
    ~CUIWindow() override;

    // ---- The pre-destroy hook (the CRefCountedObject clear hook) closes the
    // window.
    void Detach() override { Close(); }
    const char* GetClassName() const override { return "CUIWindow"; }

    // ---- Setup (UIWindow.cpp)

    // A different container replaces the content: the old one's pre-destroy
    // hook runs, the new one becomes the child and the layout is redone.
    void SetContent(const Ptr<CUIContainer>& content);
    const Ptr<CUIContainer>& GetContent() const { return m_content; }
    // The window's own skin (the default skin until one is set; may be
    // empty, then elements use the default skin).
    Ptr<CUIWindowSkin> GetSkin() const;
    CUIWindowSkin* GetSkinObject() const { return m_skin.Get(); }
    // A different skin: margin and caption spacing from the skin's overrides
    // (the line height for both when the margin override is -1), the button
    // size floor(0.75 x margin), and the whole tree is measured again. The
    // same skin again changes nothing.
    void SetSkin(const Ptr<CUIWindowSkin>& skin);
    // The element that opened the window; it gets the focus back when the
    // window closes, unless it was detached by then.
    void SetOwnerItem(const Ptr<CUIItem>& owner);
    const Ptr<CUIItem>& GetOwnerItem() const { return m_owner; }
    // The 2D animation that frames the window; empty: the skin's frame.
    void SetFrameName(const String& name) { m_frameName = name; }
    const String& GetFrameName() const { return m_frameName; }
    // The caption and the caption characters the caption area is at least
    // wide; the layout is redone when either changed.
    void SetCaption(const UniString& caption, int32_t minimumCharacters);
    const UniString& GetCaption() const { return m_caption; }
    int32_t GetMinimumCaptionCharacters() const { return m_minimumCaptionCharacters; }
    const UniString& GetDisplayedCaption() const { return m_displayedCaption; }
    const String& GetCaptionFont() const { return m_captionFont; }
    // A fixed width or height (-1: none); the layout is redone.
    void SetWidth(float width);
    void SetHeight(float height);
    // A size the user (or a stored placement) chose: refused (false) when it
    // equals the current size or lies below the minimum size in either
    // axis, or is not a number; otherwise the size stops being automatic.
    bool SetUserSize(const Vec2& size);
    // The position, or -1 and -1 while it is automatic; the size, or -1 and
    // -1 while it is automatic.
    SUIWindowPlacement GetPlacement() const;
    // A stored placement: pulled left (up) so that it ends inside the safe
    // region, kept automatic when it starts within 50 pixels of the safe
    // region's right or bottom edge; a value of -1 leaves that part alone.
    void SetPlacement(float x, float y, float width, float height);
    // An explicit top-left corner; the position stops being automatic.
    void SetPosition(const Vec2& position);
    const Vec2& GetPosition() const { return m_position; }
    const Vec2& GetSize() const { return m_size; }
    bool IsAutomaticPosition() const { return m_automaticPosition; }
    bool IsAutomaticSize() const { return m_automaticSize; }
    int32_t GetStyleFlags() const { return m_styleFlags; }
    void SetStyleFlags(int32_t flags) { m_styleFlags = flags; }
    bool HasStyle(int32_t flag) const { return (m_styleFlags & flag) != 0; }
    int32_t GetAlignment() const { return m_alignment; }
    float GetMargin() const { return m_margin; }
    float GetCaptionSpacing() const { return m_captionSpacing; }
    float GetButtonSize() const { return m_buttonSize; }
    float GetCaptionHeight() const { return m_captionHeight; }
    float GetCaptionWidth() const { return m_captionWidth; }
    void SetObserver(CUIWindowObserver* observer) { m_observer = observer; }
    CUIWindowObserver* GetObserver() const { return m_observer; }
    // Fill the inside with "ComboBackground" instead of "WindowInside".
    void SetComboBackground(bool on) { m_comboBackground = on; }
    // The minimum size follows the skin's general font (on by default).
    void SetMinimumSizeFromFont(bool on) { m_minimumSizeFromFont = on; }
    // Play "sndWindowCreated" at the first draw and "sndWindowDestroyed" at
    // the close.
    void SetWindowSounds(bool on) { m_windowSounds = on; }
    // Closing plays the animated frame backwards first.
    void SetAnimatedClose(bool on) { m_animatedClose = on; }
    bool IsAnimatedClose() const { return m_animatedClose; }
    // The animated frame's blend-in and blend-out (fade) times in seconds.
    void SetFrameBlendTimes(float blendIn, float blendOut)
    {
        m_blendInTime = blendIn;
        m_blendOutTime = blendOut;
    }
    float GetFrameBlendIn() const { return m_blendInTime; }
    float GetFrameBlendOut() const { return m_blendOutTime; }
    bool HasWindowSounds() const { return m_windowSounds; }
    // The flag the animated frame starts with (1: the safe region's canvas).
    void SetFrameFlag(int32_t flag) { m_frameFlag = flag; }
    // The animated frame's draw order; a negative order is never renumbered.
    void SetFrameOrder(float order) { m_frameOrder = order; }
    float GetFrameOrder() const { return m_frameOrder; }
    int32_t GetPlayId() const { return m_playId; }
    // The window's forms-manager serial: the order windows registered in.
    uint64_t GetRegistrationOrder() const { return m_registrationOrder; }
    void SetRegistrationOrder(uint64_t order) { m_registrationOrder = order; }

    // ---- State (UIWindow_state.cpp); each answers whether something changed
    // unless said otherwise.

    // With notify the forms manager and the observer are told; hiding with
    // notify deactivates first. Showing starts the animated frame (a frame
    // that cannot start is dropped for the skin's).
    bool Show(bool show, bool notify);
    // A modal window (while ui_enable_modal is on) never minimises.
    bool Minimize(bool minimize);
    // Making a window modal restores, shows and activates it.
    void SetModal(bool modal);
    // Nothing when the state is unchanged or there is no content. While a
    // modal window is active only the topmost modal window is activated.
    // Activating restores the remembered focus; deactivating remembers it.
    // True.
    bool Activate(bool active, bool notify);
    // Once: observer, unregistering, the element's and content's
    // pre-destroy hooks, the frame stopped, the focus back to the owner.
    // With an animated close the frame first plays backwards (closing).
    void Close();
    bool IsShown() const { return m_shown; }
    bool IsMinimized() const { return m_minimized; }
    bool IsModal() const { return m_modal; }
    // Modal while ui_enable_modal is on.
    bool IsModalNow() const;
    bool IsClosed() const { return m_closed; }
    bool IsClosing() const { return m_closing; }
    bool IsDragging() const { return m_dragging; }
    // Forgets item when it is the remembered focus.
    void OnItemLostFocus(const Ptr<CUIItem>& item);
    const Ptr<CUIItem>& GetRememberedFocus() const { return m_rememberedFocus; }
    void ClearRememberedFocus() { m_rememberedFocus = nullptr; }

    // ---- Frame alpha (UIWindow_draw.cpp) and debugging

    // 1 without a frame name; 0 with one but no play; else the frame's
    // "window" object's alpha times the play's while that object is
    // visible, 1 otherwise.
    float ComputeFrameAlpha();
    // The frame alpha of the last draw (0 before the first).
    float GetFrameAlpha() const { return m_frameAlpha; }
    // "caption:'%s', modal:%i".
    String GetDebugText() const;

    // ---- Kept drawing (UIWindow_kept.cpp): the content's last draw records
    // are given again (and the echo copied from them) while nothing they
    // were made from changed: the window's placement, alpha, activity and skin, the screen,
    // the pointer, the highlight mode, the layout and the element tree (see
    // SContentDrawKey), no element's MarkDrawChanged since, and every element
    // drawn holding its last draw (CUIItem::HoldsLastDraw).
    // The content draws anew in the next frame (CUIItem::MarkDrawChanged).
    void MarkContentChanged() { m_contentChanged = true; }
    // Whether the last frame gave the content's kept records (for tests).
    bool GaveKeptContent() const { return m_gaveKeptContent; }

    // ---- Layout (UIWindow_layout.cpp)
    bool Measure() override;
    // Places the caption, the content and the window itself for that size;
    // false when neither the layout nor the size changed since last time.
    bool Arrange(const Vec2& size);

    // ---- The element protocol
    bool SpareQuery() override { return false; }
    // Measures, arranges and draws the window at its own position and size
    // (position and size are only stored).
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool MoveFocus(Ptr<CUIItem> from, bool forward, int32_t mode) override;
    bool OnChar(int32_t character) override;
    bool OnKey(int32_t key, bool down) override;
    // position: relative to the window's top-left corner.
    bool OnMouseButton(const Vec2& position, bool down) override;
    // position: absolute; movement: since the left button went down.
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    bool IsFocusable() override { return false; }
    // The window's own focused flag: set while it is the active window.
    bool IsActive() override { return m_focused; }
    Ptr<CUIWindow> GetWindow() override { return Ptr<CUIWindow>(this); }
    CUIWindow* FindWindow() override { return this; }
    void OnChildFocused(Ptr<CUIItem> child, bool notify) override;
    bool CanTakeFocus(bool focus, bool scroll) override { return true; }
    Ptr<CUIItem> GetFocusedItem() override;
    Vec2 GetChildOffset(Ptr<CUIItem> child) override;
    // Whether the window takes the engine key: editing keys, printable
    // characters, arrows, shifts, paging, the left button, double click,
    // the wheel and the pad keys; never escape.
    virtual bool WantsKey(int32_t key);

    // Navigation keys that turn the keyboard highlight on (and act) while a
    // menu page is open and no pad is connected.
    static bool IsNavigationKey(int32_t key);

private:
    // The animated frame's object; false when there is no play or no such
    // object.
    bool FindFrameObject(const String& name, SUIAnimatixObject& out) const;
    void DrawSkinCaption(float x, float y, float w, uint32_t primary, const Ptr<CUIWindowSkin>& skin);
    // The skin's echo of the content whose records were drawn since mark:
    // a copy faded by the echo's factor, at its offset, beneath them. False
    // when it was drawn again rather than copied.
    bool DrawContentEcho(uint32_t mark, const Vec2& contentPosition, const Vec2& contentSize, const SLineClipRect& contentClip,
                         float alpha, const Ptr<CUIWindowSkin>& skin);
    void DrawAnimatedCaption(uint32_t primary, const Ptr<CUIWindowSkin>& skin, const SLineClipRect& windowClip);
    // The displayed caption at the drawer point, after its echo copy.
    void DrawText(const Vec2& drawerPoint, uint32_t colour, const Ptr<CUIWindowSkin>& skin);
    // The content with its echo: the kept records given again when they
    // still stand, else drawn and kept.
    void DrawContent(const Vec2& contentPosition, const Vec2& contentSize, const SLineClipRect& contentClip,
                     float alpha, const Ptr<CUIWindowSkin>& skin);
    // echoGiven: the echo's copy came with the records.
    bool GiveKeptContent(const SContentDrawKey& key, const Ptr<CUIWindowSkin>& skin, bool& echoGiven);
    // The echo copied from the records since mark, and the two kept
    // together while the content's own are kept.
    void DrawEchoAndKeep(uint32_t mark, const Vec2& contentPosition, const Vec2& contentSize,
                         const SLineClipRect& contentClip, float alpha, const Ptr<CUIWindowSkin>& skin);
    // Keeps the records drawn since mark (the content's, before its echo)
    // when the next frame may give them.
    void KeepContent(uint32_t mark, const SContentDrawKey& key);
    struct SKeptContent;
    std::unique_ptr<SKeptContent> m_kept;
    // The caption's last text records (UIWindowKept.h), given again while
    // everything they were made from stays.
    struct SKeptCaption;
    std::unique_ptr<SKeptCaption> m_keptCaption;
    bool m_contentChanged = true;
    bool m_gaveKeptContent = false;

    Ptr<CUIContainer> m_content;
    bool m_closed = false;
    Ptr<CUIItem> m_rememberedFocus;
    bool m_shown = false;
    bool m_minimized = false;
    bool m_modal = false;
    bool m_minimumSizeFromFont = true;
    int32_t m_styleFlags = 127;
    UniString m_caption;
    int32_t m_minimumCaptionCharacters = 20;
    float m_captionWidth = 0.0f;
    float m_captionHeight = 0.0f;
    UniString m_displayedCaption;
    String m_captionFont;
    bool m_pointerInside = false;
    int32_t m_alignment = 2050;
    bool m_automaticPosition = true;
    bool m_automaticSize = true;
    bool m_dragging = false;
    Vec2 m_dragStart;
    bool m_contentHasMouse = false;
    bool m_comboBackground = false;
    Vec2 m_position;
    Vec2 m_size{-1.0f, -1.0f};
    Vec2 m_fixedSize{-1.0f, -1.0f};
    float m_margin = 0.0f;
    float m_captionSpacing = 0.0f;
    float m_buttonSize = 0.0f;
    CUIWindowObserver* m_observer = nullptr;
    Ptr<CUIWindowSkin> m_skin;
    int32_t m_playId = -1;
    float m_frameOrder = 1000.0f;
    float m_blendOutTime = 0.2f;
    float m_blendInTime = 0.2f;
    bool m_animatedCaption = false;
    bool m_animatedClose = false;
    bool m_closing = false;
    bool m_windowSounds = false;
    bool m_createdSoundPlayed = false;
    bool m_destroyedSoundPlayed = false;
    float m_frameAlpha = 0.0f;
    Ptr<CUIItem> m_owner;
    String m_frameName;
    int32_t m_frameFlag = 1;
    // Font metrics of the last Arrange, for drawing.
    float m_captionLineHeight = 0.0f;
    float m_generalLineHeight = 0.0f;
    float m_displayedCaptionWidth = 0.0f;
    // What the last Arrange saw.
    int32_t m_arrangedCounter = 0;
    Vec2 m_arrangedSize{-2.0f, -2.0f};
    uint64_t m_registrationOrder = 0;
};
