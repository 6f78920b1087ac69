// The input ring and the message pump of the application object.
#include "app/System.h"

#include "app/ScanCodeKeyTable.h"
#include "platform/win/WinApi.h"

#include <cmath>
#include <cstdio>

namespace
{

// The counters only grow and may pass the 32-bit limit; differences and
// positions are taken modulo 2^32 so that never matters.
int32_t Difference(int32_t later, int32_t earlier)
{
    // Unsigned subtraction wraps by rule where signed overflow would be undefined, so a write
    // count that has just wrapped to -2147483648 is still 1 ahead of a read count of 2147483647.
    return int32_t(uint32_t(later) - uint32_t(earlier));
}

int32_t Next(int32_t counter)
{
    return int32_t(uint32_t(counter) + 1u);
}

uint32_t Slot(int32_t counter)
{
    // The slots stay in sequence across the wrap to 0 only when the ring size divides 2^32, so
    // keep it a power of two. With 256 slots, counter 4294967295 maps to 255 and the next one to
    // 0.
    return uint32_t(counter) % uint32_t(CSystem::INPUT_RING_SIZE);
}

} // namespace

// Queues one event and, for a left button press, may add a double-click after it. The recursion is
// one level deep, because the added events are not MouseLeft and return before the click test.
void CSystem::PushInputEvent(ESystemEventType type, int32_t a, int32_t b, int32_t c)
{
    if (type == ESET_KEY || type == ESET_CHAR || type == ESET_MOUSE)
    {
        m_userActionThisFrame = true;
        m_lastUserActionTime = m_clock.GetRealTime();
    }
    // A full ring gives up its oldest event: the read count moves on by one, since the write below
    // reuses that very slot.
    if (Difference(m_writeCount, m_readCount) >= INPUT_RING_SIZE)
        m_readCount = Next(m_readCount);
    m_ring[Slot(m_writeCount)] = SSystemEvent{type, a, b, c};
    m_writeCount = Next(m_writeCount);

    if (type != ESET_KEY || a != EngineKey::MouseLeft || b == 0)
        return;
    // Kept in locals because the members are overwritten next; a click that comes too late thus
    // already stands as the first of a new pair.
    float previousTime = m_lastClickTime;
    float previousX = m_lastClickX;
    float previousY = m_lastClickY;
    m_lastClickTime = m_clock.GetRealTime();
    m_services.inputBindings->GetCursorPosition(m_lastClickX, m_lastClickY);
    if (m_clock.GetRealTime() - previousTime >= DOUBLE_CLICK_SECONDS)
        return;
    float dx = m_lastClickX - previousX;
    float dy = m_lastClickY - previousY;
    float distance = std::sqrt(dx * dx + dy * dy);
    // A distance that is not a number counts as close.
    if (!(distance >= DOUBLE_CLICK_PIXELS))
    {
        PushInputEvent(ESET_KEY, EngineKey::MouseDoubleClick, 1, 0);
        PushInputEvent(ESET_KEY, EngineKey::MouseDoubleClick, 0, 0);
    }
    // Either way this click pairs with no later one.
    m_lastClickTime = 0.0f;
}

SSystemEvent CSystem::PopInputEvent()
{
    if (Difference(m_writeCount, m_readCount) <= 0)
        PumpMessages();
    if (Difference(m_writeCount, m_readCount) <= 0)
        return SSystemEvent();
    SSystemEvent event = m_ring[Slot(m_readCount)];
    m_readCount = Next(m_readCount);
    return event;
}

void CSystem::ProcessInputEvents()
{
    m_userActionThisFrame = false;
    if (m_pauseFlags == 0 && m_services.scripts->IsPlayerActive())
    {
        // Reaches 0 on the second call in a row with the game unpaused and the player active.
        if (m_playerInactiveFrames > 0)
            --m_playerInactiveFrames;
    }
    else
        m_playerInactiveFrames = 2;

    bool drop = m_discardPending;
    // Cleared before the loop, so a ClearEvents called from a binding's handler also applies to
    // the next call.
    m_discardPending = false;
    IInputBindingsService& bindings = *m_services.inputBindings;
    for (;;)
    {
        SSystemEvent event = PopInputEvent();
        if (event.type == ESET_NONE)
            break;
        if (drop)
            continue;
        switch (event.type)
        {
        case ESET_KEY: bindings.OnKey(event.a, event.b != 0, event.c); break;
        case ESET_CHAR: bindings.OnChar(event.a); break;
        case ESET_MOUSE: bindings.OnMouseMove(float(event.a), float(event.b)); break;
        default: break;
        }
    }
}

void CSystem::PumpMessages()
{
    win::MSG msg;
    // Peeking without removal keeps GetMessageA from waiting on an empty queue. WM_QUIT is told by
    // its number below, because GetMessageA returns 0 for it, not -1.
    while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_NOREMOVE))
    {
        if (win::GetMessageA(&msg, nullptr, 0, 0) == -1)
            break;
        if (msg.message == win::WM_QUIT)
        {
            RequestQuit(false);
            continue;
        }
        // The session ends (the system asks the program to end): no
        // question, nothing to refuse.
        if (msg.message == win::WM_ENDSESSION && msg.hwnd == nullptr)
        {
            if (msg.wParam != 0)
                RequestQuit(true);
            continue;
        }
        win::TranslateMessage(&msg);
        win::DispatchMessageA(&msg);
    }
}

void CSystem::ClearEvents()
{
    // The ring is emptied here; the flag takes care of messages still waiting in the system's
    // queue, which become events only at the next pump.
    m_readCount = m_writeCount;
    m_discardPending = true;
}

void CSystem::SetBlockEvents(bool block)
{
    if (block == m_eventsBlocked)
        return;
    m_eventsBlocked = block;
    if (!block)
        ClearEvents();
}

void CSystem::UpdateUserActionTime()
{
    m_userActionThisFrame = true;
    m_lastUserActionTime = m_clock.GetRealTime();
}

// The text lives in one member buffer: the next call overwrites it, so copy it to keep it. Longer
// text is cut to fit.
const char* CSystem::EventTypeText(const SSystemEvent& event)
{
    IInputBindingsService& bindings = *m_services.inputBindings;
    switch (event.type)
    {
    case ESET_NONE:
        std::snprintf(m_eventText, sizeof(m_eventText), "ESET_NONE");
        break;
    case ESET_KEY:
        std::snprintf(m_eventText, sizeof(m_eventText), "ESET_KEY (%i='%s',%i,%i)", event.a,
                      bindings.GetKeyName(event.a).GetText(), event.b, event.c);
        break;
    case ESET_CHAR:
        std::snprintf(m_eventText, sizeof(m_eventText), "ESET_CHAR (%i='%s')", event.a,
                      bindings.GetKeyName(event.a).GetText());
        break;
    case ESET_MOUSE:
        std::snprintf(m_eventText, sizeof(m_eventText), "ESET_MOUSE (%i,%i)", event.a, event.b);
        break;
    default:
        m_eventText[0] = '\0';
        break;
    }
    return m_eventText;
}
