/*
 * Builds one console over a shared services record and hands it to the event adapter, the console
 * service and the program-wide pointer, then withdraws it from each before destroying it. Setup
 * and Teardown both test m_console, so either may be repeated and the pair may be run again.
 */
#include "program/ConsoleWiring.h"

#include "console/CConsole.h"
#include "console/CVarRegistry.h"
#include "console/SystemCommands.h"
#include "program/ProgramReport.h"

#include <string>
#include <vector>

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
    // Another console may have been made the program's since Setup, so the pointer is cleared only
    // while it is still this one.
    if (::GetConsole() == m_console.get())
        ::SetConsole(nullptr);
    if (GetSystemCommandServices() == &m_services)
        SetSystemCommandServices(nullptr);
    m_service.SetConsole(nullptr);
    // Queued blinks must not reach a console that is gone.
    m_events.UnsubscribeAll();
    m_events.SetConsole(nullptr);
    // Comes last, so that none of the holders cleared above is left with a dangling pointer.
    m_console.reset();
}

void CConsoleWiring::Report(CReportWriter& out) const
{
    out.Line("variables %u, commands %u", CVarRegistry::Global().Count(), m_services.GetCommands().Count());
    if (!m_console)
        return;
    // The newest pieces, oldest first. The window wraps output at its line
    // width (10 characters while no renderer gives it a size), so pieces of
    // exactly that width are joined with the one after them.
    constexpr int32_t kPieces = 64;
    constexpr size_t kShown = 8;
    std::vector<std::string> pieces;
    for (int32_t back = 0; back < kPieces; ++back)
    {
        const int32_t index = (m_console->GetCurrentLine() - back + CConsole::kLineCount) % CConsole::kLineCount;
        const char* text = m_console->GetLineText(index);
        if (text == nullptr)
            break;
        pieces.emplace(pieces.begin(), text);
    }
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& piece : pieces)
    {
        line += piece;
        // The line stays open after a full-width piece: at width 10, pieces of 10, 10 and 4
        // characters make one line of 24.
        if (int32_t(piece.size()) == m_console->GetLineWidth())
            continue;
        if (!line.empty())
            lines.push_back(line);
        line.clear();
    }
    // The newest piece may itself be of full width, which leaves its line open when the loop ends.
    if (!line.empty())
        lines.push_back(line);
    // With 11 lines first is 3; the comparison keeps the unsigned subtraction from wrapping when
    // there are fewer than 8.
    const size_t first = lines.size() > kShown ? lines.size() - kShown : 0;
    for (size_t i = first; i < lines.size(); ++i)
        out.Line("output: %s", lines[i].c_str());
}
