// The tree container's layout pass (the grid rebuilt from the row model),
// re-sorting in place, and what the tree makes of focus, clicks and keys on
// the items it placed.
#include "ui/controls/UIContainerTree.h"

#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"

#include <algorithm>
#include <string>

namespace
{
// The signs the label draws for an ascending and a descending sort.
constexpr char16_t kAscendingSign = 1;
constexpr char16_t kDescendingSign = 2;
} // namespace

// The unit for indents and expanders. DrawRowLines and the label's mouse handler both multiply by
// it, so the drawn box and the area that reacts stay together.
float CUIContainerTree::CharMetric()
{
    return CUIFormsManager::GetUICharWidth(GetSkinFontName());
}

// Places a row and, if it is open, its descendants, depth first. The line counter is shared by
// reference through the recursion, so lines are numbered without gaps in the order shown. A hidden
// row takes no line and its subtree is not visited.
void CUIContainerTree::PlaceRow(int32_t id, int32_t& line, int32_t columns)
{
    CRow* row = Row(id);
    if (row == nullptr || !row->visible)
        return;
    row->line = line++;
    m_lineRows.Insert(row->line)->value = id;
    row->expanderRoom = true;
    // Labels are made when a row is first placed and reused afterwards. The observer is added only
    // here, so later passes do not register it again.
    if (!row->label)
    {
        auto* made = new CUIControlLabel(UniString());
        row->label = made;
        made->AddObserver(this);
    }
    auto* label = static_cast<CUIControlLabel*>(row->label.Get());
    if (m_labelAlignment != -1)
        label->alignment = uint32_t(m_labelAlignment);
    label->textColour = row->textColour;
    label->ownTextColour = true;
    label->SetValueFromText(LabelText(*row));
    label->SetSuffix(row->SecondText());
    label->SetMargin(GetLineHeight(GetSkin()) * 0.5f);
    // Row labels take the focus: a focused cell selects its row.
    label->selectable = true;
    const Ptr<CUIItem> labelItem(label);
    m_itemRows.Insert(label)->value = id;
    const int32_t gridRow = row->line + (m_showHeader ? 1 : 0);
    // Without cells the label spans all columns. With cells it keeps column 0, and each cell goes
    // to the column given by its key.
    if (row->cells.Empty())
    {
        AddItem(labelItem, gridRow, 0, 1, columns, UniString(), -1);
    }
    else
    {
        AddItemAt(labelItem, gridRow, 0, UniString(), -1);
        for (auto& cell : row->cells)
        {
            if (!cell.value.item)
                continue;
            AddItemAt(cell.value.item, gridRow, cell.key, UniString(), cell.value.alignment);
            // Cells are mapped to the row as well as the label, so focus on any of them selects
            // the row.
            m_itemRows.Insert(cell.value.item.Get())->value = id;
        }
    }
    if (!row->open || row->children.Empty())
        return;
    SortIds(row->children);
    const TDynArray<int32_t> children = Row(id)->children;
    for (int32_t child : children)
        PlaceRow(child, line, columns);
}

