#pragma once

// CUIContainer: the element that holds other elements. It keeps each child
// with the cell a layout gave it (in content coordinates), the children in
// their order (the focus order; the grid uses row x 1024 + column), the
// focused, pressed, pointer and hovered children, and a vertical and a
// horizontal scroll bar over its content. It measures its children, draws
// its background style and scroll bars (a layout draws the children), and
// routes the pointer, buttons, keys and characters to the right child, moves
// the focus among its children in order and scrolls rectangles into view
// through every scrolled ancestor (UIContainer_input.cpp,
// UIContainer_focus.cpp).
//
// The base computes no layout: a layout (the grid) sets the cells and the
// content size and then calls UpdateScrollBars. The scroll offset is
// (content - view) x position per axis, a position lying in 0..1; a point
// of the container becomes a point of the content by adding the offset.
//
// A container is a virtual CUIItem, so a composite control (a container and
// a control at once) is one element. Main thread only.

#include "core/AVLtree.h"
#include "ui/UIItem.h"

struct SLineClipRect;

class CUIContainer : public virtual CUIItem
{
public:
    // The cell of one child, in content coordinates.
    struct CChildInfo
    {
        // The container's reference to the child.
        Ptr<CUIItem> item;
        Vec2 cellSize;
        Vec2 cellPosition;
        Vec2 itemSize;
        Vec2 itemOffset;
        int32_t order = 0;
        // Whether the cell lies near enough to the view to be drawn, as the
        // grid's drawing last found it (it keeps the answer while the cells,
        // the scroll offset and the view stay).
        bool nearView = false;
    };

    CUIContainer() = default;
    const char* GetClassName() const override { return "CUIContainer"; }

    // ---- Children
    // False, changing nothing (the caller keeps its reference), when the item
    // has a parent already or the order key is taken; else the item's
    // parent becomes this container and the layout is invalidated.
    bool AddChild(const Ptr<CUIItem>& item, int32_t order);
    // False when the item is not a child. A focused child hands the focus
    // on (forward, tab order) before it goes.
    bool RemoveChild(const Ptr<CUIItem>& item);
    bool HasChild(const Ptr<CUIItem>& item) const { return m_children.Contains(item.Get()); }
    // The focus is dropped and the maps emptied; detach: every child's
    // pre-destroy hook runs first (otherwise the children keep their parent
    // reference).
    void RemoveAll(bool detach);
    // The child's cell; null for an item that is not a child.
    CChildInfo* FindChildInfo(const Ptr<CUIItem>& item);
    const TMap<CUIItem*, CChildInfo>& GetChildMap() const { return m_children; }
    const TMap<int32_t, CUIItem*>& GetOrderMap() const { return m_order; }
    int32_t GetFocusedOrder() const { return m_focusedOrder; }

    // ---- Scrolling
    // Decides the bars and the view size for the available size (-1: that
    // direction is unconstrained); layouts call it after setting the content
    // size. A bar appears when the content exceeds the view, and narrows the
    // other direction's view by its thickness and gap.
    void UpdateScrollBars(float availableWidth, float availableHeight);
    void SetContentSize(const Vec2& size) { m_contentSize = size; }
    const Vec2& GetContentSize() const { return m_contentSize; }
    const Vec2& GetViewSize() const { return m_viewSize; }
    // Positions 0..1 per axis; a value that is not a number becomes 0.
    void SetScrollPosition(const Vec2& position);
    const Vec2& GetScrollPosition() const { return m_scrollPosition; }
    Vec2 GetScrollOffset() const;
    bool IsVerticalBarShown() const { return m_verticalBar; }
    bool IsHorizontalBarShown() const { return m_horizontalBar; }
    void SetScrollingAllowed(bool horizontal, bool vertical);
    // The desired size with the shown bars' thickness and gaps.
    Vec2 GetSizeWithScrollBars() const;
    // Whether the content rectangle overlaps the view; an axis is tested
    // when always is set, or when its bar is shown and its check flag set.
    bool IsRectVisible(const Vec2& position, const Vec2& size, bool checkHorizontal, bool checkVertical,
                       bool always) const;
    bool IsRectFullyVisible(const Vec2& position, const Vec2& size) const;
    // The child under a point of the container (cells include their edges);
    // local: the point in the child's coordinates, possibly outside the
    // item. Updates the pointer child and, on a new one, the hovered child
    // (leave, then enter).
    bool HitTestChildren(const Vec2& point, Vec2& local);

