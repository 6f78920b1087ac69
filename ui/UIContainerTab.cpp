// The tab container's children and captions, its measure and size passes,
// the strip's mouse handling and the focus that switches tabs.
#include "ui/UIContainerTab.h"

#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"

#include <algorithm>

CUIContainerTab::CUIContainerTab(float margin) : m_margin(margin) {}

CUIContainerTab::~CUIContainerTab()
{
    m_activeTab = nullptr;
    m_captions.Clear();
}

bool CUIContainerTab::AddTab(const Ptr<CUIItem>& item, const UniString& caption)
{
    // The index becomes the child's order and is used up even when AddChild refuses the item.
    const int32_t index = m_nextTabIndex++;
    if (!AddChild(item, index))
        return false;
    // Captions are keyed by the raw pointer and hold no reference, so an entry has to go when its
    // child does.
    m_captions.Insert(item.Get())->value.caption = caption;
    return true;
}

Ptr<CUIItem> CUIContainerTab::FirstChild() const
{
    TMap<CUIItem*, CChildInfo>::Iterator it(m_children);
    return it.AtEnd() ? Ptr<CUIItem>() : it->value.item;
}

bool CUIContainerTab::RemoveTab(const Ptr<CUIItem>& item)
{
    // Keeps the object alive through RemoveChild, as its pointer is still needed to remove the
    // caption.
    const Ptr<CUIItem> keep = item;
    if (!RemoveChild(item))
        return false;
    m_captions.Remove(item.Get());
    if (item == m_activeTab)
    {
        // Cleared first, so that SelectTab does not treat the removed tab as the previous one and
        // call into it.
        m_activeTab = nullptr;
        if (const Ptr<CUIItem> first = FirstChild())
            SelectTab(first);
    }
    InvalidateLayout();
    return true;
}

Vec2 CUIContainerTab::ActiveSize() const
{
    // The room below the strip and inside the margins: 400 x 300 with margin 10 and strip height
    // 30 leaves 380 x 250. It matches the corner that PlaceChild sets.
    return Vec2(m_tabAssignedSize.x - 2.0f * m_margin, m_tabAssignedSize.y - 2.0f * m_margin - m_stripHeight);
}

void CUIContainerTab::PlaceChild(const Ptr<CUIItem>& item, const Vec2& size)
{
    CChildInfo* info = FindChildInfo(item);
    if (info == nullptr)
        return;
    info->cellPosition = Vec2(m_margin, m_margin + m_stripHeight);
    info->cellSize = size;
    info->itemSize = size;
    info->itemOffset = Vec2();
}

// Collapses the previous tab to an empty cell and gives the new one the room below the strip.
// Focus calls can come back through OnChildFocused, so m_activeTab changes only between the two:
// each time it already names the tab concerned, and the nested call finds nothing to switch.
void CUIContainerTab::SelectTab(const Ptr<CUIItem>& item)
{
    if (item == m_activeTab)
        return;
    const CChildInfo* info = FindChildInfo(item);
    if (info == nullptr)
        return;
    // Copied out before the focus call, so that info is not read after code that may change the
    // children.
    const int32_t order = info->order;
    if (const Ptr<CUIItem> previous = m_activeTab)
    {
        PlaceChild(previous, Vec2());
        previous->SetFocus(false, true);
    }
    m_activeTab = item;
    SetFocusedOrder(order);
    PlaceChild(item, ActiveSize());
    if (IsFocused())
        item->SetFocus(true, true);
    // Scrolls the strip so that the new caption starts one inset from the left edge, within the
    // range that SetSize computed.
    if (m_stripScrolls)
        if (const CChildExtraInfo* caption = FindCaption(item))
            m_stripScroll = std::clamp(caption->x - m_captionInset, 0.0f, m_maximumStripScroll);
}

const CUIContainerTab::CChildExtraInfo* CUIContainerTab::FindCaption(const Ptr<CUIItem>& item) const
{
    const auto* entry = m_captions.Find(item.Get());
    return entry != nullptr ? &entry->value : nullptr;
}

Ptr<CUIItem> CUIContainerTab::FindTabByCaption(const UniString& caption) const
{
    // Among equal captions the first in map order wins.
    for (const auto& entry : m_captions)
        if (entry.value.caption == caption)
            return Ptr<CUIItem>(entry.key);
    return Ptr<CUIItem>();
}

void CUIContainerTab::SelectTabByCaption(const UniString& caption)
{
    if (const Ptr<CUIItem> item = FindTabByCaption(caption))
        SelectTab(item);
}

UniString CUIContainerTab::GetActiveCaption() const
{
    const CChildExtraInfo* caption = m_activeTab ? FindCaption(m_activeTab) : nullptr;
    return caption != nullptr ? caption->caption : UniString();
}

void CUIContainerTab::SetTabCaption(const Ptr<CUIItem>& item, const UniString& caption)
{
    auto* entry = m_captions.Find(item.Get());
    if (entry == nullptr)
        return;
    entry->value.caption = caption;
    // Caption widths depend on the text length, so the strip must be measured again.
    InvalidateLayout();
}

