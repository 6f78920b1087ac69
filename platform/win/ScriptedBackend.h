#pragma once

// The window layer's back-end for tests: nothing is shown and nothing blocks.
// A test queues message records (Push), runs the code under test and reads the
// log of the calls that reached the back-end (Log). Key states, the button
// swap, the clipboard and the window rectangles are plain fields the test
// sets; message boxes print to standard error and give the fixed answer of
// MessageBoxFallback. GetMessage on an empty queue returns -1 at once.
// Main thread only, like the windows it fakes, except MessageBox.
//
// Log lines, one per call, in call order:
//   "CreateWindow <title> <x> <y> <width> <height>", "DestroyWindow <title>",
//   "ShowWindow <title> <command>", "SetWindowPos <title> <x> <y> <w> <h>",
//   "SetWindowStyle <title> <style, hex>", "SetWindowFullScreen <title> <0|1>",
//   "SetCursor", "LoadCursor <IDC_SIZENS|IDC_SIZEWE|...>", "MessageBox <caption>|<text>|<type>",
//   "SetClipboardText <utf-8 text>", "ShellOpen <path>" (nothing is started).

#include "platform/win/WinBackend.h"

#include <array>
#include <mutex>

namespace win
{

class ScriptedBackend : public WinBackend
{
public:
    ScriptedBackend();
    ~ScriptedBackend() override;

    // Appends a record to the queue as if the system had posted it.
    void Push(const MSG& msg) { PostMessage(msg); }
    void Push(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The log; read it while no other thread calls MessageBox.
    const std::vector<std::string>& Log() const { return m_log; }
    void ClearLog();

    // Key table of GetAsyncKeyState, by virtual key (0-255).
    void SetKeyDown(int vk, bool down);
    void SetButtonsSwapped(bool swapped) { m_swapped = swapped; }
    // Moves a window's client area on the screen (no messages are sent).
    void SetWindowRect(HWND window, const RECT& rect);
    // The desktop's work area; until set there is no desktop.
    void SetWorkArea(const RECT& rect);

    bool ShowWindow(HWND window, int command) override;
    HWND WindowFromPoint(POINT point) override;
    bool SetWindowPos(HWND window, int x, int y, int width, int height, bool move, bool size) override;
    bool SetWindowStyle(HWND window, DWORD style) override;
    bool SetWindowFullScreen(HWND window, bool fullScreen) override;
    HCURSOR CreateCursor(int width, int height, int hotX, int hotY, const uint32_t* rgba) override;
    HICON CreateIcon(int width, int height, const uint32_t* rgba) override;
    // Logs "LoadCursor <IDC name>" and answers a handle for the five known
    // ids (null, unlogged, for another).
    HCURSOR CreateSystemCursor(int id) override;
    int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    SHORT GetAsyncKeyState(int vk) override;
    int GetSystemMetrics(int index) override;
    bool GetWorkArea(RECT& rect) override;
    bool GetClipboardText(std::u16string& text) override;
    bool SetClipboardText(std::u16string_view text) override;
    bool ShellOpen(const std::string& path) override;

protected:
    bool CreateNativeWindow(WindowRecord& window) override;
    void DestroyNativeWindow(WindowRecord& window) override;
    void SetNativeCursor(CursorRecord* cursor) override;
    void DestroyNativeCursor(CursorRecord&) override {}
    void DestroyNativeIcon(IconRecord&) override {}

private:
    void Record(std::string line);

    std::mutex m_logLock;
    std::vector<std::string> m_log;
    std::array<bool, 256> m_keys{};
    bool m_swapped = false;
    RECT m_workArea;
    bool m_hasWorkArea = false;
    std::u16string m_clipboard;
    bool m_hasClipboard = false;
};

} // namespace win
