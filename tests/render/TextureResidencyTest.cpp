// Texture residency by view distance, over texture records and draw records
// made by the test.

#include "render/RenderList.h"
#include "render/streaming/TextureResidency.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

constexpr uint64_t kMiB = 1ull << 20;

class Residency : public ::testing::Test
{
protected:
    // count records: 0 is the default one; the others two-level, requested,
    // with a file name of their own.
    explicit Residency(uint32_t count = 8) : textures(64)
    {
        textures.Lock().Lock();
        for (uint32_t i = 0; i < count; ++i)
            textures.AppendLocked();
        textures.Lock().Unlock();
        for (uint32_t i = 1; i < count; ++i)
        {
            STexture& t = textures[i];
            t.twoLevel = 1;
            t.requested = 1;
            t.fileName = String(("textures\\t" + std::to_string(i) + ".dds").c_str());
            t.mipCount = 10;
        }
    }

    void Load(uint16_t handle, uint64_t bytes)
    {
        textures[handle].mainImage.view.value = handle;
        textures[handle].mainImageBytes = uint32_t(bytes);
    }
    bool Loaded(uint16_t handle) { return bool(textures[handle].mainImage.view); }

    static SDrawRecord Record(std::initializer_list<uint16_t> pixel, const Vec3& centre, float half, uint32_t bucket = 0,
                              uint16_t vertex = 0)
    {
        SDrawRecord r;
        std::memset(&r, 0, sizeof(r));
        for (int a = 0; a < 3; ++a)
        {
            r.boundsMin[a] = centre[a] - half;
            r.boundsMax[a] = centre[a] + half;
        }
        r.flags = 1;   // test the bounds
        r.bucket = bucket;
        r.vertexTexture = vertex;
        uint32_t slot = 0;
        for (uint16_t t : pixel)
            r.pixelTextures[slot++] = t;
        return r;
    }

    // One frame over the records with the camera at the origin.
    uint32_t Frame(const std::vector<SDrawRecord>& records, const SResidencySettings& settings = {},
                   bool keepDistances = false)
    {
        residency.BeginFrame(textures.Count(), keepDistances);
        for (const SDrawRecord& r : records)
            residency.AddDrawRecord(r, Vec3(), settings.vis);
        return residency.UpdateResidency(
            textures, settings, [](const STexture& t) { return uint8_t(t.mipCount > 3 ? 2 : 0); },
            [this](uint16_t handle, STexture& t) {
                evicted.push_back(handle);
                t.mainImage = STextureImage();
                t.mainImageBytes = 0;
            });
    }

    TGpuTable<STexture> textures;
    CTextureResidency residency;
    std::vector<uint16_t> evicted;
};

} // namespace

TEST_F(Residency, TheSmallestDistanceOfAFrameCountsAndVertexTexturesAreAlwaysNear)
{
    Frame({Record({1, 2}, {10.5f, 0, 0}, 0.5f), Record({1}, {0, 50.5f, 0}, 0.5f),
           Record({3}, {0, 0, 90}, 1.0f, 0, 4)});
    EXPECT_FLOAT_EQ(residency.GetDistance(1), 10.0f);
    EXPECT_FLOAT_EQ(residency.GetDistance(2), 10.0f);
    EXPECT_FLOAT_EQ(residency.GetDistance(3), 89.0f);
    EXPECT_EQ(residency.GetDistance(4), 0.0f);       // vertex texture
    EXPECT_EQ(residency.GetDistance(5), kFarDistance); // unused
    // A camera inside the box, and a record that does not test its bounds.
    SDrawRecord unbounded = Record({6}, {500, 0, 0}, 1.0f);
    unbounded.flags = 0;
    Frame({Record({5}, {0, 0, 0}, 2.0f), unbounded});
    EXPECT_EQ(residency.GetDistance(5), 0.0f);
    EXPECT_EQ(residency.GetDistance(6), 0.0f);
}

TEST_F(Residency, VisOneMakesEveryRecordButBucket45Near)
{
    SResidencySettings settings;
    settings.vis = 1;
    Frame({Record({1}, {100, 0, 0}, 1.0f, 3), Record({2}, {100, 0, 0}, 1.0f, kDistanceBucketAlwaysMeasured)},
          settings);
    EXPECT_EQ(residency.GetDistance(1), 0.0f);
    EXPECT_FLOAT_EQ(residency.GetDistance(2), 99.0f);
}

TEST_F(Residency, ExtraUsesAndRemapsSetTheirDistances)
{
    residency.BeginFrame(textures.Count(), false);
    residency.LowerDistance(1, 30.0f);
    residency.LowerDistance(1, 60.0f);   // lowering only
    residency.SetDistance(2, 70.0f);     // a rain box sets
    residency.SetDistance(2, 80.0f);
    residency.SetDistance(60, 1.0f);     // beyond the array: ignored
    TDynArray<std::pair<uint16_t, uint16_t>> remaps;
    remaps.PushBack({1, 3});
    residency.PropagateRemaps(remaps);
    EXPECT_EQ(residency.GetDistance(1), 30.0f);
    EXPECT_EQ(residency.GetDistance(2), 80.0f);
    EXPECT_EQ(residency.GetDistance(3), 30.0f);
    EXPECT_EQ(residency.GetDistanceCount(), textures.Count());
}

