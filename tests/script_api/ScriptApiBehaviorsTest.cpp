// The movement-behaviour classes from scripts: real agents of a real agents
// manager over the world fakes, their behaviours handed to the script as
// the classes' wrappers (keyed by the agent's id).

#include "ScriptApiFixture.h"
#include "../agents/AgentsFakes.h"

#include <cmath>
#include <variant>
#include <memory>
#include <string>
#include <vector>

#include "agents/AgentTypes.h"
#include "agents/CreatureMoveBehavior.h"
#include "agents/CustomMoveBehavior.h"
#include "agents/FlyerMovementBehavior.h"
#include "agents/MoveAgent.h"
#include "agents/NPCMoveBehavior.h"
#include "core/MessageSink.h"
#include "support/RecordingMessageSink.h"
#include "script/api/ScriptApiClasses.h"
#include "script/binding/Marshal.h"
#include "RecordingPlayerInput.h"

namespace
{
class ScriptApiBehaviorsTest : public CAgentsWorld, public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_api.GetState().SetAgentsManager(&manager);
    }
    void TearDown() override
    {
        m_system.reset();
        m_api.GetState().SetAgentsManager(nullptr);
    }
    // The root-table slot name holds a wrapper of the behaviour as the
    // class whose engine type is T.
    template <class T>
    void Set(const char* name, T* behavior)
    {
        HSQUIRRELVM v = SqPlus::CurrentVM;
        sq_pushroottable(v);
        sq_pushstring(v, name, -1);
        SqPlus::PushResult(v, behavior);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
    }
    bool Bool(const std::string& expr) { return Eval(expr).ToBool(); }
    int64_t Int(const std::string& expr) { return Eval(expr).ToInteger(); }
    float Float(const std::string& expr) { return Eval(expr).ToFloat(); }
    std::string Text(const std::string& expr) { return Eval(expr).ToStringConverted().GetText(); }
    Vec3 Vector(const std::string& expr)
    {
        Run("q_v <- " + expr);
        return Vec3(Float("q_v.X"), Float("q_v.Y"), Float("q_v.Z"));
    }
};

// ---- Keys

TEST_F(ScriptApiBehaviorsTest, WrappersFindTheBehaviourOfTheirAgentAtEveryUse)
{
    CMoveAgent& npc = AddAgent(4, CREATURE);
    Set("q_b", npc.GetBehavior());
    Set("q_c", npc.GetBehavior()->AsCreature());
    EXPECT_FALSE(Bool("CBehavior.IsNull(q_b)"));
    EXPECT_FALSE(Bool("CBehaviorCreature.IsNull(q_c)"));

    // The agent's behaviour changes kind: the creature wrapper is null, the
    // plain one reaches the new behaviour.
    ASSERT_TRUE(npc.ChangeBehavior(CUSTOM));
    EXPECT_TRUE(Bool("CBehaviorCreature.IsNull(q_c)"));
    EXPECT_FALSE(Bool("CBehavior.IsNull(q_b)"));
    Run("q_b.RegisterAttachment(\"hand\", 9)");
    EXPECT_EQ(npc.GetBehavior()->GetAttachmentId("hand"), 9);
    EXPECT_EQ(ErrorOf("q_c.GetAimPitch()"), "Invalid Instance Type");

    // The agent leaves the world and is destroyed: both are null; a new
    // agent under the same id with another kind does not revive the
    // creature wrapper.
    npc.RemoveFromWorld(*world);
    EXPECT_TRUE(Bool("CBehavior.IsNull(q_b)"));
    agents.clear();
    AddAgent(4, FLYER);
    EXPECT_FALSE(Bool("CBehavior.IsNull(q_b)"));
    EXPECT_FALSE(Bool("CBehaviorCreature.IsNull(q_c)")) << "a flyer is a creature";
    AddAgent(5, CUSTOM);
    Set("q_u", agents.back()->GetBehavior());
    Run("q_f <- q_u");
    agents.back()->ChangeBehavior(CREATURE);
    EXPECT_FALSE(Bool("CBehavior.IsNull(q_f)"));

    // Without an agents manager every wrapper is null.
    m_api.GetState().SetAgentsManager(nullptr);
    EXPECT_TRUE(Bool("CBehavior.IsNull(q_b)"));
    EXPECT_EQ(ErrorOf("q_b.GetPin()"), "Invalid Instance Type");
}

