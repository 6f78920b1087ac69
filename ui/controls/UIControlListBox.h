#pragma once

// CUIControlListBox: the scrollable list control. A column of rows, each a
// value and a label, in the order given; the row whose value equals the
// control's value (a TEXT control) draws as selected. The user picks a row
// with the mouse or the up and down arrows and scrolls with the bar or the
// wheel; picking stores the row's value and raises OnValueChanged, so the
// value can be bound like every control's.
//
// Rows with equal values both draw as selected, but only the lower one can
// be picked. Values in the disabled set draw greyed and are neither picked
// nor stepped to; stepping ends after one round whatever the set holds. A
// note per value is drawn right-aligned in its row. In colour mode every
// label is a hexadecimal ARGB colour drawn as an opaque swatch (a label
// that does not read as one draws black). The combo box switches the list
// inside its drop-down into drop-down mode: its own frame, Escape closes
// the window, Enter does not move the focus, no hints on hover.
//
// The scroll fraction stays within 0..1; a press takes the scroll-bar path
// only while the bar is shown. Only the rows in view are drawn. Main thread
// only.

#include "ui/controls/UIControl.h"

#include "core/AVLtree.h"
#include "core/DynArray.h"

// Rows and options: first the value, second the label.
using TUIValueLabels = TDynArray<TPair<UniString, UniString>>;
// One row per text (value = label), or the pairs widened.
TUIValueLabels MakeValueLabels(const TDynArray<UniString>& texts);
TUIValueLabels MakeValueLabels(const TDynArray<String>& texts);
TUIValueLabels MakeValueLabels(const TDynArray<TPair<String, String>>& pairs);
// The index of the first row of the value; -1 when none.
int32_t FindValueRow(const TUIValueLabels& rows, const UniString& value);
// A row's value joins (true) or leaves (false) the disabled set; a value of
// no row changes nothing.
void SetRowValueDisabled(const TUIValueLabels& rows, TSet<UniString>& disabled, const UniString& value, bool on);
// The index of the next (previous) row after from whose value is not in
// disabled, wrapping at both ends (from -1: forward the first row, backward
// the last); -1 when no row is enabled. Looks at each row once at most, so
// a disabled set holding values of no row, or rows sharing a value, cannot
// make it run on.
int32_t StepToEnabledRow(const TUIValueLabels& rows, const TSet<UniString>& disabled, int32_t from, bool forward);

class CUIControlListBox : public CUIControl
{
public:
    // No rows (the fewest rows the height asks for: 0).
    explicit CUIControlListBox(const UniString& value);
    explicit CUIControlListBox(const String& value);
    // One row per text (minRows 2).
    CUIControlListBox(const TDynArray<UniString>& texts, const UniString& value);
    CUIControlListBox(const TDynArray<String>& texts, const String& value);
    // The pairs (minRows 2, measureChars 32).
    CUIControlListBox(const TUIValueLabels& rows, const UniString& value);
    CUIControlListBox(const TDynArray<TPair<String, String>>& rows, const String& value);

    const char* GetClassName() const override { return "CUIControlListBox"; }
    const String& GetControlType() const override;

    // Replace the rows; the scroll goes back to the top.
    void SetItems(const TUIValueLabels& rows);
    void SetItems(const TDynArray<UniString>& texts) { SetItems(MakeValueLabels(texts)); }
    void SetItems(const TDynArray<String>& texts) { SetItems(MakeValueLabels(texts)); }
    void SetItems(const TDynArray<TPair<String, String>>& rows) { SetItems(MakeValueLabels(rows)); }
    const TUIValueLabels& GetItems() const { return m_rows; }

    // False without effect when the text is the current value (unless
    // alwaysNotify) or the list is disabled; otherwise stores it, scrolls it
    // into view, OnValueChanged, true.
    bool SetValue(const UniString& value);
    bool HasValue(const UniString& value) const;
    // A row value joins (true) or leaves (false) the disabled set; a text
    // that is no row's value changes nothing.
    void SetValueDisabled(const UniString& value, bool disabled);
    // The label of the first row with the current value; empty when none.
    UniString GetSelectedText() const;
    // The note drawn right-aligned in the rows of the value (which need not
    // exist yet).
    void SetItemNote(UniString value, UniString note);
    // The note of the value's rows; empty when none was set.
    UniString GetItemNote(const UniString& value) const;
    // The fewest and most rows the height asks for.
    void SetRowLimits(int32_t minimum, int32_t maximum);
    void SetMaxRows(int32_t maximum);
    // The next (previous) enabled row's value, wrapping; nothing when no
    // row is enabled.
    void MoveSelection(bool forward);
    // Scrolls so the selected row is in view (after the next draw when the
    // rows changed since the last).
    void EnsureSelectionVisible();

    float GetScroll() const { return m_scroll; }
    // Within 0..1.
    void SetScroll(float scroll);
    int32_t GetVisibleRows() const { return m_visibleRows; }
    // Whether the last draw showed the scroll bar.
    bool IsScrollBarShown() const { return m_barShown; }
    int32_t GetMeasureChars() const { return m_measureChars; }
    // How many leading characters of each label the measure counts (every
    // draw sets it to what fits the text column).
    void SetMeasureChars(int32_t characters);
    // The skin margin of the last measure or draw.
    float GetMargin() const { return m_margin; }

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnChar(int32_t character) override;
    bool OnKey(int32_t key, bool down) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override;
    bool OnMouseEnter(const Vec2& position) override;
    void OnMouseLeave() override;
    bool CanTakeFocus(bool focus, bool scroll) override { return true; }

    // ---- Owners set these directly
    TSet<UniString> disabled;
    bool alwaysNotify = false;
    // Labels too wide shrink (scale, then smaller fonts) instead of being cut.
    bool fitTextScale = false;
    bool dropDownMode = false;
    bool colourMode = false;

private:
    CUIControlListBox(const TUIValueLabels& rows, const UniString& value, int32_t minRows, int32_t measureChars);
    // The index of the first row with the current value, -1 when none.
    int32_t SelectedIndex() const;
    // The margin, the bar's width and the gap right of it from the skin;
    // the line height and character width of its font.
    void ReadMetrics();
    // The text column's width for a bar shown or not.
    float TextColumn(float width, bool bar) const;
    // Rebuilds the row tops after the rows changed.
    void PlaceRows();
    void DrawRows(const Vec2& origin, float offset, float column, bool hover, const Vec2& cursor, bool frameDrawn);

    TUIValueLabels m_rows;
    TMap<UniString, UniString> m_notes;
    TMap<UniString, float> m_rowTops;
    bool m_rowTopsValid = false;
    int32_t m_maxRows = 4;
    int32_t m_visibleRows = 0;
    int32_t m_minRows;
    int32_t m_measureChars;
    float m_scroll = 0.0f;
    float m_thumbHalfLength = 0.0f;
    bool m_dragging = false;
    float m_dragStartCentre = 0.0f;
    bool m_reselectPending = true;
    float m_innerHeight = 0.0f;
    float m_margin = 4.0f;
    float m_barWidth = 16.0f;
    float m_barGap = 4.0f;
    float m_lineHeight = 0.0f;
    float m_charWidth = 0.0f;
    bool m_lastFocused = false;
    bool m_barShown = false;
};
