#pragma once

// The built-in game commands: "quit", "menu", "ingame_stats",
// "start_level", "menu_objectives", "menu_upgrades", "menu_pda",
// "menu_achievements", "vid_restart", "vid_restart_full", "exec", "save",
// "load", "quicksave", "quickload", "restart", "help", "_version",
// "toggle", "benchmark", "map", "sqrun", "s_time_multiplier" and
// "unstream_textures". Most only forward to the subsystems behind
// CConsoleServices: the application shell, the menus, the scripts, the
// renderer and the save system.
//
// Before the application reaches STARTUP_FRONT_END every one of them (but
// "help") fails without a message and without effect; "save", "quicksave",
// "load" and "quickload" act only at exactly that state. An unmet condition
// makes a command succeed without effect; only missing arguments ("exec",
// "map", "sqrun", "s_time_multiplier"), an unknown or read-only variable
// ("toggle") and a refused script name ("sqrun") fail. Help mode does
// nothing and succeeds.
//
// Threads: main thread.

#include "console/SCommandResult.h"
#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

class CCommands;
struct CConsoleServices;

// Sets the services the commands use; null (the start) makes every command
// but "help" fail silently, as before start-up. Not owned; it must outlive
// its use.
void SetSystemCommandServices(const CConsoleServices* services);
const CConsoleServices* GetSystemCommandServices();

// Binds the 24 words in registry (the program's by default) with the modes
// Execute and Help; a word bound elsewhere already keeps its first handler.
// Called by the program's start-up before any command file runs.
void RegisterSystemCommands(CCommands& registry);
void RegisterSystemCommands();

// The shared handler of every word but "help".
bool SystemCommandHandler(int32_t mode, const TDynArray<String>& args, SCommandResult& result);
// The handler of "help": succeeds and does nothing.
bool HelpCommandHandler(int32_t mode, const TDynArray<String>& args, SCommandResult& result);

// Whether "sqrun" runs a script of that name: not empty, relative, without a
// ".." component or a drive, and short enough that the script path fits 256
// bytes.
bool IsDebugScriptNameAllowed(const String& name);
