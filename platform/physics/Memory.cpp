/*
 * Routes the memory of Bullet and of kit objects through one pair of hooks, which put a header
 * before each block and keep atomic counters. MemorySystem switches the allocator behind the
 * hooks: Init installs the caller's, Quit returns to the engine's and reports blocks of the
 * installed one still held. Since each header names its allocator, blocks may be freed after a
 * switch. Routers are per-thread records owned by the shared state and reached through a
 * thread-local pointer. ScratchArena stands apart, taking its pages straight from the engine.
 */
#include "platform/physics/Memory.h"

#include "core/Memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace kit
{
namespace
{

// Stored right before every block the hooks hand out.
struct BlockHeader
{
    // The allocator that gave the block, which must also take it back; it therefore has to outlive
    // its blocks, even past Quit.
    BlockAllocator* allocator;
    // The address BlockAlloc returned, which padding can place well before the header.
    void* base;
    // Bytes asked of the allocator, header and padding included; BlockFree gets the same figure.
    size_t total;
    // Bytes the caller asked for, the figure the live and peak counters use.
    size_t size;
};

class EngineBlockAllocator final : public BlockAllocator
{
public:
    void* BlockAlloc(size_t size) override { return MemAllocTagged(size, MEMTAG_HAVOK); }
    void BlockFree(void* block, size_t) override { MemFree(block); }
};

struct MemoryState
{
    EngineBlockAllocator engine;
    std::atomic<BlockAllocator*> allocator{&engine};
    std::atomic<uint64_t> liveBytes{0};
    std::atomic<uint64_t> liveBlocks{0};
    std::atomic<uint64_t> peakBytes{0};
    std::atomic<uint64_t> totalAllocations{0};
    // Blocks given by an allocator other than the engine default.
    std::atomic<int64_t> installedBlocks{0};
    bool running = false;
    // Guards the router list and the names of the routers in it.
    std::mutex routersLock;
    std::vector<std::unique_ptr<MemoryRouter>> routers;
};

// Built on first use and never destroyed: blocks freed during exit still
// find their counters.
MemoryState& State()
{
    static MemoryState* state = new MemoryState();
    return *state;
}

// The calling thread's router, or null. It does not own the router; the list in MemoryState does.
thread_local MemoryRouter* t_router = nullptr;

void* HookAlignedAlloc(size_t size, int alignment)
{
    MemoryState& s = State();
    const size_t align = std::max<size_t>(16, size_t(alignment > 0 ? alignment : 16));
    const size_t total = size + align + sizeof(BlockHeader);
    BlockAllocator* allocator = s.allocator.load(std::memory_order_acquire);
    char* base = static_cast<char*>(allocator->BlockAlloc(total));
    // Leaves room for the header, then rounds up, which needs a power-of-two alignment. With a
    // 32-byte header, size 100 and alignment 16, total is 148; a base of 0x1008 gives data at
    // 0x1030 and the header at 0x1010, and the data ends at 0x1094, inside the block's end at
    // 0x109C.
    uintptr_t data = (reinterpret_cast<uintptr_t>(base) + sizeof(BlockHeader) + align - 1) & ~uintptr_t(align - 1);
    BlockHeader* header = reinterpret_cast<BlockHeader*>(data) - 1;
    header->allocator = allocator;
    header->base = base;
    header->total = total;
    header->size = size;

    const uint64_t live = s.liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    s.liveBlocks.fetch_add(1, std::memory_order_relaxed);
    s.totalAllocations.fetch_add(1, std::memory_order_relaxed);
    uint64_t peak = s.peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread has stored its figure or
    // another has stored one at least as high.
    while (live > peak && !s.peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed))
    {
    }
    if (allocator != &s.engine)
        s.installedBlocks.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<void*>(data);
}

void HookAlignedFree(void* block)
{
    if (block == nullptr)
        return;
    MemoryState& s = State();
    // Copied out because the header lies inside the block that is about to be freed.
    const BlockHeader header = *(static_cast<BlockHeader*>(block) - 1);
    s.liveBytes.fetch_sub(header.size, std::memory_order_relaxed);
    s.liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    if (header.allocator != &s.engine)
        s.installedBlocks.fetch_sub(1, std::memory_order_relaxed);
    header.allocator->BlockFree(header.base, header.total);
}

void* HookAlloc(size_t size) { return HookAlignedAlloc(size, 16); }
void HookFree(void* block) { HookAlignedFree(block); }

} // namespace

void EnsureAllocationHooks()
{
    // The static's initialiser runs once, even when several threads arrive together. It has to
    // come before Bullet's first allocation: a block made without the hooks has no header for
    // HookAlignedFree to read.
    static const bool installed = [] {
        State();
        btAlignedAllocSetCustom(&HookAlloc, &HookFree);
        btAlignedAllocSetCustomAligned(&HookAlignedAlloc, &HookAlignedFree);
        return true;
    }();
    (void)installed;
}

// Kit objects come from the hooks too: sized for the object, aligned for
// its vectors.
void* ReferencedObject::operator new(size_t size)
{
    EnsureAllocationHooks();
    return HookAlignedAlloc(size, 16);
}

// No size is needed here, as the header has it.
void ReferencedObject::operator delete(void* block) { HookAlignedFree(block); }

// ---- Scratch arena

ScratchArena::~ScratchArena()
{
    for (const Page& page : m_pages)
        MemFree(page.data);
}

