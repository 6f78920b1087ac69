/*
 * Appends zero or more message records to the caller's vector for each SDL event. Translate sends
 * key events to TranslateKey and window events to TranslateWindow, and handles text, mouse, wheel
 * and device events itself. The state kept between calls is the size/move loop: its window and the
 * time of its last size or move event. EnterLoop opens or refreshes that loop, EndPump closes it
 * once idle, and ForgetWindow drops it. Both time arguments must come from the same millisecond
 * clock, and EndPump has to run after a pump's events or a loop stays open.
 */
#include "platform/win/SdlEventTranslator.h"

#include "platform/win/MouseApi.h"
#include "platform/win/SdlKeyTable.h"
#include "platform/win/Utf16Text.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinConstants.h"

#include <algorithm>

namespace win
{

namespace
{

MSG Record(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return msg;
}

// Reads the context and not an event, so a button event has to pass a copy in which its own button
// is already corrected.
WPARAM MouseKeyState(const SdlEventContext& context)
{
    WPARAM state = 0;
    uint32_t buttons = context.mouseButtons;
    if (buttons & SDL_BUTTON_LMASK) state |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) state |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) state |= MK_MBUTTON;
    if (buttons & SDL_BUTTON_X1MASK) state |= MK_XBUTTON1;
    if (buttons & SDL_BUTTON_X2MASK) state |= MK_XBUTTON2;
    if (context.modifiers & KMOD_SHIFT) state |= MK_SHIFT;
    if (context.modifiers & KMOD_CTRL) state |= MK_CONTROL;
    return state;
}

// The control character a key-down adds, or 0.
int ControlCharacter(int vk, SDL_Keycode sym, bool ctrl)
{
    // Without Ctrl the virtual key decides, so keypad Enter, which shares VK_RETURN, also gives
    // 13. With Ctrl these four keys give nothing.
    if (!ctrl)
    {
        switch (vk)
        {
        case VK_BACK: return 8;
        case VK_TAB: return 9;
        case VK_RETURN: return 13;
        case VK_ESCAPE: return 27;
        default: return 0;
        }
    }
    // SDL's letter keycodes are the consecutive lower-case ASCII codes, so Ctrl+C gives 'c' - 'a'
    // + 1 = 3.
    if (sym >= SDLK_a && sym <= SDLK_z)
        return int(sym - SDLK_a) + 1;
    return 0;
}

} // namespace

