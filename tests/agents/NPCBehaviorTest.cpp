// The NPC movement behaviour over a real physics character on the walled
// level (navigation filled in the agents manager's path finder, a floor
// under it): settings and tasks, the control states, root motion checked
// against the navmesh per animation-control bit, the slide along a border,
// the block reports on a scripted clock, moving past a block unseen, and a
// game step of 0.
#include "CreatureFixture.h"

#include "agents/AnimationAgentsAdapter.h"
#include "agents/NPCMoveBehavior.h"
#include "core/MathConstants.h"
#include "core/Random.h"
#include "navigation/PathfindFixtures.h"
#include "navigation/WaypointGraph.h"
#include "world/Entity.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// GoogleTest builds a new fixture for each test, so tests can reuse agent ids. Inside one test,
// the loops that make several NPCs give each its own id, and they place the NPCs apart or move the
// finished one away so that the next starts undisturbed.
class NpcBehavior : public testing::Test, public SCreatureFixture
{
protected:
    // The order matters. The maker has to be registered before Npc() creates an agent, and the
    // navmesh has to be filled before waypoints are generated from it. The waypoint check is an
    // EXPECT because a fatal ASSERT returns from the function, which a constructor does not allow.
    NpcBehavior()
    {
        manager.GetFactory().SetMaker(CREATURE, &MakeNpcMoveBehavior);
        navtest::WalledLevel().Fill(pathfinder.GetNavmesh());
        EXPECT_TRUE(pathfinder.GenerateWaypoints(PathLib::SWaypointBuildParams()));
        pathfinder.FinalizeMapLoad();
        Slope(0.0f, kit::Vector4(12, 6, -0.5f));
    }

    // An NPC (radius 0.5) standing at the position facing +y, settled.
    CNPCMoveBehavior& Npc(uint32_t id, const Vec3& position)
    {
        // The cast is unchecked. It holds because the constructor registered MakeNpcMoveBehavior
        // for CREATURE before any agent was made.
        CMoveAgent& agent = Creature(id, position);
        return static_cast<CNPCMoveBehavior&>(*agent.GetBehavior());
    }
    // Gives the NPC a skinned mesh and the world's fake blend tree.
    CFakeAgentBlendTree& Tree(CNPCMoveBehavior& npc)
    {
        auto* mesh = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
        mesh->AttachToWorld(*world);
        npc.GetAgent()->ControlEntity(mesh);
        // The mesh must be controlled before the controller is spawned. The reference returned is
        // the tree made last, so it belongs to this NPC only because it is read straight after the
        // spawn; keep it rather than reading lastAgentTree again once another NPC has a tree.
        EXPECT_TRUE(npc.SpawnBlendTreeController(CScriptObject::GetRootTable()));
        return *animation.lastAgentTree;
    }
    // One scripted update before the step: game step dt, simulated s.
    void UpdateOnce(CNPCMoveBehavior& npc, float dt, float s)
    {
        // The game step and the simulated time are passed separately, so a test can give a step of
        // 0. No physics step and no PostPhysicsUpdate follow; a test that needs the end of the
        // frame calls the latter itself.
        environment.frameTime = dt;
        environment.gameTime += dt;
        Script(s, environment.gameTime, dt);
        npc.Update();
    }
    // The post-physics checks at game time t with no physics step.
    void PostAt(CNPCMoveBehavior& npc, float t)
    {
        // The time is absolute here, whereas UpdateOnce adds to the clock. Setting it directly
        // lets a test jump to the exact moment at which a report is due.
        environment.gameTime = t;
        Script(0.0f, t);
        npc.PostPhysicsUpdate();
    }
    // Reading also empties the recorder, so two calls in a row never return the same event. Tests
    // call it and drop the result to discard what the setup raised. An entry is the agent id, the
    // event number and any arguments, as in "4 14 0.25".
    std::vector<std::string> Events()
    {
        std::vector<std::string> events = CallsOf("AgentEvent");
        scripts.ClearCalls();
        return events;
    }
};

} // namespace

// The steering agent, the path-find data and GetSteering() must all be the same object, so a
// setting made through one is seen through the others. The radius belongs to the agent and has to
// be passed on: changing it to 0.7 there must show in the steering at once.
TEST_F(NpcBehavior, TheFactoryMakesItForCreaturesWithItsDefaults)
{
    CNPCMoveBehavior& npc = Npc(1, Vec3(5, 5, 0));
    EXPECT_EQ(npc.GetType(), int32_t(CREATURE));
    EXPECT_EQ(npc.GetCollisionFlags(), 0x1135u);
    EXPECT_NE(npc.GetPhysicsCharacter(), nullptr);
    EXPECT_EQ(npc.GetSteering().GetPhysicsCharacter(), npc.GetPhysicsCharacter());
    EXPECT_EQ(npc.GetSteeringAgent(), &npc.GetSteering());
    EXPECT_EQ(npc.GetPathfindData(), &npc.GetSteering());
    EXPECT_EQ(npc.GetSteering().radius, npc.GetAgent()->GetRadius());
    EXPECT_EQ(npc.GetSteering().ownerId, 1);
    EXPECT_FLOAT_EQ(npc.GetSteering().constants[TURNING_RATE], kPi);
    EXPECT_EQ(npc.GetControlStateCode(), 0);
    EXPECT_EQ(npc.GetOrientationLock().targetingRate, 5.0f);
    npc.GetAgent()->SetRadius(0.7f);
    EXPECT_EQ(npc.GetSteering().radius, 0.7f);
}

