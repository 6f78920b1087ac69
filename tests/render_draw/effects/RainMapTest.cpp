// The rain map: its bounds and grid, the ".rainmap" check on test-written
// files, the lookup, drops and splashes, the build over a fake trace and the
// round trip through its file, the tick and the debug window.
#include "core/CrtRandom.h"
#include "filesystem/FileSystem.h"
#include "render/draw/ParticleData.h"
#include "render/draw/RainMap.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include <unistd.h>

namespace
{
// A 10-unit cube from the origin: a stored height of 65535 stands for z 10, and a side of 10 units
// gives 21 cells (10 x 2 + 1). The load cases and StraightMap share it, so changing its size also
// changes the sizes, cells and heights written out in those tests.
const AABB kBox(Vec3(0.0f, 0.0f, 0.0f), Vec3(10.0f, 10.0f, 10.0f));

// A ".rainmap" image as the tests want it, heights as given (cut short or
// long as the case needs).
std::vector<uint8_t> MakeFile(uint32_t version, uint32_t w, uint32_t h, const AABB& box, float pitch, float yaw,
                              const std::vector<uint16_t>& heights)
{
    std::vector<uint8_t> out;
    // Appends the value's bytes as they lie in memory, so the image has the byte order of the
    // machine that runs the test.
    auto put = [&out](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    // The header is 44 bytes in this fixed order: version, width, height, the box's two corners,
    // pitch and yaw. The refusal cases depend on each value standing in its own place.
    put(&version, 4);
    put(&w, 4);
    put(&h, 4);
    put(&box.min, 12);
    put(&box.max, 12);
    put(&pitch, 4);
    put(&yaw, 4);
    for (uint16_t v : heights)
        put(&v, 2);
    return out;
}

// Answers the map's questions from tables the test fills beforehand and records what the map asks
// to have done, so a test can check both directions without a level.
struct CFakeHooks : IDrawEntityHooks
{
    std::vector<AABB> bodies;
    // Keyed by the body's address alone, which is never read through. The value is the owner's
    // state and whether it is fixed.
    std::map<const void*, std::pair<int32_t, bool>> owners;
    // Each call is kept in order, repeats included, so a superfluous pause shows up in the count;
    // positions keeps just the last value of an entity.
    std::vector<std::pair<int32_t, bool>> paused;
    std::map<int32_t, Vec3> positions;

    uint32_t GetAreaBodyCount() override { return uint32_t(bodies.size()); }
    // The index is not checked, so the caller must stay below GetAreaBodyCount().
    bool GetAreaBodyBox(uint32_t index, AABB& box) override
    {
        box = bodies[index];
        return true;
    }
    // A body that is not in the table, the null one included, gives false and leaves state and
    // fixed as the caller had them.
    bool GetHitOwnerRain(const void* body, int32_t& state, bool& fixed) override
    {
        auto it = owners.find(body);
        if (it == owners.end())
            return false;
        state = it->second.first;
        fixed = it->second.second;
        return true;
    }
    void SetEmittersPaused(int32_t entity, bool value) override { paused.emplace_back(entity, value); }
    void SetEntityPosition(int32_t entity, const Vec3& position) override { positions[entity] = position; }
};

// A map over kBox with straight-down rain and a grid of the box's size.
CRainMap StraightMap()
{
    CRainMap map;
    map.SetUsed(true);
    map.SetEnabled(true);
    // With both angles 0 the rain falls along (0, 0, -1), so the cell above a point follows from
    // its x and y alone and the tests can work it out by hand.
    map.SetAngles(0.0f, 0.0f);
    map.SetScriptBox(kBox);
    map.SetGrid(21, 21);
    return map;
}
} // namespace

TEST(RainMapTest, BoundsGiveTheGridAndFallBackForSmallOrHugeBoxes)
{
    struct Case
    {
        AABB script;
        AABB geometry;   // empty: no area bodies
        AABB expected;
        uint32_t w, h;
    };
    // The fallback box is 2 units wide, which gives 2 x 2 + 1 = 5 cells a side.
    const AABB unit(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    // A side gets two cells per unit, rounded up, plus one: 4 units give 9, and 10.2 units give
    // 20.4, so 21 + 1 = 22. The box that is 1.5 units tall falls back although its x and y sides
    // are large. In the last case 8001 x 8001 cells would be over the limit, while 2045 x 2045 =
    // 4182025 fits under it.
    const Case cases[] = {
        {AABB(Vec3(0, 0, 0), Vec3(10, 4, 5)), AABB::Empty(), AABB(Vec3(0, 0, 0), Vec3(10, 4, 5)), 21, 9},
        {AABB(Vec3(0, 0, 0), Vec3(10.2f, 4, 5)), AABB::Empty(), AABB(Vec3(0, 0, 0), Vec3(10.2f, 4, 5)), 22, 9},
        {AABB(Vec3(0, 0, 0), Vec3(10, 10, 1.5f)), AABB::Empty(), unit, 5, 5},
        {AABB::Empty(), AABB::Empty(), unit, 5, 5},
        // The level's geometry cuts the script's box.
        {AABB(Vec3(-50, -50, -50), Vec3(50, 50, 50)), AABB(Vec3(0, 0, 0), Vec3(20, 30, 40)),
         AABB(Vec3(0, 0, 0), Vec3(20, 30, 40)), 41, 61},
        // Over 4194304 cells: the +-511 box, z clamped.
        {AABB(Vec3(-2000, -2000, -600), Vec3(2000, 2000, 100)), AABB::Empty(),
         AABB(Vec3(-511, -511, -511), Vec3(511, 511, 100)), 2045, 2045},
    };
    for (const Case& c : cases)
    {
        CRainMap map;
        CFakeHooks hooks;
        // An empty box shows by its huge minimum. The hooks then report no bodies at all, rather
        // than one empty body.
        if (c.geometry.min.x < 1e30f)
            hooks.bodies = {c.geometry};
        map.ComputeGeometryBounds(hooks);
        map.SetScriptBox(c.script);
        EXPECT_EQ(map.GetRainBounds(), c.expected);
        uint32_t w, h;
        map.GridSize(w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST(RainMapTest, DirectionFollowsPitchAndYaw)
{
    CRainMap map;
    map.SetAngles(0.0f, 0.0f);
    EXPECT_EQ(map.GetDirection(), Vec3(0.0f, 0.0f, -1.0f));
    map.SetPitchDegrees(30.0f);
    map.SetYawDegrees(20.0f);
    EXPECT_NEAR(map.GetDirection().Length(), 1.0f, 1e-6f);
    // A loose bound: it asks that the tilted rain still falls mostly downwards, not for an exact
    // vector.
    EXPECT_LT(map.GetDirection().z, -0.8f);
    // Clear has to undo the 30 degrees set above, or a map used again would keep the last level's
    // rain direction.
    map.Clear();
    EXPECT_FLOAT_EQ(map.GetPitch(), rain_map::kDefaultAngle);
}

TEST(RainMapTest, LoadAcceptsOnlyAWholeCurrentFile)
{
    // The maps below never get angles of their own, so a matching file has to carry the default in
    // both fields.
    const float angle = rain_map::kDefaultAngle;
    const std::vector<uint16_t> full(21 * 21, 1234);
    std::vector<uint16_t> oneShort(full.begin(), full.end() - 1);
    // Off from kBox by 0.001 in one coordinate, which is enough to make the file stale.
    const AABB moved(Vec3(0, 0, 0), Vec3(10.001f, 10, 10));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // The angle tolerance lies between 0.0005 and 0.002. 0x400001 is 4194305, one above the cell
    // limit. 0x10000 x 0x10001 is 0x100010000, which 32 bits cut down to 65536, a size under the
    // limit, so the product has to be formed in a wider type before it is compared.
    const Case cases[] = {
        {"good", MakeFile(3, 21, 21, kBox, angle, angle, full), true},
        {"pitch 0.0005 off", MakeFile(3, 21, 21, kBox, angle + 0.0005f, angle, full), true},
        {"wrong version", MakeFile(2, 21, 21, kBox, angle, angle, full), false},
        {"pitch 0.002 off", MakeFile(3, 21, 21, kBox, angle + 0.002f, angle, full), false},
        {"yaw 0.002 off", MakeFile(3, 21, 21, kBox, angle, angle - 0.002f, full), false},
        {"stale bounds", MakeFile(3, 21, 21, moved, angle, angle, full), false},
        {"one cell over the limit", MakeFile(3, 0x400001, 1, kBox, angle, angle, {}), false},
        {"sizes whose 32-bit product wraps", MakeFile(3, 0x10000, 0x10001, kBox, angle, angle, full), false},
        {"zero columns", MakeFile(3, 0, 21, kBox, angle, angle, full), false},
        {"one height short", MakeFile(3, 21, 21, kBox, angle, angle, oneShort), false},
        {"header cut short", std::vector<uint8_t>(20, 0), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFileSystem files(String(""));
        // The bytes are served from memory under the full name, while Load below gets the name
        // without its extension and adds ".rainmap" itself.
        files.CreateVirtualFile(String("levels\\a\\area.rainmap"), c.bytes.data(), uint32_t(c.bytes.size()));
        CFakeHooks hooks;
        CRainMap map;
        map.SetUsed(true);
        map.SetScriptBox(kBox);
        map.SetGrid(3, 3);   // a grid from before, which a refusal drops
        // Nothing is handed this sink: while it lives it collects the messages, and the fresh one
        // in each case keeps the counts apart.
        CRecordingMessageSink messages;
        EXPECT_EQ(map.Load(files, String("levels\\a\\area"), hooks), c.accepted);
        // The path is set for a refused file too.
        EXPECT_EQ(map.GetPath(), String("levels\\a\\area.rainmap"));
        if (c.accepted)
        {
            EXPECT_EQ(map.GetWidth(), 21u);
            // 440 is the last cell of 21 x 21, so the heights were read to their end.
            EXPECT_EQ(map.GetHeights()[440], 1234);
            EXPECT_TRUE(messages.lines.empty());
        }
        else
        {
            EXPECT_EQ(map.GetWidth(), 0u);
            EXPECT_EQ(map.GetHeight(), 0u);
            // One message naming the file, neither silence nor a line for each failed check.
            EXPECT_EQ(messages.Count("area.rainmap"), 1u);
        }
    }
    // A missing file and an unused map: no grid, nothing said.
    CFileSystem files(String(""));
    CFakeHooks hooks;
    CRainMap map;
    CRecordingMessageSink messages;
    map.SetUsed(true);
    EXPECT_FALSE(map.Load(files, String("nothing"), hooks));
    map.SetUsed(false);
    EXPECT_FALSE(map.Load(files, String("nothing"), hooks));
    EXPECT_TRUE(messages.lines.empty());
}

TEST(RainMapTest, IsRainingComparesTheFootWithTheBlocker)
{
    CRainMap map = StraightMap();
    // A blocker 1 unit above the bottom (6553 / 65535 of 10 units) at the
    // cell of (5, 5).
    int32_t column, row;
    ASSERT_TRUE(map.WorldToGrid(Vec3(5, 5, 0), column, row));
    EXPECT_EQ(column, 11);   // trunc(5 x 21 / 10 + 0.5)
    // Cells lie row after row, so the index is row x width + column. 6553 / 65535 x 10 is just
    // under 1 unit.
    map.Heights()[uint32_t(row) * 21 + uint32_t(column)] = 6553;
    // The foot at 3 is above the blocker at 1, so nothing stands between it and the sky; at 0.5 it
    // is under the blocker and stays dry.
    EXPECT_TRUE(map.IsRaining(Vec3(5, 5, 3)));
    EXPECT_FALSE(map.IsRaining(Vec3(5, 5, 0.5f)));
    EXPECT_TRUE(map.IsRaining(Vec3(7, 7, 0.5f)));     // an open cell... above height 0
    EXPECT_TRUE(map.IsRaining(Vec3(10, 5, 0.5f)));    // x = max.x: column W, outside
    EXPECT_TRUE(map.IsRaining(Vec3(-3, 5, 0.5f)));    // outside
    // Enabled and used are separate switches and either one alone stops the rain, so the first is
    // turned on again before the second is tried.
    map.SetEnabled(false);
    EXPECT_FALSE(map.IsRaining(Vec3(5, 5, 3)));
    map.SetEnabled(true);
    map.SetUsed(false);
    EXPECT_FALSE(map.IsRaining(Vec3(5, 5, 3)));
    // Every question counted, and each answer in the rain.
    EXPECT_EQ(map.GetQueries().rainingAsked.load(), 7u);
    EXPECT_EQ(map.GetQueries().rainingYes.load(), 4u);
}

TEST(RainMapTest, RandomDropsStopAtTheBlockerAndSplashOnIt)
{
    CRainMap map = StraightMap();
    // A roof 8 units up everywhere.
    for (uint32_t i = 0; i < map.GetHeights().Count(); ++i)
        map.Heights()[i] = uint16_t(0.8f * 65535.0f);
    // The roof has the same height in every cell, so the checks hold whichever cells this seed
    // picks.
    CCrtRandom random(7);
    Vec3 offset, direction;
    float limit = 0.0f;
    // From 10 up: 2 units of fall to the roof, under the splash height.
    ASSERT_TRUE(map.GetRandomDrop(offset, direction, limit, Vec3(5, 5, 10), 0.0f, 2.0f, true, 0.0f, random));
    EXPECT_EQ(direction, Vec3(0, 0, 1));
    EXPECT_NEAR(offset.z, -2.0f, 1e-3f);
    // The range asked for is 2; the third unit leaves room for the snapping.
    EXPECT_LE(std::hypot(offset.x, offset.y), 3.0f);   // snapped to grid points
    ASSERT_TRUE(map.GetRandomDrop(offset, direction, limit, Vec3(5, 5, 10), 0.0f, 2.0f, false, 0.0f, random));
    // For a drop the answer is how far it may fall: 10 - 8 = 2.
    EXPECT_NEAR(limit, 2.0f, 1e-3f);
    // From 20 up the fall (12) is not shorter than the splash height.
    EXPECT_FALSE(map.GetRandomDrop(offset, direction, limit, Vec3(5, 5, 20), 0.0f, 2.0f, true, 0.0f, random));
    // Below the roof nothing falls.
    EXPECT_FALSE(map.GetRandomDrop(offset, direction, limit, Vec3(5, 5, 7), 0.0f, 2.0f, true, 0.0f, random));
    EXPECT_FALSE(map.GetRandomDrop(offset, direction, limit, Vec3(5, 5, 7), 0.0f, 2.0f, false, 0.0f, random));
    // Refusals count as asked but not as placed: five calls so far, of which the first two
    // succeeded.
    EXPECT_EQ(map.GetQueries().dropsAsked.load(), 5u);
    EXPECT_EQ(map.GetQueries().dropsPlaced.load(), 2u);
    // Far outside the grid a drop falls its rain height; a splash never.
    EXPECT_TRUE(map.GetRandomDrop(offset, direction, limit, Vec3(500, 5, 100), 0.0f, 1.0f, false, 0.0f, random));
    // No cell limits the fall out here, so the full rain height of 20 remains.
    EXPECT_FLOAT_EQ(limit, 20.0f);
    EXPECT_FALSE(map.GetRandomDrop(offset, direction, limit, Vec3(500, 5, 100), 0.0f, 1.0f, true, 0.0f, random));
    // Seeded: the same draws give the same drop.
    Vec3 a, b;
    // Two generators with one seed, because a single one would have moved on by the second call.
    // The offsets must then agree exactly, not nearly.
    CCrtRandom r1(99), r2(99);
    map.GetRandomDrop(a, direction, limit, Vec3(5, 5, 10), 1.0f, 3.0f, false, 0.0f, r1);
    map.GetRandomDrop(b, direction, limit, Vec3(5, 5, 10), 1.0f, 3.0f, false, 0.0f, r2);
    EXPECT_EQ(a, b);
}

TEST(RainMapTest, BuildTracesBlockersSavesAndLoadsByteForByte)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("corv_rainmap_" + std::to_string(::getpid()));
    fs::create_directories(root);
    CFileSystem files(String(root.string().c_str()));
    // Just three distinct addresses to serve as bodies; the values are never set or read.
    int owners[3];
    CFakeHooks hooks;
    hooks.owners[&owners[0]] = {2, false};   // always blocks
    hooks.owners[&owners[1]] = {0, false};   // a moving body: never
    hooks.owners[&owners[2]] = {0, true};    // fixed: blocks
    const AABB box(Vec3(0, 0, 0), Vec3(4, 4, 10));
    // Stands in for the level: it checks the ray Build asks for, then returns the same kind of
    // hits everywhere, deliberately unsorted. A hit's first value is its z. The moving body at 7
    // and the ownerless hit at 9 lie above both real blockers, so a build that took the highest
    // hit without asking for its owner would store the wrong height.
    auto trace = [&](const Vec3& from, const Vec3& to, uint32_t filter, SRainHit* hits, uint32_t capacity) {
        EXPECT_EQ(filter, rain_map::kTraceFilter);
        EXPECT_EQ(capacity, rain_map::kHitCapacity);
        EXPECT_FLOAT_EQ(from.z, 10.0f);
        EXPECT_FLOAT_EQ(to.z, 0.0f);
        uint32_t n = 0;
        hits[n++] = SRainHit{7.0f, &owners[1]};
        hits[n++] = SRainHit{9.0f, nullptr};
        if (to.x < 2.0f)
            hits[n++] = SRainHit{5.0f, &owners[0]};
        if (to.y < 2.0f)
            hits[n++] = SRainHit{3.0f, &owners[2]};
        return n;
    };
    CRainMap map;
    map.SetUsed(true);
    map.SetAngles(0.0f, 0.0f);
    map.SetScriptBox(box);
    // No SetGrid here: Build sizes the grid from the box, 4 x 2 + 1 = 9 a side, and also writes
    // the file.
    ASSERT_TRUE(map.Build(trace, hooks, files, String("area")));
    ASSERT_EQ(map.GetWidth(), 9u);
    ASSERT_EQ(map.GetHeight(), 9u);
    // The fraction is cut off, not rounded: 5 / 10 x 65535 = 32767.5 is stored as 32767.
    auto expected = [](float top) { return uint16_t(top / 10.0f * 65535.0f); };
    EXPECT_EQ(map.GetHeights()[0], expected(5.0f));         // x 0, y 0: both; 5 wins
    EXPECT_EQ(map.GetHeights()[8], expected(3.0f));         // x 4, y 0: the fixed body
    EXPECT_EQ(map.GetHeights()[8 * 9 + 8], 0);              // x 4, y 4: nothing blocks
    EXPECT_EQ(map.GetHeights()[8 * 9 + 0], expected(5.0f)); // x 0, y 4

    TDynArray<uint8_t> written;
    map.WriteFile(written);
    TDynArray<uint8_t> onDisk;
    ASSERT_TRUE(files.ReadFileToArray(String("area.rainmap"), onDisk));
    // The array read from disk holds one byte more than the file, hence the - 1.
    ASSERT_EQ(onDisk.Count() - 1, written.Count());
    EXPECT_EQ(std::memcmp(onDisk.Data(), written.Data(), written.Count()), 0);
    EXPECT_EQ(written.Count(), rain_map::kHeaderSize + 81 * 2);

    CRainMap loaded;
    loaded.SetUsed(true);
    loaded.SetAngles(0.0f, 0.0f);
    // Angles and box must match those of the build, since Load refuses a file made for others.
    loaded.SetScriptBox(box);
    ASSERT_TRUE(loaded.Load(files, String("area"), hooks));
    TDynArray<uint8_t> again;
    loaded.WriteFile(again);
    ASSERT_EQ(again.Count(), written.Count());
    EXPECT_EQ(std::memcmp(again.Data(), written.Data(), written.Count()), 0);
    fs::remove_all(root);
}

TEST(RainMapTest, TickPausesOncePerChangeAndMovesTheEffectsUnlessLocked)
{
    CRainMap map = StraightMap();
    CFakeHooks hooks;
    map.SetRainFx(4);
    map.SetSplashFx(5);
    map.Tick(Vec3(1, 2, 3), true, false, hooks);
    // The effects start out running, so a first tick that wants them running asks for nothing.
    EXPECT_TRUE(hooks.paused.empty());
    map.Tick(Vec3(1, 2, 3), false, false, hooks);
    map.Tick(Vec3(1, 2, 3), false, false, hooks);
    // Two ticks with the rain off give one pause for each effect, because the second changes
    // nothing.
    ASSERT_EQ(hooks.paused.size(), 2u);
    EXPECT_EQ(hooks.paused[0], std::make_pair(4, true));
    EXPECT_EQ(hooks.paused[1], std::make_pair(5, true));
    map.Tick(Vec3(1, 2, 3), true, false, hooks);
    ASSERT_EQ(hooks.paused.size(), 4u);
    EXPECT_EQ(hooks.paused[3], std::make_pair(5, false));
    // The rain effect is held 10 units above the given point and the splash effect 2 units above
    // it: from z 3 to 13 and 5.
    EXPECT_EQ(hooks.positions[4], Vec3(1, 2, 13));
    EXPECT_EQ(hooks.positions[5], Vec3(1, 2, 5));
    map.Tick(Vec3(50, 50, 50), true, true, hooks);
    // The last flag locks the effects, so the new point at 50 does not move them.
    EXPECT_EQ(hooks.positions[4], Vec3(1, 2, 13));
}

TEST(RainMapTest, DebugWindowIsAtMostAHundredCellsClampedToTheGrid)
{
    CRainMap map;
    map.SetAngles(0.0f, 0.0f);
    map.SetScriptBox(AABB(Vec3(0, 0, 0), Vec3(200, 20, 10)));
    map.SetGrid(401, 41);
    struct Case
    {
        Vec3 camera;
        uint32_t c0, c1, r0, r1;
    };
    // The window starts 50 cells before the camera's column, not below 0, and ends 100 after its
    // start, not beyond the grid: 201 gives 151 to 251. Because the end counts from the clamped
    // start, a camera far below the grid still sees 0 to 100, while one far above gets an empty
    // window at 401. The ends are exclusive.
    const Case cases[] = {
        {Vec3(100, 10, 0), 151, 251, 0, 41},   // column trunc(100 x 401 / 200 + 0.5) = 201
        {Vec3(-50, -50, 0), 0, 100, 0, 41},
        {Vec3(1000, 1000, 0), 401, 401, 41, 41},
    };
    for (const Case& c : cases)
    {
        uint32_t c0, c1, r0, r1;
        map.DebugWindow(c.camera, c0, c1, r0, r1);
        EXPECT_EQ(c0, c.c0);
        EXPECT_EQ(c1, c.c1);
        EXPECT_EQ(r0, c.r0);
        EXPECT_EQ(r1, c.r1);
    }
}
