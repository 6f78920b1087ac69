// The CAgent natives from scripts over the real agents manager with fake
// behaviours: agents by id (present, missing, created but not added),
// Create over known and unknown codes, Add2World and Delete as recorded
// sequences, instances after Delete, the move-result mapping and the null
// and non-finite rules.
#include "ScriptApiFixture.h"

#include "../agents/AgentsFakes.h"
#include "navigation/PathfindData.h"
#include "script/api/ScriptAgentRegistry.h"
#include "world/World.h"

#include <cmath>

namespace
{
// A fake behaviour whose TaskMove answers a set code and whose path data
// ends at a set point.
class CMovingFake : public CFakeBehavior
{
public:
    static inline int32_t code = 0;
    static inline bool withPath = false;
    static inline Vec3 pathEnd;

    CMovingFake(CMoveAgent& agent, int32_t type) : CFakeBehavior(agent, type)
    {
        if (withPath)
            m_data.path.PushBack(pathEnd);
    }
    static std::unique_ptr<CMovementBehavior> Make(CMoveAgent& agent, int32_t type)
    {
        return std::make_unique<CMovingFake>(agent, type);
    }
    int32_t TaskMove(const Vec3& target, uint32_t flags, float arrive, float substitute, int32_t follow) override
    {
        lastTarget = target;
        lastFlags = flags;
        lastArrive = arrive;
        lastSubstitute = substitute;
        lastFollow = follow;
        ++moves;
        return code;
    }
    int32_t TaskCorrectPath(const Vec3& target) override
    {
        ++moves;
        return code;
    }
    PathLib::CPathfindData* GetPathfindData() override { return &m_data; }

    static inline Vec3 lastTarget;
    static inline uint32_t lastFlags = 0;
    static inline float lastArrive = 0.0f;
    static inline float lastSubstitute = 0.0f;
    static inline int32_t lastFollow = 0;
    static inline int moves = 0;

private:
    PathLib::CPathfindData m_data;
};

// Declared in this order so the script API (and the agents its registry
// owns) goes before the manager and the world.
class AgentNatives : public CAgentsFixture, public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_api.GetState().SetAgentsManager(&manager);
        m_api.SetWorld([this] { return world.get(); });
        // The behaviour codes as the game's constants name them.
        Run("::BASE_CREATURE <- " + std::to_string(BASE_CREATURE) + "; ::CREATURE <- " + std::to_string(CREATURE) +
            "; ::CUSTOM <- " + std::to_string(CUSTOM));
        CFakeBehavior::setup.calls = &calls;
        CMovingFake::code = 0;
        CMovingFake::withPath = false;
        CMovingFake::moves = 0;
    }
    bool IsNull(const std::string& expr) { return Eval("CAgent.IsNull(" + expr + ")").ToBool(); }
    int32_t Int(const std::string& expr) { return int32_t(Eval(expr).ToInteger()); }
    float Float(const std::string& expr) { return Eval(expr).ToFloat(); }
    CScriptAgentRegistry& Registry() { return m_api.GetState().GetScriptAgents(); }
};
} // namespace

