// The tree container's drawing (selection bar, the grid, the trunk line, the
// expander boxes and connectors, the frame) and its mouse handling.
#include "ui/controls/UIContainerTree.h"

#include "render/draw/LineRender.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/controls/ControlDraw.h"

namespace
{
// Draws the tree over its grid and turns pointer presses into row clicks. Render applies a pending
// scroll, paints the selection bar, lets the grid draw the cells, then adds the trunk line and
// hands each root row to DrawRowLines, which recurses through open branches. The two share
// m_drawnOrigin and m_lineColour, so Render has to set both before the recursion starts. Lines are
// placed from the cells of the last layout pass, and a row without a cell draws nothing. The mouse
// handler searches the same cells in content coordinates.
CLineRender* CurrentLineRender()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetDrawing().lines : nullptr;
}

Vec4 AsClip(const SLineClipRect& rect)
{
    return Vec4(float(rect.left), float(rect.top), float(rect.right), float(rect.bottom));
}
} // namespace

void CUIContainerTree::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    // The size goes to the grid before the pending scroll is handled, because EnsureRowVisible
    // computes with the view and content sizes.
    CUIContainerGrid::SetSize(size);
    if (m_pendingScrollRow != -1)
    {
        const int32_t row = m_pendingScrollRow;
        EnsureRowVisible(row);
        // EnsureRowVisible queues the row again if it still has no cell. Clearing the field here
        // limits each request to one attempt instead of one per frame.
        m_pendingScrollRow = -1;
    }
    // Kept, like m_drawnOrigin below, for OnKey, which tests the pointer against the selected row
    // as it was last drawn.
    m_drawnWidth = size.x;
    CLineRender* lines = CurrentLineRender();
    SLineClipRect outer = ClipWithin(position, size, clip);
    // Two nested clips: rows covers the view that scrolls, outer the whole control. The bar and
    // the lines use the first, the frame the second.
    SLineClipRect rows = ClipWithin(position, m_viewSize, AsClip(outer));
    if (lines != nullptr)
        lines->SetClipRect(&rows);
    const Vec2 origin = position - GetScrollOffset();
    m_drawnOrigin = origin;

    // The bar goes down before the grid draws, so the cells' text lands on top of it. It starts at
    // the control's left edge whatever the horizontal scroll, and follows the row only vertically.
    if (const CRow* selected = Row(m_selectedRow); selected != nullptr && selected->visible)
    {
        Vec2 top, extent;
        if (LabelCell(*selected, top, extent))
            FillUIRect(GetSkinColor(SkinColourNames.Of(ESkinColourName::Selection)), Vec2(position.x, origin.y + top.y),
                       Vec2(position.x + top.x + GetCellMargin() + size.x, origin.y + top.y + extent.y));
    }

    CUIContainerGrid::Render(position, size, clip);

    m_lineColour = ApplyTransparency(GetSkinColor(SkinColourNames.Of(ESkinColourName::Primary)));
    // Set again after the grid has drawn, so the lines keep to the rows area whatever clip is in
    // force by then.
    if (lines != nullptr)
        lines->SetClipRect(&rows);
    if (m_rootRows.Count() > 1)
    {
        const CRow* first = nullptr;
        const CRow* last = nullptr;
        // Hidden roots are passed over, so the trunk ends at the last root that is really shown.
        // Whenever first is set, last is set too.
        for (int32_t id : m_rootRows)
            if (const CRow* row = Row(id); row != nullptr && row->visible)
            {
                first = first != nullptr ? first : row;
                last = row;
            }
        Vec2 firstTop, firstSize, lastTop, lastSize;
        if (first != nullptr && LabelCell(*first, firstTop, firstSize) && LabelCell(*last, lastTop, lastSize))
        {
            // The 5 is half the ten-pixel expander box of DrawRowLines, which puts the trunk
            // through the box centre. With origin 0, cell x 0 and margin 2 it runs at x = 7.
            const float x = origin.x + firstTop.x + GetCellMargin() + 5.0f;
            DrawUILine(m_lineColour, Vec2(x, origin.y + firstTop.y + GetCellMargin()),
                       Vec2(x, origin.y + lastTop.y + lastSize.y / 2.0f + 1.0f));
        }
    }
    const TDynArray<int32_t> roots = m_rootRows;
    for (int32_t root : roots)
        DrawRowLines(root);

    if (lines != nullptr)
        lines->SetClipRect(&outer);
    DrawUIBevel(GetSkinColor(SkinColourNames.Of(ESkinColourName::PrimaryRO)),
                GetSkinColor(SkinColourNames.Of(ESkinColourName::Primary)), position, position + size);
}

