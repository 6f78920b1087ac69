#pragma once

// The description of a fault that the crash report works from, shaped after
// the exception records of the Windows build so the report's texts and the
// mini-dump keep their codes. Filled by the signal handler (TranslateSignal);
// tests build them by hand. A plain record: no pointers into the faulting
// thread's memory other than the optional machine context.

#include <cstdint>

namespace crash
{

// Exception codes the report knows.
enum EExceptionCode : uint32_t
{
    EXC_GUARD_PAGE = 0x80000001,
    EXC_DATATYPE_MISALIGNMENT = 0x80000002,
    EXC_BREAKPOINT = 0x80000003,
    EXC_SINGLE_STEP = 0x80000004,
    EXC_ACCESS_VIOLATION = 0xC0000005,
    EXC_IN_PAGE_ERROR = 0xC0000006,
    EXC_INVALID_HANDLE = 0xC0000008,
    EXC_ILLEGAL_INSTRUCTION = 0xC000001D,
    EXC_NONCONTINUABLE_EXCEPTION = 0xC0000025,
    EXC_INVALID_DISPOSITION = 0xC0000026,
    EXC_ARRAY_BOUNDS_EXCEEDED = 0xC000008C,
    EXC_FLT_DENORMAL_OPERAND = 0xC000008D,
    EXC_FLT_DIVIDE_BY_ZERO = 0xC000008E,
    EXC_FLT_INEXACT_RESULT = 0xC000008F,
    EXC_FLT_INVALID_OPERATION = 0xC0000090,
    EXC_FLT_OVERFLOW = 0xC0000091,
    EXC_FLT_STACK_CHECK = 0xC0000092,
    EXC_FLT_UNDERFLOW = 0xC0000093,
    EXC_INT_DIVIDE_BY_ZERO = 0xC0000094,
    EXC_INT_OVERFLOW = 0xC0000095,
    EXC_PRIV_INSTRUCTION = 0xC0000096,
    EXC_STACK_OVERFLOW = 0xC00000FD,
    EXC_APPLICATION_CRITICAL = 0x0000DEAD,
};

// The registers the stack walk and the dump need (x86-64 names).
struct SMachineContext
{
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
    uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    uint64_t rip = 0;
    uint64_t eflags = 0;
    // Bit 1 of the page-fault error code is set for a write.
    uint64_t errorCode = 0;
};

struct SExceptionRecord
{
    uint32_t code = 0;
    // Number of valid words in information (access violations: 2, the first
    // non-zero for a write, the second the address).
    uint32_t numberParameters = 0;
    uint64_t information[2] = {};
    // Address of the faulting instruction.
    uint64_t address = 0;
    SMachineContext context;
    bool hasContext = false;
    // The signal and its si_code (0 for records made by hand).
    int signal = 0;
    int signalCode = 0;
    // Kernel id of the faulting thread.
    uint32_t threadId = 0;
    // Lowest and highest address of the faulting thread's stack (0 when not
    // known); the dump copies the stack from the stack pointer up to high.
    uint64_t stackLow = 0;
    uint64_t stackHigh = 0;
};

} // namespace crash
