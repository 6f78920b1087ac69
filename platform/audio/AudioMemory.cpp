/*
 * Keeps one process-wide set of allocation hooks behind a lock and lets std::pmr containers
 * allocate through a copy of it. Memory_Initialize replaces the set whole and CurrentMemoryHooks
 * copies it out under the same lock, so a reader gets three callbacks that belong together. A
 * HookMemoryResource calls its own copy without the lock, and a later change of hooks doesn't
 * reach it.
 */
#include "platform/audio/AudioMemory.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace audio
{
namespace
{
    // malloc(0) may return null, which do_allocate would take for exhausted memory.
    void* DefaultAlloc(uint32_t size, MEMORY_TYPE, const char*) { return std::malloc(size ? size : 1); }
    void* DefaultRealloc(void* block, uint32_t size, MEMORY_TYPE, const char*)
    {
        return std::realloc(block, size ? size : 1);
    }
    void DefaultFree(void* block, MEMORY_TYPE, const char*) { std::free(block); }

    constexpr MemoryHooks kDefaultHooks = {DefaultAlloc, DefaultRealloc, DefaultFree};

    std::mutex& HooksLock()
    {
        static std::mutex lock;
        return lock;
    }
    MemoryHooks& Hooks()
    {
        static MemoryHooks hooks = kDefaultHooks;
        return hooks;
    }
}

RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOC_CALLBACK useralloc,
                         MEMORY_REALLOC_CALLBACK userrealloc, MEMORY_FREE_CALLBACK userfree, MEMORY_TYPE)
{
    if (poolmem || poollen)
        return ERR_INVALID_PARAM;
    int given = (useralloc != nullptr) + (userrealloc != nullptr) + (userfree != nullptr);
    if (given != 0 && given != 3)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(HooksLock());
    Hooks() = given ? MemoryHooks{useralloc, userrealloc, userfree} : kDefaultHooks;
    return OK;
}

MemoryHooks CurrentMemoryHooks()
{
    std::lock_guard<std::mutex> hold(HooksLock());
    return Hooks();
}

void* HookMemoryResource::do_allocate(size_t bytes, size_t alignment)
{
    // The hooks take 32-bit sizes: 0x100000000 bytes would reach them as 0.
    if (alignment > alignof(std::max_align_t) || bytes > 0xFFFFFFFFu)
        throw std::bad_alloc();
    void* block = m_hooks.alloc(uint32_t(bytes), MEMORY_NORMAL, "audio");
    if (!block)
        throw std::bad_alloc();
    return block;
}

void HookMemoryResource::do_deallocate(void* block, size_t, size_t)
{
    m_hooks.free(block, MEMORY_NORMAL, "audio");
}

bool HookMemoryResource::do_is_equal(const std::pmr::memory_resource& other) const noexcept
{
    // Resources with equal hooks still differ, so containers don't pass blocks between them.
    return this == &other;
}

} // namespace audio
