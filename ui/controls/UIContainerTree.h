#pragma once

// CUIContainerTree: a grid that shows a hierarchy of rows. Each row has a
// label (made by the layout pass and kept) whose indentation shows its
// depth, optional further cells in the columns to its right, an open flag
// (its children are placed only while it is set) and a visible flag (a
// hidden row is placed nowhere, nor are its descendants). One row is the
// selection; an observer hears selection changes, double clicks on the
// selected row and mouse buttons on any row.
//
// The grid's cells are rebuilt from the row model at every layout pass
// (UIContainerTree_layout.cpp): a change to the rows only invalidates the
// layout. The row operations the rest of the program calls (opening,
// showing, paths, filling from paths, ordering) are in
// UIContainerTree_rows.cpp; drawing, the expander boxes and lines and the
// mouse in UIContainerTree_draw.cpp.
//
// Row ids handed out come from one counter of the process, from 10000, so
// two trees never share one. Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/String.h"
#include "core/UniString.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIItemObserver.h"
#include "ui/controls/UIControl.h"

#include <optional>
#include <string>
#include <utility>

class CUIContainerTree;
class CUIControlButton;

// How the owner of a tree hears of it.
class CUIContainerTreeObserver
{
public:
    virtual ~CUIContainerTreeObserver() = default;
    // row: -1 when the selection was cleared.
    virtual void OnSelectionChanged(const Ptr<CUIContainerTree>& tree, int32_t row) {}
    // The selected row was double-clicked.
    virtual void OnRowActivated(const Ptr<CUIContainerTree>& tree, int32_t row) {}
    // A mouse button went down or up over a row's line.
    virtual void OnRowClicked(const Ptr<CUIContainerTree>& tree, int32_t row, bool down) {}
};

// An owner's own row order for the sort column.
class IUITreeRowComparator
{
public:
    virtual ~IUITreeRowComparator() = default;
    // Whether row a comes before row b (ascending and descending order).
    virtual bool Ascending(int32_t a, int32_t b, int32_t column) = 0;
    virtual bool Descending(int32_t a, int32_t b, int32_t column) = 0;
};

class CUIContainerTree : public CUIContainerGrid, public CUIItemObserver
{
public:
    struct CRow
    {
        struct CRowItem
        {
            Ptr<CUIItem> item;
            int32_t alignment = 0;
        };

        CRow() = default;
        // The text moves in: no empty text is made to be replaced.
        explicit CRow(UniString&& rowText) : text(std::move(rowText)) {}

        UniString text;
        TDynArray<int32_t> children;
        TMap<int32_t, CRowItem> cells;
        int32_t parent = -1;
        int32_t depth = 0;
        bool open = false;
        Ptr<CUIControl> label;
        // Two blanks of room for the expander between the indentation (two
        // blanks per level of depth) and the text, once placed.
        bool expanderRoom = false;
        uint32_t textColour = 0;
        bool secondColourGiven = false;
        uint32_t secondColour = 0;
        // The row's line in the last layout pass (-1: not placed yet).
        int32_t line = -1;
        int32_t userValue = 0;
        bool visible = true;
        // Shown after the text, in the label's suffix. Absent until set:
        // most rows have none, and even an empty text takes a handle (the
        // handles' lock) for every row made.
        std::optional<UniString> secondText;

        const UniString& SecondText() const { return secondText ? *secondText : UniString::Empty(); }
    };

    // The order the sorting routine follows.
    struct CRowOrder
    {
        CUIContainerTree* tree = nullptr;
        int32_t column = -1;
        // 1 ascending, any other value descending.
        int32_t direction = 1;
        // Whether row a comes before row b under the tree's sorting rule.
        bool Before(int32_t a, int32_t b) const;
    };
    // The characters before a row's text: its indentation and, once placed,
    // its expander's room.
    static int32_t IndentLength(const CRow& row) { return 2 * row.depth; }
    static int32_t ExpanderLength(const CRow& row) { return row.expanderRoom ? 2 : 0; }

    struct CColumnTitle
    {
        UniString title;
        bool stretch = false;
        bool sortable = false;
    };

    explicit CUIContainerTree(float spacing);
    const char* GetClassName() const override { return "CUIContainerTree"; }