bool CUIContainerTab::Measure()
{
    if (!CUIContainer::Measure())
        return false;
    const Ptr<CUIWindowSkin> skin = GetSkin();
    if (m_margin == -1.0f)
        m_margin = GetLineHeight(skin);
    // Kept in a member because SetSize and the mouse handling must use the same inset as this
    // measure.
    const float pad = m_captionInset = GetLineHeight(skin);
    const String font = GetSkinFontName();
    const float ch = CUIFormsManager::GetUICharWidth(font);
    const float lh = CUIFormsManager::GetUILineHeight(font);
    m_preferredSize = Vec2(0.0f, 0.0f);
    m_minimumSize = Vec2(16.0f * ch, 0.0f);
    m_maximumSize = Vec2(-1.0f, -1.0f);
    m_totalCaptionWidth = 0.0f;
    // Follows m_order, so captions stand in tab order. Widths are estimated from one character
    // width: 5 characters at 8 with inset 16 give 40 + 32 = 72, and the next caption starts at 72.
    for (const auto& entry : m_order)
    {
        CChildExtraInfo& caption = m_captions.Insert(entry.value)->value;
        caption.width = ch * float(caption.caption.Length()) + 2.0f * pad;
        caption.height = lh + 2.0f * pad;
        caption.x = m_totalCaptionWidth;
        caption.y = 0.0f;
        m_totalCaptionWidth += caption.width;
    }
    const float strip = lh + 2.0f * pad + 2.0f * m_margin;
    // All tabs count, not just the active one, so the container's sizes do not depend on which tab
    // is selected.
    for (const auto& entry : m_children)
    {
        const CUIItem& child = *entry.value.item;
        const Vec2& minimum = child.GetMinimumSize();
        const Vec2& preferred = child.GetPreferredSize();
        if (minimum.x != -1.0f)
            m_minimumSize.x = std::max(m_minimumSize.x, 2.0f * m_margin + minimum.x);
        m_preferredSize.x = std::max(m_preferredSize.x, 2.0f * m_margin + preferred.x);
        if (minimum.y != -1.0f)
            m_minimumSize.y = std::max(m_minimumSize.y, strip + minimum.y);
        m_preferredSize.y = std::max(m_preferredSize.y, strip + preferred.y);
    }
    return true;
}

bool CUIContainerTab::SetSize(const Vec2& size)
{
    if (!CUIContainer::SetSize(size))
        return false;
    m_tabAssignedSize = Vec2();
    if (m_children.Empty())
        return true;
    m_tabAssignedSize = size;
    const float ch = CUIFormsManager::GetUICharWidth(GetSkinFontName());
    const float pad = m_captionInset;
    if (size.x >= m_totalCaptionWidth)
    {
        m_visibleStripWidth = size.x;
        m_stripScrolls = false;
    }
    else
    {
        // Leaves room for the two scroll arrows. Width 300, character width 8 and inset 10 leave
        // 300 - 16 - 50 = 234 for captions; with 500 of captions the scroll limit becomes 500 -
        // 234 + 10 = 276.
        m_visibleStripWidth = size.x - 2.0f * ch - 5.0f * pad;
        m_stripScrolls = true;
        m_maximumStripScroll = m_totalCaptionWidth - m_visibleStripWidth + pad;
    }
    // Must be set before the active tab is placed, since ActiveSize and PlaceChild both read it.
    m_stripHeight = CUIFormsManager::GetUILineHeight(GetSkinFontName()) + 2.0f * pad;
    if (m_activeTab)
        PlaceChild(m_activeTab, ActiveSize());
    return true;
}

bool CUIContainerTab::OnMouseButton(const Vec2& position, bool down)
{
    if (IsDisabled() && !takeInputWhileDisabled)
        return true;
    // Cleared on press and release alike, so only a press on an arrow leaves a direction set.
    m_scrollDirection = 0;
    if (down && position.y <= m_stripHeight)
    {
        const float V = m_visibleStripWidth;
        if (position.x <= V)
        {
            CUIItem* hit = nullptr;
            for (const auto& entry : m_captions)
            {
                // Caption positions are stored unscrolled, so the strip's scroll is taken off
                // before the comparison.
                const float left = entry.value.x - m_stripScroll;
                if (left <= position.x && position.x <= left + entry.value.width)
                {
                    hit = entry.key;
                    break;
                }
            }
            if (hit != nullptr)
                SelectTab(Ptr<CUIItem>(hit));
            // A press in the caption area is consumed even when it hits no caption.
            return true;
        }
        // The arrows follow the captions. With V at 234, character width 8 and inset 10, up to 262
        // scrolls back and up to 290 forward. The event still goes on to the base class.
        if (m_stripScrolls)
        {
            const float ch = CUIFormsManager::GetUICharWidth(GetSkinFontName());
            const float pad = m_captionInset;
            if (position.x <= V + ch + 2.0f * pad)
                m_scrollDirection = -1;
            else if (position.x <= V + 2.0f * ch + 4.0f * pad)
                m_scrollDirection = 1;
        }
    }
    return CUIContainer::OnMouseButton(position, down);
}

void CUIContainerTab::OnFocusGained(bool scroll)
{
    // A tab is chosen before the base class handles the focus, so that it finds a focused order
    // already set.
    if (!m_activeTab)
        if (const Ptr<CUIItem> first = FirstChild())
            SelectTab(first);
    CUIContainer::OnFocusGained(scroll);
}

void CUIContainerTab::OnChildFocused(Ptr<CUIItem> child, bool flag)
{
    // Focus reaching a child of another tab brings that tab forward. The parent is then told about
    // this container, not about the child.
    if (child != m_activeTab)
        SelectTab(child);
    if (m_parent)
        m_parent->OnChildFocused(Ptr<CUIItem>(this), flag);
}

bool CUIContainerTab::MoveFocus(Ptr<CUIItem> from, bool forward, int32_t mode)
{
    if (!CUIContainer::MoveFocus(from, forward, mode))
        return false;
    // The base class has moved m_focusedOrder by now; the active tab is made to follow it. If it
    // is unchanged, SelectTab returns at once.
    if (CUIItem* now = ChildAt(m_focusedOrder))
        SelectTab(Ptr<CUIItem>(now));
    return true;
}

void CUIContainerTab::Detach()
{
    CUIContainer::Detach();
    m_captions.Clear();
    m_activeTab = nullptr;
}
