// CAgent's live position and orientation views, voice lines and sight test,
// the agent rows of CPhysicsSystemController and CPhysicsContactInfo, and
// the scripts' agents going with their level, from scripts over the real
// agents manager with fake behaviours and the test environment's sound and
// rays.
#include "ScriptApiFixture.h"

#include "../agents/AgentsFakes.h"
#include "script/api/ScriptAgentRegistry.h"
#include "script/api/ScriptApiAgentNatives.h"
#include "script/binding/SqPlusCore.h"
#include "world/World.h"

namespace
{
class AgentRows : public CAgentsFixture, public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_api.GetState().SetAgentsManager(&manager);
        m_api.SetWorld([this] { return world.get(); });
        Run("::CUSTOM <- " + std::to_string(CUSTOM));
        CFakeBehavior::setup.calls = &calls;
    }
    float Float(const std::string& expr) { return Eval(expr).ToFloat(); }
    bool Bool(const std::string& expr) { return Eval(expr).ToBool(); }
    std::string Text(const std::string& expr) { return Eval(expr).ToStringConverted().GetText(); }
    CMoveAgent* Agent(int32_t id) { return dynamic_cast<CMoveAgent*>(world->GetAgent(id)); }
};
} // namespace

TEST_F(AgentRows, PositionAndOrientationViewsFollowTheAgentAndMoveIt)
{
    Run("::a <- CAgent.Create(11, CUSTOM); CAgent.Add2World(::a, 1.0, 2.0, 3.0);"
        "::p <- ::a.GetPosition(); ::q <- ::a.GetOrientation()");
    EXPECT_TRUE(Bool("::p instanceof CPPVec"));
    EXPECT_TRUE(Bool("::q instanceof CPPQuat"));
    EXPECT_EQ(Float("::p.Y"), 2.0f);
    EXPECT_EQ(Float("::q.W"), 1.0f);
    // The agent moves: the views read where it is now.
    Agent(11)->SetPosition(Vec3(4.0f, 5.0f, 6.0f));
    Agent(11)->SetOrientation(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(Float("::p.X"), 4.0f);
    EXPECT_EQ(Float("::q.Z"), 1.0f);
    // Writes through a view move the agent as its setter does (the
    // behaviour is told).
    calls.clear();
    Run("::p.Z = 9.5");
    EXPECT_EQ(Agent(11)->GetPosition().z, 9.5f);
    EXPECT_EQ(Agent(11)->GetPosition().x, 4.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"position"}));
    Run("::q.W = 1.0; ::q.Z = 0.0");
    EXPECT_EQ(Agent(11)->GetOrientation().w, 1.0f);
    EXPECT_EQ(Agent(11)->GetOrientation().z, 0.0f);
    // A non-finite write is refused with a warning; the agent stays.
    environment.warnings.clear();
    Run("::p.X = 1.0 / 0.0");
    EXPECT_EQ(Agent(11)->GetPosition().x, 4.0f);
    EXPECT_FALSE(environment.warnings.empty());
    // Natives taking a vector read the live value; copies are copies.
    Run("::copy <- ::CPPVec(::p)");
    Agent(11)->SetPosition(Vec3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(Float("::p.X"), 7.0f);
    EXPECT_EQ(Float("::copy.X"), 4.0f);
    Run("::out <- {X = 0.0, Y = 0.0, Z = 0.0}; CAgent.GetPositionFast(11, ::out)");
    EXPECT_EQ(Float("::out.X"), 7.0f);
    // A view cannot be made from its class.
    EXPECT_NE(ErrorOf("::p.getclass()()"), "");
}

