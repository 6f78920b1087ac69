/*
 * Routes key, character and mouse events to the screens or to the bound lines, and does the
 * per-frame work on held keys. OnKey passes an event through the start, loading, skip and key-hook
 * gates, records the key state, then offers it to console, forms and animatix before running press
 * and plain lines. Update repairs lost key-ups, makes repeats from the state OnKey recorded, and
 * then advances view, move and the controlled agent. SetServices must come first, as the services
 * are used unchecked, while mouse and pad may be null.
 */
#include "input/InputBindings.h"

#include "console/CCommands.h"
#include "console/IConsoleApplication.h"
#include "input/GamepadInput.h"
#include "input/MouseInput.h"
#include "platform/win/WinApi.h"

namespace
{
constexpr int32_t LOADING_WAITS_FOR_KEY = 7;
constexpr int32_t LOAD_KIND_NO_WAIT = 4;
constexpr int32_t EVENT_KEY = 1;
} // namespace

bool CInputBindings::IsMouseCaptured() const
{
    return m_mouse != nullptr && m_mouse->IsCaptured();
}

void CInputBindings::SetCursorHidden(bool hidden)
{
    if (m_mouse != nullptr)
        m_mouse->SetCursorHidden(hidden);
}

void CInputBindings::RunLine(const String& line)
{
    CCommands::Global().ExecuteLine(line, COMMAND_EXECUTE);
}

// Shift adds 1, alt 2 and ctrl 4, so w with shift and ctrl held gives 5. A modifier does not count
// for itself: pressing ctrl alone uses combination 0, and either shift key ignores both.
int32_t CInputBindings::GetModifierIndex(int32_t code) const
{
    int32_t m = 0;
    if ((m_keys[KEY_SHIFT_LEFT].down || m_keys[KEY_SHIFT_RIGHT].down) && code != KEY_SHIFT_LEFT && code != KEY_SHIFT_RIGHT)
        m += 1;
    if (m_keys[KEY_CTRL].down && code != KEY_CTRL)
        m += 4;
    if (m_keys[KEY_ALT].down && code != KEY_ALT)
        m += 2;
    return m;
}

