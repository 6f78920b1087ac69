// The script-moved prop: the trace of each move and the COLLIDE arguments
// of a scripted hit, water reported once per function, RotateTo and Rotate
// over tables of cases, the per-frame root call and the updateable switch.
#include "AgentsFakes.h"

#include "agents/CustomMoveBehavior.h"
#include "physics/PhysicsLayers.h"
#include "support/ScriptRecorder.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Pi in radians, for building the expected orientations; the turn rates passed to RotateTo and
// Rotate are in degrees per second.
constexpr float kHalfTurn = 3.14159265f;

// The maker registered here gives CUSTOM agents the real behaviour, while the environment answers
// traces with preset hits and records the rays it was asked for. Tests set the preset answer, move
// or turn the prop, then compare the agent's pose, the recorded rays and the script events.
class CustomBehavior : public testing::Test, public CAgentsFixture
{
protected:
    CustomBehavior()
    {
        manager.GetFactory().SetMaker(CUSTOM, [](CMoveAgent& agent, int32_t type) -> std::unique_ptr<CMovementBehavior> {
            return std::make_unique<CCustomMoveBehavior>(agent, type);
        });
        scripts.Record("AgentEvent");
    }
    // The static_cast holds because the constructor registered a maker that builds
    // CCustomMoveBehavior for this type. Ids must differ within a test, since all its agents share
    // one manager.
    CCustomMoveBehavior& Custom(uint32_t id, const Vec3& position)
    {
        CMoveAgent& agent = Make(id, CUSTOM, SFakeBehaviorSetup());
        agent.AddToWorld(*world);
        agent.SetPosition(position);
        return *static_cast<CCustomMoveBehavior*>(agent.GetBehavior());
    }
    // Taking the lines also empties the record, so each check sees just the events since the
    // previous one.
    std::vector<std::string> Events() { return scripts.TakeArgumentLines(); }
    // A turn about z, with w first. Forward is local +y and a positive yaw turns it towards +x, so
    // Yaw(kHalfTurn / 2) faces +x.
    static Quaternion Yaw(float yaw) { return Quaternion(std::cos(yaw / 2), 0, 0, std::sin(yaw / 2)); }

    CScriptRecorder scripts;
};

