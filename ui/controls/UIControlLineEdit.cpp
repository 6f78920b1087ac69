// The line edit's editing: typing with its filters, the paste, the keys,
// the maximum length, committing with the range and decimals, and the
// focus changes that commit.
#include "ui/controls/UIControlLineEdit.h"

#include "ui/UIClipboard.h"
#include "ui/UIHelpers.h"
#include "ui/UINames.h"
#include "ui/controls/ControlValueText.h"
#include "ui/UIKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace ui_keys;
// Typing, deleting, moving the cursor and committing share this one sound.
constexpr ESkinSoundName kSound = ESkinSoundName::LineEditKeys;

// The clipboard's text without the control characters below 32: a field
// holds one line, and its text may end up in a configuration file that is
// run as commands.
UniString PasteText()
{
    // Characters are dropped, not replaced by spaces, so two pasted lines "ab" and "cd" arrive as
    // "abcd".
    const UniString clipboard = GetClipboardText();
    CUniStringBuffer kept;
    const char16_t* text = clipboard.GetText();
    for (int32_t i = 0; i < clipboard.Length(); ++i)
        if (text[i] >= 32)
            kept = kept + text[i];
    return UniString(kept);
}

// One character outside the allowed set rejects the whole text; an empty text passes.
bool AllIn(const UniString& text, const UniString& allowed)
{
    for (int32_t i = 0; i < text.Length(); ++i)
        if (allowed.GetBuffer().FindChar(text.GetText()[i]) < 0)
            return false;
    return true;
}
} // namespace

// The base control is given the text type whatever the type here is. editType alone steers the
// filters in Type and the conversion in ApplyRange.
CUIControlLineEdit::CUIControlLineEdit(EControlValueType type, int32_t width, int32_t digits)
    : CUIControl(CONTROL_VALUE_TEXT)
{
    widthChars = width;
    editType = type;
    decimals = digits;
    horizontalPadNavigation = false;
}

// The -1 for decimals means that no fixed number of decimals is asked for.
CUIControlLineEdit::CUIControlLineEdit(const UniString& text, int32_t width)
    : CUIControlLineEdit(CONTROL_VALUE_TEXT, width, -1)
{
    SetBoundText(text);
}

// Equal bounds switch the clamping off, because ApplyRange takes minimum == maximum as having no
// range.
CUIControlLineEdit::CUIControlLineEdit(float low, float high, int32_t width, int32_t digits)
    : CUIControlLineEdit(CONTROL_VALUE_FLOAT, width, digits)
{
    minimum = low;
    maximum = high;
}

const String& CUIControlLineEdit::GetControlType() const
{
    return control_type::LineEdit();
}

// Drops the selection, and ClampCursor then pulls a position past the end back to the text's
// length and scrolls it into view.
void CUIControlLineEdit::SetCursor(int32_t cursor)
{
    MarkDrawChanged();
    m_cursor = cursor < 0 ? 0 : cursor;
    ClearSelection();
    ClampCursor();
}

// The end is only kept from going negative here. ClampCursor limits it to the text's length and
// clears a selection whose end lies before its start.
void CUIControlLineEdit::SetSelection(int32_t start, int32_t end)
{
    MarkDrawChanged();
    const int32_t length = GetEditText().Length();
    m_selectionStart = start < 0 ? 0 : start > length ? length : start;
    m_selectionEnd = end < 0 ? 0 : end;
    ClampCursor();
}

// Gives the number of code units to move left: 2 when a surrogate pair ends at the position,
// otherwise 1. The caller makes sure that the position is above 0.
int32_t CUIControlLineEdit::StepBack(int32_t position) const
{
    return position >= 2 && IsSurrogatePairAt(GetEditText().GetText(), position - 2) ? 2 : 1;
}

int32_t CUIControlLineEdit::StepForward(int32_t position) const
{
    const UniString& text = GetEditText();
    return position + 1 < text.Length() && IsSurrogatePairAt(text.GetText(), position) ? 2 : 1;
}

// ---- Edits

void CUIControlLineEdit::Insert(const UniString& inserted)
{
    const UniString& text = GetEditText();
    if (HasSelection())
    {
        SetBoundText(text.Mid(0, m_selectionStart) + inserted + text.Mid(m_selectionEnd, -1));
        // Must come before ClearSelection, as it needs the old start of the selection.
        m_cursor = m_selectionStart + inserted.Length();
        ClearSelection();
        return;
    }
    SetBoundText(text.Mid(0, m_cursor) + inserted + text.Mid(m_cursor, -1));
    m_cursor += inserted.Length();
}

