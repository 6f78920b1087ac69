/*
 * Keeps the shared state of the window layer (classes, windows, cursors, icons and one message
 * queue) and leaves the native work to virtual hooks. A class must be registered before
 * CreateWindow can copy its procedure, cursor and icon into a new window record. Messages reach
 * that procedure either directly, through SendMessage and the creation and destruction steps, or
 * from the queue by way of GetMessage or PeekMessage and then DispatchMessage. Handles are raw
 * pointers to records owned by the lists here, so they are checked by comparing addresses before
 * being followed.
 */
#include "platform/win/WinBackend.h"

#include "platform/win/WinConstants.h"

#include <algorithm>
#include <cstring>

namespace win
{

WinBackend::WinBackend() = default;

// Sends no WM_DESTROY: the derived part is already gone here, so the pure virtual hooks that
// DestroyAllWindows needs can no longer be called.
WinBackend::~WinBackend() = default;

void WinBackend::DestroyAllWindows()
{
    // DestroyWindow removes the record from the list, which is what ends this loop; the newest
    // window goes first.
    while (!m_windows.empty())
        DestroyWindow(m_windows.back().get());
    for (auto& cursor : m_cursors)
        DestroyNativeCursor(*cursor);
    m_cursors.clear();
    for (auto& icon : m_icons)
        DestroyNativeIcon(*icon);
    m_icons.clear();
    m_cursor = nullptr;
}

ATOM WinBackend::RegisterClass(const WNDCLASSA& windowClass)
{
    if (windowClass.lpszClassName == nullptr || windowClass.lpfnWndProc == nullptr)
        return 0;
    for (const ClassRecord& existing : m_classes)
        if (existing.name == windowClass.lpszClassName)
            return 0;
    ClassRecord record;
    record.name = windowClass.lpszClassName;
    record.data = windowClass;
    // The caller's pointer may not outlive this call, so only the copy in record.name is kept.
    record.data.lpszClassName = nullptr;
    m_classes.push_back(record);
    // The new count serves as a 1-based atom: the first class gets 1, leaving 0 free to mean
    // failure.
    return ATOM(m_classes.size());
}

HWND WinBackend::CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width,
                              int height, DWORD exStyle)
{
    if (className == nullptr)
        return nullptr;
    const ClassRecord* windowClass = nullptr;
    for (const ClassRecord& record : m_classes)
        if (record.name == className)
            windowClass = &record;
    if (windowClass == nullptr)
        return nullptr;

    auto window = std::make_unique<WindowRecord>();
    window->procedure = windowClass->data.lpfnWndProc;
    window->classCursor = windowClass->data.hCursor;
    window->icon = windowClass->data.hIcon;
    window->title = title != nullptr ? title : "";
    window->style = style;
    window->exStyle = exStyle;
    window->origin.x = x == CW_USEDEFAULT ? 0 : x;
    window->origin.y = y == CW_USEDEFAULT ? 0 : y;
    // A default width becomes 640, and a width of 0 or less becomes 1, so the client area is never
    // empty.
    window->width = std::max(width == CW_USEDEFAULT ? 640 : width, 1);
    window->height = std::max(height == CW_USEDEFAULT ? 480 : height, 1);

    // The procedure may raise the minimum size before the window exists.
    MINMAXINFO limits;
    // The raw handle is taken before the move empties the pointer; the record itself stays put
    // when the vector grows.
    HWND handle = window.get();
    m_windows.push_back(std::move(window));
    handle->procedure(handle, WM_GETMINMAXINFO, 0, LPARAM(&limits));
    // The limits start at zero, so a procedure that ignores the message changes nothing. With a
    // requested width of 320 and a minimum of 640, the window becomes 640 wide.
    handle->width = std::max<int>(handle->width, limits.ptMinTrackSize.x);
    handle->height = std::max<int>(handle->height, limits.ptMinTrackSize.y);

    if (!CreateNativeWindow(*handle))
    {
        // The procedure gets no WM_DESTROY here, since it never saw WM_CREATE.
        std::erase_if(m_windows, [&](const auto& w) { return w.get() == handle; });
        return nullptr;
    }
    if (handle->procedure(handle, WM_CREATE, 0, 0) == -1)
    {
        // The native window exists by now, so this takes the full path, WM_DESTROY included.
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

bool WinBackend::DestroyWindow(HWND window)
{
    auto it = std::find_if(m_windows.begin(), m_windows.end(), [&](const auto& w) { return w.get() == window; });
    if (it == m_windows.end())
        return false;
    if (window->destroying)
        return true;
    // Set before the call below, because the procedure may call DestroyWindow on the same window
    // again.
    window->destroying = true;
    window->procedure(window, WM_DESTROY, 0, 0);
    // The procedure may have created or destroyed other windows, which invalidates the earlier
    // iterator.
    it = std::find_if(m_windows.begin(), m_windows.end(), [&](const auto& w) { return w.get() == window; });
    DestroyNativeWindow(*window);
    // Runs after WM_DESTROY so that messages posted by that handler go too. Records for other
    // windows or with a null hwnd, such as a posted quit, stay.
    std::erase_if(m_queue, [&](const MSG& msg) { return msg.hwnd == window; });
    m_windows.erase(it);
    return true;
}

bool WinBackend::IsWindow(HWND window) const
{
    if (window == nullptr)
        return false;
    return std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& w) { return w.get() == window; });
}