// Compares component by component, so q and -q count as different although they are the same
// rotation. The Rotate cases depend on that sign.
void ExpectQuaternionNear(const Quaternion& a, const Quaternion& b)
{
    EXPECT_NEAR(a.w, b.w, 1e-4f);
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST_F(CustomBehavior, EachMoveTracesFromThePositionBeforeThePreviousMoveAndNeverStops)
{
    CCustomMoveBehavior& custom = Custom(4, Vec3(1, 0, 0));
    CMoveAgent& agent = *custom.GetAgent();
    custom.MoveTo(Vec3(2, 0, 0));
    custom.MoveTo(Vec3(3, 0, 0));
    custom.MoveTo(Vec3(4, 0, 0));
    ASSERT_EQ(environment.traces.size(), 3u);
    // The first from the agent, then from the position before the last move.
    EXPECT_EQ(environment.traces[0], std::make_pair(Vec3(1, 0, 0), Vec3(2, 0, 0)));
    // The start lags one move behind: the agent stood at x = 2 here, but the ray begins at 1,
    // where it was before the previous move. Successive rays therefore overlap.
    EXPECT_EQ(environment.traces[1], std::make_pair(Vec3(1, 0, 0), Vec3(3, 0, 0)));
    EXPECT_EQ(environment.traces[2], std::make_pair(Vec3(2, 0, 0), Vec3(4, 0, 0)));
    EXPECT_EQ(environment.traceMasks[0], uint32_t(PLM_ALL_LEVEL_GEOMETRY_AND_CREATURES));
    EXPECT_EQ(agent.GetPosition(), Vec3(4, 0, 0));
    EXPECT_TRUE(Events().empty());

    // A move into a wall reports the hit and still arrives.
    CEntity* wall = CEntity::NewDummy(*world);
    wall->SetAgent(17);
    // The preset hit answers every later trace until it is changed, so the move to x = 7 below
    // hits as well.
    environment.traceHit.hit = true;
    environment.traceHit.hitPosition = kit::Vector4(4.5f, 0.25f, 1.0f);
    environment.traceHit.hitNormal = kit::Vector4(-1.0f, 0.0f, 0.0f);
    environment.traceHit.info.owner = wall;
    environment.traceHit.info.bone = 3;
    environment.traceHit.childIndex = 2;
    custom.MoveTo(Vec3(6, 0, 0));
    EXPECT_EQ(agent.GetPosition(), Vec3(6, 0, 0));
    const std::string wallId = std::to_string(wall->GetId());
    // The arguments are the prop's id 4, event 1, the agent id of the entity hit, the hit
    // position, the entity's id, bone and child index, and last the normal.
    EXPECT_EQ(Events(), (std::vector<std::string>{"4 1 17 4.5 0.25 1 " + wallId + " 3 2 -1 0 0"}));

    // A hit without an entity: id -1 and zeros for the entity's indices.
    environment.traceHit.info.owner = nullptr;
    custom.MoveTo(Vec3(7, 0, 0));
    // The preset bone 3 and child index 2 are still set, but without an owner they are reported as
    // 0. Position and normal are passed on as before.
    EXPECT_EQ(Events(), (std::vector<std::string>{"4 1 -1 4.5 0.25 1 0 0 0 -1 0 0"}));
    // Non-finite targets are refused whole.
    custom.MoveTo(Vec3(NAN, 0, 0));
    EXPECT_EQ(agent.GetPosition(), Vec3(7, 0, 0));
    // Three free moves and two hits make five traces; the refused target was turned away before
    // any ray was cast.
    EXPECT_EQ(environment.traces.size(), 5u);
}

TEST_F(CustomBehavior, WaterIsReportedOncePerFunctionThatAsksForIt)
{
    CCustomMoveBehavior& custom = Custom(5, Vec3(0, 0, 5));
    environment.waterHit.hit = true;
    environment.waterHit.hitPosition = kit::Vector4(0.0f, 0.0f, 2.0f);
    custom.MoveTo(Vec3(0, 0, 0)); // not asked: no water ray
    EXPECT_TRUE(environment.waterTraces.empty());
    ASSERT_TRUE(scripts.Run("::q_Move <- function(id, dt) {}"));
    // The second argument asks for a water report. The function itself never runs here, because
    // MoveTo is called directly and no update takes place.
    custom.SetCustomFunction(CScriptObject::GetRootTable().GetValue("q_Move"), true);
    custom.MoveTo(Vec3(0, 0, 5));
    custom.MoveTo(Vec3(0, 0, 0));
    // Two moves give one event and one water ray: the first report withdraws the request. Event 29
    // carries -1 for the other agent and then the point on the water.
    EXPECT_EQ(Events(), (std::vector<std::string>{"5 29 -1 0 0 2"}));
    EXPECT_EQ(environment.waterTraces.size(), 1u);
    EXPECT_FALSE(custom.GetReportWater());
    // A geometry hit comes first: no water ray then.
    custom.SetCustomFunction(CScriptObject::GetRootTable().GetValue("q_Move"), true);
    environment.traceHit.hit = true;
    custom.MoveTo(Vec3(0, 0, 5));
    EXPECT_EQ(environment.waterTraces.size(), 1u);
    // The geometry hit skipped the water test, so the request was not used up and stays open for a
    // later move.
    EXPECT_TRUE(custom.GetReportWater());
}

TEST_F(CustomBehavior, RotateToTurnsByAtMostTheStep)
{
    // Half a second per frame turns the rates into steps: 90 degrees per second allows 45 degrees,
    // 180 allows 90. The rate 10000 would allow 5000 and is capped at 180, which still covers the
    // quarter turn to -x, and the prop stops at the target without overshooting.
    environment.frameTime = 0.5f;
    struct
    {
        const char* name;
        Vec3 target;
        float degreesPerSecond;
        bool answer;
        // The forward axis afterwards.
        Vec3 forward;
    } cases[] = {
        {"already facing", {0, 10, 0}, 90, true, {0, 1, 0}},
        {"within the step", {10, 10, 0}, 180, true, {0.7071f, 0.7071f, 0}},
        {"a step towards", {10, 0, 0}, 90, false, {0.7071f, 0.7071f, 0}},
        {"the step is at most a half turn", {-10, 0, 0}, 10000, true, {-1, 0, 0}},
        {"exactly behind turns about local x", {0, -10, 0}, 90, false, {0, 0.7071f, 0.7071f}},
    };
    uint32_t id = 10;
    // A new prop for each case starts from the default orientation, facing +y, so no case inherits
    // the turn of the one before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCustomMoveBehavior& custom = Custom(id++, Vec3(0, 0, 0));
        EXPECT_EQ(custom.RotateTo(c.target, c.degreesPerSecond), c.answer);
        const Vec3 forward = custom.GetAgent()->GetOrientation().Rotate(Vec3(0, 1, 0));
        EXPECT_NEAR(forward.x, c.forward.x, 1e-4f);
        EXPECT_NEAR(forward.y, c.forward.y, 1e-4f);
        // With the target exactly behind, the turn about local x may tip forward up or down; the
        // absolute value accepts both.
        EXPECT_NEAR(std::fabs(forward.z), c.forward.z, 1e-4f);
    }
}