    // ---- Rows
    // The row's id, or -1 (adding nothing, reported) when the requested id
    // is in use. requestedId -1 takes the next id of the process's counter.
    // A parent that names no row makes a top-level row. The text is taken
    // by value: a temporary moves into the row without touching its count
    // (each count change takes the handles' lock).
    int32_t AddRow(UniString text, int32_t parent, uint32_t textColour, bool secondColourGiven,
                   uint32_t secondColour, int32_t requestedId);
    // The skin's "Primary" colour and no second colour.
    int32_t AddRow(const UniString& text, int32_t parent);
    int32_t AddRow(const UniString& text, int32_t parent, uint32_t textColour);
    int32_t AddRow(const UniString& text, int32_t parent, uint32_t textColour, uint32_t secondColour);
    // The row and its descendants; a removed selected row clears the
    // selection without a notification.
    void RemoveRow(int32_t row);
    // Every row; a selection is cleared with a notification.
    void ClearRows();
    // Nothing for a missing row or parent, an unchanged parent, or (reported)
    // a new parent that is the row itself or one of its descendants.
    void SetParent(int32_t row, int32_t parent);
    using CUIItem::SetParent;
    // False for a missing row. A label cell is made selectable like the row
    // labels.
    bool SetCell(int32_t row, int32_t column, const Ptr<CUIItem>& item, int32_t alignment);
    // Column 0: the row's label. Empty for a missing row or cell.
    Ptr<CUIItem> GetCell(int32_t row, int32_t column) const;
    void SetRowText(int32_t row, const UniString& text);
    void SetRowColour(int32_t row, uint32_t colour);
    void SetRowSecondText(int32_t row, const UniString& text);
    void SetRowUserValue(int32_t row, int32_t value);
    int32_t GetRowUserValue(int32_t row) const;
    UniString GetRowText(int32_t row) const;
    uint32_t GetRowColour(int32_t row) const;
    const TDynArray<int32_t>& GetChildren(int32_t row) const;
    const TDynArray<int32_t>& GetRootRows() const { return m_rootRows; }
    const CRow* FindRowRecord(int32_t row) const
    {
        const auto* entry = m_rows.Find(row);
        return entry != nullptr ? &entry->value : nullptr;
    }
    const TMap<int32_t, CRow>& GetRows() const { return m_rows; }

    // ---- Selection and sorting
    // Nothing for the selected row or a missing one (other than -1); reveal:
    // the row's ancestors open and it scrolls into view.
    void SelectRow(int32_t row, bool reveal);
    int32_t GetSelectedRow() const { return m_selectedRow; }
    void SetSort(int32_t column, int32_t direction);
    int32_t GetSortColumn() const { return m_sortColumn; }
    int32_t GetSortDirection() const { return m_sortDirection; }
    // Nothing while a layout pass is pending; defer: the next pass sorts;
    // otherwise the placed items move to their rows' new grid lines now.
    void Resort(bool defer);
    void SetObserver(CUIContainerTreeObserver* observer) { m_observer = observer; }
    void SetComparator(IUITreeRowComparator* comparator);
    void SetColumnTitle(int32_t column, const UniString& title, bool stretch, bool sortable);
    void SetShowHeader(bool show);
    // -1: the labels keep their own alignment.
    void SetLabelAlignment(int32_t alignment);
    // The header button of a column; empty before the layout made it.
    Ptr<CUIControlButton> GetHeaderButton(int32_t column) const;

    // ---- Row operations (UIContainerTree_rows.cpp)
    // Opens the row's closed parent chain and scrolls the row's line into
    // view; a row not laid out yet scrolls at the next draw.
    void EnsureRowVisible(int32_t row);
    bool IsRowShown(int32_t row) const;
    // Opening opens every ancestor; closing touches only the row.
    void SetRowOpen(int32_t row, bool open);
    bool IsRowOpen(int32_t row) const;
    // Showing shows every ancestor and, withDescendants, every descendant;
    // hiding touches only the row.
    void SetRowVisible(int32_t row, bool visible, bool withDescendants);
    // -1 for a missing row or line.
    int32_t GetRowLine(int32_t row) const;
    int32_t GetRowAtLine(int32_t line) const;
    // The texts from the root down, joined by "/"; empty for a missing row.
    UniString GetRowPath(int32_t row) const;
    // The row a "/"-separated path names below parent (-1: the roots),
    // following the first row of each name only; -1 when none.
    int32_t FindRowByPath(const UniString& path, int32_t parent) const;
    // A heap sort of the ids in before-order (equal rows keep no order).
    static void SortRowIds(int32_t* first, int32_t* last, const CRowOrder& order);
    // One row per distinct prefix of every path (split at the separator);
    // rowPaths gets row id -> full path (every row, or with leavesOnly only
    // the rows of whole paths); pathRows (own map when null) path -> id.
    void AddPaths(const TDynArray<String>& names, const String& separator, TMap<int32_t, String>& rowPaths,
                  TMap<String, int32_t>* pathRows, bool leavesOnly);
    int32_t AddPath(const String& path, const String& separator, TMap<int32_t, String>& rowPaths,
                    TMap<String, int32_t>& pathRows, bool leavesOnly, bool leaf);
    int32_t GetPendingScrollRow() const { return m_pendingScrollRow; }

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    // Asks the parent to show the whole tree; rows scroll by EnsureRowVisible.
    void ScrollIntoView(const Vec2& position, const Vec2& size, bool horizontal, bool vertical) override;
    void OnFocusGained(bool scroll) override;
    // The pre-destroy hook: the grid's, then every label and cell item the
    // tree made or placed; the row model empties.
    void Detach() override;
    // The expander box and lines of a row and its open descendants.
    void DrawRowLines(int32_t row);

