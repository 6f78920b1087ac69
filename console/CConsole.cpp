/*
 * Keeps the console's text lines and command history in two ring buffers, and handles its layout,
 * cursor blink and opening and closing. Printf output is split at line feeds, wrapped to the width
 * that UpdateLayout derives from the viewport, and written to the current line. History is saved
 * in a console variable as one string of braced pieces, and a change callback loads it back into
 * the ring. Init registers that callback, and Shutdown or the destructor removes it.
 */
#include "console/CConsole.h"

#include "console/ConsoleEventNames.h"
#include "console/definitions/SystemVars.h"
#include "core/StringOps.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
CConsole* s_console = nullptr;
// The console that follows the history variable (one at a time).
CConsole* s_historyConsole = nullptr;

const char* const kBlinkEvent = ConsoleEventNames.GetText(EConsoleEventName::CursorBlink);
const char* const kResizeEvent = "eventViewportResized";

void OnHistoryVariableChanged(String name, CVar* variable)
{
    if (s_historyConsole)
        s_historyConsole->LoadHistory();
}
}  // namespace

CConsole* GetConsole()
{
    return s_console;
}

void SetConsole(CConsole* console)
{
    s_console = console;
}

CConsole::CConsole(const CConsoleServices& services)
    : m_services(services), m_lines(kLineCount), m_history(kHistorySize)
{
    m_services.events->Subscribe(String(kBlinkEvent));
}

CConsole::~CConsole()
{
    if (s_historyConsole == this)
    {
        s_console_commands_history.RemoveChangeCallback(OnHistoryVariableChanged);
        s_console_show_custom_logs.RemoveChangeCallback(OnHistoryVariableChanged);
        s_historyConsole = nullptr;
    }
}

void CConsole::Init()
{
    LoadHistory();
    s_historyConsole = this;
    s_console_commands_history.AddChangeCallback(OnHistoryVariableChanged);
    s_console_show_custom_logs.AddChangeCallback(OnHistoryVariableChanged);
    m_services.events->Subscribe(String(kResizeEvent));
}

void CConsole::LoadResources()
{
    if (m_background == 0)
        m_background = m_services.drawer->AcquireTexture(String("console"));
    OnEvent(String(kResizeEvent), nullptr, 0, 0.0f);
}

void CConsole::Shutdown()
{
    m_services.drawer->ReleaseTexture(m_background);
    m_background = 0;
    m_services.events->UnsubscribeAll();
    if (s_historyConsole == this)
    {
        s_console_commands_history.RemoveChangeCallback(OnHistoryVariableChanged);
        s_console_show_custom_logs.RemoveChangeCallback(OnHistoryVariableChanged);
        s_historyConsole = nullptr;
    }
}

bool CConsole::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (name == String(kResizeEvent))
        UpdateLayout();
    else if (name == String(kBlinkEvent) && m_open)
    {
        m_cursorBlink = !m_cursorBlink;
        // Each blink posts the next one, so the chain ends by itself at the first blink that
        // arrives while the console is closed.
        m_services.events->PostDelayed(kBlinkDelay, String(kBlinkEvent));
    }
    return true;
}

float CConsole::GetLineHeight() const
{
    return m_services.drawer->GetLineHeight(String(kFont));
}

int32_t CConsole::GetCharAdvance() const
{
    float c = m_services.drawer->GetCharHeight(String(kFont));
    // UpdateLayout divides by this, so it must not be 0: a NaN or a height below 1 fails the test
    // and gives 1, and the upper bound keeps the cast in range.
    return c >= 1.0f && c < 1e6f ? int32_t(c) : 1;
}

float CConsole::GetFullHeight() const
{
    return GetLineHeight() * float(m_visibleLines);
}

uint32_t CConsole::GetViewportHeight() const
{
    return m_services.renderer->GetViewportHeight();
}

void CConsole::UpdateLayout()
{
    float width = float(m_services.renderer->GetViewportWidth());
    float height = float(GetViewportHeight());
    float lineHeight = GetLineHeight();
    double lines = lineHeight > 0.0f ? double(height) * double(s_console_height_ratio.GetFloat()) / lineHeight : 0.0;
    // Clamped as a double, before the cast, so a huge ratio cannot overflow the integer. Height
    // 720, ratio 0.5 and line height 16 give 22.5, cut to 22 if that lies within the limits.
    m_visibleLines = int32_t(std::clamp(lines, double(kMinVisibleLines), double(kLineCount)));
    int32_t characters = int32_t(std::max(0.0f, std::floor((width - 10.0f) / float(GetCharAdvance()))));
    // Rounds down to tens and leaves one ten free: a width of 1280 with an advance of 8 gives 158
    // characters, then (15 - 1) * 10 = 140.
    m_lineWidth = std::max(kMinLineWidth, (characters / 10 - 1) * 10);
}

void CConsole::SetOpen(bool open, bool instant)
{
    if (open == m_open)
        return;
    m_open = open;
    m_services.sound->PlayAndForget(String(open ? "gui/gui/sfx/console-in" : "gui/gui/sfx/console-out"));
    if (open)
    {
        m_services.events->PostDelayed(kBlinkDelay, String(kBlinkEvent));
        // Only a console at rest starts from the full height; one reopened while still sliding out
        // keeps its present offset, so it turns back without a jump.
        if (m_slideDirection == 0.0f)
            m_slideOffset = GetFullHeight();
        m_slideDirection = -1.0f;
        m_services.input->SetMouseCaptured(false);
    }
    else
    {
        m_slideDirection = instant ? 0.0f : 1.0f;
        m_closedAtLine = m_currentLine;
    }
}

