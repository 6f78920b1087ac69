/*
 * Builds an exception record from what the kernel hands to a signal handler. TranslateSignal
 * copies the stack bounds, has ReadContext take over the registers, and then picks the code by
 * signal number and si_code. The registers must be read first, because both the fault address and
 * the read/write decision use them. The thread id is not set here and stays 0 until the caller
 * fills it in.
 */
#include "platform/crash/SignalTranslator.h"

#include <ucontext.h>

namespace crash
{
namespace
{

constexpr uint64_t PAGE_SIZE_GUESS = 4096;
constexpr uint64_t PAGE_FAULT_WRITE_BIT = 2;

void ReadContext(const void* ucontext, SExceptionRecord& record)
{
#if defined(__x86_64__)
    if (ucontext == nullptr)
        return;
    const greg_t* g = static_cast<const ucontext_t*>(ucontext)->uc_mcontext.gregs;
    SMachineContext& c = record.context;
    c.rax = uint64_t(g[REG_RAX]);
    c.rbx = uint64_t(g[REG_RBX]);
    c.rcx = uint64_t(g[REG_RCX]);
    c.rdx = uint64_t(g[REG_RDX]);
    c.rsi = uint64_t(g[REG_RSI]);
    c.rdi = uint64_t(g[REG_RDI]);
    c.rbp = uint64_t(g[REG_RBP]);
    c.rsp = uint64_t(g[REG_RSP]);
    c.r8 = uint64_t(g[REG_R8]);
    c.r9 = uint64_t(g[REG_R9]);
    c.r10 = uint64_t(g[REG_R10]);
    c.r11 = uint64_t(g[REG_R11]);
    c.r12 = uint64_t(g[REG_R12]);
    c.r13 = uint64_t(g[REG_R13]);
    c.r14 = uint64_t(g[REG_R14]);
    c.r15 = uint64_t(g[REG_R15]);
    c.rip = uint64_t(g[REG_RIP]);
    c.eflags = uint64_t(g[REG_EFL]);
    c.errorCode = uint64_t(g[REG_ERR]);
    // Set only after all registers are copied; on other architectures or with a null ucontext it
    // stays false and the context stays zero.
    record.hasContext = true;
#else
    (void)ucontext;
    (void)record;
#endif
}

bool InGuardRegion(uint64_t address, const SStackBounds& stack)
{
    if (stack.low == 0)
        return false;
    uint64_t guard = stack.guardSize > 0 ? stack.guardSize : PAGE_SIZE_GUESS;
    // Held at 0 so that a guard larger than low cannot wrap around. With low 0x10000 and guardSize
    // 0x1000, addresses from 0xF000 up to but not including 0x11000 count.
    uint64_t below = stack.low > guard ? stack.low - guard : 0;
    return address >= below && address < stack.low + PAGE_SIZE_GUESS;
}

uint32_t FpeCode(int code)
{
    switch (code)
    {
    case FPE_INTDIV: return EXC_INT_DIVIDE_BY_ZERO;
    case FPE_INTOVF: return EXC_INT_OVERFLOW;
    case FPE_FLTDIV: return EXC_FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return EXC_FLT_OVERFLOW;
    case FPE_FLTUND: return EXC_FLT_UNDERFLOW;
    case FPE_FLTRES: return EXC_FLT_INEXACT_RESULT;
    case FPE_FLTSUB: return EXC_ARRAY_BOUNDS_EXCEEDED;
    // Also takes FPE_FLTINV and SIGFPE signals sent by a process, whose si_code names no
    // arithmetic fault.
    default: return EXC_FLT_INVALID_OPERATION;
    }
}

} // namespace

SExceptionRecord TranslateSignal(int signal, const siginfo_t* info, const void* ucontext, const SStackBounds& stack)
{
    SExceptionRecord record;
    record.signal = signal;
    record.signalCode = info->si_code;
    record.stackLow = stack.low;
    record.stackHigh = stack.high;
    ReadContext(ucontext, record);
    // Without registers si_addr is the only address available. For SIGILL and SIGFPE it is the
    // instruction, for SIGSEGV the memory that was accessed.
    record.address = record.hasContext ? record.context.rip : uint64_t(reinterpret_cast<uintptr_t>(info->si_addr));
    const uint64_t faultAddress = uint64_t(reinterpret_cast<uintptr_t>(info->si_addr));

    switch (signal)
    {
    case SIGSEGV:
        // Only a positive si_code comes from the kernel's own fault handling; for a signal sent
        // with kill, si_addr holds no fault address. The guard test comes first because an
        // overflow would otherwise pass as an ordinary access violation.
        if (info->si_code > 0 && InGuardRegion(faultAddress, stack))
        {
            record.code = EXC_STACK_OVERFLOW;
            break;
        }
        record.code = EXC_ACCESS_VIOLATION;
        record.numberParameters = 2;
        record.information[0] = (record.context.errorCode & PAGE_FAULT_WRITE_BIT) != 0 ? 1 : 0;
        record.information[1] = faultAddress;
        break;
    case SIGBUS:
        // Only misaligned access has its own code here; the other SIGBUS causes, such as touching
        // a mapped file beyond its end, count as a failed page-in.
        record.code = info->si_code == BUS_ADRALN ? EXC_DATATYPE_MISALIGNMENT : EXC_IN_PAGE_ERROR;
        break;
    case SIGFPE:
        record.code = FpeCode(info->si_code);
        break;
    case SIGILL:
        record.code = (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG) ? EXC_PRIV_INSTRUCTION
                                                                                  : EXC_ILLEGAL_INSTRUCTION;
        break;
    case SIGTRAP:
        record.code = info->si_code == TRAP_TRACE ? EXC_SINGLE_STEP : EXC_BREAKPOINT;
        break;
    case SIGABRT:
        record.code = EXC_APPLICATION_CRITICAL;
        break;
    default:
        // An unexpected signal leaves code 0, but the signal number and si_code are still in the
        // record.
        record.code = 0;
        break;
    }
    return record;
}

} // namespace crash
