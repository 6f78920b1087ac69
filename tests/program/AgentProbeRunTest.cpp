// "map sample" with "sqrun agent_probe" run twice around a second load: the
// probe's agents' live views, voice lines and sight tests, a crate it hands
// to one of them, and the first run's agents gone with the level they were
// made on.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

TEST(ProgramAgentProbe, ViewsVoiceSightAndOwnersOnTheSampleLevel)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                         "map sample\nsqrun agent_probe\nmap sample\nsqrun agent_probe\n");
    ASSERT_EQ(run.status, 0) << run.output;

    // The views read the agent as it is and move it (the probe's start is
    // (2, 1, 0)).
    EXPECT_TRUE(run.Has("agent_probe: position view (2.00, 1.00, 0.00)")) << run.output;
    EXPECT_TRUE(run.Has("agent_probe: position view after a move by id (2.00, 1.00, 0.50)")) << run.output;
    EXPECT_TRUE(run.Has("agent_probe: agent after a write through the view (2.00, 1.00, 0.00)")) << run.output;
    EXPECT_TRUE(run.Has("agent_probe: orientation view W 1")) << run.output;
    // The voice line in the probe's sound set plays; one no bank has gives 0.
    EXPECT_TRUE(run.Has("agent_probe: voice line level/probe/hello")) << run.output;
    EXPECT_TRUE(run.Has("agent_probe: voice line plays true")) << run.output;
    EXPECT_TRUE(run.Has("agent_probe: line no bank has 0")) << run.output;
    // The landing's wall blocks the sight; the open floor does not.
    EXPECT_TRUE(run.Has("agent_probe: sight through the wall false")) << run.output;
    EXPECT_TRUE(run.Has("agent_probe: sight in the open true")) << run.output;
    // The crate handed to the start agent names it when hit.
    EXPECT_TRUE(run.Has("agent_probe: ray onto the owned crate names 0x7FFF0101")) << run.output;
    // Its view then raises (the VM names the member it could not read).
    EXPECT_TRUE(run.Has("agent_probe: reading the view after the delete raises the index 'X' does not exist"))
        << run.output;
    // The second load ended the first level before its physics steps: the
    // first run's agents are gone with it (with whatever agents the level's
    // own scripts made), and the report counts them apart from the second
    // run's delete; every agent made is accounted for.
    EXPECT_TRUE(run.Has("agent_probe: agents kept by the run before, null now 3 of 3")) << run.output;
    unsigned made = 0, deleted = 0, held = 0, cleared = 0;
    ASSERT_EQ(std::sscanf(run.After("report: script: agent natives: agents made ").c_str(), "%u, deleted %u, held %u",
                          &made, &deleted, &held),
              3)
        << run.output;
    ASSERT_EQ(std::sscanf(run.After("report: script: agent natives: cleared with their level ").c_str(), "%u",
                          &cleared),
              1)
        << run.output;
    EXPECT_GE(made, 6u);
    EXPECT_GE(deleted, 1u);
    EXPECT_GE(cleared, 3u);
    EXPECT_GE(held, 2u);
    EXPECT_EQ(made, deleted + cleared + held);
}
