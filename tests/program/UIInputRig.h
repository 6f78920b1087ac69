#pragma once

// The program's UI service seated in the input services of an application
// object on the scripted window back-end: records pushed into the object's
// input ring reach the forms manager as they do in the running program,
// through the program's input and UI adapters. The forms manager has no
// drawer (text measures 0) unless the rig is given one.

#include "app/System.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "program/InputShellServices.h"
#include "program/SystemInputHost.h"
#include "program/UIService.h"

struct SUIInputRig
{
    // Installed first, given back last.
    struct SBackend
    {
        SBackend() : before(win::InstallBackend(&backend)) {}
        ~SBackend() { win::InstallBackend(before); }
        win::ScriptedBackend backend;
        win::WinBackend* before;
    };

    // drawing: what the forms draw with (none: windows lay out and update
    // nothing of their content).
    // animatix: the windows' animated frames (none: framed windows never
    // show).
    explicit SUIInputRig(const SUIDrawing& drawing = SUIDrawing(), IUIAnimatix* animatix = nullptr)
        : host(system)
        , uiInput(bindings, mouse, pad)
        , ui(Record(uiInput, animatix), drawing)
        , shell(bindings, mouse, pad)
    {
        ui.Init();
        ui.SetEnabled(true);
        SInputServices services;
        services.host = &host;
        services.forms = &ui.GetFormsInput();
        bindings.SetServices(services);
        mouse.SetServices(services);
        pad.SetServices(services);
        bindings.SetDevices(&mouse, &pad);
        pad.SetDevices(&bindings, &mouse, nullptr);
        bindings.RegisterKeysAndActions();
        SSystemServices systemServices;
        shell.Fill(systemServices);
        system.SetServices(systemServices);
    }
    static SUIServices Record(CUIInputAdapter& input, IUIAnimatix* animatix)
    {
        SUIServices record;
        record.input = &input;
        record.animatix = animatix;
        return record;
    }

    SBackend window;
    CSystem system;
    CSystemInputHost host;
    CInputBindings bindings;
    CMouseInput mouse;
    CGamepadInput pad;
    CUIInputAdapter uiInput;
    CUIService ui;
    CInputShellServices shell;
};
