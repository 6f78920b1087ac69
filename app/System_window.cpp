// The window procedure's reactions of the application object.
#include "app/System.h"

#include "app/ScanCodeKeyTable.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinApi.h"

using namespace win;

// Reactions that end in break also run DefWindowProcA at the bottom, while those that return keep
// the message from it. A new case must choose between the two deliberately: WM_CLOSE, for
// instance, must not reach the default procedure.
LRESULT CSystem::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    IConsoleService& console = *m_services.console;
    switch (message)
    {
    case WM_CREATE:
        m_window = window;
        m_services.errors->SetErrorWindow(window);
        break;
    case WM_DESTROY:
        // The handle is about to become invalid, so both holders drop it here: the error service
        // and m_window, which the wheel case tests for null.
        m_services.errors->SetErrorWindow(nullptr);
        m_window = nullptr;
        break;
    case WM_MOVE:
        // While the user drags the window, moves and sizes are only noted in flags.
        // WM_EXITSIZEMOVE then handles them once, so a long drag causes one vid_restart instead of
        // one per WM_SIZE.
        if (m_inSizeMove)
            m_movedInSizeMove = true;
        else
        {
            m_movedInSizeMove = false;
            OnWindowMoved();
        }
        break;
    case WM_SIZE:
        // Minimising must not reach OnWindowResized, which would store the empty client area of a
        // minimised window as the configured size.
        if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE)
            m_minimised = true;
        else if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
        {
            if (m_inSizeMove)
                m_resizedInSizeMove = true;
            else
            {
                m_resizedInSizeMove = false;
                OnWindowResized();
            }
        }
        break;
    case WM_ACTIVATE: {
        bool active = LOWORD(wParam) != 0;
        bool minimised = HIWORD(wParam) != 0;
        // A full-screen window that loses activation is minimised. wParam was filled in before
        // that, so the local flag is corrected by hand for OnActivate.
        if (!active && console.GetVarInt("r_fullscreen") != 0)
        {
            ShowWindow(window, SW_MINIMIZE);
            minimised = true;
        }
        OnActivate(active, minimised);
        break;
    }
    case WM_CLOSE:
        // The default reaction would destroy the window, also when the quit
        // request only opened the exit question or was refused; the window
        // goes with the renderer's shutdown instead.
        RequestQuit(false);
        return 0;
    case WM_WININICHANGE:
        if (wParam == SPI_SETMOUSEBUTTONSWAP)
            ReadMouseButtonSwap();
        break;
    case WM_SETCURSOR:
        // Returning here keeps the default procedure from putting the window class's cursor back.
        if (m_currentCursor != nullptr)
        {
            SetCursor(m_currentCursor);
            return 0;
        }
        break;
    case WM_GETMINMAXINFO:
        // The limit applies to the whole window with its frame, so the client area can be smaller
        // than 640 x 480.
        if (lParam != 0)
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{640, 480};
        break;
    case WM_INPUT:
        // The same variable is tested the opposite way in WM_MOUSEMOVE, so a movement is not
        // counted through both messages. Here lParam is the raw input handle; WM_MOUSEMOVE passes
        // 0 instead. The break matters, as the default procedure does the system's cleanup for
        // WM_INPUT.
        if (console.GetVarInt("s_mouse_raw_input") != 0 && !m_inSizeMove)
            m_services.mouse->OnMouseInput(lParam);
        break;
    case WM_MOUSEMOVE:
        if (console.GetVarInt("s_mouse_raw_input") == 0 && !m_inSizeMove)
            m_services.mouse->OnMouseInput(0);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The result is dropped and the default procedure still runs, so system key combinations
        // go on to arrive as WM_SYSCOMMAND, where SC_KEYMENU is swallowed.
        OnKeyMessage(wParam, lParam, true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        OnKeyMessage(wParam, lParam, false);
        break;
    case WM_CHAR:
        PushInputEvent(ESET_CHAR, int32_t(wParam), 0, 0);
        break;
    case WM_SYSCOMMAND:
        // The value is compared without masking its low four bits. Dragging the title bar or a
        // border sends SC_MOVE or SC_SIZE with some of those bits set, which takes the default
        // branch and starts the normal drag; masking would block it.
        switch (wParam)
        {
        case SC_CLOSE:
            PostQuitMessage(0);
            return 1;
        case SC_KEYMENU:
        case SC_SIZE:
        case SC_MOVE:
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            return 1;
        default:
            break;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // The engine key follows the message, the virtual key the physical button. With swapped
        // buttons, WM_LBUTTONDOWN gives MouseLeft together with VK_RBUTTON.
        PushInputEvent(ESET_KEY, EngineKey::MouseLeft, message == WM_LBUTTONDOWN ? 1 : 0,
                       m_mouseButtonsSwapped ? VK_RBUTTON : VK_LBUTTON);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        PushInputEvent(ESET_KEY, EngineKey::MouseRight, message == WM_RBUTTONDOWN ? 1 : 0,
                       m_mouseButtonsSwapped ? VK_LBUTTON : VK_RBUTTON);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        PushInputEvent(ESET_KEY, EngineKey::MouseMiddle, message == WM_MBUTTONDOWN ? 1 : 0, VK_MBUTTON);
        break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP: {
        // The button that changed is in the high word; the low word only
        // says which buttons are held.
        WORD button = GET_XBUTTON_WPARAM(wParam);
        int down = message == WM_XBUTTONDOWN ? 1 : 0;
        if (button == XBUTTON1)
            PushInputEvent(ESET_KEY, EngineKey::Mouse4, down, VK_XBUTTON1);
        else if (button == XBUTTON2)
            PushInputEvent(ESET_KEY, EngineKey::Mouse5, down, VK_XBUTTON2);
        break;
    }
    case WM_MOUSEWHEEL: {
        // Wheel messages go to the focused window wherever the pointer is, hence the hit test.
        // Their coordinates are already screen coordinates, as WindowFromPoint expects, and are
        // signed because monitors can lie left of or above the primary one.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (m_window != nullptr && WindowFromPoint(point) == m_window)
        {
            // The wheel has no release of its own, so press and release are pushed together. Only
            // the sign of the delta counts: -120 and -240 both give a single WheelDown pair.
            int key = GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? EngineKey::WheelDown : EngineKey::WheelUp;
            PushInputEvent(ESET_KEY, key, 1, 0);
            PushInputEvent(ESET_KEY, key, 0, 0);
        }
        break;
    }
    case WM_DEVICECHANGE:
        m_services.gamepad->Update(true);
        break;
    case WM_ENTERSIZEMOVE:
        m_inSizeMove = true;
        break;
    case WM_EXITSIZEMOVE:
        // Cleared before the handlers run, so a move or size message that arrives during them is
        // handled at once and not left waiting for another drag to end.
        m_inSizeMove = false;
        if (m_movedInSizeMove)
        {
            m_movedInSizeMove = false;
            OnWindowMoved();
        }
        if (m_resizedInSizeMove)
        {
            m_resizedInSizeMove = false;
            OnWindowResized();
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Turns key messages into one event per change of state, using m_keyDown as the memory of what is
// held.
LRESULT CSystem::OnKeyMessage(WPARAM wParam, LPARAM lParam, bool down)
{
    // Virtual keys are 8-bit; anything else is not a key we can track.
    if (wParam > 255)
        return 0;
    int vk = int(wParam);
    // Holding a key repeats WM_KEYDOWN: the first sets the entry to 1, the second finds it already
    // 1 and stops here. A release with no recorded press is dropped the same way.
    if (down == (m_keyDown[vk] != 0))
        return 0;
    m_keyDown[vk] = down ? 1 : 0;
    PushInputEvent(ESET_KEY, KeyCodeFromScanCode(lParam, vk), down ? 1 : 0, vk);
    return 0;
}

// m_focused keeps the previous state until the sound part is done; comparing it with the new one
// is what tells losing focus from gaining it. Assigning it earlier would disable both branches.
void CSystem::OnActivate(bool active, bool minimised)
{
    m_minimised = minimised;
    ISoundService& sound = *m_services.sound;
    if (sound.Exists() && m_services.console->GetVarInt("g_autopause_enabled") != 0 &&
        GetStartupState() == STARTUP_MAIN_MENU && sound.GetPauseState() == 0)
    {
        if (m_focused && (!active || minimised))
            sound.SetMusicPaused(true, true);
        else if (!m_focused && active && !minimised)
        {
            // While the credits music plays, regaining focus resumes the GUI sound instead of the
            // music.
            if (sound.IsEventPlaying("music/music/credits"))
                sound.SetGuiPaused(false);
            else
                sound.SetMusicPaused(false, true);
        }
    }
    m_focused = active && !minimised;
    m_services.mouse->SetWantCapture(m_focused);
    if (m_focused)
    {
        // The first activation only clears the flag; a reset is requested when a full-screen
        // window comes back later.
        if (!m_firstActivation && m_services.renderer->IsFullScreen())
            m_services.renderer->RequestSwapChainReset();
        m_firstActivation = false;
    }
}

// Stores the client size, not the frame size, and restarts the video so it takes effect. The
// variables must be set before vid_restart. In full screen the windowed size is left untouched.
void CSystem::OnWindowResized()
{
    IConsoleService& console = *m_services.console;
    if (console.GetVarInt("r_fullscreen") == 0)
    {
        RECT client;
        if (GetClientRect(m_window, &client))
        {
            console.SetVarInt("r_win_width", client.right - client.left);
            console.SetVarInt("r_win_height", client.bottom - client.top);
        }
        if (console.GetVarInt("r_win_fixed_size") != 0)
            m_services.renderer->UpdateDisplayMode();
        console.ExecuteLine("vid_restart");
    }
    m_minimised = false;
    ReadMouseButtonSwap();
}

// Stores the frame's top left corner in screen coordinates, in windowed mode only, so full screen
// does not overwrite the remembered position. The mouse's window rectangle is refreshed in both
// modes.
void CSystem::OnWindowMoved()
{
    IConsoleService& console = *m_services.console;
    if (console.GetVarInt("r_fullscreen") == 0)
    {
        RECT frame;
        if (GetWindowRect(m_window, &frame))
        {
            console.SetVarInt("r_win_pos_x", frame.left);
            console.SetVarInt("r_win_pos_y", frame.top);
        }
        if (m_focused)
            m_services.mouse->SetWantCapture(true);
    }
    m_services.mouse->UpdateWindowRect();
}