void CInputBindings::OnKey(int32_t code, bool down, int32_t windowsKey)
{
    if (code < 0 || code >= KEY_COUNT)
        return;
    IInputHost& host = *m_services.host;
    IConsoleMenus& menus = *m_services.menus;
    if (host.GetStartupState() == STARTUP_PRESS_ANY_KEY)
    {
        host.RequestStart();
        return;
    }
    const int32_t loading = menus.GetLoadingState();
    if (loading == LOADING_WAITS_FOR_KEY && menus.GetLoadingKind() != LOAD_KIND_NO_WAIT)
    {
        // The press is swallowed so that the release, which ends the
        // waiting screen, does not reach the game either.
        if (!down)
            menus.FinishLoading();
        return;
    }
    if (loading == 0 && menus.IsSkipArmed())
    {
        menus.OnSkipKey(down);
        return;
    }
    if (host.AreEventsBlocked())
        return;
    // The hook sees presses only, before any state is recorded, so a caught key never counts as
    // down. Pad keys other than escape are dropped while a hook is set.
    if (down && m_keyHook != nullptr)
    {
        if (windowsKey == -1 && code != KEY_ESCAPE)
            return;
        if (m_keyHook->OnKeyCaught(code, windowsKey))
            return;
    }
    if (windowsKey != -1)
        SetCursorHidden(false);

    // These questions are asked before the key state changes. The right button's own press can
    // therefore still go to the forms, while its release finds the button held and does not.
    const bool consoleWants = m_services.console->ConsumesKey(code);
    const bool animatixWants = m_services.animatix->IsKeyCaptured(code);
    const bool formsWant = !IsKeyDown(KEY_MOUSE_RIGHT) && m_services.forms->WantsKey(code);

    const int32_t m = GetModifierIndex(code);
    SKeyState& key = m_keys[code];
    // A further key-down without a key-up between is an automatic repeat and not fresh.
    const bool fresh = !key.down && down;
    key.down = down ? 1 : 0;
    key.windowsKey = windowsKey;
    // Pad keys, wheel steps and double clicks stay out of the held set, so AnyKeyHeld does not
    // report them.
    if (windowsKey != -1 && code != KEY_MOUSE_DOUBLE_CLICK && code != KEY_MOUSE_WHEEL_DOWN && code != KEY_MOUSE_WHEEL_UP)
    {
        if (down)
            m_heldKeys.Insert(code);
        else
            m_heldKeys.Remove(code);
    }
    // Tested after the state update, so a swallowed key is still known to be down or up.
    if (menus.TakeSwallowNextKey())
        return;

    if (down)
    {
        ++key.pressCount;
    }
    else
    {
        key.pressCount = 0;
        key.heldTime = 0.0f;
        // Runs before any screen sees the key-up, so an action begun in play also ends when a
        // screen has opened meanwhile.
        if (key.pressSent)
        {
            // Uses the modifiers held at release, not at press: after shift+w with shift let go
            // first, this is releaseLines[0]. An empty line for the combination falls back to the
            // one without modifiers.
            String line = *Line(code, LINE_RELEASE, m);
            if (line.IsEmpty())
                line = *Line(code, LINE_RELEASE, 0);
            if (!line.IsEmpty())
            {
                key.pressSent = 0;
                RunLine(line);
            }
        }
    }

    // The first screen to return true ends the routing; forms are passed over while a save is
    // running.
    if (consoleWants && m_services.console->OnKey(code, down))
        return;
    if (formsWant && !m_services.saves->IsSaving() && m_services.forms->OnKey(code, down))
        return;
    if (animatixWants && m_services.animatix->OnKey(code, down))
        return;
    // Key-ups and automatic repeats stop here, so bound lines run once per press; Update repeats
    // the plain ones.
    if (!fresh)
        return;
    // Outside capture the right button starts mouse look in OnMouseMove, so its lines do not run.
    if (code == KEY_MOUSE_RIGHT && !IsMouseCaptured())
        return;

    String press = *Line(code, LINE_PRESS, m);
    if (press.IsEmpty())
        press = *Line(code, LINE_PRESS, 0);
    if (!press.IsEmpty())
    {
        // Set before the line runs, so that a command in it can still cancel the release through
        // DropPendingRelease.
        m_keys[code].pressSent = 1;
        RunLine(press);
    }
    String plain = *Line(code, LINE_PLAIN, m);
    if (plain.IsEmpty())
        plain = *Line(code, LINE_PLAIN, 0);
    if (!plain.IsEmpty())
        RunLine(plain);
}

// Picks the line as OnKey would with the modifiers held now. Clearing pressSent makes the later
// key-up skip its release line, while the key itself still counts as down.
void CInputBindings::DropPendingRelease(const String& line)
{
    for (int32_t code = 0; code < KEY_COUNT; ++code)
    {
        SKeyState& key = m_keys[code];
        if (!key.down || !key.pressSent)
            continue;
        const String* release = Line(code, LINE_RELEASE, GetModifierIndex(code));
        if (release->IsEmpty())
            release = Line(code, LINE_RELEASE, 0);
        if (*release == line)
            key.pressSent = 0;
    }
}

bool CInputBindings::OnChar(int32_t ch)
{
    if (m_services.host->AreEventsBlocked() || IsKeyDown(KEY_MOUSE_RIGHT))
        return false;
    if (m_services.console->OnChar(ch))
        return true;
    return m_services.forms->OnChar(ch);
}

