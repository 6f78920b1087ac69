// Display groups through a fake display library: the preferred monitor by
// grid size, rectangles, bezels and rotation, each failing step, and the
// renderer's HUD region.
#include "RendererFixture.h"

#include "core/Memory.h"
#include "platform/drivers/DisplayGroupLibrary.h"
#include "render/util/DisplayGroup.h"

#include <cstring>

namespace
{

// What the fake library answers; a test changes it before the query.
struct SFakeDisplays
{
    int32_t columns = 3;
    int32_t rows = 1;
    int32_t modeWidth = 5760;     // the group's native mode
    int32_t modeHeight = 1080;
    int32_t bezelWidth = 0;       // a bezel-compensated mode, 0: none
    int32_t bezelHeight = 0;
    int32_t orientation = 0;
    const char* display = "DISPLAY1";
    int32_t failAt = -1;          // entry index (kEntryNames order) that fails
    int32_t wrongTargetCount = 0; // added to the group's target count
    int32_t created = 0;
    int32_t destroyed = 0;
    // Stays null until the create entry has run, so create has to come before the entries that
    // return arrays.
    AdlAllocate allocate = nullptr;
};
// The entry lambdas capture nothing and read their answers from this one global. It outlives a
// single test, so its users assign a fresh SFakeDisplays first; otherwise settings and counters
// would carry over from the test before.
SFakeDisplays g_fake;

// Allocates through the callback that create received, then constructs the elements in place,
// since the raw block holds no objects yet. The fake keeps no pointer to it: the block passes to
// whoever called the entry.
template <typename T>
T* Array(int32_t n)
{
    T* block = static_cast<T*>(g_fake.allocate(int32_t(sizeof(T)) * n));
    for (int32_t i = 0; i < n; ++i)
        new (&block[i]) T();
    return block;
}

// The default failAt of -1 matches no entry, because indices start at 0. Entries call this last,
// after filling their outputs, so a failing group config still hands over allocated arrays.
int32_t EntryResult(int32_t entry)
{
    return g_fake.failAt == entry ? -1 : kAdlOk;
}

// The number each lambda passes to EntryResult has to be its index in kEntryNames: the failure
// test uses one index both to break an entry and to name it in the trace.
SDisplayGroupEntries FakeEntries()
{
    SDisplayGroupEntries e;
    e.create = [](AdlAllocate allocate, int32_t) {
        g_fake.allocate = allocate;
        ++g_fake.created;
        return EntryResult(0);
    };
    e.destroy = []() {
        ++g_fake.destroyed;
        return EntryResult(1);
    };
    e.numberOfAdapters = [](int32_t* count) {
        *count = 2;
        return EntryResult(2);
    };
    // Writes two infos whatever size is passed, in step with the adapter count of 2. The wanted
    // name is in the second one, so simply taking the first adapter would not pass.
    e.adapterInfo = [](SAdlAdapterInfo* infos, int32_t) {
        infos[0].adapterIndex = 7;
        std::strcpy(infos[0].displayName, "DISPLAY9");
        infos[1].adapterIndex = 1;
        std::strcpy(infos[1].displayName, g_fake.display);
        return EntryResult(3);
    };
    e.groupIndex = [](int32_t, int32_t, const SAdlDisplayTarget*, int32_t* index) {
        *index = 0;
        return EntryResult(4);
    };
    e.groupConfig = [](int32_t, int32_t, SAdlGroupMap* map, int32_t* targetCount, SAdlGroupTarget** targets,
                       int32_t* modeCount, SAdlMode** modes, int32_t* bezelModeCount, SAdlMode** bezelModes,
                       int32_t* offsetCount, SAdlBezelOffset** offsets) {
        const int32_t n = g_fake.columns * g_fake.rows;
        map->columns = g_fake.columns;
        map->rows = g_fake.rows;
        *targetCount = n + g_fake.wrongTargetCount;
        *targets = Array<SAdlGroupTarget>(n);
        // Targets are laid out row by row: with 3 columns and 2 rows, target 4 gets column 1 and
        // row 1.
        for (int32_t i = 0; i < n; ++i)
        {
            (*targets)[i].target = {1, i};
            (*targets)[i].column = i % g_fake.columns;
            (*targets)[i].row = i / g_fake.columns;
        }
        *modeCount = 1;
        *modes = Array<SAdlMode>(1);
        (*modes)[0] = {g_fake.modeWidth, g_fake.modeHeight, 0};
        *bezelModeCount = g_fake.bezelWidth != 0 ? 1 : 0;
        *bezelModes = nullptr;
        *offsetCount = 0;
        *offsets = nullptr;
        // The left offset differs per target, 10 + i, so a test can tell whose offset reached
        // which member: target 1 starts at 11.
        if (g_fake.bezelWidth != 0)
        {
            *bezelModes = Array<SAdlMode>(1);
            (*bezelModes)[0] = {g_fake.bezelWidth, g_fake.bezelHeight, 0};
            *offsetCount = n;
            *offsets = Array<SAdlBezelOffset>(n);
            for (int32_t i = 0; i < n; ++i)
                (*offsets)[i] = {{1, i}, 0, 10 + i, 20, 100, 200};
        }
        return EntryResult(5);
    };
    e.displayModes = [](int32_t, int32_t, int32_t* count, SAdlMode** modes) {
        *count = 1;
        *modes = Array<SAdlMode>(1);
        (*modes)[0] = {1920, 1080, g_fake.orientation};
        return EntryResult(6);
    };
    e.displayMapConfig = [](int32_t, int32_t* count, SAdlDisplayTarget** targets) {
        // Repeats the {1, i} pairs of the group config, so the targets of the grid can be matched
        // with those of the display map.
        const int32_t n = g_fake.columns * g_fake.rows;
        *count = n;
        *targets = Array<SAdlDisplayTarget>(n);
        for (int32_t i = 0; i < n; ++i)
            (*targets)[i] = {1, i};
        return EntryResult(7);
    };
    return e;
}

class DisplayGroups : public ::testing::Test
{
protected:
    DisplayGroups()
    {
        g_fake = SFakeDisplays();
        EXPECT_TRUE(library.Use(FakeEntries()));
    }
    // Can be called repeatedly in one test: it frees the members of the previous query first. The
    // count starts at -1, so a 0 afterwards proves that the query wrote it.
    int32_t Query(int32_t width = 5760, int32_t height = 1080)
    {
        info = SDisplayGroupInfo();
        MemFree(members);
        members = nullptr;
        count = -1;
        return QueryDisplayGroup(library, "DISPLAY1", info, count, members, width, height);
    }
    ~DisplayGroups() override { MemFree(members); }

