#include "program/ConsoleWiring.h"

#include "console/CConsole.h"
#include "console/SystemCommands.h"

CConsoleWiring::CConsoleWiring(CSystem& system, CEventManager& bus) : m_application(system), m_events(bus)
{
    m_services.application = &m_application;
    m_services.events = &m_events;
}

CConsoleWiring::~CConsoleWiring()
{
    Teardown();
}

void CConsoleWiring::Setup()
{
    if (m_console)
        return;
    m_console = std::make_unique<CConsole>(m_services);
    m_events.SetConsole(m_console.get());
    m_service.SetConsole(m_console.get());
    ::SetConsole(m_console.get());
    SetSystemCommandServices(&m_services);
    RegisterSystemCommands(m_services.GetCommands());
}

void CConsoleWiring::Teardown()
{
    if (!m_console)
        return;
    if (::GetConsole() == m_console.get())
        ::SetConsole(nullptr);
    if (GetSystemCommandServices() == &m_services)
        SetSystemCommandServices(nullptr);
    m_service.SetConsole(nullptr);
    // Queued blinks must not reach a console that is gone.
    m_events.UnsubscribeAll();
    m_events.SetConsole(nullptr);
    m_console.reset();
}
