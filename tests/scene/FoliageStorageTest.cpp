// Foliage instance storage: the packed records, the random sequence, the
// grid built from instances, and the stored form read back or refused.
#include "FoliageFixtures.h"
#include "SceneFixtures.h"

#include "support/RecordingMessageSink.h"
#include "scene/foliage/FoliageInstance.h"
#include "scene/foliage/QuadTree.h"
#include "scene/foliage/SpawnRaster.h"
#include "scene/graph/FoliageGraph.h"

#include <cstring>

namespace
{
// Three instances in three cells, two of them in one leaf.
CQuadTree Sample()
{
    CQuadTree tree;
    // The instance at height 3 is pushed before its leaf neighbour at height 1, so Build has real
    // sorting to do. A fourth argument of 1 flags an instance for the reduced list; the third
    // instance goes without it.
    tree.m_instances.PushBack(PlacedInstance(70.0f, 1.0f, 3.0f, 1));
    tree.m_instances.PushBack(PlacedInstance(1.0f, 1.0f, 0.5f, 1));
    tree.m_instances.PushBack(PlacedInstance(70.5f, 1.5f, 1.0f));
    tree.m_instances.PushBack(PlacedInstance(-0.5f, 130.0f, 0.0f, 1));
    // Build comes after the pushes because it sorts and numbers what m_instances holds at that
    // moment.
    tree.Build(AABB(Vec3(-10, 0, 0), Vec3(100, 140, 10)), AABB(Vec3(0, 0, 0), Vec3(1, 1, 2)));
    return tree;
}

std::vector<uint8_t> Written(const CQuadTree& first, const CQuadTree& second, STempFile& file)
{
    {
        // Two storages go into one file back to back, so a test can check that reading the first
        // leaves the reader exactly at the second.
        CObjectSerializerBinaryFile writer(file.Writer());
        first.Write(writer);
        second.Write(writer);
    }
    return file.Bytes();
}
} // namespace

