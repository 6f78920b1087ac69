// The map-object grid: its layout and border cells, moves, queries that
// report each object once, timed refreshes and bone objects, and the
// set-ups that would wrap the cell counts.
#include "world/MapObjectGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An object with a settable position and a box of half-size `half` around it.
struct SObject : CEntityMapObject
{
    Vec3 at;
    float half = 1.0f;
    Vec3 GetPosition() override { return at; }
    CEntity* GetEntity() override { return nullptr; }
    AABB GetBoundingBox() override
    {
        return AABB(at - Vec3(half, half, half), at + Vec3(half, half, half));
    }
};

struct SUpdateable : CUpdateableEntityMapObject
{
    Vec3 at;
    Vec3 GetPosition() override { return at; }
    CEntity* GetEntity() override { return nullptr; }
    AABB GetBoundingBox() override { return AABB(at, at); }
};

struct SRagdoll : IRagdollBones
{
    bool hasRagdoll = true;
    Vec3 bone{5, 5, 0};
    CEntity* GetEntity() override { return nullptr; }
    bool GetBonePosition(int32_t index, Vec3& position) override
    {
        if (hasRagdoll)
            position = bone + Vec3(float(index), 0, 0);
        return hasRagdoll;
    }
    AABB GetRagdollBoneBounds(int32_t index) override
    {
        Vec3 p;
        return GetBonePosition(index, p) ? AABB(p, p) : AABB::Empty();
    }
};

std::vector<CEntityMapObject*> Query(const CMapObjectGrid& grid, const AABB& box)
{
    std::vector<CEntityMapObject*> found;
    grid.ForEachInBox(box, [&](CEntityMapObject& object) { found.push_back(&object); });
    return found;
}

uint32_t CellsHolding(const CMapObjectGrid& grid, const CEntityMapObject* object)
{
    uint32_t count = 0;
    for (uint32_t j = 0; j < grid.GetCellCountY(); ++j)
        for (uint32_t i = 0; i < grid.GetCellCountX(); ++i)
            for (CEntityMapObject* entry : grid.GetCell(i, j))
                count += entry == object;
    return count;
}
} // namespace

TEST(MapObjectGrid, CellCountsAndTheirLimits)
{
    struct
    {
        AABB box;
        uint32_t x, y;
    } cases[] = {
        {AABB(Vec3(0, 0, 0), Vec3(100, 64, 5)), 8, 5},
        {AABB(Vec3(-10, -10, 0), Vec3(-10, -10, 0)), 1, 1},
        {AABB::Empty(), 1, 1},                                  // inverted
        {AABB(Vec3(5, 5, 0), Vec3(1, 1, 0)), 1, 1},
        {AABB(Vec3(0, 0, 0), Vec3(1e9f, 32, 0)), 65535, 3},     // clamped, never wrapped
    };
    for (const auto& c : cases)
    {
        CMapObjectGrid grid;
        grid.SetUp(c.box);
        EXPECT_EQ(grid.GetCellCountX(), c.x);
        EXPECT_EQ(grid.GetCellCountY(), c.y);
        EXPECT_TRUE(grid.IsReady());
        // Objects far outside fall into the border cells, always in range.
        SObject west, east;
        west.at = Vec3(-1e6f, -1e6f, 0);
        east.at = Vec3(1e30f, 1e30f, 0);
        grid.Add(west);
        grid.Add(east);
        EXPECT_EQ(west.cellRange, (SMapCellRange{0, 0, 0, 0}));
        EXPECT_EQ(east.cellRange.maxX, c.x - 1);
        EXPECT_EQ(east.cellRange.maxY, c.y - 1);
        grid.Remove(west);
        grid.Remove(east);
    }
}

