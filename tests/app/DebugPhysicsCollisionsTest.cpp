/*
 * Runs CDebugPhysicsCollisions against a world held in memory and checks what it draws, pins,
 * tints and gives back. The display reaches the world only through the IDebugCollisionServices it
 * is built with; FakeWorld keeps looks and pins in maps and writes pin, info and draw calls to a
 * log as text. A test sets up the world, calls the display and then compares the log, the maps or
 * the display's own lists. The two console variables that steer the display are shared by the
 * whole program, so the fixture sets them before each test and puts their defaults back after it.
 */
#include "app/DebugPhysicsCollisions.h"
#include "console/definitions/DebugVars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

struct FakeWorld : IDebugCollisionServices
{
    uint32_t frame = 100;
    std::map<int32_t, SEntityLook> renderable;
    std::vector<int32_t> entities;
    std::map<int32_t, bool> pins;
    std::vector<std::string> log;

    uint32_t GetFrameNumber() override { return frame; }
    void GetEntityIndices(std::vector<int32_t>& out) override { out = entities; }
    bool GetEntityLook(int32_t e, SEntityLook& look) override
    {
        // An entity counts as renderable when it has an entry in the map; for others look is left
        // untouched.
        auto it = renderable.find(e);
        if (it == renderable.end())
            return false;
        look = it->second;
        return true;
    }
    // The assignment adds an entry for an unknown entity, so restoring the look of one that has
    // left the world would show up in renderable.
    void SetEntityLook(int32_t e, const SEntityLook& look) override { renderable[e] = look; }
    bool PinPhysicsSystem(int32_t s, bool pin) override
    {
        // The state before the change is returned, since the display must know what to go back to.
        // A system not seen before counts as unpinned, because pins[s] adds it as false.
        const bool previous = pins[s];
        pins[s] = pin;
        log.push_back("pin " + std::to_string(s) + " " + (pin ? "1" : "0"));
        return previous;
    }
    void ApplyCollisionInfo(int32_t e, const SCollisionReportInfo& info) override
    {
        char t[96];
        // %g drops trailing zeros, so 1.0f is logged as 1 and 0.25f as 0.25; the expected lines
        // rely on this.
        std::snprintf(t, sizeof(t), "info %d %u %g %g", e, info.mask, info.minInterval, info.minSpeed);
        log.push_back(t);
    }
    void DrawSphere(const float c[3], float r, uint32_t colour, int32_t steps) override
    {
        char t[128];
        std::snprintf(t, sizeof(t), "sphere %g %g %g r=%g %08X %d", c[0], c[1], c[2], r, colour, steps);
        log.push_back(t);
    }
    void DrawText(const char* text, float x, float y, uint32_t colour, const char* font, float scale) override
    {
        char t[160];
        std::snprintf(t, sizeof(t), "text %s @%g,%g %08X %s %g", text, x, y, colour, font, scale);
        log.push_back(t);
    }
};

class DebugCollisions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        d_physics_collisions_freq.SetInt(5);
        d_physics_collisions_pin.SetInt(0);
    }
    void TearDown() override
    {
        // The default is read as text, so it goes back through SetString and not SetInt.
        d_physics_collisions_freq.SetString(d_physics_collisions_freq.GetDefault());
        d_physics_collisions_pin.SetString(d_physics_collisions_pin.GetDefault());
    }
    FakeWorld world;
    // Declared after world because it holds on to it: members are built in this order and
    // destroyed in reverse, so the world outlives the display.
    CDebugPhysicsCollisions display{world};
};

} // namespace

TEST_F(DebugCollisions, OneEntryPerPairWithTheLaterFrame)
{
    const float p1[3] = {1, 2, 3};
    const float p2[3] = {4, 5, 6};
    display.AddCollision(9, 4, p1);
    world.frame = 103;
    display.AddCollision(4, 9, p2);
    ASSERT_EQ(display.GetCollisions().size(), 1u);
    const auto& entry = display.GetCollisions().begin();
    // The pair was added as (9, 4) and then as (4, 9); the key puts the lower number first, so
    // both calls meet in one entry, which takes the later frame and point.
    EXPECT_EQ(entry->first, std::make_pair(4, 9));
    EXPECT_EQ(entry->second.frame, 103u);
    EXPECT_EQ(entry->second.point[0], 4.0f);
}