void CUIControlLineEdit::DeleteBackward()
{
    const UniString& text = GetEditText();
    if (HasSelection())
    {
        SetBoundText(text.Mid(0, m_selectionStart) + text.Mid(m_selectionEnd, -1));
        m_cursor = m_selectionStart;
        ClearSelection();
        return;
    }
    if (m_cursor <= 0)
        return;
    // Measured before the text changes, since StepBack reads the current text. With the cursor
    // behind a pair, both halves go and the cursor moves back by 2.
    const int32_t step = StepBack(m_cursor);
    SetBoundText(text.Mid(0, m_cursor - step) + text.Mid(m_cursor, -1));
    m_cursor -= step;
}

void CUIControlLineEdit::DeleteForward()
{
    if (HasSelection())
    {
        // With a selection both delete keys do the same, so the work is left to DeleteBackward.
        DeleteBackward();
        return;
    }
    const UniString& text = GetEditText();
    if (m_cursor >= text.Length())
        return;
    // The cursor stays where it is, because only text behind it is removed.
    SetBoundText(text.Mid(0, m_cursor) + text.Mid(m_cursor + StepForward(m_cursor), -1));
}

// Cuts the present text at once if it is too long. SetSelection at the end also clamps the cursor,
// which may stand past the cut. A negative length means no limit.
void CUIControlLineEdit::SetMaxLength(int32_t length)
{
    MarkDrawChanged();
    if (length == maxLength)
        return;
    maxLength = length;
    ApplyMaxLength();
    // A selection past the cut ends at the text's end.
    const int32_t end = GetEditText().Length();
    SetSelection(m_selectionStart, m_selectionEnd > end ? end : m_selectionEnd);
}

namespace
{
// The first count characters of the text; a cut between the halves of a
// pair would leave half a character, so the pair goes.
UniString CutKeepingPairs(const UniString& text, int32_t count)
{
    if (text.Length() <= count)
        return text;
    // Tests whether a pair starts at the last unit kept. For two letters and a pair, cut to 3
    // units, the cut would split the pair, so only the two letters stay.
    if (count > 0 && IsSurrogatePairAt(text.GetText(), count - 1))
        --count;
    return text.Mid(0, count);
}
} // namespace

// Changes only the text. The cursor and selection may then lie past its end until ClampCursor
// runs, so callers must follow with it.
void CUIControlLineEdit::ApplyMaxLength()
{
    const UniString& text = GetEditText();
    if (maxLength < 0 || text.Length() <= maxLength)
        return;
    SetBoundText(CutKeepingPairs(text, maxLength));
}

UniString CUIControlLineEdit::FitToRoom(const UniString& inserted) const
{
    if (maxLength < 0)
        return inserted;
    // Selected text will be replaced, so it does not count against the limit. With a maximum of
    // 10, a text of 8 and 3 selected, 5 units are kept and 5 more fit.
    const int32_t kept = GetEditText().Length() - (m_selectionEnd - m_selectionStart);
    const int32_t room = maxLength - kept;
    return room <= 0 ? UniString() : CutKeepingPairs(inserted, room);
}

// Restores the rules after an edit or a move: the cursor lies within the text and the visible
// window, and the selection ends within the text and not before its start.
void CUIControlLineEdit::ClampCursor()
{
    const int32_t length = GetEditText().Length();
    if (m_cursor > length)
        m_cursor = length;
    // Scrolls just far enough to show the cursor at the right edge. With 10 visible, the window at
    // 0 and the cursor at 12, it moves to 3.
    if (m_cursor > m_firstVisible + m_visibleCount - 1)
        m_firstVisible = m_cursor - m_visibleCount + 1;
    // Runs after the right edge test, so with no visible characters at all the window still ends
    // up at the cursor.
    if (m_cursor < m_firstVisible)
        m_firstVisible = m_cursor;
    if (m_selectionEnd > length)
        m_selectionEnd = length;
    if (m_selectionEnd < m_selectionStart)
        ClearSelection();
}

// ---- Committing

