#pragma once
// Starts the program as a child process the way the program benchmarks run
// it: its output to /dev/null, SDL's audio on the dummy driver, message
// boxes answered at once, the window closed the given number of frames after
// the main menu, its own single-instance lock and home folder. The program
// is this build's corv, or the one CORV_BENCH_PROGRAM names.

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

// What one whole run of the child cost: processor seconds of all its threads
// (user and system), wall seconds from start to exit and its largest resident
// size. cpuSeconds is negative when the program could not start, failed or
// was killed.
struct SProgramRunCost
{
    double cpuSeconds = -1.0;
    double wallSeconds = 0.0;
    double peakMegabytes = 0.0;
};

// Starts the child and waits for it to end.
SProgramRunCost RunProgramChild(const SProgramChild& run);