// --- Output -------------------------------------------------------------

void CConsole::Printf(uint32_t colour, const char* format, ...)
{
    std::vector<char> buffer(kFormatBufferSize);
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, so text that does not fit is dropped
    // entirely, not cut.
    if (written < 0 || written >= kFormatBufferSize)
        return;
    if (m_currentLine < 0)
        NewLine();
    const char* text = buffer.data();
    const char* end = text + written;
    // A final line feed leaves an empty current line for the next call to write to; without one,
    // the next call continues the same line.
    for (;;)
    {
        const char* feed = std::find(text, end, '\n');
        AppendWrapped(text, int32_t(feed - text), colour);
        if (feed == end)
            break;
        NewLine();
        text = feed + 1;
    }
}

const char* CConsole::GetLineText(int32_t index) const
{
    // The index is a ring slot, not an age. The written flag tells an empty line from a slot not
    // used yet, which gives null.
    if (index < 0 || index >= kLineCount || !m_lines[index].written)
        return nullptr;
    return m_lines[index].text.c_str();
}

uint32_t CConsole::GetLineColour(int32_t index) const
{
    return index >= 0 && index < kLineCount ? m_lines[index].colour : 0;
}

void CConsole::NewLine()
{
    int32_t index = m_currentLine + 1 >= kLineCount ? 0 : m_currentLine + 1;
    SLine& line = m_lines[index];
    line.text.clear();
    line.text.shrink_to_fit();
    line.written = true;
    m_currentLine = index;
    m_lineCount = std::min(m_lineCount + 1, kLineCount);
}

void CConsole::AppendToCurrent(const char* text, int32_t count, uint32_t colour)
{
    SLine& line = m_lines[m_currentLine];
    line.text.append(text, size_t(count));
    line.colour = colour;
}

void CConsole::AppendWrapped(const char* text, int32_t count, uint32_t colour)
{
    int32_t held = int32_t(m_lines[m_currentLine].text.size());
    if (held + count <= m_lineWidth)
    {
        AppendToCurrent(text, count, colour);
        return;
    }
    // With a width of 140, 130 characters held and 300 new ones, 10 fill the line, then come lines
    // of 140, 140 and 10. A line already wider than a narrowed layout gets nothing more. The loop
    // below needs m_lineWidth above 0 to end.
    if (held < m_lineWidth)
    {
        int32_t fill = m_lineWidth - held;
        AppendToCurrent(text, fill, colour);
        text += fill;
        count -= fill;
    }
    while (count > m_lineWidth)
    {
        NewLine();
        AppendToCurrent(text, m_lineWidth, colour);
        text += m_lineWidth;
        count -= m_lineWidth;
    }
    if (count > 0)
    {
        NewLine();
        AppendToCurrent(text, count, colour);
    }
}

// --- History --------------------------------------------------------------

String CConsole::GetHistoryEntry(int32_t back) const
{
    if (m_newestHistory < 0 || back < 0 || back >= kHistorySize)
        return String();
    // Adding kHistorySize keeps the left side of % from going negative when the walk back passes
    // slot 0.
    return m_history[(m_newestHistory - back + kHistorySize) % kHistorySize];
}

void CConsole::AddHistory(const String& line)
{
    if (m_newestHistory >= 0 && line == m_history[m_newestHistory])
        return;
    m_newestHistory = m_newestHistory + 1 >= kHistorySize ? 0 : m_newestHistory + 1;
    m_history[m_newestHistory] = line;
    SaveHistory();
}

void CConsole::SaveHistory()
{
    // Both braces are escaped, so an entry holding "}{" stays one entry.
    TDynArray<String> entries;
    int32_t slot = m_newestHistory;
    // Walks from newest to oldest: entering a, then b, saves {b}{a}. A negative slot means no
    // history, and the value becomes {}.
    for (int32_t step = 0; step < kHistorySize && int32_t(entries.Count()) < kSavedHistory && slot >= 0; ++step)
    {
        const String& entry = m_history[slot];
        if (!entry.IsEmpty())
            entries.PushBack(entry.Replace(String("{"), String("\\{")).Replace(String("}"), String("\\}")));
        slot = slot == 0 ? kHistorySize - 1 : slot - 1;
    }
    s_console_commands_history.SetString(String("{") + String::Join(String("}{"), entries) + "}");
}

void CConsole::LoadHistory()
{
    for (String& entry : m_history)
        entry = String();
    m_newestHistory = -1;
    m_browse = -1;
    String text = s_console_commands_history.GetString();
    if (text.IsEmpty())
        return;
    TDynArray<String> pieces;
    SplitString(text.Mid(1, text.Length() - 2), String("}{"), pieces);
    // The pieces run newest first; only the ring's worth of newest fit.
    int32_t count = std::min(int32_t(pieces.Count()), kHistorySize);
    // Filled from the oldest piece up, so {b}{a} puts a in slot 0 and b in slot 1 as the newest.
    for (int32_t i = count - 1; i >= 0; --i)
    {
        String entry = pieces[uint32_t(i)].Trim();
        if (entry.IsEmpty())
            continue;
        // Unescaped only after the split, or braces inside an entry could be taken for the border
        // between two.
        entry = entry.Replace(String("\\{"), String("{")).Replace(String("\\}"), String("}"));
        m_history[++m_newestHistory] = entry;
    }
}