void CUIControlLineEdit::ApplyRange()
{
    const UniString& text = GetEditText();
    const char16_t* chars = text.GetText();
    // Without a range, only a float with a fixed number of decimals is rewritten, to bring it to
    // that format.
    if (minimum == maximum)
    {
        if (editType == CONTROL_VALUE_FLOAT && decimals != -1)
            SetBoundText(UniString(CUniStringBuffer::FromFloat(ParseControlFloat(chars), decimals, true)));
        return;
    }
    // Read now, because the text is replaced before the answer is used at the end.
    const bool wasEmpty = text.IsEmpty();
    switch (editType)
    {
    case CONTROL_VALUE_INT:
    {
        const int32_t value = ParseControlLong(chars);
        const int32_t low = RoundFloatToInt(minimum), high = RoundFloatToInt(maximum);
        SetBoundText(UniString(CUniStringBuffer::FromInt(value < low ? low : value >= high ? high : value)));
        break;
    }
    case CONTROL_VALUE_UINT:
    {
        const uint32_t value = uint32_t(ParseControlLong(chars));
        const uint32_t low = RoundFloatToUIntBits(minimum), high = RoundFloatToUIntBits(maximum);
        SetBoundText(UniString(CUniStringBuffer::FromUInt(value < low ? low : value >= high ? high : value)));
        break;
    }
    case CONTROL_VALUE_FLOAT:
    {
        const bool point = !wasEmpty && chars[text.Length() - 1] == u'.';
        const float value = ParseControlFloat(chars);
        // A NaN would pass both comparisons, so it is sent to the minimum explicitly.
        const float clamped = std::isnan(value) || value < minimum ? minimum : value >= maximum ? maximum : value;
        CUniStringBuffer formatted = CUniStringBuffer::FromFloat(clamped, decimals, true);
        if (point)
            formatted = formatted + u'.';
        SetBoundText(UniString(formatted));
        break;
    }
    default:
        return;
    }
    // A number put into an empty field is selected whole, so the next character typed replaces it.
    if (wasEmpty)
    {
        m_selectionStart = 0;
        m_selectionEnd = GetEditText().Length();
    }
}

// Applies the range first, so m_committed holds the corrected text and a later loss of focus does
// not report it again. The change is reported even when the text is the same.
void CUIControlLineEdit::Commit()
{
    PlaySkinSound(kSound);
    ApplyRange();
    if (GetEditText() != m_committed)
        m_committed = GetEditText();
    OnValueChanged();
}

void CUIControlLineEdit::OnFocusGained(bool scroll)
{
    CUIControl::OnFocusGained(scroll);
    // The bound value is read before it is remembered, otherwise a change made elsewhere would
    // look like an edit when the focus goes.
    CUIControl::RefreshFromBinding();
    m_blink = 0.0f;
    m_committed = GetEditText();
}

void CUIControlLineEdit::OnFocusLost()
{
    CUIControl::OnFocusLost();
    // Text that was not edited, or was already committed with Enter, is neither rewritten nor
    // reported.
    if (GetEditText() == m_committed)
        return;
    ApplyRange();
    OnValueChanged();
}

// ---- Typing

bool CUIControlLineEdit::OnChar(int32_t character)
{
    if (CUIControl::OnChar(character))
        return true;
    if (IsDisabled())
        return false;
    if (character < 32 || character > 125)
    {
        if (character == kCharBackspace)
        {
            // Asked before deleting, so the sound plays only when there is something to delete.
            if (HasSelection() || m_cursor > 0)
                PlaySkinSound(kSound);
            DeleteBackward();
            ApplyMaxLength();
            ClampCursor();
            return true;
        }
        if (character == kCharEnter)
        {
            Commit();
            ClampCursor();
            return true;
        }
        return false;
    }
    // A paste comes in as the V key's code while Ctrl is held, which is also how OnKey passes it
    // on.
    return Type(char16_t(character), character == kKeyV && IsKeyHeld(kKeyCtrl) ? EPaste::Yes : EPaste::No);
}

