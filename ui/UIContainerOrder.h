#pragma once

// CUIContainerOrder: a grid that lays its elements out one after another,
// as a vertical list (element i in row i) or a horizontal strip (element i
// in column i), each with an optional caption. It keeps the next free index
// and sets the spacing along its direction; measuring, drawing, input and
// focus are the grid's. Main thread only.

#include "ui/UIContainerGrid.h"

class CUIContainerOrder : public CUIContainerGrid
{
public:
    // cellMargin and alignment as the grid takes them (-1: the skin's line
    // height; -1: fill both ways).
    CUIContainerOrder(bool vertical, float cellMargin, int32_t alignment);
    // A vertical list.
    CUIContainerOrder(float cellMargin, int32_t alignment);
    const char* GetClassName() const override { return "CUIContainerOrder"; }

    // Places the item at the index (-1: the next free index, which then
    // grows; an index at or past it moves it to index + 1, so a refused item
    // still consumes its index). stretch false switches off the option of
    // the item's row (vertical) or column; a refused item leaves the options
    // alone. False when the grid refuses the item.
    bool AddItem(const Ptr<CUIItem>& item, const UniString& caption, int32_t index, int32_t alignment, bool stretch);
    bool Append(const Ptr<CUIItem>& item, const UniString& caption, int32_t alignment, bool stretch);
    bool InsertAt(const Ptr<CUIItem>& item, int32_t alignment, int32_t index, bool stretch);
    // The gap between neighbours along the direction (the other direction's
    // spacing becomes 0); the layout is invalidated only on a change.
    void SetSpacing(float spacing);

    bool IsVertical() const { return m_vertical; }
    int32_t GetNextIndex() const { return m_nextIndex; }

private:
    bool m_vertical;
    int32_t m_nextIndex = 0;
};