    // ---- What the tree hears of the items it placed
    void OnFocusGained(const Ptr<CUIItem>& item) override;
    void OnMouseButton(const Ptr<CUIControl>& control, Vec2 position, bool down) override;
    void OnClicked(const Ptr<CUIControl>& control) override;
    void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) override;
    using CUIContainerGrid::OnKey;

private:
    // What one AddPaths call remembers between its paths.
    struct SPathCache
    {
        // The folder of the last path, its row (-1: none) and its record.
        std::string parentPath;
        int32_t parentRow = -1;
        CRow* parentRecord = nullptr;
        uint32_t colour = 0;
    };
    int32_t AddPath(const String& path, const String& separator, TMap<int32_t, String>& rowPaths,
                    TMap<String, int32_t>& pathRows, bool leavesOnly, bool leaf, SPathCache* cache);

    CRow* Row(int32_t row)
    {
        auto* entry = m_rows.Find(row);
        return entry != nullptr ? &entry->value : nullptr;
    }
    // AddRow's work once the id is chosen; up: the parent's record, null for
    // a top-level row. Records keep their address while rows are added.
    int32_t InsertRow(UniString&& text, int32_t id, int32_t parent, CRow* up, uint32_t textColour,
                      bool secondColourGiven, uint32_t secondColour);
    const CRow* Row(int32_t row) const { return FindRowRecord(row); }
    // Whether sorting applies and, if so, the order.
    bool SortOrder(CRowOrder& order);
    void SortIds(TDynArray<int32_t>& ids);
    void RemoveRowItems(int32_t row, bool unlinkFromParent);
    // Depth and indent of the row and its descendants from depth.
    void SetDepth(int32_t row, int32_t depth);
    const UniString& Indent(int32_t depth);
    // What the row's label shows: indent, expander room, text.
    UniString LabelText(const CRow& row);
    bool IsInSubtree(int32_t candidate, int32_t root) const;
    void PlaceRow(int32_t row, int32_t& line, int32_t columns);
    void VisualOrder(TDynArray<int32_t>& out) const;
    void VisualOrderFrom(int32_t row, TDynArray<int32_t>& out) const;
    void NotifySelection();
    // The row's label cell: content position and size; false when not placed.
    bool LabelCell(const CRow& row, Vec2& position, Vec2& size);
    void ScrollToRow(int32_t row);
    float CharMetric();

    static inline int32_t s_nextRowId = 10000;

    int32_t m_selectedRow = -1;
    TMap<int32_t, CRow> m_rows;
    TMap<CUIItem*, int32_t> m_itemRows;
    TDynArray<int32_t> m_rootRows;
    int32_t m_pendingScrollRow = -1;
    float m_drawnWidth = 0.0f;
    TMap<int32_t, int32_t> m_lineRows;
    TDynArray<Ptr<CUIItem>> m_removedItems;
    TMap<int32_t, CColumnTitle> m_columnTitles;
    int32_t m_columnCount = 0;
    // The most cells of any row; recounted at the next layout pass after a
    // row with cells went.
    int32_t m_cellColumns = 0;
    // Two blanks per level, by depth, made once.
    TDynArray<UniString> m_indents;
    bool m_cellColumnsStale = false;
    TMap<CUIItem*, int32_t> m_headerButtons;
    TMap<int32_t, Ptr<CUIControlButton>> m_columnButtons;
    int32_t m_sortColumn = -1;
    int32_t m_sortDirection = 0;
    CUIContainerTreeObserver* m_observer = nullptr;
    uint32_t m_lineColour = 0;
    Vec2 m_drawnOrigin;
    bool m_showHeader = false;
    int32_t m_labelAlignment = -1;
    IUITreeRowComparator* m_comparator = nullptr;
};
