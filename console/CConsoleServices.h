#pragma once

#include "console/IConsoleApplication.h"
#include "console/IConsoleDrawer.h"
#include "console/IConsoleEvents.h"
#include "console/IConsoleInput.h"
#include "console/IConsoleMenus.h"
#include "console/IConsoleRenderer.h"
#include "console/IConsoleSaveSystem.h"
#include "console/IConsoleScripts.h"
#include "console/IConsoleSound.h"

class CCommands;
class CFileSystem;

// The services of later subsystems that the console window and the system
// commands reach. Each pointer starts at a shared do-nothing default (see
// each interface) and is never null; the program's start-up replaces them as
// the subsystems come up, tests put recording fakes in. The services are not
// owned and must outlive every user of this record.
struct CConsoleServices
{
    CConsoleServices();

    IConsoleApplication* application;
    IConsoleRenderer* renderer;
    IConsoleDrawer* drawer;
    IConsoleSound* sound;
    IConsoleInput* input;
    IConsoleEvents* events;
    IConsoleScripts* scripts;
    IConsoleMenus* menus;
    IConsoleSaveSystem* saveSystem;
    // Null: the program's registry, respectively file system.
    CCommands* commands = nullptr;
    CFileSystem* fileSystem = nullptr;

    CCommands& GetCommands() const;
    // Null while the program has no file system.
    CFileSystem* GetFileSystem() const;
};
