#pragma once

// CUIContainerGrid: the layout that places its children in the cells of a
// table of rows and columns. A child covers a rectangle of cells (row,
// column, spans), may carry a caption drawn at the left of its cell, and is
// placed inside its cell by alignment flags. Column widths and row heights
// follow from the children's desired, minimum and maximum sizes
// (UIContainerGrid_measure.cpp); the layout squeezes lines when scrolling is
// off and the room is short, and hands spare room to the stretch lines
// (UIContainerGrid_layout.cpp); drawing skips children more than one cell
// height outside the view (UIContainerGrid_draw.cpp).
//
// Every cell margin is added once per line and once more for the whole
// table. A child's order key (the focus order) is row x 1024 + column, fixed
// when it is added; columns therefore lie in 0..1023.
//
// Alignment flags: the low nine bits are horizontal (2 centre, 4 right,
// 8 fill), the next nine vertical (0x800 centre, 0x1000 bottom, 0x2000
// fill). -1 stands for 0x2008; a zero horizontal part becomes 8 and a zero
// vertical part 0x2000. Main thread only.

#include "core/UniString.h"
#include "ui/UIContainer.h"

class CUIContainerGrid : public CUIContainer
{
public:
    // The cell record of one child.
    struct CChildExtraInfo
    {
        UniString caption;
        String captionFont;
        Vec2 captionPosition;
        // The caption text's width plus one character height; 0 without one.
        float captionWidth = 0.0f;
        float captionLineHeight = 0.0f;
        int32_t row = 0;
        int32_t column = 0;
        int32_t rowSpan = 0;
        int32_t columnSpan = 0;
        int32_t alignment = 0;
    };

    // The measured and laid-out size of one row or column.
    struct CSize
    {
        float minimum = 0.0f;
        // What a squeezed stretch line holding a focusable item keeps.
        float controlMinimum = 0.0f;
        float desired = 0.0f;
        // -1: none.
        float maximum = -1.0f;
        float size = 0.0f;
        float position = 0.0f;
        bool stretch = true;
        // Every item of the line has a maximum.
        bool hasMaximum = true;
    };

    // cellMargin: room around every cell's content (-1: the skin's line
    // height, taken at each measure); alignment: the table's placement in
    // spare room (-1: fill both ways), normalised.
    CUIContainerGrid(float cellMargin, int32_t alignment);
    const char* GetClassName() const override { return "CUIContainerGrid"; }

    // The alignment normalised as the grid stores it.
    static int32_t NormaliseAlignment(int32_t alignment);

    // ---- Items
    // False, storing nothing, when the container refuses the item (it has a
    // parent, or the key row x 1024 + column is taken). The caller keeps its
    // own reference either way.
    bool AddItem(const Ptr<CUIItem>& item, int32_t row, int32_t column, int32_t rowSpan, int32_t columnSpan,
                 const UniString& caption, int32_t alignment);
    // AddItem with spans 1 x 1.
    bool AddItemAt(const Ptr<CUIItem>& item, int32_t row, int32_t column, const UniString& caption,
                   int32_t alignment);
    // False for an item that is not a child; else its cell record goes too.
    bool RemoveItem(const Ptr<CUIItem>& item);
    // Empties the children (detach: their pre-destroy hooks run), the cell
    // records, the lines and every row and column option; the layout is
    // invalidated.
    void RemoveAll(bool detach);
    // Invalidates the layout only when the caption changes. An item without
    // a cell record gets one (cell 0, spans and flags 0), which the layout
    // ignores until the item is a child.
    void SetCaption(const Ptr<CUIItem>& item, const UniString& caption);
    // False for an item that is not in the grid; the order key stays the
    // one given when the item was added.
    bool SetItemCell(const Ptr<CUIItem>& item, int32_t row, int32_t column);
    bool SetItemSpan(const Ptr<CUIItem>& item, int32_t rowSpan, int32_t columnSpan);
    // The cell record; null for an item the grid has none for.
    const CChildExtraInfo* FindCell(const Ptr<CUIItem>& item) const;

    // ---- Options (each invalidates the layout only on a change)
    // Whether a row or column stretches (shares spare room, squeezed first);
    // a line without an option stretches.
    void SetRowFlag(int32_t row, bool value);
    void SetColumnFlag(int32_t column, bool value);
    void SetSpacing(float columnSpacing, float rowSpacing);
    // The stretch options set, by line (a layout that rebuilds its items
    // keeps them across RemoveAll).
    const TMap<int32_t, bool>& GetRowOptions() const { return m_rowOptions; }
    const TMap<int32_t, bool>& GetColumnOptions() const { return m_columnOptions; }
    // A byte option kept for the pages that set it; the layout reads it not.
    void SetLayoutOption(bool on);
    bool GetLayoutOption() const { return m_layoutOption; }
    float GetColumnSpacing() const { return m_columnSpacing; }
    float GetRowSpacing() const { return m_rowSpacing; }
    float GetCellMargin() const { return m_cellMargin; }

    // The lines of the last measure and layout; null for a line not in use.
    const CSize* FindRow(int32_t row) const;
    const CSize* FindColumn(int32_t column) const;
    // The widest caption of a column: (width, line height).
    Vec2 GetColumnCaption(int32_t column) const;

    // Captions draw dots up to their item (menu pages set it).
    bool dottedLeaders = false;
    // Captions use the skin's second text font.
    bool secondCaptionFont = false;
    // The share of the screen height a caption may take before its font
    // steps down; 0: no limit.
    float maxCaptionWidth = 0.0f;

    // ---- The element protocol
    bool Measure() override;
    bool SetSize(const Vec2& size) override;
    // A grid or an ordered container holds while the three settings above
    // stay; other classes answer for themselves.
    bool HoldsLastDraw() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool SpareQuery() override { return false; }
    bool IsFocusable() override { return false; }
    // The container's hook, then the cell records go.
    void Detach() override;

private:
    void MeasureCaptions(TMap<int32_t, Vec2>& widest);
    void MeasureChild(const CChildExtraInfo& cell, CUIItem& item);
    void PlaceChild(CChildExtraInfo& cell, CChildInfo& info);
    void DrawCaption(const CChildExtraInfo& cell, const Vec2& at, float itemOffsetX, uint32_t colour);

    float m_cellMargin;
    float m_columnSpacing = 0.0f;
    float m_rowSpacing = 0.0f;
    TMap<Ptr<CUIItem>, CChildExtraInfo> m_cells;
    TMap<int32_t, CSize> m_rows;
    TMap<int32_t, CSize> m_columns;
    TMap<int32_t, Vec2> m_columnCaptions;
    TMap<int32_t, bool> m_rowOptions;
    TMap<int32_t, bool> m_columnOptions;
    int32_t m_alignment;
    bool m_layoutOption = false;
    // Counts the layout passes that placed the cells.
    uint32_t m_placements = 0;
    // What the drawing's cached culling answers (CChildInfo::nearView) were
    // found for: the children map's version, the placement pass, the scroll
    // offset and the view size.
    int32_t m_cullChildren = 0;
    uint32_t m_cullPlacements = 0;
    Vec2 m_cullScroll;
    Vec2 m_cullView;
    bool m_cullKnown = false;
    // Set once a record gets a caption, cleared with the records: drawing
    // looks records up only while one may have a caption.
    bool m_hasCaptions = false;
    // The three settings as the last draw read them.
    bool m_drawnLeaders = false;
    bool m_drawnSecondFont = false;
    float m_drawnCaptionWidth = 0.0f;
};
