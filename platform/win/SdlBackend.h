#pragma once

// The window layer's back-end on a user's machine: SDL2 windows, SDL events
// turned into message records (SdlEventTranslator), SDL's keyboard and mouse
// state, clipboard and message boxes.
//
// - Init starts SDL's video part. When no display can be opened, it starts
//   SDL's "offscreen" driver instead (windows with OpenGL contexts that
//   nobody sees, drawn by Mesa's software rasteriser), and when that fails
//   too, the "dummy" driver (no OpenGL). Both are headless: windows exist
//   without being seen, pushed events flow, and cursors cannot be made
//   (CreateCursor returns null).
// - Message boxes go to SDL, except under a headless driver, when
//   dialogs are disabled (MessageBoxFallback::SetDialogsDisabled), or when
//   SDL cannot show one: then
//   MessageBoxFallback answers at once.
// - Pumping happens only inside PeekMessage/GetMessage, on the main thread.
// - The frame belongs to the desktop: positions and sizes are those of the
//   client area, as SDL gives them.

#include "platform/win/SdlEventTranslator.h"
#include "platform/win/WinBackend.h"

#include <SDL2/SDL_thread.h>

#include <mutex>

namespace win
{

class SdlBackend : public WinBackend
{
public:
    SdlBackend();
    ~SdlBackend() override;

    // Starts SDL's video part (falling back to the offscreen, then the dummy
    // driver); false when even that fails, and every window call then fails
    // softly.
    bool Init();
    // The offscreen or dummy driver runs: nobody sees the windows.
    bool IsHeadless() const { return m_headless; }

    bool ShowWindow(HWND window, int command) override;
    bool GetClientRect(HWND window, RECT& rect) override;
    bool GetWindowRect(HWND window, RECT& rect) override;
    HWND WindowFromPoint(POINT point) override;
    bool SetWindowPos(HWND window, int x, int y, int width, int height, bool move, bool size) override;
    bool SetWindowStyle(HWND window, DWORD style) override;
    bool SetWindowFullScreen(HWND window, bool fullScreen) override;
    HCURSOR CreateCursor(int width, int height, int hotX, int hotY, const uint32_t* rgba) override;
    HICON CreateIcon(int width, int height, const uint32_t* rgba) override;
    HCURSOR CreateSystemCursor(int id) override;
    int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    SHORT GetAsyncKeyState(int vk) override;
    int GetSystemMetrics(int index) override;
    bool GetWorkArea(RECT& rect) override;
    bool GetClipboardText(std::u16string& text) override;
    bool SetClipboardText(std::u16string_view text) override;

protected:
    void PumpEvents() override;
    bool WaitForEvents() override;
    bool CreateNativeWindow(WindowRecord& window) override;
    void DestroyNativeWindow(WindowRecord& window) override;
    void SetNativeCursor(CursorRecord* cursor) override;
    void DestroyNativeCursor(CursorRecord& cursor) override;
    void DestroyNativeIcon(IconRecord& icon) override;

private:
    // The window an SDL event concerns: by its window id, else the window
    // with keyboard focus, else the main window.
    WindowRecord* WindowOf(const SDL_Event& event) const;
    void UpdateWindowState(WindowRecord& window, const SDL_Event& event);

    bool m_started = false;
    bool m_headless = false;
    // The thread that started SDL (set by Init).
    SDL_threadID m_mainThread = 0;
    // The window whose frame GetWorkArea has waited for (SDL window id);
    // it waits at most FrameWaitMs, once per window.
    static constexpr uint32_t FrameWaitMs = 300;
    uint32_t m_frameAwaited = 0;
    SdlEventTranslator m_translator;
    std::vector<MSG> m_translated;
    std::mutex m_messageBoxLock;
};

} // namespace win
