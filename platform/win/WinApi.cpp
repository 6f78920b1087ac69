/*
 * Routes the engine's window calls to whichever back-end is installed. Each call that needs the
 * back-end loads the shared pointer once, checks it for null and then forwards, turning the answer
 * into the BOOL, handle or number the caller expects. Work done here rather than in the back-end
 * is argument checking, the default window procedure, flag decoding and path resolving. Message
 * boxes and file opening have a substitute when no back-end is installed.
 */
#include "platform/win/WinApi.h"

#include "core/QNSys.h"
#include "platform/win/DesktopOpen.h"
#include "platform/win/MessageBoxFallback.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include <unistd.h>

namespace win
{

namespace
{

// The pointer is shared between threads, since message boxes may come from any of them. It does
// not own the back-end or keep it alive, so the owner must make sure no call is still running in
// it before destroying it.
std::atomic<WinBackend*> g_backend{nullptr};

WinBackend* Backend()
{
    return g_backend.load(std::memory_order_acquire);
}

} // namespace

WinBackend* InstallBackend(WinBackend* backend)
{
    // Release lets a thread that loads the new pointer see the back-end fully set up; acquire does
    // the same for the previous one handed back to the caller.
    return g_backend.exchange(backend, std::memory_order_acq_rel);
}

WinBackend* InstalledBackend()
{
    return Backend();
}

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    WinBackend* backend = Backend();
    return backend != nullptr && windowClass != nullptr ? backend->RegisterClass(*windowClass) : 0;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param)
{
    // Parent, menu, instance and param are not passed on, so a window procedure cannot count on
    // receiving them.
    WinBackend* backend = Backend();
    return backend != nullptr ? backend->CreateWindow(className, windowName, style, x, y, width, height, exStyle)
                           : nullptr;
}

BOOL DestroyWindow(HWND window)
{
    WinBackend* backend = Backend();
    return backend != nullptr && backend->DestroyWindow(window) ? TRUE : FALSE;
}