TEST_F(NpcBehavior, TheTurningRateIsTheRateTimesItsFactor)
{
    CNPCMoveBehavior& npc = Npc(1, Vec3(5, 5, 0));
    npc.SetTurningRate(2.0f);
    npc.SetTurningRateFactor(0.5f);
    EXPECT_EQ(npc.GetSteering().constants[TURNING_RATE], 1.0f);
    // The agent's factor replaces the earlier 0.5 and does not multiply with it: 2.0 x 2.0 = 4.0,
    // where stacking would give 2.0. The base rate must therefore be kept apart from the product
    // stored in the steering.
    npc.GetAgent()->SetTurningRateFactor(2.0f);
    EXPECT_EQ(npc.GetSteering().constants[TURNING_RATE], 4.0f) << "the blend tree's factor through the agent";
    npc.GetSteering().heading = 0.0f;
    // A remaining turn of 0.2 rad counts as turning and one of 0.05 does not, so the threshold
    // lies between them. GetTurningState returns the plain difference from heading to desired
    // heading.
    npc.GetSteering().desiredHeading = 0.2f;
    EXPECT_TRUE(npc.IsTurning());
    EXPECT_NEAR(npc.GetAgent()->GetTurningState(), 0.2f, 1e-6f);
    npc.GetSteering().desiredHeading = 0.05f;
    EXPECT_FALSE(npc.IsTurning());
    // The remaining turn is still the 0.05 that was too small a moment ago, so the true result can
    // come only from the animation's turn bit.
    npc.SetAnimationControl(true, NPC_ANIM_TURN);
    EXPECT_TRUE(npc.IsTurning()) << "the animation turns it";
}

TEST_F(NpcBehavior, CollisionGroupsAddTheirBitAndNeverClear)
{
    CNPCMoveBehavior& npc = Npc(1, Vec3(5, 5, 0));
    // The cases run on one NPC and the flags add up, so their order matters. The graph index is
    // group - 1 as unsigned, which makes -9 wrap to 0xFFFFFFF6. The added bit is (group + 7)
    // modulo 32: group 1 gives bit 8, group 2 bit 9, group 25 wraps to bit 0, and -9 gives -2,
    // which is bit 30.
    const struct
    {
        int32_t group;
        uint32_t graphIndex;
        uint32_t flags;
    } cases[] = {{1, 0, 0x100}, {2, 1, 0x300}, {25, 24, 0x301}, {-9, 0xFFFFFFF6u, 0x40000301}};
    for (const auto& c : cases)
    {
        npc.SetCollisionGroup(c.group);
        EXPECT_EQ(npc.GetSteering().graphIndex, c.graphIndex) << c.group;
        EXPECT_EQ(npc.GetCollisionTestDefaultFlags(), c.flags) << c.group;
    }
}

TEST_F(NpcBehavior, StopReasonsStopTheSteeringUntilAllAreGone)
{
    CNPCMoveBehavior& npc = Npc(1, Vec3(5, 5, 0));
    CSteeringAgent& s = npc.GetSteering();
    // A velocity is set first so that the stop can be seen to clear it.
    s.localVelocity = Vec2(0, 1);
    npc.TaskStop(1);
    EXPECT_EQ(s.controlFlags & STEER_STOPPED, uint32_t(STEER_STOPPED));
    EXPECT_EQ(s.localVelocity, Vec2());
    // Reasons are bits of one mask: 1 and 4 together make 5, and resuming 1 leaves 4. The
    // steering's stop flag may go only when the mask is 0, so one system's resume cannot release
    // an NPC that another still holds.
    npc.TaskStop(4);
    npc.TaskResume(1);
    EXPECT_EQ(s.controlFlags & STEER_STOPPED, uint32_t(STEER_STOPPED)) << "4 is still set";
    npc.TaskResume(4);
    EXPECT_EQ(s.controlFlags & STEER_STOPPED, 0u);
    EXPECT_EQ(npc.GetStopReasons(), 0u);

    // Pinning does two things that must be undone together: it adds its own stop reason and
    // suspends the physics character under the bit passed in, here 2.
    npc.Pin(true, 2);
    EXPECT_EQ(npc.GetStopReasons(), uint32_t(NPC_STOP_PINNED));
    EXPECT_EQ(npc.GetPhysicsCharacter()->suspendFlags & 2, 2);
    npc.Pin(false, 2);
    EXPECT_EQ(npc.GetStopReasons(), 0u);

    npc.TaskStop(8);
    // No TaskResume(8) comes first: going idle must free the steering even while a reason was set.
    // The test looks at the steering's flag and says nothing about the reason mask.
    npc.TaskIdle();
    EXPECT_EQ(s.controlFlags & STEER_STOPPED, 0u) << "idle clears the stop for the steering";
}