TEST_F(ScriptApiBehaviorsTest, KindIsCheckedNotAssumed)
{
    // A custom wrapper kept while its agent turns into a creature, and a
    // flyer wrapper over an id that now names a plain creature.
    CMoveAgent& prop = AddAgent(6, CUSTOM);
    Set("q_u", dynamic_cast<CCustomMoveBehavior*>(prop.GetBehavior()));
    CMoveAgent& bird = AddAgent(7, FLYER);
    Set("q_f", dynamic_cast<CFlyerMovementBehavior*>(bird.GetBehavior()));
    EXPECT_FALSE(Bool("CBehaviorCustom.IsNull(q_u)"));
    EXPECT_FALSE(Bool("CBehaviorFlyer.IsNull(q_f)"));
    prop.ChangeBehavior(CREATURE);
    bird.ChangeBehavior(CREATURE);
    EXPECT_TRUE(Bool("CBehaviorCustom.IsNull(q_u)"));
    EXPECT_TRUE(Bool("CBehaviorFlyer.IsNull(q_f)"));
    // Its inherited creature and base rows refuse it too.
    EXPECT_EQ(ErrorOf("q_f.GetAimPitch()"), "Invalid Instance Type");
    EXPECT_EQ(ErrorOf("q_f.GetPin()"), "Invalid Instance Type");
}

// ---- CBehavior's rows

TEST_F(ScriptApiBehaviorsTest, BaseRowsReachTheBehaviour)
{
    CMoveAgent& npc = AddAgent(1, CREATURE);
    CMovementBehavior& behavior = *npc.GetBehavior();
    Set("q_b", &behavior);

    Run("q_b.RegisterAttachment(\"gun\", 12); q_b.RegisterAttachment(\"belt\", 3)");
    EXPECT_EQ(behavior.GetAttachmentId("gun"), 12);
    EXPECT_EQ(behavior.GetAttachmentId("belt"), 3);

    EXPECT_FALSE(Bool("q_b.IsOrientationLocked()"));
    Run("q_b.LockOrientationToPosition(1.0, 2.0, 3.0)");
    EXPECT_TRUE(Bool("q_b.IsOrientationLocked()"));
    EXPECT_TRUE(behavior.IsOrientationLocked());
    EXPECT_EQ(Vector("q_b.GetLockedTarget()"), behavior.GetLockedTarget());
    Run("q_b.UnlockOrientation()");
    EXPECT_FALSE(behavior.IsOrientationLocked());
    Run("q_b.LockOrientationToObject(1234)");
    EXPECT_EQ(Int("q_b.GetLockedObject()"), behavior.GetLockedObject());

    // Without a blend tree or a physics character the animation and pin
    // rows answer neutrally.
    EXPECT_FALSE(Bool("q_b.PlayAnimation(\"walk\")"));
    EXPECT_FALSE(Bool("q_b.PlayBlendedAnimation(\"walk\", 2, 0.5)"));
    EXPECT_FALSE(Bool("q_b.IsAnimationPlaying(\"walk\")"));
    EXPECT_EQ(Text("q_b.GetCurrentAnimationSet()"), "");
    EXPECT_TRUE(Bool("typeof q_b.GetCurrentAnimationSet() == \"string\""));
    EXPECT_EQ(Int("q_b.GetBlendTreePrivateValueId(\"speed\")"), -1);
    EXPECT_EQ(Float("q_b.GetAnimationLength(\"walk\")"), 0.0f);
    EXPECT_EQ(Vector("q_b.GetAnimationTransposition(\"walk\")"), Vec3(0.0f, 0.0f, 0.0f));
    Run("q_b.SetBlendTreePrivateValue(0, 1.0); q_b.Pin(true); q_b.ZeroVelocity(); q_b.SetMasterWeight(1, 0.5)");
    EXPECT_FALSE(Bool("q_b.GetPin()"));
    EXPECT_EQ(Vector("q_b.GetVelocity()"), behavior.GetVelocity());
}

