/*
 * Pools small blocks for the Squirrel VM. Each size class has a chain of segments and one free
 * list threaded through the unused items themselves, so Alloc and Free work on the head of a list;
 * sizes above the largest class go to the Mem functions. The pool stores no block sizes, so Free
 * and Realloc must be given the size that was asked for. The sq_vm_ hooks pass requests to the
 * installed pool, or to the C heap when there is none, and count the bytes in use. Nothing here
 * takes a lock, so callers must take turns.
 */
#include "script/SquirrelAllocator.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Memory.h"
#include "squirrel.h"

namespace
{
constexpr int32_t kSquirrelTag = 1;

constexpr std::array<uint8_t, CSquirrelAllocator::kLargestClassSize + 1> MakeClassTable()
{
    std::array<uint8_t, CSquirrelAllocator::kLargestClassSize + 1> table{};
    uint32_t cls = 0;
    for (uint32_t size = 0; size <= CSquirrelAllocator::kLargestClassSize; ++size)
    {
        // Relies on kClassSizes being in rising order, so cls only moves forward: sizes 0 to 32
        // give class 0, and 33 gives class 1.
        while (CSquirrelAllocator::kClassSizes[cls] < size)
            ++cls;
        table[size] = static_cast<uint8_t>(cls);
    }
    return table;
}
constexpr auto kClassTable = MakeClassTable();
static_assert(kClassTable[0] == 0 && kClassTable[32] == 0 && kClassTable[33] == 1 && kClassTable[1280] == 10);

CSquirrelAllocator* g_installed = nullptr;
size_t g_vmBytes = 0;  // what the hooks handed out and got not back yet
}

uint32_t CSquirrelAllocator::ClassOf(size_t size)
{
    // kClassCount means too large for the pool and is no valid index; callers test for it first.
    return size > kLargestClassSize ? kClassCount : kClassTable[size];
}

CSquirrelAllocator::CSquirrelAllocator()
{
    // Gives Alloc the non-empty free lists it relies on.
    for (uint32_t c = 0; c < kClassCount; ++c)
        NewSegment(c);
}

CSquirrelAllocator::~CSquirrelAllocator()
{
    if (g_installed == this)
        g_installed = nullptr;
    for (uint32_t c = 0; c < kClassCount; ++c)
    {
        SLink* segment = m_segments[c];
        while (segment)
        {
            SLink* next = segment->next;
            MemFree(segment);
            segment = next;
        }
    }
}

void CSquirrelAllocator::NewSegment(uint32_t c)
{
    const uint32_t size = kClassSizes[c];
    const uint32_t items = ItemsPerSegment(c);
    auto* bytes = static_cast<uint8_t*>(MemAllocTagged(size_t(items) * size + kSegmentHeader, kSquirrelTag));
    auto* segment = reinterpret_cast<SLink*>(bytes);
    uint8_t* first = bytes + kSegmentHeader;
    // Links the items in address order and the last one to the old list: three items give 0, 1, 2,
    // then the former head.
    for (uint32_t i = 0; i < items; ++i)
        reinterpret_cast<SLink*>(first + size_t(i) * size)->next =
            i + 1 < items ? reinterpret_cast<SLink*>(first + size_t(i + 1) * size) : m_free[c];
    segment->next = m_segments[c];
    m_segments[c] = segment;
    m_free[c] = reinterpret_cast<SLink*>(first);
}

void* CSquirrelAllocator::Alloc(size_t size)
{
    const uint32_t c = ClassOf(size);
    if (c == kClassCount)
        return MemAllocTagged(size, kSquirrelTag);
    SLink* item = m_free[c];
    // The link lies inside the item, so it is read before the caller can overwrite it.
    m_free[c] = item->next;
    // Keeps the rule that a free list is never empty between calls, which is why the head above is
    // taken without a test.
    if (!m_free[c])
        NewSegment(c);
    return item;
}

void CSquirrelAllocator::Free(void* block, size_t size)
{
    if (!block)
        return;
    // The size alone picks the list; a different one could put the item into the list of another
    // class.
    const uint32_t c = ClassOf(size);
    if (c == kClassCount)
    {
        MemFree(block);
        return;
    }
    auto* item = static_cast<SLink*>(block);
    item->next = m_free[c];
    m_free[c] = item;
}

void* CSquirrelAllocator::Realloc(void* block, size_t oldSize, size_t newSize)
{
    if (!block)
        return Alloc(newSize);
    if (oldSize == 0)
    {
        // Nothing to keep; a zero-size block still came from the first class.
        void* fresh = Alloc(newSize);
        Free(block, 0);
        return fresh;
    }
    if (newSize == 0)
    {
        Free(block, oldSize);
        return nullptr;
    }
    const uint32_t oldClass = ClassOf(oldSize);
    const uint32_t newClass = ClassOf(newSize);
    // The item already has room: going from 10 to 32 bytes stays in class 0 and the block does not
    // move.
    if (oldClass == newClass && oldClass != kClassCount)
        return block;
    if (oldClass == kClassCount && newClass == kClassCount)
        return MemReallocTagged(block, newSize, kSquirrelTag);
    // The block changes class, or moves between pool and heap, so only the smaller of the two
    // sizes can be copied.
    void* moved = Alloc(newSize);
    std::memcpy(moved, block, std::min(oldSize, newSize));
    Free(block, oldSize);
    return moved;
}

