/*
 * Checks the memory module's contract: tag names, the tagged and untagged allocation calls, the
 * global operator new and delete, the statistics table and the out-of-memory report. Blocks pass
 * from one entry point to another, so these must share one heap. The two hook functions share a
 * call counter that the last test expects to be zero in this process. The death tests leave it
 * alone, because their hook runs in a child process.
 */
#include "core/Memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

TEST(Memory, TagListHasItsNamesInOrder)
{
    EXPECT_STREQ(GetMemoryTagName(MEMTAG_UNKNOWN), "?");
    EXPECT_STREQ(GetMemoryTagName(MEMTAG_STRING), "string");
    EXPECT_STREQ(GetMemoryTagName(MEMTAG_DYNARRAY), "?TDynArray");
    EXPECT_STREQ(GetMemoryTagName(MEMTAG_RESOURCE_PHYSICS), "resource physics");
    EXPECT_STREQ(GetMemoryTagName(39), "foliage");
    EXPECT_STREQ(GetMemoryTagName(MEMTAG_TOTAL), "<total>");
    EXPECT_EQ(GetMemoryTagName(-1), nullptr);
    // Valid indices run from 0 to 40, with <total> last, so 41 is the first one past the end and
    // gives null just as a negative index does.
    EXPECT_EQ(GetMemoryTagName(41), nullptr);
}

TEST(Memory, FreeingNullDoesNothing)
{
    MemFree(nullptr);
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    int* none = nullptr;
    delete none;
}

TEST(Memory, BlocksMoveBetweenTagsAndEntryPoints)
{
    auto* block = static_cast<unsigned char*>(MemAllocTagged(64, MEMTAG_STRING));
    for (int i = 0; i < 64; ++i)
        block[i] = static_cast<unsigned char>(i);

    // Grown under another tag: the first 64 bytes are kept.
    block = static_cast<unsigned char*>(MemReallocTagged(block, 4096, MEMTAG_FORMS));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], i);

    // Shrunk: the first 16 are kept.
    block = static_cast<unsigned char*>(MemReallocTagged(block, 16, MEMTAG_UNKNOWN));
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(block[i], i);

    ::operator delete(block);
}

TEST(Memory, ZeroSizesGiveUsableBlocks)
{
    void* a = MemAlloc(0);
    void* b = MemAllocTagged(0, MEMTAG_XML);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both blocks are still live, so even zero-byte requests need distinct addresses.
    EXPECT_NE(a, b);
    // Resizing to zero keeps a valid block rather than freeing it.
    a = MemReallocTagged(a, 0, MEMTAG_XML);
    ASSERT_NE(a, nullptr);
    MemFree(a);
    MemFree(b);
}

TEST(Memory, TaggedAllocatorDrawsFromTheSameHeap)
{
    using Allocator = TaggedAllocator<MEMTAG_CURVE>;
    static_assert(Allocator::TAG == 19);
    void* block = Allocator::allocate(32);
    std::memset(block, 0xAB, 32);
    block = Allocator::reallocate(block, 128);
    // Byte 31 is the last of the original 32, so growing has to carry the old contents over right
    // to their end.
    EXPECT_EQ(static_cast<unsigned char*>(block)[31], 0xAB);
    MemFree(block);
    // The opposite direction to the MemFree above: an untagged block is released through the
    // tagged allocator.
    Allocator::free(MemAlloc(8));
}

TEST(Memory, AlignedNewHonoursTheAlignment)
{
    struct alignas(64) Wide
    {
        char bytes[64];
    };
    Wide* wide = new Wide[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    delete[] wide;
}

TEST(Memory, StatisticsTableIsNamedAndZero)
{
    CMemoryStats& stats = CMemoryStats::Get();
    EXPECT_EQ(&stats, &CMemoryStats::Get());
    ASSERT_EQ(CMemoryStats::COUNTER_COUNT, 82);
    EXPECT_STREQ(stats.GetCounter(0).name, "#memory::allocations::?");
    EXPECT_STREQ(stats.GetCounter(1).name, "#memory::allocated::?");
    // Each tag owns two neighbouring counters, allocations at 2 * tag and allocated at 2 * tag +
    // 1. The string tag, 12, has 24 and 25; <total>, 40, ends the table at 81.
    EXPECT_STREQ(stats.GetCounter(24).name, "#memory::allocations::string");
    EXPECT_STREQ(stats.GetCounter(25).name, "#memory::allocated::string");
    EXPECT_STREQ(stats.GetCounter(81).name, "#memory::allocated::<total>");
    for (int i = 0; i < CMemoryStats::COUNTER_COUNT; ++i)
    {
        EXPECT_EQ(stats.GetCounter(i).values[0], 0u);
        EXPECT_EQ(stats.GetCounter(i).values[1], 0u);
        EXPECT_STREQ(stats.GetSnapshot(i).name, stats.GetCounter(i).name);
    }
}

namespace
{

int s_hookCalls = 0;
std::string s_hookMessage;

void CountingHook(const char* message)
{
    ++s_hookCalls;
    s_hookMessage = message;
}

// Reports each call on standard error, where the death test reads it.
void PrintingHook(const char* message)
{
    std::fprintf(stderr, "[hook call %d: %s]", ++s_hookCalls, message);
}

// A size no allocator can satisfy; volatile so the call is not folded away.
volatile size_t s_impossibleSize = ~size_t(0) / 2;
// Where the operator new calls' results go: the compiler may drop an
// allocation whose result nobody reads.
void* volatile s_allocated = nullptr;

}  // namespace

TEST(MemoryDeathTest, FailedAllocationReportsOnceAndAborts)
{
    // The threadsafe style starts the test program again for the child, which reruns this test up
    // to the death statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(MemAlloc(s_impossibleSize), "Out of memory\n$");
    EXPECT_DEATH(MemReallocTagged(MemAlloc(8), s_impossibleSize, MEMTAG_ZIP), "Out of memory");
    EXPECT_DEATH(s_allocated = ::operator new(s_impossibleSize), "Out of memory");
    EXPECT_DEATH(s_allocated = ::operator new[](s_impossibleSize, std::align_val_t(64)), "Out of memory");
}

TEST(MemoryDeathTest, InstalledHookReceivesTheReportOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The $ makes the first report the last output: a second call would append "[hook call 2: ..."
    // and break the match.
    EXPECT_DEATH(
        {
            SetFatalErrorHook(&PrintingHook);
            static_cast<void>(MemAllocTagged(s_impossibleSize, MEMTAG_TEXTURE));
        },
        "\\[hook call 1: Out of memory\\]$");
    // In this process the hook was never installed and never called.
    EXPECT_EQ(s_hookCalls, 0);
}

TEST(Memory, NonThrowingNewReturnsNullWithoutReport)
{
    FatalErrorHook previous = SetFatalErrorHook(&CountingHook);
    void* block = ::operator new(s_impossibleSize, std::nothrow);
    // Restored before the checks, so later failures in this process report through the earlier
    // hook again.
    SetFatalErrorHook(previous);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(s_hookCalls, 0);
}
