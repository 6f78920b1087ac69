#pragma once

// CUIItem: the root of every element of the retained-mode UI (windows,
// containers, controls). It keeps the element's place in the tree (a strong
// parent reference and a strong set of children), the counters of lazy
// layout, the rectangles layout and drawing assign, the state flags, the
// style names and the observers, and declares the virtual protocol through
// which containers lay out, draw, route input to and move focus between
// their children.
//
// Lazy layout: InvalidateLayout bumps the layout counter of the element and
// of every ancestor; Measure and SetSize compare it with the value they last
// saw, so an unchanged element costs one comparison a frame.
//
// Life: an element starts with count 0 and is held through Ptr handles.
// Parent and children hold each other, so a tree keeps itself alive until
// it is broken up: Detach (the Clear hook of CRefCountedObject) leaves the
// parent, drops the children and forgets the observers; DestroyDeferred
// queues the element for the forms manager's drain, which detaches it and
// drops the queue's reference at a fixed point of the frame.
//
// CRefCountedObject is a virtual base so that a composite control (a
// container and a control at once) is one element with one count. Main
// thread only (asserted in debug builds).

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec4.h"

#include <cstdint>

class CUIItemObserver;
class CUIWindow;
class CUIWindowSkin;

// The focus-movement modes of MoveFocus.
enum EUIFocusMode : int32_t
{
    UI_FOCUS_TAB = 0,
    UI_FOCUS_VERTICAL = 1,
    UI_FOCUS_HORIZONTAL = 2,
};

// The draw layer of every UI primitive and text.
constexpr uint32_t kUIDrawLayer = 41;
// The font manager's draw flags of every UI text: snapped.
constexpr int32_t kUITextSnap = 1;
// The screen position of an element that was never drawn.
constexpr float kUINeverDrawn = -9999.0f;

class CUIItem : public virtual CRefCountedObject
{
public:
    CUIItem();
    ~CUIItem() override;
    CUIItem(const CUIItem&) = delete;
    CUIItem& operator=(const CUIItem&) = delete;

    // ---- CRefCountedObject
    const char* GetClassName() const override { return "CUIItem"; }

    // ---- The element protocol (defaults of the element side)

    // After AddObserver appended observer.
    virtual void OnObserverAdded(CUIItemObserver* observer) {}
    // Nothing calls it; kept for the protocol's shape.
    virtual void SpareHook() {}
    // After the disabled flag changed (SetDisabled).
    virtual void OnStateChanged() {}
    // True when the layout counter moved since the last Measure (and takes
    // note of it). Overrides begin with this and then compute the preferred,
    // minimum and maximum sizes.
    virtual bool Measure();
    // False when neither the layout counter nor the size changed since the
    // last accepted size (a NaN component counts as unchanged); otherwise
    // stores the size and answers true, and the override arranges its
    // content.
    virtual bool SetSize(const Vec2& size);
    // Replaces the style name; the layout is not invalidated.
    virtual void SetStyleName(const String& name);
    // False; nothing asks.
    virtual bool SpareQuery() { return false; }
    // Stores the screen rectangle; overrides call this first and then draw.
    // clip: the container's clip rectangle (left, top, right, bottom), which
    // the base ignores. While a window draws its content, every element
    // drawn is noted for the window's kept drawing (NoteDrawn).
    virtual void Render(const Vec2& position, const Vec2& size, const Vec4& clip);

