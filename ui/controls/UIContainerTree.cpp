// The tree container's row model: adding, removing and re-parenting rows,
// their texts, colours and cells, the selection and the sorting rule.
#include "ui/controls/UIContainerTree.h"

#include "core/MessageSink.h"
#include "core/TextPrimitives.h"
#include "ui/UINames.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{
// Removes the first match, looking at the last element first (rows are
// mostly removed in the order they were added, last first).
void RemoveId(TDynArray<int32_t>& ids, int32_t id)
{
    // Back() below needs at least one element. An id that is not in the array leaves it unchanged.
    if (ids.Empty())
        return;
    if (ids.Back() == id)
    {
        ids.PopBack();
        return;
    }
    for (uint32_t i = 0; i < ids.Count(); ++i)
        if (ids[i] == id)
        {
            ids.RemoveAt(i);
            return;
        }
}
} // namespace

CUIContainerTree::CUIContainerTree(float spacing) : CUIContainerGrid(spacing, 0x408) {}

int32_t CUIContainerTree::AddRow(UniString text, int32_t parent, uint32_t textColour, bool secondColourGiven,
                                 uint32_t secondColour, int32_t requestedId)
{
    if (requestedId != -1 && m_rows.Contains(requestedId))
    {
        ReportMessage("UI tree: row id %d is in use; the row \"%s\" is not added", requestedId,
                      String(text).GetText());
        return -1;
    }
    // Only generated ids advance the counter; an id the caller chose leaves it where it is.
    const int32_t id = requestedId != -1 ? requestedId : s_nextRowId++;
    return InsertRow(std::move(text), id, parent, Row(parent), textColour, secondColourGiven, secondColour);
}

int32_t CUIContainerTree::InsertRow(UniString&& text, int32_t id, int32_t parent, CRow* up, uint32_t textColour,
                                    bool secondColourGiven, uint32_t secondColour)
{
    const auto entry = m_rows.Insert(id, std::move(text));
    CRow& row = entry->value;
    if (entry.existed)
        row.text = std::move(text);
    // The record, not the parent id, decides the place. When the id named no row, a new record
    // keeps parent -1 and depth 0, which agrees with its entry in m_rootRows below.
    if (up != nullptr)
    {
        row.parent = parent;
        row.depth = up->depth + 1;
    }
    row.textColour = textColour;
    row.secondColourGiven = secondColourGiven;
    row.secondColour = secondColour;
    if (up != nullptr)
        up->children.PushBack(id);
    else
        m_rootRows.PushBack(id);
    InvalidateLayout();
    return id;
}

int32_t CUIContainerTree::AddRow(const UniString& text, int32_t parent)
{
    // The name is converted once, but the colour is looked up at each call, so later rows follow
    // the skin's current value.
    static const String primary(SkinColourNames.Of(ESkinColourName::Primary));
    return AddRow(text, parent, GetSkinColor(primary), false, 0, -1);
}

int32_t CUIContainerTree::AddRow(const UniString& text, int32_t parent, uint32_t textColour)
{
    return AddRow(text, parent, textColour, false, 0, -1);
}

int32_t CUIContainerTree::AddRow(const UniString& text, int32_t parent, uint32_t textColour, uint32_t secondColour)
{
    return AddRow(text, parent, textColour, true, secondColour, -1);
}

// Takes a subtree out of the model, descendants before the row itself, and queues their labels and
// cell items in m_removedItems instead of dealing with them here. RemoveRow passes true for the
// top row, whose parent stays; the recursion passes false. The caller invalidates the layout.
void CUIContainerTree::RemoveRowItems(int32_t id, bool unlinkFromParent)
{
    CRow* row = Row(id);
    if (row == nullptr)
        return;
    if (row->label)
        m_removedItems.PushBack(Ptr<CUIItem>(row->label.Get()));
    for (auto& cell : row->cells)
        if (cell.value.item)
            m_removedItems.PushBack(cell.value.item);
    m_cellColumnsStale = m_cellColumnsStale || !row->cells.Empty();
    // The children go without touching the child arrays of rows that go too.
    const TDynArray<int32_t> children = row->children;
    // Walks a copy, so the loop does not depend on this row's record while the recursion removes
    // others from m_rows.
    for (int32_t child : children)
        RemoveRowItems(child, false);
    // Records are promised to keep their address only while rows are added, and the recursion has
    // just removed some, so the pointer is fetched again.
    row = Row(id);
    if (unlinkFromParent)
    {
        if (CRow* up = Row(row->parent))
            RemoveId(up->children, id);
    }
    if (m_selectedRow == id)
        m_selectedRow = -1;
    // Read before Remove, because the record is gone afterwards. A top-level row stands in
    // m_rootRows and in no child array, so it needs its own unlinking.
    const bool root = row->parent == -1;
    m_rows.Remove(id);
    if (root)
        RemoveId(m_rootRows, id);
}

