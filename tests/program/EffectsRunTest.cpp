// corv's effect renderers: made at start-up, the sample level's basin
// registered with the water generator, its rain map loaded from the level's
// file and a rain-map emitter raining over it,
// the level's fountain drawn through the particle renderer every frame and
// bouncing on the floor, and all of it released at the end.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ProgramEffectsRun, EmittersRainFountainAndBounceThroughTheParticleRenderer)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-effects-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "60"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned keys = 0, records = 0, sprites = 0;
    ASSERT_EQ(std::sscanf(run.After("report: effects: particle renderer initialised yes, ").c_str(),
                          "shader keys %u, sprite records %u, sprites drawn %u", &keys, &records, &sprites),
              3)
        << run.output;
    EXPECT_EQ(keys, 512u);
    // The fountain, in the start camera's view, is drawn every frame once
    // the level is in (the rain over the basin is not in view).
    EXPECT_GT(records, 30u);
    EXPECT_GT(sprites, records);
    EXPECT_TRUE(run.Has("report: effects: particle lights initialised yes")) << run.output;
    // The level's rain script switched the map on over the basin (the box
    // the level gives it, whole within the level's geometry) and loaded the
    // shipped ".rainmap" (two points a metre over its 9 x 9 m); its emitter
    // places every drop through the map, and the script asked once whether
    // the camera stands in the rain (outside the map: it does).
    EXPECT_TRUE(run.Has("report: effects: rain map used yes, enabled yes, grid 19x19 from "
                        "\"data/levels/sample/sample.rainmap\", box (5.50, -10.50, 0.30) to (14.50, -1.50, 2.90) "
                        "in the geometry's (-20."))
        << run.output;
    EXPECT_FALSE(run.Has("Rain map ")) << "no refusal\n" << run.output;
    unsigned drops = 0;
    unsigned long long asked = 0, placed = 0, rainAsked = 0, rainYes = 0;
    ASSERT_EQ(std::sscanf(run.After("report: effects: rain emitters 1 (paused 0), ").c_str(),
                          "rain drops %u; rain map queries: drops asked %llu, placed %llu, in the rain asked %llu, "
                          "answered yes %llu",
                          &drops, &asked, &placed, &rainAsked, &rainYes),
              5)
        << run.output;
    EXPECT_GT(drops, 0u);
    EXPECT_LE(drops, 256u);
    EXPECT_GE(placed, drops);
    EXPECT_EQ(asked, placed) << "over the basin every drop has room to fall";
    EXPECT_EQ(rainAsked, 1u);
    EXPECT_EQ(rainYes, 1u);
    // The level's script switches the water surface on at its basin's top:
    // the level's water mesh loads and both passes of its chunk (the
    // screen-space water's normals and compose) are drawn every frame
    // after the load.
    EXPECT_TRUE(run.Has("report: effects: water areas 1, water surface on")) << run.output;
    unsigned surfaceRecords = 0, surfaceFrames = 0;
    ASSERT_EQ(std::sscanf(run.After("report: effects: water surface mesh loaded, ").c_str(),
                          "surface records %u in %u frames", &surfaceRecords, &surfaceFrames),
              2)
        << run.output;
    EXPECT_GT(surfaceFrames, 30u);
    EXPECT_EQ(surfaceRecords, 2 * surfaceFrames);
    // Every particle_sprites key is in the shader cache.
    EXPECT_FALSE(run.Has("particle_sprites")) << run.output;
    // The level's fountain, its tuft emitter and the rain: three emitters
    // spawning, ageing and removing their particles every frame.
    unsigned emitters = 0, particles = 0, emitterRecords = 0;
    unsigned long long spawned = 0, died = 0, collisions = 0;
    ASSERT_EQ(std::sscanf(run.After("report: effects: particle emitters ").c_str(),
                          "%u, particles %u, spawned %llu, died %llu, emitter records %u, collisions %llu", &emitters,
                          &particles, &spawned, &died, &emitterRecords, &collisions),
              6)
        << run.output;
    EXPECT_EQ(emitters, 3u);
    EXPECT_GT(particles, drops);
    EXPECT_LE(particles, 64u + 12u + drops);
    // 30 a second for about a second: the first have lived out their 1 to
    // 1.5 seconds only near the end.
    EXPECT_GT(spawned, 20u + drops);
    EXPECT_EQ(spawned, died + particles);
    // The fountain's drops fall back onto the floor and bounce, through
    // rays into the physics world.
    EXPECT_GT(collisions, 0u) << run.output;
    unsigned long long rays = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: particle rays ").c_str(), "%llu", &rays), 1) << run.output;
    EXPECT_GT(rays, 0u);
}