void SdlEventTranslator::Translate(const SDL_Event& event, const SdlEventContext& context, uint32_t nowMs,
                                   std::vector<MSG>& out)
{
    // Comes before the window test because quitting concerns no window, so its record is made even
    // when the context has none.
    if (event.type == SDL_QUIT)
    {
        out.push_back(Record(nullptr, WM_QUIT));
        return;
    }
    HWND window = context.window;
    if (window == nullptr)
        return;
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key, window, out);
        break;
    case SDL_TEXTINPUT: {
        bool ctrl = (context.modifiers & KMOD_CTRL) != 0;
        bool alt = (context.modifiers & KMOD_ALT) != 0;
        if (ctrl && !alt)
            break;
        // The lParam is a bare repeat count of 1, since a text event names no key. U+1F600 arrives
        // as two records, 0xD83D and then 0xDE00, which the receiver has to join.
        for (char16_t unit : Utf16Text::FromUtf8(event.text.text))
            out.push_back(Record(window, WM_CHAR, WPARAM(unit), 1));
        break;
    }
    case SDL_MOUSEMOTION:
        // The cursor image is asked for wherever the mouse moves, as the
        // desktop asks a window whenever the mouse moves over it.
        out.push_back(Record(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCLIENT, int(WM_MOUSEMOVE))));
        // Each coordinate is packed into 16 bits, so a negative one, possible while the mouse is
        // captured, must be read back as signed: x = -5 is stored as 0xFFFB.
        out.push_back(Record(window, WM_MOUSEMOVE, MouseKeyState(context), MAKELPARAM(event.motion.x, event.motion.y)));
        // Every motion also arrives as a raw-input packet, as a registered
        // raw mouse reports it to the focused window, captured or not: the
        // free pointer of the menus is read on these packets too.
        if (event.motion.xrel != 0 || event.motion.yrel != 0)
            out.push_back(Record(window, WM_INPUT, 0, StoreRawMouseMotion(event.motion.xrel, event.motion.yrel)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        LPARAM position = MAKELPARAM(event.button.x, event.button.y);
        // The state is read when the pump runs; the event's own button is
        // known exactly.
        SdlEventContext after = context;
        // For a quick click, the sampled mask may already show the button up when its press is
        // translated. Setting the bit here still gives WM_LBUTTONDOWN its MK_LBUTTON, and clearing
        // it does the same service for a release.
        if (down)
            after.mouseButtons |= SDL_BUTTON(event.button.button);
        else
            after.mouseButtons &= ~SDL_BUTTON(event.button.button);
        WPARAM state = MouseKeyState(after);
        switch (event.button.button)
        {
        case SDL_BUTTON_LEFT:
            out.push_back(Record(window, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, state, position));
            break;
        case SDL_BUTTON_RIGHT:
            out.push_back(Record(window, down ? WM_RBUTTONDOWN : WM_RBUTTONUP, state, position));
            break;
        case SDL_BUTTON_MIDDLE:
            out.push_back(Record(window, down ? WM_MBUTTONDOWN : WM_MBUTTONUP, state, position));
            break;
        case SDL_BUTTON_X1:
        case SDL_BUTTON_X2: {
            // Both side buttons share one message, so the high word of wParam says which one it
            // was and the low word keeps the MK_* state.
            int which = event.button.button == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2;
            out.push_back(Record(window, down ? WM_XBUTTONDOWN : WM_XBUTTONUP, MAKEWPARAM(int(state), which), position));
            break;
        }
        default:
            break;
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        int steps = event.wheel.y;
        // A flipped wheel reports the opposite sign. Negating it makes positive steps mean the
        // same direction on every mouse.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        if (steps == 0)
            break;
        // The delta must fit the signed high word of wParam. With WHEEL_DELTA at 120, 273 steps
        // give 32760 and fit, while 274 would give 32880 and wrap to a negative turn without the
        // clamp.
        int delta = std::clamp(steps * WHEEL_DELTA, -32768, 32767);
        // Unlike the other mouse messages, the wheel carries screen coordinates. A client origin
        // of (100, 50) and a cursor at (20, 30) give (120, 80).
        LPARAM screen = MAKELPARAM(context.clientOrigin.x + event.wheel.mouseX, context.clientOrigin.y + event.wheel.mouseY);
        out.push_back(Record(window, WM_MOUSEWHEEL, MAKEWPARAM(int(MouseKeyState(context)), delta), screen));
        break;
    }
    case SDL_WINDOWEVENT:
        TranslateWindow(event.window, context, nowMs, out);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        // The record does not say which controller changed or whether it came or went, so the
        // receiver has to look at the devices again.
        out.push_back(Record(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED));
        break;
    default:
        break;
    }
}

void SdlEventTranslator::TranslateKey(const SDL_KeyboardEvent& key, HWND window, std::vector<MSG>& out)
{
    // The lookup goes by physical key, not by layout. An unlisted key returns here and so adds no
    // control character either.
    const SdlKeyEntry* entry = SdlKeyTable::Find(key.keysym.scancode);
    if (entry == nullptr)
        return;
    bool down = key.type == SDL_KEYDOWN;
    uint16_t mod = key.keysym.mod;
    bool alt = (mod & KMOD_ALT) != 0;
    bool ctrl = (mod & KMOD_CTRL) != 0;
    int vk = SdlKeyTable::VirtualKeyOf(*entry, (mod & KMOD_NUM) != 0);
    // Ctrl together with Alt, which is how AltGr appears, stays an ordinary key. The VK_MENU test
    // covers Alt's own press and release whatever the modifier bits say, and F10 counts even with
    // Ctrl held.
    bool system = ((alt || vk == VK_MENU) && !ctrl) || vk == VK_F10;

    // For the A key, scan code 0x1E, a first press gives 0x001E0001. Its release adds bits 30 and
    // 31, so the low 32 bits become 0xC01E0001.
    LPARAM lParam = 1 | (LPARAM(entry->scanCode) << 16);
    if (entry->extended) lParam |= KF_EXTENDED_BIT;
    if (alt) lParam |= KF_ALTDOWN_BIT;
    if (!down || key.repeat) lParam |= KF_REPEAT_BIT;
    if (!down) lParam |= KF_UP_BIT;

    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    out.push_back(Record(window, message, WPARAM(vk), lParam));

    // The character follows its key-down and carries the same lParam. Alt rules it out, so
    // Alt+Enter gives a WM_SYSKEYDOWN and no character 13.
    if (down && !alt)
        if (int ch = ControlCharacter(vk, key.keysym.sym, ctrl))
            out.push_back(Record(window, WM_CHAR, WPARAM(ch), lParam));
}

