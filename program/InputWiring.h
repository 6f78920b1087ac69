#pragma once
// The input subsystem in the running program: the real mouse and pad devices
// (SDL) installed in the window layer, the key bindings, the raw mouse, the
// pad with its look curve (s_pad_look_curve) and the lighting devices, the
// application object's view for them (CSystemInputHost) and the console
// bridge. Fill puts the shell's input
// interfaces into the services record; OnFrame gives the input host the
// frame's times and the window's size, and hands a press-any-key request on
// to the application object. Destruction uninstalls the devices and the
// console's input. Main thread.

#include "input/ConsoleBridge.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/LightFX.h"
#include "input/MouseInput.h"
#include "input/PadLookCurve.h"
#include "platform/win/SdlMouse.h"
#include "platform/win/SdlPad.h"
#include "program/InputShellServices.h"
#include "program/SystemInputHost.h"

class CConsoleWiring;
class CReportWriter;
class CSystem;
class IConsoleSaveSystem;
class IConsoleScripts;
class IInputTexts;
class IRendererService;
struct SSystemServices;

class CInputWiring
{
public:
    // None of the arguments is owned; each must outlive the wiring; the
    // console wiring must be set up. world: the world's answers, saves: the
    // save system, texts: the translations and user services of the
    // binding commands (null: the neutral defaults).
    CInputWiring(CSystem& system, CConsoleWiring& console, IRendererService& renderer, IConsoleScripts& scripts,
                 IWorldView* world = nullptr, IConsoleSaveSystem* saves = nullptr, IInputTexts* texts = nullptr);
    ~CInputWiring();
    CInputWiring(const CInputWiring&) = delete;
    CInputWiring& operator=(const CInputWiring&) = delete;

    void Fill(SSystemServices& services) { m_shell.Fill(services); }
    // Seats the UI forms manager (not owned; null: none) in the services
    // record and hands the record to the bindings, the mouse and the pad
    // again. Before the frame loop starts.
    void SetForms(IUIForms* forms);
    // The same for the 2D animation's plays (keys they capture, the mouse).
    void SetAnimatix(IAnimatixMenus* animatix);
    // The same for the game menu manager (null: the neutral menus).
    void SetMenus(IConsoleMenus* menus);
    void OnFrame();
    void Report(CReportWriter& out);

    CInputBindings& GetBindings() { return m_bindings; }
    CMouseInput& GetMouse() { return m_mouse; }
    CGamepadInput& GetPad() { return m_pad; }
    CLightFX& GetLights() { return m_lights; }

private:
    // The record the bindings, the mouse and the pad were given.
    SInputServices m_services;
    void SendServices();

    CSystem& m_system;
    CConsoleWiring& m_console;
    IRendererService& m_renderer;
    win::SdlMouse m_mouseDevice;
    win::SdlPad m_padDevice;
    CSystemInputHost m_host;
    CInputBindings m_bindings;
    CMouseInput m_mouse;
    CGamepadInput m_pad;
    CPadLookCurve m_lookCurve;
    CLightFX m_lights;
    CConsoleBridge m_consoleBridge;
    CInputShellServices m_shell{m_bindings, m_mouse, m_pad, m_lights};
};
