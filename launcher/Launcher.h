#pragma once
// The launcher: the small program a player may start instead of the game.
// It shares no code with the game and links no library of it. It runs the
// driver-profile step, chooses which build of the game to start
// (GameBuild.h), starts it as a new process with the launcher's own
// arguments passed on unchanged (the launcher's options too; the game ignores
// words it does not know), and ends at once without waiting for the game.
// When the game cannot be started, the player is told which command line was
// tried and why it did not start. The launcher's exit status is always 0.
//
// RunLauncher is the whole flow over the services below, so tests and the
// benchmark drive it with their own; Main.cpp fills them for this machine.

#include "launcher/DriverSettings.h"

#include <functional>
#include <string>
#include <vector>

// What the launcher asks of the system it runs on.
struct SLauncherSystem
{
    // The system runs the new renderer's builds.
    bool newEnough = true;
    // The system runs 64-bit programs.
    bool is64Bit = true;
    // The folder the game programs are in (the launcher's own); empty: the
    // current folder.
    std::string programFolder;
};

struct SLauncherServices
{
    // The driver-profile step's back-end.
    INvDriverSettings* driver = nullptr;
    // Starts argv[0] as a new process with argv, the launcher's environment
    // and current folder, and returns without waiting for it: 0 when it was
    // started, else an errno value.
    std::function<int(const std::vector<std::string>& argv)> start;
    // Tells the player about a failure: a title and a text of any length.
    std::function<void(const std::string& title, const std::string& text)> report;
};

// arguments: the launcher's command line after its own name, one element
// each. Returns whether the game was started (a failure has been reported
// through services.report). services.driver may be null (no step).
bool RunLauncher(const std::vector<std::string>& arguments, const SLauncherSystem& system,
                 const SLauncherServices& services);
