/*
 * Keeps a tree of text items in a map and links them by id, with a separate list of the top-level
 * ids. Measure walks the open branches into a flat list of rows, Render draws that list and
 * records where each text begins, and a mouse press is resolved against both. A press therefore
 * needs a Measure and a Render after the tree last changed. The selection lives in the control's
 * integer value, and opening or closing an item goes to the observers instead.
 */
#include "ui/controls/UIControlSimpleTree.h"

#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIItemObserver.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"
#include "ui/controls/ControlDraw.h"

#include <algorithm>

CUIControlSimpleTree::CUIControlSimpleTree() : CUIControl(CONTROL_VALUE_INT)
{
    *m_int = -1;
}

const String& CUIControlSimpleTree::GetControlType() const
{
    return String::Empty();
}

CUIControlSimpleTree::CItem* CUIControlSimpleTree::Item(int32_t id)
{
    auto* entry = m_items.Find(id);
    return entry != nullptr ? &entry->value : nullptr;
}

const CUIControlSimpleTree::CItem* CUIControlSimpleTree::FindItem(int32_t id) const
{
    const auto* entry = m_items.Find(id);
    return entry != nullptr ? &entry->value : nullptr;
}

int32_t CUIControlSimpleTree::AddItem(const String& text, int32_t parent)
{
    const int32_t id = s_nextItemId++;
    CItem& item = m_items.Insert(id)->value;
    item.text = text;
    // An unknown parent leaves the defaults, parent -1 and depth 0, and the id joins the top-level
    // list. Depth is fixed here, one more than the parent's, and no method in this class moves an
    // item afterwards.
    if (CItem* up = Item(parent))
    {
        up->children.PushBack(id);
        item.parent = parent;
        item.depth = up->depth + 1;
    }
    else
    {
        m_rootIds.PushBack(id);
    }
    InvalidateLayout();
    return id;
}

void CUIControlSimpleTree::SetItemText(int32_t id, const String& text)
{
    CItem* item = Item(id);
    if (item == nullptr || item->text == text)
        return;
    item->text = text;
    InvalidateLayout();
}

void CUIControlSimpleTree::RemoveItem(int32_t id, bool detach)
{
    CItem* item = Item(id);
    if (item == nullptr)
        return;
    // A copy, because the recursion removes entries from the map that holds the original list.
    const TDynArray<int32_t> children = item->children;
    // Descendants are removed without detaching, since the list they would leave goes away with
    // this item.
    for (int32_t child : children)
        RemoveItem(child, false);
    // Looked up again, as removing the descendants may have changed the map and made the earlier
    // pointer stale.
    item = Item(id);
    if (detach)
        if (CItem* up = Item(item->parent))
            for (uint32_t i = 0; i < up->children.Count(); ++i)
                if (up->children[i] == id)
                {
                    up->children.RemoveAt(i);
                    break;
                }
    m_items.Remove(id);
    for (uint32_t i = 0; i < m_rootIds.Count(); ++i)
        if (m_rootIds[i] == id)
        {
            m_rootIds.RemoveAt(i);
            break;
        }
    // Runs in the call of the selected item itself. If that is a descendant, the value change is
    // raised while its ancestors are still in the map.
    if (m_int != nullptr && *m_int == id)
    {
        *m_int = -1;
        CUIControl::OnValueChanged();
    }
}

bool CUIControlSimpleTree::IsItemOpen(int32_t id) const
{
    const CItem* item = FindItem(id);
    return item != nullptr && item->open;
}

int32_t CUIControlSimpleTree::GetItemDepth(int32_t id) const
{
    const CItem* item = FindItem(id);
    return item != nullptr ? item->depth : -1;
}

void CUIControlSimpleTree::ClearItems()
{
    m_items.Clear();
    m_rootIds.Clear();
    // Emptied at once, so that a draw or a press before the next Measure finds no rows of removed
    // items.
    m_visibleRows.Clear();
    InvalidateLayout();
}

