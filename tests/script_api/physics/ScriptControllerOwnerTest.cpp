// The agent rows of the physics classes: a script controller handed to an
// agent (CPhysicsSystemController.SetOwner) and a ray's hit naming that
// agent (CPhysicsContactInfo.AgentHit), over the controller fixture's box
// and an agents manager with fake behaviours.
#include "script_api/physics/ScriptPhysicsFixture.h"

#include "agents/AgentsFakes.h"
#include "physics/controller/PhysicsSystemController.h"
#include "script/binding/ClassType.h"
#include "world/World.h"

#include <string>

namespace
{
class ScriptControllerOwner : public ScriptPhysicsTest
{
protected:
    void SetUp() override
    {
        ScriptPhysicsTest::SetUp();
        environment.world = &GameWorld();
        for (const SBehaviorKindRow& row : kBehaviorKinds)
            agents.GetFactory().SetMaker(row.code, &CFakeBehavior::Make);
        CFakeBehavior::setup = SFakeBehaviorSetup();
        api->GetState().SetAgentsManager(&agents);
        Run("::CUSTOM <- " + std::to_string(CUSTOM));
    }
    void TearDown() override
    {
        // The scripts' agents and controllers go before the manager.
        scripts.reset();
        api.reset();
        ScriptPhysicsTest::TearDown();
    }
    // The controller the registry lists under the id, or null.
    IPhysicsSystemController* Registered(int32_t id)
    {
        for (const auto& item : *GameWorld().GetServices().agents->GetPhysicsSystemControllers())
            if (item.id == id)
                return item.value;
        return nullptr;
    }

    CTestEnvironment environment;
    PathLib::CPathfindManager pathfinder;
    CAgentsManager agents{environment, pathfinder};
};
} // namespace

TEST_F(ScriptControllerOwner, SetOwnerRekeysTheControllerAndItsHitsNameTheAgent)
{
    ScriptBox();
    Run("q_A <- CAgent.Create(55, CUSTOM); CAgent.Add2World(q_A, 10.0, 10.0, 0.0)");
    IPhysicsSystemController* controller = Registered(77);
    ASSERT_NE(controller, nullptr);
    // The hit on the box names no agent while the controller is the
    // level's (no agent has its id).
    Run("q_H <- QPhysic.Trace(0.0, 0.0, 10.0, 0.0, 0.0, -10.0, -1, false)");
    ASSERT_TRUE(B("q_H.Hit"));
    EXPECT_TRUE(B("CAgent.IsNull(CPhysicsContactInfo.AgentHit(q_H))"));

    Run("q_C.SetOwner(q_A)");
    // One registry item, under the agent's id; every entity carries it.
    EXPECT_EQ(Registered(77), nullptr);
    EXPECT_EQ(Registered(55), controller);
    const int64_t entities = I("q_C.GetEntitiesCount()");
    for (int64_t i = 0; i < entities; ++i)
        EXPECT_EQ(I("q_C.GetEntity(" + std::to_string(i) + ").GetAgent()"), 55) << i;
    Run("q_H = QPhysic.Trace(0.0, 0.0, 10.0, 0.0, 0.0, -10.0, -1, false)");
    EXPECT_EQ(I("CPhysicsContactInfo.OIDHit(q_H)"), 55);
    EXPECT_EQ(I("CPhysicsContactInfo.AgentHit(q_H).GetId()"), 55);

    // The marked argument: null, another class or a deleted agent raise,
    // the controller keeps its owner.
    Run("q_Gone <- CAgent.Create(56, CUSTOM); CAgent.Delete(q_Gone)");
    for (const char* argument : {"null", "CAgent.Null()", "CPPVec()", "q_Gone"})
        EXPECT_EQ(ErrorOf(std::string("q_C.SetOwner(") + argument + ")"), SqPlus::kInstanceTypeError) << argument;
    EXPECT_EQ(Registered(55), controller);
    // With its agent deleted the hit names none again.
    Run("CAgent.Delete(q_A)");
    EXPECT_TRUE(B("CAgent.IsNull(CPhysicsContactInfo.AgentHit(q_H))"));
}
