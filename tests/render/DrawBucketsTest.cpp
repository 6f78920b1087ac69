// The draw buckets: the heap sort's order, the three sort keys, and the
// fill from the frame's render lists (culling, order, a producer's bad
// bucket, no allocation once warm).
#include "FrameFixture.h"

#include "core/Memory.h"
#include "render/frame/HeapSort.h"

#include <algorithm>
#include <cstring>

namespace
{
// The name takes no part in the sort; it only shows where items with equal keys end up.
struct SKeyed
{
    uint32_t key;
    char name;
};

std::string SortNames(std::vector<SKeyed> items)
{
    HeapSortAscending(items.data(), uint32_t(items.size()), [](const SKeyed& item) { return item.key; });
    std::string names;
    for (const SKeyed& item : items)
        names += item.name;
    return names;
}

// The box is centred on the given depth, so 5 gives z from 4 to 6. All other fields are zero,
// which keeps handles and flags out of the comparisons.
SDrawRecord RecordAt(float depth, float bias = 0.0f)
{
    SDrawRecord record{};
    record.boundsMin[2] = depth - 1.0f;
    record.boundsMax[2] = depth + 1.0f;
    record.depthBias = bias;
    return record;
}

// Depth along +z.
constexpr float kRowZ[4] = {0.0f, 0.0f, 1.0f, 0.0f};
} // namespace

// The sort is not stable, and draw order among equal keys follows from its exact steps. These
// strings pin that order down, so a different but equally valid sort would fail here.
TEST(HeapSort, HandWorkedInputsGiveTheProceduresOrderAmongEqualKeys)
{
    // Worked by hand through the push, pop and reverse steps.
    EXPECT_EQ(SortNames({{1, 'a'}, {1, 'b'}}), "ba");
    EXPECT_EQ(SortNames({{1, 'a'}, {1, 'b'}, {1, 'c'}}), "cba");
    // The keys come out as 1, 1, 2, 2; within each pair the later input comes first, d before b
    // and c before a.
    EXPECT_EQ(SortNames({{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}}), "dbca");
    EXPECT_EQ(SortNames({{3, 'a'}, {2, 'b'}, {1, 'c'}}), "cba");
    EXPECT_EQ(SortNames({{5, 'x'}}), "x");
    EXPECT_EQ(SortNames({}), "");
}

// The fixed seed makes the run repeatable. With 200 items and only 17 possible keys, many
// duplicates are certain.
TEST(HeapSort, AnyInputComesOutAscending)
{
    std::vector<SKeyed> items;
    uint32_t seed = 7;
    for (int i = 0; i < 200; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        items.push_back({(seed >> 16) % 17, char('a' + i % 26)});
    }
    HeapSortAscending(items.data(), uint32_t(items.size()), [](const SKeyed& item) { return item.key; });
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                               [](const SKeyed& a, const SKeyed& b) { return a.key < b.key; }));
}

TEST(SortKeys, TheStateKeyPacksItsFourHandles)
{
    SDrawRecord record{};
    // Four different values show each handle's place: instance geometry fills the top 16 bits and
    // so weighs most, geometry the lowest 16.
    record.instanceGeometry = 0x1234;
    record.constantBuffer = 0x5678;
    record.shaderProgram = 0x9ABC;
    record.geometry = 0xDEF0;
    EXPECT_EQ(StateSortKey(record), 0x123456789ABCDEF0ull);
}

