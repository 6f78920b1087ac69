// corv's sample level makes its cutscene actor, stationary gun, attachment
// and wings through its level script (data/scripts/gameplay/levels/
// LevelAnimatedKinds.nut): each a STATIC_ANIMABLE agent whose blend tree
// the factory builds from a table's class. Seen in the script's lines and
// the report's controllers by class:
// - the cutscene's custom animation cuts in at once, the pose refreshed
//   within the call (the lid part open before, shut right after);
// - the manned gun turns its lid by the bindings' view input (the run holds
//   the rotate-left key, so the view turns);
// - the attachment and the wings follow the level's creature once its agent
//   stands: both take its locomotion value as their movement weight, and
//   only the attachment changes its animation set.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

TEST(ProgramAnimatedKindsRun, TheLevelScriptMakesAndDrivesEachKind)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.1"},
                                  {"CORV_AUTO_QUIT_FRAMES", "100"}},
                                         "map sample\n+rotate_left\n");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* kind : {"cutscene", "stationary gun", "attachment", "wings"})
        EXPECT_TRUE(run.Has(std::string("level kinds: ") + kind + " controller: made")) << kind << "\n" << run.output;
    EXPECT_TRUE(run.Has("CCutsceneBlendTreeController 1,")) << run.output;
    EXPECT_TRUE(run.Has("CWingsBlendTreeController 1, CAttachmentBlendTreeController 1, "
                        "CStationaryGunBlendTreeController 1,"))
        << run.output;

    int before = -1, after = -1;
    ASSERT_EQ(std::sscanf(run.After("level kinds: cutscene cut: ").c_str(), "true, lid %d degrees before, %d", &before,
                          &after),
              2)
        << run.output;
    EXPECT_GT(before, 10) << "the lid was opening when the cut came";
    EXPECT_EQ(after, 0) << "the cut shows at once";

    int turned = 0;
    ASSERT_EQ(std::sscanf(run.After("level kinds: gun lid turned ").c_str(), "%d", &turned), 1) << run.output;
    EXPECT_GT(turned, 5) << "the manned gun follows the turning view";

    EXPECT_TRUE(run.Has("level kinds: attachment and wings follow a creature")) << run.output;
    EXPECT_TRUE(run.Has("level kinds: set changes: attachment true, wings false")) << run.output;
    float attachment = -1.0f, wings = -1.0f;
    ASSERT_EQ(std::sscanf(run.After("level kinds: movement weights: ").c_str(), "attachment %f, wings %f", &attachment,
                          &wings),
              2)
        << run.output;
    EXPECT_GT(attachment, 0.0f) << "the creature walks to its goal";
    EXPECT_EQ(attachment, wings);
}
