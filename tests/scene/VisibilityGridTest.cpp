// The packed positions and the visibility grid: insertion, splits, moves,
// merges, sectors, box queries and the refusals.
#include <gtest/gtest.h>

#include "scene/PackedPosition.h"
#include "scene/visibility/VisibilityGrid.h"
#include "scene/visibility/VisibilitySectors.h"
#include "support/RecordingMessageSink.h"
#include "Boxes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace
{
// Turns a small number into a distinct fake pointer, so Owner(1) is address 16. The tests compare
// these pointers and never dereference them. Numbers start at 1 because 0 would give null, which
// is what the owner of a freed slot reads as.
CEntity* Owner(uintptr_t n) { return reinterpret_cast<CEntity*>(n * 16); }

AABB Cube(const Vec3& c, float half) { return AABB(c - Vec3(half, half, half), c + Vec3(half, half, half)); }

// Climbs the parent links until it meets the cell whose parent is kVisNone, the root, so the root
// has depth 0 and its children depth 1.
uint32_t DepthOf(const CVisibilityGrid& grid, uint16_t cell)
{
    uint32_t depth = 0;
    while (grid.GetCells()[cell].parent != kVisNone)
    {
        cell = grid.GetCells()[cell].parent;
        ++depth;
    }
    return depth;
}

// Returns a set so that results compare without regard to order. A set would swallow a handle
// reported twice, hence the size check against the raw list.
std::set<uint16_t> Query(const CVisibilityGrid& grid, const AABB& box)
{
    TVisHandleList list;
    grid.QueryBox(box, list);
    std::set<uint16_t> found(list.begin(), list.end());
    EXPECT_EQ(found.size(), list.Count()) << "each handle once";
    return found;
}

// Sector 1 for boxes on the positive x side, 0 otherwise; counts the keeps.
class CFakeSectors : public IVisibilitySectors
{
public:
    uint16_t FindSector(const AABB& box) const override { return box.min.x >= 0.0f ? 1 : 0; }
    // Ignores the current sector and answers like FindSector. The counter is mutable because the
    // interface method is const; it lets a test tell an in-place update, which comes through here,
    // from a fresh search.
    uint16_t FindSectorFrom(const AABB& box, uint16_t current) const override
    {
        ++keeps;
        return FindSector(box);
    }
    uint16_t ReleaseSector(uint16_t) const override { return kVisNone; }
    bool IsSectorVisible(uint32_t sector) const override { return sector == visible; }
    mutable int keeps = 0;
    uint32_t visible = 1;
};

// The renderables grid's settings.
CVisibilityGrid MakeGrid() { return CVisibilityGrid(1024.0f, 12, 8, 12); }
} // namespace

TEST(PackedPosition, TruncatesTowardZeroSignExtendsAndWraps)
{
    struct Case
    {
        float value;
        int32_t units;
        float unpacked;
    };
    // One unit is 0.005, so -0.0074 is -1.48 units and truncates to -1, not down to -2. A field
    // has 21 bits, giving the range -1048576 to 1048575. Beyond it the value wraps: 5243.0 is
    // 1048600 units, less 2097152 leaves -1048552, which unpacks to -5242.76.
    const Case cases[] = {
        {1.0f, 200, 1.0f},          {0.0049f, 0, 0.0f},        {-0.0074f, -1, -0.005f},
        {-1.0f, -200, -1.0f},       {5242.875f, 1048575, 5242.875f}, {-5242.88f, -1048576, -5242.88f},
        {5243.0f, -1048552, -5242.76f}, {-5243.0f, 1048552, 5242.76f},
    };
    for (const Case& c : cases)
    {
        const uint64_t field = PackCoordinate(c.value);
        // Widening to int64_t before the unsigned cast keeps the sign bits, so -1 masks to
        // 0x1FFFFF, the 21-bit two's complement form that PackCoordinate has to produce.
        EXPECT_EQ(field, uint64_t(int64_t(c.units)) & 0x1FFFFF) << c.value;
        EXPECT_FLOAT_EQ(UnpackCoordinate(field), c.unpacked) << c.value;
    }
    // Three 21-bit fields fill 63 bits and leave the top bit clear. The y value packs to all ones
    // and z is a wrapped negative, so a field spilling into its neighbour would change one of the
    // values read back.
    const uint64_t packed = PackPosition(1.0f, -0.0074f, 5243.0f);
    EXPECT_EQ(packed >> 63, 0u);
    EXPECT_FLOAT_EQ(UnpackX(packed), 1.0f);
    EXPECT_FLOAT_EQ(UnpackY(packed), -0.005f);
    EXPECT_FLOAT_EQ(UnpackZ(packed), -5242.76f);
    // Converting a NaN to an integer is undefined in C++, so the result has to be fixed by a rule
    // of its own: it packs as 0.
    EXPECT_EQ(PackCoordinate(std::numeric_limits<float>::quiet_NaN()), 0u);
}

