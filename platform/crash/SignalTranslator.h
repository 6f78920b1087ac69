#pragma once

// Turns a fatal signal into the exception record of the crash report:
// SIGSEGV is an access violation ("writing" when the page-fault error code
// has its write bit) at si_addr, or a stack overflow when si_addr lies in
// the thread's guard region; SIGBUS, SIGFPE, SIGILL and SIGTRAP map their
// si_code to the matching code; SIGABRT is the application critical error.
// Signal-safe: reads only its arguments.

#include "platform/crash/ExceptionRecord.h"

#include <signal.h>

namespace crash
{

// The faulting thread's stack: [low, high). A fault below low, within
// guardSize bytes under it or the first page above it, counts as a stack
// overflow. All zero when unknown.
struct SStackBounds
{
    uint64_t low = 0;
    uint64_t high = 0;
    uint64_t guardSize = 0;
};

// info must not be null; ucontext may be (then no registers and the access
// counts as reading).
SExceptionRecord TranslateSignal(int signal, const siginfo_t* info, const void* ucontext, const SStackBounds& stack);

} // namespace crash
