/*
 * Reports the first fatal signal to one callback and then leaves the process to the default
 * action. Install claims s_installed, stores the callback, prepares the calling thread and only
 * then sets the handlers, because OnSignal is static and finds its object through s_installed.
 * PrepareThread keeps the thread's alternate stack and stack bounds in thread-local storage, where
 * the handler reads the bounds.
 */
#include "platform/crash/CrashHandler.h"

#include "platform/crash/SignalTranslator.h"

#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace crash
{
namespace
{

constexpr int HANDLED_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t HANDLED_COUNT = sizeof(HANDLED_SIGNALS) / sizeof(HANDLED_SIGNALS[0]);

// Room for the report: the stack walk, symbol texts and the formatter.
constexpr size_t ALT_STACK_SIZE = 256 * 1024;

std::atomic<CCrashHandler*> s_installed{nullptr};
// Set by the first report and not cleared anywhere, so installing again does not allow a second
// one.
std::atomic<bool> s_reporting{false};

// Read by the signal handler: plain data, no constructor.
thread_local SStackBounds t_bounds;

// Owns the calling thread's alternate stack; its destructor runs at thread
// exit and releases it.
struct AltStack
{
    void* memory = nullptr;
    ~AltStack()
    {
        if (memory == nullptr)
            return;
        // The kernel has to forget the stack before the memory goes, or a later signal would run
        // on unmapped pages.
        stack_t disable = {};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        munmap(memory, ALT_STACK_SIZE);
    }
};
thread_local AltStack t_altStack;

} // namespace

static_assert(HANDLED_COUNT == 5, "one saved action per handled signal");

CCrashHandler::~CCrashHandler()
{
    Uninstall();
}

void CCrashHandler::PrepareThread()
{
    if (t_altStack.memory != nullptr)
        return;
    void* memory = mmap(nullptr, ALT_STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = ALT_STACK_SIZE;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        munmap(memory, ALT_STACK_SIZE);
        return;
    }
    // Set only once the stack is registered, so a failed attempt can be repeated and the
    // destructor has nothing to undo.
    t_altStack.memory = memory;

    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0)
    {
        void* address = nullptr;
        size_t size = 0;
        size_t guard = 0;
        pthread_attr_getstack(&attr, &address, &size);
        pthread_attr_getguardsize(&attr, &guard);
        pthread_attr_destroy(&attr);
        t_bounds.low = uint64_t(reinterpret_cast<uintptr_t>(address));
        t_bounds.high = t_bounds.low + size;
        // A reported guard size of 0 is replaced by one page.
        t_bounds.guardSize = guard > 0 ? guard : size_t(sysconf(_SC_PAGESIZE));
    }
}

bool CCrashHandler::Install(CrashCallback callback, void* context)
{
    CCrashHandler* expected = nullptr;
    if (!s_installed.compare_exchange_strong(expected, this))
        return false;
    m_callback = callback;
    m_context = context;
    PrepareThread();
    struct sigaction action = {};
    action.sa_sigaction = &CCrashHandler::OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < HANDLED_COUNT; ++i)
        sigaction(HANDLED_SIGNALS[i], &action, &m_previous[i]);
    m_installed = true;
    return true;
}

void CCrashHandler::Uninstall()
{
    if (!m_installed)
        return;
    // The old actions go back before s_installed is cleared, so a fault in between still finds
    // this object.
    for (size_t i = 0; i < HANDLED_COUNT; ++i)
        sigaction(HANDLED_SIGNALS[i], &m_previous[i], nullptr);
    m_installed = false;
    s_installed.store(nullptr);
}

void CCrashHandler::OnSignal(int signal, siginfo_t* info, void* ucontext)
{
    // Saved because the handler interrupts arbitrary code and calls made here may change errno.
    const int savedErrno = errno;
    CCrashHandler* handler = s_installed.load();
    // exchange returns the old value, so only one thread gets in; with no handler object the flag
    // is left untouched.
    if (handler != nullptr && !s_reporting.exchange(true))
    {
        SExceptionRecord record = TranslateSignal(signal, info, ucontext, t_bounds);
        record.threadId = uint32_t(syscall(SYS_gettid));
        handler->m_callback(record, handler->m_context);
    }
    errno = savedErrno;
    // SA_RESETHAND has put the default action back. A hardware fault recurs
    // when the handler returns; these would not.
    if (signal == SIGABRT || info->si_code <= 0)
        raise(signal);
}

} // namespace crash