TEST_F(ScriptApiBehaviorsTest, NonFiniteFloatsAreRefusedWithAWarning)
{
    CMoveAgent& npc = AddAgent(2, CREATURE);
    CMovementBehavior& behavior = *npc.GetBehavior();
    Set("q_b", &behavior);
    Run("q_nan <- 0.0 / 0.0; q_inf <- 1e30 * 1e30");
    CRecordingMessageSink sink;
    const std::vector<std::string>& messages = sink.lines;

    Run("q_b.LockOrientationToPosition(q_nan, 0.0, 0.0)");
    EXPECT_FALSE(behavior.IsOrientationLocked());
    Run("q_b.LockOrientationToPosition(1.0, 1.0, 1.0); q_b.SetLockOrientationShift(0.0, q_inf, 0.0)");
    EXPECT_FALSE(Bool("q_b.BlendedTurn(q_nan)"));
    Run("q_b.InterpolatePosition(q_inf, 0.0, 0.0, 0.0, 1.0, false)");
    EXPECT_FALSE(behavior.IsInterpolatingPosition());
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[0].find("not a finite number"), std::string::npos) << messages[0];
}

// ---- CBehaviorCreature's rows

// Expected: the script and the creature agree, whatever the value.
constexpr float kAnyValue = NAN;

// One row: what the script does, what it reads back, the creature's own
// value (read in C++) and what both must be.
struct SCreatureRow
{
    const char* statement;
    const char* read;
    float (*engine)(CNPCMoveBehavior& npc);
    float expected;
};

const SCreatureRow kCreatureRows[] = {
    {"q_c.SetAimPitch(0.25)", "q_c.GetAimPitch()", [](CNPCMoveBehavior& c) { return c.GetAimPitch(); }, 0.25f},
    {"q_c.SetVisibilityRange(20.0, 5.0)", "q_c.GetVisibilityRange()",
     [](CNPCMoveBehavior& c) { return c.GetVisibilityRange(); }, 20.0f},
    {"q_c.SetVisibilityRange(20.0, 5.0)", "q_c.GetHearingRange()",
     [](CNPCMoveBehavior& c) { return c.GetHearingRange(); }, 5.0f},
    {"q_c.SetMovementSpeed(3.0, 0.5)", "0.0", [](CNPCMoveBehavior& c) { return c.GetMovementSpeed(); }, 3.0f},
    {"q_c.SetMovementSpeed(3.0, 0.5)", "0.0", [](CNPCMoveBehavior& c) { return c.GetAccelerationFactor(); },
     0.5f},
    {"q_c.SetTurningRate(90.0)", "0.0", [](CNPCMoveBehavior& c) { return c.GetTurningRate(); }, 90.0f},
    {"q_c.SetUnlimitedVisibility(true)", "q_c.IsKeyframed() ? 1.0 : 0.0",
     [](CNPCMoveBehavior& c) { return c.HasUnlimitedVisibility() ? 0.0f : 1.0f; }, 0.0f},
    {"", "q_c.GetYawOrientation()", [](CNPCMoveBehavior& c) { return c.GetYaw(); }, 0.0f},
    {"", "q_c.GetControlState().Y", [](CNPCMoveBehavior& c) { return c.GetControlState().y; }, 0.0f},
    {"", "q_c.GetCollisionTestDefaultFlags().tofloat()",
     [](CNPCMoveBehavior& c) { return float(c.GetCollisionTestDefaultFlags()); },
     kAnyValue},
    // Without a physics character: not on ground, not in water, no dash.
    {"", "(q_c.OnGround() || q_c.InWater() || q_c.PerformDash(1.0, 0.0, 0.0)) ? 1.0 : 0.0",
     [](CNPCMoveBehavior&) { return 0.0f; }, 0.0f},
    // Refused: a float that is not finite leaves the value as it was.
    {"q_c.SetAimPitch(0.5); q_c.SetAimPitch(q_nan)", "q_c.GetAimPitch()",
     [](CNPCMoveBehavior& c) { return c.GetAimPitch(); }, 0.5f},
    {"q_c.SetVisibilityRange(8.0, 2.0); q_c.SetVisibilityRange(q_inf, 1.0)", "q_c.GetVisibilityRange()",
     [](CNPCMoveBehavior& c) { return c.GetVisibilityRange(); }, 8.0f},
    {"q_c.SetTurningRate(45.0); q_c.SetTurningRate(q_nan)", "0.0",
     [](CNPCMoveBehavior& c) { return c.GetTurningRate(); }, 45.0f},
};