// The bias is added after the depth is negated: depth 5 with bias 10 gives -5 + 10 = 5, the same
// as depth -5 without bias.
TEST(SortKeys, NearFirstKeysPutNearerRangesFirstAndGroupEqualRangesByState)
{
    // The depth is negated: a record further along the row is nearer.
    const float depths[] = {-1000.0f, -10.0f, -1.0f, -0.001f, 0.0f, 0.5f, 3.0f, 300.0f};
    for (size_t i = 1; i < std::size(depths); ++i)
        EXPECT_LT(NearFirstDepthKey(RecordAt(depths[i]), kRowZ), NearFirstDepthKey(RecordAt(depths[i - 1]), kRowZ))
            << depths[i] << " against " << depths[i - 1];
    // The bias moves the record.
    EXPECT_EQ(NearFirstDepthKey(RecordAt(5.0f, 10.0f), kRowZ), NearFirstDepthKey(RecordAt(-5.0f), kRowZ));
    // 5.0 and 5.5 share a range (the top ten bits): the state decides.
    SDrawRecord a = RecordAt(5.0f);
    // As floats, 5.0 is 1.25 x 4 and 5.5 is 1.375 x 4: same sign, same exponent and a first
    // fraction bit of 0. At 6.0, or 1.5 x 4, that bit turns to 1 and a new range begins.
    SDrawRecord b = RecordAt(5.5f);
    a.shaderProgram = 2;
    b.shaderProgram = 1;
    EXPECT_EQ(NearFirstDepthKey(a, kRowZ) >> 48, NearFirstDepthKey(b, kRowZ) >> 48);
    EXPECT_LT(NearFirstDepthKey(b, kRowZ), NearFirstDepthKey(a, kRowZ));
    // Below the range lie instance geometry, constant buffer and shader program, 16 bits each; the
    // 2 is the program set above.
    a.instanceGeometry = 3;
    a.constantBuffer = 4;
    EXPECT_EQ(NearFirstDepthKey(a, kRowZ) & 0xFFFFFFFFFFFFull, 0x000300040002ull);
}

TEST(SortKeys, TheFarFirstKeyKeepsTheOrderOfNegativeAndPositiveDepths)
{
    // Raw bits of negative floats compare as larger than those of positive ones, and in reverse
    // order among themselves, so the key cannot be the plain bit pattern. The list crosses zero to
    // check this.
    const float depths[] = {-1e6f, -300.0f, -2.5f, -1e-3f, 0.0f, 1e-3f, 2.5f, 300.0f, 1e6f};
    for (size_t i = 1; i < std::size(depths); ++i)
    {
        EXPECT_LT(FarFirstDepthKey(RecordAt(depths[i - 1]), kRowZ), FarFirstDepthKey(RecordAt(depths[i]), kRowZ))
            << depths[i - 1] << " against " << depths[i];
        EXPECT_EQ(FarFirstDepthKey(RecordAt(depths[i]), kRowZ) >> 32, 0u);
    }
    // The row's w and the bias add to the depth.
    const float shifted[4] = {0.0f, 0.0f, 1.0f, 5.0f};
    // Both sides come to a depth of 6: 1 plus the row's w of 5, and 1 plus a bias of 5.
    EXPECT_EQ(FarFirstDepthKey(RecordAt(1.0f), shifted), FarFirstDepthKey(RecordAt(1.0f, 5.0f), kRowZ));
}

TEST_F(FrameTest, WithoutSortingBucketsKeepTheFillOrderAcrossTheEightLists)
{
    r_sort.SetInt(0);
    SRenderFrameData& frame = r->GetMainFrame();
    CRenderList& second = frame.AcquireRenderList();
    CRenderList& third = frame.AcquireRenderList();
    // The expected numbers are list index x 1000 plus the position in that list. Which list gets
    // the lower index is not assumed, so both outcomes are handled below.
    const uint32_t a = second.GetIndex();
    const uint32_t b = third.GetIndex();
    Add(29, b);
    Add(29, a);
    Add(29, 0);
    Add(29, a);
    Add(5, 0);
    frame.ReleaseRenderList(second);
    frame.ReleaseRenderList(third);
    Frame();
    const uint32_t low = std::min(a, b);
    const uint32_t high = std::max(a, b);
    std::vector<uint32_t> expected = {0};
    if (low == a)
        expected.insert(expected.end(), {a * 1000, a * 1000 + 1, b * 1000});
    else
        expected.insert(expected.end(), {b * 1000, a * 1000, a * 1000 + 1});
    (void)high;
    EXPECT_EQ(Records(29), expected);
    // Positions count across buckets: this is the second record added to list 0, hence 1.
    EXPECT_EQ(Records(5), std::vector<uint32_t>{1});
}

