/*
 * Keeps an element's links to its parent and children, its layout counters and its rectangles, and
 * passes questions it cannot answer itself up the parent chain. A layout request raises counters;
 * the next Measure and SetSize compare them with the values they last noted and let unchanged
 * elements skip work. Tree and state changes also mark the window's drawing as changed, and the
 * window is found through the parents, so a link must be marked before it is cut.
 */
#include "ui/UIItem.h"

#include "ui/UIColors.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindow.h"

#include <cassert>
#include <cmath>

CUIItem::CUIItem()
{
    AssertMainThread();
}

// Members go in reverse order of declaration: the style override, the
// observer list (not the observers), the style name, the children, the
// parent.
CUIItem::~CUIItem() = default;

void CUIItem::AssertMainThread() const
{
#ifndef NDEBUG
    const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    assert(forms == nullptr || forms->GetThread() == std::this_thread::get_id());
#endif
}

bool CUIItem::Measure()
{
    // The counters start at 1 and 0, so the first call answers true; a second answers false until
    // an invalidation makes the layout counter 2.
    if (m_layoutCounter == m_measuredCounter)
        return false;
    m_measuredCounter = m_layoutCounter;
    return true;
}

bool CUIItem::SetSize(const Vec2& size)
{
    // A NaN component compares unequal to everything, yet counts as
    // unchanged: a size that is not a number never forces a new layout.
    auto same = [](float a, float b) { return a == b || std::isnan(a) || std::isnan(b); };
    if (m_layoutCounter == m_sizedCounter && same(size.x, m_assignedSize.x) && same(size.y, m_assignedSize.y))
        return false;
    m_sizedCounter = m_layoutCounter;
    m_assignedSize = size;
    return true;
}

void CUIItem::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    m_screenPosition = position;
    m_screenSize = size;
    NoteDrawn();
}

bool CUIItem::IsActive()
{
    // Without a parent the answer is false, so ApplyTransparency fades the colours of a parentless
    // element.
    return m_parent ? m_parent->IsActive() : false;
}

Ptr<CUIWindow> CUIItem::GetWindow()
{
    return m_parent ? m_parent->GetWindow() : Ptr<CUIWindow>();
}

CUIWindow* CUIItem::FindWindow()
{
    return m_parent ? m_parent->FindWindow() : nullptr;
}

uint32_t CUIItem::ApplyTransparency(uint32_t colour)
{
    return IsActive() ? colour : ScaleAlpha(colour, GetSkinTransparency());
}

void CUIItem::ScrollIntoView(const Vec2& position, const Vec2& size, bool horizontal, bool vertical)
{
    if (m_parent)
        m_parent->ScrollIntoView(m_layoutPosition, m_layoutSize, horizontal, vertical);
}

bool CUIItem::OnChildEvent(int32_t key, bool down)
{
    return m_parent ? m_parent->OnChildEvent(key, down) : false;
}

void CUIItem::SetParent(const Ptr<CUIItem>& parent)
{
    AssertMainThread();
    // Leaving the old parent may drop the last other reference.
    const Ptr<CUIItem> self(GetRefCount() > 0 ? this : nullptr);
    // The argument may refer to a handle that the removal below releases, so a copy is held first.
    const Ptr<CUIItem> keepParent = parent;
    if (m_parent)
    {
        m_parent->MarkDrawChanged();
        m_parent->m_children.Remove(Ptr<CUIItem>(this));
    }
    m_parent = keepParent;
    ChainChanged();
    if (m_parent)
    {
        m_parent->m_children.Insert(Ptr<CUIItem>(this));
        m_parent->MarkDrawChanged();
    }
}

void CUIItem::Detach()
{
    AssertMainThread();
    if (m_detached)
        return;
    // Set before any handle is released, so a nested call returns at once.
    m_detached = true;
    const Ptr<CUIItem> self(GetRefCount() > 0 ? this : nullptr);
    if (m_parent)
    {
        m_parent->MarkDrawChanged();
        m_parent->m_children.Remove(Ptr<CUIItem>(this));
        m_parent = nullptr;
        ChainChanged();
    }
    // Only the set lets go: a child held elsewhere keeps its own parent handle until its SetParent
    // or Detach.
    m_children.Clear();
    m_observers.Clear();
}

void CUIItem::DestroyDeferred(const Ptr<CUIItem>& item)
{
    if (!item)
        return;
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->DestroyDeferred(item);
    else
        item->Clear();
}

void CUIItem::InvalidateLayout()
{
    ++m_layoutCounter;
    CUIItem* top = this;
    for (CUIItem* item = m_parent.Get(); item != nullptr; item = item->m_parent.Get())
    {
        ++item->m_layoutCounter;
        top = item;
    }
    // The loop leaves top at the parentless root, or at this element if it has no parent, so one
    // mark serves the whole chain.
    top->MarkDrawChanged();
}

void CUIItem::InvalidateLayoutTree()
{
    // Ancestors keep their counters, so their Measure can still answer false.
    ++m_layoutCounter;
    MarkDrawChanged();
    for (TSet<Ptr<CUIItem>>::Iterator it(m_children); !it.AtEnd(); it.Next())
        (*it)->InvalidateLayoutTree();
}

void CUIItem::SetDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    MarkDrawChanged();
    // A disabled container keeps keys from its focused child.
    ChainChanged();
    // Runs last, so an override already reads the new flag.
    OnStateChanged();
}
