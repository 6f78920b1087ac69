#pragma once

// The process's handlers of fatal signals. Install puts one handler on
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (SA_SIGINFO | SA_ONSTACK |
// SA_RESETHAND) that turns the signal into an exception record and passes
// it to the callback once; a second fault while the report runs only ends
// the process. After the callback the handler returns, so a fault recurs
// under the default action; a signal that would not recur (SIGABRT, or one
// sent by kill/raise) is raised again. The callback runs inside the signal
// handler on the faulting thread's alternate stack: it must be signal-safe.
//
// Every thread that may fault needs its own alternate stack, or a stack
// overflow has no stack left to report on: Install prepares the calling
// thread, and the program's start-up hands PrepareThread to CThread's start
// hook for the engine threads. An alternate stack is released when its
// thread ends.
//
// One handler object may be installed at a time. Installed from the
// program's start-up, never by loading a library.

#include "platform/crash/ExceptionRecord.h"

#include <signal.h>

namespace crash
{

using CrashCallback = void (*)(const SExceptionRecord& record, void* context);

class CCrashHandler
{
public:
    CCrashHandler() = default;
    // Uninstalls when installed.
    ~CCrashHandler();
    CCrashHandler(const CCrashHandler&) = delete;
    CCrashHandler& operator=(const CCrashHandler&) = delete;

    // Installs the handlers, keeping the previous ones, and prepares the
    // calling thread. False (nothing changed) when a handler object is
    // installed already.
    bool Install(CrashCallback callback, void* context);
    // Puts the previous handlers back; nothing when not installed.
    void Uninstall();
    bool IsInstalled() const { return m_installed; }

    // Gives the calling thread an alternate signal stack and records its
    // stack's bounds for the stack-overflow test; a second call does
    // nothing. Any thread.
    static void PrepareThread();

private:
    static void OnSignal(int signal, siginfo_t* info, void* ucontext);

    CrashCallback m_callback = nullptr;
    void* m_context = nullptr;
    bool m_installed = false;
    struct sigaction m_previous[5];
};

} // namespace crash
