/*
 * Forwards the console service's calls to the CConsole given through SetConsole, testing the
 * pointer on every call because it is null before set-up and after teardown; only command lines
 * have a fallback, the base class's.
 */
#include "program/ConsoleWindowService.h"

#include "console/CConsole.h"

void CConsoleWindowService::ExecuteLine(const char* line)
{
    if (m_console != nullptr)
        m_console->ExecuteText(String(line), false);
    else
        CConsoleVariablesService::ExecuteLine(line);
}

void CConsoleWindowService::Init()
{
    if (m_console != nullptr)
        m_console->Init();
}

void CConsoleWindowService::LoadResources()
{
    if (m_console != nullptr)
        m_console->LoadResources();
}

void CConsoleWindowService::Draw()
{
    if (m_console != nullptr)
        m_console->Draw();
}

void CConsoleWindowService::Shutdown()
{
    if (m_console != nullptr)
        m_console->Shutdown();
}