TEST(VisibilityGrid, InsertionSplitsAtTheThirteenthAndKeepsSpanningBoxesUp)
{
    CVisibilityGrid grid = MakeGrid();
    std::vector<uint16_t> handles;
    // Twelve small boxes spread over the eight octants, then three across
    // the x = 0 middle plane.
    for (int i = 0; i < 12; ++i)
    {
        // Bits 0, 1 and 2 of i choose the side in x, y and z, so i = 0 to 7 visits the eight
        // octants and 8 to 11 start a second round. Adding i shifts z by at most 11, too little to
        // change its sign.
        const Vec3 c(i & 1 ? 100.0f : -100.0f, i & 2 ? 100.0f : -100.0f, (i & 4 ? 50.0f : -50.0f) + float(i));
        handles.push_back(grid.AddObject(Owner(i + 1), 0, Cube(c, 1.0f), 10.0f, EAVL_None));
    }
    for (uint16_t h : handles)
        EXPECT_EQ(grid.GetCellOf(h), 0) << "twelve fit in the root leaf";
    EXPECT_TRUE(grid.GetCells()[0].IsLeaf());
    const uint16_t spanning = grid.AddObject(Owner(20), 0, Box(-1, 50, 50, 1, 60, 60), 10.0f, EAVL_None);
    EXPECT_FALSE(grid.GetCells()[0].IsLeaf()) << "the thirteenth splits the root";
    EXPECT_EQ(grid.GetCellOf(spanning), 0);
    for (uint16_t h : handles)
        EXPECT_EQ(grid.GetCells()[grid.GetCellOf(h)].parent, 0) << "every fitting box moved down one level";
    // A box whose maximum lies on the middle plane does not fit the lower child.
    const uint16_t touching = grid.AddObject(Owner(21), 0, Box(-10, 10, 10, 0, 20, 20), 10.0f, EAVL_None);
    EXPECT_EQ(grid.GetCellOf(touching), 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(grid.GetCellOf(grid.AddObject(Owner(30 + i), 0, Box(-5, -5, -5, 5, 5, 5), 1.0f, EAVL_None)), 0)
            << "spanning boxes stay in the root whatever their number";
    // One box that forced the split, one touching the plane and the twenty around the origin make
    // 22. The twelve small ones no longer count here, as a cell counts just its own objects and
    // not those of its children.
    EXPECT_EQ(grid.GetCells()[0].objectCount, 22);
}

TEST(VisibilityGrid, LeavesAtTheMaximumDepthTakeAnyNumberAndBordersTakeBoxesBeyond)
{
    // Forty equal boxes exceed the split limit of 12 at every level and cannot be parted, so
    // splitting goes on until the depth limit stops it. The boxes are narrow in y and z because
    // one that straddled a middle plane would stop in that cell.
    for (uint16_t depth : {12, 8})
    {
        CVisibilityGrid grid(1024.0f, depth, 8, 12);
        std::vector<uint16_t> handles;
        for (int i = 0; i < 40; ++i)
            handles.push_back(grid.AddObject(Owner(i + 1), 0, Box(1500, 3.01f, 3.01f, 1501, 3.05f, 3.05f), 1.0f, EAVL_None));
        const uint16_t cell = grid.GetCellOf(handles[0]);
        EXPECT_EQ(DepthOf(grid, cell), depth);
        EXPECT_EQ(grid.GetCells()[cell].objectCount, 40);
        // Every step went to an upper-x child.
        for (uint16_t c = cell; grid.GetCells()[c].parent != kVisNone; c = grid.GetCells()[c].parent)
            EXPECT_EQ((c - grid.GetCells()[grid.GetCells()[c].parent].firstChild) & 1, 1);
    }
}

TEST(VisibilityGrid, AlwaysVisibleAndMenuObjectsSitInListsAndAreNeverQueried)
{
    CVisibilityGrid grid = MakeGrid();
    const uint16_t a = grid.AddObject(Owner(1), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_Normal);
    const uint16_t b = grid.AddObject(Owner(2), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_Normal);
    const uint16_t c = grid.AddObject(Owner(3), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_Normal);
    const uint16_t m = grid.AddObject(Owner(4), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_Menu);
    const uint16_t other = grid.AddObject(Owner(5), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, 7);
    EXPECT_EQ(grid.GetCellOf(other), 0) << "an unknown level is culled";
    EXPECT_EQ(Query(grid, Cube(Vec3(0, 0, 0), 100)), std::set<uint16_t>{other});
    // The list keeps its order on removal: with a gone, b and c move up. Filling the gap with the
    // last entry would give c, b and fail the two checks that follow.
    grid.RemoveObject(a, EAVL_Normal);
    ASSERT_EQ(grid.GetAlwaysVisible().Count(), 2u);
    EXPECT_EQ(grid.GetAlwaysVisible()[0], b);
    EXPECT_EQ(grid.GetAlwaysVisible()[1], c);
    grid.RemoveObject(m, 5);
    EXPECT_TRUE(grid.GetMenuList().Empty()) << "any other level removes from the menu list";
}

TEST(VisibilityGrid, UpdatesStayInPlaceOrWaitForTheFlushUnderTheSameHandle)
{
    CFakeSectors sectors;
    CVisibilityGrid grid = MakeGrid();
    // Set before the first insertion, so that each object gets its sector as it is added. Object 0
    // has its minimum x at -101 and therefore starts in sector 0.
    grid.SetSectors(&sectors);
    std::vector<uint16_t> handles;
    // Thirteen objects are one more than a leaf holds, so the root splits and object 0 lands in a
    // child cell. In the root it could move across the grid without leaving its cell, and the
    // queued path would not be reached.
    for (int i = 0; i < 13; ++i)
    {
        const Vec3 c(i & 1 ? 100.0f : -100.0f, i & 2 ? 100.0f : -100.0f, (i & 4 ? 50.0f : -50.0f) + float(i));
        handles.push_back(grid.AddObject(Owner(i + 1), uint16_t(i), Cube(c, 1.0f), 5.0f, EAVL_None));
    }
    const uint16_t h = handles[0];
    const uint16_t cell = grid.GetCellOf(h);
    ASSERT_NE(cell, 0);
    EXPECT_EQ(grid.GetObject(h).sector, 0);
    // Within the cell: written at once, nothing queued.
    grid.UpdateObject(h, Cube(Vec3(-90, -100, -50), 1), 7.0f, EAVL_None);
    EXPECT_EQ(grid.GetPendingCount(), 0u);
    EXPECT_FLOAT_EQ(grid.GetObject(h).GetBox().min.x, -91.0f);
    EXPECT_FLOAT_EQ(grid.GetObject(h).viewDistance, 7.0f);
    // The in-place update asks for the sector with the current one as a hint, through
    // FindSectorFrom. The thirteen insertions did not, or the count would be higher.
    EXPECT_EQ(sectors.keeps, 1);
    // Across the grid: queued, still in the old cell with the old box.
    grid.UpdateObject(h, Cube(Vec3(300, 300, 100), 1), 8.0f, EAVL_None);
    grid.UpdateObject(h, Cube(Vec3(400, 300, 100), 1), 9.0f, EAVL_None);
    // Two moves of one handle make two entries; the queue does not merge them. The flush applies
    // them in order, so the box ends at 400 - 1 = 399.
    EXPECT_EQ(grid.GetPendingCount(), 2u);
    EXPECT_EQ(grid.GetCellOf(h), cell);
    EXPECT_FLOAT_EQ(grid.GetObject(h).GetBox().min.x, -91.0f);
    grid.FlushPendingUpdates();
    EXPECT_EQ(grid.GetPendingCount(), 0u);
    EXPECT_FLOAT_EQ(grid.GetObject(h).GetBox().min.x, 399.0f) << "the last entry wins";
    EXPECT_FLOAT_EQ(grid.GetObject(h).viewDistance, 9.0f);
    // An update carries no owner and no user value, so the flush has to preserve both while it
    // moves the object to another cell. The sector is found again: a minimum x of 399 gives sector
    // 1.
    EXPECT_EQ(grid.GetObject(h).owner, Owner(1));
    EXPECT_EQ(grid.GetObject(h).userValue, 0);
    EXPECT_EQ(grid.GetObject(h).sector, 1);
    EXPECT_NE(grid.GetCellOf(h), cell);
    // An always-visible object has no cell: its updates always wait.
    const uint16_t always = grid.AddObject(Owner(50), 3, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_Normal);
    grid.UpdateObject(always, Cube(Vec3(1, 0, 0), 1), 1.0f, EAVL_Normal);
    EXPECT_EQ(grid.GetPendingCount(), 1u);
    grid.FlushPendingUpdates();
    EXPECT_EQ(grid.GetAlwaysVisible().Count(), 1u);
    EXPECT_EQ(grid.GetAlwaysVisible()[0], always);
    // A queued move of an object removed before the flush is dropped.
    grid.UpdateObject(handles[1], Cube(Vec3(500, 500, 0), 1), 1.0f, EAVL_None);
    // The entry is already queued when its object goes, so the flush must notice the free slot.
    // Applying the move would put an object without an owner back into a cell.
    grid.RemoveObject(handles[1], EAVL_None);
    grid.FlushPendingUpdates();
    EXPECT_EQ(grid.GetObject(handles[1]).owner, nullptr);
    // Removing and adding another object reuses the freed handle first.
    EXPECT_EQ(grid.AddObject(Owner(60), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_None), handles[1]);
}

TEST(VisibilityGrid, RemovalAndUpdateOfFreeOrInvalidHandlesAreIgnored)
{
    CVisibilityGrid grid = MakeGrid();
    const uint16_t a = grid.AddObject(Owner(1), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_None);
    grid.RemoveObject(a, EAVL_None);
    grid.RemoveObject(a, EAVL_None);
    grid.RemoveObject(kVisNone, EAVL_None);
    // Handle 40 was never given out: just one slot exists by now. Together with the repeated
    // removal and kVisNone, this covers a free slot, the null handle and one out of range.
    grid.RemoveObject(40, EAVL_None);
    grid.UpdateObject(a, Cube(Vec3(500, 0, 0), 1), 1.0f, EAVL_None);
    grid.UpdateObject(kVisNone, Cube(Vec3(500, 0, 0), 1), 1.0f, EAVL_None);
    EXPECT_EQ(grid.GetPendingCount(), 0u);
    const uint16_t b = grid.AddObject(Owner(2), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_None);
    const uint16_t c = grid.AddObject(Owner(3), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_None);
    EXPECT_NE(b, c) << "a handle freed twice would be given out twice";
    EXPECT_EQ(grid.GetObjectCount(), 2u);
}

TEST(VisibilityGrid, CollapseMergesLeafChildrenBelowTheMergeLimit)
{
    // The limit of 8 is exclusive: seven objects left in the children merge into the parent, eight
    // stay where they are.
    for (int remaining : {7, 8})
    {
        CVisibilityGrid grid = MakeGrid();
        std::vector<uint16_t> handles;
        for (int i = 0; i < 13; ++i)
        {
            const Vec3 c(i & 1 ? 300.0f : -300.0f, i & 2 ? 300.0f : -300.0f, (i & 4 ? 100.0f : -100.0f) + 3 * i);
            handles.push_back(grid.AddObject(Owner(i + 1), 0, Cube(c, 1), 1.0f, EAVL_None));
        }
        ASSERT_FALSE(grid.GetCells()[0].IsLeaf());
        // The cubes sit about 300 from the middle planes in x and y and at least 60 in z, so none
        // stays in the root and the count that decides the merge comes wholly from the children.
        ASSERT_EQ(grid.GetCells()[0].objectCount, 0);
        for (int i = remaining; i < 13; ++i)
            grid.RemoveObject(handles[i], EAVL_None);
        const uint32_t cellsBefore = grid.GetCellsInUse();
        grid.Collapse();
        if (remaining == 7)
        {
            EXPECT_TRUE(grid.GetCells()[0].IsLeaf());
            EXPECT_EQ(grid.GetCells()[0].objectCount, 7);
            EXPECT_EQ(grid.GetCellsInUse(), 1u);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(grid.GetCellOf(handles[i]), 0);
            // The freed block is taken again, in order, by the next split.
            for (int i = 0; i < 6; ++i)
                grid.AddObject(Owner(100 + i), 0, Cube(Vec3(-300, -300, -100.0f + i), 1), 1.0f, EAVL_None);
            // Seven merged objects plus six new ones make thirteen and split the root again. Its
            // children start at cell 1 as they did the first time, so the freed block was reused
            // and not left behind.
            EXPECT_EQ(grid.GetCells()[0].firstChild, 1);
        }
        else
        {
            EXPECT_FALSE(grid.GetCells()[0].IsLeaf());
            EXPECT_EQ(grid.GetCellsInUse(), cellsBefore);
        }
    }
}

TEST(VisibilityGrid, RefreshSectorsFindsEverySectorAnew)
{
    CFakeSectors sectors;
    CVisibilityGrid grid = MakeGrid();
    const uint16_t h = grid.AddObject(Owner(1), 0, Cube(Vec3(10, 0, 0), 1), 1.0f, EAVL_None);
    EXPECT_EQ(grid.GetObject(h).sector, kVisNone) << "no sector graph yet";
    grid.SetSectors(&sectors);
    // The object went in while there was no sector graph, so its sector is kVisNone until this
    // pass visits what is stored. Its minimum x of 9 then gives sector 1.
    grid.RefreshSectors();
    EXPECT_EQ(grid.GetObject(h).sector, 1);
}

TEST(VisibilityGrid, QueryBoxAgreesWithBruteForceOverRandomBoxes)
{
    // The fixed seed repeats the same raw numbers on each run, so a failing query number can be
    // reproduced with the same standard library.
    std::mt19937 random(44);
    // Objects inside the grid bounds (beyond them a border cell holds boxes
    // it does not contain, and a query that holds the cell takes them).
    std::uniform_real_distribution<float> position(-1020.0f, 980.0f);
    // With sizes up to 40, a box reaches at most 210 + 40 = 250 in height and 980 + 40 = 1020 in x
    // and y, which keeps it inside the bounds.
    std::uniform_real_distribution<float> height(-250.0f, 210.0f);
    std::uniform_real_distribution<float> size(0.1f, 40.0f);
    CVisibilityGrid grid = MakeGrid();
    std::vector<std::pair<uint16_t, AABB>> objects;
    for (int i = 0; i < 1500; ++i)
    {
        const Vec3 min(position(random), position(random), height(random));
        const AABB box(min, min + Vec3(size(random), size(random), size(random)));
        const uint16_t h = grid.AddObject(Owner(i + 1), 0, box, 1.0f, EAVL_None);
        // Stores the box as the grid gives it back, not the one passed in. Any rounding done in
        // storing it then affects the expected and the actual result alike.
        objects.push_back({h, grid.GetObject(h).GetBox()});
    }
    // Sits in the middle of the grid but is left out of the expected handles, so any query that
    // returned an always-visible object would fail.
    grid.AddObject(Owner(9999), 0, Cube(Vec3(0, 0, 0), 5), 1.0f, EAVL_Normal);
    for (int q = 0; q < 200; ++q)
    {
        const Vec3 min(position(random), position(random), height(random));
        // Every tenth query is 2000 wide and 400 high and takes in many whole cells; the others
        // are at most 200 wide and mostly cut through cells.
        const float extent = q % 10 == 0 ? 2000.0f : size(random) * 5.0f;
        const AABB box(min, min + Vec3(extent, extent, extent * 0.2f));
        std::set<uint16_t> expected;
        // The comparisons include equality, so boxes that share just a face count as overlapping,
        // the same rule QueryBox follows for objects.
        for (const auto& [h, b] : objects)
            if (b.min.x <= box.max.x && b.max.x >= box.min.x && b.min.y <= box.max.y && b.max.y >= box.min.y &&
                b.min.z <= box.max.z && b.max.z >= box.min.z)
                expected.insert(h);
        EXPECT_EQ(Query(grid, box), expected) << "query " << q;
    }
}

TEST(VisibilityGrid, ATouchingQueryFindsTheObjectButNotAMerelyTouchedCell)
{
    CVisibilityGrid grid = MakeGrid();
    const uint16_t h = grid.AddObject(Owner(1), 0, Box(10, 10, 10, 20, 20, 20), 1.0f, EAVL_None);
    // The query starts at x = 20, exactly where the object ends. Objects match on contact.
    EXPECT_EQ(Query(grid, Box(20, 10, 10, 30, 20, 20)), std::set<uint16_t>{h});
    // The root only touches a query beyond the grid's x bound.
    EXPECT_TRUE(Query(grid, Box(1024, 0, 0, 1100, 10, 10)).empty());
}

TEST(VisibilityGrid, RefusesPastItsLimitsAndBadBoxesWithOneReportEach)
{
    // The sink is not passed to the grids, yet it counts their reports, so it has to exist before
    // the first refusal.
    CRecordingMessageSink sink;
    CVisibilityGrid grid(1024.0f, 12, 8, 12, "test");
    // The first limit is on object slots, the second on cells. Three objects fit in the single
    // root cell, so here it is the slots that run out.
    grid.SetLimits(3, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(grid.AddObject(Owner(i + 1), 0, Cube(Vec3(-100, -100, 10.0f * i), 1), 1.0f, EAVL_None), kVisNone);
    EXPECT_EQ(grid.AddObject(Owner(9), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_None), kVisNone);
    EXPECT_EQ(grid.AddObject(Owner(9), 0, Cube(Vec3(0, 0, 0), 1), 1.0f, EAVL_None), kVisNone);
    // Two insertions were refused but one message came: a full grid reports the first time and
    // then refuses silently.
    EXPECT_EQ(sink.Count("all 3 object slots are taken"), 1u);

    CVisibilityGrid cells(1024.0f, 12, 8, 12, "cells");
    cells.SetLimits(100, 1);
    // From the thirteenth object on the leaf is over its split limit, but eight children do not
    // fit under a limit of one cell. Each object is still accepted, and the repeated failure to
    // split is reported once.
    for (int i = 0; i < 20; ++i)
        cells.AddObject(Owner(i + 1), 0, Cube(Vec3(-100, -100, float(i)), 0.1f), 1.0f, EAVL_None);
    EXPECT_TRUE(cells.GetCells()[0].IsLeaf()) << "no room for eight cells: the leaf keeps its objects";
    EXPECT_EQ(cells.GetCells()[0].objectCount, 20);
    EXPECT_EQ(sink.Count("all 1 cells are taken"), 1u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const uint32_t before = grid.GetObjectSlotCount();
    EXPECT_EQ(cells.AddObject(Owner(50), 0, Box(nan, 0, 0, 1, 1, 1), 1.0f, EAVL_None), kVisNone);
    // Uses an always-visible level to show that the box is checked before the level picks a list:
    // the list is still empty at the end. Unlike the limits, both bad boxes are reported.
    EXPECT_EQ(cells.AddObject(Owner(51), 0, Box(0, 0, 0, 1, inf, 1), 1.0f, EAVL_Normal), kVisNone);
    EXPECT_EQ(sink.Count("box is not finite"), 2u);
    EXPECT_EQ(grid.GetObjectSlotCount(), before);
    EXPECT_EQ(cells.GetAlwaysVisible().Count(), 0u);
}