TEST_F(NpcBehavior, TaskMovePlansWithTheTasksFlags)
{
    CNPCMoveBehavior& npc = Npc(3, Vec3(2, 2, 0));
    CSteeringAgent& s = npc.GetSteering();
    // The steering's own flags are kept apart from the task's, and moveFlags is the union of the
    // two. That is why TaskIdle at the end can drop the task's flags and still leave
    // MOVE_NO_SMOOTH.
    s.steerMoveFlags = MOVE_NO_SMOOTH;
    EXPECT_EQ(npc.TaskMove(Vec3(14, 2, 0), MOVE_NO_RUN | MOVE_LINE_TEST, 0.5f, 0.0f, 9), 1);
    EXPECT_EQ(s.taskMoveFlags, uint32_t(MOVE_NO_RUN | MOVE_LINE_TEST));
    EXPECT_EQ(s.moveFlags, uint32_t(MOVE_NO_RUN | MOVE_LINE_TEST | MOVE_NO_SMOOTH));
    EXPECT_EQ(s.followTargetId, 9);
    EXPECT_NE(s.flags & PathLib::PRF_ARRIVE_IN_SIGHT, 0u);
    EXPECT_EQ(s.state, PathLib::PATH_FOLLOWING);
    EXPECT_EQ(npc.TaskCorrectPath(Vec3(14, 3, 0)), 1);
    // The result is 1 for a move started from idle, 2 for one that replaces a path still being
    // followed, and 0 for a refused goal. Replacing a path must raise no event, or scripts would
    // take the old task for finished.
    EXPECT_EQ(npc.TaskMove(Vec3(20, 5, 0), MOVE_ALLOW_INEXECT, 0.5f, 0.0f, -1), 2);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(npc.TaskMove(Vec3(NAN, 5, 0), 0, 0.5f, 0.0f, -1), 0);
    EXPECT_TRUE(Events().empty()) << "a non-finite goal makes no request";
    npc.TaskIdle();
    EXPECT_EQ(s.state, PathLib::PATH_IDLE);
    EXPECT_EQ(s.moveFlags, uint32_t(MOVE_NO_SMOOTH));
}

// The state code is 0 when free, 1 under animation control and 2 during an interpolation. Entering
// adds NPC_ANIM_ALWAYS to the flags asked for, sets a stop reason, clears the velocity and starts
// the root at the agent's position. Leaving must take back the flags, the stop reason and suspend
// bit 64, or the NPC would stay frozen.
TEST_F(NpcBehavior, AnimationControlEntersAndLeavesTheRootState)
{
    CNPCMoveBehavior& npc = Npc(1, Vec3(5, 5, 0));
    npc.GetSteering().localVelocity = Vec2(0, 1);
    npc.SetAnimationControl(true, NPC_ANIM_KEYFRAMED);
    EXPECT_EQ(npc.GetControlStateCode(), 1);
    EXPECT_TRUE(npc.IsAnimationControlled());
    EXPECT_EQ(npc.GetAnimationControlFlags(), uint32_t(NPC_ANIM_KEYFRAMED | NPC_ANIM_ALWAYS));
    EXPECT_EQ(npc.GetStopReasons(), uint32_t(NPC_STOP_ANIMATION));
    EXPECT_EQ(npc.GetSteering().localVelocity, Vec2());
    EXPECT_EQ(npc.GetPhysicsCharacter()->suspendFlags & 64, 64);
    EXPECT_EQ(npc.GetRootPosition(), npc.GetAgent()->GetPosition());
    npc.SetAnimationControl(false, 0);
    EXPECT_EQ(npc.GetControlStateCode(), 0);
    EXPECT_EQ(npc.GetAnimationControlFlags(), 0u);
    EXPECT_EQ(npc.GetStopReasons(), 0u);
    EXPECT_EQ(npc.GetPhysicsCharacter()->suspendFlags & 64, 0);
}