TEST_F(FrameTest, CullingWithRVisOneDropsRecordsOutsideTheCameraExceptTheShadowCascades)
{
    struct SCase
    {
        int vis;
        uint32_t bucket;
        bool boundsValid;
        bool kept;
    };
    const SCase cases[] = {
        {1, 29, true, false}, // behind the camera
        {1, 29, false, true}, // no valid bounds: not tested
        {1, 45, true, true},  // the cascades are exempt
        {2, 29, true, true},  // culling off
        {0, 29, true, true},
    };
    // Each case adds one record behind the camera and one in front. The front one survives every
    // setting, so a count of 1 means that just the other was culled.
    for (const SCase& c : cases)
    {
        r_vis.SetInt(c.vis);
        SetCamera();
        SDrawRecord& behind = Add(c.bucket);
        behind.boundsMin[2] = -20.0f;
        behind.boundsMax[2] = -10.0f;
        behind.flags = c.boundsValid ? 1 : 0;
        SDrawRecord& seen = Add(c.bucket);
        seen.boundsMin[2] = 5.0f;
        seen.boundsMax[2] = 6.0f;
        seen.flags = 1;
        Frame();
        EXPECT_EQ(r->GetDrawBucket(c.bucket).Count(), c.kept ? 2u : 1u)
            << "r_vis " << c.vis << " bucket " << c.bucket << " bounds " << c.boundsValid;
    }
}

TEST_F(FrameTest, ARecordNamingABucketPast48IsDroppedAndCounted)
{
    Add(49);
    // Read as a signed number this would be -1 and pass a plain upper limit check, so it tests the
    // comparison as well as the limit.
    Add(0xFFFFFFFFu);
    Add(48);
    Frame();
    EXPECT_EQ(r->GetDroppedRecordCount(), 2u);
    EXPECT_EQ(r->GetDrawBucket(48).Count(), 1u);
}

TEST_F(FrameTest, SortedBucketsFollowTheirKeys)
{
    SetCamera();
    // Handle order is not assumed: the smaller and larger are picked by value, because the state
    // key sorts by the number.
    const uint16_t second = MakeProgram("shaders\\second");
    const uint16_t larger = std::max(program, second);
    const uint16_t smaller = std::min(program, second);
    // Far-first (29) ascends along the camera's third row, near-first (5)
    // descends along it; the state key (14) groups by shader.
    for (float z : {5.0f, 50.0f, 2.0f})
    {
        SDrawRecord& record = Add(29);
        record.boundsMin[2] = record.boundsMax[2] = z;
        SDrawRecord& opaque = Add(5);
        opaque.boundsMin[2] = opaque.boundsMax[2] = z;
    }
    for (uint16_t shader : {smaller, larger, smaller})
    {
        SDrawRecord& record = Add(14);
        record.shaderProgram = shader;
    }
    Frame();
    EXPECT_EQ(Records(29), (std::vector<uint32_t>{4, 0, 2})) << "2, 5, 50 along the camera";
    // Records are numbered in the order added, alternating between the two buckets, so 1, 3 and 5
    // have z 5, 50 and 2. Descending z gives 3, 1, 5.
    EXPECT_EQ(Records(5), (std::vector<uint32_t>{3, 1, 5}));
    const std::vector<uint32_t> state = Records(14);
    ASSERT_EQ(state.size(), 3u);
    // Records 6 and 8 share the smaller shader and have equal keys, so only the place of 7 is
    // checked.
    EXPECT_EQ(state[2], 7u) << "the larger shader handle last";
}

TEST_F(FrameTest, ASteadyFrameAllocatesNothing)
{
    auto fill = [this] {
        SetCamera();
        for (uint32_t i = 0; i < 300; ++i)
            Add(i % kDrawBucketCount).passMask = 1;
    };
    // The first frames may allocate while storage grows to the size this load needs; later frames
    // with the same load have to reuse it.
    for (int warm = 0; warm < 3; ++warm)
    {
        fill();
        Frame();
    }
    // Filling happens before the counter is read, so only allocations made by Frame itself can
    // fail the test.
    fill();
    const uint64_t before = GetThreadAllocationCount();
    Frame();
    EXPECT_EQ(GetThreadAllocationCount(), before);
}