TEST(FoliageInstance, HalvesRoundToNearestEvenAndOverflowToTheStoredMaximum)
{
    struct SCase
    {
        float value;
        uint16_t half;
    };
    // 65504 is the largest finite half, and 65520 is the first value that no longer rounds down to
    // it; from there the result is 0x7FFF with the sign kept, not infinity. 1 + 1/2048 lies midway
    // between 0x3C00 and 0x3C01 and goes to the even one, while 1 + 3/2048 goes up to 0x3C02.
    const SCase cases[] = {
        {1.0f, 0x3C00},          {-2.0f, 0xC000},         {0.0f, 0x0000},           {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},      {65520.0f, 0x7FFF},      {-1e9f, 0xFFFF},          {1.0f + 1.0f / 2048, 0x3C00},
        {1.0f + 3.0f / 2048, 0x3C02}, {std::nanf(""), 0x7FFF},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(FoliageHalf(c.value), c.half) << c.value;
}

TEST(FoliageInstance, PositionsPackByTruncationIntoTwentyOneBitFields)
{
    struct SCase
    {
        Vec3 in;
        Vec3 out;
    };
    // One step is 0.005 units, and a signed field of 21 bits reaches from -5242.88 to 5242.875.
    // Truncation goes towards zero: 1.2345 is 246.9 steps, stored as 246 and read back as 1.23,
    // and the negative value mirrors it.
    const SCase cases[] = {
        {Vec3(-0.003f, 0.004f, 0.005f), Vec3(0.0f, 0.0f, 0.005f)},
        {Vec3(1.2345f, -1.2345f, 100.0f), Vec3(1.23f, -1.23f, 100.0f)},
        {Vec3(-5242.88f, 5242.875f, -1.0f), Vec3(-5242.88f, 5242.875f, -1.0f)},
    };
    for (const SCase& c : cases)
    {
        const SFoliageInstance instance = PlacedInstance(c.in.x, c.in.y, c.in.z);
        EXPECT_NEAR(instance.GetX(), c.out.x, 1e-4f);
        EXPECT_NEAR(instance.GetY(), c.out.y, 1e-4f);
        EXPECT_NEAR(instance.GetZ(), c.out.z, 1e-4f);
        // Three fields of 21 bits use 63 bits, so the top bit stays clear.
        EXPECT_EQ(instance.position >> 63, 0u);
    }
    // -0.003 is -0.6 of a step and must give plain zero; rounding down would fill the field with
    // ones instead.
    EXPECT_EQ(PlacedInstance(-0.003f, 0, 0).position, 0u);
    // A single step in x sets bit 42, which places x in the highest of the three fields.
    EXPECT_EQ(PlacedInstance(0.005f, 0, 0).position, uint64_t(1) << 42);
}

TEST(FoliageRandom, TheFirstDrawHashesTheSeedPlusOne)
{
    // The counter is passed by reference and goes up by one per draw, so three draws leave it at
    // 0x1234567B. Results are compared as bits, because even a change in the last place would be a
    // different sequence.
    int32_t counter = 0x12345678;
    const uint32_t expected[] = {0x3E115ECC, 0x3EA18C0C, 0x3EDC24AE};
    for (uint32_t bits : expected)
    {
        const float value = FoliageRandom(counter);
        uint32_t got = 0;
        std::memcpy(&got, &value, 4);
        EXPECT_EQ(got, bits);
    }
    EXPECT_EQ(counter, 0x1234567B);
    // Stepping from -1 to 0 is an ordinary increment, with no special treatment of zero.
    counter = -1;
    FoliageRandom(counter);
    EXPECT_EQ(counter, 0);
}

TEST(FoliageStorage, BuildNumbersOccupiedCellsAndSortsByLeafThenHeight)
{
    const CQuadTree tree = Sample();
    // Cells are 64 units wide. The box from -10 to 100 in x touches columns -1 to 1, and 0 to 140
    // in y touches rows 0 to 2, hence the origin and the 3 x 3 grid.
    EXPECT_EQ(tree.m_originX, -1);
    EXPECT_EQ(tree.m_originY, 0);
    EXPECT_EQ(tree.m_width, 3);
    EXPECT_EQ(tree.m_height, 3);
    // Occupied: (row 0, column 1), (0, 2), (2, 0), numbered row by row.
    EXPECT_EQ(std::vector<int32_t>(tree.m_cells.begin(), tree.m_cells.end()),
              (std::vector<int32_t>{-1, 0, 256, -1, -1, -1, 512, -1, -1}));
    // An occupied cell owns 16 x 16 = 256 leaves, and its entry is the index of the first one.
    // Empty cells hold -1 and take no leaves, so three occupied cells need 768.
    EXPECT_EQ(tree.m_leaves.Count(), 768u);
    // Leaf rows first: the two in row 0 of the cell (1, 1) and (70, 1),
    // the one at height 1 before the one at 3; then the far row.
    ASSERT_EQ(tree.m_instances.Count(), 4u);
    EXPECT_FLOAT_EQ(tree.m_instances[0].GetX(), 1.0f);
    EXPECT_FLOAT_EQ(tree.m_instances[1].GetZ(), 1.0f);
    EXPECT_FLOAT_EQ(tree.m_instances[2].GetZ(), 3.0f);
    EXPECT_FLOAT_EQ(tree.m_instances[3].GetX(), -0.5f);
    // The reduced list: the LOD-flagged ones in list 0's order.
    ASSERT_EQ(tree.m_reduced.Count(), 3u);
    EXPECT_FLOAT_EQ(tree.m_reduced[1].GetZ(), 3.0f);

    const CQuadTree::SLeaf* pair = tree.FindLeaf(tree.GetLeafPos(70.0f, 1.0f));
    ASSERT_NE(pair, nullptr);
    // Both ends of a range are inclusive. The first pair indexes m_instances and the second
    // m_reduced, where only the flagged instance at height 3 is left of the two.
    EXPECT_EQ(pair->first0, 1);
    EXPECT_EQ(pair->last0, 2);
    EXPECT_EQ(pair->first1, 1);
    EXPECT_EQ(pair->last1, 1);
    // Heights reach the mesh's top (2 units) above each instance.
    EXPECT_FLOAT_EQ(pair->zMin, 1.0f);
    EXPECT_FLOAT_EQ(pair->zMax, 5.0f);
    // x = -0.5 with origin -1: cell column 0, leaf column 15.
    EXPECT_EQ(tree.GetLeafPos(-0.5f, 130.0f).column, 15);
    // A leaf is 4 units wide and columns count from the grid's origin at -64, so (64 + 64) / 4 =
    // 32.
    EXPECT_EQ(tree.GetLeafPos(64.0f, 0.0f).column, 16 + 16);
    // This point falls in the middle cell, whose entry is -1, so there is no leaf to return.
    const CQuadTree::SLeaf* empty = tree.FindLeaf(tree.GetLeafPos(30.0f, 70.0f));
    EXPECT_EQ(empty, nullptr);
}

TEST(FoliageStorage, LeafHeightsFollowStretchedMeshesAndUnflaggedLeavesKeepNoReducedRange)
{
    CQuadTree tree;
    // The mesh spans -1 to 2 in height, multiplied by the instance's scale. Scale 3 at height 10
    // covers 7 to 16 and scale 0.5 at height 4 covers 3.5 to 5, so the shared leaf runs from 3.5
    // to 16.
    tree.m_instances.PushBack(PlacedInstance(1.0f, 1.0f, 10.0f, 0, 3.0f));
    tree.m_instances.PushBack(PlacedInstance(2.0f, 1.0f, 4.0f, 0, 0.5f));
    tree.Build(AABB(Vec3(0, 0, 0), Vec3(8, 8, 20)), AABB(Vec3(0, 0, -1), Vec3(1, 1, 2)));
    const CQuadTree::SLeaf* leaf = tree.FindLeaf(tree.GetLeafPos(1.0f, 1.0f));
    ASSERT_NE(leaf, nullptr);
    EXPECT_FLOAT_EQ(leaf->zMin, 3.5f);
    EXPECT_FLOAT_EQ(leaf->zMax, 16.0f);
    // With inclusive ends, -1 to -2 has a length of zero, so a loop from first to last runs no
    // steps.
    EXPECT_EQ(leaf->first1, -1);
    EXPECT_EQ(leaf->last1, -2);

    CQuadTree none;
    none.Build(AABB(Vec3(0, 0, 0), Vec3(130, 10, 1)), AABB());
    // Building without instances still lays out the grid: 130 units need three columns in one row,
    // all empty.
    EXPECT_EQ(none.m_cells.Count(), 3u);
    EXPECT_EQ(none.m_cells[2], -1);
    EXPECT_TRUE(none.m_leaves.Empty());
}

TEST(FoliageStorage, StoragesRoundTripAndDamagedOnesLoadEmptyWhileTheNextLoads)
{
    const CQuadTree sample = Sample();
    STempFile file;
    const std::vector<uint8_t> bytes = Written(sample, sample, file);
    // Header 8; widths and origin 16, cell count 4 and 9 cells, leaf count 4
    // and 768 leaves, scale 4, two counts with 4 + 3 instances, the marker.
    const size_t storageSize = 16 + 4 + 36 + 4 + 768 * 24 + 4 + 4 + 4 * 32 + 4 + 3 * 32 + 4;
    const size_t cellsAt = 8 + 16 + 4;
    const size_t leavesAt = cellsAt + 36 + 4;
    const size_t markerAt = 8 + storageSize - 4;

    struct SCase
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> patch;
        const char* reason;  // null: read whole
    };
    // Patches overwrite bytes without changing the file's length. Width 4 would need 4 x 3 = 12
    // cells where 9 are stored. The bytes {0, 3} make the entry 0x300 = 768, one past the last
    // leaf.
    const SCase cases[] = {
        {"intact", 0, {}, nullptr},
        {"bad end marker", markerAt, {0x79}, "a wrong end marker"},
        {"width disagreeing with the cells", 8, {4}, "a cell count other than width x height"},
        {"a cell entry not a multiple of 256", cellsAt + 4, {5}, "a cell's leaves outside the leaf array"},
        {"a cell entry beyond the leaves", cellsAt + 4, {0, 3}, "a cell's leaves outside the leaf array"},
        {"a leaf range beyond list 0", leavesAt + 4 * 24 + 4, {4}, "a leaf's range outside its instance list"},
    };
    for (const SCase& c : cases)
    {
        std::vector<uint8_t> damaged = bytes;
        std::copy(c.patch.begin(), c.patch.end(), damaged.begin() + long(c.offset));
        STempFile patched;
        patched.SetBytes(damaged);
        CObjectSerializerBinaryFile reader(patched.Reader(), String("patched"));
        ASSERT_TRUE(reader.IsValid());
        CQuadTree first;
        CQuadTree second;
        const char* reason = "";
        EXPECT_EQ(first.Read(reader, &reason), c.reason == nullptr) << c.what;
        if (c.reason != nullptr)
        {
            EXPECT_STREQ(reason, c.reason) << c.what;
            // A refused storage must end up empty and not half filled, even when the damage shows
            // only at the end marker.
            EXPECT_TRUE(first.m_instances.Empty() && first.m_cells.Empty() && first.m_leaves.Empty()) << c.what;
        }
        else
            EXPECT_EQ(first.m_instances.Count(), 4u);
        // This passes only if the first Read went through its whole storage even after finding the
        // damage. Returning at the first bad value would leave the reader in the middle of it.
        EXPECT_TRUE(second.Read(reader)) << c.what;
        EXPECT_EQ(second.m_leaves.Count(), 768u) << c.what;
        EXPECT_EQ(std::memcmp(second.m_instances.Data(), sample.m_instances.Data(), 4 * 32), 0) << c.what;
        EXPECT_EQ(second.m_originX, -1) << c.what;
    }
}

TEST(FoliageStorage, CountsBeyondTheFileAreRefusedWithoutReadingOn)
{
    const CQuadTree sample = Sample();
    STempFile file;
    std::vector<uint8_t> bytes = Written(sample, sample, file);
    // The first storage's list-0 count made huge.
    const size_t countAt = 8 + 16 + 4 + 36 + 4 + 768 * 24 + 4;
    // This is the highest byte of the count, so 4 becomes 0x40000004, over a thousand million
    // records of 32 bytes. The count has to be held against what the file can still supply.
    bytes[countAt + 3] = 0x40;
    STempFile patched;
    patched.SetBytes(bytes);
    CObjectSerializerBinaryFile reader(patched.Reader(), String("patched"));
    CQuadTree storage;
    const char* reason = "";
    EXPECT_FALSE(storage.Read(reader, &reason));
    EXPECT_STREQ(reason, "cut short");
    // The leaves come before the count in the file, so they have to be dropped again when the
    // count is refused.
    EXPECT_TRUE(storage.m_leaves.Empty());
}
