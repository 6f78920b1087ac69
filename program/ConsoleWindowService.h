#pragma once
// The application object's console service once the console window exists:
// the variables and command lines of CConsoleVariablesService, and start-up,
// textures, drawing and shutdown of the program's CConsole. Without a
// console those four do nothing. Main thread.

#include "program/ConsoleVariablesService.h"

class CConsole;

class CConsoleWindowService : public CConsoleVariablesService
{
public:
    // console: not owned; null until the console exists, cleared before it
    // goes.
    void SetConsole(CConsole* console) { m_console = console; }
    CConsole* GetConsole() const { return m_console; }

    // Through the console window while it exists, so a failing command's
    // line shows there as a typed one's does.
    void ExecuteLine(const char* line) override;
    void Init() override;
    void LoadResources() override;
    void Draw() override;
    void Shutdown() override;

private:
    CConsole* m_console = nullptr;
};
