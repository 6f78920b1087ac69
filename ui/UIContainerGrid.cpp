// The grid's items, cell records and options.
#include "ui/UIContainerGrid.h"

namespace
{
// The order key of a cell: the focus walks a row left to right, then the
// next row.
int32_t CellKey(int32_t row, int32_t column)
{
    // Row 2, column 3 gives 2 x 1024 + 3 = 2051. Column 1024 of row 0 would give 1024, the key of
    // row 1, column 0, so whichever of the two came second would be refused.
    return row * 1024 + column;
}
} // namespace

CUIContainerGrid::CUIContainerGrid(float cellMargin, int32_t alignment)
    : m_cellMargin(cellMargin)
    , m_alignment(NormaliseAlignment(alignment))
{
}

// Normalising twice changes nothing, so a value that is already normalised may be passed again.
// For example 0 becomes 0x2008, 4 becomes 0x2004 and 0x800 becomes 0x808.
int32_t CUIContainerGrid::NormaliseAlignment(int32_t alignment)
{
    // Tested first: -1 has every bit set, so neither mask test below would find an empty part and
    // it would pass through unchanged.
    if (alignment == -1)
        return 0x2008;
    if ((alignment & 0x1FF) == 0)
        alignment |= 8;
    if ((alignment & 0x3FE00) == 0)
        alignment |= 0x2000;
    return alignment;
}

bool CUIContainerGrid::AddItem(const Ptr<CUIItem>& item, int32_t row, int32_t column, int32_t rowSpan,
                               int32_t columnSpan, const UniString& caption, int32_t alignment)
{
    // The container decides before any record is touched, so a refused item that is already in
    // this grid keeps its record as it was. Success has invalidated the layout already, which is
    // why nothing below does.
    if (!AddChild(item, CellKey(row, column)))
        return false;
    CChildExtraInfo& cell = m_cells.Insert(item)->value;
    // SetCaption may have made a record for this item before it was added; the reset drops what
    // that left, its caption included.
    cell = CChildExtraInfo();
    cell.caption = caption;
    m_hasCaptions = m_hasCaptions || !caption.IsEmpty();
    cell.row = row;
    cell.column = column;
    cell.rowSpan = rowSpan;
    cell.columnSpan = columnSpan;
    cell.alignment = NormaliseAlignment(alignment);
    return true;
}

bool CUIContainerGrid::AddItemAt(const Ptr<CUIItem>& item, int32_t row, int32_t column, const UniString& caption,
                                 int32_t alignment)
{
    return AddItem(item, row, column, 1, 1, caption, alignment);
}

bool CUIContainerGrid::RemoveItem(const Ptr<CUIItem>& item)
{
    if (!RemoveChild(item))
        return false;
    // The record's key is a reference to the item too, so the grid lets go of the item only here.
    m_cells.Remove(item);
    return true;
}

// Spacing, margin, alignment and the layout option stay. The option getters return references to
// the maps emptied here, so a caller that wants the options back copies them first.
void CUIContainerGrid::RemoveAll(bool detach)
{
    CUIContainer::RemoveAll(detach);
    m_cells.Clear();
    m_hasCaptions = false;
    m_rows.Clear();
    m_columns.Clear();
    m_columnCaptions.Clear();
    m_rowOptions.Clear();
    m_columnOptions.Clear();
    InvalidateLayout();
}

void CUIContainerGrid::SetCaption(const Ptr<CUIItem>& item, const UniString& caption)
{
    const auto inserted = m_cells.Insert(item);
    CChildExtraInfo& cell = inserted->value;
    // A record made just now goes on even when the caption is empty, so that call invalidates the
    // layout as well.
    if (inserted.existed && cell.caption == caption)
        return;
    cell.caption = caption;
    m_hasCaptions = m_hasCaptions || !caption.IsEmpty();
    InvalidateLayout();
}

// An item added at row 0, column 1 and moved to row 2, column 0 keeps key 1: the focus still
// reaches it in its old turn, and AddItem still refuses another item for row 0, column 1.
bool CUIContainerGrid::SetItemCell(const Ptr<CUIItem>& item, int32_t row, int32_t column)
{
    TConstKeyPair<Ptr<CUIItem>, CChildExtraInfo>* entry = m_cells.Find(item);
    if (entry == nullptr)
        return false;
    if (entry->value.row != row || entry->value.column != column)
    {
        entry->value.row = row;
        entry->value.column = column;
        InvalidateLayout();
    }
    return true;
}

bool CUIContainerGrid::SetItemSpan(const Ptr<CUIItem>& item, int32_t rowSpan, int32_t columnSpan)
{
    TConstKeyPair<Ptr<CUIItem>, CChildExtraInfo>* entry = m_cells.Find(item);
    if (entry == nullptr)
        return false;
    if (entry->value.rowSpan != rowSpan || entry->value.columnSpan != columnSpan)
    {
        entry->value.rowSpan = rowSpan;
        entry->value.columnSpan = columnSpan;
        InvalidateLayout();
    }
    return true;
}

// The pointer leads into the record itself, so it must not be used after RemoveItem, RemoveAll or
// Detach drops that record.
const CUIContainerGrid::CChildExtraInfo* CUIContainerGrid::FindCell(const Ptr<CUIItem>& item) const
{
    const TConstKeyPair<Ptr<CUIItem>, CChildExtraInfo>* entry = m_cells.Find(item);
    return entry != nullptr ? &entry->value : nullptr;
}

namespace
{
// Stores an option; true when it changed.
bool StoreOption(TMap<int32_t, bool>& options, int32_t line, bool value)
{
    const auto inserted = options.Insert(line);
    // The first value stored for a line counts as a change, even true, which a line without an
    // option means anyway.
    if (inserted.existed && inserted->value == value)
        return false;
    inserted->value = value;
    return true;
}
} // namespace

void CUIContainerGrid::SetRowFlag(int32_t row, bool value)
{
    if (StoreOption(m_rowOptions, row, value))
        InvalidateLayout();
}

void CUIContainerGrid::SetColumnFlag(int32_t column, bool value)
{
    if (StoreOption(m_columnOptions, column, value))
        InvalidateLayout();
}

void CUIContainerGrid::SetSpacing(float columnSpacing, float rowSpacing)
{
    if (m_columnSpacing == columnSpacing && m_rowSpacing == rowSpacing)
        return;
    m_columnSpacing = columnSpacing;
    m_rowSpacing = rowSpacing;
    InvalidateLayout();
}

void CUIContainerGrid::SetLayoutOption(bool on)
{
    if (m_layoutOption == on)
        return;
    m_layoutOption = on;
    InvalidateLayout();
}

const CUIContainerGrid::CSize* CUIContainerGrid::FindRow(int32_t row) const
{
    const TConstKeyPair<int32_t, CSize>* entry = m_rows.Find(row);
    return entry != nullptr ? &entry->value : nullptr;
}

const CUIContainerGrid::CSize* CUIContainerGrid::FindColumn(int32_t column) const
{
    const TConstKeyPair<int32_t, CSize>* entry = m_columns.Find(column);
    return entry != nullptr ? &entry->value : nullptr;
}

Vec2 CUIContainerGrid::GetColumnCaption(int32_t column) const
{
    const TConstKeyPair<int32_t, Vec2>* entry = m_columnCaptions.Find(column);
    return entry != nullptr ? entry->value : Vec2();
}

// Unlike RemoveAll, this leaves the measured lines and the row and column options in place. The
// records go last, so their keys still hold the children while the container's hook runs.
void CUIContainerGrid::Detach()
{
    CUIContainer::Detach();
    m_cells.Clear();
    m_hasCaptions = false;
}
