#pragma once

// Where the sound layer's memory comes from. Memory_Initialize sets the
// hooks for event systems created after it (each system keeps the hooks it
// was created with, for its whole life); without a call, the C library's
// allocator serves. Every block a system keeps (project tables, sample data,
// event slots) comes through its hooks as a std::pmr resource; short-lived
// scratch (call-log lines, job records) uses the ordinary heap.

#include "platform/audio/AudioConstants.h"

#include <cstddef>
#include <memory_resource>

namespace audio
{

struct MemoryHooks
{
    MEMORY_ALLOC_CALLBACK alloc = nullptr;
    MEMORY_REALLOC_CALLBACK realloc = nullptr;
    MEMORY_FREE_CALLBACK free = nullptr;
};

// Sets the hooks of systems created from now on; any thread, but not while
// another thread creates a system. A fixed pool (poolmem or poollen non-zero)
// is not offered: ERR_INVALID_PARAM. All three callbacks null restore the C
// library; some but not all null: ERR_INVALID_PARAM. memtypeflags is kept for
// the call's shape and not used.
RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOC_CALLBACK useralloc,
                         MEMORY_REALLOC_CALLBACK userrealloc, MEMORY_FREE_CALLBACK userfree,
                         MEMORY_TYPE memtypeflags);

// The hooks Memory_Initialize set last (the C library's when none).
MemoryHooks CurrentMemoryHooks();

// A memory resource over a set of hooks. Blocks are aligned as the C
// library's allocator aligns them (alignof(std::max_align_t)); a larger
// alignment is refused with std::bad_alloc, as is a hook that returns null.
class HookMemoryResource final : public std::pmr::memory_resource
{
public:
    explicit HookMemoryResource(const MemoryHooks& hooks) : m_hooks(hooks) {}
    const MemoryHooks& Hooks() const { return m_hooks; }

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* block, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;

    MemoryHooks m_hooks;
};

} // namespace audio
