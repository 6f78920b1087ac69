#include "program/WindowRendererStandIn.h"

#include "app/System.h"
#include "platform/win/WinApi.h"

void CWindowRendererStandIn::CreateWindow()
{
    if (m_window != nullptr)
        return;
    win::WNDCLASSA windowClass;
    windowClass.lpfnWndProc = m_system.GetWindowProcedure();
    windowClass.hInstance = m_system.GetInstance();
    windowClass.hIcon = m_system.GetIcon();
    windowClass.lpszClassName = "Zub Class";
    win::RegisterClassA(&windowClass);
    const char* caption = m_system.IsSafeMode() ? "Corvane - Safe Mode" : "Corvane";
    m_window = win::CreateWindowExA(0, "Zub Class", caption, win::WS_OVERLAPPEDWINDOW, win::CW_USEDEFAULT,
                                    win::CW_USEDEFAULT, m_width, m_height, nullptr, nullptr,
                                    m_system.GetInstance(), nullptr);
    if (m_window != nullptr)
        win::ShowWindow(m_window, win::SW_SHOW);
}

void CWindowRendererStandIn::Shutdown()
{
    if (m_window != nullptr)
        win::DestroyWindow(m_window);
    m_window = nullptr;
}
