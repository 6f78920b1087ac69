/*
 * Keeps a container's child items and does the work they share: joining and leaving, measuring,
 * scrolling, hit testing and updating. The children map, keyed by item pointer, holds the
 * references and the cell data; two maps of raw pointers, keyed by the order and by its negative,
 * must name the same children. The children map's version tells the cached node list, the order
 * check and the quiet flag when they are out of date. UpdateScrollBars turns the content size into
 * the view size and the bars, which GetScrollOffset and the visibility tests then read.
 */
#include "ui/UIContainer.h"

#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"

#include <cmath>

float ClampUnit(float x)
{
    // The negated test sends a NaN to 0 as well.
    if (!(x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

bool CUIContainer::AddChild(const Ptr<CUIItem>& item, int32_t order)
{
    // A child has one parent at a time and an order key of its own: a null item, one that already
    // has a parent and a taken key are refused before anything changes.
    if (!item || item->GetParent() || m_order.Contains(order))
        return false;
    item->SetParent(Ptr<CUIItem>(this));
    CChildInfo& info = m_children.Insert(item.Get())->value;
    info = CChildInfo();
    info.item = item;
    info.order = order;
    m_order.Insert(order)->value = item.Get();
    // Negated keys make an ascending walk run backwards: orders 1, 2, 3 are met as -3, -2, -1.
    m_reverseOrder.Insert(-order)->value = item.Get();
    InvalidateLayout();
    return true;
}

bool CUIContainer::RemoveChild(const Ptr<CUIItem>& item)
{
    CChildInfo* info = FindChildInfo(item);
    if (info == nullptr)
        return false;
    // Holds the item to the end of the call, whichever of the container's references to it are
    // dropped below.
    const Ptr<CUIItem> keep = item;
    // The focus moves on while the item is still in the order maps, since MoveFocus is given it as
    // the place to start from.
    if (info->order == m_focusedOrder)
    {
        item->SetFocus(false, true);
        MoveFocus(item, true, UI_FOCUS_TAB);
    }
    item->SetParent(Ptr<CUIItem>());
    for (auto* map : {&m_order, &m_reverseOrder})
    {
        // The keys are gathered first and removed afterwards, so that no entry goes while the
        // iterator stands on the map. The search is by item, which also finds an entry filed under
        // another key than the child's present one.
        TDynArray<int32_t> keys;
        for (TMap<int32_t, CUIItem*>::Iterator it(*map); !it.AtEnd(); it.Next())
            if (it->value == item.Get())
                keys.PushBack(it.Key());
        for (int32_t key : keys)
            map->Remove(key);
    }
    m_children.Remove(item.Get());
    // These are counted references: left alone, they would keep the removed item alive, and the
    // next hit test would still send it OnMouseLeave.
    for (Ptr<CUIItem>* remembered : {&m_pressedChild, &m_pointerChild, &m_hoveredChild})
        if (*remembered == item)
            *remembered = nullptr;
    InvalidateLayout();
    return true;
}

void CUIContainer::RemoveAll(bool detach)
{
    // This has to come before the maps are cleared, as ChildAt reads the order map. The Ptr keeps
    // the child alive while SetFocus runs.
    if (const Ptr<CUIItem> focused{ChildAt(m_focusedOrder)})
        focused->SetFocus(false, true);
    // The child's whole pre-destroy hook, not the bare item step: a container
    // child's own children hold it as their parent, a cycle only its own
    // Detach breaks.
    if (detach)
        for (const Ptr<CUIItem>& child : SnapshotChildren())
            child->Detach();
    m_children.Clear();
    m_order.Clear();
    m_reverseOrder.Clear();
    SetFocusedOrder(-1);
}

CUIContainer::CChildInfo* CUIContainer::FindChildInfo(const Ptr<CUIItem>& item)
{
    TConstKeyPair<CUIItem*, CChildInfo>* entry = m_children.Find(item.Get());
    return entry != nullptr ? &entry->value : nullptr;
}

CUIItem* CUIContainer::ChildAt(int32_t order) const
{
    // -1 is the focused order's value for no focus, so it names no child here.
    if (order == -1)
        return nullptr;
    const TConstKeyPair<int32_t, CUIItem*>* entry = m_order.Find(order);
    return entry != nullptr ? entry->value : nullptr;
}

// Gives the children as counted references, so a caller can go through them while a Detach changes
// the map or drops its entries.
TDynArray<Ptr<CUIItem>> CUIContainer::SnapshotChildren() const
{
    TDynArray<Ptr<CUIItem>> children;
    for (TMap<CUIItem*, CChildInfo>::Iterator it(m_children); !it.AtEnd(); it.Next())
        children.PushBack(it->value.item);
    return children;
}

// Brings the flat list of child nodes up to date with the children map. False means that the list
// is stale but a running walk still uses it, so the caller must not rely on it.
bool CUIContainer::RefreshChildNodes()
{
    if (m_childNodesValid && m_childNodesVersion == m_children.Version())
        return true;
    // A walk inside a walk leaves the list of the outer one alone.
    if (m_childWalks > 0)
        return false;
    m_childNodes.Clear();
    for (ChildNode* node = ChildAfter(nullptr, m_children.Version()); node != nullptr;
         node = TMap<CUIItem*, CChildInfo>::Successor(node))
        m_childNodes.PushBack(node);
    m_childNodesVersion = m_children.Version();
    m_childNodesValid = true;
    return true;
}

// Finds the entry with the smallest key above node's, or the first entry for a null node, by
// descending from the root, so a rebalanced tree does no harm. Stamps are compared by their
// wrapped difference: with a start of 2147483647, a stamp of -2147483648 is 1 later and its entry
// is skipped.
CUIContainer::ChildNode* CUIContainer::ChildAfter(const ChildNode* node, int32_t start) const
{
    ChildNode* after = nullptr;
    for (ChildNode* at = m_children.Root(); at != nullptr;)
    {
        if (node == nullptr || TAVLKeyOrder<CUIItem*>::Compare(node->value.key, at->value.key) < 0)
        {
            // This entry qualifies; a smaller key that also does can only be in the left subtree.
            after = at;
            at = at->child[0];
        }
        else
            at = at->child[1];
    }
    // Entries added since the walk began wait for the next walk.
    while (after != nullptr && int32_t(uint32_t(after->stamp) - uint32_t(start)) > 0)
        after = TMap<CUIItem*, CChildInfo>::Successor(after);
    return after;
}

void CUIContainer::RebuildOrderMaps()
{
    // Order keys are fixed when a child joins: maps checked since the
    // children map last changed still hold.
    if (m_orderMapsChecked && m_orderMapsVersion == m_children.Version())
        return;
    m_orderMapsChecked = true;
    m_orderMapsVersion = m_children.Version();
    // Maps that already hold every child under its key (and nothing else)
    // are what the rebuild would make: most layouts change no key.
    bool same = m_order.Count() == m_children.Count() && m_reverseOrder.Count() == m_children.Count();
    // The equal counts are needed beside the lookups, which alone would not notice an extra entry
    // for an item that is no longer a child.
    for (TMap<CUIItem*, CChildInfo>::Iterator it(m_children); same && !it.AtEnd(); it.Next())
    {
        const TConstKeyPair<int32_t, CUIItem*>* forward = m_order.Find(it->value.order);
        const TConstKeyPair<int32_t, CUIItem*>* backward = m_reverseOrder.Find(-it->value.order);
        same = forward != nullptr && forward->value == it.Key() && backward != nullptr && backward->value == it.Key();
    }
    if (same)
        return;
    // The focused order key may name another child now.
    ChainChanged();
    m_order.Clear();
    m_reverseOrder.Clear();
    for (TMap<CUIItem*, CChildInfo>::Iterator it(m_children); !it.AtEnd(); it.Next())
    {
        m_order.Insert(it->value.order)->value = it.Key();
        m_reverseOrder.Insert(-it->value.order)->value = it.Key();
    }
}

void CUIContainer::Detach()
{
    // Children give up their references to this container below, and the last one could delete it
    // in the middle of the call. At count 0 no Ptr may be made, since releasing it would delete
    // the object a second time.
    const Ptr<CUIItem> self(GetRefCount() > 0 ? this : nullptr);
    if (IsDetached())
        return;
    CUIItem::Detach();
    for (const Ptr<CUIItem>& child : SnapshotChildren())
        child->Detach();
    m_children.Clear();
    m_order.Clear();
    m_reverseOrder.Clear();
    m_pressedChild = nullptr;
    m_pointerChild = nullptr;
    m_hoveredChild = nullptr;
}

bool CUIContainer::Measure()
{
    if (!CUIItem::Measure())
        return false;
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const float lineHeight = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    // Interned once: every measure of every container asks for them.
    static const String verticalBar(SkinStyleNames.Of(ESkinStyleName::ScrollVBg)),
        horizontalBar(SkinStyleNames.Of(ESkinStyleName::ScrollHBg));
    static const String primary(SkinColourNames.Of(ESkinColourName::Primary)),
        readOnly(SkinColourNames.Of(ESkinColourName::PrimaryRO));
    // Without a skin the bar sizes and gaps keep their former values.
    if (skin)
    {
        m_verticalBarWidth = skin->HasStyle(verticalBar) ? lineHeight : skin->listMetric;
        m_horizontalBarHeight = skin->HasStyle(horizontalBar) ? lineHeight : skin->listMetric;
        m_skinGapHorizontal = m_skinGapVertical = skin->secondLineMetric;
    }
    m_primaryColour = GetSkinColor(primary);
    m_readOnlyColour = GetSkinColor(readOnly);
    ForEachChild([](CChildInfo& info) { info.item->Measure(); });
    return true;
}

bool CUIContainer::SetSize(const Vec2& size)
{
    if (!CUIItem::SetSize(size))
        return false;
    RebuildOrderMaps();
    if (m_focusedOrder != -1 && !m_order.Contains(m_focusedOrder))
    {
        // The stale key is cleared first, so that SetFocus does not start from an order that no
        // child has.
        SetFocusedOrder(-1);
        SetFocus(true, true);
    }
    return true;
}

void CUIContainer::SetScrollPosition(const Vec2& position)
{
    MarkDrawChanged();
    // The position is a fraction of the scrollable distance on each axis, not a distance itself.
    m_scrollPosition = Vec2(ClampUnit(position.x), ClampUnit(position.y));
}

Vec2 CUIContainer::GetScrollOffset() const
{
    // A content height of 500 in a view of 200 at position 0.5 gives an offset of 150.
    // UpdateScrollBars zeroes the fraction of an axis that gets no bar.
    return Vec2((m_contentSize.x - m_viewSize.x) * m_scrollPosition.x,
                (m_contentSize.y - m_viewSize.y) * m_scrollPosition.y);
}

void CUIContainer::SetScrollingAllowed(bool horizontal, bool vertical)
{
    m_horizontalAllowed = horizontal;
    m_verticalAllowed = vertical;
    MarkDrawChanged();
}

namespace
{
// Layouts hand a container the size they summed from its minima, which can
// come out a rounding step (a few units in the last place) below the sum
// the container makes of the same minima itself: an excess that small is
// no overflow, or a container sized to fit would show both bars around a
// view of nothing.
constexpr float kOverflowTolerance = 0.01f;

bool Overflows(float content, float view)
{
    return content > view + kOverflowTolerance;
}
} // namespace

// Decides which bars are shown for the available size aw by ah and sets the view size that
// remains. A negative available size means no limit on that axis, which then cannot overflow.
void CUIContainer::UpdateScrollBars(float aw, float ah)
{
    // The vertical bar decides whether keys pass on up (OnChildEvent).
    if (m_verticalBar)
        ChainChanged();
    if ((aw < 0.0f || !Overflows(m_contentSize.x, aw)) && (ah < 0.0f || !Overflows(m_contentSize.y, ah)))
    {
        m_verticalBar = m_horizontalBar = false;
        m_scrollPosition = Vec2();
        m_viewSize = Vec2(aw, ah);
        return;
    }
    m_verticalBar = m_horizontalBar = false;
    m_verticalGap = m_horizontalGap = 0.0f;
    m_viewSize.y = ah >= 0.0f ? ah : m_contentSize.y;
    m_viewSize.x = aw >= 0.0f ? aw : m_contentSize.x;
    // Twice: a bar that narrows the view can make the other bar needed.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The vertical test runs first, so the second pass is for a vertical bar that the
        // horizontal one makes necessary. Content of 300 x 195 in 200 x 200 gets only the
        // horizontal bar at first; if that takes 12 with its gap, the height left is 188 and the
        // vertical bar follows.
        if (m_verticalAllowed && !m_verticalBar && ah >= 0.0f && Overflows(m_contentSize.y, m_viewSize.y))
        {
            m_verticalBar = true;
            ChainChanged();
            m_verticalGap = m_skinGapVertical;
            const float c = m_verticalGap + m_verticalBarWidth;
            if (aw != -1.0f)
                m_viewSize.x -= c;
            else
            {
                // With no width limit the bar widens the container's sizes instead of narrowing
                // the view. A maximum of -1 means none and must stay so. Each call adds again, so
                // these sizes have to be set afresh before the next one.
                m_contentSize.x += c;
                m_preferredSize.x += c;
                m_minimumSize.x += c;
                if (m_maximumSize.x != -1.0f)
                    m_maximumSize.x += c;
            }
        }
        if (m_horizontalAllowed && !m_horizontalBar && aw >= 0.0f && Overflows(m_contentSize.x, m_viewSize.x))
        {
            m_horizontalBar = true;
            m_horizontalGap = m_skinGapHorizontal;
            const float c = m_horizontalGap + m_horizontalBarHeight;
            if (ah != -1.0f)
                m_viewSize.y -= c;
            else
            {
                m_contentSize.y += c;
                m_preferredSize.y += c;
                m_minimumSize.y += c;
                if (m_maximumSize.y != -1.0f)
                    m_maximumSize.y += c;
            }
        }
    }
    // This is half the track length times view / content. A view of 200 without a horizontal gap
    // has a track of 196; with content of 400 the result is 196 / 4 = 49, so the full length is
    // 98, half the track.
    if (m_verticalBar)
        m_verticalHalfLength = (m_viewSize.y + m_horizontalGap - 4.0f) / (m_contentSize.y * 2.0f / m_viewSize.y);
    else
        m_scrollPosition.y = 0.0f;
    if (m_horizontalBar)
        m_horizontalHalfLength = (m_viewSize.x + m_verticalGap - 4.0f) / (m_contentSize.x * 2.0f / m_viewSize.x);
    else
        m_scrollPosition.x = 0.0f;
}

Vec2 CUIContainer::GetSizeWithScrollBars() const
{
    Vec2 size = m_preferredSize;
    if (m_verticalBar)
        size.x += m_verticalBarWidth + m_verticalGap;
    if (m_horizontalBar)
        size.y += m_horizontalBarHeight + m_horizontalGap;
    return size;
}

bool CUIContainer::IsRectVisible(const Vec2& position, const Vec2& size, bool checkHorizontal, bool checkVertical,
                                 bool always) const
{
    const Vec2 offset = GetScrollOffset();
    // An axis is tested only when it has a bar and the caller asks for it, or when always is set.
    // Touching edges count as visible.
    if ((always || (m_verticalBar && checkVertical)) &&
        !(position.y <= offset.y + m_viewSize.y && offset.y <= position.y + size.y))
        return false;
    if ((always || (m_horizontalBar && checkHorizontal)) &&
        !(position.x <= offset.x + m_viewSize.x && offset.x <= position.x + size.x))
        return false;
    return true;
}

bool CUIContainer::IsRectFullyVisible(const Vec2& position, const Vec2& size) const
{
    const Vec2 offset = GetScrollOffset();
    // Both axes are tested whether or not they have bars, and a rectangle larger than the view
    // fails.
    return offset.y <= position.y && position.y + size.y <= offset.y + m_viewSize.y && offset.x <= position.x &&
           position.x + size.x <= offset.x + m_viewSize.x;
}

bool CUIContainer::HitTestChildren(const Vec2& point, Vec2& local)
{
    m_pointerChild = nullptr;
    const Vec2 content = point + GetScrollOffset();
    for (TMap<CUIItem*, CChildInfo>::Iterator it(m_children); !it.AtEnd(); it.Next())
    {
        const CChildInfo& info = it->value;
        // Edges are inclusive on both sides, so a point on a border shared by two cells goes to
        // the child the map yields first. That follows the item pointers, not the order keys.
        if (!(info.cellPosition.x <= content.x && content.x <= info.cellPosition.x + info.cellSize.x &&
              info.cellPosition.y <= content.y && content.y <= info.cellPosition.y + info.cellSize.y))
            continue;
        // The result is relative to the item, not its cell, so it can be negative where the item
        // is inset. Content point (10, 160) in a cell at (0, 140) with an inset of (4, 4) becomes
        // (6, 16).
        local = content - info.cellPosition - info.itemOffset;
        m_pointerChild = info.item;
        if (m_pointerChild != m_hoveredChild)
        {
            // The old child is told of the leave before the new one is told of the enter.
            if (m_hoveredChild)
                m_hoveredChild->OnMouseLeave();
            m_hoveredChild = m_pointerChild;
            m_hoveredChild->OnMouseEnter(local);
        }
        return true;
    }
    // A miss clears only m_pointerChild: the hovered child stays remembered and gets no
    // OnMouseLeave from here.
    return false;
}

Vec2 CUIContainer::ToChild(const CChildInfo& info, const Vec2& point) const
{
    return point + GetScrollOffset() - info.cellPosition - info.itemOffset;
}

void CUIContainer::Update()
{
    // Children whose Update is known to do nothing are passed over; once
    // every child is one of them, the walk waits for the children to change.
    const int32_t start = m_children.Version();
    // A child that has reported a quiet Update must stay quiet, as this method asks none again
    // until the map's version moves.
    if (m_quietChildrenKnown && m_quietChildrenVersion == start)
        return;
    bool quiet = true;
    ForEachChild([&quiet](CChildInfo& info) {
        CUIItem& child = *info.item;
        if (child.UpdateDoesNothing())
            return;
        child.Update();
        // Asked again after the call, because the update itself may have left the child with
        // nothing more to do.
        quiet = quiet && child.UpdateDoesNothing();
    });
    // A version that moved during the walk means children came or went, and a new one may not have
    // been asked yet.
    m_quietChildrenKnown = quiet && m_children.Version() == start;
    m_quietChildrenVersion = start;
}

Vec2 CUIContainer::GetChildOffset(Ptr<CUIItem> child)
{
    const CChildInfo* info = FindChildInfo(child);
    if (info == nullptr)
        return Vec2();
    // Each level adds its own cell position, inset and scroll offset, up to the item without a
    // parent. An item that is not a child here gives zero.
    const Vec2 parentOffset = m_parent ? m_parent->GetChildOffset(Ptr<CUIItem>(this)) : Vec2();
    return parentOffset + info->cellPosition + info->itemOffset - GetScrollOffset();
}

void CUIContainer::HideHint()
{
    // The hint is hidden by showing an empty one at a position that is never drawn.
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->ShowHint(UniString(), -1.0f, Vec2(kUINeverDrawn, kUINeverDrawn));
}
