#include "core/Memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

namespace
{

const char* const s_tagNames[] = {
#define CORV_MEMORY_TAG_NAME(id, name) name,
    CORV_MEMORY_TAGS(CORV_MEMORY_TAG_NAME)
#undef CORV_MEMORY_TAG_NAME
};
static_assert(sizeof(s_tagNames) / sizeof(s_tagNames[0]) == MEMTAG_COUNT, "one name per memory tag");

// Writes without allocating: the default report may run because memory ran out.
void WriteToStandardError(const char* message)
{
    size_t length = std::strlen(message);
    while (length > 0)
    {
        ssize_t written = ::write(STDERR_FILENO, message, length);
        if (written <= 0)
            return;
        message += written;
        length -= static_cast<size_t>(written);
    }
}

void DefaultFatalErrorHook(const char* message)
{
    WriteToStandardError(message);
    WriteToStandardError("\n");
}

std::atomic<FatalErrorHook> s_fatalErrorHook{&DefaultFatalErrorHook};
std::atomic<bool> s_reportingFatalError{false};

// Per thread, so counting costs no shared cache line.
thread_local uint64_t t_allocations = 0;

// Every allocating entry point ends here on a null result.
[[noreturn]] void OutOfMemory()
{
    ReportFatalError("Out of memory");
}

void* CheckedMalloc(size_t size)
{
    ++t_allocations;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        OutOfMemory();
    return block;
}

void* CheckedAlignedAlloc(size_t size, std::align_val_t alignment)
{
    ++t_allocations;
    size_t align = static_cast<size_t>(alignment);
    if (align < sizeof(void*))
        align = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, align, size == 0 ? 1 : size) != 0 || !block)
        OutOfMemory();
    return block;
}

}  // namespace

const char* GetMemoryTagName(int32_t tag)
{
    if (tag < 0 || tag >= MEMTAG_COUNT)
        return nullptr;
    return s_tagNames[tag];
}

FatalErrorHook SetFatalErrorHook(FatalErrorHook hook)
{
    return s_fatalErrorHook.exchange(hook ? hook : &DefaultFatalErrorHook);
}

void ReportFatalError(const char* message)
{
    // A hook that fails again (for instance by allocating) must not recurse.
    if (!s_reportingFatalError.exchange(true))
        s_fatalErrorHook.load()(message);
    std::abort();
}

void* MemAlloc(size_t size)
{
    return CheckedMalloc(size);
}

void MemFree(void* block)
{
    std::free(block);
}

void* MemAllocTagged(size_t size, int32_t tag)
{
    return CheckedMalloc(size);
}

void* MemReallocTagged(void* block, size_t size, int32_t tag)
{
    ++t_allocations;
    // realloc with size 0 frees and may return null; keep a valid block instead.
    void* resized = std::realloc(block, size == 0 ? 1 : size);
    if (!resized)
        OutOfMemory();
    return resized;
}

uint64_t GetThreadAllocationCount()
{
    return t_allocations;
}

CMemoryStats::CMemoryStats()
{
    for (int tag = 0; tag < MEMTAG_COUNT; ++tag)
    {
        SCounter& allocations = m_counters[tag * 2];
        SCounter& allocated = m_counters[tag * 2 + 1];
        std::snprintf(allocations.name, sizeof(allocations.name), "#memory::allocations::%s", s_tagNames[tag]);
        std::snprintf(allocated.name, sizeof(allocated.name), "#memory::allocated::%s", s_tagNames[tag]);
        allocations.values[0] = allocations.values[1] = 0;
        allocated.values[0] = allocated.values[1] = 0;
    }
    TakeSnapshot();
}

CMemoryStats& CMemoryStats::Get()
{
    static CMemoryStats stats;
    return stats;
}

void CMemoryStats::TakeSnapshot()
{
    std::memcpy(m_snapshot, m_counters, sizeof(m_counters));
}

// The global allocation operators draw from the same allocator. They live in
// this file so that every program using the entry points above also gets them.
// The non-throwing forms keep their contract: a caller that asks for them
// handles null itself, so they return null without a report.

void* operator new(size_t size)
{
    return CheckedMalloc(size);
}

void* operator new[](size_t size)
{
    return CheckedMalloc(size);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return CheckedAlignedAlloc(size, alignment);
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return CheckedAlignedAlloc(size, alignment);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    ++t_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    ++t_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
