/*
 * Edits multi-line text that is bound as one string and cached as a list of lines with their start
 * offsets. UpdateLines brings the cache in step with the bound text, so edits call it before they
 * turn a line and column into an offset. An edit then writes a new string with SetBoundText, calls
 * UpdateLines again and, where the caret moves, places it from an offset. ScrollToCursor clamps
 * the caret and asks the owner, if there is one, to show it.
 */
#include "ui/editor/UIControlNoScrollTextArea.h"

#include "ui/UIClipboard.h"
#include "ui/UIFormsManager.h"
#include "ui/UIKeys.h"
#include "ui/editor/UIControlTextArea.h"

#include <algorithm>

namespace
{
using namespace ui_keys;
constexpr int32_t kKeyPageDown = 142;
constexpr int32_t kKeyPageUp = 143;
constexpr int32_t kPageLines = 5;
constexpr int32_t kBackspace = 8;
constexpr int32_t kEnter = 13;

bool IsBefore(const STextPosition& a, const STextPosition& b)
{
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}
} // namespace

CUIControlNoScrollTextArea::CUIControlNoScrollTextArea(bool frame, const Ptr<CUIControlTextArea>& owner)
    : CUIControl(CONTROL_VALUE_TEXT), m_frame(frame), m_owner(owner)
{
    // One empty line from the start matches the empty cached text. The line list is never left
    // empty, and Clamped relies on that.
    m_lines.PushBack(UniString());
    m_lineStarts.PushBack(0);
}

const String& CUIControlNoScrollTextArea::GetControlType() const
{
    return control_type::TextArea();
}

void CUIControlNoScrollTextArea::Detach()
{
    CUIItem::Detach();
    m_owner = Ptr<CUIControlTextArea>();
}

void CUIControlNoScrollTextArea::SetSelection(const STextPosition& start, const STextPosition& end)
{
    m_selectionStart = start;
    m_selectionEnd = end;
}

Vec2 CUIControlNoScrollTextArea::CellSize()
{
    const String font = GetSkinFontName();
    return Vec2(CUIFormsManager::GetUICharWidth(font), CUIFormsManager::GetUILineHeight(font));
}

// Say lines ab, cd, ef (8 characters with line feeds) become ab, cXd, ef. The common prefix is 4
// long and the suffix 4, so kept is 1, tail is 2, and only characters 3 to 5, cXd, are split. The
// starts become 0, 3, 7.
void CUIControlNoScrollTextArea::UpdateLines()
{
    const UniString bound = GetValueText();
    if (bound == m_cachedText)
        return;
    // An edit changes a few lines of a text: the lines wholly before the
    // first changed character and wholly after the last one stay, and only
    // the text between them is split again.
    const char16_t* before = m_cachedText.GetText();
    const char16_t* after = bound.GetText();
    const int32_t oldLength = m_cachedText.Length(), newLength = bound.Length();
    const int32_t shorter = std::min(oldLength, newLength);
    const int32_t prefix = int32_t(std::mismatch(before, before + shorter, after).first - before);
    int32_t suffix = 0;
    // The limit keeps the suffix from overlapping the prefix: aa grown to aaa has prefix 2 and
    // suffix 0, not 2.
    while (suffix < shorter - prefix && before[oldLength - 1 - suffix] == after[newLength - 1 - suffix])
        ++suffix;
    const uint32_t count = m_lines.Count();
    // Lines [0, kept) end with a line feed inside the common prefix; lines
    // [tail, count) follow a line feed inside the common suffix.
    uint32_t kept = 0;
    while (kept < count && m_lineStarts[kept] + m_lines[kept].Length() + 1 <= prefix)
        ++kept;
    uint32_t tail = count;
    while (tail > kept && m_lineStarts[tail - 1] - 1 >= oldLength - suffix)
        --tail;
    // Both bounds use the old lines and starts, so they must be computed before the lines are
    // moved out below. The end stops short of the line feed that precedes the tail, shifted by the
    // change in length.
    const int32_t middleStart = kept > 0 ? m_lineStarts[kept - 1] + m_lines[kept - 1].Length() + 1 : 0;
    const int32_t middleEnd = tail < count ? m_lineStarts[tail] - 1 + (newLength - oldLength) : newLength;

    TDynArray<UniString> pieces;
    UniString(after + middleStart, middleEnd - middleStart).Split(UniString(u"\n"), pieces);
    // Keeps at least one line when the split yields nothing, as it may for an empty middle.
    if (pieces.Count() == 0)
        pieces.PushBack(UniString());
    TDynArray<UniString> lines;
    lines.Reserve(kept + pieces.Count() + (count - tail));
    for (uint32_t i = 0; i < kept; ++i)
        lines.PushBack(std::move(m_lines[i]));
    for (UniString& piece : pieces)
        lines.PushBack(std::move(piece));
    for (uint32_t i = tail; i < count; ++i)
        lines.PushBack(std::move(m_lines[i]));
    m_lines = std::move(lines);
    m_cachedText = bound;
    m_lineStarts.Resize(m_lines.Count());
    // Starts up to the last kept line are still right; from there each start is the previous one
    // plus that line's length and 1 for the line feed.
    int32_t start = kept > 0 ? m_lineStarts[kept - 1] : 0;
    for (uint32_t i = kept > 0 ? kept - 1 : 0; i < m_lines.Count(); ++i)
    {
        m_lineStarts[i] = start;
        start += m_lines[i].Length() + 1;
    }
    InvalidateLayout();
}