void CInputBindings::OnMouseMove(float x, float y)
{
    if (m_services.host->AreEventsBlocked())
        return;
    SetCursorHidden(false);
    if (IsMouseCaptured())
    {
        // m_rightButtonLook marks a capture begun by the right button. Only that kind ends when
        // the button is up; a capture set elsewhere goes on.
        if (m_rightButtonLook && !IsKeyDown(KEY_MOUSE_RIGHT))
        {
            m_rightButtonLook = false;
            m_mouse->SetCaptured(false, false);
            return;
        }
        // In capture x and y are taken as movement and summed; otherwise they are the cursor
        // position. GetCursorPosition gives -1, -1 meanwhile.
        m_lookDx += x;
        m_lookDy += y;
        m_cursorX = -1.0f;
        m_cursorY = -1.0f;
        return;
    }
    if (IsKeyDown(KEY_MOUSE_RIGHT))
    {
        // The first move with the button held only switches capture on; its coordinates are not
        // used for look.
        if (!m_rightButtonLook)
        {
            m_rightButtonLook = true;
            if (m_mouse != nullptr)
                m_mouse->SetCaptured(true, false);
        }
        return;
    }
    m_cursorX = x;
    m_cursorY = y;
    if (m_services.console->OnMouseMove(x, y))
        return;
    if (m_services.forms->OnMouseMove(x, y))
        return;
    m_services.animatix->OnMouseMove(x, y);
}

void CInputBindings::Update()
{
    IInputHost& host = *m_services.host;
    if (m_pad != nullptr)
        m_pad->Update(false);

    // Key-ups lost while the window had no focus (or that the device layer
    // dropped when it cleared its state) are repaired here: the released key
    // goes back into the ring so that its release line runs on the next drain.
    for (int32_t code = 0; code < KEY_COUNT; ++code)
    {
        SKeyState& key = m_keys[code];
        // Code 0 marks wheel steps, which have no virtual key to poll.
        if (!key.down || key.windowsKey == 0)
            continue;
        // The high bit of GetAsyncKeyState means the key is down now. Pad keys (-1) cannot be
        // polled and so count as released.
        const bool stillDown = key.windowsKey > 0 && (win::GetAsyncKeyState(key.windowsKey) & 0x8000) != 0;
        if (stillDown)
            continue;
        host.PushInputEvent(EVENT_KEY, code, 0, key.windowsKey);
        if (key.windowsKey >= 0 && key.windowsKey <= 255)
            host.ClearKeyDown(key.windowsKey);
        // Zeroing pressCount keeps the key out of the repeat loop below. pressSent stays set,
        // since OnKey needs it to run the release line for the queued event.
        key.down = 0;
        m_heldKeys.Remove(code);
        key.pressCount = 0;
    }

    const bool open = m_services.console->IsOpen();
    const float frame = host.GetRealFrameTime();
    // Asked only when a repeating arrow or delete needs it: the stack's size
    // is a script call, and most frames repeat no key.
    int32_t menuOpen = -1;
    for (int32_t code = 0; code < KEY_COUNT; ++code)
    {
        SKeyState& key = m_keys[code];
        if (key.pressCount <= 0)
            continue;
        key.heldTime += frame;
        // The first repeat comes after 0.5 s; once a second key-down has been counted, steps are
        // 0.05 s apart.
        const float interval = key.pressCount == 1 ? REPEAT_FIRST : REPEAT_NEXT;
        if (key.heldTime < interval)
            continue;
        // The excess is dropped, so a key repeats at most once per frame: with frames of 0.016 s
        // the 0.05 s step falls on the fourth, at 0.064 s.
        key.heldTime = 0.0f;
        if (!open)
        {
            const String plain = *Line(code, LINE_PLAIN, GetModifierIndex(code));
            if (!plain.IsEmpty())
                RunLine(plain);
        }
        if (!((code >= KEY_ARROW_UP && code <= KEY_ARROW_RIGHT) || code == KEY_DEL))
            continue;
        if (menuOpen < 0)
            menuOpen = m_services.menus->GetMenuStackSize() != 0 ? 1 : 0;
        // The key is already down, so OnKey treats this event as a repeat: screens receive it, but
        // no bound line runs.
        if (menuOpen != 0)
            host.PushInputEvent(EVENT_KEY, code, 1, key.windowsKey);
    }
    if (open)
        return;
    UpdateView();
    UpdateMove();
    // View and move are updated first so that the agent gets this frame's values. The agent may
    // have gone since it was set, hence the existence test.
    if (m_controlledAgent != 0 && m_services.world->AgentExists(m_controlledAgent))
        m_services.world->AgentInput(m_controlledAgent, *this);
}
