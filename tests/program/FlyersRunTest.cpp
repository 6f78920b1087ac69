// corv builds the sample level's flyer graph from the zones the level's
// flyer-zone script makes before the load's finalisation, and its flyer
// idles inside its group's zones: seen in the report's "flyers:" line. A
// second load releases the level's zones and builds the graph again
// without duplicates.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
struct SFlyersLine
{
    unsigned groups = 0, zones = 0, links = 0, components = 0, outOfZone = 0;
    int searches = 0, task = 0;
    unsigned zoneId = 0;
    float outside = -1.0f;
};

// The last "flyers:" line of the run's report.
bool ReadFlyers(const std::string& output, SFlyersLine& line)
{
    const std::string prefix = "report: agents: flyers: groups ";
    const size_t at = output.rfind(prefix);
    if (at == std::string::npos)
        return false;
    return std::sscanf(output.c_str() + at + prefix.size(),
                       "%u, zones %u, links %u, components %u, searches %d, flyer zone 0x%X task %d outside by %f, "
                       "FlyerOutOfZone %u",
                       &line.groups, &line.zones, &line.links, &line.components, &line.searches, &line.zoneId,
                       &line.task, &line.outside, &line.outOfZone) == 9;
}

SCorvRun RunMaps(const char* name, const std::string& commandsText, const char* frames)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\n" << commandsText;
    SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", frames}},
                           "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    return run;
}
} // namespace

TEST(ProgramFlyersRun, TheSampleFlyerIdlesInsideItsGroupsZones)
{
    const SCorvRun run = RunMaps("corv-flyers-", "map sample\n", "300");
    ASSERT_EQ(run.status, 0) << run.output;
    SFlyersLine line;
    ASSERT_TRUE(ReadFlyers(run.output, line)) << run.output;
    // Two groups: three zones overlapping each other (three crossings) and
    // a pair (one), each crossing listed by both of its zones.
    EXPECT_EQ(line.groups, 2u);
    EXPECT_EQ(line.zones, 5u);
    EXPECT_EQ(line.links, 8u);
    EXPECT_EQ(line.components, 2u);
    // The flyer is a member of a zone of its group, idling, on its patrol
    // route or watching the NPC, inside its zones (an excursion past a wall
    // is turned back within a braking distance).
    EXPECT_EQ(line.zoneId & 0xC0000000u, 0xC0000000u) << run.output;
    EXPECT_TRUE(line.task == 1 || line.task == 4 || line.task == 6 || line.task == 3) << run.output;
    EXPECT_GE(line.outside, 0.0f) << run.output;
    EXPECT_LT(line.outside, 2.0f) << run.output;
    EXPECT_EQ(line.outOfZone, 0u);
    EXPECT_EQ(run.output.find("FlyerOutOfZone\n"), std::string::npos);
}

TEST(ProgramFlyersRun, ASecondLoadRebuildsTheGraphWithoutDuplicates)
{
    const SCorvRun run = RunMaps("corv-flyers2-", "map sample\nmap sample\n", "200");
    ASSERT_EQ(run.status, 0) << run.output;
    SFlyersLine line;
    ASSERT_TRUE(ReadFlyers(run.output, line)) << run.output;
    EXPECT_EQ(line.groups, 2u);
    EXPECT_EQ(line.zones, 5u);
    EXPECT_EQ(line.links, 8u);
    EXPECT_EQ(line.components, 2u);
    EXPECT_GE(line.outside, 0.0f) << run.output;
    EXPECT_LT(line.outside, 2.0f) << run.output;
    EXPECT_EQ(line.outOfZone, 0u);
    // The first level's zones went with it (its trigger zone, its lift's
    // zone and the zone over its water too).
    EXPECT_TRUE(run.Has("zones default 1 moveable 1 passive 1 flyer 5, zone events")) << run.output;
}