void CUIContainerTree::RemoveRow(int32_t row)
{
    if (Row(row) == nullptr)
        return;
    RemoveRowItems(row, true);
    InvalidateLayout();
}

void CUIContainerTree::ClearRows()
{
    // Every record goes, so a flat pass over the map is enough: no recursion and no unlinking from
    // parents.
    for (auto& entry : m_rows)
    {
        if (entry.value.label)
            m_removedItems.PushBack(Ptr<CUIItem>(entry.value.label.Get()));
        for (auto& cell : entry.value.cells)
            if (cell.value.item)
                m_removedItems.PushBack(cell.value.item);
    }
    m_rows.Clear();
    m_rootRows.Clear();
    m_cellColumns = 0;
    // The observer is told only after the model is empty, so a handler that asks the tree finds no
    // rows and a selection of -1.
    if (m_selectedRow != -1)
    {
        m_selectedRow = -1;
        NotifySelection();
    }
    InvalidateLayout();
}

// A row counts as inside its own subtree, and a candidate that names no row is in none. With row 3
// below 2 below 1, asking for 3 in 1 compares 3, 2 and 1 and answers true. The cost is the
// candidate's depth, not the size of the subtree.
bool CUIContainerTree::IsInSubtree(int32_t candidate, int32_t root) const
{
    // Up from the candidate: the chain ends at a top-level row, and the model
    // never holds a cycle (SetParent refuses one).
    for (const CRow* row = Row(candidate); row != nullptr; row = Row(row->parent))
    {
        if (candidate == root)
            return true;
        candidate = row->parent;
    }
    return false;
}

const UniString& CUIContainerTree::Indent(int32_t depth)
{
    // Fills every missing level up to the one asked for: Indent(3) on an empty array adds texts of
    // 0, 2, 4 and 6 blanks and returns the last. The depth must not be negative, since the cast
    // would turn it into a huge count. The reference points into m_indents, which a deeper request
    // grows.
    while (m_indents.Count() <= uint32_t(depth))
        m_indents.PushBack(UniString(std::u16string(size_t(m_indents.Count()) * 2, u' ').c_str()));
    return m_indents[uint32_t(depth)];
}

UniString CUIContainerTree::LabelText(const CRow& row)
{
    TDynArray<UniString> pieces;
    // The expander's room is as wide as one level, so the cached text one deeper serves for both:
    // depth 2 with an expander takes Indent(3), six blanks, matching IndentLength 4 plus
    // ExpanderLength 2.
    pieces.PushBack(Indent(row.depth + (row.expanderRoom ? 1 : 0)));
    pieces.PushBack(row.text);
    return UniString::Join(pieces, UniString());
}

// Renumbers a whole subtree from its top, each child one deeper than its parent. SetParent calls
// it after every move, since depth is stored in each record and not worked out from the parent
// chain.
void CUIContainerTree::SetDepth(int32_t id, int32_t depth)
{
    CRow* row = Row(id);
    if (row == nullptr)
        return;
    row->depth = depth;
    const TDynArray<int32_t> children = row->children;
    for (int32_t child : children)
        SetDepth(child, depth + 1);
}

