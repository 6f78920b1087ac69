// The level's agent scripts (data/scripts/gameplay/levels/) run against the
// real agents manager over the world fakes: the system agents and the
// player made from a description through the CAgent natives, bad entries
// printed and skipped, and the level's release taking them away.

#include "ScriptApiFixture.h"
#include "../agents/AgentsFakes.h"
#include "ScriptSourceFile.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agents/AgentTypes.h"
#include "agents/MoveAgent.h"
#include "script/api/ScriptApiState.h"
#include "world/EntityCamera.h"
#include "world/WorldAgent.h"
#include "RecordingPlayerInput.h"

namespace
{
class ScriptApiLevelAgentsTest : public CAgentsWorld, public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_api.GetState().SetAgentsManager(&manager);
        m_api.SetWorld([this] { return world.get(); });
        m_api.GetState().SetPlayerInput(&input);
        // The load's parts as LevelLoad.nut keeps them, and the prints.
        Run("q_Level <- { AfterLoad = [], OnRelease = [] }; q_Printed <- [];"
            "::print <- function(text) { q_Printed.append(text) }");
    }
    void TearDown() override
    {
        // The scripts' agents go with the script API, before the world.
        m_system.reset();
        m_api.GetState().GetScriptAgents().Clear();
        m_api.GetState().SetPlayerInput(nullptr);
        m_api.GetState().SetAgentsManager(nullptr);
    }

    void Load(const std::string& description) { Run("foreach (part in q_Level.AfterLoad) part(" + description + ")"); }
    void Release() { Run("foreach (part in q_Level.OnRelease) part()"); }
    std::vector<std::string> Printed()
    {
        std::vector<std::string> lines;
        const int64_t count = Eval("q_Printed.len()").ToInteger();
        for (int64_t i = 0; i < count; ++i)
            lines.push_back(Eval("q_Printed[" + std::to_string(i) + "]").ToStringConverted().GetText());
        return lines;
    }
    // An agent of the id already in the world, made elsewhere.
    CMoveAgent& TakeId(uint32_t id) { return AddAgent(id, STATIC); }

    CRecordingPlayerInput input;
};
} // namespace

// Each good entry stands at its place as a STATIC agent of its id; an entry
// without an Id or a Position of three numbers, and an id the world has an
// agent of, are printed and skipped; the release takes them out.
TEST_F(ScriptApiLevelAgentsTest, SystemAgentsStandUntilTheLevelGoes)
{
    Run(ScriptSource("gameplay/levels/LevelSystemAgents.nut"));
    TakeId(7);
    Load("{ SystemAgents = [{ Id = 200000, Position = [1.0, 2.0, 3.0] }, { Id = 5 }, { Position = [0, 0, 0] }, 4,"
         " { Id = 6, Position = [0, 0] }, { Id = 7, Position = [0, 0, 0] }, { Id = 200001, Position = [0, 0, 0] }] }");
    const std::vector<std::string> printed = Printed();
    ASSERT_EQ(printed.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(printed[i], "level system agent " + std::to_string(i + 1) +
                                  ": it needs an Id and a Position of three numbers\n");
    EXPECT_EQ(printed[4], "level system agent 5: the world has an agent of id 7 already\n");
    auto* agent = dynamic_cast<CMoveAgent*>(world->GetAgent(200000));
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->GetBehaviorType(), int32_t(STATIC));
    EXPECT_EQ(agent->GetPosition(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(agent->IsMoving());
    EXPECT_EQ(agent->GetEntity(), nullptr);
    EXPECT_NE(world->GetAgent(200001), nullptr);
    EXPECT_EQ(world->GetAgent(7), agents.back().get());
    EXPECT_EQ(world->GetAgentCount(), 3u);

    Release();
    EXPECT_EQ(world->GetAgent(200000), nullptr);
    EXPECT_EQ(world->GetAgent(200001), nullptr);
    EXPECT_EQ(world->GetAgentCount(), 1u);
    // A level without any makes none.
    Load("{}");
    EXPECT_EQ(world->GetAgentCount(), 1u);
}

// The player takes the first free id from 300000 up, stands at the spawn
// point turned by its heading and gets the input; the release hands the
// input to no agent and deletes the player. A malformed spawn point makes
// none.
TEST_F(ScriptApiLevelAgentsTest, ThePlayerSpawnsWithTheInputAndGivesItBack)
{
    Run(ScriptSource("gameplay/levels/LevelPlayer.nut"));
    TakeId(300000);
    Load("{ SpawnPoint = { Position = [-12.0, -16.0, 0.5], Heading = 90.0 } }");
    auto* player = dynamic_cast<CMoveAgent*>(world->GetAgent(300001));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetBehaviorType(), int32_t(PLAYER_CREATURE));
    EXPECT_EQ(player->GetPosition(), Vec3(-12.0f, -16.0f, 0.5f));
    const Quaternion& q = player->GetOrientation();
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(Eval("q_LevelPlayer.Id").ToInteger(), 300001);
    EXPECT_EQ(input.controlled, (std::vector<int32_t>{300001}));

    Release();
    EXPECT_EQ(world->GetAgent(300001), nullptr);
    EXPECT_EQ(Eval("q_LevelPlayer.Id").ToInteger(), 0);
    EXPECT_EQ(input.controlled, (std::vector<int32_t>{300001, 0}));

    for (const char* spawn : {"{ Heading = 0.0 }", "{ Position = [1.0, 2.0] }", "[1.0, 2.0, 3.0]"})
    {
        Run("q_Printed = []");
        Load(std::string("{ SpawnPoint = ") + spawn + " }");
        EXPECT_EQ(Printed(), (std::vector<std::string>{"level spawn point: it needs a Position of three numbers\n"}))
            << spawn;
        EXPECT_EQ(world->GetAgentCount(), 1u) << spawn;
    }
    // A level without a spawn point has no player and says nothing.
    Run("q_Printed = []");
    Load("{}");
    EXPECT_TRUE(Printed().empty());
    EXPECT_EQ(world->GetAgentCount(), 1u);
}

// A probe may hold the camera before any level gives a player (a command
// file's probe line ahead of its "map"): the camera stands where it is held,
// through the level's load too, and goes to the player's eyes when given
// back.
TEST_F(ScriptApiLevelAgentsTest, AHeldCameraStandsWithOrWithoutAPlayer)
{
    world->CreateCamera();
    Run(ScriptSource("gameplay/levels/LevelPlayer.nut"));
    Run("q_LevelPlayer.HeldCamera = { Position = [3.0, 4.0, 5.0], Yaw = 0.0, Pitch = 0.0 }");
    EXPECT_EQ(ErrorOf("q_LevelPlayer.PlaceCamera()"), "");
    EXPECT_EQ(world->GetCamera()->GetPosition(), Vec3(3.0f, 4.0f, 5.0f));

    Load("{ SpawnPoint = { Position = [-12.0, -16.0, 0.5] } }");
    ASSERT_EQ(Eval("q_LevelPlayer.Id").ToInteger(), 300000);
    EXPECT_EQ(world->GetCamera()->GetPosition(), Vec3(3.0f, 4.0f, 5.0f));

    Run("q_LevelPlayer.HeldCamera = null");
    EXPECT_EQ(ErrorOf("q_LevelPlayer.PlaceCamera()"), "");
    const Vec3 eyes = world->GetCamera()->GetPosition();
    EXPECT_NEAR(eyes.x, -12.0f, 1e-4f);
    EXPECT_NEAR(eyes.y, -16.0f, 1e-4f);
    EXPECT_NEAR(eyes.z, 0.5f + 1.6f, 1e-4f);
}