// Rebuilds the grid from the row model. The order matters: flags are saved, the old items released
// and the maps cleared, then header and rows are placed, the flags set again, and only then does
// the grid measure the result.
bool CUIContainerTree::Measure()
{
    // Equal counters mean nothing was invalidated since the last pass, so the grid is kept and
    // false is returned.
    if (m_layoutCounter == m_measuredCounter)
        return false;
    // Read before RemoveAll and set again after the rows are placed, so row and column flags
    // survive the rebuild.
    const TMap<int32_t, bool> rowOptions = GetRowOptions();
    const TMap<int32_t, bool> columnOptions = GetColumnOptions();
    // Only what the last pass placed has this tree as its parent: rows in
    // closed branches cost nothing here.
    TDynArray<Ptr<CUIItem>> placed;
    for (auto& entry : m_itemRows)
        placed.PushBack(Ptr<CUIItem>(entry.key));
    // Rows shown last time lose their line first. Those that PlaceRow does not reach again keep
    // -1, which is what GetRowLine then reports.
    for (auto& entry : m_lineRows)
        if (CRow* row = Row(entry.value))
            row->line = -1;
    // The handles in placed keep the items alive from here until their parent has been cleared
    // below.
    RemoveAll(false);
    m_itemRows.Clear();
    m_lineRows.Clear();

    for (auto& button : m_columnButtons)
        button.value->SetParent(Ptr<CUIItem>());
    for (const Ptr<CUIItem>& item : placed)
        item->SetParent(Ptr<CUIItem>());
    if (m_cellColumnsStale)
    {
        m_cellColumns = 0;
        // The widest row sets the number of cell columns, and the label adds one more: rows with
        // 0, 2 and 3 cells give 3 cell columns and 4 in all. The stale flag saves this walk when
        // no recount is due.
        for (auto& entry : m_rows)
            m_cellColumns = std::max(m_cellColumns, int32_t(entry.value.cells.Count()));
        m_cellColumnsStale = false;
    }
    // Taken into a local list first, so the loop does not walk the member while Detach runs.
    const TDynArray<Ptr<CUIItem>> removed = std::move(m_removedItems);
    for (const Ptr<CUIItem>& item : removed)
        item->Detach();
    m_columnCount = m_cellColumns + 1;

    if (m_showHeader)
    {
        for (auto& title : m_columnTitles)
        {
            if (title.value.title.IsEmpty())
                continue;
            UniString caption = title.value.title;
            // Only the sorted column's caption gets a sign: direction 1 adds the ascending one, -1
            // the descending one, and 0 leaves the title plain.
            if (title.key == m_sortColumn && m_sortDirection == 1)
                caption = UniString((std::u16string(caption.GetText()) + u' ' + kAscendingSign).c_str());
            else if (title.key == m_sortColumn && m_sortDirection == -1)
                caption = UniString((std::u16string(caption.GetText()) + u' ' + kDescendingSign).c_str());
            Ptr<CUIControlButton> button = GetHeaderButton(title.key);
            if (button)
            {
                button->SetValueFromText(caption);
            }
            else
            {
                button = new CUIControlButton(caption);
                button->SetDisabled(!title.value.sortable);
                button->AddObserver(this);
                m_columnButtons.Insert(title.key)->value = button;
                // The reverse map lets OnClicked get from a pressed button to its column.
                m_headerButtons.Insert(button.Get())->value = title.key;
            }
            AddItemAt(Ptr<CUIItem>(button.Get()), 0, title.key, UniString(), -1);
        }
    }

    int32_t line = 0;
    SortIds(m_rootRows);
    const TDynArray<int32_t> roots = m_rootRows;
    for (int32_t root : roots)
        PlaceRow(root, line, m_columnCount);

    for (auto& option : rowOptions)
        SetRowFlag(option.key, option.value);
    for (auto& option : columnOptions)
        SetColumnFlag(option.key, option.value);
    // Applied after the saved options, so for a titled column the title's stretch setting wins.
    for (auto& title : m_columnTitles)
        SetColumnFlag(title.key, title.value.stretch);
    CUIContainerGrid::Measure();

    const String font = GetSkinFontName();
    // Set after the grid's own measuring, which would otherwise decide. The minimum is 8
    // characters by 4 lines: a character width of 7 and a line height of 16 give 56 by 64.
    m_minimumSize =
        Vec2(CUIFormsManager::GetUICharWidth(font) * 8.0f, CUIFormsManager::GetUILineHeight(font) * 4.0f);
    m_preferredSize =
        Vec2(std::max(m_preferredSize.x, m_minimumSize.x), std::max(m_preferredSize.y, m_minimumSize.y));
    m_maximumSize = Vec2(-1.0f, -1.0f);
    return true;
}

// Lists ids in the order PlaceRow would number them, by the same rules for hidden and closed rows,
// but takes the child lists as they stand and sorts nothing.
void CUIContainerTree::VisualOrderFrom(int32_t id, TDynArray<int32_t>& out) const
{
    const CRow* row = Row(id);
    if (row == nullptr || !row->visible)
        return;
    out.PushBack(id);
    if (row->open)
        for (int32_t child : row->children)
            VisualOrderFrom(child, out);
}

void CUIContainerTree::VisualOrder(TDynArray<int32_t>& out) const
{
    for (int32_t root : m_rootRows)
        VisualOrderFrom(root, out);
}

void CUIContainerTree::Resort(bool defer)
{
    // With a layout pass already pending there is nothing to do, since Measure sorts the rows it
    // places.
    if (m_layoutCounter != m_measuredCounter)
        return;
    if (defer)
    {
        InvalidateLayout();
        return;
    }
    TDynArray<int32_t> before;
    VisualOrder(before);
    SortIds(m_rootRows);
    // Sorts closed branches too, unlike Measure, which sorts a child list only when it places an
    // open row.
    for (auto& entry : m_rows)
        SortIds(entry.value.children);
    TDynArray<int32_t> after;
    VisualOrder(after);
    const int32_t header = m_showHeader ? 1 : 0;
    m_lineRows.Clear();
    for (uint32_t line = 0; line < after.Count(); ++line)
    {
        // VisualOrder lists only ids it found, so the lookup cannot fail here. Sorting changes
        // neither visibility nor open state, so rows that were not shown keep their line.
        CRow* row = Row(after[line]);
        row->line = int32_t(line);
        m_lineRows.Insert(int32_t(line))->value = after[line];
        if (row->label)
            SetItemCell(Ptr<CUIItem>(row->label.Get()), int32_t(line) + header, 0);
        for (auto& cell : row->cells)
            if (cell.value.item)
                SetItemCell(cell.value.item, int32_t(line) + header, cell.key);
    }
    InvalidateLayout();
}

