#pragma once

#include "core/QNSys.h"

#include <cstddef>
#include <cstdint>

// Start-up states of the application; the system commands act only from
// STARTUP_FRONT_END on, saving and loading only at exactly that state.
enum EStartupState : int32_t
{
    STARTUP_STARTING = 0,
    STARTUP_INIT_DONE = 1,
    STARTUP_LOADING_SCREEN = 2,
    STARTUP_SCRIPTS_READY = 3,
    STARTUP_PRESS_ANY_KEY = 4,
    STARTUP_FRONT_END = 5,
};

// What the console and the system commands ask of the application shell.
// The shell fills it at start-up; the default stays in STARTUP_STARTING
// (so every system command refuses), has a zero time step and ignores
// requests. Main thread.
class IConsoleApplication
{
public:
    virtual ~IConsoleApplication() = default;
    virtual int32_t GetStartupState() { return STARTUP_STARTING; }
    // Real seconds of the last frame: not scaled and not stopped by pausing.
    virtual float GetRealTimeStep() { return 0.0f; }
    // Asks to end the run (asking the player while a level runs).
    virtual void RequestQuit(bool ask) {}
    // Sets the game time multiplier; called only with values above 0.
    virtual void SetTimeMultiplier(float multiplier) {}
    // The program's version "major.minor.build" into buffer, cut to size and
    // terminated when size > 0; returns buffer.
    virtual char* GetVersionString(char* buffer, size_t size) { return QNSys::GetVersionString(buffer, size); }
};