void SdlEventTranslator::TranslateWindow(const SDL_WindowEvent& event, const SdlEventContext& context,
                                         uint32_t nowMs, std::vector<MSG>& out)
{
    HWND window = context.window;
    LPARAM clientSize = MAKELPARAM(context.clientWidth, context.clientHeight);
    switch (event.event)
    {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.push_back(Record(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, context.minimised ? 1 : 0)));
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.push_back(Record(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, context.minimised ? 1 : 0)));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Minimising opens no size/move loop. If SDL reports the loss of focus as well, the window
        // gets a second inactive WM_ACTIVATE, so handling it must be repeatable.
        out.push_back(Record(window, WM_SIZE, SIZE_MINIMIZED, 0));
        out.push_back(Record(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1)));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // EnterLoop comes before the size record here and in the cases below, so the window sees
        // WM_ENTERSIZEMOVE ahead of the first WM_SIZE or WM_MOVE.
        EnterLoop(window, nowMs, out);
        out.push_back(Record(window, WM_SIZE, SIZE_RESTORED, clientSize));
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        EnterLoop(window, nowMs, out);
        out.push_back(Record(window, WM_SIZE, SIZE_MAXIMIZED, clientSize));
        break;
    case SDL_WINDOWEVENT_RESIZED:
        EnterLoop(window, nowMs, out);
        // The size comes from the event and not from the context, so several resizes taken in one
        // pump each report their own size. SDL_WINDOWEVENT_SIZE_CHANGED falls to the default and
        // gives no record.
        out.push_back(Record(window, WM_SIZE, context.maximised ? SIZE_MAXIMIZED : SIZE_RESTORED,
                             MAKELPARAM(event.data1, event.data2)));
        break;
    case SDL_WINDOWEVENT_MOVED:
        EnterLoop(window, nowMs, out);
        out.push_back(Record(window, WM_MOVE, 0, MAKELPARAM(event.data1, event.data2)));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        out.push_back(Record(window, WM_CLOSE));
        break;
    default:
        break;
    }
}

// Opens the loop for a window, or just refreshes its time when it is already open. There is one
// loop at a time: if A is open and B moves, A gets WM_EXITSIZEMOVE before B gets WM_ENTERSIZEMOVE,
// which keeps the pairs matched.
void SdlEventTranslator::EnterLoop(HWND window, uint32_t nowMs, std::vector<MSG>& out)
{
    if (m_loopWindow != nullptr && m_loopWindow != window)
        out.push_back(Record(m_loopWindow, WM_EXITSIZEMOVE));
    if (m_loopWindow != window)
        out.push_back(Record(window, WM_ENTERSIZEMOVE));
    m_loopWindow = window;
    m_lastSizeMoveMs = nowMs;
}

void SdlEventTranslator::EndPump(uint32_t nowMs, std::vector<MSG>& out)
{
    // A loop last touched at 1000 stays open at 1099 and closes at 1100. The unsigned subtraction
    // survives the clock's wrap: from 0xFFFFFFF0 to 0x60 is 112 ms.
    if (m_loopWindow == nullptr || nowMs - m_lastSizeMoveMs < SizeMoveIdleMs)
        return;
    out.push_back(Record(m_loopWindow, WM_EXITSIZEMOVE));
    m_loopWindow = nullptr;
}

void SdlEventTranslator::ForgetWindow(HWND window)
{
    // No WM_EXITSIZEMOVE is recorded. Were the handle kept, a later EndPump or EnterLoop would
    // address a record to the destroyed window.
    if (m_loopWindow == window)
        m_loopWindow = nullptr;
}

} // namespace win
