#pragma once
// Starts the program as a child process the way the program benchmarks run
// it: its output to /dev/null, SDL's audio on the dummy driver, message
// boxes answered at once, the window closed the given number of frames after
// the main menu, its own single-instance lock and home folder.

#include <sys/types.h>

struct SProgramChild
{
    // SDL's video driver: "dummy" (the null GPU device) or "offscreen".
    const char* videoDriver = "dummy";
    // CORV_AUTO_QUIT_FRAMES.
    long autoQuitFrames = 1;
    // CORV_INSTANCE_LOCK and HOME; both required.
    const char* lock = nullptr;
    const char* home = nullptr;
    // One argument for the program, or null.
    const char* argument = nullptr;
    // The program file; null: the built corv. Its folder is the program
    // folder the run reads its data from.
    const char* program = nullptr;
};

// The child's id, or -1 when it could not be started. The caller waits for
// it (or ends it).
pid_t StartProgramChild(const SProgramChild& run);