// Appends the item and, while items are open, its descendants to the rows, parent before children,
// and raises widest to the broadest row in characters.
void CUIControlSimpleTree::VisitShown(int32_t id, int32_t& widest)
{
    CItem* item = Item(id);
    // An id can outlive its item in a children list when RemoveItem was told not to detach it;
    // such an id adds no row.
    if (item == nullptr)
        return;
    item->last = false;
    // Two characters of indent per level: a text of 5 characters at depth 2 counts 5 + 4 + 1 = 10.
    item->width = item->text.Length() + 2 * item->depth + 1;
    widest = std::max(widest, item->width);
    m_visibleRows.PushBack(id);
    if (!item->open || item->children.Empty())
        return;
    for (int32_t child : item->children)
        VisitShown(child, widest);
    // Set after the loop, because each visit clears the mark on its own item. Measure does the
    // same for the top-level items.
    if (CItem* last = Item(item->children.Back()))
        last->last = true;
}

bool CUIControlSimpleTree::Measure()
{
    if (!CUIItem::Measure())
        return false;
    m_visibleRows.Clear();
    int32_t widest = 0;
    for (int32_t root : m_rootIds)
        VisitShown(root, widest);
    if (!m_rootIds.Empty())
        if (CItem* last = Item(m_rootIds.Back()))
            last->last = true;
    const String font = GetSkinFontName();
    const float ch = CUIFormsManager::GetUICharWidth(font);
    const float lh = CUIFormsManager::GetUILineHeight(font);
    // A widest row of 10 characters at width 8 with margin 6 gives 80 + 12 = 92. Three rows of
    // line height 16 and spacing 6 give 66 + 12 = 78. The minimum is the same, so the tree asks
    // for room for all its rows.
    m_preferredSize = Vec2(ch * float(widest) + 2.0f * margin,
                           (lh + rowSpacing) * float(m_visibleRows.Count()) + 2.0f * margin);
    m_minimumSize = m_preferredSize;
    return true;
}

void CUIControlSimpleTree::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::Render(position, size, clip);
    CUIControl::RefreshFromBinding();
    m_rowsTop = margin;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CFontManager* fonts = forms != nullptr ? forms->GetDrawing().fonts : nullptr;
    const String font = GetSkinFontName();
    const float ch = CUIFormsManager::GetUICharWidth(font);
    const float lh = CUIFormsManager::GetUILineHeight(font);
    const bool disabled = IsDisabled();
    const uint32_t selection =
        WithAlpha(GetSkinColor(SkinColourNames.Of(ESkinColourName::Cursor)), disabled ? 0x40 : 0x80);
    const uint32_t ink = ApplyTransparency(
        GetSkinColor(SkinColourNames.Of(disabled ? ESkinColourName::PrimaryRO : ESkinColourName::Primary)));
    const float s = rowSpacing;
    const int32_t selected = m_int != nullptr ? *m_int : -1;
    const Vec2& P = position;
    auto line = [&](float x0, float y0, float x1, float y1) { DrawUILine(ink, P + Vec2(x0, y0), P + Vec2(x1, y1)); };

    // Half the spacing lies above each text, so row i fills the band from m_rowsTop + i * (lh +
    // s). OnMouseButton divides by the same pitch.
    float y = s * 0.5f + m_rowsTop;
    // Where the line of each depth ended, to join siblings.
    TMap<int32_t, float> lineEnds;
    for (int32_t id : m_visibleRows)
    {
        CItem* item = Item(id);
        if (item == nullptr)
            continue;
        const int32_t d = item->depth;
        const float n = float(item->text.Length());
        // The expander box stands at the indent and the text two characters further right: depth
        // 1, character width 8 and margin 6 give 22 and 38.
        const float u = ch * float(2 * d) + margin;
        const float textX = ch * float(2 * d + 2) + margin;
        if (id == selected)
            FillUIRect(selection, P + Vec2(textX - s / 2.0f, y - s / 2.0f),
                       P + Vec2(textX - s / 2.0f + ch * std::max(n - 1.0f, 0.0f) + s, y - s / 2.0f + lh + s));
        const float f = (lh - 10.0f) * 0.5f;
        const float boxTop = y + f, boxMiddle = y + f + 5.0f, boxBottom = y + f + 10.0f;
        const float lineX = u + 5.0f;
        // Each item draws its line upwards, to where the previous sibling's ended, or to the top
        // of its own row when it is the first of its run.
        if (const auto* end = lineEnds.Find(d))
            line(lineX, boxTop, lineX, end->value);
        else
            line(lineX, boxTop, lineX, y - s / 2.0f);
        float lineEnd = y;
        if (!item->children.Empty())
        {
            OutlineUIRect(ink, P + Vec2(u, boxTop), P + Vec2(u + 10.0f, boxTop + 10.0f));
            line(u + 9.0f, boxMiddle, u + 2.0f, boxMiddle);
            // A closed item gets the upright stroke too, turning the minus into a plus.
            if (!item->open)
                line(lineX, boxBottom - 1.0f, lineX, y + f + 2.0f);
            lineEnd = boxBottom;
        }
        else if (item->last)
        {
            // The last sibling's line stops at mid-height and turns towards the text, as nothing
            // follows below.
            line(lineX, boxMiddle, lineX, boxTop);
            line(u + 10.0f, boxMiddle, lineX, boxMiddle);
        }
        else
        {
            line(lineX, boxBottom, lineX, boxTop);
        }
        // Forgets the runs deeper than this row, so a later branch does not join its lines to
        // them. For depths 0, 1, 2, 0 the second 0 drops 2 and 1 and still joins the first. The
        // inner loop keeps the last key, which relies on the map iterating in ascending order.
        while (!lineEnds.Empty())
        {
            int32_t deepest = -1;
            for (auto& entry : lineEnds)
                deepest = entry.key;
            if (deepest <= d)
                break;
            lineEnds.Remove(deepest);
        }
        lineEnds.Insert(d)->value = lineEnd;
        if (fonts != nullptr && forms != nullptr)
            fonts->DrawText(UIPointToScreen(P + Vec2(textX, y), true, forms->GetScreenHeight()), ink,
                            item->text.GetText(), font, 1, int(kUIDrawLayer), 1.0f);
        // Kept relative to the control, like the position OnMouseButton compares it with.
        item->textLeft = textX - s / 2.0f;
        y += lh + s;
    }
}

