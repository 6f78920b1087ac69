// QPhysic's point queries for agents, CAgent's location and steering rows
// and CSteeringAgent's reachability over the walled navigation level with
// real NPCs: navigating agents are asked, other kinds answer the failure
// point; the wall fails a walk; a difference in z alone still reaches.
#include "ScriptApiFixture.h"

#include "../agents/AgentsFakes.h"
#include "../navigation/PathfindFixtures.h"
#include "agents/NPCMoveBehavior.h"
#include "agents/SteeringAgent.h"
#include "script/api/ScriptApiAgentNatives.h"
#include "world/World.h"

#include <cmath>

namespace
{
// The level, the manager over it and a world; declared before the script
// API so the agents the scripts own go first.
struct CQueryLevel
{
    CQueryLevel()
    {
        SWorldServices services = worlds.Services();
        services.agents = &manager;
        world = std::make_unique<CWorld>(worlds.jobs, worlds.system, services);
        environment.world = world.get();
        PathLib::CNavmesh mesh(&fileSystem, &warnings);
        navtest::WalledLevel().Fill(mesh);
        EXPECT_TRUE(mesh.Write("level.navmesh"));
        EXPECT_TRUE(pathfinder.LoadNavigation("level"));
        pathfinder.FinalizeMapLoad();
    }
    ~CQueryLevel()
    {
        world.reset();
        environment.world = nullptr;
    }

    CWorldFixture worlds;
    CTestEnvironment environment;
    CTempFolder folder;
    CFileSystem fileSystem{folder.Path().string().c_str()};
    navtest::CRecordingWarnings warnings;
    PathLib::CPathfindManager pathfinder{&fileSystem, &warnings};
    CAgentsManager manager{environment, pathfinder};
    std::unique_ptr<CWorld> world;
};

class AgentQueries : public CQueryLevel, public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_api.GetState().SetAgentsManager(&manager);
        m_api.SetWorld([this] { return world.get(); });
        manager.GetFactory().SetMaker(CUSTOM, &CFakeBehavior::Make);
        // An NPC of radius 0.3 at (2, 2), a custom agent beside it.
        Run("::npc <- CAgent.Create(1, " + std::to_string(CREATURE) + "); ::npc.SetRadius(0.3);"
            "CAgent.Add2World(::npc, 2.0, 2.0, 0.0);"
            "::other <- CAgent.Create(2, " + std::to_string(CUSTOM) + "); CAgent.Add2World(::other, 3.0, 3.0, 0.0)");
    }
    Vec3 EvalVec(const std::string& expr)
    {
        Run("::v <- " + expr);
        return Vec3(Eval("::v.X").ToFloat(), Eval("::v.Y").ToFloat(), Eval("::v.Z").ToFloat());
    }
    static bool IsFailure(const Vec3& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }
    CSteeringAgent* Steering(int32_t id)
    {
        return SteeringAgentOf(dynamic_cast<CMoveAgent*>(world->GetAgent(id)));
    }
};
} // namespace

TEST_F(AgentQueries, OnlyNavigatingAgentsAreAsked)
{
    EXPECT_TRUE(Eval("QPhysic.IsOnNavgraph(::npc)").ToBool());
    EXPECT_FALSE(Eval("QPhysic.IsOnNavgraph(::other)").ToBool());
    EXPECT_FALSE(Eval("QPhysic.IsOnNavgraph(CAgent.Null())").ToBool());
    // Every point query: a point for the NPC, the failure point for the
    // custom agent and for a null one.
    const char* queries[] = {
        "GetClosestAccessiblePosition(%s, 6.0, 6.0, 0.0, 30.0)",
        "GetClosestAccessibleRandomizedPosition(%s, 6.0, 6.0, 0.0, 30.0, 1.0, 0.5)",
        "GetRandomAccessiblePointInRange(%s, 5.0, 5.0, 0.0, 4.0, 8.0)",
        "GetRandomAccessiblePointNotVisibleFrom(%s, 13.0, 2.0, 0.0, 1.0, 30.0)",
        "GetAccessiblePointAroundPeremiter(%s, 2, 2.0, 1.0, 10.0)",
    };
    for (const char* query : queries)
        for (const char* who : {"::npc", "::other", "CAgent.Null()"})
        {
            char text[160];
            std::snprintf(text, sizeof text, query, who);
            const Vec3 p = EvalVec(std::string("QPhysic.") + text);
            EXPECT_EQ(IsFailure(p), std::string(who) != "::npc") << text;
        }
    // In range: the acceptor keeps the answer horizontally within the radius.
    for (int i = 0; i < 8; ++i)
    {
        const Vec3 p = EvalVec("QPhysic.GetRandomAccessiblePointInRange(::npc, 5.0, 5.0, 0.0, 3.0, 8.0)");
        if (!IsFailure(p))
        {
            EXPECT_LT((p.x - 5.0f) * (p.x - 5.0f) + (p.y - 5.0f) * (p.y - 5.0f), 9.0f);
        }
    }
    // Around an agent that does not exist: the failure point.
    EXPECT_TRUE(IsFailure(EvalVec("QPhysic.GetAccessiblePointAroundPeremiter(::npc, 99, 2.0, 1.0, 10.0)")));
    // A non-finite target: refused with a warning.
    environment.warnings.clear();
    EXPECT_TRUE(IsFailure(EvalVec("QPhysic.GetClosestAccessiblePosition(::npc, 1.0 / 0.0, 6.0, 0.0, 30.0)")));
    EXPECT_FALSE(environment.warnings.empty());
}

