/*
 * Stands in for the desktop by changing window records and plain fields directly and writing a log
 * line for calls a test may want to check. Windows, cursors and icons are records of the base
 * class with no native object behind them. Push feeds the base class's message queue, while the
 * setters prepare what the query calls answer. Log writes go through Record, whose lock lets
 * MessageBox run on another thread.
 */
#include "platform/win/ScriptedBackend.h"

#include "platform/win/MessageBoxFallback.h"
#include "platform/win/Utf16Text.h"
#include "platform/win/WinConstants.h"

#include <cstdio>
#include <string>

namespace win
{

ScriptedBackend::ScriptedBackend() = default;

// Has to happen here: once this destructor has ended, virtual calls no longer reach this class's
// DestroyNativeWindow, and m_log, which it writes to, is gone.
ScriptedBackend::~ScriptedBackend()
{
    DestroyAllWindows();
}

void ScriptedBackend::Record(std::string line)
{
    std::lock_guard<std::mutex> guard(m_logLock);
    m_log.push_back(std::move(line));
}

void ScriptedBackend::ClearLog()
{
    std::lock_guard<std::mutex> guard(m_logLock);
    m_log.clear();
}

void ScriptedBackend::Push(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    PostMessage(msg);
}

// Keys outside 0 to 255 are ignored here and read as up in GetAsyncKeyState.
void ScriptedBackend::SetKeyDown(int vk, bool down)
{
    if (vk >= 0 && vk < int(m_keys.size()))
        m_keys[size_t(vk)] = down;
}

// Right and bottom are exclusive: {100, 50, 740, 530} gives origin (100, 50) and size 640 x 480.
// Nothing is logged, since this plays the user's or system's part and not a call of the code under
// test.
void ScriptedBackend::SetWindowRect(HWND window, const RECT& rect)
{
    if (!IsWindow(window))
        return;
    window->origin = POINT{rect.left, rect.top};
    window->width = rect.right - rect.left;
    window->height = rect.bottom - rect.top;
}

bool ScriptedBackend::CreateNativeWindow(WindowRecord& window)
{
    Record("CreateWindow " + window.title + " " + std::to_string(window.origin.x) + " " +
                    std::to_string(window.origin.y) + " " + std::to_string(window.width) + " " +
                    std::to_string(window.height));
    return true;
}

void ScriptedBackend::DestroyNativeWindow(WindowRecord& window)
{
    Record("DestroyWindow " + window.title);
}

// Returns whether the window was visible before the command, not whether the command worked. An
// unknown window gives false and no log line.
bool ScriptedBackend::ShowWindow(HWND window, int command)
{
    if (!IsWindow(window))
        return false;
    Record("ShowWindow " + window->title + " " + std::to_string(command));
    bool wasVisible = window->visible;
    // Hiding leaves the minimised and maximised flags alone, and minimising leaves maximised
    // alone. So maximise followed by minimise has both set, until SW_RESTORE clears them together.
    switch (command)
    {
    case SW_HIDE: window->visible = false; break;
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
    case SW_SHOWMINIMIZED: window->visible = true; window->minimised = true; break;
    case SW_MAXIMIZE: window->visible = true; window->minimised = false; window->maximised = true; break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: window->visible = true; window->minimised = false; window->maximised = false; break;
    default: window->visible = true; break;
    }
    return wasVisible;
}

// Returns the first match in the order of Windows(); there is no stacking order. Left and top
// edges are inside, right and bottom outside: with origin x 100 and width 200, x from 100 to 299
// hits.
HWND ScriptedBackend::WindowFromPoint(POINT point)
{
    for (const auto& window : Windows())
    {
        if (!window->visible || window->minimised)
            continue;
        if (point.x >= window->origin.x && point.x < window->origin.x + window->width && point.y >= window->origin.y &&
            point.y < window->origin.y + window->height)
            return window.get();
    }
    return nullptr;
}

bool ScriptedBackend::SetWindowPos(HWND window, int x, int y, int width, int height, bool move, bool size)
{
    if (!IsWindow(window))
        return false;
    if (move)
        window->origin = POINT{x, y};
    if (size)
    {
        window->width = width;
        window->height = height;
    }
    // Logs the resulting rectangle, so a call that only moves still shows the size the window
    // kept.
    Record("SetWindowPos " + window->title + " " + std::to_string(window->origin.x) + " " +
                    std::to_string(window->origin.y) + " " + std::to_string(window->width) + " " +
                    std::to_string(window->height));
    return true;
}

// The base class updates the record and decides whether the call counts; a refused call leaves no
// log line. The style is written as eight hex digits, so 0x40000 reads "00040000".
bool ScriptedBackend::SetWindowStyle(HWND window, DWORD style)
{
    if (!WinBackend::SetWindowStyle(window, style))
        return false;
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%08X", style);
    Record("SetWindowStyle " + window->title + " " + hex);
    return true;
}

bool ScriptedBackend::SetWindowFullScreen(HWND window, bool fullScreen)
{
    if (!WinBackend::SetWindowFullScreen(window, fullScreen))
        return false;
    Record("SetWindowFullScreen " + window->title + (fullScreen ? " 1" : " 0"));
    return true;
}

// Refuses the same bad sizes and null pixels as the SDL back-end, so such mistakes show up in
// tests too. The pixels and the hot spot are not kept.
HCURSOR ScriptedBackend::CreateCursor(int width, int height, int hotX, int hotY, const uint32_t* rgba)
{
    if (width <= 0 || height <= 0 || rgba == nullptr)
        return nullptr;
    auto cursor = std::make_unique<CursorRecord>();
    cursor->width = width;
    cursor->height = height;
    return AdoptCursor(std::move(cursor));
}

HCURSOR ScriptedBackend::CreateSystemCursor(int id)
{
    const char* name = id == IDC_ARROW      ? "IDC_ARROW"
                       : id == IDC_SIZENS   ? "IDC_SIZENS"
                       : id == IDC_SIZEWE   ? "IDC_SIZEWE"
                       : id == IDC_SIZENWSE ? "IDC_SIZENWSE"
                       : id == IDC_SIZENESW ? "IDC_SIZENESW"
                                            : nullptr;
    if (name == nullptr)
        return nullptr;
    Record(std::string("LoadCursor ") + name);
    return AdoptCursor(std::make_unique<CursorRecord>());
}

HICON ScriptedBackend::CreateIcon(int width, int height, const uint32_t* rgba)
{
    if (width <= 0 || height <= 0 || rgba == nullptr)
        return nullptr;
    auto icon = std::make_unique<IconRecord>();
    icon->width = width;
    icon->height = height;
    return AdoptIcon(std::move(icon));
}

// A null cursor is not logged, so the log shows only real cursors being set.
void ScriptedBackend::SetNativeCursor(CursorRecord* cursor)
{
    if (cursor != nullptr)
        Record("SetCursor");
}

// Null texts are logged as empty and the type in decimal: caption "Save", null text and type 4
// give "MessageBox Save||4". The line is recorded before the fallback answers.
int ScriptedBackend::MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    Record(std::string("MessageBox ") + (caption ? caption : "") + "|" + (text ? text : "") + "|" +
                    std::to_string(type));
    return MessageBoxFallback::Report(text, caption, type);
}