void CUIContainerTree::OnFocusGained(bool scroll)
{
    CRow* row = Row(m_selectedRow);
    // With no selected row, or one that is not placed, the grid decides where the focus goes.
    if (row == nullptr || !row->label || FindChildInfo(Ptr<CUIItem>(row->label.Get())) == nullptr)
    {
        CUIContainerGrid::OnFocusGained(scroll);
        return;
    }
    CUIItem::OnFocusGained(scroll);
    // An item of the grid already has the focus, so it is not moved to the label.
    if (m_focusedOrder != -1)
        return;
    const Ptr<CUIItem> label(row->label.Get());
    if (label->SetFocus(true, scroll))
        SetFocusedOrder(FindChildInfo(label)->order);
}

void CUIContainerTree::OnFocusGained(const Ptr<CUIItem>& item)
{
    const auto* entry = m_itemRows.Find(item.Get());
    // Moving the focus between cells of the selected row stops here, so observers hear of the
    // selection only when the row changes.
    if (entry == nullptr || Row(entry->value) == nullptr || entry->value == m_selectedRow)
        return;
    m_selectedRow = entry->value;
    NotifySelection();
}

void CUIContainerTree::OnMouseButton(const Ptr<CUIControl>& control, Vec2 position, bool down)
{
    if (IsDisabled() || !down)
        return;
    const auto* entry = m_itemRows.Find(static_cast<CUIItem*>(control.Get()));
    CRow* row = entry != nullptr ? Row(entry->value) : nullptr;
    // Only the label of a row with children reacts. The pointer comparison rules out the row's
    // other cells, which m_itemRows maps to the same row.
    if (row == nullptr || row->children.Empty() || row->label.Get() != control.Get())
        return;
    const float w = CharMetric();
    // The expander's range in the label, both ends included. With a character width of 7, an
    // indent of 4 and an expander of 2 characters, x from 28 to 42 toggles the row.
    const float from = w * float(IndentLength(*row));
    const float to = from + w * float(ExpanderLength(*row));
    if (position.x < from || position.x > to)
        return;
    row->open = !row->open;
    // The scroll is left to the next Render, when the opened branch has been laid out.
    if (row->open)
        m_pendingScrollRow = entry->value;
    InvalidateLayout();
}

void CUIContainerTree::OnClicked(const Ptr<CUIControl>& control)
{
    if (IsDisabled() || m_comparator == nullptr)
        return;
    const auto* entry = m_headerButtons.Find(static_cast<CUIItem*>(control.Get()));
    if (entry == nullptr)
        return;
    // Another click on the sorted column flips 1 and -1; a new column starts ascending. Direction
    // 0 on the current column ignores the click. The sorting itself happens in the next layout
    // pass.
    if (entry->value == m_sortColumn)
    {
        if (m_sortDirection == 0)
            return;
        m_sortDirection = -m_sortDirection;
    }
    else
    {
        m_sortColumn = entry->value;
        m_sortDirection = 1;
    }
    InvalidateLayout();
}

// A double click arrives as a key event. It activates the selected row only if the pointer lies in
// that row's strip, from its label cell to the tree's right edge as last drawn.
void CUIContainerTree::OnKey(const Ptr<CUIControl>& control, int32_t key, bool down)
{
    if (IsDisabled() || m_observer == nullptr || key != kKeyDoubleClick || !down)
        return;
    if (!m_itemRows.Contains(static_cast<CUIItem*>(control.Get())))
        return;
    CRow* selected = Row(m_selectedRow);
    if (selected == nullptr || !selected->label)
        return;
    const CChildInfo* cell = FindChildInfo(Ptr<CUIItem>(selected->label.Get()));
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (cell == nullptr || forms == nullptr)
        return;
    const Vec2 pointer = forms->GetInput().GetMousePosition();
    const float x0 = cell->cellPosition.x + m_drawnOrigin.x, x1 = m_drawnOrigin.x + m_drawnWidth;
    const float y0 = cell->cellPosition.y + m_drawnOrigin.y, y1 = y0 + cell->cellSize.y;
    if (pointer.x >= x0 && pointer.x <= x1 && pointer.y >= y0 && pointer.y <= y1)
        m_observer->OnRowActivated(Ptr<CUIContainerTree>(this), m_selectedRow);
}

void CUIContainerTree::Detach()
{
    CUIContainerGrid::Detach();
    // The row model is walked as well as the grid, because items of closed branches are not placed
    // in the grid. All are detached before the maps holding them are cleared.
    for (auto& entry : m_rows)
    {
        if (entry.value.label)
            entry.value.label->Detach();
        for (auto& cell : entry.value.cells)
            if (cell.value.item)
                cell.value.item->Detach();
    }
    for (const Ptr<CUIItem>& item : m_removedItems)
        item->Detach();
    for (auto& button : m_columnButtons)
        button.value->Detach();
    m_removedItems.Clear();
    m_rows.Clear();
    m_rootRows.Clear();
    m_itemRows.Clear();
    m_lineRows.Clear();
    m_headerButtons.Clear();
    m_columnButtons.Clear();
    m_columnTitles.Clear();
    m_observer = nullptr;
    m_comparator = nullptr;
}
