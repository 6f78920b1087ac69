#pragma once

// Pooled memory of the script VM. Blocks of up to 1280 bytes come from eleven
// size classes, each a list of segments of nearly 64 KiB whose free items are
// threaded through their first 8 bytes; larger blocks come from the general
// allocator. The VM passes every block's size back on free and reallocation,
// so no block carries a header.
//
// The VM's memory hooks (sq_vm_malloc, sq_vm_realloc, sq_vm_free) are defined
// next to this class: they serve the installed pool, or the C heap while none
// is installed. A VM must be opened and closed while the same pool (or none)
// is installed; the script host guarantees that by installing its pool before
// it opens the VM and removing it after the VM has closed.
//
// Threads: no lock. One thread at a time uses the VM and so the pool (see
// CScriptThreadCheck).

#include <cstddef>
#include <cstdint>

class CSquirrelAllocator
{
public:
    static constexpr uint32_t kClassCount = 11;
    static constexpr uint32_t kLargestClassSize = 1280;
    static constexpr uint32_t kSegmentPayload = 65520;
    static constexpr uint32_t kSegmentHeader = 16;
    static constexpr uint32_t kClassSizes[kClassCount] = {32, 64, 96, 128, 160, 192, 256, 320, 512, 640, 1280};
    // The class of a request size, or kClassCount for sizes served by the
    // general allocator.
    static uint32_t ClassOf(size_t size);
    static uint32_t ItemsPerSegment(uint32_t classIndex) { return kSegmentPayload / kClassSizes[classIndex]; }

    // Makes one segment per class.
    CSquirrelAllocator();
    // Frees every segment; blocks still handed out become invalid.
    ~CSquirrelAllocator();
    CSquirrelAllocator(const CSquirrelAllocator&) = delete;
    CSquirrelAllocator& operator=(const CSquirrelAllocator&) = delete;

    void* Alloc(size_t size);
    // block must come from this pool with this size; null is ignored.
    void Free(void* block, size_t size);
    // Old size 0 allocates; new size 0 frees and gives null; the same class
    // keeps the block; otherwise the first min(old, new) bytes move.
    void* Realloc(void* block, size_t oldSize, size_t newSize);
    // Frees every segment all of whose items are free. Each class keeps at
    // least one free item (a fresh segment when it has none left).
    void ReleaseEmptySegments();

    uint32_t GetSegmentCount(uint32_t classIndex) const;
    uint32_t GetFreeCount(uint32_t classIndex) const;

    // The pool behind the VM's memory hooks; null: the C heap. Install before
    // opening a VM and remove after closing it.
    static void Install(CSquirrelAllocator* pool);
    static CSquirrelAllocator* GetInstalled();
    // Bytes the VM holds through its memory hooks now (pool or C heap).
    static size_t GetVMBytesInUse();

private:
    struct SLink
    {
        SLink* next;
    };
    void NewSegment(uint32_t classIndex);
    void CompactClass(uint32_t classIndex);

    SLink* m_segments[kClassCount] = {};
    SLink* m_free[kClassCount] = {};
};
