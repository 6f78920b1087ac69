#pragma once
// The meeting point of the console window and the input objects, both ways:
// the key routing reaches the console through IConsoleWindow, and the console
// reads key state, switches the mouse capture and reads the clipboard
// through IConsoleInput, without linking the input library. Main thread.

#include "console/IConsoleInput.h"
#include "input/InputServices.h"

class CConsole;
class CInputBindings;
class CMouseInput;

class CConsoleBridge : public IConsoleWindow, public IConsoleInput
{
public:
    // console may be null until it exists (the window then takes nothing).
    CConsoleBridge(CConsole* console, CInputBindings& bindings, CMouseInput& mouse)
        : m_console(console), m_bindings(bindings), m_mouse(mouse)
    {
    }
    void SetConsole(CConsole* console) { m_console = console; }

    // IConsoleWindow
    bool ConsumesKey(int32_t code) override;
    bool OnKey(int32_t code, bool down) override;
    bool OnChar(int32_t ch) override;
    bool OnMouseMove(float x, float y) override;
    bool IsOpen() override;
    void Print(const String& text) override;

    // IConsoleInput
    bool IsKeyDown(int32_t key) override;
    void SetMouseCaptured(bool captured) override;
    UniString GetClipboardText() override;

private:
    CConsole* m_console;
    CInputBindings& m_bindings;
    CMouseInput& m_mouse;
};
