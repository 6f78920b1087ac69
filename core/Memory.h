#pragma once

// Memory: every heap allocation of the engine goes through these entry points
// (and the global operator new/delete), all of which sit on the C library
// allocator. Blocks from any of them may be freed by any freeing entry point.
//
// Each allocation names a memory tag, so that memory can be attributed to an
// area of the engine. The tag travels with the call and changes nothing: there
// are no per-tag heaps and nothing is counted per allocation.
//
// An allocation never returns null to a caller: a failed request reports
// "Out of memory" once through the fatal-error hook and ends the process.
// All entry points may be called from any thread.

#include <cstddef>
#include <cstdint>

// The memory tags: identifier and the name used in the statistics counters.
// Tag 40 is the summary row of the statistics, not a tag allocations use.
#define CORV_MEMORY_TAGS(X)                          \
    X(MEMTAG_UNKNOWN, "?")                           \
    X(MEMTAG_SQUIRREL, "squirrel")                   \
    X(MEMTAG_HAVOK, "havok")                         \
    X(MEMTAG_FMOD, "fmod")                           \
    X(MEMTAG_SKINNED, "skinned")                     \
    X(MEMTAG_TEXTURE, "texture")                     \
    X(MEMTAG_GEOMETRY, "geometry")                   \
    X(MEMTAG_ZIP, "zip")                             \
    X(MEMTAG_SAVE, "save")                           \
    X(MEMTAG_FILESYSTEM, "filesystem")               \
    X(MEMTAG_PARTICLES, "particles")                 \
    X(MEMTAG_ANIMATIX, "animatix")                   \
    X(MEMTAG_STRING, "string")                       \
    X(MEMTAG_ENTITY, "entity")                       \
    X(MEMTAG_DYNARRAY, "?TDynArray")                 \
    X(MEMTAG_MAP, "?TMap")                           \
    X(MEMTAG_SET, "?TSet")                           \
    X(MEMTAG_XML, "xml")                             \
    X(MEMTAG_PROFILERS_RENDER, "profilers render")   \
    X(MEMTAG_CURVE, "curve")                         \
    X(MEMTAG_VIS, "vis")                             \
    X(MEMTAG_BITSET, "?BitSet")                      \
    X(MEMTAG_RENDER_LIST, "render list")             \
    X(MEMTAG_RENDER, "render")                       \
    X(MEMTAG_PATH, "path")                           \
    X(MEMTAG_RESOURCE, "resource")                   \
    X(MEMTAG_TRANSFORM_MGR, "transform mgr")         \
    X(MEMTAG_RESOURCE_CHUNKS, "resource chunks")     \
    X(MEMTAG_PROFILERS, "profilers")                 \
    X(MEMTAG_UTILS, "utils")                         \
    X(MEMTAG_SOUND, "sound")                         \
    X(MEMTAG_FORMS, "forms")                         \
    X(MEMTAG_VIDEO, "video")                         \
    X(MEMTAG_RESOURCE_PHYSICS, "resource physics")   \
    X(MEMTAG_RAIN, "rain")                           \
    X(MEMTAG_ANIMATION, "animation")                 \
    X(MEMTAG_AI, "ai")                               \
    X(MEMTAG_DECAL, "decal")                         \
    X(MEMTAG_DESTRUCTABLE, "destructable")           \
    X(MEMTAG_FOLIAGE, "foliage")                     \
    X(MEMTAG_TOTAL, "<total>")

enum EMemoryTag : int32_t
{
#define CORV_MEMORY_TAG_ENUM(id, name) id,
    CORV_MEMORY_TAGS(CORV_MEMORY_TAG_ENUM)
#undef CORV_MEMORY_TAG_ENUM
    MEMTAG_COUNT
};
static_assert(MEMTAG_COUNT == 41, "the memory tags are 41, the last one the statistics total");
static_assert(MEMTAG_STRING == 12 && MEMTAG_DYNARRAY == 14 && MEMTAG_MAP == 15 && MEMTAG_SET == 16,
              "container defaults name these tag numbers");

// Name of a tag ("?" for 0, "<total>" for 40); null outside 0 .. 40.
const char* GetMemoryTagName(int32_t tag);

// ---- Fatal errors

// Receives the text of a fatal report. It may show it (the application shell
// installs one that does); after it returns, the reporting code ends the
// process. Called from whichever thread failed.
using FatalErrorHook = void (*)(const char* message);
// Installs the hook and returns the one it replaces. Null restores the
// default, which writes the text and a line break to standard error.
FatalErrorHook SetFatalErrorHook(FatalErrorHook hook);
// Passes message to the hook once, then aborts the process. A fatal report
// raised while another is being reported aborts at once without a second
// report.
[[noreturn]] void ReportFatalError(const char* message);

// ---- Allocation entry points. Sizes of 0 give a valid, unique block.

// Raw block from the general allocator.
void* MemAlloc(size_t size);
// Frees a block of any allocating entry point; null is ignored.
void MemFree(void* block);
// As MemAlloc; the tag is accepted and not used.
void* MemAllocTagged(size_t size, int32_t tag);
// Resizes a block (null: allocates), keeping its first min(old, new) bytes.
// The tag is accepted and not used.
void* MemReallocTagged(void* block, size_t size, int32_t tag);

// Stateless allocation policy of the containers, naming one memory tag.
template <int32_t Tag>
struct TaggedAllocator
{
    static_assert(Tag >= 0 && Tag < MEMTAG_TOTAL, "containers name a tag from 0 to 39");
    static constexpr int32_t TAG = Tag;

    static void* allocate(size_t size) { return MemAllocTagged(size, Tag); }
    static void* reallocate(void* block, size_t size) { return MemReallocTagged(block, size, Tag); }
    static void free(void* block) { MemFree(block); }
};

// ---- Statistics

// How many blocks the calling thread has allocated so far through every
// allocating entry point above and the global allocation operators (resizes
// included, frees not counted). Tests read it before and after a step to
// show that the step allocates nothing.
uint64_t GetThreadAllocationCount();

// The per-tag statistics table: two counters per tag (allocation count and
// allocated bytes) and a snapshot of them. Nothing fills it: the values stay
// zero. The application shell fetches it once a frame.
class CMemoryStats
{
public:
    static constexpr int COUNTER_COUNT = MEMTAG_COUNT * 2;

    struct SCounter
    {
        char name[48];
        uint64_t values[2];
    };

    // Counter 2t is "#memory::allocations::" + name of tag t, counter 2t + 1
    // "#memory::allocated::" + the same name; all values zero.
    CMemoryStats();

    // The process-wide table, built on the first call and destroyed at exit.
    static CMemoryStats& Get();

    // index must lie in 0 .. COUNTER_COUNT - 1.
    const SCounter& GetCounter(int index) const { return m_counters[index]; }
    const SCounter& GetSnapshot(int index) const { return m_snapshot[index]; }
    // Copies the counters into the snapshot.
    void TakeSnapshot();

private:
    SCounter m_counters[COUNTER_COUNT];
    SCounter m_snapshot[COUNTER_COUNT];
};