// Hands out pieces of the current page in order, moving to the next page when one does not fit;
// there is no freeing of single pieces. A size of 0 returns the current position without
// advancing, so the next piece can have the same address.
void* ScratchArena::Allocate(size_t size)
{
    constexpr size_t PageSize = 4096;
    // Rounding to 16 keeps every offset within a page a multiple of 16.
    size = (size + 15) & ~size_t(15);
    while (m_page < m_pages.size())
    {
        Page& page = m_pages[m_page];
        if (m_used + size <= page.size)
        {
            void* at = page.data + m_used;
            m_used += size;
            return at;
        }
        // The rest of this page stays unused until Reset. With 4000 of 4096 bytes used, a request
        // for 200 is rounded to 208 and goes to the next page.
        ++m_page;
        m_used = 0;
    }
    // A request above 4096 bytes gets a page of its own size. Growing m_pages moves only the page
    // records, so pieces handed out earlier stay where they are.
    const size_t pageSize = std::max(PageSize, size);
    m_pages.push_back({static_cast<char*>(MemAllocTagged(pageSize, MEMTAG_HAVOK)), pageSize});
    m_page = m_pages.size() - 1;
    m_used = size;
    return m_pages.back().data;
}

void ScratchArena::Reset()
{
    // The pages are kept for reuse, so later allocations overwrite the pieces handed out before.
    m_page = 0;
    m_used = 0;
}

size_t ScratchArena::GetReservedBytes() const
{
    size_t total = 0;
    for (const Page& page : m_pages)
        total += page.size;
    return total;
}

// ---- Memory system

MemoryRouter* MemorySystem::Init(BlockAllocator& allocator)
{
    MemoryState& s = State();
    if (s.running)
        return nullptr;
    // Blocks made before the switch below carry the engine allocator in their headers, so Quit
    // does not count them as leaked.
    EnsureAllocationHooks();
    s.allocator.store(&allocator, std::memory_order_release);
    s.running = true;
    // If this thread already has a router, that one is renamed and returned.
    return &InstallRouter("main");
}

bool MemorySystem::Quit()
{
    MemoryState& s = State();
    if (!s.running)
        return false;
    {
        std::lock_guard<std::mutex> lock(s.routersLock);
        s.routers.clear();
    }
    t_router = nullptr;
    // From here new blocks come from the engine, while those still held go back to their own
    // allocator when freed.
    s.allocator.store(&s.engine, std::memory_order_release);
    s.running = false;
    // False here means blocks are still held; the system has stopped all the same.
    if (s.installedBlocks.load(std::memory_order_relaxed) != 0)
    {
        RaiseMessage(MESSAGE_WARNING, MSG_MEMORY_LEAKED, "kit blocks still held when the memory system stopped");
        return false;
    }
    return true;
}

bool MemorySystem::IsRunning() { return State().running; }

MemoryRouter& MemorySystem::InstallRouter(const char* name)
{
    MemoryState& s = State();
    std::lock_guard<std::mutex> lock(s.routersLock);
    // One router per thread: a second call only changes the name.
    if (t_router != nullptr)
    {
        t_router->m_name = name != nullptr ? name : "";
        return *t_router;
    }
    s.routers.push_back(std::unique_ptr<MemoryRouter>(new MemoryRouter(name != nullptr ? name : "")));
    // The list holds pointers, so the router keeps its address when the list grows.
    t_router = s.routers.back().get();
    return *t_router;
}

void MemorySystem::RemoveRouter()
{
    MemoryState& s = State();
    std::lock_guard<std::mutex> lock(s.routersLock);
    if (t_router == nullptr)
        return;
    // Erasing the entry destroys the router, so references to it end here.
    for (auto it = s.routers.begin(); it != s.routers.end(); ++it)
        if (it->get() == t_router)
        {
            s.routers.erase(it);
            break;
        }
    t_router = nullptr;
}

MemoryRouter* MemorySystem::GetThreadRouter() { return t_router; }

std::vector<std::string> MemorySystem::GetRouterNames()
{
    MemoryState& s = State();
    std::lock_guard<std::mutex> lock(s.routersLock);
    std::vector<std::string> names;
    for (const auto& router : s.routers)
        names.push_back(router->GetName());
    return names;
}

MemoryStatistics MemorySystem::GetStatistics()
{
    MemoryState& s = State();
    MemoryStatistics out;
    // Each counter is read on its own; while other threads allocate, the four figures may not
    // belong to the same moment.
    out.liveBytes = s.liveBytes.load(std::memory_order_relaxed);
    out.liveBlocks = s.liveBlocks.load(std::memory_order_relaxed);
    out.peakBytes = s.peakBytes.load(std::memory_order_relaxed);
    out.totalAllocations = s.totalAllocations.load(std::memory_order_relaxed);
    return out;
}

void MemorySystem::PrintStatistics(StreamWriter& out)
{
    const MemoryStatistics stats = GetStatistics();
    char line[160];
    const int n = std::snprintf(line, sizeof(line),
                                "kit memory: %llu bytes in %llu blocks live, peak %llu bytes, %llu allocations\n",
                                static_cast<unsigned long long>(stats.liveBytes),
                                static_cast<unsigned long long>(stats.liveBlocks),
                                static_cast<unsigned long long>(stats.peakBytes),
                                static_cast<unsigned long long>(stats.totalAllocations));
    out.Write(line, std::max(n, 0));
    // Works on a copy of the names, so the routers' lock is not held while the writer runs.
    for (const std::string& name : GetRouterNames())
    {
        const int m = std::snprintf(line, sizeof(line), "router: %s\n", name.c_str());
        out.Write(line, std::max(m, 0));
    }
    out.Flush();
}

} // namespace kit
