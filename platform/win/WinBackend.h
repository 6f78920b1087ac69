#pragma once

// The window layer's back-end: one object owns the window classes, the
// windows, the message queue and everything the user-interface calls of
// WinApi.h reach. Two back-ends derive from it: SdlBackend (a user's machine,
// or SDL's dummy driver without a display) and ScriptedBackend (tests: records
// in, a log of calls out, never blocking).
//
// Rules:
// - The base keeps the parts both share: classes, the window list, the queue
//   (first in, first out; WM_QUIT is just another record), dispatch to the
//   window procedure, and the creation and destruction protocol (WM_CREATE
//   and WM_GETMINMAXINFO sent during creation, WM_DESTROY before the window
//   goes). A derived back-end adds the native window and the device state.
// - A handle the back-end does not know (never made, or destroyed) is refused
//   with the call's failure value; nothing is followed through it.
// - Every call is for the main thread, except MessageBox, which any thread may
//   call.
// - The back-end must outlive its windows' use; destroying it destroys the
//   windows it still has (sending WM_DESTROY).

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace win
{

struct WindowRecord
{
    WNDPROC procedure = nullptr;
    HCURSOR classCursor = nullptr;
    HICON icon = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    // Covers its display without a frame (SetWindowFullScreen).
    bool fullScreen = false;
    // Client area: origin on the screen and size. The frame belongs to the
    // desktop and is not counted (see AdjustWindowRect).
    POINT origin;
    int width = 0;
    int height = 0;
    bool visible = false;
    bool minimised = false;
    bool maximised = false;
    // WM_DESTROY has been sent; a nested DestroyWindow does nothing more.
    bool destroying = false;
    // The back-end's own window (an SDL_Window for SdlBackend) and its id.
    void* native = nullptr;
    uint32_t nativeId = 0;
};

struct IconRecord
{
    void* native = nullptr;
    int width = 0;
    int height = 0;
};

struct CursorRecord
{
    void* native = nullptr;
    int width = 0;
    int height = 0;
};

class WinBackend
{
public:
    WinBackend();
    virtual ~WinBackend();
    WinBackend(const WinBackend&) = delete;
    WinBackend& operator=(const WinBackend&) = delete;

    // Classes and windows.
    ATOM RegisterClass(const WNDCLASSA& windowClass);
    HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width, int height,
                      DWORD exStyle = 0);
    bool DestroyWindow(HWND window);
    bool IsWindow(HWND window) const;
    // The first window still alive, or null: the target of device messages.
    HWND MainWindow() const;

    // The queue.
    bool PeekMessage(MSG& msg, HWND filter, UINT first, UINT last, bool remove);
    // -1 when nothing will come (the scripted back-end with an empty queue),
    // 0 for WM_QUIT, else 1.
    int GetMessage(MSG& msg, HWND filter, UINT first, UINT last);
    LRESULT DispatchMessage(const MSG& msg);
    // Sends a message straight to the window procedure; 0 for an unknown window.
    LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void PostMessage(const MSG& msg);
    size_t QueuedMessages() const { return m_queue.size(); }

    // Window state. Rectangles are in screen pixels; the frame is not counted.
    virtual bool ShowWindow(HWND window, int command) = 0;
    virtual bool GetClientRect(HWND window, RECT& rect);
    virtual bool GetWindowRect(HWND window, RECT& rect);
    virtual HWND WindowFromPoint(POINT point) = 0;
    virtual bool SetWindowPos(HWND window, int x, int y, int width, int height, bool move, bool size) = 0;
    // A new style for an existing window (frame and resizing follow it).
    virtual bool SetWindowStyle(HWND window, DWORD style);
    // Makes the window cover its display without a frame, or gives it back
    // its own size and frame.
    virtual bool SetWindowFullScreen(HWND window, bool fullScreen);

    // Cursors and icons from 32-bit RGBA pixels, rows top down. Null when the
    // back-end cannot make one (SDL's dummy driver has no cursors); callers
    // carry on without it.
    virtual HCURSOR CreateCursor(int width, int height, int hotX, int hotY, const uint32_t* rgba) = 0;
    virtual HICON CreateIcon(int width, int height, const uint32_t* rgba) = 0;
    // One of the system's own cursors (IDC_ARROW, IDC_SIZENS, IDC_SIZEWE,
    // IDC_SIZENWSE, IDC_SIZENESW); null for another id or when the back-end
    // has none (SDL's dummy driver). Each call makes a new handle.
    virtual HCURSOR CreateSystemCursor(int id) = 0;
    void DestroyCursor(HCURSOR cursor);
    void DestroyIcon(HICON icon);
    // Installs the cursor (null: keeps the current image) and returns the
    // previous one.
    HCURSOR SetCursor(HCURSOR cursor);
    // The cursor installed last; null before any.
    HCURSOR GetCursor() const { return m_cursor; }

    // Message box: returns the button chosen (IDOK ...). Any thread.
    virtual int MessageBox(HWND owner, const char* text, const char* caption, UINT type) = 0;

    // High bit (0x8000) set while the key or button of the virtual key is down.
    virtual SHORT GetAsyncKeyState(int vk) = 0;
    virtual int GetSystemMetrics(int index) = 0;
    // The desktop's work area for client rectangles (see
    // SystemParametersInfoA); false where there is no desktop.
    virtual bool GetWorkArea(RECT& rect) { return false; }

    virtual bool GetClipboardText(std::u16string& text) = 0;
    virtual bool SetClipboardText(std::u16string_view text) = 0;

    // Hands a file (an absolute path on disk) to the desktop's program for
    // it; false when it could not be started. By default OpenWithDesktop.
    virtual bool ShellOpen(const std::string& path);

protected:
    // Moves waiting device events into the queue (none for a scripted queue).
    virtual void PumpEvents() {}
    // Waits a little for device events; false when nothing can ever come.
    virtual bool WaitForEvents() { return false; }
    // Creates the native part of a window; false refuses the creation.
    virtual bool CreateNativeWindow(WindowRecord& window) = 0;
    virtual void DestroyNativeWindow(WindowRecord& window) = 0;
    virtual void SetNativeCursor(CursorRecord* cursor) = 0;
    virtual void DestroyNativeCursor(CursorRecord& cursor) = 0;
    virtual void DestroyNativeIcon(IconRecord& icon) = 0;

    HCURSOR AdoptCursor(std::unique_ptr<CursorRecord> cursor);
    HICON AdoptIcon(std::unique_ptr<IconRecord> icon);
    WindowRecord* FindNative(uint32_t nativeId) const;
    const std::vector<std::unique_ptr<WindowRecord>>& Windows() const { return m_windows; }
    // Destroys every window; derived destructors call it while their native
    // parts can still be released.
    void DestroyAllWindows();

private:
    struct ClassRecord
    {
        std::string name;
        WNDCLASSA data;
    };

    bool Matches(const MSG& msg, HWND filter, UINT first, UINT last) const;

    std::vector<ClassRecord> m_classes;
    std::vector<std::unique_ptr<WindowRecord>> m_windows;
    std::vector<std::unique_ptr<CursorRecord>> m_cursors;
    std::vector<std::unique_ptr<IconRecord>> m_icons;
    std::deque<MSG> m_queue;
    HCURSOR m_cursor = nullptr;
};

} // namespace win