TEST_F(ScriptApiBehaviorsTest, CreatureRowsStoreAndReadTheCreature)
{
    for (const SCreatureRow& row : kCreatureRows)
    {
        SCOPED_TRACE(std::string(row.statement) + " / " + row.read);
        agents.clear();
        auto* npc = dynamic_cast<CNPCMoveBehavior*>(AddAgent(3, CREATURE).GetBehavior());
        ASSERT_NE(npc, nullptr);
        Set("q_c", static_cast<CCreatureMoveBehavior*>(npc));
        Run("q_nan <- 0.0 / 0.0; q_inf <- 1e30 * 1e30");
        CRecordingMessageSink sink;
        Run(row.statement);
        const float engine = row.engine(*npc);
        if (!std::isnan(row.expected))
        {
            EXPECT_FLOAT_EQ(engine, row.expected);
        }
        if (std::string(row.read) != "0.0")
        {
            EXPECT_FLOAT_EQ(Float(row.read), engine);
        }
        agents.back()->RemoveFromWorld(*world);
    }
}

TEST_F(ScriptApiBehaviorsTest, CreatureStateGoesThroughScriptTables)
{
    CMoveAgent& npc = AddAgent(8, CREATURE);
    Set("q_c", npc.GetBehavior()->AsCreature());
    Run("q_c.SetAimPitch(0.75); q_t <- {}");
    EXPECT_TRUE(Bool("q_c.Serialize(q_t)"));
    EXPECT_GT(Int("q_t.len()"), 0);
    Run("q_c.SetAimPitch(0.0)");
    EXPECT_TRUE(Bool("q_c.Deserialize(q_t)"));
    // A force info reaches the creature (no character: nothing moves); a
    // null one is refused by the row.
    Run("q_f <- CForceInfo(); q_f.SetForce(0.0, 0.0, 10.0); q_c.ApplyForce(q_f, false, 1)");
    EXPECT_EQ(ErrorOf("q_c.ApplyForce(null, false, 1)"), "Invalid Instance Type");
    // The inherited base rows run on the creature wrapper.
    Run("q_c.RegisterAttachment(\"hat\", 2)");
    EXPECT_EQ(npc.GetBehavior()->GetAttachmentId("hat"), 2);
}

// ---- CBehaviorFlyer's rows