// The top bit means the key is down, which also makes the SHORT negative. No other bit is ever
// set.
SHORT ScriptedBackend::GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk >= int(m_keys.size()))
        return 0;
    return m_keys[size_t(vk)] ? SHORT(0x8000) : SHORT(0);
}

int ScriptedBackend::GetSystemMetrics(int index)
{
    return index == SM_SWAPBUTTON && m_swapped ? 1 : 0;
}

void ScriptedBackend::SetWorkArea(const RECT& rect)
{
    m_workArea = rect;
    m_hasWorkArea = true;
}

// Leaves rect untouched when it returns false.
bool ScriptedBackend::GetWorkArea(RECT& rect)
{
    if (m_hasWorkArea)
        rect = m_workArea;
    return m_hasWorkArea;
}

// Fails until a text has been set; afterwards even an empty text counts as present.
bool ScriptedBackend::GetClipboardText(std::u16string& text)
{
    if (!m_hasClipboard)
        return false;
    text = m_clipboard;
    return true;
}

bool ScriptedBackend::SetClipboardText(std::u16string_view text)
{
    m_clipboard.assign(text);
    m_hasClipboard = true;
    Record("SetClipboardText " + Utf16Text::ToUtf8(text));
    return true;
}

bool ScriptedBackend::ShellOpen(const std::string& path)
{
    Record("ShellOpen " + path);
    return true;
}

} // namespace win