// An interpolation of time 0 is done in one update (fractions 1); then the
// NPC is free again, or animation-controlled when flags remain.
TEST_F(NpcBehavior, AnInterpolationOfNoTimeEndsInOneFrame)
{
    for (const bool animated : {false, true})
    {
        CNPCMoveBehavior& npc = Npc(animated ? 2 : 1, Vec3(5, 5, 0));
        if (animated)
            npc.SetAnimationControl(true, NPC_ANIM_REPORT_BLOCK);
        // The target is absolute: the NPC goes from (5, 5, 0) to (6, 7, 0) with a yaw of 1.
        // Interpolation suspends the character under its own bit, 4, so it does not disturb the
        // bits used by pinning (2) or animation control (64).
        npc.InterpolatePosition(6, 7, 0, 1.0f, 0.0f, true);
        EXPECT_EQ(npc.GetControlStateCode(), 2);
        EXPECT_NE(npc.GetStopReasons() & NPC_STOP_INTERPOLATION, 0u);
        EXPECT_EQ(npc.GetPhysicsCharacter()->suspendFlags & 4, 4);
        UpdateOnce(npc, 1.0f / 60.0f, 1.0f / 60.0f);
        EXPECT_NEAR(npc.GetYaw(), 1.0f, 1e-5f);
        EXPECT_NEAR((npc.GetAgent()->GetPosition() - Vec3(6, 7, 0)).Length(), 0.0f, 1e-5f);
        // The pose is already reached in Update, and the return to state 0 or 1 is read after the
        // post-physics call, so both halves of the frame are needed here.
        npc.PostPhysicsUpdate();
        EXPECT_EQ(npc.GetControlStateCode(), animated ? 1 : 0);
        EXPECT_EQ(npc.GetStopReasons() & NPC_STOP_INTERPOLATION, 0u);
        EXPECT_EQ(npc.GetPhysicsCharacter()->suspendFlags & 4, 0);
        // The steering has to take over the new yaw; with its old heading it would turn the NPC
        // back once it is free.
        EXPECT_NEAR(npc.GetSteering().heading, 1.0f, 1e-5f);
        // Clears the starting place, because the second NPC is created at the same point.
        npc.GetAgent()->SetPosition(Vec3(20, 10, 0));
    }
}