TEST_F(AgentNatives, AgentsByIdAreFoundOnlyInTheWorld)
{
    Run("::made <- CAgent.Create(7, CREATURE)");
    // Created but not added: the id finds nothing, the instance holds it.
    EXPECT_TRUE(IsNull("CAgent.GetById(7)"));
    EXPECT_FALSE(IsNull("::made"));
    EXPECT_EQ(Int("::made.GetId()"), 7);
    EXPECT_EQ(Int("CAgent.GetBehaviorType(7)"), 0);
    Run("CAgent.Add2World(::made, 1.0, 2.0, 3.0)");
    EXPECT_FALSE(IsNull("CAgent.GetById(7)"));
    EXPECT_EQ(Int("CAgent.GetById(7).GetId()"), 7);
    EXPECT_EQ(Int("CAgent.GetBehaviorType(7)"), int32_t(CREATURE));
    // Missing ids: null, 0, nothing written, false.
    EXPECT_TRUE(IsNull("CAgent.GetById(8)"));
    EXPECT_EQ(Int("CAgent.GetBehaviorType(8)"), 0);
    Run("::out <- {X = 9.0, Y = 9.0, Z = 9.0, W = 9.0}; CAgent.GetPositionFast(8, ::out)");
    EXPECT_EQ(Float("::out.X"), 9.0f);
    EXPECT_FALSE(Eval("CAgent.SetPositionAndOrientationFast(8, {X = 0, Y = 0, Z = 0}, {W = 1, X = 0, Y = 0, Z = 0})")
                     .ToBool());
    // Present ids: the position exchange.
    Run("CAgent.GetPositionFast(7, ::out)");
    EXPECT_EQ(Float("::out.X"), 1.0f);
    EXPECT_EQ(Float("::out.Z"), 3.0f);
    EXPECT_TRUE(Eval("CAgent.SetPositionAndOrientationFast(7, {X = 4.0, Y = 5.0, Z = 6.0}, "
                     "{W = 0.0, X = 0.0, Y = 0.0, Z = 1.0})")
                    .ToBool());
    Run("CAgent.GetOrientationFast(7, ::out)");
    EXPECT_EQ(Float("::out.Z"), 1.0f);
    EXPECT_EQ(Float("::made.GetYaw() != 0.0 ? 1.0 : 0.0"), 1.0f);
    Run("CAgent.GetPositionFast(7, ::out)");
    EXPECT_EQ(Float("::out.Y"), 5.0f);
}

TEST_F(AgentNatives, CreateMakesKnownCodesOnlyAndAllocatesNothingElse)
{
    for (const SBehaviorKindRow& row : kBehaviorKinds)
    {
        const std::string id = std::to_string(100 + row.code);
        EXPECT_FALSE(IsNull("CAgent.Create(" + id + ", " + std::to_string(row.code) + ")")) << row.name;
    }
    const uint32_t made = Registry().GetCount();
    EXPECT_EQ(made, kBehaviorKindCount);
    // BASE_CREATURE and an invented code: null, no agent, no behaviour.
    calls.clear();
    EXPECT_TRUE(IsNull("CAgent.Create(1, BASE_CREATURE)"));
    EXPECT_TRUE(IsNull("CAgent.Create(2, 12345)"));
    EXPECT_EQ(Registry().GetCount(), made);
    EXPECT_TRUE(calls.empty());
}

TEST_F(AgentNatives, AddAndDeleteRunInOrderAndDeletedInstancesAreNull)
{
    Run("::a <- CAgent.Create(3, CUSTOM); ::again <- ::a");
    Run("::e <- CAgent.SetDummyMesh(::a)");
    const int32_t entityId = Int("::e.GetId()");
    ASSERT_NE(world->GetEntity(entityId), nullptr);
    calls.clear();
    Run("CAgent.Add2World(::a, 1.0, 0.0, 0.0)");
    EXPECT_EQ(calls, (std::vector<std::string>{"attach world", "position"}));
    EXPECT_TRUE(Int("CAgent.GetById(3).GetId()") == 3);
    calls.clear();
    Run("CAgent.Delete(::a)");
    EXPECT_EQ(calls, (std::vector<std::string>{"detach world", "destroyed " + std::to_string(CUSTOM)}));
    EXPECT_EQ(world->GetAgent(3), nullptr);
    EXPECT_EQ(world->GetEntity(entityId), nullptr);
    // Every instance of it is null now, also after a new agent takes the id.
    EXPECT_TRUE(IsNull("::a"));
    Run("::b <- CAgent.Create(3, CUSTOM)");
    EXPECT_TRUE(IsNull("::again"));
    EXPECT_FALSE(IsNull("::b"));
    // Natives given a deleted agent do nothing.
    calls.clear();
    Run("CAgent.Delete(::a); CAgent.Add2World(::a, 0, 0, 0); CAgent.TaskIdle(::a); CAgent.SetMass(::a, 2.0)");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Float("CAgent.TaskMove(::a, 0, 0, 0, 1, 1, 0, -1)"), -1.0f);
    EXPECT_FALSE(Eval("CAgent.TaskSteer(::a, {}, 1)").ToBool());
    EXPECT_FALSE(Eval("CAgent.IsLocationSafe(::a, 0, 0, 0)").ToBool());
}

