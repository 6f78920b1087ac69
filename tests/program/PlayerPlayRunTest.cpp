// The sample level played in the first person: "map sample" under a fixed
// frame step, with keys and mouse motion played at their frames
// (CORV_PLAY_INPUT): forward for a second, the mouse turned right by 900
// units (90 degrees at the default sensitivity), a jump, a shot, a reload
// (on a key the commands bind). The report shows the player walked north
// by the player speed's worth, turned to face east, rose off the floor and
// stood again, that the camera is at its eyes, that the shot played the
// fire animation and hit the level, that the player controller animated
// the first-person body through the player tree: standing, walking and
// running with the movement, crouching while a script holds the crouch
// button, and firing; and that the weapon in its hand, animated by the
// weapon kind's controller, fired and reloaded with the arms.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
struct SPlay
{
    float x = 0, y = 0, z = 0, speed = 0;
    char supported[8] = {};
    unsigned landings = 0;
    float yaw = 0, pitch = 0, eye = 0, offset = 0, highest = 0;
    int shots = 0, decals = 0, pushes = 0, fires = 0;
};

bool Read(const SCorvRun& run, SPlay& play)
{
    char controlled[8] = {};
    return std::sscanf(run.After("report: agents: player: ").c_str(),
                       "position (%f, %f, %f), speed %f m/s, supported %7[a-z], landings %u, controlled %7[a-z]",
                       &play.x, &play.y, &play.z, &play.speed, play.supported, &play.landings, controlled) == 7 &&
           std::sscanf(run.After("report: agents: player view: ").c_str(),
                       "yaw %f, pitch %f degrees, camera %f m above the feet %f m away, highest %f m; shots %d, "
                       "decals %d, crates pushed %d, fire animations %d",
                       &play.yaw, &play.pitch, &play.eye, &play.offset, &play.highest, &play.shots, &play.decals,
                       &play.pushes, &play.fires) == 9;
}

// Frames count from the main menu, 0.02 s each; the level stands by then.
constexpr const char* kPlayerInput = "10 key w down; 60 key w up;"
                                     " 70 mouse 300 0; 71 mouse 300 0; 72 mouse 300 0;"
                                     " 90 key space down; 96 key space up;"
                                     " 150 key mouse_left down; 153 key mouse_left up;"
                                     " 170 key r down; 172 key r up";
// A script crouches the player for a moment after the shot (game time runs
// from the level's start, a few frames after the menu's).
constexpr const char* kCrouch = "sqrun button_later 3.2 11 1\nsqrun button_later 3.5 11 0\n";
} // namespace

TEST(PlayerPlayRun, WalksTurnsJumpsAndFiresInTheFirstPerson)
{
    const SCorvRun run = RunCorvCommands(
        {{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_FIXED_FRAME", "0.02"},
         {"CORV_AUTO_QUIT_FRAMES", "200"}, {"CORV_PLAY_INPUT", kPlayerInput}},
        "bind r +weapon_reload\nmap sample\n" + std::string(kCrouch));
    ASSERT_EQ(run.status, 0) << run.output;
    SPlay play;
    ASSERT_TRUE(Read(run, play)) << run.output;

    // From the spawn point (2, -17) heading 10 degrees east of north: a
    // second of walking at up to 6.6 m/s (the move input ramps up over an
    // eighth of a second and down over a quarter).
    const float dx = play.x - 2.0f, dy = play.y + 17.0f;
    const float walked = std::sqrt(dx * dx + dy * dy);
    EXPECT_GT(walked, 5.5f) << run.output;
    EXPECT_LT(walked, 7.5f) << run.output;
    EXPECT_GT(dy, 5.0f) << run.output;
    // Turned right by 90 degrees: from 10 to 100 (yaw clockwise from north).
    EXPECT_NEAR(play.yaw, 100.0f, 3.0f) << run.output;
    EXPECT_NEAR(play.pitch, 0.0f, 0.5f);
    // Jumped and came down again onto the floor.
    EXPECT_GT(play.highest, 0.3f) << run.output;
    EXPECT_GE(play.landings, 1u) << run.output;
    EXPECT_STREQ(play.supported, "yes");
    EXPECT_NEAR(play.z, 0.0f, 0.1f);
    // The camera is the player's eyes.
    EXPECT_NEAR(play.eye, 1.6f, 0.05f) << run.output;
    EXPECT_LT(play.offset, 0.05f) << run.output;
    // One shot, its fire animation, and what it hit marked.
    EXPECT_EQ(play.shots, 1) << run.output;
    EXPECT_EQ(play.fires, 1) << run.output;
    EXPECT_GE(play.decals + play.pushes, 1) << run.output;
    EXPECT_TRUE(run.Has("level player: shot 1 hits entity")) << run.output;
    // The body's states, in the order first reached: the move input ramps
    // the gait from standing through walking to running, the crouch comes
    // after the shot.
    EXPECT_TRUE(run.Has("button_later: 11 1")) << run.output;
    EXPECT_TRUE(run.Has("report: agents: player body: controller player, weapon Rifle, states reached idle walk run "))
        << run.output;
    const std::string reached = run.After("states reached ");
    EXPECT_NE(reached.find("fire"), std::string::npos) << run.output;
    EXPECT_NE(reached.find("crouch"), std::string::npos) << run.output;
    EXPECT_LT(reached.find("fire"), reached.find("crouch")) << run.output;
    // The weapon's own tree played the one shot and the reload with the
    // arms, hanging on the hand.
    EXPECT_TRUE(run.Has("report: agents: player weapon: controller weapon, on the hand yes, its tree played fire 1 "
                        "times and reload 1 times"))
        << run.output;
}

TEST(PlayerPlayRun, AMalformedInputListIsRefusedOnceAndNothingPlays)
{
    const SCorvRun run =
        RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "30"},
                         {"CORV_PLAY_INPUT", "10 key w down; 12 key nokey down"}},
                        "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("CORV_PLAY_INPUT is not used: the event \"12 key nokey down\"")) << run.output;
    SPlay play;
    ASSERT_TRUE(Read(run, play)) << run.output;
    EXPECT_NEAR(play.x, 2.0f, 0.05f);
    EXPECT_NEAR(play.y, -17.0f, 0.05f);
}

// The pause menu's "Back to game" gives the game back: the page goes, the
// stack is empty, and the player walks on the keys played after it.
TEST(PlayerPlayRun, ThePauseMenusBackToGameRowGivesTheGameBack)
{
    // The focus starts on the save row; down past the disabled load row,
    // restart, options and return to the last row.
    constexpr const char* kInput = "10 key escape down; 11 key escape up;"
                                   " 40 key arrow_down down; 41 key arrow_down up; 43 key arrow_down down;"
                                   " 44 key arrow_down up; 46 key arrow_down down; 47 key arrow_down up;"
                                   " 49 key arrow_down down; 50 key arrow_down up; 60 key enter down;"
                                   " 61 key enter up; 90 key w down; 140 key w up";
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "170"}, {"CORV_PLAY_INPUT", kInput}},
                                         "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "), "main, ingame") << run.output;
    EXPECT_EQ(run.After("report: menus: stack: "), "[]") << run.output;
    EXPECT_EQ(run.After("report: menus: open page: "), "none") << run.output;
    SPlay play;
    ASSERT_TRUE(Read(run, play)) << run.output;
    // A second of walking north from the spawn point (2, -17).
    EXPECT_GT(play.y + 17.0f, 4.0f) << run.output;
}