STextPosition CUIControlNoScrollTextArea::Clamped(STextPosition at) const
{
    at.line = std::clamp(at.line, 0, int32_t(m_lines.Count()) - 1);
    at.column = std::clamp(at.column, 0, m_lines[uint32_t(at.line)].Length());
    return at;
}

int32_t CUIControlNoScrollTextArea::PositionOf(STextPosition at) const
{
    at = Clamped(at);
    return m_lineStarts[uint32_t(at.line)] + at.column;
}

void CUIControlNoScrollTextArea::ScrollToCursor()
{
    m_caret = Clamped(m_caret);
    if (!m_owner)
        return;
    const Vec2 cell = CellSize();
    // The text begins m_margin inside the control, so leaving the margin out of this origin gives
    // the caret a margin on both sides within the requested area.
    const Vec2 at = Vec2(cell.x * float(m_caret.column), (cell.y + m_lineSpacing) * float(m_caret.line)) +
                    GetLayoutPosition();
    m_owner->ScrollIntoView(at, Vec2(2.0f * m_margin + 2.0f, cell.y + 2.0f * m_margin), true, true);
}

void CUIControlNoScrollTextArea::SetCaretFromPosition(int32_t position)
{
    uint32_t line = 0;
    while (line + 1 < m_lineStarts.Count() && m_lineStarts[line + 1] <= position)
        ++line;
    m_caret.line = int32_t(line);
    m_caret.column = std::clamp(position - m_lineStarts[line], 0, m_lines[line].Length());
}

// Returns false and changes nothing when there is no selection, so that callers make their own
// edit at the caret. Clearing the selection afterwards is also left to them.
bool CUIControlNoScrollTextArea::ReplaceSelection(const UniString& text)
{
    if (!HasSelection())
        return false;
    // The lines may lag behind the bound text (they are split while drawing)
    // and the selection behind the lines: both ends are taken as they fall
    // in the current text, in order.
    UpdateLines();
    int32_t a = PositionOf(m_selectionStart);
    int32_t b = PositionOf(m_selectionEnd);
    if (b < a)
        std::swap(a, b);
    const UniString bound = GetValueText();
    SetBoundText(bound.Mid(0, a) + text + bound.Mid(b));
    UpdateLines();
    SetCaretFromPosition(a + text.Length());
    return true;
}

void CUIControlNoScrollTextArea::Insert(const UniString& text)
{
    if (!ReplaceSelection(text))
    {
        UpdateLines();
        const int32_t p = PositionOf(m_caret);
        const UniString bound = GetValueText();
        SetBoundText(bound.Mid(0, p) + text + bound.Mid(p));
        UpdateLines();
        SetCaretFromPosition(p + text.Length());
    }
    ClearSelection();
    ScrollToCursor();
}

