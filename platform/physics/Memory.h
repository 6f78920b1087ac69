#pragma once
// The kit's memory: every block the kit's back-end allocates comes through
// the kit's allocation hooks, which draw from a BlockAllocator and count what
// is live. The hooks are installed once, when the first kit object or the
// memory system is made, and stay for the process: a block records the
// allocator that gave it, so a block freed after the memory system stopped
// still goes back to its own allocator (which must therefore outlive every
// block it gave). Without an allocator installed, blocks come from the
// engine allocator under the "havok" memory tag.
//
// Per-thread routers: every thread that may touch the kit installs a router
// on entry (InstallRouter, with the thread's name) and removes it on exit.
// A router keeps the thread's scratch arena, a bump allocator for short
// work on that thread; the thread list names every installed router.
//
// Threads: the hooks and the statistics are safe from any thread;
// Init/Quit run on the main thread while no other thread uses the kit;
// InstallRouter/RemoveRouter act on the calling thread's router.

#include "platform/physics/Base.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit
{

// The source of the kit's blocks.
class BlockAllocator
{
public:
    virtual ~BlockAllocator() = default;
    // size bytes, at least 16-byte aligned; never null (failure is fatal).
    virtual void* BlockAlloc(size_t size) = 0;
    virtual void BlockFree(void* block, size_t size) = 0;
};

// Counters of the blocks the hooks handed out (bytes as asked by the kit).
struct MemoryStatistics
{
    uint64_t liveBytes = 0;
    uint64_t liveBlocks = 0;
    uint64_t peakBytes = 0;
    uint64_t totalAllocations = 0;
};

// The kit's output stream: where its statistics are printed.
class StreamWriter
{
public:
    virtual ~StreamWriter() = default;
    virtual bool IsOk() = 0;
    // Bytes accepted (a writer may keep none of them).
    virtual int Write(const void* data, int length) = 0;
    virtual void Flush() = 0;
    virtual bool SeekTellSupported() { return false; }
    // False when the writer cannot seek.
    virtual bool Seek(int offset, int whence) = 0;
    // The position; -1 when unknown.
    virtual int Tell() { return -1; }
};

// A thread's scratch arena: bump allocation from 4 KiB pages that stay
// until the router goes; Reset makes them reusable.
class ScratchArena
{
public:
    ScratchArena() = default;
    ~ScratchArena();
    ScratchArena(const ScratchArena&) = delete;
    ScratchArena& operator=(const ScratchArena&) = delete;
    // size bytes aligned to 16; a request beyond a page gets a page of its own.
    void* Allocate(size_t size);
    // Everything allocated so far becomes free again.
    void Reset();
    // A point in the arena; Rewind frees everything allocated after it
    // (scopes nest in stack order).
    struct Mark
    {
        size_t page;
        size_t used;
    };
    Mark GetMark() const { return {m_page, m_used}; }
    void Rewind(const Mark& mark)
    {
        m_page = mark.page;
        m_used = mark.used;
    }
    size_t GetReservedBytes() const;

private:
    struct Page
    {
        char* data;
        size_t size;
    };
    std::vector<Page> m_pages;
    size_t m_page = 0;
    size_t m_used = 0;
};

class MemoryRouter
{
public:
    const std::string& GetName() const { return m_name; }
    ScratchArena& GetScratch() { return m_scratch; }

private:
    friend class MemorySystem;
    explicit MemoryRouter(std::string name) : m_name(std::move(name)) {}
    std::string m_name;
    ScratchArena m_scratch;
};

class MemorySystem
{
public:
    // Builds the memory system over allocator (not owned) and installs the
    // calling (main) thread's router under "main", which it returns; null
    // when it already runs.
    static MemoryRouter* Init(BlockAllocator& allocator);
    // Removes every router and stops; false when it did not run or when the
    // kit still holds blocks from this run's allocator (they stay valid and
    // go back to it when freed).
    static bool Quit();
    static bool IsRunning();

    // The calling thread's router under name; an installed one is renamed.
    static MemoryRouter& InstallRouter(const char* name);
    // Removes the calling thread's router; nothing when it has none.
    static void RemoveRouter();
    // The calling thread's router; null when it installed none.
    static MemoryRouter* GetThreadRouter();
    // The names of the installed routers, in the order installed.
    static std::vector<std::string> GetRouterNames();

    static MemoryStatistics GetStatistics();
    // Writes the statistics and the router names as text lines.
    static void PrintStatistics(StreamWriter& out);
};

// Installs the kit's allocation hooks when they are not installed yet. Every
// entry point that makes kit objects calls it; callers never need to.
void EnsureAllocationHooks();

} // namespace kit