bool CUIControlSimpleTree::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    return false;
}

// Only stores the id; OnMouseButton compares the value before and after, and raises one change if
// they differ.
void CUIControlSimpleTree::Select(int32_t id)
{
    if (m_int != nullptr)
        *m_int = id;
}

bool CUIControlSimpleTree::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    if (IsDisabled() || !down)
        return true;
    const int32_t before = m_int != nullptr ? *m_int : -1;
    const String font = GetSkinFontName();
    const float ch = CUIFormsManager::GetUICharWidth(font);
    const float lh = CUIFormsManager::GetUILineHeight(font);
    const float s = rowSpacing;
    // Truncated toward zero: a press up to a row above the first still
    // reaches the first.
    const float index = float(int32_t((position.y - m_rowsTop) / (lh + s)));
    if (index < 0.0f || index >= float(m_visibleRows.Count()))
    {
        Select(-1);
    }
    else
    {
        // With m_rowsTop 6 and a pitch of 22, a press at y 51 gives 45 / 22, row 2.
        const int32_t id = m_visibleRows[uint32_t(index)];
        CItem* item = Item(id);
        const float t = item->textLeft;
        const float n = float(item->text.Length());
        if (t <= position.x && position.x <= t + ch * std::max(n - 1.0f, 0.0f) + s)
        {
            Select(id);
        }
        else if (t - 10.0f - s <= position.x && position.x <= t - s)
        {
            item->open = !item->open;
            // Copied before the observers run, so the callback does not depend on the item pointer
            // while they may edit the tree.
            const bool open = item->open;
            const Ptr<CUIControl> self(this);
            NotifyObservers([&](CUIItemObserver* observer) { observer->OnItemOpenChanged(self, id, open); });
            InvalidateLayout();
        }
        else
        {
            Select(-1);
        }
    }
    if ((m_int != nullptr ? *m_int : -1) != before)
        CUIControl::OnValueChanged();
    return true;
}
