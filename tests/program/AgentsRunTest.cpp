// corv runs the sample level's physics triggers, physics system controllers
// and map-object grid through the agents manager, and the level script's
// trigger zone through its registry: seen in the report's "agents:" line.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ProgramAgentsRun, TheSampleLevelRunsThroughTheAgentsManager)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-agents-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "120"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    // The stand-in list no longer names the agents.
    const std::string standIns = run.After("Stand-ins: ");
    EXPECT_EQ(standIns.substr(0, standIns.find('\n')).find("agents,"), std::string::npos) << run.output;

    unsigned agents = 0, creatures = 0, props = 0, moving = 0, registered = 0;
    unsigned zones[4] = {}, triggers = 0, controllers = 0, gridObjects = 0;
    unsigned long long events = 0;
    ASSERT_EQ(std::sscanf(run.After("report: agents: agents ").c_str(),
                          "%u (creatures %u, props %u), moving %u, registered creatures %u, zones default %u moveable %u "
                          "passive %u flyer %u, zone events %llu, physics triggers %u, controllers %u, grid objects %u",
                          &agents, &creatures, &props, &moving, &registered, &zones[0], &zones[1], &zones[2],
                          &zones[3], &events, &triggers, &controllers, &gridObjects),
              13)
        << run.output;
    // The four crates, the level's physics script's breakable box, floating
    // crate and belt's crate, the proxy's crate, and the cracked box and its
    // ruin, are filed as controllers.
    EXPECT_EQ(controllers, 10u) << run.output;
    // The level's physics trigger over the basin.
    EXPECT_EQ(triggers, 1u);
    // The level's zone script made one DEFAULT zone around the probe's goal.
    // The lift's zone is the one MOVEABLE zone; the PASSIVE one lies over
    // the basin's water, the occluder keeping walkers out.
    EXPECT_EQ(zones[0], 1u) << run.output;
    EXPECT_EQ(zones[1], 1u) << run.output;
    EXPECT_EQ(zones[2], 1u);
    // The level's flyer-zone script made the description's five flyer zones.
    EXPECT_EQ(zones[3], 5u) << run.output;
}
