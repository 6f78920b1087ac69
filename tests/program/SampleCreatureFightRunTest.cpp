// The sample creature in a fight, played by keys at their frames under a
// fixed frame step: killed by four shots it falls onto its back and lies
// there past the time it would have set out on its walk; a save made after
// its death loads it dead, lying and counted once, and one made before
// loads it alive and uncounted; a save keeps where it stood, and its load
// does not send it off from its start again; a player who stands near it
// draws it on, and it strikes. The hand's carried box tells whether the
// body stands (about 0.9 m up) or lies (near the floor).
#include "CorvRun.h"
#include "KeyPlay.h"
#include "SaveHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
struct SPoint
{
    float x = NAN, y = NAN, z = NAN;
};

// Where the report last saw the creature's carried box.
SPoint CarriedBox(const SCorvRun& run)
{
    SPoint p;
    std::sscanf(run.After("report: animation: creature 0: carries a box on RightHandWeapon at ").c_str(), "(%f, %f, %f)",
                &p.x, &p.y, &p.z);
    return p;
}

// Where the report last saw the creature's agent.
SPoint Npc(const SCorvRun& run)
{
    const std::string line = run.After("report: agents: npc: ");
    SPoint p;
    const size_t at = line.rfind(", at (");
    if (at != std::string::npos)
        std::sscanf(line.c_str() + at, ", at (%f, %f, %f)", &p.x, &p.y, &p.z);
    return p;
}

std::map<std::string, std::string> Played(const SKeyPlay& keys, long quitFrame)
{
    return {{"CORV_SCRIPT_STDERR", "1"},
            {"CORV_FIXED_FRAME", "0.02"},
            {"CORV_AUTO_QUIT_FRAMES", std::to_string(quitFrame)},
            {"CORV_PLAY_INPUT", keys.text}};
}

// From the spawn point straight at the creature (12.3 degrees east of
// north), four shots while it still stands at its place.
SKeyPlay KillingShots()
{
    SKeyPlay keys;
    keys.Wait(20).Turn(23).Wait(18).Press("mouse_left", 4);
    return keys;
}

constexpr float kLying = 0.4f;
} // namespace

TEST(SampleCreatureFightRun, KilledItFallsOntoItsBackAndLiesTherePastItsWalksTime)
{
    const SSaveHome home;
    const SKeyPlay keys = KillingShots();
    // Six seconds on: its walk would have begun at 4.2 s.
    const SCorvRun run = home.Run("map sample\n", Played(keys, keys.frame + 300));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.LevelLine("creature combat").find(" dead, took 100.0"), std::string::npos) << run.output;
    EXPECT_LT(CarriedBox(run).z, kLying) << run.output;
    const SPoint at = Npc(run);
    EXPECT_NEAR(at.x, 9.0f, 0.1f) << run.output;
    EXPECT_NEAR(at.y, 15.0f, 0.1f) << run.output;
}

TEST(SampleCreatureFightRun, ASaveLoadsItDeadAndCountedOnceOrAliveAndUncountedAsItWasThen)
{
    const SSaveHome home;
    home.WithProfile();
    const SKeyPlay keys = KillingShots();
    {
        SCOPED_TRACE("saved after its death, loaded in the next run");
        const SCorvRun first =
            home.Run("map sample\nsqrun command_when_saved 2.5 save\n", Played(keys, keys.frame + 120));
        ASSERT_EQ(first.status, 0) << first.output;
        ASSERT_TRUE(first.Has("command_when_saved: save")) << first.output;
        const SCorvRun second = home.Run("load save_quicksave\n", Played(SKeyPlay(), 400));
        ASSERT_EQ(second.status, 0) << second.output;
        EXPECT_NE(second.LevelLine("creature combat").find(" dead, "), std::string::npos) << second.output;
        EXPECT_NE(second.LevelLine("mission").find("kills 1 (surroundings 0), damage dealt 100.0"), std::string::npos)
            << second.output;
        EXPECT_FALSE(second.Has(": killed")) << second.output;
        EXPECT_LT(CarriedBox(second).z, kLying) << second.output;
        const SPoint at = Npc(second);
        EXPECT_NEAR(at.x, 9.0f, 0.1f) << second.output;
        EXPECT_NEAR(at.y, 15.0f, 0.1f) << second.output;
    }
    {
        SCOPED_TRACE("saved before its death, loaded after it");
        const SCorvRun run = home.Run("map sample\nsqrun command_when_saved 0.2 save\n"
                                      "sqrun command_later 2.5 load save_quicksave\n",
                                      Played(keys, keys.frame + 250));
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_TRUE(run.Has(": killed")) << run.output;
        ASSERT_TRUE(run.Has("command_later: load save_quicksave")) << run.output;
        EXPECT_NE(run.LevelLine("creature combat").find(" health 100.0 of 100.0, took 0.0"), std::string::npos)
            << run.output;
        EXPECT_NE(run.LevelLine("mission").find("kills 0 (surroundings 0), damage dealt 0.0"), std::string::npos)
            << run.output;
        EXPECT_GT(CarriedBox(run).z, 0.7f) << run.output;
    }
}

// Saved once it has walked to the lift, the creature loads there and stays:
// its walk is over, and the load does not send it off from its start.
TEST(SampleCreatureFightRun, ASaveKeepsWhereItStoodAndItsLoadDoesNotSendItOffAgain)
{
    const SSaveHome home;
    home.WithProfile();
    const SCorvRun first = home.Run("map sample\nsqrun command_when_saved 12 save\n", Played(SKeyPlay(), 750));
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_TRUE(first.Has("command_when_saved: save")) << first.output;
    const SPoint stood = Npc(first);
    ASSERT_GT(std::hypot(stood.x - 9.0f, stood.y - 15.0f), 3.0f) << first.output;
    const SCorvRun second = home.Run("load save_quicksave\n", Played(SKeyPlay(), 450));
    ASSERT_EQ(second.status, 0) << second.output;
    const SPoint at = Npc(second);
    EXPECT_NEAR(at.x, stood.x, 0.3f) << second.output;
    EXPECT_NEAR(at.y, stood.y, 0.3f) << second.output;
}

// A player who stands 4 m from it, out of its reach, draws it on: it
// closes in and strikes.
TEST(SampleCreatureFightRun, APlayerStandingNearItDrawsItOnAndItStrikes)
{
    const SSaveHome home;
    const SCorvRun run =
        home.Run("map sample\nsqrun command_later 0.5 sqrun player_at 9 11 0\n", Played(SKeyPlay(), 400));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.Has("player_at: 9, 11")) << run.output;
    EXPECT_TRUE(run.Has(": closes in on the player")) << run.output;
    int struck = 0;
    ASSERT_EQ(std::sscanf(run.LevelLine("creature combat").c_str(),
                          "creature %*d health 100.0 of 100.0, took 0.0, struck the player %d", &struck),
              1)
        << run.output;
    EXPECT_GE(struck, 1) << run.output;
    EXPECT_NE(run.LevelLine("player health").find("hurt by creature"), std::string::npos) << run.output;
}
