/*
 * Turns keys, characters and mouse moves into edits of the input line, history browsing, scrolling
 * and command execution. Key presses move the cursor, browse, scroll and click, while character
 * events insert text, delete backwards and run the line, so Enter and Backspace act in OnChar
 * although ConsumesKey claims their keys. A click on the scroll bar reads the pointer position
 * stored by the last mouse move and the track ends stored by drawing, so both must have happened
 * before it.
 */
#include "console/CConsole.h"

#include "core/MessageCount.h"
#include "core/MessageSink.h"

#include <algorithm>

bool CConsole::ConsumesKey(int32_t key) const
{
    if (key == CONSOLE_KEY_GRAVE && m_services.input->IsKeyDown(CONSOLE_KEY_CTRL))
        return true;
    if (!m_open)
        return false;
    // OnKey has no case for plain typing; the key is claimed here so that the bindings do not see
    // it, and its text arrives through OnChar.
    if (key == CONSOLE_KEY_BACKSPACE || key == CONSOLE_KEY_ENTER ||
        (key >= CONSOLE_KEY_SPACE && key <= CONSOLE_KEY_LAST_PRINTABLE))
        return true;
    switch (key)
    {
    case CONSOLE_KEY_ARROW_UP:
    case CONSOLE_KEY_ARROW_DOWN:
    case CONSOLE_KEY_ARROW_LEFT:
    case CONSOLE_KEY_ARROW_RIGHT:
    case CONSOLE_KEY_DEL:
    case CONSOLE_KEY_PAGE_DOWN:
    case CONSOLE_KEY_PAGE_UP:
    case CONSOLE_KEY_HOME:
    case CONSOLE_KEY_END:
    case CONSOLE_KEY_MOUSE_LEFT:
    case CONSOLE_KEY_MOUSE_WHEEL_DOWN:
    case CONSOLE_KEY_MOUSE_WHEEL_UP:
        return true;
    default:
        return false;
    }
}

bool CConsole::OnKey(int32_t key, bool down)
{
    if (down && key == CONSOLE_KEY_GRAVE && m_services.input->IsKeyDown(CONSOLE_KEY_CTRL))
    {
        SetOpen(!m_open, false);
        return true;
    }
    if (!m_open)
        return false;
    if (!down)
        return true;
    int32_t length = m_input.Length();
    switch (key)
    {
    case CONSOLE_KEY_ARROW_UP:
        // The first press keeps the typed line so that Down can bring it back. Later presses go
        // one entry older only if that slot holds text: with the newest at 2 and browse at 2, the
        // slot tested is (2 - 2 + 99) % 100 = 99.
        if (m_browse < 0)
        {
            m_savedInput = m_input;
            m_savedCursor = m_cursor;
            if (m_newestHistory >= 0)
                m_browse = 0;
        }
        else if (m_browse < kHistorySize - 1 &&
                 !m_history[(m_newestHistory - m_browse + kHistorySize - 1) % kHistorySize].IsEmpty())
            ++m_browse;
        ShowBrowseSelection();
        break;
    case CONSOLE_KEY_ARROW_DOWN:
        m_browse = std::max(m_browse - 1, -1);
        ShowBrowseSelection();
        break;
    case CONSOLE_KEY_ARROW_LEFT:
        m_cursor = std::clamp(m_cursor - 1, 0, length);
        break;
    case CONSOLE_KEY_ARROW_RIGHT:
        m_cursor = std::clamp(m_cursor + 1, 0, length);
        break;
    case CONSOLE_KEY_HOME:
        m_cursor = 0;
        break;
    case CONSOLE_KEY_END:
        m_cursor = length;
        break;
    case CONSOLE_KEY_DEL:
        if (m_cursor < length)
            m_input = m_input.Mid(0, m_cursor) + m_input.Mid(m_cursor + 1);
        break;
    case CONSOLE_KEY_PAGE_UP:
        ScrollBy(1);
        break;
    case CONSOLE_KEY_MOUSE_WHEEL_UP:
        ScrollBy(3);
        break;
    case CONSOLE_KEY_PAGE_DOWN:
        ScrollBy(-1);
        break;
    case CONSOLE_KEY_MOUSE_WHEEL_DOWN:
        ScrollBy(-3);
        break;
    case CONSOLE_KEY_MOUSE_LEFT:
        return OnScrollBarClick();
    default:
        break;
    }
    return true;
}

