/*
 * Forwards key routing to the console and the console's input requests to the bindings, mouse and
 * clipboard. Without a console, events are reported as not taken and printing does nothing.
 */
#include "input/ConsoleBridge.h"

#include "console/CConsole.h"
#include "core/Vec2.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "platform/win/WinApi.h"

bool CConsoleBridge::ConsumesKey(int32_t code)
{
    return m_console != nullptr && m_console->ConsumesKey(code);
}

bool CConsoleBridge::OnKey(int32_t code, bool down)
{
    return m_console != nullptr && m_console->OnKey(code, down);
}

bool CConsoleBridge::OnChar(int32_t ch)
{
    return m_console != nullptr && m_console->OnChar(ch);
}

bool CConsoleBridge::OnMouseMove(float x, float y)
{
    return m_console != nullptr && m_console->OnMouseMove(Vec2(x, y));
}

bool CConsoleBridge::IsOpen()
{
    return m_console != nullptr && m_console->IsOpen();
}

void CConsoleBridge::Print(const String& text)
{
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    if (m_console != nullptr)
        m_console->Printf(0xFFFFFFFFu, "%s", text.GetText());
}

bool CConsoleBridge::IsKeyDown(int32_t key)
{
    return m_bindings.IsKeyDown(key);
}

void CConsoleBridge::SetMouseCaptured(bool captured)
{
    m_mouse.SetCaptured(captured, false);
}

UniString CConsoleBridge::GetClipboardText()
{
    std::u16string text;
    if (!win::GetClipboardText(text))
        return UniString();
    // Passes the length in UTF-16 units, so a character outside the basic plane counts as two.
    return UniString(text.c_str(), int32_t(text.size()));
}
