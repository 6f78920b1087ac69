/*
 * Joins the input objects to the rest of the program through one services record. The constructor
 * installs the devices, fills the record and connects the objects to each other; the setters
 * change one pointer and send the record out again. OnFrame then brings the input host up to date
 * with the clock and the window, and the destructor takes out the devices and the console's input.
 */
#include "program/InputWiring.h"

#include "app/System.h"
#include "app/SystemServices.h"
#include "platform/win/MouseApi.h"
#include "platform/win/WinApi.h"
#include "platform/win/XInputApi.h"
#include "program/ConsoleWiring.h"
#include "program/ProgramReport.h"

CInputWiring::CInputWiring(CSystem& system, CConsoleWiring& console, IRendererService& renderer,
                           IConsoleScripts& scripts, IWorldView* world, IConsoleSaveSystem* saves,
                           IInputTexts* texts)
    : m_system(system),
      m_console(console),
      m_renderer(renderer),
      m_host(system),
      m_consoleBridge(console.GetConsole(), m_bindings, m_mouse)
{
    win::InstallMouseDevice(&m_mouseDevice);
    win::InstallPadDevice(&m_padDevice);
    m_services.host = &m_host;
    m_services.console = &m_consoleBridge;
    m_services.script = &scripts;
    m_services.world = world;
    m_services.saves = saves;
    m_services.texts = texts;
    SendServices();
    m_bindings.SetDevices(&m_mouse, &m_pad);
    m_pad.SetDevices(&m_bindings, &m_mouse, &m_lookCurve);
    // The pointer leads into this object, so the destructor has to take it out again.
    m_console.GetConsoleServices().input = &m_consoleBridge;
}

CInputWiring::~CInputWiring()
{
    // Cleared only while it is still this object's bridge, so an input that something else has
    // seated since is left in place.
    if (m_console.GetConsoleServices().input == &m_consoleBridge)
        m_console.GetConsoleServices().input = nullptr;
    win::InstallPadDevice(nullptr);
    win::InstallMouseDevice(nullptr);
}

void CInputWiring::SendServices()
{
    // The setters end here after changing the record, so that the bindings, the mouse and the pad
    // are all given the same one.
    m_bindings.SetServices(m_services);
    m_mouse.SetServices(m_services);
    m_pad.SetServices(m_services);
}

void CInputWiring::SetForms(IUIForms* forms)
{
    m_services.forms = forms;
    SendServices();
}

void CInputWiring::SetAnimatix(IAnimatixMenus* animatix)
{
    m_services.animatix = animatix;
    SendServices();
}

void CInputWiring::SetMenus(IConsoleMenus* menus)
{
    m_services.menus = menus;
    SendServices();
}

void CInputWiring::OnFrame()
{
    const CFrameClock& clock = m_system.GetClock();
    // The times are set even while there is no window; only the mouse's window and the display
    // size wait for one.
    m_host.SetFrameTimes(clock.GetRealDelta(), clock.GetGameTime(), clock.GetGameDelta());
    if (win::HWND window = m_system.GetWindow(); window != nullptr)
    {
        m_mouse.SetWindow(window);
        // The back buffer is the renderer's output, which the window's
        // client area shows stretched when their sizes differ.
        m_host.SetDisplay(m_renderer.IsFullScreen(), m_renderer.GetOutputWidth(), m_renderer.GetOutputHeight());
    }
    // Asked on each frame, with or without a window, so a start request does not depend on the
    // display being known.
    if (m_host.TakeStartRequest())
        m_system.RequestStart();
}

void CInputWiring::Report(CReportWriter& out)
{
    int bound = 0;
    // Counts keys rather than commands: a code adds one when its binding is bound, whatever it is
    // bound to.
    for (int32_t code = 0; code < KEY_COUNT; ++code)
        bound += m_bindings.GetBinding(code).IsBound() ? 1 : 0;
    out.Line("key names %u, bound keys %d, controls %u", m_bindings.GetKeyNameMap().Count(), bound,
             m_bindings.GetControlsList().Count());
    out.Line("pad %s, lighting devices %s", m_pad.IsConnected() ? "connected" : "none",
             m_lights.IsAvailable() ? "available" : "not available");
    out.Line("pad look curve at full deflection %.2f", m_lookCurve.Evaluate(1.0f));
}
