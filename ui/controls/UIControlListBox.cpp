// The list box's rows, value, notes and stepping, and its keys, characters
// and mouse: picking a row, the scroll bar and the wheel.
#include "ui/controls/UIControlListBox.h"

#include "ui/UINames.h"
#include "ui/UIWindow.h"
#include "ui/UIKeys.h"

#include <cmath>

namespace
{
using namespace ui_keys;

// Within 0..1; a NaN becomes 0.
float ClampFraction(float value)
{
    return !(value > 0.0f) ? 0.0f : value > 1.0f ? 1.0f : value;
}
} // namespace

// Each text serves as both the stored value and the label shown.
TUIValueLabels MakeValueLabels(const TDynArray<UniString>& texts)
{
    TUIValueLabels rows;
    for (const UniString& text : texts)
        rows.PushBack(TPair<UniString, UniString>(text, text));
    return rows;
}

TUIValueLabels MakeValueLabels(const TDynArray<String>& texts)
{
    TUIValueLabels rows;
    for (const String& text : texts)
        rows.PushBack(TPair<UniString, UniString>(UniString(text), UniString(text)));
    return rows;
}

TUIValueLabels MakeValueLabels(const TDynArray<TPair<String, String>>& pairs)
{
    TUIValueLabels rows;
    for (const TPair<String, String>& pair : pairs)
        rows.PushBack(TPair<UniString, UniString>(UniString(pair.first), UniString(pair.second)));
    return rows;
}

// Rows are searched in order, so of two rows with the same value the first is found; -1 means no
// row has it.
int32_t FindValueRow(const TUIValueLabels& rows, const UniString& value)
{
    for (uint32_t i = 0; i < rows.Count(); ++i)
        if (rows[i].first == value)
            return int32_t(i);
    return -1;
}

void SetRowValueDisabled(const TUIValueLabels& rows, TSet<UniString>& disabled, const UniString& value, bool on)
{
    // A value without a row is ignored, whether it is to be disabled or enabled.
    if (FindValueRow(rows, value) < 0)
        return;
    if (on)
        disabled.Insert(value);
    else
        disabled.Remove(value);
}

// Tries at most one full round, wrapping at both ends, and comes to the starting row last. With 4
// rows, forward from 3 gives 0. From -1 (no selection) forward starts at row 0 and backward at row
// 3. An empty list, or one with every row disabled, gives -1.
int32_t StepToEnabledRow(const TUIValueLabels& rows, const TSet<UniString>& disabled, int32_t from, bool forward)
{
    const int32_t n = int32_t(rows.Count());
    int32_t i = from;
    for (int32_t step = 0; step < n; ++step)
    {
        i += forward ? 1 : -1;
        if (i < 0)
            i = n - 1;
        if (i > n - 1)
            i = 0;
        if (!disabled.Contains(rows[uint32_t(i)].first))
            return i;
    }
    return -1;
}

CUIControlListBox::CUIControlListBox(const TUIValueLabels& rows, const UniString& value, int32_t minRows,
                                     int32_t measureChars)
    : CUIControl(CONTROL_VALUE_TEXT), m_rows(rows), m_minRows(minRows), m_measureChars(measureChars)
{
    verticalPadNavigation = false;
    // Set directly and not through SetValue, so neither its disabled test nor its notification
    // applies; the value need not have a row.
    SetBoundText(value);
}

CUIControlListBox::CUIControlListBox(const UniString& value) : CUIControlListBox(TUIValueLabels(), value, 0, 16) {}

CUIControlListBox::CUIControlListBox(const String& value) : CUIControlListBox(UniString(value)) {}

CUIControlListBox::CUIControlListBox(const TDynArray<UniString>& texts, const UniString& value)
    : CUIControlListBox(MakeValueLabels(texts), value, 2, 16)
{
}

CUIControlListBox::CUIControlListBox(const TDynArray<String>& texts, const String& value)
    : CUIControlListBox(MakeValueLabels(texts), UniString(value), 2, 16)
{
}

CUIControlListBox::CUIControlListBox(const TUIValueLabels& rows, const UniString& value)
    : CUIControlListBox(rows, value, 2, 32)
{
}

CUIControlListBox::CUIControlListBox(const TDynArray<TPair<String, String>>& rows, const String& value)
    : CUIControlListBox(MakeValueLabels(rows), UniString(value), 2, 32)
{
}

const String& CUIControlListBox::GetControlType() const
{
    return control_type::ListBox();
}

void CUIControlListBox::SetItems(const TUIValueLabels& rows)
{
    // The value, the notes and the disabled set stay as they are, so the selection survives if the
    // new rows contain it; otherwise SelectedIndex gives -1. The row tops belong to the old rows
    // and must go with them.
    m_rows = rows;
    m_rowTops.Clear();
    m_rowTopsValid = false;
    m_scroll = 0.0f;
    InvalidateLayout();
}