TEST_F(ScriptApiBehaviorsTest, FlyerRowsReachTheFlyer)
{
    auto* flyer = dynamic_cast<CFlyerMovementBehavior*>(AddAgent(11, FLYER).GetBehavior());
    ASSERT_NE(flyer, nullptr);
    Set("q_f", flyer);
    Run("q_nan <- 0.0 / 0.0");
    CRecordingMessageSink sink;

    Run("q_f.SetSpeedMultiplier(1.5); q_f.SetManeuverability(0.25); q_f.OverrideMaxPitch(0.5)");
    EXPECT_FLOAT_EQ(flyer->GetSpeedMultiplier(), 1.5f);
    EXPECT_FLOAT_EQ(flyer->GetManeuverability(), 0.25f);
    EXPECT_FLOAT_EQ(flyer->GetMaxPitch(), 0.5f);
    Run("q_f.SetSpeedMultiplier(q_nan); q_f.SetPreferedFriendsSeparation(1.0, q_nan, 3.0)");
    EXPECT_FLOAT_EQ(flyer->GetSpeedMultiplier(), 1.5f);
    EXPECT_EQ(sink.lines.size(), 2u);

    Run("q_f.SetZoneId(\"birds\")");
    EXPECT_EQ(Text("q_f.GetZoneId()"), "birds");
    EXPECT_TRUE(Bool("CTriggerZone.IsNull(q_f.GetCurrentZone())"));
    EXPECT_FLOAT_EQ(Float("q_f.GetVelocityScalar()"), flyer->GetVelocityScalar());

    Run("q_f.AssignTask_SteerTo(1.0, 2.0, 3.0, 4.0, 5.0, false)");
    EXPECT_EQ(flyer->GetAssignedTask(), FLYER_TASK_STEER_TO_FREE);
    const auto* steer = std::get_if<CFlyerMovementBehavior::SSteerToData>(&flyer->GetTaskData());
    ASSERT_NE(steer, nullptr);
    EXPECT_EQ(steer->target, Vec3(1.0f, 2.0f, 3.0f));
    Run("q_f.CorrectTask_SteerTo(q_nan, 0.0, 0.0)");
    EXPECT_EQ(steer->target, Vec3(1.0f, 2.0f, 3.0f));
    Run("q_f.AssignTask_Idle(2.0, 7.0)");
    EXPECT_EQ(flyer->GetAssignedTask(), FLYER_TASK_IDLE);
    Run("q_f.AssignTask_FollowAnimpath(q_nan, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 3, true, 0.0)");
    EXPECT_EQ(flyer->GetAssignedTask(), FLYER_TASK_IDLE);

    // The creature rows it inherits run on it.
    Run("q_f.SetAimPitch(0.125)");
    EXPECT_FLOAT_EQ(flyer->GetAimPitch(), 0.125f);
}

// ---- CBehaviorCustom's rows