BOOL IsWindow(HWND window)
{
    WinBackend* backend = Backend();
    return backend != nullptr && backend->IsWindow(window) ? TRUE : FALSE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    WinBackend* backend = Backend();
    if (backend == nullptr || msg == nullptr)
        return FALSE;
    // Only the PM_REMOVE bit is looked at; without it the record stays in the queue.
    return backend->PeekMessage(*msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    WinBackend* backend = Backend();
    // This is -1 and not FALSE because 0 means WM_QUIT to a message loop. Callers must therefore
    // test for -1 as well; a loop that only tests for non-zero would keep spinning.
    if (backend == nullptr || msg == nullptr)
        return -1;
    return backend->GetMessage(*msg, window, filterMin, filterMax);
}

BOOL TranslateMessage(const MSG* msg)
{
    // The result only tells whether this is a key message; nothing is queued here.
    if (msg == nullptr)
        return FALSE;
    switch (msg->message)
    {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: return TRUE;
    default: return FALSE;
    }
}

LRESULT DispatchMessageA(const MSG* msg)
{
    WinBackend* backend = Backend();
    return backend != nullptr && msg != nullptr ? backend->DispatchMessage(*msg) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinBackend* backend = Backend();
    // A null window is allowed and posts a record without a window, while a non-null handle must
    // name a live window.
    if (backend == nullptr || (window != nullptr && !backend->IsWindow(window)))
        return FALSE;
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    backend->PostMessage(msg);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinBackend* backend = Backend();
    return backend != nullptr ? backend->SendMessage(window, message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode)
{
    // Without a back-end the exit code is dropped, as there is no queue to hold it.
    if (WinBackend* backend = Backend())
    {
        MSG msg;
        msg.message = WM_QUIT;
        msg.wParam = WPARAM(exitCode);
        backend->PostMessage(msg);
    }
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WinBackend* backend = Backend();
    // The handle is checked first because the WM_SETCURSOR case reads the window's fields
    // directly.
    if (backend == nullptr || !backend->IsWindow(window))
        return 0;
    switch (message)
    {
    case WM_CLOSE:
        backend->DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The whole of wParam is compared, so a sender must pass the bare SC_ value.
        switch (wParam)
        {
        // Posting WM_CLOSE instead of destroying the window lets its own procedure answer first,
        // for example to refuse; only if that message comes back here is the window destroyed.
        case SC_CLOSE: PostMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: backend->ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: backend->ShowWindow(window, SW_MAXIMIZE); break;
        case SC_RESTORE: backend->ShowWindow(window, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_SETCURSOR:
        if (window->classCursor != nullptr)
            backend->SetCursor(window->classCursor);
        return 0;
    default:
        return 0;
    }
}

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    WinBackend* backend = Backend();
    if (backend == nullptr || index != GWL_STYLE || !backend->IsWindow(window))
        return 0;
    // Read before the change, since SetWindowStyle may overwrite the field.
    const LONG previous = LONG(window->style);
    // Zero is kept for failure, so a previous style of 0 is reported as 1. A caller restoring the
    // style later must not take that 1 for real style bits.
    return backend->SetWindowStyle(window, DWORD(value)) ? (previous != 0 ? previous : 1) : 0;
}

BOOL SetWindowFullScreen(HWND window, BOOL fullScreen)
{
    WinBackend* backend = Backend();
    return backend != nullptr && backend->SetWindowFullScreen(window, fullScreen != FALSE) ? TRUE : FALSE;
}

BOOL IsWindowFullScreen(HWND window)
{
    WinBackend* backend = Backend();
    // The order of the tests matters: the window's field may be read only after IsWindow has
    // accepted the handle.
    return backend != nullptr && backend->IsWindow(window) && window->fullScreen ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
    WinBackend* backend = Backend();
    return backend != nullptr && backend->ShowWindow(window, command) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    WinBackend* backend = Backend();
    return backend != nullptr && backend->IsWindow(window) && window->minimised ? TRUE : FALSE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    WinBackend* backend = Backend();
    return backend != nullptr && rect != nullptr && backend->GetClientRect(window, *rect) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    WinBackend* backend = Backend();
    return backend != nullptr && rect != nullptr && backend->GetWindowRect(window, *rect) ? TRUE : FALSE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu)
{
    // The rectangle is left as it is, because window rectangles here have no frame to add.
    return rect != nullptr ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    WinBackend* backend = Backend();
    if (backend == nullptr || !backend->IsWindow(window))
        return FALSE;
    // The two flags are negative, so they are turned round into "do move" and "do resize". With
    // SWP_NOSIZE alone the window moves and its width and height arguments are marked as not to be
    // used. insertAfter has no effect.
    if (!backend->SetWindowPos(window, x, y, width, height, (flags & SWP_NOMOVE) == 0, (flags & SWP_NOSIZE) == 0))
        return FALSE;
    // Visibility changes only after the placement succeeded, and showing wins when both flags are
    // set. The result of ShowWindow does not affect the answer.
    if (flags & SWP_SHOWWINDOW)
        backend->ShowWindow(window, SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        backend->ShowWindow(window, SW_HIDE);
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
    WinBackend* backend = Backend();
    return backend != nullptr ? backend->WindowFromPoint(point) : nullptr;
}

int GetSystemMetrics(int index)
{
    WinBackend* backend = Backend();
    return backend != nullptr ? backend->GetSystemMetrics(index) : 0;
}

BOOL SystemParametersInfoA(UINT action, UINT param, void* data, UINT winIni)
{
    WinBackend* backend = Backend();
    // The action is tested before data is cast, since only SPI_GETWORKAREA promises that data
    // points to a RECT.
    if (action != SPI_GETWORKAREA || data == nullptr || backend == nullptr)
        return FALSE;
    return backend->GetWorkArea(*static_cast<RECT*>(data)) ? TRUE : FALSE;
}

HCURSOR CreateCursorFromPixels(int width, int height, int hotX, int hotY, const uint32_t* rgba)
{
    WinBackend* backend = Backend();
    return backend != nullptr ? backend->CreateCursor(width, height, hotX, hotY, rgba) : nullptr;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    WinBackend* backend = Backend();
    if (backend == nullptr || cursor == nullptr)
        return FALSE;
    // The back-end reports nothing back, so TRUE means only that a non-null handle was passed on.
    backend->DestroyCursor(cursor);
    return TRUE;
}

HICON CreateIconFromPixels(int width, int height, const uint32_t* rgba)
{
    WinBackend* backend = Backend();
    return backend != nullptr ? backend->CreateIcon(width, height, rgba) : nullptr;
}

BOOL DestroyIcon(HICON icon)
{
    WinBackend* backend = Backend();
    if (backend == nullptr || icon == nullptr)
        return FALSE;
    backend->DestroyIcon(icon);
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    WinBackend* backend = Backend();
    return backend != nullptr ? backend->SetCursor(cursor) : nullptr;
}

HCURSOR GetCursor()
{
    WinBackend* backend = Backend();
    return backend != nullptr ? backend->GetCursor() : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, int id)
{
    WinBackend* backend = Backend();
    // A non-null instance would mean a cursor from a program's own resources, which is refused.
    return backend != nullptr && instance == nullptr ? backend->CreateSystemCursor(id) : nullptr;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    WinBackend* backend = Backend();
    // A message must reach the user or the log even before start-up has installed a back-end, so
    // this case has its own path.
    if (backend == nullptr)
        return MessageBoxFallback::Report(text, caption, type);
    return backend->MessageBox(owner, text, caption, type);
}

SHORT GetAsyncKeyState(int vk)
{
    WinBackend* backend = Backend();
    return backend != nullptr ? backend->GetAsyncKeyState(vk) : 0;
}

HINSTANCE ShellExecuteA(HWND, const char* verb, const char* file, const char*, const char*, int)
{
    // The shell's convention is a number in the shape of a handle, with values above 32 meaning
    // success: 33 stands for handed on, 2 for every failure. It must not be used as a real handle.
    const auto answer = [](bool handed) { return reinterpret_cast<HINSTANCE>(intptr_t(handed ? 33 : 2)); };
    if (verb == nullptr || std::string_view(verb) != "open" || file == nullptr || *file == 0)
        return answer(false);
    std::string path = file;
    // Either separator at the start makes the path absolute. Otherwise the current folder goes in
    // front: docs/help.txt run from /opt/game becomes /opt/game/docs/help.txt.
    if (path[0] != '\\' && path[0] != '/')
    {
        char current[4096];
        if (getcwd(current, sizeof(current)) == nullptr)
            return answer(false);
        path = std::string(current) + "/" + path;
    }
    char resolved[4096];
    // Resolving comes before either opener, so both get the same finished path; one that cannot be
    // resolved into the buffer ends here with 2.
    if (!QNSys::ResolvePath(path.c_str(), resolved, sizeof(resolved)))
        return answer(false);
    WinBackend* backend = Backend();
    return answer(backend != nullptr ? backend->ShellOpen(resolved) : OpenWithDesktop(resolved));
}

bool GetClipboardText(std::u16string& text)
{
    WinBackend* backend = Backend();
    // A false result covers both a missing back-end and a back-end that could not deliver; without
    // a back-end, text is left untouched.
    return backend != nullptr && backend->GetClipboardText(text);
}

bool SetClipboardText(std::u16string_view text)
{
    WinBackend* backend = Backend();
    return backend != nullptr && backend->SetClipboardText(text);
}

} // namespace win