bool CUIControlListBox::SetValue(const UniString& value)
{
    // True is returned only when the value was set and reported. The value is not checked against
    // the rows.
    if ((value == *m_text && !alwaysNotify) || IsDisabled())
        return false;
    // Observers are told last, so they already find the new text in place.
    SetBoundText(value);
    EnsureSelectionVisible();
    OnValueChanged();
    return true;
}

bool CUIControlListBox::HasValue(const UniString& value) const
{
    return FindValueRow(m_rows, value) >= 0;
}

void CUIControlListBox::SetValueDisabled(const UniString& value, bool on)
{
    SetRowValueDisabled(m_rows, disabled, value, on);
}

int32_t CUIControlListBox::SelectedIndex() const
{
    // Looked up on each call and not stored, so it follows the text even when that was changed
    // from outside.
    return FindValueRow(m_rows, *m_text);
}

UniString CUIControlListBox::GetSelectedText() const
{
    const int32_t i = SelectedIndex();
    return i < 0 ? UniString() : m_rows[uint32_t(i)].second;
}

void CUIControlListBox::SetItemNote(UniString value, UniString note)
{
    // Notes are kept by value, not by row, so a note may be set before its row exists and outlasts
    // SetItems.
    UniString& stored = m_notes.Insert(value)->value;
    if (stored != note)
        stored = note;
}

UniString CUIControlListBox::GetItemNote(const UniString& value) const
{
    const auto* note = m_notes.Find(value);
    return note != nullptr ? note->value : UniString();
}

void CUIControlListBox::SetRowLimits(int32_t minimum, int32_t maximum)
{
    // Setting the same limits again costs no new layout.
    if (minimum == m_minRows && maximum == m_maxRows)
        return;
    m_minRows = minimum;
    m_maxRows = maximum;
    InvalidateLayout();
}

void CUIControlListBox::SetMaxRows(int32_t maximum)
{
    SetRowLimits(m_minRows, maximum);
}

void CUIControlListBox::SetMeasureChars(int32_t characters)
{
    if (characters == m_measureChars)
        return;
    m_measureChars = characters;
    InvalidateLayout();
}

void CUIControlListBox::SetScroll(float scroll)
{
    // The scroll is a fraction of the hidden height, 0 at the top and 1 at the bottom, and not a
    // pixel offset.
    m_scroll = ClampFraction(scroll);
}

void CUIControlListBox::MoveSelection(bool forward)
{
    // SetValue refuses the step on a disabled list, and stepping onto the same row, the only
    // enabled one, reports nothing unless alwaysNotify is set.
    const int32_t i = StepToEnabledRow(m_rows, disabled, SelectedIndex(), forward);
    if (i >= 0)
        SetValue(m_rows[uint32_t(i)].first);
}

void CUIControlListBox::EnsureSelectionVisible()
{
    const int32_t n = int32_t(m_rows.Count());
    // Without tops for the present rows there is nothing to compute with, so the request is only
    // noted.
    if (!m_rowTopsValid || int32_t(m_rowTops.Count()) != n)
    {
        m_reselectPending = true;
        return;
    }
    const float* top = m_rowTops.Find(*m_text) ? &m_rowTops.Find(*m_text)->value : nullptr;
    if (top == nullptr)
        return;
    // Scrolls just far enough to show the row. With a line of 18, a margin of 2, 10 rows, 4
    // visible and an inner height of 82, the view is 80 and the hidden part 120. At scroll 0, a
    // row with top 102 ends at 120, beyond 80, so the scroll becomes 40 / 120, an offset of 40
    // that puts the row's end at the view's end.
    const float t = *top, pitch = m_lineHeight + m_margin;
    const float view = pitch * float(n < m_visibleRows ? n : m_visibleRows);
    const float offset = (pitch * float(n) - m_innerHeight + m_margin) * m_scroll;
    const float hidden = pitch * float(n - m_visibleRows);
    if (m_lineHeight + t > offset + view)
        m_scroll = (m_lineHeight + t - view) / hidden;
    else if (t < m_margin + offset)
        m_scroll = (t - m_margin) / hidden;
    // When all rows are visible, the hidden height is zero or negative; the clamp still leaves a
    // fraction within 0..1.
    m_scroll = ClampFraction(m_scroll);
}

// ---- Input

