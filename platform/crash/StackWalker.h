#pragma once

// Native stack walk and symbol look-up over GCC's libbacktrace. The state is
// created once (Init); the program's debug information is read by the first
// look-up, which is normally the crash handler's: reading it (decompressing
// the debug sections) at start-up would cost every run a second for the rare
// one that crashes. That is safe in a signal handler because libbacktrace
// allocates with mmap, never malloc. C++ names are
// given qualified without parameters by our own heap-free reader
// (SymbolName.h); names it does not read stay as the symbol table holds
// them, since the library demangler allocates from the heap.
//
// Threads: any thread after Init; Init once, before crashes are expected.

#include <cstddef>
#include <cstdint>

struct backtrace_state;

namespace crash
{

struct SSymbol
{
    static constexpr size_t TEXT_SIZE = 1024;
    // Symbol name and offset of the address from its start.
    bool hasFunction = false;
    char function[TEXT_SIZE] = {};
    uint64_t displacement = 0;
    // Source file and line from the debug information.
    bool hasLine = false;
    char file[TEXT_SIZE] = {};
    int line = 0;
};

class CStackWalker
{
public:
    // Creates the state; the debug information is read at the first
    // look-up. False when libbacktrace cannot be set up (the walker then captures
    // nothing); errorText gets its message.
    bool Init(char* errorText, size_t errorSize);
    bool IsReady() const { return m_state != nullptr; }

    // Program counters of the calling thread's stack. When startPc is not
    // 0, frames above the one at startPc (the signal handler's own) are
    // dropped; when it is not found, the walk is kept whole. Then skip more
    // frames are dropped, at most maxFrames are looked at, and at most
    // capacity - 1 are stored, followed by 0. Returns the number stored.
    uint32_t Capture(uint32_t skip, uint64_t* out, uint32_t capacity, uint64_t startPc, uint32_t maxFrames) const;

    // Fills symbol for pc; fields without an answer stay empty and false.
    void Symbolize(uint64_t pc, SSymbol& symbol) const;

private:
    backtrace_state* m_state = nullptr;
};

} // namespace crash
