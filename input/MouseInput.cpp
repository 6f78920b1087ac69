/*
 * Turns mouse packets or the cursor position into input events and keeps the system cursor in step
 * with the current mode. Want-capture decides whether the mouse is used at all; captured chooses
 * relative motion over a position. SetCaptured leads through ApplyChange to Apply on the main
 * thread, while another thread only sets atomics and leaves the rest to Update. Relative motion
 * recentres the cursor on the point UpdateWindowRect computes, so that must be refreshed when the
 * window moves.
 */
#include "input/MouseInput.h"

#include "console/definitions/SystemVars.h"
#include "platform/win/MouseApi.h"
#include "platform/win/WinApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t EVENT_MOUSE = 3;
}

void CMouseInput::RegisterRawInput()
{
    win::RAWINPUTDEVICE device;
    device.usUsagePage = 1;
    device.usUsage = 2;
    win::RegisterRawInputDevices(&device, 1, sizeof(device));
}

void CMouseInput::Update()
{
    // Reads and clears in one step, so a request raised during ApplyChange stays set for the next
    // Update.
    if (m_changePending.exchange(false))
        ApplyChange();
    // m_captureApplied limits the work to changes of want-capture. The rectangle is read first
    // because Apply centres and clips with it.
    if (m_wantCapture && !m_captureApplied)
    {
        m_captureApplied = true;
        UpdateWindowRect();
        Apply();
    }
    else if (!m_wantCapture && m_captureApplied)
    {
        m_captureApplied = false;
        Release();
    }
}

void CMouseInput::SetWantCapture(bool want)
{
    m_wantCapture = want;
    // Giving up the mouse takes effect at once; taking it waits for Update.
    if (!want && m_captureApplied)
    {
        m_captureApplied = false;
        Release();
    }
}

// The display count is a counter on some systems: repeat until it crosses
// zero, but never without end should a device not move it.
constexpr int32_t MaxShowCursorCalls = 64;

void CMouseInput::HideCursor()
{
    // The call returns the new count, and the cursor hides below zero: from 2 the results are 1, 0
    // and -1, so three calls are made.
    for (int32_t i = 0; i < MaxShowCursorCalls && win::ShowCursor(win::FALSE) >= 0; ++i)
    {
    }
}

void CMouseInput::ShowCursor()
{
    for (int32_t i = 0; i < MaxShowCursorCalls && win::ShowCursor(win::TRUE) < 0; ++i)
    {
    }
}

void CMouseInput::Apply()
{
    if (m_captured)
    {
        win::SetCursorPos(m_centreX, m_centreY);
        win::ClipCursor(&m_windowRect);
        win::SetRelativeMouseMode(true);
        HideCursor();
        return;
    }
    win::SetRelativeMouseMode(false);
    win::ClipCursor(nullptr);
    if (m_padActive)
        HideCursor();
    else
        ShowCursor();
}

void CMouseInput::Release()
{
    win::SetRelativeMouseMode(false);
    win::ClipCursor(nullptr);
    win::ReleaseCapture();
    ShowCursor();
}

void CMouseInput::SetCaptured(bool captured, bool force)
{
    if (!force && captured == m_captured.load())
        return;
    // Stored before the pending flag, so a main thread that sees the flag also sees the new mode.
    m_captured.store(captured);
    // The cursor, the window and the player's input belong to the main
    // thread.
    if (std::this_thread::get_id() != m_mainThread)
    {
        m_changePending.store(true);
        return;
    }
    // Cleared before applying, so a change arriving from another thread in between still gets its
    // own Update.
    m_changePending.store(false);
    ApplyChange();
}

void CMouseInput::ApplyChange()
{
    // UpdateView discards look motion while this is at least 1, so motion from across the switch
    // does not turn the view.
    m_services.host->SetPlayerInactiveFrames(1);
    Apply();
}

void CMouseInput::SetCursorHidden(bool hidden)
{
    if (hidden == m_padActive)
        return;
    m_padActive = hidden;
    // The captured cursor is hidden already; the new flag counts when Apply next frees it.
    if (m_captured)
        return;
    if (hidden)
        HideCursor();
    else
        ShowCursor();
}

void CMouseInput::SetWindow(win::HWND window)
{
    if (window == m_window)
        return;
    m_window = window;
    UpdateWindowRect();
}