bool CUIControlListBox::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    const int32_t n = int32_t(m_rows.Count());
    // False leaves the key to others; an enabled list with rows takes every key that gets this
    // far, even one it has no use for.
    if (IsDisabled() || n == 0)
        return false;
    if (!down)
        return true;
    // Outside drop-down mode, these keys confirm by moving the focus on as Tab does, since the
    // arrows have already set the value.
    if (!dropDownMode && (key == kCharEnter || key == kCharSpace || key == kKeyPadAccept))
    {
        PlaySkinSound(ESkinSoundName::FocusNext);
        if (m_parent)
        {
            // The local pointer still names the parent if moving the focus changes m_parent.
            const Ptr<CUIItem> parent = m_parent;
            parent->MoveFocus(Ptr<CUIItem>(this), true, UI_FOCUS_TAB);
        }
        return true;
    }
    // The arrows change the value, while the wheel only scrolls, by 2 / n of the range: 0.1 a
    // notch with 20 rows.
    if (key == kKeyUp || key == kKeyDown)
    {
        PlaySkinSound(ESkinSoundName::ListBoxClicked);
        MoveSelection(key == kKeyDown);
    }
    else if (key == kKeyWheelUp)
        m_scroll = ClampFraction(m_scroll - 2.0f / float(n));
    else if (key == kKeyWheelDown)
        m_scroll = ClampFraction(m_scroll + 2.0f / float(n));
    return true;
}

bool CUIControlListBox::OnChar(int32_t character)
{
    if (CUIControl::OnChar(character))
        return true;
    if (IsDisabled())
        return false;
    if (dropDownMode && (character == kCharEscape || character == kKeyPadBack))
    {
        // The key counts as handled even when there is no window to close.
        if (const Ptr<CUIWindow> window = GetWindow())
            CUIItem::DestroyDeferred(Ptr<CUIItem>(window.Get()));
        return true;
    }
    return false;
}

bool CUIControlListBox::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    m_dragging = false;
    if (!down)
        return true;
    // The bar is tested before the disabled flag, so a disabled list can still be scrolled.
    if (m_barShown && position.x > m_charWidth * float(m_measureChars) + 2.0f * m_margin + m_barGap)
    {
        const float half = m_thumbHalfLength;
        // The thumb's centre for the present scroll: with an inner height of 100 and a half length
        // of 10 it runs from 12 at scroll 0 to 90 at scroll 1. A press on the thumb starts a drag;
        // one elsewhere on the bar jumps, so y = 75 gives 0.75.
        const float centre = (m_innerHeight - 2.0f * half - 2.0f) * m_scroll + half + 2.0f;
        if (position.y >= centre - half && position.y <= centre + half)
        {
            m_dragStartCentre = centre;
            m_dragging = true;
        }
        else
            m_scroll = ClampFraction(position.y / m_innerHeight);
        return true;
    }
    if (IsDisabled())
        return true;
    const float pitch = m_lineHeight + m_margin;
    // Adds the scrolled offset, the same one EnsureSelectionVisible uses, to get a position among
    // all the rows.
    const float y = position.y + (pitch * float(m_rows.Count()) - m_innerHeight + m_margin) * m_scroll;
    for (const auto& entry : m_rowTops)
    {
        const float t = entry.value;
        // Half a margin on either side closes the gaps between rows: with a line of 18 and a
        // margin of 2, top 22 covers 21..41 and top 42 covers 41..61. A disabled row is passed
        // over, so a click on it does nothing.
        if (t - m_margin * 0.5f <= y && y <= t + m_lineHeight + m_margin * 0.5f && !disabled.Contains(entry.key))
        {
            PlaySkinSound(ESkinSoundName::ListBoxClicked);
            SetValue(entry.key);
            // The loop must end here, because an observer told by SetValue may call SetItems,
            // which clears the tops being walked.
            break;
        }
    }
    return true;
}

bool CUIControlListBox::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    if (!dropDownMode)
        CUIControl::OnMouseMove(position, movement);
    if (!IsKeyHeld(kKeyMouseLeft))
        return false;
    // The movement is added to the centre stored at the press, so it counts as the whole distance
    // since then and not the last step. With an inner height of 100, a half length of 10 and a
    // start at 12, moving 38 down gives 38 / 76 = 0.5.
    if (m_dragging)
        m_scroll = ClampFraction((m_dragStartCentre + movement.y - m_thumbHalfLength - 2.0f) /
                                 (m_innerHeight - 2.0f * m_thumbHalfLength - 4.0f));
    return true;
}

bool CUIControlListBox::OnMouseEnter(const Vec2& position)
{
    // In drop-down mode the base hears of no entering, leaving or moving; the three methods must
    // agree on this.
    return dropDownMode ? false : CUIControl::OnMouseEnter(position);
}

void CUIControlListBox::OnMouseLeave()
{
    if (!dropDownMode)
        CUIControl::OnMouseLeave();
}