TEST_F(ScriptApiBehaviorsTest, CustomRowsMoveTheProp)
{
    CMoveAgent& prop = AddAgent(12, CUSTOM);
    auto* custom = dynamic_cast<CCustomMoveBehavior*>(prop.GetBehavior());
    ASSERT_NE(custom, nullptr);
    Set("q_u", custom);
    Run("q_nan <- 0.0 / 0.0");

    Run("function q_update(id, step) {} CBehaviorCustom.SetCustomFunction(q_u, q_update, true)");
    EXPECT_FALSE(custom->GetCustomFunction().IsNull());
    EXPECT_TRUE(custom->GetReportWater());
    Run("CBehaviorCustom.SetCustomFunction(q_u, null, false)");
    EXPECT_FALSE(custom->GetReportWater());

    Run("q_u.MoveTo(1.0, 2.0, 3.0)");
    EXPECT_EQ(prop.GetPosition(), Vec3(1.0f, 2.0f, 3.0f));
    Run("q_u.MoveTo(q_nan, 0.0, 0.0); q_u.MoveInLocalSpace(0.0, q_nan, 0.0)");
    EXPECT_EQ(prop.GetPosition(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(Bool("q_u.RotateTo(q_nan, 0.0, 0.0, 90.0)"));
    EXPECT_FALSE(Bool("q_u.Rotate(1.0, 0.0, 0.0, 0.0, q_nan)"));
    Run("q_u.SetUpdateable(false)");
    EXPECT_FALSE(custom->IsUpdateable());

    // A wrapper whose agent is gone: SetCustomFunction does nothing.
    Run("q_gone <- q_u");
    prop.RemoveFromWorld(*world);
    EXPECT_EQ(ErrorOf("CBehaviorCustom.SetCustomFunction(q_gone, q_update, true)"), "");
    EXPECT_FALSE(custom->GetReportWater());
}
}


// An agent hands out its behaviour as the base class, or as the kind asked
// for (null for another kind); a creature's steering agent is an NPC's own.
TEST_F(ScriptApiBehaviorsTest, AgentsHandOutTheirBehaviourByKind)
{
    Set("q_Npc", &AddAgent(21, CREATURE));
    Set("q_Bird", &AddAgent(22, FLYER));
    Set("q_Prop", &AddAgent(23, CUSTOM));
    const struct
    {
        const char* expression;
        bool null;
    } cases[] = {
        {"CBehavior.IsNull(q_Npc.GetBehavior())", false},
        {"CBehaviorCreature.IsNull(q_Npc.GetCreatureBehavior())", false},
        {"CBehaviorFlyer.IsNull(q_Npc.GetFlyerBehavior())", true},
        {"CBehaviorCustom.IsNull(q_Npc.GetCustomBehavior())", true},
        {"CSteeringAgent.IsNull(q_Npc.GetCreatureBehavior().GetSteeringAgent())", false},
        {"CBehaviorFlyer.IsNull(q_Bird.GetFlyerBehavior())", false},
        {"CBehaviorCreature.IsNull(q_Bird.GetCreatureBehavior())", false},
        {"CSteeringAgent.IsNull(q_Bird.GetCreatureBehavior().GetSteeringAgent())", true},
        {"CBehaviorCustom.IsNull(q_Prop.GetCustomBehavior())", false},
        {"CBehaviorCreature.IsNull(q_Prop.GetCreatureBehavior())", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bool(c.expression), c.null) << c.expression;
}

// The player's input drives the agent made controllable, or none once it is
// made uncontrollable; no agent hands nothing over.
TEST_F(ScriptApiBehaviorsTest, MakePlayerControlableHandsTheInputToTheAgentOrToNone)
{
    CRecordingPlayerInput input;
    m_api.GetState().SetPlayerInput(&input);
    Set("q_Player", &AddAgent(31, PLAYER_CREATURE));
    Run("CAgent.MakePlayerControlable(q_Player, true); CAgent.MakePlayerControlable(CAgent.Null(), true);"
        " CAgent.MakePlayerControlable(q_Player, false)");
    EXPECT_EQ(input.controlled, (std::vector<int32_t>{31, 0}));
    m_api.GetState().SetPlayerInput(nullptr);
}

// Only a static animable agent's gun controller takes the gun's settings:
// no agent, another kind, or a prop without a gun controller change
// nothing and raise nothing.
TEST_F(ScriptApiBehaviorsTest, GunSettingsReachOnlyAStaticAnimablesGunController)
{
    Set("q_Npc", &AddAgent(41, CREATURE));
    Set("q_Prop", &AddAgent(42, STATIC_ANIMABLE));
    Run("CAgent.SetStationaryGunAngleLimits(CAgent.Null(), 1.0, 1.0, 1.0, 1.0, 0.5);"
        " CAgent.SetStationaryGunAngleLimits(q_Npc, 1.0, 1.0, 1.0, 1.0, 0.5);"
        " CAgent.SetStationaryGunAngleLimits(q_Prop, 1.0, 1.0, 1.0, 1.0, 0.5);"
        " CAgent.SetStationaryGunAngleLimits(q_Prop, 0.0 / 0.0, 1.0, 1.0, 1.0, 0.5)");
}
