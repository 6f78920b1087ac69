// The saved animation state in the running program: after "map sample"
// the report saves the sample creature's state into a "bindata" image in
// memory, reads it back, loads it into the same skeleton and saves again:
// the bytes come back equal, the creature's look-at block included.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

TEST(ProgramAnimationStateRun, TheSampleCreaturesStateRoundTripsThroughABindataImage)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-anim-state-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "map sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "120"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    int agent = -1;
    unsigned entry = 0, state = 0, lookAt = 0;
    char loaded[8] = {}, equal[8] = {};
    ASSERT_EQ(std::sscanf(run.After("report: animation: state round trip of agent ").c_str(),
                          "%d: \"bindata\" entry %u bytes, state %u bytes, loaded %7[a-z], bytes equal %7[a-z], "
                          "look-at block %u bytes",
                          &agent, &entry, &state, loaded, equal, &lookAt),
              6)
        << run.output;
    EXPECT_GE(agent, 0);
    // The header (version, counts, one entry, data length), the state and
    // the data hash.
    EXPECT_EQ(entry, 2u + 2u + 2u + 16u + 4u + state + 4u);
    EXPECT_GT(state, 100u);
    EXPECT_STREQ(loaded, "yes");
    EXPECT_STREQ(equal, "yes");
    // The creature's own block (one look-at chain) leads its state.
    EXPECT_EQ(lookAt, 40u);
}