TEST_F(AgentRows, ViewsOfAGoneAgentAreNullEvenWhenItsIdIsReused)
{
    Run("::a <- CAgent.Create(12, CUSTOM); CAgent.Add2World(::a, 1.0, 2.0, 3.0);"
        "::p <- ::a.GetPosition(); ::q <- ::a.GetOrientation()");
    Run("CAgent.Delete(::a)");
    Run("::b <- CAgent.Create(12, CUSTOM); CAgent.Add2World(::b, 5.0, 5.0, 5.0)");
    // Their members raise (the VM reports a failing member read or write
    // as a missing index).
    EXPECT_NE(ErrorOf("::p.X"), "");
    EXPECT_NE(ErrorOf("::q.W = 2.0"), "");
    EXPECT_EQ(Agent(12)->GetPosition().x, 5.0f);
    // Copied from, a stale view gives a zero vector.
    EXPECT_EQ(Float("::CPPVec(::p).X"), 0.0f);
    // The getters need a live agent.
    EXPECT_EQ(ErrorOf("::a.GetPosition()"), SqPlus::kInstanceTypeError);
    EXPECT_EQ(ErrorOf("CAgent.GetPosition.call(CAgent.Null())"), SqPlus::kInstanceTypeError);
}

TEST_F(AgentRows, ViewsOfAgentsMadeElsewhereFollowTheWorld)
{
    std::unique_ptr<CMoveAgent> agent = CMoveAgent::Create(manager, 21, CUSTOM);
    agent->AddToWorld(*world);
    agent->SetPosition(Vec3(3.0f, 0.0f, 0.0f));
    Run("::p <- CAgent.GetById(21).GetPosition()");
    EXPECT_EQ(Float("::p.X"), 3.0f);
    agent->RemoveFromWorld(*world);
    EXPECT_NE(ErrorOf("::p.X"), "");
    agent->AddToWorld(*world);
    EXPECT_EQ(Float("::p.X"), 3.0f);
    agent.reset();
    EXPECT_NE(ErrorOf("::p.X"), "");
}

TEST_F(AgentRows, VoiceLinesReachTheVoicePlayer)
{
    Run("::a <- CAgent.Create(13, CUSTOM); CAgent.Add2World(::a, 1.0, 2.0, 3.0)");
    struct SCase
    {
        const char* soundSet;
        const char* line;
        const char* event;
    };
    // The second element becomes the sound set; "VO/" lines and short
    // names keep theirs.
    const SCase cases[] = {
        {"", "voice/generic/hello", "voice/generic/hello"},
        {"guard", "voice/generic/hello", "voice/guard/hello"},
        {"guard", "VO/generic/hello", "VO/generic/hello"},
        {"guard", "voice/hello", "voice/hello"},
    };
    for (const SCase& c : cases)
    {
        Run(std::string("::a.SetSoundSet(\"") + c.soundSet + "\")");
        EXPECT_EQ(Text(std::string("::a.GetVOSoundName(\"") + c.line + "\")"), c.event) << c.line;
    }
    // PlayVO plays the line at the agent from the start and answers the
    // event's id whole (a 64-bit handle); PlayVOAtPos passes its offset.
    environment.lastId = (uint64_t(1) << 40);
    Run("::a.SetSoundSet(\"guard\"); ::id <- ::a.PlayVO(\"voice/generic/hello\", false, false, 2)");
    ASSERT_EQ(environment.requests.size(), 1u);
    EXPECT_EQ(std::string(environment.requests[0].eventName.GetText()), "voice/guard/hello");
    EXPECT_EQ(environment.requests[0].position.y, 2.0f);
    EXPECT_LE(environment.requests[0].startOffset, 0.0f);
    EXPECT_EQ(Eval("::id").ToInteger(), int64_t((uint64_t(1) << 40) + 1));
    Run("::a.PlayVOAtPos(\"voice/generic/bye\", false, false, 2, 1.5)");
    ASSERT_EQ(environment.requests.size(), 2u);
    EXPECT_EQ(environment.requests[1].startOffset, 1.5f);
    // An unknown event answers 0; StopVO stops what channel 0 plays.
    environment.unknownEvents.insert("voice/guard/none");
    EXPECT_EQ(Eval("::a.PlayVO(\"voice/generic/none\", false, false, 2)").ToInteger(), 0);
    Run("::a.StopVO()");
    EXPECT_FALSE(environment.stopped.empty());
    // A deleted agent's voice rows raise.
    Run("CAgent.Delete(::a)");
    EXPECT_EQ(ErrorOf("::a.PlayVO(\"voice/generic/hello\", false, false, 2)"), SqPlus::kInstanceTypeError);
}

