/*
 * Gives a fresh record a shared do-nothing object for each service, so callers can call through it
 * with no null check, and falls back to the program-wide command registry and file system where
 * the record names none.
 */
#include "console/CConsoleServices.h"

#include "console/CCommands.h"
#include "filesystem/FileSystem.h"

namespace
{
// Stateless, so one shared instance of each serves every record.
IConsoleApplication s_noApplication;
IConsoleRenderer s_noRenderer;
IConsoleDrawer s_noDrawer;
IConsoleSound s_noSound;
IConsoleInput s_noInput;
IConsoleEvents s_noEvents;
IConsoleScripts s_noScripts;
IConsoleMenus s_noMenus;
IConsoleSaveSystem s_noSaveSystem;
}  // namespace

CConsoleServices::CConsoleServices()
    : application(&s_noApplication),
      renderer(&s_noRenderer),
      drawer(&s_noDrawer),
      sound(&s_noSound),
      input(&s_noInput),
      events(&s_noEvents),
      scripts(&s_noScripts),
      menus(&s_noMenus),
      saveSystem(&s_noSaveSystem)
{
}

CCommands& CConsoleServices::GetCommands() const
{
    return commands ? *commands : CCommands::Global();
}

CFileSystem* CConsoleServices::GetFileSystem() const
{
    // The leading :: picks the global function; without it the method would call itself.
    return fileSystem ? fileSystem : ::GetFileSystem();
}
