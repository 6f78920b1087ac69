/*
 * Stands on the event bus in the console's place: subscriptions are made and removed under this
 * object, and delivered events pass on while a console is set.
 */
#include "program/ConsoleEventsAdapter.h"

#include "app/EventManager.h"
#include "console/CConsole.h"

void CConsoleEventsAdapter::Subscribe(const String& event)
{
    m_bus.Subscribe(event, this);
}

void CConsoleEventsAdapter::UnsubscribeAll()
{
    m_bus.UnsubscribeAll(this);
}

void CConsoleEventsAdapter::PostDelayed(float delay, const String& event)
{
    m_bus.PostDelayed(delay, event, nullptr);
}

bool CConsoleEventsAdapter::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    return m_console != nullptr && m_console->OnEvent(name, parameter, frames, seconds);
}
