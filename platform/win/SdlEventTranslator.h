#pragma once

// Turns SDL events into the window layer's message records.
//
// - Keys: WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while Alt is held without Ctrl, and
//   for F10) with the virtual key in wParam and, in lParam, repeat count 1,
//   the set-1 scan code in bits 16-23, the extended bit 24, Alt in bit 29, the
//   previous state in bit 30 (set for auto-repeats and releases) and the
//   transition in bit 31. Keys the key table does not list give nothing.
// - Characters: WM_CHAR with one UTF-16 unit each (a surrogate pair gives two
//   records) from SDL's text input. SDL's text carries no control characters,
//   so key-downs and their repeats add them here: backspace 8, tab 9, enter 13
//   and escape 27 when neither Ctrl nor Alt is held, and Ctrl+letter (by the
//   layout's letter) as 1 to 26. Text that arrives while Ctrl is held without
//   Alt is dropped, so Ctrl+letter never types the letter (AltGr, which is
//   Ctrl+Alt, still types).
// - Mouse: WM_SETCURSOR (wParam the window, lParam HTCLIENT and WM_MOUSEMOVE)
//   before each WM_MOUSEMOVE, so the window can keep its cursor; WM_MOUSEMOVE
//   and, for a motion that moved, a WM_INPUT raw packet of the relative
//   motion (whether the mouse is captured or free, as a registered raw
//   mouse gives it); the button messages with client coordinates in
//   lParam and the MK_* state after the event in wParam; one WM_MOUSEWHEEL per
//   SDL wheel event whose vertical step is not 0, with the step times
//   WHEEL_DELTA in the high word of wParam and the cursor's screen point in
//   lParam.
// - Window: focus and minimising give WM_ACTIVATE (low word active, high word
//   minimised); minimising also WM_SIZE SIZE_MINIMIZED; the close button
//   WM_CLOSE; SDL_QUIT gives WM_QUIT; a game controller added or removed gives
//   WM_DEVICECHANGE with DBT_DEVNODES_CHANGED.
// - Size and move: SDL has no modal size/move loop, so resizes by the user,
//   moves and the restore from minimised open one WM_ENTERSIZEMOVE, carry
//   WM_SIZE/WM_MOVE records, and the loop is closed with WM_EXITSIZEMOVE by
//   EndPump once a pump finds no size or move event for 100 ms: a whole drag
//   thus gives one pair.
//
// One translator belongs to one back-end and is used on the main thread only.

#include "platform/win/WinTypes.h"

#include <SDL2/SDL_events.h>

#include <vector>

namespace win
{

// What the translator needs to know besides the event itself.
struct SdlEventContext
{
    // The window of ours the event concerns; null when it concerns none (such
    // window, key, mouse and text events are dropped).
    HWND window = nullptr;
    // Modifier state (SDL_Keymod bits) when the event was taken; key events
    // carry their own.
    uint16_t modifiers = 0;
    // SDL mouse-button mask after the event.
    uint32_t mouseButtons = 0;
    // Top-left of the window's client area on the screen and the cursor in the
    // client area, for the wheel's screen point.
    POINT clientOrigin;
    POINT cursor;
    // Size of the client area, for the restore from minimised.
    int clientWidth = 0;
    int clientHeight = 0;
    bool maximised = false;
    // The window is minimised (before this event).
    bool minimised = false;
};

class SdlEventTranslator
{
public:
    // Milliseconds without a size or move event after which a pump closes the
    // size/move loop.
    static constexpr uint32_t SizeMoveIdleMs = 100;

    // Appends the records of one event to out. nowMs is SDL's millisecond
    // clock (or a test's), used only for the size/move loop.
    void Translate(const SDL_Event& event, const SdlEventContext& context, uint32_t nowMs, std::vector<MSG>& out);

    // Called when a pump has taken every waiting SDL event: closes an open
    // size/move loop that has been idle for SizeMoveIdleMs.
    void EndPump(uint32_t nowMs, std::vector<MSG>& out);

    bool InSizeMoveLoop() const { return m_loopWindow != nullptr; }

    // Drops an open size/move loop of a window that is being destroyed.
    void ForgetWindow(HWND window);

private:
    void TranslateKey(const SDL_KeyboardEvent& key, HWND window, std::vector<MSG>& out);
    void TranslateWindow(const SDL_WindowEvent& event, const SdlEventContext& context, uint32_t nowMs,
                         std::vector<MSG>& out);
    void EnterLoop(HWND window, uint32_t nowMs, std::vector<MSG>& out);

    HWND m_loopWindow = nullptr;
    uint32_t m_lastSizeMoveMs = 0;
};

} // namespace win