bool CConsole::OnChar(int32_t character)
{
    if (character == CONSOLE_KEY_GRAVE || !m_open)
        return false;
    // Typing ends browsing but leaves the recalled text in place to be edited.
    m_browse = -1;
    if (character == CONSOLE_KEY_PASTE)
    {
        String text(m_services.input->GetClipboardText());
        // Line breaks and tabs become spaces, so pasted text stays one line and waits for Enter; a
        // carriage return and line feed pair gives two spaces.
        text = text.Replace(String("\n"), String(" ")).Replace(String("\r"), String(" "));
        InsertAtCursor(text.Replace(String("\t"), String(" ")));
        m_scroll = 0;
    }
    else if (character >= CONSOLE_KEY_SPACE && character <= CONSOLE_KEY_LAST_PRINTABLE)
    {
        InsertAtCursor(String(char(character)));
        m_scroll = 0;
    }
    else if (character == CONSOLE_KEY_BACKSPACE)
    {
        if (m_cursor > 0)
        {
            m_input = m_input.Mid(0, m_cursor - 1) + m_input.Mid(m_cursor);
            m_cursor = m_input.IsEmpty() ? 0 : m_cursor - 1;
        }
    }
    else if (character == CONSOLE_KEY_ENTER)
    {
        m_scroll = 0;
        m_savedInput = String();
        m_record = true;
        ExecuteInput();
        m_cursor = m_input.Length();
    }
    // Read after handling, so a command that closes the console makes this false.
    return m_open;
}

bool CConsole::OnMouseMove(const Vec2& position)
{
    m_mouse = position;
    if (!m_open)
        return false;
    // OnKey does not act on the button's release, so a drag ends at the first move without the
    // button held.
    if (m_dragging && !m_services.input->IsKeyDown(CONSOLE_KEY_MOUSE_LEFT))
        m_dragging = false;
    if (!m_dragging)
        return false;
    float travel = GetTrackLength() - GetThumbLength();
    // With travel 150, a pointer 85 above the track start and a grab offset of 10 give 75 / 150 =
    // 0.5. Travel is zero or less when the thumb fills the track, and the division is skipped.
    if (travel > 0.0f)
        ScrollToBarPosition((float(GetViewportHeight()) - position.y - m_grabOffset - m_trackBottom) / travel);
    return true;
}

void CConsole::InsertAtCursor(const String& text)
{
    m_cursor = std::clamp(m_cursor, 0, m_input.Length());
    m_input = m_input.Mid(0, m_cursor) + text + m_input.Mid(m_cursor);
    m_cursor += text.Length();
}

void CConsole::ShowBrowseSelection()
{
    if (m_browse < 0)
    {
        m_input = m_savedInput;
        m_cursor = std::clamp(m_savedCursor, 0, m_input.Length());
        return;
    }
    m_input = m_history[(m_newestHistory - m_browse + kHistorySize) % kHistorySize];
    m_cursor = m_input.Length();
}

int32_t CConsole::GetMaxScroll() const
{
    // The input row takes one visible line. With 100 stored lines and 25 visible, 24 rows show
    // output and the limit is 76, which puts the oldest line, 99 back, in the top row.
    return std::max(0, m_lineCount - m_visibleLines + 1);
}

void CConsole::ScrollBy(int32_t lines)
{
    m_scroll = std::clamp(m_scroll + lines, 0, GetMaxScroll());
}