// Frees the segments whose items are all free. It counts the free items of each segment, rebuilds
// the free list without those of wholly free segments, and only then frees these, because the old
// links lie inside them.
void CSquirrelAllocator::CompactClass(uint32_t c)
{
    const uint32_t size = kClassSizes[c];
    const uint32_t items = ItemsPerSegment(c);
    const size_t span = size_t(items) * size;

    std::vector<uint8_t*> freeItems;
    for (SLink* item = m_free[c]; item; item = item->next)
        freeItems.push_back(reinterpret_cast<uint8_t*>(item));
    std::sort(freeItems.begin(), freeItems.end());

    struct SSegmentHeader
    {
        uint8_t* begin;
        uint32_t freeCount;
    };
    std::vector<SSegmentHeader> segments;
    for (SLink* s = m_segments[c]; s; s = s->next)
        segments.push_back({reinterpret_cast<uint8_t*>(s) + kSegmentHeader, 0});
    std::sort(segments.begin(), segments.end(), [](const SSegmentHeader& a, const SSegmentHeader& b) { return a.begin < b.begin; });

    auto segmentOf = [&](uint8_t* item) {
        auto it = std::upper_bound(segments.begin(), segments.end(), item,
                                   [](uint8_t* p, const SSegmentHeader& s) { return p < s.begin; });
        // With segments beginning at 1000 and 5000, item 1200 finds 5000 as the first one after
        // it, and one step back gives its own.
        return it == segments.begin() ? segments.end() : it - 1;
    };
    for (uint8_t* item : freeItems)
    {
        auto seg = segmentOf(item);
        if (seg != segments.end() && item < seg->begin + span)
            ++seg->freeCount;
    }

    // Relink the free list in address order over the items of kept segments.
    SLink* head = nullptr;
    // Points at the link to fill next, at first head itself, so the first item needs no special
    // case.
    SLink** tail = &head;
    for (uint8_t* item : freeItems)
    {
        auto seg = segmentOf(item);
        if (seg != segments.end() && seg->freeCount == items)
            continue;
        auto* link = reinterpret_cast<SLink*>(item);
        *tail = link;
        tail = &link->next;
    }
    *tail = nullptr;
    m_free[c] = head;

    // prev is the link that leads to s, so the first segment is unlinked like the others; s->next
    // must be read before s is freed.
    SLink** prev = &m_segments[c];
    while (SLink* s = *prev)
    {
        auto seg = segmentOf(reinterpret_cast<uint8_t*>(s) + kSegmentHeader);
        if (seg->freeCount == items)
        {
            *prev = s->next;
            MemFree(s);
        }
        else
            prev = &s->next;
    }
    // The list is empty if all segments were freed or the kept ones are full. Alloc needs an item,
    // so an unused class ends with one segment, not none.
    if (!m_free[c])
        NewSegment(c);
}

void CSquirrelAllocator::ReleaseEmptySegments()
{
    for (uint32_t c = 0; c < kClassCount; ++c)
        CompactClass(c);
}

uint32_t CSquirrelAllocator::GetSegmentCount(uint32_t c) const
{
    uint32_t n = 0;
    for (SLink* s = m_segments[c]; s; s = s->next)
        ++n;
    return n;
}

uint32_t CSquirrelAllocator::GetFreeCount(uint32_t c) const
{
    uint32_t n = 0;
    for (SLink* s = m_free[c]; s; s = s->next)
        ++n;
    return n;
}

// A block must be freed by the pool that gave it, so the pool may change only while the VM holds
// no blocks.
void CSquirrelAllocator::Install(CSquirrelAllocator* pool) { g_installed = pool; }
CSquirrelAllocator* CSquirrelAllocator::GetInstalled() { return g_installed; }
size_t CSquirrelAllocator::GetVMBytesInUse() { return g_vmBytes; }

extern "C" {
void* sq_vm_malloc(SQUnsignedInteger size)
{
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // requested.
    void* p = g_installed ? g_installed->Alloc(size) : std::malloc(size ? size : 1);
    if (p)
        g_vmBytes += size;
    return p;
}

void* sq_vm_realloc(void* p, SQUnsignedInteger oldsize, SQUnsignedInteger size)
{
    void* q = g_installed ? g_installed->Realloc(p, oldsize, size) : std::realloc(p, size ? size : 1);
    // A failed call leaves the old block and the count as they were; null with size 0 means the
    // pool freed the block. Going from 40 to 100 bytes adds 60.
    if (q || size == 0)
        g_vmBytes += size - (p ? oldsize : 0);
    return q;
}

void sq_vm_free(void* p, SQUnsignedInteger size)
{
    if (p)
        g_vmBytes -= size;
    if (g_installed)
        g_installed->Free(p, size);
    else
        std::free(p);
}
}
