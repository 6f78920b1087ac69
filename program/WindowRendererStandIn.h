#pragma once
// Stands in for the renderer until it exists: its start step creates the
// game window through the window layer (class "Zub Class", caption
// "Corvane", or "Corvane - Safe Mode"), with the application object's
// instance, icon and window procedure, then the render device on it: the
// display lists, the device on the first usable output and a windowed swap
// chain of the window's size. Each submitted frame begins a frame on the
// device, clears the back buffer and presents it; shutdown releases the
// device, the display lists and the window. Main thread only.

#include "app/SystemServices.h"
#include "render/device/RenderDevice.h"

class CReportWriter;
class CSystem;

class CWindowRendererStandIn : public IRendererService
{
public:
    // system and device: not owned, must outlive the stand-in.
    CWindowRendererStandIn(CSystem& system, CRenderDevice& device) : m_system(system), m_device(device) {}

    void CreateWindow() override;
    void SubmitFrame(bool useRealTime) override;
    int GetRenderWidth() override { return m_width; }
    int GetRenderHeight() override { return m_height; }
    void Shutdown() override;

    // Adapter, feature level and output size.
    void Report(CReportWriter& out) const;
    uint32_t GetFramesSubmitted() const { return m_frames; }

private:
    void CreateDevice();

    CSystem& m_system;
    CRenderDevice& m_device;
    win::HWND m_window = nullptr;
    int m_width = 1024;
    int m_height = 768;
    TDisplayOutputs m_outputs;
    TDisplayModes m_modes;
    uint32_t m_output = 0;
    CRenderTarget m_backBuffer;
    uint32_t m_frames = 0;
};