TEST_F(Residency, TexturesWithinRangeAndNotLoadedFormTheStreamingList)
{
    Load(2, kMiB);
    textures[5].twoLevel = 0;
    textures[6].requested = 0;
    const uint32_t n = Frame({Record({1, 2, 5, 6}, {20, 0, 0}, 1.0f), Record({3}, {41, 0, 0}, 0.5f)});
    // Range 40 counts 40.5 out: only 1 streams (2 is loaded, 5 and 6 are
    // not managed).
    ASSERT_EQ(n, 1u);
    const SStreamEntry& entry = residency.GetStreamingList()[0];
    EXPECT_EQ(entry.handle, 1);
    EXPECT_STREQ(entry.fileName.GetText(), "textures\\t1.dds");
    EXPECT_FLOAT_EQ(entry.distance, 19.0f);
    EXPECT_EQ(entry.skipMips, 2);
    // The range is read as a whole number.
    SResidencySettings settings;
    settings.range = 40.9f;
    EXPECT_EQ(Frame({Record({3}, {41, 0, 0}, 0.5f)}, settings), 0u);
}

TEST_F(Residency, EvictionKeepsTheNewestWithinTheBudget)
{
    Load(1, 200 * kMiB);
    Load(2, 150 * kMiB);
    // 1 goes out of range first, 2 a frame later.
    Frame({Record({2}, {5, 0, 0}, 1.0f)});
    EXPECT_EQ(residency.GetEvictionList().Count(), 1u);
    // 350 MiB out of range over a 300 MiB budget: the older one goes.
    Frame({});
    EXPECT_EQ(evicted, std::vector<uint16_t>({1}));
    EXPECT_FALSE(Loaded(1));
    EXPECT_TRUE(Loaded(2));
    ASSERT_EQ(residency.GetEvictionList().Count(), 1u);
    EXPECT_EQ(residency.GetEvictionList()[0], 2u);
    EXPECT_EQ(residency.GetEvictedCount(), 1u);
    // The evicted one streams again once it is back within range.
    EXPECT_EQ(Frame({Record({1}, {5, 0, 0}, 1.0f)}), 1u);
}

TEST_F(Residency, EvictionOrderSurvivesARemovalAndAReturnLeavesTheList)
{
    Load(1, 100 * kMiB);
    Load(2, 100 * kMiB);
    Load(3, 100 * kMiB);
    SResidencySettings settings;
    settings.budgetBytes = 250 * kMiB;
    Frame({Record({2, 3}, {1, 0, 0}, 0.5f)}, settings);   // 1 out
    Frame({Record({3}, {1, 0, 0}, 0.5f)}, settings);      // 2 out
    EXPECT_TRUE(evicted.empty());
    // 1 comes back: it leaves the list, 2 keeps its place.
    Frame({Record({1}, {1, 0, 0}, 0.5f)}, settings);      // 3 out, 1 back
    ASSERT_EQ(residency.GetEvictionList().Count(), 2u);
    EXPECT_EQ(residency.GetEvictionList()[0], 2u);
    EXPECT_EQ(residency.GetEvictionList()[1], 3u);
    // 1 out again: 2 + 3 + 1 = 300 MiB; the oldest (2) goes.
    Frame({}, settings);
    EXPECT_EQ(evicted, std::vector<uint16_t>({2}));
    ASSERT_EQ(residency.GetEvictionList().Count(), 2u);
    EXPECT_EQ(residency.GetEvictionList()[0], 3u);
    EXPECT_EQ(residency.GetEvictionList()[1], 1u);
}

TEST_F(Residency, KeepResidentTexturesNeverJoinTheEvictionList)
{
    Load(1, 500 * kMiB);
    textures[1].keepResident = 1;
    textures[2].keepResident = 1;   // not loaded: streams at any distance
    EXPECT_EQ(Frame({Record({2}, {1000, 0, 0}, 1.0f)}), 1u);
    EXPECT_EQ(residency.GetEvictionList().Count(), 0u);
    EXPECT_TRUE(evicted.empty());
}

TEST_F(Residency, KeepDistancesHoldsLastFramesDistancesAndStreamingList)
{
    Frame({Record({1}, {10, 0, 0}, 1.0f)});
    EXPECT_FLOAT_EQ(residency.GetDistance(1), 9.0f);
    // A frame with the flag: no records walked, the distance and the stream stay.
    EXPECT_EQ(Frame({}, {}, true), 1u);
    EXPECT_FLOAT_EQ(residency.GetDistance(1), 9.0f);
    // New handles since the last frame start far.
    textures.Lock().Lock();
    textures.AppendLocked();
    textures.Lock().Unlock();
    Frame({}, {}, true);
    EXPECT_EQ(residency.GetDistance(uint16_t(textures.Count() - 1)), kFarDistance);
    // Without the flag every distance starts far again.
    EXPECT_EQ(Frame({}), 0u);
    EXPECT_EQ(residency.GetDistance(1), kFarDistance);
}

TEST(ResidencyMath, DistanceToABox)
{
    const float min[3] = {-1, -1, -1};
    const float max[3] = {1, 1, 1};
    EXPECT_EQ(DistanceToBox({0.5f, 0, 0}, min, max), 0.0f);
    EXPECT_FLOAT_EQ(DistanceToBox({4, 0, 0}, min, max), 3.0f);
    EXPECT_FLOAT_EQ(DistanceToBox({4, 5, 1}, min, max), 5.0f);
}
