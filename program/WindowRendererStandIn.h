#pragma once
// Stands in for the renderer until it exists: its start step creates the
// game window through the window layer (class "Zub Class", caption
// "Corvane", or "Corvane - Safe Mode"), with the application object's
// instance, icon and window procedure, and its shutdown destroys it. Frames
// are submitted to nowhere. Main thread only.

#include "app/SystemServices.h"

class CSystem;

class CWindowRendererStandIn : public IRendererService
{
public:
    // system: not owned, must outlive the stand-in.
    explicit CWindowRendererStandIn(CSystem& system) : m_system(system) {}

    void CreateWindow() override;
    int GetRenderWidth() override { return m_width; }
    int GetRenderHeight() override { return m_height; }
    void Shutdown() override;

private:
    CSystem& m_system;
    win::HWND m_window = nullptr;
    int m_width = 1024;
    int m_height = 768;
};