// Draws one row's connector and expander, then its open children. A hidden row returns at once,
// which leaves out its whole subtree.
void CUIContainerTree::DrawRowLines(int32_t id)
{
    const CRow* row = Row(id);
    if (row == nullptr || !row->visible)
        return;
    const CChildInfo* cell = row->label ? FindChildInfo(Ptr<CUIItem>(row->label.Get())) : nullptr;
    if (cell == nullptr)
        return;
    const float w = CharMetric();
    const float margin = GetCellMargin();
    const float x = m_drawnOrigin.x + cell->cellPosition.x + margin + w * float(IndentLength(*row));
    // Centres the ten-pixel box in the cell: a cell at 40 with height 20 gives y = 45, so the box
    // spans 45 to 55 and its middle line is at 50.
    const float y = m_drawnOrigin.y + cell->cellPosition.y + (cell->cellSize.y - 10.0f) / 2.0f;
    DrawUILine(m_lineColour, Vec2(x + 5.0f, y + 5.0f), Vec2(x + 10.0f, y + 5.0f));

    const CRow* lastShown = nullptr;
    // Walks backwards to the last visible child. It decides whether there is a box at all and,
    // further down, where the branch line ends.
    for (uint32_t i = row->children.Count(); i-- > 0;)
        if (const CRow* child = Row(row->children[i]); child != nullptr && child->visible)
        {
            lastShown = child;
            break;
        }
    if (lastShown == nullptr)
        return;
    OutlineUIRect(m_lineColour, Vec2(x, y), Vec2(x + 10.0f, y + 10.0f));
    // The fill covers the connector stub drawn above, so the sign stands on a plain background. It
    // must therefore come after the stub and before the sign.
    FillUIRect(GetSkinColor(SkinColourNames.Of(ESkinColourName::WindowInside)), Vec2(x + 1.0f, y + 1.0f),
               Vec2(x + 10.0f, y + 10.0f));
    DrawUILine(m_lineColour, Vec2(x + 2.0f, y + 5.0f), Vec2(x + 9.0f, y + 5.0f));
    if (!row->open)
    {
        // The extra upright turns the minus of an open row into the plus of a closed one. Nothing
        // below a closed row is drawn.
        DrawUILine(m_lineColour, Vec2(x + 5.0f, y + 2.0f), Vec2(x + 5.0f, y + 9.0f));
        return;
    }
    if (const CChildInfo* last = lastShown->label ? FindChildInfo(Ptr<CUIItem>(lastShown->label.Get())) : nullptr)
    {
        // The branch line runs in the child's column, at the centre of its box, from the middle of
        // the last shown child up to just under this row's item.
        const float lx = m_drawnOrigin.x + last->cellPosition.x + margin + w * float(IndentLength(*lastShown)) + 5.0f;
        DrawUILine(m_lineColour, Vec2(lx, m_drawnOrigin.y + last->cellPosition.y + last->cellSize.y / 2.0f + 1.0f),
                   Vec2(lx, m_drawnOrigin.y + cell->cellPosition.y + cell->itemSize.y + 2.0f));
    }
    const TDynArray<int32_t> children = row->children;
    for (int32_t child : children)
        DrawRowLines(child);
}

bool CUIContainerTree::OnMouseButton(const Vec2& position, bool down)
{
    CUIContainerGrid::OnMouseButton(position, down);
    if ((IsDisabled() && !takeInputWhileDisabled) || m_observer == nullptr)
        return true;
    const Vec2 content = position + GetScrollOffset();
    // A point right of or below the view must not hit a row. Once the scroll offset is added, its
    // y could still match one.
    if (position.x > m_viewSize.x || position.y > m_viewSize.y)
        return true;
    int32_t hit = -1;
    for (auto& entry : m_rows)
    {
        const CRow& row = entry.value;
        const TConstKeyPair<CUIItem*, CChildInfo>* info = row.label ? m_children.Find(row.label.Get()) : nullptr;
        if (info == nullptr)
            continue;
        const float top = info->value.cellPosition.y;
        // The top edge is excluded and the bottom edge included, so a point on the border of two
        // rows belongs to the upper one only. With rows at 0 to 20 and 20 to 40, y = 20 hits the
        // first.
        if (top < content.y && content.y <= top + info->value.cellSize.y)
        {
            hit = entry.key;
            break;
        }
    }
    if (hit != -1)
        m_observer->OnRowClicked(Ptr<CUIContainerTree>(this), hit, down);
    return true;
}

void CUIContainerTree::ScrollIntoView(const Vec2& position, const Vec2& size, bool horizontal, bool vertical)
{
    CUIItem::ScrollIntoView(position, size, horizontal, vertical);
}