    // While set, a disabled container still takes characters, keys and
    // mouse buttons (composites with their own disabled look set it).
    bool takeInputWhileDisabled = false;

    // ---- The element protocol
    bool Measure() override;
    bool SetSize(const Vec2& size) override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    void Update() override;
    // A plain container's drawing is its own state behind its setters and
    // the layout, so it holds; a class of its own answers for itself.
    bool HoldsLastDraw() override;
    bool MoveFocus(Ptr<CUIItem> from, bool forward, int32_t mode) override;
    // Keys and characters go to the focused child without an extra
    // reference: an element whose own handling may drop its last reference
    // holds itself meanwhile (as the observer notifications do).
    bool OnChar(int32_t character) override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    bool OnMouseEnter(const Vec2& position) override;
    void OnMouseLeave() override;
    void OnFocusGained(bool scroll) override;
    void OnFocusLost() override;
    bool IsFocusable() override { return false; }
    void ScrollIntoView(const Vec2& position, const Vec2& size, bool horizontal, bool vertical) override;
    void OnChildFocused(Ptr<CUIItem> child, bool scroll) override;
    bool CanTakeFocus(bool focus, bool scroll) override;
    bool Focus(bool scroll) override;
    Ptr<CUIItem> GetFocusedItem() override;
    Vec2 GetChildOffset(Ptr<CUIItem> child) override;
    bool OnChildEvent(int32_t key, bool down) override;
    // The pre-destroy hook: detaches the container, then every child's
    // subtree, then empties the maps and the remembered children.
    void Detach() override;

    // Whether every child has a place of its own in the layout (the cells
    // an arrow key's move compares); a container that shows one child at a
    // time answers false and its children are left to the order walk.
    virtual bool PlacesEveryChild() const { return true; }

    // Keys that scroll a container with a vertical bar by 90 pixels.
    static constexpr int32_t kKeyPageDown = 142;
    static constexpr int32_t kKeyPageUp = 143;
    static constexpr int32_t kKeyWheelDown = 170;
    static constexpr int32_t kKeyWheelUp = 171;
    static constexpr int32_t kKeyMouseLeft = 164;
    static constexpr int32_t kKeyDoubleClick = 165;

    // Controls that clip their own content use it too. The integer rectangle from position to position + size (truncated,
    // corners ordered), within clip (left, top, right, bottom) unless that is
    // all zero; when the two do not overlap, the point (-1, -1), which shows
    // nothing on screen and stays itself within any clip.
    static SLineClipRect ClipWithin(const Vec2& position, const Vec2& size, const Vec4& clip);

protected:
    // The child of an order key; null when none. The children map holds it:
    // a caller whose calls may remove it holds it first.
    CUIItem* ChildAt(int32_t order) const;
    void RebuildOrderMaps();
    // The children in map order, held: a pre-destroy hook run on one of
    // them changes the map.
    TDynArray<Ptr<CUIItem>> SnapshotChildren() const;
    // A point of a child's cell from a point of the container.
    Vec2 ToChild(const CChildInfo& info, const Vec2& point) const;
    // An arrow key's move (vertical, or horizontal) from the focusable
    // child from to the nearest focusable item in that direction in the
    // window's containers (UIContainer_direction.cpp); false, changing
    // nothing, when none lies there (the order walk then moves the focus).
    bool MoveFocusTowards(const Ptr<CUIItem>& from, bool forward, bool vertical);
    // A point of this container's content in its parent's content, self
    // being this container's cell there.
    Vec2 ContentToParentContent(const CChildInfo& self, const Vec2& point) const;
    void HideHint();

    // Calls visit(CChildInfo&) for every child in map order, like the map's
    // iterator: each child present when the walk starts and still present
    // when reached, once; children added meanwhile wait for the next walk.
    // While the map stays unchanged walks reuse one list of its entries;
    // the entry being visited is pinned, so a visit that removes it (and
    // drops the last other reference to the child) harms nothing.
    template <class Visit>
    void ForEachChild(Visit visit);
    using ChildNode = TMap<CUIItem*, CChildInfo>::AVLitem;
    // Makes the list of entries anew when the map changed and no walk runs;
    // false when the list is out of date.
    bool RefreshChildNodes();
    // The first entry after node's key (from the first key when node is
    // null) that the map held at version start; node itself may have left
    // the map (a pinned entry).
    ChildNode* ChildAfter(const ChildNode* node, int32_t start) const;