void CUIContainerTree::SetParent(int32_t id, int32_t parent)
{
    CRow* row = Row(id);
    if (row == nullptr || row->parent == parent || (parent != -1 && Row(parent) == nullptr))
        return;
    // Tested before any link changes, so a refused move leaves the tree as it was. With 3 below 2
    // below 1, moving 1 under 3 would cut the three rows off in a loop, and the climb in
    // IsInSubtree would never end.
    if (parent != -1 && IsInSubtree(parent, id))
    {
        ReportMessage("UI tree: row %d cannot move below itself (row %d)", id, parent);
        return;
    }
    // The old link is removed while row->parent still names the old parent.
    if (CRow* old = Row(row->parent))
        RemoveId(old->children, id);
    else
        RemoveId(m_rootRows, id);
    row->parent = parent;
    if (parent == -1)
    {
        m_rootRows.PushBack(id);
        SetDepth(id, 0);
    }
    else
    {
        CRow* up = Row(parent);
        up->children.PushBack(id);
        SetDepth(id, up->depth + 1);
        // A selected row should not vanish into a closed parent, so the parent is opened. The
        // row's new line is not known yet, so the scroll is left pending.
        if (m_selectedRow == id)
        {
            SetRowOpen(parent, true);
            m_pendingScrollRow = id;
        }
    }
    InvalidateLayout();
}

bool CUIContainerTree::SetCell(int32_t id, int32_t column, const Ptr<CUIItem>& item, int32_t alignment)
{
    CRow* row = Row(id);
    if (row == nullptr)
        return false;
    // Insert gives the column's cell whether or not it was there before, so setting a column again
    // overwrites its item and alignment.
    CRow::CRowItem& cell = row->cells.Insert(column)->value;
    cell.item = item;
    // The maximum only grows here. A null item still makes a cell and is counted.
    m_cellColumns = std::max(m_cellColumns, int32_t(row->cells.Count()));
    cell.alignment = alignment;
    if (item)
    {
        item->AddObserver(this);
        auto* control = dynamic_cast<CUIControlLabel*>(item.Get());
        // The cast also accepts classes derived from CUIControlLabel; comparing the type object's
        // address narrows this to controls whose type is the plain label.
        if (control != nullptr && &control->GetControlType() == &control_type::Label())
            control->selectable = true;
    }
    InvalidateLayout();
    return true;
}

Ptr<CUIItem> CUIContainerTree::GetCell(int32_t id, int32_t column) const
{
    const CRow* row = Row(id);
    if (row == nullptr)
        return Ptr<CUIItem>();
    // The label is kept outside the cells map. Until a layout pass has made it, the result is
    // empty, as for a missing cell.
    if (column == 0)
        return Ptr<CUIItem>(row->label.Get());
    const auto* cell = row->cells.Find(column);
    return cell != nullptr ? cell->value.item : Ptr<CUIItem>();
}

void CUIContainerTree::SetRowText(int32_t id, const UniString& text)
{
    CRow* row = Row(id);
    if (row == nullptr)
        return;
    row->text = text;
    // The label shows indentation and text as one string, so the whole is rebuilt. Without a label
    // the stored text is enough, to be used when one is made.
    if (row->label)
        row->label->SetValueFromText(LabelText(*row));
}

void CUIContainerTree::SetRowColour(int32_t id, uint32_t colour)
{
    CRow* row = Row(id);
    if (row == nullptr)
        return;
    row->textColour = colour;
    // The unchecked cast relies on every row label being a CUIControlLabel. A row without a label
    // gives null and only its record changes.
    if (auto* label = static_cast<CUIControlLabel*>(row->label.Get()))
    {
        label->textColour = colour;
        label->ownTextColour = true;
    }
}

void CUIContainerTree::SetRowSecondText(int32_t id, const UniString& text)
{
    CRow* row = Row(id);
    if (row == nullptr)
        return;
    row->secondText = text;
    if (auto* label = static_cast<CUIControlLabel*>(row->label.Get()))
        label->SetSuffix(text);
}

void CUIContainerTree::SetRowUserValue(int32_t id, int32_t value)
{
    if (CRow* row = Row(id))
        row->userValue = value;
}

int32_t CUIContainerTree::GetRowUserValue(int32_t id) const
{
    const CRow* row = Row(id);
    return row != nullptr ? row->userValue : 0;
}

UniString CUIContainerTree::GetRowText(int32_t id) const
{
    const CRow* row = Row(id);
    return row != nullptr ? row->text : UniString();
}