TEST_F(AgentQueries, LocationSafetyUsesTheNpcsRadiusAndOthersZero)
{
    // Open floor is safe for both; a point in the wall's hole is not.
    EXPECT_TRUE(Eval("CAgent.IsLocationSafe(::npc, 5.5, 5.5, 0.0)").ToBool());
    EXPECT_TRUE(Eval("CAgent.IsLocationSafe(::other, 5.5, 5.5, 0.0)").ToBool());
    EXPECT_FALSE(Eval("CAgent.IsLocationSafe(::npc, 10.5, 2.5, 0.0)").ToBool());
    // Beside the wall the NPC's radius reaches into it; radius 0 does not.
    EXPECT_FALSE(Eval("CAgent.IsLocationSafe(::npc, 9.9, 2.5, 0.0)").ToBool());
    EXPECT_TRUE(Eval("CAgent.IsLocationSafe(::other, 9.9, 2.5, 0.0)").ToBool());
}

TEST_F(AgentQueries, TaskSteerReachesTheNpcsSteeringOnly)
{
    CSteeringAgent* steering = Steering(1);
    ASSERT_NE(steering, nullptr);
    EXPECT_TRUE(Eval("CAgent.TaskSteer(::npc, function(a, b) { return null }, 4)").ToBool());
    EXPECT_NE(steering->controlFlags & STEER_SCRIPTED, 0u);
    EXPECT_FALSE(steering->steeringScript.IsNull());
    EXPECT_FALSE(Eval("CAgent.TaskSteer(::other, {}, 4)").ToBool());
    Run("CAgent.TaskNoSteer(::npc)");
    EXPECT_EQ(steering->controlFlags & STEER_SCRIPTED, 0u);
    EXPECT_TRUE(steering->steeringScript.IsNull());
}

TEST_F(AgentQueries, TaskMoveAnswersForARealPath)
{
    // Round the wall: a path whose end is the target itself (distance 0),
    // or a straight run (0 too); an island across the cut cannot be reached.
    EXPECT_FLOAT_EQ(Eval("CAgent.TaskMove(::npc, 12.5, 2.5, 0.0, 0.2, 0.0, 0, -1)").ToFloat(), 0.0f);
    EXPECT_EQ(Eval("CAgent.TaskMove(::npc, 20.5, 5.5, 0.0, 0.2, 0.0, 0, -1)").ToFloat(), -1.0f);
}

TEST_F(AgentQueries, CheckTargetReachableMeasuresInThePlane)
{
    CSteeringAgent* steering = Steering(1);
    ASSERT_NE(steering, nullptr);
    struct SCase
    {
        Vec3 target;
        float limit;
        float expected;
    };
    const SCase cases[] = {
        {Vec3(6.0f, 6.0f, 0.0f), -1.0f, 0.0f},   // reached exactly
        {Vec3(6.0f, 6.0f, 0.75f), -1.0f, 0.0f},  // a difference in z alone still reaches
        {Vec3(20.0f, 5.0f, 0.0f), -1.0f, -1.0f}, // across the cut: the walk fails
    };
    for (const SCase& c : cases)
        EXPECT_FLOAT_EQ(SteeringCheckTargetReachable(steering, c.target.x, c.target.y, c.target.z, c.limit), c.expected)
            << c.target.x << " " << c.target.z;
    EXPECT_EQ(SteeringCheckTargetReachable(steering, std::nanf(""), 0.0f, 0.0f, -1.0f), -1.0f);
    EXPECT_EQ(SteeringCheckTargetReachable(nullptr, 6.0f, 6.0f, 0.0f, -1.0f), -1.0f);
    // The NPC's steering agent goes with the agent.
    Run("CAgent.Delete(::npc)");
    EXPECT_EQ(Steering(1), nullptr);
}

TEST_F(AgentQueries, PlayerRowsNeedAPlayer)
{
    Run("::player <- CAgent.Create(3, " + std::to_string(PLAYER_CREATURE) + "); CAgent.Add2World(::player, 5.0, 5.0, 0.0)");
    ASSERT_FALSE(Eval("CAgent.IsNull(::player)").ToBool());
    // A player is no navigating agent: radius 0 beside the wall, no point
    // queries, no steering.
    EXPECT_TRUE(Eval("CAgent.IsLocationSafe(::player, 9.9, 2.5, 0.0)").ToBool());
    EXPECT_FALSE(Eval("QPhysic.IsOnNavgraph(::player)").ToBool());
    EXPECT_FALSE(Eval("CAgent.TaskSteer(::player, {}, 1)").ToBool());
    EXPECT_FALSE(Eval("CAgent.IsPlayerCrouching(::player)").ToBool());
    // The tweaks reach players (without a physics character here: nothing
    // to change) and do nothing for other kinds or no agent.
    for (const char* who : {"::player", "::npc", "CAgent.Null()"})
        Run(std::string("CAgent.SetPlayerInertiaDamping(") + who + ", 0.5); CAgent.SetPlayerForceSmallCapsule(" + who +
            ", true); CAgent.SetPlayerMaxMovementSpeedWhenJump(" + who + ", 0.5); CAgent.SetRotationSpeedMultiplier(" +
            who + ", 2.0)");
    EXPECT_FALSE(Eval("CAgent.IsPlayerCrouching(::npc)").ToBool());
}