void CUIControlNoScrollTextArea::SelectFrom(const STextPosition& anchor)
{
    if (IsBefore(m_caret, anchor))
        SetSelection(m_caret, anchor);
    else
        SetSelection(anchor, m_caret);
}

void CUIControlNoScrollTextArea::SelectAll()
{
    const int32_t last = int32_t(m_lines.Count()) - 1;
    SetSelection(STextPosition{0, 0}, STextPosition{m_lines[uint32_t(last)].Length(), last});
    // A column of -1 stops OnMouseMove from reshaping this selection while the button is still
    // held.
    m_mouseAnchor.column = -1;
    ScrollToCursor();
}

bool CUIControlNoScrollTextArea::Measure()
{
    if (!CUIItem::Measure())
        return false;
    int32_t longest = 0;
    for (const UniString& line : m_lines)
        longest = std::max(longest, line.Length());
    const Vec2 cell = CellSize();
    const float count = float(m_lines.Count());
    // Width follows the line with the most characters, each taken as one cell; spacing lies only
    // between lines, so three lines have two gaps.
    const Vec2 size(cell.x * float(longest) + 2.0f * m_margin,
                    cell.y * count + 2.0f * m_margin + m_lineSpacing * (count - 1.0f));
    m_minimumSize = m_preferredSize = size;
    return true;
}

bool CUIControlNoScrollTextArea::OnChar(int32_t character)
{
    if (CUIControl::OnChar(character))
        return true;
    if (IsDisabled())
        return false;
    if (character == kBackspace)
    {
        UpdateLines();
        // At the very start nothing changes, a selection included.
        if (!(Clamped(m_caret) == STextPosition{0, 0}))
        {
            if (!ReplaceSelection(UniString()))
            {
                const int32_t p = PositionOf(m_caret);
                const UniString bound = GetValueText();
                // The caret is past the start here, so p is at least 1. At column 0 the character
                // removed is the line feed, which joins the two lines.
                SetBoundText(bound.Mid(0, p - 1) + bound.Mid(p));
                UpdateLines();
                SetCaretFromPosition(p - 1);
            }
            ClearSelection();
        }
        ScrollToCursor();
        return true;
    }
    if (character != kEnter && (character < 32 || character > 125))
        return false;
    UniString text;
    if (character == kEnter)
        text = UniString(u"\n");
    else if (character == kKeyV && IsKeyHeld(kKeyCtrl))
    {
        // An empty clipboard counts as handled and leaves the selection in place.
        text = GetClipboardText();
        if (text.IsEmpty())
            return true;
    }
    else
        text = UniString(UniString().GetBuffer() + char16_t(character));
    Insert(text);
    return true;
}

