// The level's stand-in agents of its animated physics systems: one world
// agent per good entry, bad entries and taken ids reported and skipped,
// and the next level taking the old ones out of the world.
#include "ServiceFakes.h"
#include "app/JobManager.h"
#include "program/LevelSystemAgents.h"
#include "program/WorldService.h"
#include "support/RecordingMessageSink.h"
#include "support/ScriptRecorder.h"
#include "support/WorldFakes.h"
#include "world/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace
{
// The members are declared so that the world service, built from the system and the job manager,
// comes after both and is destroyed before them.
class ProgramLevelSystemAgents : public testing::Test
{
protected:
    ProgramLevelSystemAgents()
    {
        // The system gets the world service's address before InitEntry, so that Start in the test
        // finds a world service to work with.
        SSystemServices services = fakes.Record();
        services.world = &worldService;
        system.SetServices(services);
        system.InitEntry(nullptr, "");
    }
    // Shutdown runs in the destructor's body, while the world service the system points to is
    // still alive; the members go only afterwards.
    ~ProgramLevelSystemAgents() override { system.Shutdown(); }

    CScriptObject Agents(const std::string& array)
    {
        // Each call overwrites the same root table slot, so a later list replaces the earlier one
        // in the script.
        EXPECT_TRUE(recorder.Run("::agents <- " + array + ";"));
        return CScriptObject::GetRootTable().GetValue("agents");
    }

    CScriptRecorder recorder;
    ManualCounter counter;
    CSystem system{&counter};
    FakeServices fakes;
    CJobManager jobs;
    CWorldService worldService{system, jobs, SWorldServices()};
    CRecordingMessageSink sink;
};
} // namespace

TEST_F(ProgramLevelSystemAgents, EachEntryStandsInTheWorldUntilTheNextLevel)
{
    system.Start();
    CWorld& world = *worldService.GetWorld();
    CFakeAgent taken{7};
    world.AddAgent(&taken);
    CLevelSystemAgents agents(worldService);
    // Counted from 0, entries 0 and 5 are good. Entry 1 lacks a Position, 2 lacks an Id, 3 is a
    // number and 4 asks for the id already taken: two agents made, four messages.
    EXPECT_EQ(agents.MakeLevelCreatures(world, Agents("[{ Id = 200000, Position = [1.0, 2.0, 3.0] }, { Id = 5 }, "
                                                      "{ Position = [0, 0, 0] }, 4, { Id = 7, Position = [0, 0, 0] }, "
                                                      "{ Id = 200001, Position = [0, 0, 0] }]")),
              2u);
    ASSERT_EQ(sink.lines.size(), 4u);
    EXPECT_THAT(sink.lines[0], HasSubstr("system agent 1: it needs an Id and a Position of three numbers"));
    EXPECT_THAT(sink.lines[2], HasSubstr("system agent 3:"));
    EXPECT_THAT(sink.lines[3], HasSubstr("system agent 4: the world has an agent of id 7 already"));
    IWorldAgent* agent = world.GetAgent(200000);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->GetId(), 200000);
    EXPECT_EQ(agent->GetPosition(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(agent->IsMoving());
    EXPECT_EQ(world.GetAgent(7), &taken);

    // The next level's description replaces them; a level without any
    // leaves none.
    EXPECT_EQ(agents.MakeLevelCreatures(world, Agents("[{ Id = 300000, Position = [0, 0, 0] }]")), 1u);
    EXPECT_EQ(world.GetAgent(200000), nullptr);
    EXPECT_NE(world.GetAgent(300000), nullptr);
    // An empty script object stands for a level without the list: nothing is made, yet the
    // previous level's agent still goes.
    EXPECT_EQ(agents.MakeLevelCreatures(world, CScriptObject()), 0u);
    EXPECT_EQ(world.GetAgent(300000), nullptr);
    EXPECT_EQ(world.GetAgentCount(), 1u);
    // The world holds a pointer to this local agent and outlives the test body, so it is taken out
    // before it goes out of scope.
    world.RemoveAgent(&taken);
}
