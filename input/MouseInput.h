#pragma once
// CMouseInput: the one mouse object. It owns the desktop side of the mouse
// (raw-input registration, confining and hiding the cursor while the game
// window is active) and turns motion into ESET_MOUSE records: relative
// motion in mouse-look mode ("captured"), else the cursor position in the
// client area, scaled to the back buffer in full screen. It keeps the
// pad-active flag that hides the free cursor while the pad is used.
// Buttons and the wheel are key events of the window procedure, not this.
//
// Main thread only (the thread that made the object), except SetCaptured
// and IsCaptured, which any thread may call: off the main thread the mode
// changes at once, and what follows from it (the cursor's confinement and
// visibility, the player's input held for a frame) is handed to the main
// thread's next Update (a level's load steps lock or free the cursor from
// the loading thread). The window is set with SetWindow (null: every cursor
// call still goes to the device layer, the rectangles stay empty).

#include "input/InputServices.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class CMouseInput
{
public:
    CMouseInput() = default;
    CMouseInput(const CMouseInput&) = delete;
    CMouseInput& operator=(const CMouseInput&) = delete;

    void SetServices(const SInputServices& services) { m_services = services.Resolved(); }
    // The game window; a new one has its rectangles read at once, as the
    // window may have settled its place before the mouse knew it (the
    // renderer fits it to the desktop while it starts), and no later move
    // would read them.
    void SetWindow(win::HWND window);

    void RegisterRawInput();
    // Applies a capture change handed over from another thread, then
    // applies or releases the cursor state to follow want-capture.
    void Update();
    // A raw-input packet handle, or 0 to read the cursor.
    void OnMouseInput(win::LPARAM rawInput);
    void SetWantCapture(bool want);
    // Mouse-look mode; without force nothing happens when it does not
    // change. A change holds the player's input for one frame. Any thread:
    // off the main thread the mode changes at once and the cursor follows
    // at the main thread's next Update (or at its own next change, which
    // applies the mode as it then stands).
    void SetCaptured(bool captured, bool force);
    bool IsCaptured() const { return m_captured.load(); }
    void SetCursorHidden(bool hidden);
    bool IsPadActive() const { return m_padActive; }
    void UpdateWindowRect();
    void NotifyActivity(bool) {}

private:
    // The input hold and the cursor state of a mode change (main thread).
    void ApplyChange();
    void Apply();
    void Release();
    void HideCursor();
    void ShowCursor();

    SInputServices m_services = SInputServices().Resolved();
    win::HWND m_window = nullptr;
    int32_t m_centreX = 0;
    int32_t m_centreY = 0;
    std::atomic<bool> m_captured{false};
    win::RECT m_windowRect;
    win::RECT m_clientRect;
    int32_t m_prevDx = 0;
    int32_t m_prevDy = 0;
    std::vector<uint8_t> m_rawBuffer;
    bool m_wantCapture = false;
    bool m_captureApplied = false;
    bool m_padActive = false;
    const std::thread::id m_mainThread = std::this_thread::get_id();
    // A mode change made off the main thread waits for it.
    std::atomic<bool> m_changePending{false};
};