uint32_t CUIContainerTree::GetRowColour(int32_t id) const
{
    const CRow* row = Row(id);
    return row != nullptr ? row->textColour : 0;
}

const TDynArray<int32_t>& CUIContainerTree::GetChildren(int32_t id) const
{
    // Shared by all missing rows, so the returned reference stays valid. A caller cannot tell a
    // missing row from one without children.
    static const TDynArray<int32_t> none;
    const CRow* row = Row(id);
    return row != nullptr ? row->children : none;
}

void CUIContainerTree::NotifySelection()
{
    if (m_observer != nullptr)
        m_observer->OnSelectionChanged(Ptr<CUIContainerTree>(this), m_selectedRow);
}

void CUIContainerTree::SelectRow(int32_t row, bool reveal)
{
    // Selecting the row that is already selected returns here even with reveal set, so it does not
    // scroll. Use EnsureRowVisible for that.
    if (row == m_selectedRow || (row != -1 && Row(row) == nullptr))
        return;
    if (reveal && row != -1)
        EnsureRowVisible(row);
    // Stored before the observer is called, so a handler reads the new selection, and selecting
    // the same row again from inside it ends at the first test.
    m_selectedRow = row;
    NotifySelection();
}

void CUIContainerTree::SetSort(int32_t column, int32_t direction)
{
    // Setting the same order again costs no layout pass.
    if (column == m_sortColumn && direction == m_sortDirection)
        return;
    m_sortColumn = column;
    m_sortDirection = direction;
    InvalidateLayout();
}

void CUIContainerTree::SetComparator(IUITreeRowComparator* comparator)
{
    m_comparator = comparator;
    InvalidateLayout();
}

void CUIContainerTree::SetColumnTitle(int32_t column, const UniString& title, bool stretch, bool sortable)
{
    m_columnTitles.Insert(column)->value = CColumnTitle{title, stretch, sortable};
    InvalidateLayout();
}

void CUIContainerTree::SetShowHeader(bool show)
{
    m_showHeader = show;
    InvalidateLayout();
}

void CUIContainerTree::SetLabelAlignment(int32_t alignment)
{
    m_labelAlignment = alignment;
    InvalidateLayout();
}

Ptr<CUIControlButton> CUIContainerTree::GetHeaderButton(int32_t column) const
{
    const auto* entry = m_columnButtons.Find(column);
    return entry != nullptr ? entry->value : Ptr<CUIControlButton>();
}

bool CUIContainerTree::CRowOrder::Before(int32_t a, int32_t b) const
{
    // A comparator replaces the text comparison for every column, including 0.
    if (tree->m_comparator != nullptr)
        return direction == 1 ? tree->m_comparator->Ascending(a, b, column)
                              : tree->m_comparator->Descending(a, b, column);
    const CRow* ra = tree->Row(a);
    const CRow* rb = tree->Row(b);
    // False whichever way round the two are asked, so a missing row ranks as equal to any other.
    if (ra == nullptr || rb == nullptr)
        return false;
    const int c = WideStringCompare(ra->text.GetText(), rb->text.GetText(), false);
    // Strict on both sides, so equal texts come before each other in neither direction. For "a"
    // and "b", direction 1 answers true; any other direction, including the tree's initial 0,
    // answers false.
    return direction == 1 ? c < 0 : c > 0;
}

bool CUIContainerTree::SortOrder(CRowOrder& order)
{
    // Without a comparator only row texts can be compared, so only column 0 sorts: column 2 then
    // gives false. With one, any column but -1 sorts. The order is filled in either way, so the
    // result must be checked before using it.
    const bool applies = m_comparator != nullptr ? m_sortColumn != -1 : m_sortColumn == 0;
    order = CRowOrder{this, m_sortColumn, m_sortDirection};
    return applies;
}

void CUIContainerTree::SortIds(TDynArray<int32_t>& ids)
{
    CRowOrder order;
    // SortOrder must run first, since a fresh CRowOrder has no tree. When sorting does not apply,
    // the ids keep the order they came in.
    if (SortOrder(order) && !ids.Empty())
        SortRowIds(ids.begin(), ids.end(), order);
}