TEST(MapObjectGrid, QueriesReportEachObjectOnce)
{
    CMapObjectGrid grid;
    grid.SetUp(AABB(Vec3(0, 0, 0), Vec3(100, 100, 10)));
    SObject wide, small, far;
    wide.at = Vec3(16, 16, 0);
    wide.half = 10.0f; // cells 0..1 on both axes
    small.at = Vec3(40, 40, 0);
    far.at = Vec3(90, 90, 0);
    for (SObject* o : {&wide, &small, &far})
        grid.Add(*o);
    EXPECT_EQ(CellsHolding(grid, &wide), 4u);
    EXPECT_EQ(Query(grid, AABB(Vec3(0, 0, -1), Vec3(50, 50, 1))), (std::vector<CEntityMapObject*>{&wide, &small}));
    EXPECT_EQ(Query(grid, AABB(Vec3(20, 20, -1), Vec3(24, 24, 1))), (std::vector<CEntityMapObject*>{&wide}));
    EXPECT_TRUE(Query(grid, AABB(Vec3(27, 27, -1), Vec3(30, 30, 1))).empty()) << "the cells hold wide, its box does not";

    // Moving inside its cells changes only the position and box.
    wide.at = Vec3(17, 17, 0);
    EXPECT_TRUE(grid.RefreshGridPosition(wide));
    EXPECT_FALSE(grid.RefreshGridPosition(wide));
    EXPECT_EQ(wide.position, Vec3(17, 17, 0));
    EXPECT_EQ(CellsHolding(grid, &wide), 4u);
    // Moving across cells keeps the shared ones and swaps the rest.
    wide.at = Vec3(40, 16, 0);
    grid.Move(wide, wide.at);
    EXPECT_EQ(wide.cellRange, (SMapCellRange{1, 0, 3, 1}));
    EXPECT_EQ(CellsHolding(grid, &wide), 6u);
    EXPECT_EQ(grid.GetCell(0, 0).Count(), 0u);

    grid.Remove(wide);
    EXPECT_EQ(CellsHolding(grid, &wide), 0u);
    // After Clear, Remove only touches the updateables; Add records no cell.
    grid.Clear();
    EXPECT_FALSE(grid.IsReady());
    grid.Remove(small);
    SObject late;
    grid.Add(late);
    EXPECT_EQ(late.cellRange, SMapCellRange());
    EXPECT_TRUE(Query(grid, AABB(Vec3(-1e9f, -1e9f, -1e9f), Vec3(1e9f, 1e9f, 1e9f))).empty());
}

TEST(MapObjectGrid, UpdateablesRefreshOnTheirTimer)
{
    CMapObjectGrid grid;
    grid.SetUp(AABB(Vec3(0, 0, 0), Vec3(100, 100, 10)));
    SUpdateable object;
    object.at = Vec3(1, 1, 0);
    object.updateInterval = 2.0f;
    SObject plain;
    grid.Add(object);
    grid.Add(plain);
    ASSERT_EQ(grid.GetUpdateables().Count(), 1u);
    object.at = Vec3(50, 1, 0);
    grid.UpdateObjects(0.0f); // not earlier than 0: not yet
    EXPECT_EQ(object.position, Vec3(1, 1, 0));
    grid.UpdateObjects(0.5f);
    EXPECT_EQ(object.cellRange.minX, 3u);
    EXPECT_EQ(object.nextUpdateTime, 2.5f);
    object.at = Vec3(80, 1, 0);
    grid.UpdateObjects(2.0f);
    EXPECT_EQ(object.position, Vec3(50, 1, 0));
    grid.UpdateObjects(3.0f);
    EXPECT_EQ(object.position, Vec3(80, 1, 0));
    grid.Remove(object);
    EXPECT_TRUE(grid.GetUpdateables().Empty());
}

TEST(MapObjectGrid, BoneObjects)
{
    CMapObjectGrid grid;
    grid.SetUp(AABB(Vec3(0, 0, 0), Vec3(100, 100, 10)));
    SRagdoll ragdoll;
    CSkinnedBoneMapObject bone(ragdoll, 2);
    EXPECT_EQ(bone.GetSubObjectId(), 2);
    EXPECT_EQ(bone.updateInterval, 1.75f);
    grid.Add(bone);
    EXPECT_EQ(bone.position, Vec3(7, 5, 0));
    ragdoll.bone = Vec3(40, 5, 0);
    bone.Update(grid, 0.0f); // not later than the next update time 0
    EXPECT_EQ(bone.position, Vec3(7, 5, 0));
    bone.Update(grid, 0.1f);
    EXPECT_EQ(bone.position, Vec3(42, 5, 0));
    EXPECT_EQ(bone.cellRange.minX, 2u);
    EXPECT_FLOAT_EQ(bone.nextUpdateTime, 1.85f);
    // Without a ragdoll the bone keeps its last position.
    ragdoll.hasRagdoll = false;
    EXPECT_EQ(bone.GetPosition(), Vec3(42, 5, 0));
    grid.Remove(bone);
}