    CDisplayGroupLibrary library;
    SDisplayGroupInfo info;
    int32_t count = 0;
    SDisplayGroupMember* members = nullptr;
};

} // namespace

TEST_F(DisplayGroups, ThePreferredMonitorFollowsTheGridSize)
{
    struct SCase
    {
        int32_t columns, rows, preferredColumn;
    };
    // Up to six columns the expected column is (columns - 1) / 2, so 4 gives 1 and 6 gives 2;
    // seven columns fall back to 0. The preferred row is the bottom one.
    for (const SCase c : {SCase{1, 2, 0}, SCase{2, 1, 0}, SCase{3, 1, 1}, SCase{4, 1, 1}, SCase{5, 1, 2},
                          SCase{6, 2, 2}, SCase{7, 1, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        g_fake.columns = c.columns;
        g_fake.rows = c.rows;
        // The mode grows with the grid so that each monitor stays 1920 x 1080. For 6 x 2 the
        // preferred monitor then starts at 3840, 1080.
        g_fake.modeWidth = 1920 * c.columns;
        g_fake.modeHeight = 1080 * c.rows;
        ASSERT_EQ(Query(g_fake.modeWidth, g_fake.modeHeight), 1);
        EXPECT_EQ(info.active, 1);
        EXPECT_EQ(info.columns, c.columns);
        EXPECT_EQ(info.rows, c.rows);
        ASSERT_EQ(count, c.columns * c.rows);
        int32_t preferred = 0;
        for (int32_t i = 0; i < count; ++i)
            if (members[i].preferred)
            {
                ++preferred;
                EXPECT_EQ(members[i].column, c.preferredColumn);
                EXPECT_EQ(members[i].row, c.rows - 1);
                EXPECT_EQ(members[i].rect[0], 1920 * c.preferredColumn);
                EXPECT_EQ(members[i].rect[1], 1080 * (c.rows - 1));
                EXPECT_EQ(members[i].rect[2], 1920);
                EXPECT_EQ(members[i].visible[3], 1080);
            }
        EXPECT_EQ(preferred, 1);
    }
    // Every context created by the queries has been destroyed again, although the library object
    // is still alive.
    EXPECT_EQ(g_fake.created, g_fake.destroyed);
}

TEST_F(DisplayGroups, BezelModesAndRotationShowInTheInfo)
{
    g_fake.bezelWidth = 6000;
    g_fake.bezelHeight = 1080;
    g_fake.orientation = 90;
    ASSERT_EQ(Query(6000, 1080), 1);
    EXPECT_EQ(info.bezelCompensated, 1);
    // The 90 degree orientation swaps the reported size, while the member rectangles stay
    // unrotated: 6000 / 3 columns puts member 1 at 2000.
    EXPECT_EQ(info.width, 1080);
    EXPECT_EQ(info.height, 6000);
    EXPECT_EQ(members[1].visible[0], 11);
    EXPECT_EQ(members[1].visible[3], 200);
    EXPECT_EQ(members[1].rect[0], 2000);
    // A size that neither mode has: the query succeeds with no group.
    ASSERT_EQ(Query(1234, 567), 1);
    EXPECT_EQ(info.active, 0);
}

TEST_F(DisplayGroups, EveryFailingStepGivesZeroAndFreesTheMembers)
{
    // Entries 0 create, 2 count, 3 infos, 5 group config and 7 the display
    // map fail the query; 1 destroy, 4 group index and 6 modes do not.
    for (int32_t entry = 0; entry < 8; ++entry)
    {
        SCOPED_TRACE(CDisplayGroupLibrary::kEntryNames[entry]);
        g_fake.failAt = entry;
        info.active = 1;
        const bool fails = entry == 0 || entry == 2 || entry == 3 || entry == 5 || entry == 7;
        EXPECT_EQ(Query(), fails ? 0 : 1);
        if (fails)
        {
            EXPECT_EQ(members, nullptr);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(info.active, 0);
        }
    }
    g_fake.failAt = -1;
    // The count now says 4 while the grid and the array have 3 targets, so the mismatch has to be
    // rejected before the array is read up to its count.
    g_fake.wrongTargetCount = 1;
    EXPECT_EQ(Query(), 0);
    EXPECT_EQ(members, nullptr);
    // No adapter drives the primary display: 1 and nothing filled.
    g_fake.wrongTargetCount = 0;
    g_fake.display = "DISPLAY2";
    EXPECT_EQ(Query(), 1);
    EXPECT_EQ(info.active, 0);
    // No library at all.
    library.Unload();
    EXPECT_EQ(Query(), 0);
    EXPECT_FALSE(library.Load({"", "/nonexistent/libatiadlxx.so"}));
    SDisplayGroupEntries incomplete = FakeEntries();
    // The query tolerates a failing displayModes call, but a table that lacks the entry is still
    // refused.
    incomplete.displayModes = nullptr;
    EXPECT_FALSE(library.Use(incomplete));
}

TEST_F(RendererTest, AFullScreenDisplayGroupPutsTheHudOnThePreferredMonitor)
{
    g_fake = SFakeDisplays();
    // The group's mode has to equal the 1280 x 720 output, since a size that no mode has leaves
    // the group inactive.
    g_fake.modeWidth = 1280;
    g_fake.modeHeight = 720;
    CDisplayGroupLibrary library;
    ASSERT_TRUE(library.Use(FakeEntries()));
    r_fullscreen.SetInt(1);
    {
        // Without the library the HUD keeps the whole output.
        CRenderer& r = Make();
        ASSERT_TRUE(r.IsFullScreen());
        EXPECT_EQ(std::vector<int32_t>(r.GetHudRegion(), r.GetHudRegion() + 4),
                  std::vector<int32_t>({0, 0, 1280, 720}));
        renderer->Shutdown();
        renderer.reset();
    }
    // Set before Make, so the new renderer finds the group. The library is a local of this test,
    // which is why the renderer is shut down and reset before the body ends.
    displayGroups = &library;
    CRenderer& r = Make();
    // Three columns: the middle monitor.
    EXPECT_EQ(std::vector<int32_t>(r.GetHudRegion(), r.GetHudRegion() + 4),
              std::vector<int32_t>({426, 0, 426, 720}));
    renderer->Shutdown();
    renderer.reset();
    // The console variable is global and would otherwise leave later tests in full screen.
    r_fullscreen.SetInt(0);
}
