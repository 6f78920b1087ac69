/*
 * Turns the application object's window settings into a window, a device and a back buffer, and
 * draws an empty black frame on request. Each stage is gated by the one before: the device step
 * returns without a window handle, and a frame is skipped without a swap chain. m_width and
 * m_height begin as the window size asked for and become the client area's size, which the swap
 * chain, back buffer and viewport then share.
 */
#include "program/WindowRendererStandIn.h"

#include "app/System.h"
#include "platform/win/WinApi.h"
#include "program/ProgramReport.h"


void CWindowRendererStandIn::CreateWindow()
{
    // A second call keeps the existing window and device; only Shutdown, which clears the handle,
    // allows a new one.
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
    CreateDevice();
}

void CWindowRendererStandIn::CreateDevice()
{
    if (m_window == nullptr)
        return;
    // The size given to CreateWindowExA includes the border and caption, so the client area is
    // smaller. An empty rectangle keeps the previous size, so the swap chain is not asked for a
    // zero width or height.
    win::RECT client;
    if (win::GetClientRect(m_window, &client) && client.right > client.left && client.bottom > client.top)
    {
        m_width = client.right - client.left;
        m_height = client.bottom - client.top;
    }
    m_device.EnumerateDisplayModes(m_outputs, m_modes);
    // Output 0 stays chosen when the list is empty or has no usable entry.
    m_output = 0;
    for (uint32_t i = 0; i < m_outputs.Count(); ++i)
        if (m_outputs[i].usable)
        {
            m_output = i;
            break;
        }
    m_device.CreateDevice(m_outputs, m_output);
    // A windowed swap chain takes the desktop's refresh rate.
    if (m_device.CreateSwapChain(uint32_t(m_width), uint32_t(m_height), SRefreshRate{0, 1}, false, false, m_window))
        m_backBuffer.CreateFromBackBuffer(m_device, uint32_t(m_width), uint32_t(m_height));
}

void CWindowRendererStandIn::SubmitFrame(bool useRealTime)
{
    if (!m_device.HasSwapChain())
        return;
    m_device.BeginFrame();
    m_device.BindFrameSamplers();
    m_device.SetRenderTargets(&m_backBuffer, nullptr, nullptr, false);
    m_device.SetViewportRect(0, 0, m_width, m_height);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    m_device.ClearTargets(1, black, 1.0f, 0);
    m_device.Present();
    ++m_frames;
}

void CWindowRendererStandIn::Shutdown()
{
    // The back buffer goes before the device that made it, and the window last, because the swap
    // chain presents into it.
    m_backBuffer.Release();
    m_device.Release(true);
    m_device.ClearDisplayModes(m_outputs, m_modes);
    if (m_window != nullptr)
        win::DestroyWindow(m_window);
    m_window = nullptr;
}

void CWindowRendererStandIn::Report(CReportWriter& out) const
{
    if (!m_device.HasDevice() && m_frames == 0)
    {
        out.Line("no device");
        return;
    }
    // The index is checked because the list can be empty; the name then prints as "".
    const String name = m_output < m_outputs.Count() ? String(m_outputs[m_output].name) : String();
    out.Line("adapter \"%s\", feature level %s", name.GetText(), gpu::GetFeatureLevelName(m_device.GetFeatureLevel()));
    out.Line("output %dx%d, frames submitted %u", m_width, m_height, m_frames);
}