float CConsole::GetTrackLength() const
{
    return m_trackTop - m_trackBottom - 2.0f * kBarMargin;
}

float CConsole::GetThumbOffset() const
{
    return m_lineCount > 0 ? float(m_scroll) * GetTrackLength() / float(m_lineCount) : 0.0f;
}

float CConsole::GetThumbLength() const
{
    // Same scale as the offset: at scroll 76 of 100 lines with 25 visible, the thumb starts at 76%
    // and covers 24%, ending at the track's end.
    return m_lineCount > 0 ? float(m_visibleLines - 1) * GetTrackLength() / float(m_lineCount) : 0.0f;
}

void CConsole::ScrollToBarPosition(float u)
{
    u = std::clamp(u, 0.0f, 1.0f);
    m_scroll = int32_t(float(m_lineCount - m_visibleLines + 1) * u);
    // With fewer lines than rows the product can be negative, for example 10 - 25 + 1 = -14 at u =
    // 1, and the clamp brings it to 0.
    m_scroll = std::clamp(m_scroll, 0, GetMaxScroll());
}

bool CConsole::OnScrollBarClick()
{
    float width = float(m_services.renderer->GetViewportWidth());
    float y = float(GetViewportHeight()) - m_mouse.y;
    if (m_lineCount <= 0 || m_mouse.x < width - 14.0f || m_mouse.x > width - 2.0f || y < m_trackBottom ||
        y > m_trackTop)
        return false;
    float thumbStart = m_trackBottom + kBarMargin + GetThumbOffset();
    float thumb = GetThumbLength();
    if (y >= thumbStart && y <= thumbStart + thumb)
    {
        m_grabOffset = y - m_trackBottom - GetThumbOffset();
        m_dragging = true;
        return true;
    }
    // A click beside the thumb centres it on the pointer and starts a drag from its middle.
    m_grabOffset = thumb / 2.0f;
    m_dragging = true;
    float travel = GetTrackLength() - thumb;
    if (travel > 0.0f)
        ScrollToBarPosition((y - thumb / 2.0f - m_trackBottom) / travel);
    return true;
}

bool CConsole::ExecuteInput()
{
    m_input = m_input.Trim();
    if (m_input.IsEmpty())
    {
        m_cursor = 0;
        return true;
    }
    CCommands::CParsedLine parsed;
    CCommands::Tokenise(m_input, parsed);
    if (m_record)
        AddHistory(m_input);
    Printf(kColourEcho, "> %s\n", m_input.GetText());
    const String line = m_input;
    // Emptied before dispatch: a command may hand back text for the input line, and clearing it
    // afterwards would lose that. The copy above serves the failure report.
    m_input = String();
    const CCommands& registry = m_services.GetCommands();
    for (TMap<int32_t, TDynArray<String>>::Iterator it(parsed.commands); !it.AtEnd(); it.Next())
    {
        SCommandResult result;
        const uint64_t messages = GetReportedMessageCount();
        if (!CCommands::DispatchCommand(registry, COMMAND_EXECUTE, parsed, it->key, result))
        {
            const char* answer = result.message.IsEmpty() ? "Unknown error" : result.message.GetText();
            Printf(kColourError, "%s\n", answer);
            // The console may be closed or never drawn (headless): the
            // failure also goes to the message sink, unless the command
            // already said why there.
            if (GetReportedMessageCount() == messages)
                ReportMessage("Command \"%s\" failed: %s", line.GetText(), answer);
            return false;
        }
        if (!result.newInput.IsEmpty() && result.newInput != m_input)
            m_input = result.newInput;
        if (!result.message.IsEmpty())
            Printf(kColourMessage, "%s\n", result.message.GetText());
    }
    return true;
}

bool CConsole::ExecuteText(const String& text, bool record)
{
    m_input = text;
    m_record = record;
    bool result = ExecuteInput();
    m_cursor = m_input.Length();
    return result;
}
