// The occlusion-query cache on the null GPU, whose queries report what the
// test supplies.
#include "render/device/OcclusionQueryCache.h"
#include "support/GpuFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gpu;

class QueryCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gpu.CreateDevice());
        cache.Init(gpu.device);
    }
    void TearDown() override { cache.Release(); }
    // Runs one query round of an entry: begin, end, and the samples arrive.
    void Measure(COcclusionQueryCache::SEntry& entry, uint64_t samples)
    {
        cache.Begin(entry.queryIndex);
        cache.End(entry.queryIndex);
        Supply(entry, samples);
    }
    void Supply(const COcclusionQueryCache::SEntry& entry, uint64_t samples)
    {
        // The cache's queries were made in entry order.
        CNullBackend::SupplyQueryResult(Query(entry.queryIndex), samples);
    }
    SObject* Query(uint16_t index)
    {
        // Handles of the pool: query i is the (i + 1)th query made.
        return gpu.device.GetObject(QueryHandle{uint16_t(index + 1)});
    }

    gpu_test::SNullGpu gpu;
    COcclusionQueryCache cache;
};

TEST_F(QueryCache, EntriesAreKeptWhileUsedAndReusedAfterTwoIdleFrames)
{
    COcclusionQueryCache::SEntry* a = cache.Find(7, 10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->queryIndex, 0);
    for (uint64_t frame = 11; frame < 20; ++frame)
        EXPECT_EQ(cache.Find(7, frame), a) << frame;
    // Entries 1.. were never used; the lowest index goes first.
    EXPECT_EQ(cache.Find(8, 20)->queryIndex, 1);
    // Key 7 was last looked up in frame 19: not idle for two frames at 20.
    EXPECT_EQ(cache.Find(7, 20), a);
}

TEST_F(QueryCache, AFullPoolRefusesUntilAnEntryIdlesTwoFrames)
{
    for (int32_t key = 0; key < 200; ++key)
        ASSERT_NE(cache.Find(key, 10), nullptr) << key;
    EXPECT_EQ(cache.Find(200, 10), nullptr);
    EXPECT_EQ(cache.Find(200, 11), nullptr);
    // All idle since frame 10: at 12 the oldest, ties to the lowest index.
    COcclusionQueryCache::SEntry* taken = cache.Find(200, 12);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->queryIndex, 0);
    EXPECT_EQ(taken->key, 200);
    EXPECT_EQ(taken->visibility, 0.0f);
}

TEST_F(QueryCache, VisibilityIsSmoothedByTimeStepAndFadeSpeed)
{
    struct SCase
    {
        uint64_t samples;
        uint32_t total;
        float fadeSpeed;
        float timeStep;
        float start;
        float expected;
    };
    const auto g = [](float keep, float step) { return std::pow(keep, step * 500.0f); };
    const SCase cases[] = {
        {50, 100, 1.0f, 0.01f, 0.0f, (1 - g(0.9f, 0.01f)) * 0.5f},
        {50, 100, 1.0f, 0.0f, 0.25f, 0.25f},                                 // time step 0: unchanged
        {100, 100, 10.0f, 0.002f, 0.0f, 1 - g(0.5f, 0.002f)},              // fade 10 or more: keep 0.5
        {100, 100, -3.0f, 0.002f, 0.0f, 1 - g(0.9999f, 0.002f)},           // negative: keep 0.9999
        {400, 100, 1.0f, 1.0f, 0.0f, 1 - g(0.9f, 1.0f)},                   // more samples than the square: 1
    };
    int32_t key = 0;
    for (const SCase& c : cases)
    {
        COcclusionQueryCache::SEntry* entry = cache.Find(key++, 10);
        ASSERT_NE(entry, nullptr);
        entry->visibility = c.start;
        Measure(*entry, c.samples);
        EXPECT_EQ(entry->state, 2);
        cache.Update(*entry, c.total, c.fadeSpeed, c.timeStep);
        EXPECT_NEAR(entry->visibility, c.expected, 1e-6f) << c.samples << " " << c.fadeSpeed << " " << c.timeStep;
        EXPECT_EQ(entry->state, 0);
    }
}

TEST_F(QueryCache, AQueryInFlightIsNeitherRestartedNorWaitedFor)
{
    COcclusionQueryCache::SEntry* entry = cache.Find(1, 10);
    entry->visibility = 0.3f;
    cache.Begin(entry->queryIndex);
    cache.Begin(entry->queryIndex);   // ignored while begun
    EXPECT_EQ(entry->state, 1);
    cache.Update(*entry, 100, 1.0f, 0.01f);
    EXPECT_EQ(entry->state, 1) << "nothing to read before the end";
    cache.End(entry->queryIndex);
    cache.Update(*entry, 100, 1.0f, 0.01f);
    EXPECT_EQ(entry->state, 2) << "not ready: keeps waiting";
    EXPECT_EQ(entry->visibility, 0.3f);
    Supply(*entry, 100);
    gpu.backend.Failures().queryNotReady = 1;
    cache.Update(*entry, 100, 1.0f, 0.01f);
    EXPECT_EQ(entry->state, 2);
    cache.Update(*entry, 100, 1.0f, 0.01f);
    EXPECT_EQ(entry->state, 0);
    EXPECT_GT(entry->visibility, 0.3f);
    // The counts see one lookup, one test and one result read.
    EXPECT_EQ(cache.GetCounts().lookups, 1u);
    EXPECT_EQ(cache.GetCounts().begun, 1u);
    EXPECT_EQ(cache.GetCounts().results, 1u);
    EXPECT_EQ(cache.CountOwnedEntries(), 1u);
}

TEST_F(QueryCache, AReusedEntryReadsThePreviousOwnersResult)
{
    for (int32_t key = 0; key < 200; ++key)
        cache.Find(key, 10);
    COcclusionQueryCache::SEntry* first = cache.Find(0, 10);
    Measure(*first, 100);
    COcclusionQueryCache::SEntry* second = cache.Find(500, 12);
    ASSERT_EQ(second, first);
    EXPECT_EQ(second->state, 0);
    cache.Begin(second->queryIndex);
    cache.End(second->queryIndex);
    cache.Update(*second, 100, 1.0f, 1.0f);
    EXPECT_NEAR(second->visibility, 1.0f, 1e-3f);
}

TEST(QueryCacheCreation, AnEntryWithoutQueryReadsAsAFlareWithoutTest)
{
    gpu_test::SNullGpu gpu;
    ASSERT_TRUE(gpu.CreateDevice());
    gpu.backend.Failures().query = 1;
    COcclusionQueryCache cache;
    cache.Init(gpu.device);
    gpu.backend.Log().SetEnabled(true);
    COcclusionQueryCache::SEntry* entry = cache.Find(5, 10);
    ASSERT_EQ(entry->queryIndex, 0);
    cache.Begin(entry->queryIndex);
    cache.End(entry->queryIndex);
    cache.Update(*entry, 100, 1.0f, 0.01f);
    EXPECT_EQ(entry->visibility, 1.0f);
    EXPECT_EQ(entry->state, 0);
    EXPECT_TRUE(gpu.backend.Log().GetCurrentFrame().empty()) << "nothing reached the context";
    EXPECT_EQ(gpu.device.GetRefusalCount(), 0u);
    cache.Release();
    EXPECT_EQ(gpu.device.GetLiveCount(ObjectKind::Query), 0u);
}