void CMouseInput::UpdateWindowRect()
{
    // The window layer counts no frame: the window and client rectangles
    // are the same screen rectangle.
    if (m_window != nullptr)
    {
        win::GetWindowRect(m_window, &m_windowRect);
        m_clientRect = m_windowRect;
    }
    m_centreX = (m_windowRect.left + m_windowRect.right) / 2;
    m_centreY = (m_windowRect.top + m_windowRect.bottom) / 2;
}

void CMouseInput::OnMouseInput(win::LPARAM rawInput)
{
    if (!m_wantCapture)
        return;
    int32_t x = 0;
    int32_t y = 0;
    if (m_captured)
    {
        if (rawInput != 0)
        {
            win::UINT size = 0;
            // With a null buffer the call only reports the size; the second call fills the buffer.
            win::GetRawInputData(rawInput, win::RID_INPUT, nullptr, &size, sizeof(win::RAWINPUTHEADER));
            if (size != m_rawBuffer.size())
                m_rawBuffer.resize(size);
            if (size == 0 ||
                win::GetRawInputData(rawInput, win::RID_INPUT, m_rawBuffer.data(), &size, sizeof(win::RAWINPUTHEADER)) ==
                    win::UINT(-1))
                return;
            win::RAWINPUT packet;
            // The smaller size keeps the copy inside both the buffer and the structure.
            std::memcpy(&packet, m_rawBuffer.data(), std::min(sizeof(packet), m_rawBuffer.size()));
            if (packet.header.dwType == win::RIM_TYPEMOUSE)
            {
                x = packet.mouse.lLastX;
                y = packet.mouse.lLastY;
                win::SetCursorPos(m_centreX, m_centreY);
            }
        }
        else
        {
            win::POINT cursor;
            win::GetCursorPos(&cursor);
            // A cursor at the centre has not moved, as after the recentring below. Returning here
            // also leaves the smoothing history untouched.
            if (cursor.x == m_centreX && cursor.y == m_centreY)
                return;
            win::SetCursorPos(m_centreX, m_centreY);
            x = cursor.x - m_centreX;
            y = cursor.y - m_centreY;
        }
        if (s_mouse_invert.GetInt() != 0)
            y = -y;
        if (s_mouse_smooth.GetInt() != 0)
        {
            const int32_t px = m_prevDx;
            const int32_t py = m_prevDy;
            // The unsmoothed value is stored, so each result spans just two samples: 10 then 4
            // gives 7, and the next average starts from 4.
            m_prevDx = x;
            m_prevDy = y;
            x = (px + x) / 2;
            y = (py + y) / 2;
        }
        // Relative motion of nothing is no motion.
        if (x == 0 && y == 0)
            return;
    }
    else
    {
        win::POINT cursor;
        win::GetCursorPos(&cursor);
        // Both edges are included, so x runs from 0 to the full client width.
        x = std::clamp(int32_t(cursor.x), int32_t(m_clientRect.left), int32_t(m_clientRect.right)) - m_clientRect.left;
        y = std::clamp(int32_t(cursor.y), int32_t(m_clientRect.top), int32_t(m_clientRect.bottom)) - m_clientRect.top;
        // The picture is stretched onto the client area whenever their
        // sizes differ (full screen in another mode, a window the desktop
        // made smaller), so the pointer is scaled the same way: its hot
        // spot then meets what is drawn under it.
        int32_t width = 0;
        int32_t height = 0;
        m_services.host->GetBackBufferSize(width, height);
        // Without a known back-buffer size the position stays in client units.
        if (width > 0 && height > 0)
        {
            // At least 1, so an empty client area cannot cause a division by zero.
            const int32_t cw = std::max(m_clientRect.right - m_clientRect.left, 1);
            const int32_t ch = std::max(m_clientRect.bottom - m_clientRect.top, 1);
            // Adding 0.5 before the floor rounds to nearest: x = 333 in a 1280 client with a 1920
            // buffer gives 499.5, hence 500.
            x = int32_t(std::floor(float(width) * float(x) / float(cw) + 0.5f));
            y = int32_t(std::floor(float(height) * float(y) / float(ch) + 0.5f));
        }
    }
    // The record does not say whether x and y are a delta or a position; that depends on the
    // captured mode.
    m_services.host->PushInputEvent(EVENT_MOUSE, x, y, 0);
}