TEST_F(AgentRows, TestVisibilityRaysBetweenTheAgentsAndChecksItsArgument)
{
    Run("::a <- CAgent.Create(14, CUSTOM); CAgent.Add2World(::a, 1.0, 0.0, 0.0);"
        "::b <- CAgent.Create(15, CUSTOM); CAgent.Add2World(::b, 5.0, 0.0, 2.0)");
    environment.rayClear = true;
    EXPECT_TRUE(Bool("::a.TestVisibility(::b)"));
    ASSERT_EQ(environment.rays.size(), 1u);
    EXPECT_EQ(environment.rays[0].first.z, 1.5f);
    EXPECT_EQ(environment.rays[0].second.x, 5.0f);
    EXPECT_EQ(environment.rays[0].second.z, 3.5f);
    environment.rayClear = false;
    EXPECT_FALSE(Bool("::a.TestVisibility(::b)"));
    // The marked argument: null, another class or a deleted agent raise
    // without a ray.
    environment.rays.clear();
    Run("CAgent.Delete(::b)");
    for (const char* argument : {"null", "CAgent.Null()", "::CPPVec()", "::b"})
        EXPECT_EQ(ErrorOf(std::string("::a.TestVisibility(") + argument + ")"), SqPlus::kInstanceTypeError)
            << argument;
    EXPECT_TRUE(environment.rays.empty());
}

TEST_F(AgentRows, ContactAgentHitFindsTheHitEntitysAgentInTheWorld)
{
    Run("::a <- CAgent.Create(16, CUSTOM); ::e <- CAgent.SetDummyMesh(::a)");
    CEntity* entity = world->GetEntity(int32_t(Eval("::e.GetId()").ToInteger()));
    ASSERT_NE(entity, nullptr);
    CPhysicsContactInfo contact;
    // No hit entity, or its agent not in the world: null.
    EXPECT_EQ(ContactAgentHit(nullptr), nullptr);
    EXPECT_EQ(ContactAgentHit(&contact), nullptr);
    contact.info.owner = entity;
    EXPECT_EQ(ContactAgentHit(&contact), nullptr);
    Run("CAgent.Add2World(::a, 0, 0, 0)");
    EXPECT_EQ(ContactAgentHit(&contact), Agent(16));
    // Through the class function, a script record of a miss answers null.
    EXPECT_TRUE(Bool("CAgent.IsNull(CPhysicsContactInfo.AgentHit(CPhysicsContactInfo()))"));
}

TEST_F(AgentRows, LevelEndClearsTheScriptsAgentsOnly)
{
    std::unique_ptr<CMoveAgent> programs = CMoveAgent::Create(manager, 31, CUSTOM);
    programs->AddToWorld(*world);
    Run("::a <- CAgent.Create(32, CUSTOM); CAgent.Add2World(::a, 0, 0, 0); ::b <- CAgent.Create(33, CUSTOM);"
        "::p <- ::a.GetPosition(); ::mine <- CAgent.GetById(31)");
    Run("QAreaLoader.BeginShutdown()");
    CScriptAgentRegistry& registry = m_api.GetState().GetScriptAgents();
    EXPECT_EQ(registry.GetCount(), 0u);
    EXPECT_EQ(registry.GetLevelClearedCount(), 2u);
    EXPECT_EQ(registry.GetDeletedCount(), 0u);
    EXPECT_EQ(world->GetAgent(32), nullptr);
    EXPECT_TRUE(Bool("CAgent.IsNull(::a) && CAgent.IsNull(::b)"));
    EXPECT_NE(ErrorOf("::p.X"), "");
    // The program's agent stays, and so does its wrapper.
    EXPECT_EQ(world->GetAgent(31), programs.get());
    EXPECT_FALSE(Bool("CAgent.IsNull(::mine)"));
    // Deleting a cleared agent does nothing.
    Run("CAgent.Delete(::a)");
    EXPECT_EQ(registry.GetDeletedCount(), 0u);
    programs->RemoveFromWorld(*world);
}