// The walk's speed is its root motion over the frame, its direction the
// steering's; no root motion, or a step of 0, moves nothing.
TEST_F(NpcBehavior, TheFreeStateWalksAtTheRootMotionsSpeed)
{
    // 0.05 m in 1/60 s is 3 m/s. The last case has root motion but a step of 0, where a plain
    // division would give infinity; it must give 0, which the isfinite check below also guards.
    const struct
    {
        float root;
        float dt;
        float speed;
    } cases[] = {{0.05f, 1.0f / 60.0f, 3.0f}, {0.0f, 1.0f / 60.0f, 0.0f}, {0.05f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        CNPCMoveBehavior& npc = Npc(uint32_t(1 + (&c - cases)), Vec3(5, 5, 0));
        CFakeAgentBlendTree& tree = Tree(npc);
        // The root moves along the NPC's forward axis, +y, while the steering below points along
        // +x. The expected velocity lies on x, which shows that the root supplies the speed and
        // not the direction.
        tree.rootTranslation = Vec3(0, c.root, 0);
        CSteeringAgent& s = npc.GetSteering();
        // The locked heading keeps the NPC facing +y instead of turning into its walking
        // direction, so local and world axes agree and the velocity can be compared directly.
        s.controlFlags = STEER_HEADING_LOCKED;
        s.lockedHeading = 0.0f;
        s.localVelocity = Vec2(1, 0);
        s.constants[ACCELERATION] = 0.0f;
        scripts.Record("steer");
        scripts.Answer("steer", "{X = 1.0, Y = 0.0, Speed = 1.0, Importance = 1.0}");
        s.SetScriptSteering(CScriptObject::GetRootTable().GetValue("steer"));
        UpdateOnce(npc, c.dt, c.dt);
        const Vec3 v = npc.GetRequestedVelocity();
        EXPECT_NEAR(v.x, c.speed, 1e-4f) << c.root << " " << c.dt;
        EXPECT_NEAR(v.y, 0.0f, 1e-5f);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        // This holds in all three cases, even with no root motion or a step of 0: the blend tree
        // is given what the steering wants, not the speed that results.
        EXPECT_EQ(npc.GetControlState(), Vec3(1, 0, 0)) << "the blend tree's movement vector";
        npc.GetAgent()->SetPosition(Vec3(20, 3 + float(&c - cases), 0));
    }
}

// Root motion under animation control by the control bits, at 0.1 s steps:
// the translation per step t and the NPC's place decide the velocity.
TEST_F(NpcBehavior, RootMotionIsCheckedAgainstTheNavmeshByTheControlBits)
{
    struct SCase
    {
        const char* name;
        uint32_t flags;
        Vec3 position;
        float yaw;
        Vec3 t;
        Vec3 velocity;
        bool blockEvent;
    };
    // In this code a yaw of +pi/2 turns the forward axis +y to +x, so a root step of (0, 0.1, 0)
    // goes towards the wall.
    const float east = kPi / 2;
    // The velocity is the root step, turned by the yaw, over 0.1 s. With a radius of 0.5 the wall
    // at x = 10 is reached at x = 9.5. From 9.3 a step of 0.3 would end at 9.6, so the full speed
    // of 3 shows that the check was skipped. At 9.6 the NPC overlaps the wall by 0.1 and moves
    // back along -x instead of taking the root's +y step. At 9.8 it is too deep and stands still,
    // with an event only if the report bit is set.
    const SCase cases[] = {
        {"clear, z dropped", 0, Vec3(5, 5, 0), 0.0f, Vec3(0, 0.1f, 0.05f), Vec3(0, 1, 0), false},
        {"clear, z kept", NPC_ANIM_KEEP_Z, Vec3(5, 5, 0), 0.0f, Vec3(0, 0.1f, 0.05f), Vec3(0, 1, 0.5f), false},
        {"unchecked", NPC_ANIM_NO_NAVMESH, Vec3(9.3f, 4, 0), east, Vec3(0, 0.3f, 0), Vec3(3, 0, 0), false},
        {"no navmesh under it", 0, Vec3(10.5f, 4, 0), east, Vec3(0, 0.1f, 0), Vec3(1, 0, 0), false},
        {"deep in the border", NPC_ANIM_REPORT_BLOCK, Vec3(9.8f, 4, 0), east, Vec3(0, 0.1f, 0), Vec3(), true},
        {"deep, unreported", 0, Vec3(9.8f, 4, 0), east, Vec3(0, 0.1f, 0), Vec3(), false},
        {"touching the border", 0, Vec3(9.6f, 4, 0), 0.0f, Vec3(0, 0.1f, 0), Vec3(-1, 0, 0), false},
        {"standing", NPC_ANIM_REPORT_BLOCK, Vec3(5, 5, 0), 0.0f, Vec3(), Vec3(), false},
    };
    for (const SCase& c : cases)
    {
        CNPCMoveBehavior& npc = Npc(uint32_t(1 + (&c - cases)), c.position);
        npc.GetAgent()->SetOrientation(Quaternion::FromAxisAngle(Vec3(0, 0, 1), c.yaw));
        CFakeAgentBlendTree& tree = Tree(npc);
        tree.rootTranslation = c.t;
        npc.SetAnimationControl(true, c.flags);
        // Drops whatever the setup raised, so that the comparison below sees only events of this
        // one update.
        Events();
        UpdateOnce(npc, 0.1f, 0.1f);
        const Vec3 v = npc.GetRequestedVelocity();
        EXPECT_NEAR(v.x, c.velocity.x, 1e-4f) << c.name;
        EXPECT_NEAR(v.y, c.velocity.y, 1e-4f) << c.name;
        EXPECT_NEAR(v.z, c.velocity.z, 1e-4f) << c.name;
        const std::string id = std::to_string(1 + (&c - cases));
        EXPECT_EQ(Events(), c.blockEvent ? std::vector<std::string>{id + " 14 0.5"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(npc.IsBlockReported(), c.blockEvent) << c.name;
        const bool support = (c.flags & NPC_ANIM_KEEP_Z) != 0;
        EXPECT_EQ(static_cast<CNPCPhysicsCharacter*>(npc.GetPhysicsCharacter())->stick, support ? 1 : 0) << c.name;
        npc.GetAgent()->SetPosition(Vec3(20, 2 + float(&c - cases), 0));
    }
}

TEST_F(NpcBehavior, TheRootsRotationTurnsTheNpcOnlyWithTheTurnBit)
{
    // Both NPCs get the same root rotation of 0.2 and differ only in the turn bit. Yaw and
    // steering heading are checked together because they must stay equal.
    for (const bool turn : {true, false})
    {
        CNPCMoveBehavior& npc = Npc(turn ? 1 : 2, Vec3(5, turn ? 5 : 8, 0));
        CFakeAgentBlendTree& tree = Tree(npc);
        tree.rootRotation = Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.2f);
        npc.SetAnimationControl(true, turn ? uint32_t(NPC_ANIM_TURN) : 0u);
        UpdateOnce(npc, 0.1f, 0.1f);
        EXPECT_NEAR(npc.GetYaw(), turn ? 0.2f : 0.0f, 1e-5f);
        EXPECT_NEAR(npc.GetSteering().heading, turn ? 0.2f : 0.0f, 1e-5f);
    }
}

// Into the wall at x = 10 from x = 9.3 (radius 0.5): turned by 10 or 20
// degrees (and shortened) the step still reaches the wall; turned by 30
// degrees and shortened to 0.8 x (1 - 0.5236 x 0.8815) + 0.2 it does not,
// on either side, so the coin decides.
TEST_F(NpcBehavior, SlideStepTurnsTheBlockedStepAlongTheBorder)
{
    CNPCMoveBehavior& npc = Npc(1, Vec3(9.3f, 4, 0));
    const Vec3 p(9.3f, 4, 0);
    const Vec3 e(0.3f, 0, 0);
    const float c = 3.0f * 0.17453294f;
    // With c = 0.5236 this gives k = 0.631. The 0.3 step shrinks to 0.189 and, turned by 30
    // degrees, advances 0.164 in x, to 9.464, short of the 9.5 where the radius meets the wall. At
    // 20 degrees the same formula gives k = 0.754 and an x of 9.513, which is still blocked.
    const float k = (1.0f - c * 0.88147354f) * 0.8f + 0.2f;
    for (const int32_t seed : {1, 2, 3, 4})
    {
        // The global generator and a local one get the same seed, so the test can predict the
        // side: the lowest bit of the first number decides the sign. If SlideStep drew another
        // number before its coin, the prediction would no longer match.
        GetGlobalRandom().Seed(seed);
        CMersenneTwister coin;
        coin.Seed(seed);
        const float sign = (coin.RandomU32() & 1u) != 0 ? 1.0f : -1.0f;
        Vec3 out;
        ASSERT_TRUE(npc.SlideStep(p, e, out));
        const Vec3 expected = Quaternion::FromAxisAngle(Vec3(0, 0, 1), sign * c).Rotate(e) * k;
        EXPECT_NEAR(out.x, expected.x, 1e-4f) << seed;
        EXPECT_NEAR(out.y, expected.y, 1e-4f) << seed;
    }
    Vec3 out;
    EXPECT_FALSE(npc.SlideStep(Vec3(9.8f, 4, 0), e, out)) << "no slide from inside the border";
    EXPECT_FALSE(npc.SlideStep(Vec3(9.3f, 0.6f, 0), Vec3(1.5f, -1.5f, 0), out)) << "into the corner";
}

// The block reports on a scripted clock: the first 0.25 s after the block
// began, then every 0.5 s; the end with 0.0 once the NPC is 0.6 away.
TEST_F(NpcBehavior, BlocksAreReportedOnTheirSchedule)
{
    CNPCMoveBehavior& npc = Npc(4, Vec3(2, 2, 0));
    ASSERT_EQ(npc.TaskMove(Vec3(14, 2, 0), 0, 0.5f, 0.0f, -1), 1);
    CPhysicsCharacter& character = *npc.GetPhysicsCharacter();
    // A block is judged by comparing the velocity asked of the character with the one it achieved:
    // 0.1 out of 1 counts as blocked, equal values as free. Both are written by hand because no
    // physics step runs in this test.
    auto block = [&](bool blocked) {
        character.vLastVelocityInput = Vec3(1, 0, 0);
        character.vLastVelocityOutput = blocked ? Vec3(0.1f, 0, 0) : Vec3(1, 0, 0);
    };
    Events();
    std::vector<std::string> seen;
    auto at = [&](float t) {
        // The time is cut to four characters, so an event at 1.25 that reports 0.25 s reads "1.25:
        // 4 14 0.25". Reading the events after each moment ties an entry to the time that raised
        // it.
        PostAt(npc, t);
        for (const std::string& e : Events())
            seen.push_back(std::to_string(t).substr(0, 4) + ": " + e);
    };
    block(true);
    // The block begins at 1.0. At 1.1 it is too young, at 1.25 the first report is due, at 1.5
    // only 0.25 s have passed since that report, and at 1.75 the next one follows with 0.75. The
    // reporting times are multiples of 0.25, exact in a float, so the limits are met without
    // rounding.
    for (float t : {1.0f, 1.1f, 1.25f, 1.5f, 1.75f})
        at(t);
    block(false);
    // Free movement alone does not end the block. At 2.0 and 2.2 the NPC has not moved from its
    // place, and at (2.3, 2.3) it is 0.42 away; at (2, 2.61) it is 0.61 away and the end is
    // reported. The call at 2.5 shows that it is reported once.
    at(2.0f);
    at(2.2f);
    npc.GetAgent()->SetPosition(Vec3(2.3f, 2.3f, 0));
    at(2.3f);
    npc.GetAgent()->SetPosition(Vec3(2, 2.61f, 0));
    at(2.4f);
    at(2.5f);
    EXPECT_EQ(seen, (std::vector<std::string>{"1.25: 4 14 0.25", "1.75: 4 14 0.75", "2.40: 4 14 0"}));
    EXPECT_FALSE(npc.IsBlockReported());

    // Stuck off the navmesh for more than 2 s: the steering's event.
    seen.clear();
    block(true);
    // The flag is set by hand and stays, since no steering update runs here to replace it. The new
    // block begins at 3.0, so at 4.75 it is 1.75 s old and still an ordinary report; at 5.25 it is
    // 2.25 s old and event 15 takes the place of event 14.
    npc.GetSteering().lastSum.flags = SSteeringSum::OffNavmesh;
    for (float t : {3.0f, 3.25f, 3.75f, 4.25f, 4.75f, 5.25f})
        at(t);
    EXPECT_EQ(seen, (std::vector<std::string>{"3.25: 4 14 0.25", "3.75: 4 14 0.75", "4.25: 4 14 1.25",
                                              "4.75: 4 14 1.75", "5.25: 4 15"}));
}

// Moving past a block needs a following NPC whose entity nobody saw.
TEST_F(NpcBehavior, OnlyAnUnseenNpcMovesPastABlock)
{
    CNPCMoveBehavior& npc = Npc(5, Vec3(2, 5, 0));
    ASSERT_EQ(npc.TaskMove(Vec3(8, 5, 0), 0, 0.5f, 0.0f, -1), 1);
    // Normally set while steering; no update has run, so the test supplies the direction in which
    // to look for a free place.
    npc.GetSteering().steerPoint = Vec3(8, 5, 0);
    EXPECT_FALSE(npc.MovePastBlock()) << "no entity";
    auto* mesh = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
    mesh->AttachToWorld(*world);
    npc.GetAgent()->ControlEntity(mesh);
    // Visibility is looked up by scene handle. 77 is not yet in the hidden set, so the entity
    // counts as seen.
    mesh->SetSceneHandle(77);
    EXPECT_FALSE(npc.MovePastBlock()) << "seen in the last frame";
    scene->hidden.insert(77);
    // Layer 1 must win over the hidden set: the handle is still listed as hidden, yet the move is
    // refused. The layer is put back before the next condition is tried, so that one thing at a
    // time stands in the way.
    mesh->SetRenderLayer(1);
    EXPECT_FALSE(npc.MovePastBlock()) << "always visible";
    mesh->SetRenderLayer(0);
    npc.GetSteering().state = PathLib::PATH_IDLE;
    EXPECT_FALSE(npc.MovePastBlock()) << "not following";
    npc.GetSteering().state = PathLib::PATH_FOLLOWING;
    ASSERT_TRUE(npc.MovePastBlock());
    // The first place tried lies 2.1 radii ahead on the way to the steer point: 2 + 0.5 x 2.1 =
    // 3.05.
    EXPECT_NEAR(npc.GetAgent()->GetPosition().x, 2.0f + 0.5f * 2.1f, 1e-4f);
    EXPECT_NEAR(npc.GetAgent()->GetPosition().y, 5.0f, 1e-4f);
}

// Past a block the NPC is put only where its shape keeps a quarter metre
// from everything but the floor: not beside a post the path runs by.
TEST_F(NpcBehavior, MovingPastABlockKeepsClearOfGeometry)
{
    CNPCMoveBehavior& npc = Npc(5, Vec3(2, 5, 0));
    ASSERT_EQ(npc.TaskMove(Vec3(8, 5, 0), 0, 0.5f, 0.0f, -1), 1);
    npc.GetSteering().steerPoint = Vec3(8, 5, 0);
    auto* mesh = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
    mesh->AttachToWorld(*world);
    npc.GetAgent()->ControlEntity(mesh);
    mesh->SetSceneHandle(77);
    scene->hidden.insert(77);
    // A post beside the first place ahead (x 3.05): its face 0.6 from that
    // point's axis, within the capsule's radius and the clearance.
    kit::RigidBody* post = Body(Hold(kit::BoxShape::Create({0.2f, 0.2f, 1.0f})), {3.05f, 5.8f, 1.0f}, nullptr,
                                kit::MOTION_FIXED, 3);
    Physics().QueueAddEntity(*post);
    // Adding a body is only queued, so the queue must be flushed before the clearance can be
    // tested against the post.
    Physics().FlushDeferred();
    ASSERT_TRUE(npc.MovePastBlock());
    EXPECT_NEAR(npc.GetAgent()->GetPosition().x, 2.0f + 0.5f * 2.1f + 1.0f, 1e-4f) << "the next place ahead";
}

TEST_F(NpcBehavior, EvasionNeedsABlockingNpcAndFreeWayAhead)
{
    CNPCMoveBehavior& npc = Npc(6, Vec3(2, 5, 0));
    ASSERT_EQ(npc.TaskMove(Vec3(8, 5, 0), 0, 0.5f, 0.0f, -1), 1);
    npc.GetSteering().steerPoint = Vec3(8, 5, 0);
    npc.TaskStop(1);
    EXPECT_FALSE(npc.CanPerformCreatureEvasion()) << "nobody blocks";
    CNPCMoveBehavior& blocker = Npc(7, Vec3(2.6f, 5, 0));
    EXPECT_FALSE(npc.CanPerformCreatureEvasion()) << "a blocker just added to physics does not count yet";
    // The frames let the new character take part in physics. The suspend flags are then checked to
    // be 0, because a suspended character would not count as a blocker and the next expectation
    // would fail for the wrong reason.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(blocker.GetPhysicsCharacter()->suspendFlags, 0);
    // Two metres ahead is x = 4, which is 1.4 from the blocker at 2.6 and so beyond the two radii
    // of 0.5 together.
    EXPECT_TRUE(npc.CanPerformCreatureEvasion()) << "free from 2 ahead";
    Npc(8, Vec3(3.5f, 5, 0));
    Npc(9, Vec3(4.5f, 5, 0));
    EXPECT_TRUE(npc.CanPerformCreatureEvasion()) << "free from 4 ahead";
    blocker.Pin(true, 2);
    EXPECT_FALSE(npc.CanPerformCreatureEvasion()) << "a pinned NPC blocks nothing";
}

TEST_F(NpcBehavior, TheOrientationLockTurnsTheSteeringAndThePitch)
{
    CNPCMoveBehavior& npc = Npc(1, Vec3(5, 5, 0));
    // From (5, 5, 0) the point lies 4 to the east and 1 up. That gives a heading of pi/2 and a
    // pitch of -atan(1/4), about -0.245, so a negative pitch looks up.
    npc.LockOrientationToPosition(9, 5, 1);
    EXPECT_TRUE(npc.IsOrientationLocked());
    EXPECT_EQ(npc.GetLockedTarget(), Vec3(9, 5, 1));
    // At pi per second the quarter turn takes 0.5 s; the ten steps of 0.1 s leave time to spare.
    for (int i = 0; i < 10; ++i)
        UpdateOnce(npc, 0.1f, 0.1f);
    EXPECT_NEAR(npc.GetSteering().lockedHeading, kPi / 2, 1e-5f);
    EXPECT_NEAR(npc.GetYaw(), kPi / 2, 1e-4f) << "turned at pi per second";
    EXPECT_NEAR(npc.GetAimPitch(), -std::atan2(1.0f, 4.0f), 1e-4f) << "up towards the point";
    // Unlocking must clear the pitch and the steering's heading lock as well, or the NPC would go
    // on aiming at a point it no longer has.
    npc.UnlockOrientation();
    EXPECT_FALSE(npc.IsOrientationLocked());
    EXPECT_EQ(npc.GetAimPitch(), 0.0f);
    EXPECT_EQ(npc.GetSteering().controlFlags & STEER_HEADING_LOCKED, 0u);
    EXPECT_EQ(npc.GetLockedObject(), -1);
}

// End to end with real physics: fake root motion walks the NPC around the
// wall; the completion reaches the scripts once and no block is reported.
TEST_F(NpcBehavior, AnNpcWalksAroundTheWallByRootMotion)
{
    CNPCMoveBehavior& npc = Npc(10, Vec3(2, 2, 0));
    CFakeAgentBlendTree& tree = Tree(npc);
    // The root moves 2/60 m a frame, which is 2 m/s at 60 frames per second.
    tree.rootTranslation = Vec3(0, 2.0f / 60.0f, 0);
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(npc.TaskMove(Vec3(14, 2, 0), 0, 0.5f, 0.0f, -1), 1);
    Events();
    int frames = 0;
    // The frame limit keeps a walk that never arrives from hanging the test; the check below then
    // fails instead.
    while (npc.GetSteering().state == PathLib::PATH_FOLLOWING && frames < 3000)
    {
        Frame();
        ++frames;
    }
    // The extra frames after arrival give a second completion or a late block report time to show
    // up.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_LT(frames, 3000);
    std::vector<std::string> events;
    // Keeps this NPC's events apart from "10 9". Since the list must equal the single completion
    // "10 2", a block report such as "10 14 0.25" would also fail the test.
    for (const std::string& e : Events())
        if (e.rfind("10 ", 0) == 0 && e != "10 9")
            events.push_back(e);
    EXPECT_EQ(events, (std::vector<std::string>{"10 2"}));
    EXPECT_LE((npc.GetAgent()->GetPosition() - Vec3(14, 2, 0)).Length(), 0.7f);
}

// What the animation system reads of an NPC through the agents adapter:
// the steering's remaining turn and local velocity; what it writes: the
// pose flags into the steering, the turning-rate factor, animation control.
TEST_F(NpcBehavior, TheAnimationSystemSeesTheNpcThroughItsSteering)
{
    CNPCMoveBehavior& npc = Npc(12, Vec3(5, 5, 0));
    CAnimationAgentsAdapter adapter(manager, nullptr);
    IAnimationAgent* seen = adapter.GetAgent(12);
    // The adapter hands out the agent itself and not a wrapper, so the values read and written
    // below go straight to the NPC.
    ASSERT_EQ(seen, npc.GetAgent());
    CSteeringAgent& s = npc.GetSteering();
    // The plain difference is -6.0, almost a full turn the wrong way. Wrapped across pi it is 2 x
    // pi - 6 = 0.283, the short way round.
    s.heading = 3.0f;
    s.desiredHeading = -3.0f;
    EXPECT_NEAR(seen->GetTurningState(), 2.0f * kPi - 6.0f, 1e-5f);

    s.controlFlags = STEER_HEADING_LOCKED;
    s.lockedHeading = 0.0f;
    s.heading = 0.0f;
    s.desiredHeading = 0.0f;
    // The acceleration is high enough for the scripted velocity of -1.0 x 0.5 to be reached within
    // one step of 0.1 s. With the heading locked at 0, that world direction is also the local one.
    s.constants[ACCELERATION] = 100.0f;
    scripts.Record("steer");
    scripts.Answer("steer", "{X = -1.0, Y = 0.0, Speed = 0.5, Importance = 1.0}");
    s.SetScriptSteering(CScriptObject::GetRootTable().GetValue("steer"));
    UpdateOnce(npc, 0.1f, 0.1f);
    EXPECT_NEAR(seen->GetControlState().x, -0.5f, 1e-5f);
    EXPECT_NEAR(seen->GetControlState().y, 0.0f, 1e-5f);

    seen->SetPoseFlags(STEER_POSE_TURNS_90 | STEER_POSE_STRAFE);
    EXPECT_EQ(s.poseFlags, uint32_t(STEER_POSE_TURNS_90 | STEER_POSE_STRAFE));
    // Setting pose flags replaces them rather than adding to them, so 0 takes both away.
    seen->SetPoseFlags(0);
    EXPECT_EQ(s.poseFlags, 0u);
    seen->SetTurningRateFactor(0.5f);
    EXPECT_FLOAT_EQ(s.constants[TURNING_RATE], kPi * 0.5f);
    seen->SetAnimationControl(true, NPC_ANIM_TURN);
    EXPECT_TRUE(npc.IsAnimationControlled());
    seen->SetAnimationControl(false, 0);
    EXPECT_FALSE(npc.IsAnimationControlled());
}