// Filters and inserts one character or the clipboard's text. False means the character was
// refused; a paste that is empty, finds no room or gives no valid number counts as handled but
// changes nothing.
bool CUIControlLineEdit::Type(char16_t character, EPaste paste)
{
    const UniString offered = paste == EPaste::Yes ? PasteText() : UniString(character);
    if (offered.IsEmpty())
        return true;
    if (!allowedChars.IsEmpty() && !AllIn(offered, allowedChars))
        return false;
    // A full field refuses what does not fit and keeps its text: cutting
    // afterwards would drop the characters behind the cursor instead.
    const UniString inserted = FitToRoom(offered);
    if (inserted.IsEmpty())
        return true;
    const UniString& text = GetEditText();
    if (editType != CONTROL_VALUE_TEXT && paste == EPaste::Yes)
    {
        // A pasted number is judged by the whole text it would produce, not by its own characters.
        // Pasting "5" between the digits of "12" tests "152".
        const int32_t from = HasSelection() ? m_selectionStart : m_cursor;
        const int32_t to = HasSelection() ? m_selectionEnd : m_cursor;
        const CUniStringBuffer result = (text.Mid(0, from) + inserted + text.Mid(to, -1)).GetBuffer();
        const bool valid = editType == CONTROL_VALUE_INT     ? result.IsInteger()
                           : editType == CONTROL_VALUE_UINT  ? result.IsDigits()
                           : editType == CONTROL_VALUE_FLOAT ? result.IsNumber()
                                                             : true;
        if (!valid)
            return true;
    }
    else if (editType != CONTROL_VALUE_TEXT)
    {
        // A typed character is judged alone, so unfinished numbers such as "-" or "1." can be
        // entered on the way to a full one.
        const bool digit = character >= u'0' && character <= u'9';
        // A minus is taken only at the very start, only once, and not in an unsigned field.
        const bool minus = character == u'-' && editType != CONTROL_VALUE_UINT && m_cursor == 0 &&
                           (text.IsEmpty() || text.GetText()[0] != u'-');
        const bool point = character == u'.' && editType == CONTROL_VALUE_FLOAT && text.GetBuffer().FindChar(u'.') < 0;
        if (!digit && !minus && !point)
            return false;
    }
    Insert(inserted);
    PlaySkinSound(kSound);
    ApplyMaxLength();
    // Insert moves the cursor without scrolling, so this brings it back into view.
    ClampCursor();
    return true;
}

// ---- Keys

bool CUIControlLineEdit::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    if (!down)
        return true;
    const bool shift = IsShiftHeld();
    const bool ctrl = IsKeyHeld(kKeyCtrl);
    const int32_t length = GetEditText().Length();
    // Goes through OnChar, so a disabled field refuses the paste there.
    if (key == kKeyV && ctrl)
        CUIControlLineEdit::OnChar(kKeyV);
    else if ((key == kKeyA && ctrl) || key == kKeyDoubleClick)
    {
        m_selectionStart = 0;
        m_selectionEnd = length;
        m_dragAnchor = -1;
    }
    else if (key == kKeyC && ctrl)
    {
        // Copying works in a disabled field too, and without a selection the clipboard keeps its
        // content.
        if (HasSelection())
            SetClipboardText(GetEditText().Mid(m_selectionStart, m_selectionEnd - m_selectionStart));
    }
    else if (key == kKeyDelete && !IsDisabled())
    {
        PlaySkinSound(kSound);
        DeleteForward();
        ApplyMaxLength();
    }
    else if (key == kKeyLeft && m_cursor > 0)
    {
        PlaySkinSound(kSound);
        const int32_t step = StepBack(m_cursor);
        m_cursor -= step;
        // Shift moves the end of the selection where the cursor stood. From 2 to 5 with the cursor
        // at 5, it steps to 4 and gives 2 to 4; with the cursor at 2, it steps to 1 and gives 1 to
        // 5.
        if (!shift)
            ClearSelection();
        else if (!HasSelection())
            m_selectionStart = m_cursor, m_selectionEnd = m_cursor + step;
        else if (m_cursor < m_selectionEnd - step)
            m_selectionStart = m_cursor;
        else
            m_selectionEnd = m_cursor;
    }
    else if (key == kKeyRight && m_cursor < length)
    {
        PlaySkinSound(kSound);
        const int32_t step = StepForward(m_cursor);
        m_cursor += step;
        // The mirror of the left key. From 2 to 5 with the cursor at 2, it steps to 3 and gives 3
        // to 5; with the cursor at 5, it steps to 6 and gives 2 to 6.
        if (!shift)
            ClearSelection();
        else if (!HasSelection())
            m_selectionStart = m_cursor - step, m_selectionEnd = m_cursor;
        else if (m_cursor <= m_selectionStart + step)
            m_selectionStart = m_cursor;
        else
            m_selectionEnd = m_cursor;
    }
    else if (key == kKeyHome)
    {
        PlaySkinSound(kSound);
        if (shift)
        {
            const int32_t end = !HasSelection() ? m_cursor : std::min(m_selectionStart, m_selectionEnd);
            m_selectionStart = 0;
            m_selectionEnd = end;
        }
        m_cursor = 0;
        m_firstVisible = 0;
    }
    else if (key == kKeyEnd)
    {
        PlaySkinSound(kSound);
        if (shift)
        {
            m_selectionStart = !HasSelection() ? m_cursor : std::max(m_selectionStart, m_selectionEnd);
            m_selectionEnd = length;
        }
        m_cursor = length;
    }
    ClampCursor();
    return true;
}