TEST_F(CustomBehavior, RotateSlerpsTowardsTheTargetOrientation)
{
    environment.frameTime = 0.5f;
    const Quaternion flipped(-1, 0, 0, 0);
    // The step is compared with the angle between the quaternions, which is half the turn in
    // space. For Yaw(kHalfTurn / 2) that angle is 45 degrees, and 45 degrees per second for half a
    // second is a step of 22.5, so half of the 90 degree turn is made: 45 degrees. Against the
    // negated target the angle is 135, and 22.5 / 135 is a sixth of the turn: 15 degrees, or
    // kHalfTurn / 12.
    struct
    {
        const char* name;
        Quaternion target;
        float degreesPerSecond;
        bool answer;
        Quaternion after;
    } cases[] = {
        {"the current orientation", Quaternion(), 90, true, Quaternion()},
        {"all signs flipped turns one step", flipped, 90, false, Quaternion(std::cos(kHalfTurn / 8), std::sin(kHalfTurn / 8), 0, 0)},
        {"reached within the step", Yaw(kHalfTurn / 4), 180, true, Yaw(kHalfTurn / 4)},
        {"a step of the way", Yaw(kHalfTurn / 2), 45, false, Yaw(kHalfTurn / 4)},
        // Against the flipped target the step is measured against pi - r.
        {"the shorter way when negative",
         Quaternion(-std::cos(kHalfTurn / 4), 0, 0, -std::sin(kHalfTurn / 4)), 45, false, Yaw(kHalfTurn / 12)},
    };
    uint32_t id = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCustomMoveBehavior& custom = Custom(id++, Vec3(0, 0, 0));
        EXPECT_EQ(custom.Rotate(c.target, c.degreesPerSecond), c.answer);
        // The negated target is approached with w still positive, so the result must match in sign
        // as well as in rotation.
        ExpectQuaternionNear(custom.GetAgent()->GetOrientation(), c.after);
    }
}

TEST_F(CustomBehavior, TheFunctionRunsFromTheRootWithIdAndStepAndMovesInLocalSpace)
{
    environment.frameTime = 0.25f;
    CCustomMoveBehavior& custom = Custom(6, Vec3(1, 1, 0));
    CMoveAgent& agent = *custom.GetAgent();
    agent.SetOrientation(Yaw(kHalfTurn / 2)); // facing +x
    custom.Update(); // no function: nothing
    // The recorder has to come first, because it provides the q_Step that the next line looks up
    // in the root table.
    scripts.Record("q_Step");
    custom.SetCustomFunction(CScriptObject::GetRootTable().GetValue("q_Step"), false);
    // The call goes through the agent, as it does in a frame, and reaches the script function with
    // the agent's id and the frame time.
    agent.PrePhysicsUpdate();
    const std::vector<SRecordedCall> calls = scripts.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].self, "root");
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"6", "0.25"}));

    // The local step is 4 * 0.25 = 1 along forward, which the yaw has turned to +x, so x goes from
    // 1 to 2 and y stays at 1.
    custom.MoveInLocalSpace(Vec3(0, 4, 0)); // forward 4 per second for a quarter second
    EXPECT_NEAR(agent.GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(agent.GetPosition().y, 1.0f, 1e-5f);

    // Not updateable: out of the world's per-frame list and back.
    EXPECT_EQ(world->GetMovingAgents().Count(), 1u);
    custom.SetUpdateable(false);
    EXPECT_FALSE(agent.IsMoving());
    EXPECT_EQ(world->GetMovingAgents().Count(), 0u);
    custom.SetUpdateable(true);
    EXPECT_EQ(world->GetMovingAgents().Count(), 1u);
}

TEST_F(CustomBehavior, TheFactoryMakesEachSimpleKind)
{
    // A factory of its own, without the maker the fixture registers, so the built-in choice for
    // each type is what gets tested.
    CBehaviorFactory factory;
    CMoveAgent& agent = Make(30, CUSTOM, SFakeBehaviorSetup());
    EXPECT_NE(dynamic_cast<CCustomMoveBehavior*>(factory.CreateMovementBehavior(agent, CUSTOM).get()), nullptr);
    // Kept in a variable because two properties are checked; the other behaviours are temporaries
    // that are destroyed at the end of their statement.
    std::unique_ptr<CMovementBehavior> prop = factory.CreateMovementBehavior(agent, STATIC);
    EXPECT_EQ(prop->GetType(), STATIC);
    EXPECT_FALSE(prop->IsUpdateable());
    EXPECT_EQ(factory.CreateMovementBehavior(agent, PHYSICAL)->GetType(), PHYSICAL);
    EXPECT_EQ(factory.CreateMovementBehavior(agent, RAGDOLL)->GetType(), RAGDOLL);
}