    // Hands a key or character that no ancestor took to the focused child
    // (OnKey, OnChar), remembering meanwhile where this container's
    // OnChildEvent passes keys on (UIContainer_input.cpp).
    bool PassKeyDown(CUIItem& focused, int32_t key, bool down, bool character);
    // Finds m_keyTarget anew for the current chain epoch.
    void FindKeyTarget();
    // Keys and characters straight to m_keyTarget; false when there is none.
    bool PassToKeyTarget(int32_t key, bool down, bool character, bool& answer);
    // Every change of the focused child goes through here: the key targets
    // containers remember depend on it.
    void SetFocusedOrder(int32_t order)
    {
        if (order == m_focusedOrder)
            return;
        m_focusedOrder = order;
        ChainChanged();
    }

    Vec2 m_contentSize;
    // The children by their address (the walks of measure, layout and
    // drawing go in this order); each entry's item holds the reference, so
    // a walk reads keys without copying handles (each copy of a handle takes
    // the handles' lock).
    TMap<CUIItem*, CChildInfo> m_children;
    // The children by order key and by negated order key. They mirror the
    // children map, which holds the references: whatever leaves one leaves
    // all three.
    TMap<int32_t, CUIItem*> m_order;
    TMap<int32_t, CUIItem*> m_reverseOrder;
    // The children map's entries in order as the map stood at version
    // m_childNodesVersion; rebuilt only while no walk runs.
    TDynArray<ChildNode*> m_childNodes;
    int32_t m_childNodesVersion = 0;
    bool m_childNodesValid = false;
    int32_t m_childWalks = 0;
    // Every child's Update was known to do nothing while the children map
    // stood at m_quietChildrenVersion (Update skips the walk).
    int32_t m_quietChildrenVersion = 0;
    bool m_quietChildrenKnown = false;
    int32_t m_focusedOrder = -1;
    // The children map's version when the order maps were last found right.
    int32_t m_orderMapsVersion = 0;
    bool m_orderMapsChecked = false;
    // Where keys given to this container go while the chain epoch stays
    // m_keyTargetEpoch (UIContainer_input.cpp): the element that handles
    // them below a run of plain containers and the last of those (null: keys
    // take the full way).
    CUIItem* m_keyTarget = nullptr;
    CUIContainer* m_keyTargetHolder = nullptr;
    uint32_t m_keyTargetEpoch = 0;
    bool m_keyTargetKnown = false;
    Ptr<CUIItem> m_pressedChild;
    Ptr<CUIItem> m_pointerChild;
    Ptr<CUIItem> m_hoveredChild;
    bool m_verticalAllowed = true;
    bool m_horizontalAllowed = true;
    bool m_verticalBar = false;
    bool m_horizontalBar = false;
    Vec2 m_viewSize;
    Vec2 m_scrollPosition;
    bool m_draggingVertical = false;
    bool m_draggingHorizontal = false;
    float m_horizontalGrab = 0.0f;
    float m_verticalGrab = 0.0f;
    float m_verticalBarWidth = 16.0f;
    float m_horizontalBarHeight = 16.0f;
    float m_verticalHalfLength = 0.0f;
    float m_horizontalHalfLength = 0.0f;
    float m_verticalGap = 0.0f;
    float m_horizontalGap = 0.0f;
    float m_skinGapHorizontal = 6.0f;
    float m_skinGapVertical = 6.0f;
    uint32_t m_primaryColour = 0;
    uint32_t m_readOnlyColour = 0;
};

// x clamped to 0..1; a value that is not a number gives 0.
float ClampUnit(float x);

template <class Visit>
void CUIContainer::ForEachChild(Visit visit)
{
    using Tree = TMap<CUIItem*, CChildInfo>;
    const int32_t start = m_children.Version();
    // The list serves while the map stays as it was at the start; after a
    // change the walk goes on through the tree.
    bool listed = RefreshChildNodes();
    ChildNode* node = listed ? (m_childNodes.Empty() ? nullptr : m_childNodes[0]) : ChildAfter(nullptr, start);
    uint32_t index = 0;
    ++m_childWalks;
    while (node != nullptr)
    {
        // Pinned: a visit that removes the entry leaves it, and its
        // reference to the child, readable until the walk moves on.
        Tree::Pin(node);
        visit(node->value.value);
        listed = listed && m_children.Version() == start;
        ChildNode* next = nullptr;
        if (!listed)
            next = ChildAfter(node, start);
        else if (++index < m_childNodes.Count())
            next = m_childNodes[index];
        Tree::Unpin(node);
        node = next;
    }
    --m_childWalks;
}
