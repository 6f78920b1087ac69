#pragma once

// Recording fakes of every service of the console window and the system
// commands, gathered in one record; each fake answers from fields a test
// sets and logs its calls into one shared ConsoleCallLog.

#include "ConsoleCallLog.h"
#include "FakeConsoleApplication.h"
#include "FakeConsoleRenderer.h"
#include "FakeConsoleSound.h"
#include "FakeConsoleInput.h"
#include "FakeConsoleEvents.h"
#include "FakeConsoleScripts.h"
#include "FakeConsoleMenus.h"
#include "FakeConsoleSaveSystem.h"
#include "RecordingDrawer.h"

#include "console/CConsoleServices.h"

// Every fake, wired into services.
struct FakeConsoleServices
{
    ConsoleCallLog log;
    RecordingDrawer drawer;
    FakeConsoleApplication application{log};
    FakeConsoleRenderer renderer{log};
    FakeConsoleSound sound{log};
    FakeConsoleInput input{log};
    FakeConsoleEvents events{log};
    FakeConsoleScripts scripts{log};
    FakeConsoleMenus menus{log};
    FakeConsoleSaveSystem saveSystem{log};
    CConsoleServices services;

    FakeConsoleServices()
    {
        services.application = &application;
        services.renderer = &renderer;
        services.drawer = &drawer;
        services.sound = &sound;
        services.input = &input;
        services.events = &events;
        services.scripts = &scripts;
        services.menus = &menus;
        services.saveSystem = &saveSystem;
    }
    FakeConsoleServices(const FakeConsoleServices&) = delete;
    FakeConsoleServices& operator=(const FakeConsoleServices&) = delete;
};
