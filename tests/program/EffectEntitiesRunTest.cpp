// corv draws the sample level's lightning and flare entities: the bolts
// between the two posts add their quads and draw records every frame, and
// the flare over the floor adds its flare source and its beam; both shared
// buffers are made at start-up.
#include <gtest/gtest.h>

#include "CorvRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

TEST(ProgramEffectEntitiesRun, MapSampleDrawsItsLightningAndFlare)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-effect-entities-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    constexpr unsigned kFrames = 30;
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", std::to_string(kFrames)}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;

    unsigned lightnings = 0, active = 0, bolts = 0;
    unsigned long long drawn = 0, records = 0;
    char buffer[16] = {};
    ASSERT_EQ(std::sscanf(run.After("report: entities: lightnings ").c_str(),
                          "%u (active %u), bolts %u; bolts drawn %llu, lightning records %llu, buffer %15s",
                          &lightnings, &active, &bolts, &drawn, &records, buffer),
              6)
        << run.output;
    EXPECT_EQ(lightnings, 1u);
    EXPECT_EQ(active, 1u);
    // With the two of the hazard's arc, which waits to strike.
    EXPECT_EQ(bolts, 4u);
    EXPECT_STREQ(buffer, "made");
    // The level loads within the first frames; from then on both bolts
    // (always visible) draw every frame, one or two records each.
    EXPECT_GE(drawn, 2ull * (kFrames - 10)) << run.output;
    EXPECT_GE(records, drawn);
    EXPECT_LE(records, 2 * drawn);

    unsigned flares = 0, shown = 0, flickering = 0;
    unsigned long long sources = 0, vertices = 0, beams = 0;
    ASSERT_EQ(std::sscanf(run.After("report: entities: flares ").c_str(),
                          "%u (shown %u, flickering %u); flare sources %llu (vertices %llu), beams drawn %llu, "
                          "buffer %15s",
                          &flares, &shown, &flickering, &sources, &vertices, &beams, buffer),
              7)
        << run.output;
    EXPECT_EQ(flares, 1u);
    // With the glow over the exit's gate.
    EXPECT_EQ(shown, 2u);
    EXPECT_EQ(flickering, 1u) << "its flicker runs in the world's post-tick jobs";
    EXPECT_STREQ(buffer, "made");
    EXPECT_GE(sources, kFrames - 10ull) << "the flare in view adds a source every frame";
    EXPECT_EQ(vertices, 8 * sources) << "with its occlusion test: eight vertices a source";
    EXPECT_EQ(beams, sources) << "its beam is drawn with it";

    EXPECT_NE(run.output.find("lightning 2"), std::string::npos) << "the world lists the kind";
}