    // ---- Kept drawing (UIItem_draw.cpp). A window whose content did not
    // change gives the content's last draw records again instead of drawing
    // it (CUIWindow). Changed means: a draw now would differ. Two ways tell
    // the window:
    //  - MarkDrawChanged, the one choke point of the state every element
    //    keeps: its setters, the focus, the tree, the layout and the input
    //    that reaches the element call it;
    //  - HoldsLastDraw, asked before each frame's replay of every element
    //    the last draw noted, for what a draw reads beyond that state (the
    //    clocks, an outside variable, public settings, a pending release).
    // The default answers false: an element draws every frame until its
    // class states what its drawing depends on.
    // The element's window draws its content anew in the next frame.
    void MarkDrawChanged();
    // Whether a draw now would give what the last one gave, the frame's
    // clocks included. Must not change the element: the window asks every
    // noted element before it gives the last records again.
    virtual bool HoldsLastDraw() { return false; }
    // The window gave the last records again in place of a draw: a class
    // whose draw advances a clock of its own (a caret's blink, a fade)
    // advances it here as the draw would have.
    virtual void LastDrawGivenAgain() {}
    // Adds the element to the drawing window's noted elements (Render does;
    // an Update that stands in for a draw and acts calls it too).
    void NoteDrawn();
    // The outline of the rectangle while d_ui_forms is on: inset by 2 and
    // green for focusable elements, cyan for others.
    virtual void DrawDebugBounds(const Vec2& position, const Vec2& size);
    // In place of Render for an element not drawn this frame. The element's
    // own does nothing and marks the element as one Update does nothing
    // for, which containers then pass over: overrides do not call it.
    virtual void Update() { m_updateDoesNothing = true; }
    // Whether the element's Update is known to do nothing (it ran the
    // element's own).
    bool UpdateDoesNothing() const { return m_updateDoesNothing; }
    // from: the child that had the focus. False: an element without
    // children cannot move the focus on.
    virtual bool MoveFocus(Ptr<CUIItem> from, bool forward, int32_t mode) { return false; }
    virtual bool AcceptsHorizontalFocus(bool forward) { return false; }
    virtual bool AcceptsVerticalFocus(bool forward) { return false; }
    // Input handlers answer true when they consumed the event.
    virtual bool OnChar(int32_t character) { return false; }
    virtual bool OnKey(int32_t key, bool down) { return false; }
    // position: relative to the element's top-left corner.
    virtual bool OnMouseButton(const Vec2& position, bool down) { return false; }
    // movement: the position minus the forms manager's reference point.
    virtual bool OnMouseMove(const Vec2& position, const Vec2& movement) { return false; }
    // The pointer entered the element at position (its coordinates);
    // containers find the child there. False: not consumed.
    virtual bool OnMouseEnter(const Vec2& position) { return false; }
    virtual void OnMouseLeave() {}
    // Tell every observer; overrides call these first.
    virtual void OnFocusGained(bool scroll);
    virtual void OnFocusLost();
    // Controls true, containers and windows false.
    virtual bool IsFocusable() = 0;
    // Whether the element's window is the active one (asks the parent).
    virtual bool IsActive();
    // The element's window (asks the parent); empty without one.
    virtual Ptr<CUIWindow> GetWindow();
    // The same without taking a handle (no handle lock): for the drawing's
    // look-ups, which hold the window only for the call.
    virtual CUIWindow* FindWindow();
    // The colour unchanged in an active window; otherwise its alpha becomes
    // int(transparency * alpha + 0.5) clamped to 0..255.
    virtual uint32_t ApplyTransparency(uint32_t colour);
    // Passes the element's own layout rectangle on to the parent.
    virtual void ScrollIntoView(const Vec2& position, const Vec2& size, bool horizontal, bool vertical);
    virtual void OnChildFocused(Ptr<CUIItem> child, bool flag) {}
    virtual bool CanTakeFocus(bool focus, bool scroll) { return true; }
    // SetFocus(true, scroll); containers focus a child instead.
    virtual bool Focus(bool scroll) { return SetFocus(true, scroll); }
    // The deepest focused descendant; empty for a plain element.
    virtual Ptr<CUIItem> GetFocusedItem() { return Ptr<CUIItem>(); }
    // A child's offset inside a scrolled container; (0, 0) here.
    virtual Vec2 GetChildOffset(Ptr<CUIItem> child) { return Vec2(); }
    // Offers a key up the parent chain; false without a parent.
    virtual bool OnChildEvent(int32_t key, bool down);

    // ---- Tree

    // Leaves the old parent's children, takes a reference to the new parent
    // and joins its children; an empty parent leaves the element parentless.
    void SetParent(const Ptr<CUIItem>& parent);
    const Ptr<CUIItem>& GetParent() const { return m_parent; }
    const TSet<Ptr<CUIItem>>& GetChildren() const { return m_children; }
    // The pre-destroy hook. This base step runs once only: it leaves the
    // parent, drops the parent reference and the children and forgets the
    // observers; later calls do nothing. Containers, composites, windows and
    // pages override it to break their own links too, running this step
    // (qualified) themselves.
    virtual void Detach();
    bool IsDetached() const { return m_detached; }
    // Queues the element for the current forms manager's deferred-destroy
    // drain (once, however often it is queued). Without a forms manager the
    // element is detached at once.
    static void DestroyDeferred(const Ptr<CUIItem>& item);
    // Moves on at every change of an element's parent and of a container's
    // vertical bar (main thread): what a container remembers of where its
    // parent chain passes keys holds while this stays the same.
    static uint32_t GetChainEpoch() { return s_chainEpoch; }

    // ---- Layout

