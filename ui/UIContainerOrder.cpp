/*
 * Turns a running index into a grid cell, row or column depending on the direction, and leaves the
 * placing to the grid.
 */
#include "ui/UIContainerOrder.h"

CUIContainerOrder::CUIContainerOrder(bool vertical, float cellMargin, int32_t alignment)
    : CUIContainerGrid(cellMargin, alignment)
    , m_vertical(vertical)
{
}

CUIContainerOrder::CUIContainerOrder(float cellMargin, int32_t alignment)
    : CUIContainerOrder(true, cellMargin, alignment)
{
}

bool CUIContainerOrder::AddItem(const Ptr<CUIItem>& item, const UniString& caption, int32_t index, int32_t alignment,
                                bool stretch)
{
    // With the next index at 3, an insert at 7 moves it to 8, so a following append lands at 8 and
    // 3 to 6 stay free.
    if (index == -1)
        index = m_nextIndex++;
    else if (index >= m_nextIndex)
        m_nextIndex = index + 1;
    const int32_t row = m_vertical ? index : 0;
    const int32_t column = m_vertical ? 0 : index;
    if (!AddItemAt(item, row, column, caption, alignment))
        return false;
    // Set only after the grid has accepted the item. The flag belongs to the whole line, and
    // passing true does not switch it back on for an index that was flagged earlier.
    if (!stretch)
    {
        if (m_vertical)
            SetRowFlag(index, false);
        else
            SetColumnFlag(index, false);
    }
    return true;
}

bool CUIContainerOrder::Append(const Ptr<CUIItem>& item, const UniString& caption, int32_t alignment, bool stretch)
{
    return AddItem(item, caption, -1, alignment, stretch);
}

bool CUIContainerOrder::InsertAt(const Ptr<CUIItem>& item, int32_t alignment, int32_t index, bool stretch)
{
    return AddItem(item, UniString(), index, alignment, stretch);
}

void CUIContainerOrder::SetSpacing(float spacing)
{
    const float column = m_vertical ? 0.0f : spacing;
    const float row = m_vertical ? spacing : 0.0f;
    CUIContainerGrid::SetSpacing(column, row);
}