HWND WinBackend::MainWindow() const
{
    return m_windows.empty() ? nullptr : m_windows.front().get();
}

WindowRecord* WinBackend::FindNative(uint32_t nativeId) const
{
    for (const auto& window : m_windows)
        if (window->nativeId == nativeId)
            return window.get();
    return nullptr;
}

bool WinBackend::Matches(const MSG& msg, HWND filter, UINT first, UINT last) const
{
    if (filter != nullptr && msg.hwnd != filter)
        return false;
    // Zero for both bounds means no range; otherwise both ends are included.
    if (first == 0 && last == 0)
        return true;
    return msg.message >= first && msg.message <= last;
}

bool WinBackend::PeekMessage(MSG& msg, HWND filter, UINT first, UINT last, bool remove)
{
    // Device events join the queue before the search, behind whatever was already posted.
    PumpEvents();
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
    {
        if (!Matches(*it, filter, first, last))
            continue;
        msg = *it;
        // Erasing from the middle keeps the skipped messages in order; msg already holds its copy.
        if (remove)
            m_queue.erase(it);
        return true;
    }
    return false;
}

int WinBackend::GetMessage(MSG& msg, HWND filter, UINT first, UINT last)
{
    for (;;)
    {
        if (PeekMessage(msg, filter, first, last, true))
            return msg.message == WM_QUIT ? 0 : 1;
        // A true result promises no matching message, so the loop simply looks again.
        if (!WaitForEvents())
        {
            msg = MSG();
            return -1;
        }
    }
}

LRESULT WinBackend::DispatchMessage(const MSG& msg)
{
    // Also covers records with a null hwnd, which have no procedure to go to.
    if (!IsWindow(msg.hwnd))
        return 0;
    return msg.hwnd->procedure(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

LRESULT WinBackend::SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(window))
        return 0;
    return window->procedure(window, message, wParam, lParam);
}

void WinBackend::PostMessage(const MSG& msg)
{
    m_queue.push_back(msg);
}

bool WinBackend::GetClientRect(HWND window, RECT& rect)
{
    if (!IsWindow(window))
        return false;
    rect = RECT{0, 0, window->width, window->height};
    return true;
}

bool WinBackend::GetWindowRect(HWND window, RECT& rect)
{
    if (!IsWindow(window))
        return false;
    // Right and bottom are exclusive: origin (100, 50) with size 640 by 480 gives 100, 50, 740,
    // 530.
    rect = RECT{window->origin.x, window->origin.y, window->origin.x + window->width, window->origin.y + window->height};
    return true;
}

HCURSOR WinBackend::AdoptCursor(std::unique_ptr<CursorRecord> cursor)
{
    m_cursors.push_back(std::move(cursor));
    return m_cursors.back().get();
}

HICON WinBackend::AdoptIcon(std::unique_ptr<IconRecord> icon)
{
    m_icons.push_back(std::move(icon));
    return m_icons.back().get();
}

void WinBackend::DestroyCursor(HCURSOR cursor)
{
    auto it = std::find_if(m_cursors.begin(), m_cursors.end(), [&](const auto& c) { return c.get() == cursor; });
    if (it == m_cursors.end())
        return;
    // The cursor in use is uninstalled first, so that neither the native side nor m_cursor keeps a
    // destroyed record.
    if (m_cursor == cursor)
    {
        SetNativeCursor(nullptr);
        m_cursor = nullptr;
    }
    DestroyNativeCursor(**it);
    m_cursors.erase(it);
}

void WinBackend::DestroyIcon(HICON icon)
{
    auto it = std::find_if(m_icons.begin(), m_icons.end(), [&](const auto& i) { return i.get() == icon; });
    if (it == m_icons.end())
        return;
    // Windows still showing this icon drop it before the record is freed.
    for (const auto& window : m_windows)
        if (window->icon == icon)
            window->icon = nullptr;
    DestroyNativeIcon(**it);
    m_icons.erase(it);
}

HCURSOR WinBackend::SetCursor(HCURSOR cursor)
{
    HCURSOR previous = m_cursor;
    if (cursor == nullptr)
        return previous;
    bool known = std::any_of(m_cursors.begin(), m_cursors.end(), [&](const auto& c) { return c.get() == cursor; });
    // An unknown handle is refused and the current one needs no native call; both return the
    // cursor that stays installed.
    if (!known || cursor == previous)
        return previous;
    m_cursor = cursor;
    SetNativeCursor(cursor);
    return previous;
}

bool WinBackend::SetWindowStyle(HWND window, DWORD style)
{
    if (!IsWindow(window))
        return false;
    // Only the record changes here; a back-end that must alter its native window overrides this.
    window->style = style;
    return true;
}

bool WinBackend::SetWindowFullScreen(HWND window, bool fullScreen)
{
    if (!IsWindow(window))
        return false;
    // Origin and size are left as they were.
    window->fullScreen = fullScreen;
    return true;
}

} // namespace win