TEST_F(AgentNatives, NonFinitePointsAreRefused)
{
    Run("::a <- CAgent.Create(4, CUSTOM)");
    calls.clear();
    Run("CAgent.Add2World(::a, 0.0 / 0.0, 0, 0)");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(environment.warnings.empty());
    Run("CAgent.Add2World(::a, 0, 0, 0)");
    EXPECT_FALSE(Eval("CAgent.SetPositionAndOrientationFast(4, {X = 1.0 / 0.0, Y = 0, Z = 0}, "
                      "{W = 1, X = 0, Y = 0, Z = 0})")
                     .ToBool());
    Run("::out <- {X = 9.0, Y = 9.0, Z = 9.0}; CAgent.GetPositionFast(4, ::out)");
    EXPECT_EQ(Float("::out.X"), 0.0f);
}

TEST_F(AgentNatives, TaskMoveMapsTheBehavioursCode)
{
    manager.GetFactory().SetMaker(CUSTOM, &CMovingFake::Make);
    CMovingFake::withPath = true;
    CMovingFake::pathEnd = Vec3(3.0f, 4.0f, 0.0f);
    Run("::a <- CAgent.Create(5, CUSTOM)");
    struct SCase
    {
        int32_t code;
        float result;
    };
    // 1 straight: 0; 2 path: target to the path's end (3-D); others: -1.
    for (const SCase& c : {SCase{1, 0.0f}, SCase{2, 5.0f}, SCase{0, -1.0f}, SCase{3, -1.0f}})
    {
        CMovingFake::code = c.code;
        EXPECT_FLOAT_EQ(Float("CAgent.TaskMove(::a, 0.0, 0.0, 0.0, 1.5, 2.5, 6, 9)"), c.result) << c.code;
        EXPECT_FLOAT_EQ(Float("CAgent.TaskCorrectPath(::a, 0.0, 0.0, 0.0)"), c.result) << c.code;
    }
    // The arguments reach the behaviour in its order.
    EXPECT_EQ(CMovingFake::lastFlags, 6u);
    EXPECT_EQ(CMovingFake::lastArrive, 1.5f);
    EXPECT_EQ(CMovingFake::lastSubstitute, 2.5f);
    EXPECT_EQ(CMovingFake::lastFollow, 9);
    // A non-finite target reaches nothing.
    const int before = CMovingFake::moves;
    EXPECT_EQ(Float("CAgent.TaskMove(::a, 1.0 / 0.0, 0.0, 0.0, 1.5, 2.5, 6, 9)"), -1.0f);
    EXPECT_EQ(CMovingFake::moves, before);
}

TEST_F(AgentNatives, SteeringAndPlayerRowsNeedTheirKinds)
{
    Run("::a <- CAgent.Create(6, CUSTOM)");
    // No NPC: no steering, no crouching, and the look-at rows do nothing.
    EXPECT_FALSE(Eval("CAgent.TaskSteer(::a, {}, 1)").ToBool());
    EXPECT_FALSE(Eval("CAgent.IsPlayerCrouching(::a)").ToBool());
    Run("CAgent.TaskNoSteer(::a); CAgent.SetCreatureLookAtTarget(::a, 0, 1, 2, 3);"
        "CAgent.SetLookAtSolverEnabled(::a, 0, true, 4); CAgent.SetPlayerForceCrouchDisabled(::a, true)");
    // Without navigation loaded the occluder rows answer -1 and -1 is
    // removed as nothing.
    EXPECT_EQ(Int("CAgent.CreateOccluder(\"none\", false, 0, 0, 0, 0, 1, 0, 0, 0)"), -1);
    EXPECT_EQ(Int("CAgent.CreateOccluderFromBBox(12345, false, 0)"), -1);
    Run("CAgent.RemoveOccluder(-1)");
}

TEST(AgentNativesWithoutManager, MakeAndFindNothing)
{
    CScriptApi api;
    CScriptSystem system;
    system.AddRegistration(api.GetRegistration());
    ASSERT_TRUE(system.Start());
    ASSERT_TRUE(system.RunString("::r <- [CAgent.IsNull(CAgent.Create(1, CREATURE)), CAgent.IsNull(CAgent.GetById(1)),"
                                 " CAgent.GetBehaviorType(1)]"));
    EXPECT_EQ(api.GetState().GetScriptAgents().GetCount(), 0u);
}