    void InvalidateLayout();
    // InvalidateLayout of this element and of every descendant, depth first
    // (not of the ancestors).
    void InvalidateLayoutTree();
    int32_t GetLayoutCounter() const { return m_layoutCounter; }
    const Vec2& GetPreferredSize() const { return m_preferredSize; }
    const Vec2& GetMinimumSize() const { return m_minimumSize; }
    const Vec2& GetMaximumSize() const { return m_maximumSize; }
    const Vec2& GetAssignedSize() const { return m_assignedSize; }
    const Vec2& GetScreenPosition() const { return m_screenPosition; }
    const Vec2& GetScreenSize() const { return m_screenSize; }
    // Written by the parent's layout (every frame, for every child drawn).
    void SetLayoutRect(const Vec2& position, const Vec2& size)
    {
        m_layoutPosition = position;
        m_layoutSize = size;
    }
    const Vec2& GetLayoutPosition() const { return m_layoutPosition; }
    const Vec2& GetLayoutSize() const { return m_layoutSize; }

    // ---- Focus

    // Sets or clears this one element's focus; see the focus rules in
    // UIItem_focus.cpp.
    bool SetFocus(bool focus, bool scroll);
    // Focuses the element as a click does, with the parents' bookkeeping
    // and the window's activation.
    bool GrabFocus();
    bool IsFocused() const { return m_focused; }

    // ---- State and style

    // Runs OnStateChanged only when the value changes.
    void SetDisabled(bool disabled);
    bool IsDisabled() const { return m_disabled; }
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    const String& GetStyleName() const { return m_styleName; }
    // "empty" draws no frame; any other name replaces the style a caller
    // asks DrawStyle for; the empty name removes the override.
    void SetStyleOverride(const String& name);
    const String& GetStyleOverride() const { return m_styleOverride; }
    void SetStylesDrawn(bool drawn);
    // -1: IsFocusable decides; 1 counts as focusable; other values not.
    int32_t focusabilityOverride = -1;
    // A grid draws the element's caption only while this is set.
    bool showCaption = true;

    // ---- Skin (UIItem_skin.cpp)

    // The skin of the element's window, or the forms manager's default skin.
    Ptr<CUIWindowSkin> GetSkin();
    // The same without a handle; valid while the window keeps its skin. The
    // skin reads below use it: drawing asks for colours and fonts of every
    // element every frame, and each handle would take the handle lock twice.
    CUIWindowSkin* FindSkin();
    // 0 for a name the skin lacks (and the name is remembered with 0).
    uint32_t GetSkinColor(const String& name);
    const String& GetSkinFontName();
    float GetSkinTransparency();
    // Draws the skin's named style (or the override) into the rectangle;
    // false, drawing nothing, when styles are off for the element, there is
    // no skin, the override is "empty" or the skin lacks the style.
    bool DrawStyle(const String& name, const Vec2& position, const Vec2& size, uint32_t colour);

    // ---- Observers (UIItem_observers.cpp)

    // Appends the observer unless it is already listed, then OnObserverAdded.
    void AddObserver(CUIItemObserver* observer);
    // Takes the observer off the list; a pass in progress goes on with the
    // observers after it.
    void RemoveObserver(CUIItemObserver* observer);
    const TDynArray<CUIItemObserver*>& GetObservers() const { return m_observers; }

protected:
    // Calls notify(observer) for each observer in order; the list is read
    // anew for every index, so observers added during the pass are told too.
    // An observer removed during the pass does not make the pass skip the
    // one after it.
    template <class Notify>
    void NotifyObservers(Notify notify)
    {
        uint32_t* const outer = m_passIndex;
        uint32_t i = 0;
        m_passIndex = &i;
        for (; i < m_observers.Count(); ++i)
            notify(m_observers[i]);
        m_passIndex = outer;
    }
    void AssertMainThread() const;
    static void ChainChanged() { ++s_chainEpoch; }

    static inline uint32_t s_chainEpoch = 0;
    Ptr<CUIItem> m_parent;
    TSet<Ptr<CUIItem>> m_children;
    int32_t m_layoutCounter = 1;
    int32_t m_sizedCounter = 0;
    int32_t m_measuredCounter = 0;
    bool m_focused = false;
    Vec2 m_layoutPosition;
    Vec2 m_layoutSize;
    Vec2 m_screenPosition{kUINeverDrawn, kUINeverDrawn};
    Vec2 m_screenSize;
    Vec2 m_assignedSize{-1.0f, -1.0f};
    String m_styleName;
    bool m_detached = false;
    bool m_visible = true;
    bool m_updateDoesNothing = false;
    Vec2 m_preferredSize{-1.0f, -1.0f};
    Vec2 m_minimumSize{-1.0f, -1.0f};
    Vec2 m_maximumSize{-1.0f, -1.0f};
    bool m_disabled = false;
    TDynArray<CUIItemObserver*> m_observers;
    bool m_stylesDrawn = true;
    String m_styleOverride;
    // The index of the innermost notification pass running, or null.
    uint32_t* m_passIndex = nullptr;

private:
    // An element's clear hook is its pre-destroy hook: owners that hold it as
    // a counted object reach Detach through it, code that knows it is an
    // element calls Detach by name.
    void Clear() final { Detach(); }
};