TEST_F(DebugCollisions, DrawnWithinTheFrequencyWindowThenDropped)
{
    const float p[3] = {1, 0, 0};
    display.AddCollision(1, 2, p);
    for (uint32_t frame = 100; frame <= 106; ++frame)
    {
        world.frame = frame;
        world.log.clear();
        display.Draw();
        // Added in frame 100 with a frequency of 5, the collision shows up to and including frame
        // 105 and is gone at 106.
        const bool shown = frame <= 105;
        // A shown collision gives a sphere line and the count line; after that only the count line
        // is left, now with 0.
        ASSERT_EQ(world.log.size(), shown ? 2u : 1u) << frame;
        if (shown)
        {
            EXPECT_EQ(world.log[0], "sphere 1 0 0 r=0.5 FFFF0000 3");
        }
        EXPECT_EQ(world.log.back(), std::string("text Perm collisions: ") + (shown ? "1" : "0") +
                                        " @600,200 FFFFFFFF generic 1");
    }
    // The old entry is erased by Draw and not just skipped, so the list cannot grow for ever.
    EXPECT_TRUE(display.GetCollisions().empty());
}

TEST_F(DebugCollisions, PinsAndRestoresEachSystemToItsOwnState)
{
    // System 2 is pinned before the display touches it, so it must stay pinned at the end, while 1
    // and 3 go back to unpinned.
    world.pins[2] = true;
    const float p[3] = {0, 0, 0};
    display.AddCollision(1, 2, p);
    // System 2 is in both pairs but is pinned once, which gives three pinned systems and not four.
    // A second pin would also return true as its old state.
    display.AddCollision(2, 3, p);
    d_physics_collisions_pin.SetInt(1);
    display.Draw();
    EXPECT_EQ(world.pins[1], true);
    EXPECT_EQ(world.pins[2], true);
    EXPECT_EQ(world.pins[3], true);
    EXPECT_EQ(display.GetPinnedSystems().size(), 3u);
    world.log.clear();
    display.Draw();
    // Pin lines are the only ones that begin with p; the others begin with s, t or i.
    EXPECT_EQ(std::count_if(world.log.begin(), world.log.end(), [](const std::string& l) { return l[0] == 'p'; }), 0)
        << "systems already pinned are not pinned again";
    d_physics_collisions_pin.SetInt(0);
    display.Draw();
    EXPECT_EQ(world.pins[1], false);
    EXPECT_EQ(world.pins[2], true);
    EXPECT_EQ(world.pins[3], false);
    EXPECT_TRUE(display.GetPinnedSystems().empty());
}

TEST_F(DebugCollisions, TintsRenderablesOnceAndRestoresTheLooks)
{
    // Entity 2 has no look, so only two of the three are tinted and saved.
    world.entities = {1, 2, 3};
    world.renderable[1] = {0x11223344, 0.5f, 2.0f};
    world.renderable[3] = {0x55667788, 0.25f, 1.0f};
    display.Draw();
    EXPECT_EQ(world.renderable[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(world.renderable[1].a, 0.0001f);
    EXPECT_EQ(world.renderable[3].b, 0.0f);
    EXPECT_EQ(display.GetSavedLooks().size(), 2u);
    // A look changed later is not saved again: the entity was seen.
    world.renderable[1].colour = 0x1;
    display.Draw();
    // White here would mean that the second Draw had tinted the entity again.
    EXPECT_EQ(world.renderable[1].colour, 0x1u);
    // Entity 3 left the world before the mode was switched off.
    world.renderable.erase(3);
    display.RestoreLooks();
    // The saved look wins over the 0x1 set in between.
    EXPECT_EQ(world.renderable[1].colour, 0x11223344u);
    EXPECT_EQ(world.renderable[1].a, 0.5f);
    // SetEntityLook would have put entity 3 back into the map, so its absence shows that nothing
    // was written for it.
    EXPECT_EQ(world.renderable.count(3), 0u);
    display.Clear();
    EXPECT_TRUE(display.GetSavedLooks().empty());
    EXPECT_TRUE(display.GetCollisions().empty());
}

TEST_F(DebugCollisions, ScriptSettingsAreKeptPerEntityAndGivenBackInEntityOrder)
{
    display.AddCollisionInfo(12, {4, 0.5f, 2.0f});
    display.AddCollisionInfo(3, {1, 0.25f, 1.0f});
    // A second call for the same entity replaces the first.
    display.AddCollisionInfo(12, {8, 1.5f, 3.0f});
    ASSERT_EQ(display.GetCollisionInfos().size(), 2u);
    EXPECT_TRUE(world.log.empty()) << "nothing reaches the entities while the mode runs";
    display.RestoreCollisionInfo();
    // Entity 12 was added first but comes second, and it carries the values of its second call.
    EXPECT_EQ(world.log, (std::vector<std::string>{"info 3 1 0.25 1", "info 12 8 1.5 3"}));
    display.Clear();
    EXPECT_TRUE(display.GetCollisionInfos().empty());
}