bool CUIControlNoScrollTextArea::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    if (!down)
    {
        if (key == kKeyShiftLeft || key == kKeyShiftRight)
            m_shift = false;
        return true;
    }
    UpdateLines();
    m_caret = Clamped(m_caret);
    const bool ctrl = IsKeyHeld(kKeyCtrl);
    const int32_t lastLine = int32_t(m_lines.Count()) - 1;
    auto lineLength = [this](int32_t line) { return m_lines[uint32_t(line)].Length(); };
    switch (key)
    {
    case kKeyA:
        if (ctrl)
            SelectAll();
        return true;
    case kKeyDoubleClick:
        SelectAll();
        return true;
    case kKeyC:
        if (ctrl && HasSelection())
        {
            const int32_t a = PositionOf(m_selectionStart), b = PositionOf(m_selectionEnd);
            SetClipboardText(GetValueText().Mid(std::min(a, b), std::abs(b - a)));
            ScrollToCursor();
        }
        return true;
    case kKeyV:
        if (ctrl)
        {
            OnChar(kKeyV);
            ScrollToCursor();
        }
        return true;
    case kKeyDelete:
        if (!IsDisabled())
        {
            if (!ReplaceSelection(UniString()))
            {
                const int32_t p = PositionOf(m_caret);
                const UniString bound = GetValueText();
                SetBoundText(bound.Mid(0, p) + bound.Mid(p + 1));
            }
            UpdateLines();
            ClearSelection();
        }
        ScrollToCursor();
        return true;
    case kKeyUp:
        if (m_caret.line > 0)
            --m_caret.line;
        break;
    case kKeyDown:
        if (m_caret.line < lastLine)
            ++m_caret.line;
        break;
    case kKeyLeft:
        if (m_caret.column > 0)
            --m_caret.column;
        else if (m_caret.line > 0)
            m_caret = STextPosition{lineLength(m_caret.line - 1), m_caret.line - 1};
        break;
    case kKeyRight:
        if (m_caret.column < lineLength(m_caret.line))
            ++m_caret.column;
        else if (m_caret.line < lastLine)
            m_caret = STextPosition{0, m_caret.line + 1};
        break;
    case kKeyShiftLeft:
    case kKeyShiftRight:
        // Repeated key-down events must not move the anchor, which is where the caret stood when
        // Shift went down.
        if (!m_shift)
        {
            m_shift = true;
            m_keyboardAnchor = m_caret;
        }
        break;
    case kKeyPageDown:
        m_caret.line += kPageLines;
        break;
    case kKeyPageUp:
        m_caret.line -= kPageLines;
        break;
    case kKeyHome:
        m_caret.column = 0;
        break;
    case kKeyEnd:
        m_caret.column = lineLength(m_caret.line);
        break;
    default:
        return true;
    }
    // Comes before the selection is formed, since it clamps the caret that SelectFrom compares:
    // the page keys can leave the line out of range, and Up and Down the column beyond a shorter
    // line.
    ScrollToCursor();
    if (IsShiftHeld())
        SelectFrom(Clamped(m_keyboardAnchor));
    else
        ClearSelection();
    return true;
}

bool CUIControlNoScrollTextArea::IsOutsideText(const Vec2& point)
{
    const float h = CellSize().y;
    const float count = float(m_lines.Count());
    // There is no limit on the right: a press beyond a line's end is accepted, and ScrollToCursor
    // clamps the caret to that end.
    return point.x < m_margin || point.y < m_margin ||
           point.y > m_margin + h * count + m_lineSpacing * (count - 1.0f);
}

STextPosition CUIControlNoScrollTextArea::PositionAt(const Vec2& point)
{
    const Vec2 cell = CellSize();
    const float w = cell.x > 0.0f ? cell.x : 1.0f;
    // Half a cell is added so that the caret goes to the nearer gap. With margin 4 and width 8, x
    // = 15 gives 1.875, column 1, and x = 17 gives 2.125, column 2. The result is not clamped.
    return STextPosition{int32_t((point.x - m_margin) / w + 0.5f),
                         int32_t((point.y - m_margin) / (cell.y + m_lineSpacing))};
}

bool CUIControlNoScrollTextArea::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    m_mouseAnchor.column = -1;
    if (!down || IsOutsideText(position))
        return false;
    UpdateLines();
    m_caret = PositionAt(position);
    ScrollToCursor();
    ClearSelection();
    // Copied after ScrollToCursor, so the anchor is already clamped. A release or a press outside
    // the text leaves the -1 set above, and moves then select nothing.
    m_mouseAnchor = m_caret;
    return false;
}

bool CUIControlNoScrollTextArea::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    CUIControl::OnMouseMove(position, movement);
    if (!IsKeyHeld(kKeyMouseLeft) || m_mouseAnchor.column == -1 || IsOutsideText(position))
        return true;
    UpdateLines();
    m_caret = PositionAt(position);
    ScrollToCursor();
    SelectFrom(Clamped(m_mouseAnchor));
    return true;
}

void CUIControlNoScrollTextArea::OnFocusGained(bool scroll)
{
    CUIControl::OnFocusGained(scroll);
    RefreshFromBinding();
    m_blink = 0.0f;
    // Baseline for OnFocusLost, taken after the refresh. Edits undone before the focus leaves thus
    // report no value change there.
    m_focusText = GetValueText();
}

void CUIControlNoScrollTextArea::OnFocusLost()
{
    CUIControl::OnFocusLost();
    if (GetValueText() != m_focusText)
        CUIControl::OnValueChanged();
}
