/*
 * Tests the block pool behind the script VM, first alone and then under a running VM. Sizes map to
 * classes, a class takes its blocks from segments, and Free and Realloc need the block's old size
 * because the caller is the one who keeps it. The rule that recurs here is that a class keeps at
 * least one free block, even after empty segments are released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "script/SquirrelAllocator.h"

TEST(SquirrelAllocator, SizeToClassTable)
{
    struct SCase
    {
        size_t size;
        uint32_t cls;
    };
    // Upper bounds are inclusive: 32 is still class 0 and 33 is class 1. Size 0 shares class 0,
    // and sizes above 1280 give 11, past the pooled classes 0 to 10.
    const SCase cases[] = {{0, 0},   {1, 0},   {32, 0},   {33, 1},   {64, 1},    {65, 2},    {96, 2},
                           {128, 3}, {160, 4}, {161, 5},  {192, 5},  {193, 6},   {256, 6},   {320, 7},
                           {321, 8}, {512, 8}, {513, 9},  {640, 9},  {641, 10},  {1280, 10}, {1281, 11},
                           {100000, 11}};
    for (const SCase& c : cases)
        EXPECT_EQ(CSquirrelAllocator::ClassOf(c.size), c.cls) << c.size;
    // The blocks of a segment total just under 64 KiB: 2047 of 32 bytes make 65504, and 51 of 1280
    // make 65280.
    const uint32_t items[] = {2047, 1023, 682, 511, 409, 341, 255, 204, 127, 102, 51};
    for (uint32_t c = 0; c < CSquirrelAllocator::kClassCount; ++c)
        EXPECT_EQ(CSquirrelAllocator::ItemsPerSegment(c), items[c]);
}

TEST(SquirrelAllocator, NewSegmentWhenClassRunsDry)
{
    CSquirrelAllocator pool;
    EXPECT_EQ(pool.GetSegmentCount(0), 1u);
    std::vector<void*> blocks;
    // After 2046 blocks one of the 2047 is left. Taking it adds a segment at once, so the free
    // count reads 2047 and not 0.
    for (int i = 0; i < 2046; ++i)
        blocks.push_back(pool.Alloc(32));
    EXPECT_EQ(pool.GetSegmentCount(0), 1u);
    blocks.push_back(pool.Alloc(32));
    EXPECT_EQ(pool.GetSegmentCount(0), 2u);
    EXPECT_EQ(pool.GetFreeCount(0), 2047u);
    for (void* b : blocks)
        pool.Free(b, 32);
    // With everything freed both segments are empty, yet one is kept.
    pool.ReleaseEmptySegments();
    EXPECT_EQ(pool.GetSegmentCount(0), 1u);
    EXPECT_EQ(pool.GetFreeCount(0), 2047u);
}

TEST(SquirrelAllocator, ReallocRules)
{
    CSquirrelAllocator pool;
    auto* block = static_cast<uint8_t*>(pool.Alloc(40));
    for (int i = 0; i < 40; ++i)
        block[i] = uint8_t(i);
    // 40 and 60 both fall in class 1, which covers 33 to 64, whereas 70 is class 2 and has to
    // move.
    EXPECT_EQ(pool.Realloc(block, 40, 60), block) << "same class keeps the block";
    auto* moved = static_cast<uint8_t*>(pool.Realloc(block, 60, 70));
    EXPECT_NE(moved, block);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(moved[i], uint8_t(i));
    // 5000 lies beyond the classes, so the contents must survive leaving the pool and then growing
    // outside it. Byte 39 is the last one written.
    auto* big = static_cast<uint8_t*>(pool.Realloc(moved, 70, 5000));
    EXPECT_EQ(big[39], 39);
    big = static_cast<uint8_t*>(pool.Realloc(big, 5000, 9000));
    EXPECT_EQ(big[39], 39);
    // Resizing to 0 frees the block and gives null, and resizing null allocates.
    EXPECT_EQ(pool.Realloc(big, 9000, 0), nullptr);
    void* fresh = pool.Realloc(nullptr, 0, 16);
    EXPECT_NE(fresh, nullptr);
    pool.Free(fresh, 16);
}

// Random allocations, frees, resizes and compactions against a shadow set of
// live blocks, each filled with its own pattern: an overlap or a lost copy
// shows as a changed pattern (and as an error under the address sanitizer).
TEST(SquirrelAllocator, RandomRunAgainstShadowSet)
{
    CSquirrelAllocator pool;
    // The fixed seed repeats the same sequence on each run.
    std::mt19937 rng(1234);
    struct SLive
    {
        size_t size;
        uint8_t fill;
    };
    std::map<uint8_t*, SLive> live;
    auto check = [&](uint8_t* p, const SLive& l) {
        for (size_t i = 0; i < l.size; ++i)
            if (p[i] != l.fill)
                return false;
        return true;
    };
    for (int step = 0; step < 20000; ++step)
    {
        // Of ten values, 0 to 4 allocate, 5 to 7 free and 8 to 9 resize, so the live set tends to
        // grow. An empty set forces an allocation.
        const int action = int(rng() % 10);
        if (action < 5 || live.empty())
        {
            // Both ranges reach past 1280, so pooled and larger blocks mix, and size 0 can occur.
            const size_t size = rng() % 4 == 0 ? rng() % 3000 : rng() % 1300;
            auto* p = static_cast<uint8_t*>(pool.Alloc(size));
            ASSERT_EQ(live.count(p), 0u);
            const uint8_t fill = uint8_t(rng());
            std::memset(p, fill, size);
            live[p] = {size, fill};
        }
        else
        {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            ASSERT_TRUE(check(it->first, it->second));
            if (action < 8)
            {
                pool.Free(it->first, it->second.size);
                live.erase(it);
            }
            else
            {
                // The 1 keeps the size above zero, because a zero resize would free the block.
                const size_t size = rng() % 2000 + 1;
                const SLive old = it->second;
                auto* p = static_cast<uint8_t*>(pool.Realloc(it->first, old.size, size));
                live.erase(it);
                // Only the part common to both sizes is kept: going from 100 to 40 bytes checks
                // 40.
                for (size_t i = 0; i < std::min(size, old.size); ++i)
                    ASSERT_EQ(p[i], old.fill);
                std::memset(p, old.fill, size);
                live[p] = {size, old.fill};
            }
        }
        if (step % 5000 == 4999)
        {
            // Compaction runs while blocks are live, so segments still in use must stay; later
            // pattern checks would show a loss.
            pool.ReleaseEmptySegments();
            for (uint32_t c = 0; c < CSquirrelAllocator::kClassCount; ++c)
                ASSERT_GT(pool.GetFreeCount(c), 0u);
        }
    }
    for (auto& [p, l] : live)
    {
        ASSERT_TRUE(check(p, l));
        pool.Free(p, l.size);
    }
    pool.ReleaseEmptySegments();
    for (uint32_t c = 0; c < CSquirrelAllocator::kClassCount; ++c)
    {
        EXPECT_EQ(pool.GetSegmentCount(c), 1u) << c;
        EXPECT_EQ(pool.GetFreeCount(c), CSquirrelAllocator::ItemsPerSegment(c)) << c;
    }
}

#include "ScriptTestFixture.h"

TEST_F(ScriptTest, VmRunsOnThePoolAndSurvivesCompaction)
{
    EXPECT_EQ(CSquirrelAllocator::GetInstalled(), &m_system->GetPool());
    const uint32_t before = m_system->GetPool().GetSegmentCount(1);
    Run("junk <- []\nfor (local i = 0; i < 20000; i++) junk.append({ a = i, b = \"s\" + i })");
    // Classes 1 to 3 cover blocks of 33 to 128 bytes, and their segments are counted together.
    EXPECT_GT(m_system->GetPool().GetSegmentCount(1) + m_system->GetPool().GetSegmentCount(2) +
                  m_system->GetPool().GetSegmentCount(3),
              before + 2);
    // Dropping the array makes its tables and strings garbage, which leaves segments for the
    // compaction to release.
    Run("junk = null\ncollectgarbage()");
    m_system->CompactMemory();
    Run("again <- []\nfor (local i = 0; i < 1000; i++) again.append({ a = i })\ntotal <- 0\n"
        "foreach (t in again) total += t.a");
    // The sum of 0 to 999 is 999 * 1000 / 2 = 499500, so a table damaged after compaction would
    // show.
    EXPECT_EQ(CScriptObject::GetRootTable().GetInt("total"), 499500);
}
