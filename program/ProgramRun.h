#pragma once
// The game program's run, from its globals to their teardown: what corv's
// main does, callable by a test that drives the running program in its own
// process. It builds every subsystem's objects in start-up order, hands them
// to the application object, runs its frames and takes everything down in
// reverse order.
//
// The program's globals are built by a process's first run and released at
// its exit: later runs in the same process reuse them and what they hold
// (tests that need a clean start run each case in a process of its own).

#include <functional>
#include <string>
#include <vector>

class CSystem;

namespace win
{
class WinBackend;
}

// What a frame hook sees after each of the main loop's frames (not the
// start-up screen's).
struct SProgramFrame
{
    // The running application: its window (where window messages go), its
    // services (the menus' open page, the loading state) and RequestQuit.
    CSystem& system;
    // The 2D texts drawn during this frame, in drawing order.
    const std::vector<std::u32string>& texts;
};

// What a caller changes of the run; the defaults are corv as a user runs it.
struct SProgramHooks
{
    // The window layer's back-end (not owned; installed for the run and
    // removed after it). Null: SDL's, started by the run.
    win::WinBackend* windowBackend = nullptr;
    // Where the program's switches are read (ProgramSwitches.h). Null: the
    // environment.
    std::function<const char*(const char*)> switches;
    // The folder the program's data and user files resolve against. Empty:
    // the folder of the running executable.
    std::string programFolder;
    // Called after each frame of the main loop on the main thread; it may
    // push window messages or input and ask to quit.
    std::function<void(SProgramFrame&)> onFrame;
};

// Runs the program with its command line; the process's exit status.
int RunProgram(int argc, char** argv, const SProgramHooks& hooks = {});
