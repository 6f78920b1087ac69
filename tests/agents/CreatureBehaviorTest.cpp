// The creature behaviour over a real physics character: registration
// sequences, shapes given before the character exists, the character's
// place becoming the agent's, the pin rules, blend-tree forwarding through
// the world's animation fake, and the character's reports as agent events.
#include "CreatureFixture.h"

#include "physics/controller/PhysicsSystemController.h"
#include "world/Entity.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// Drives creature behaviours together with the physics character each of them makes when its agent
// joins the world. Most tests build an agent with Creature, reach its behaviour through Behavior,
// and run Settle first when the character has to move, because a newly added one is suspended for
// a few frames. Frame then advances everything by a step. Meanwhile the fakes collect script
// calls, controller commands and warnings, which the tests clear and compare.
class CreatureBehavior : public testing::Test, public SCreatureFixture
{
protected:
    // Gives the calls recorded since the last clearing and clears them, so a second use returns
    // later calls alone. An entry is the function's name followed by its last argument, or the
    // bare name if there are no arguments.
    std::vector<std::string> Functions()
    {
        std::vector<std::string> names;
        for (const SRecordedCall& call : scripts.Calls())
            names.push_back(call.function + (call.arguments.empty() ? "" : " " + call.arguments.back()));
        scripts.ClearCalls();
        return names;
    }
    // Frames until the character's just-added suspension is over.
    void Settle(int frames = 3)
    {
        for (int i = 0; i < frames; ++i)
            Frame();
    }
};
} // namespace

TEST_F(CreatureBehavior, RegistrationFollowsSpawnDetachAndAttach)
{
    // The last argument leaves out the spawn, so the agent is in the world but its creature is not
    // yet registered.
    CMoveAgent& agent = Creature(7, Vec3(0, 0, 0), false);
    CTestCreature& creature = Behavior(agent);
    EXPECT_FALSE(creature.IsRegistered());
    EXPECT_EQ(manager.GetCreatures().Count(), 0u) << "attached but not spawned";
    scripts.ClearCalls();

    agent.OnSpawn();
    // The second spawn has to do nothing. The list of notices further down would show one more
    // entry if it registered again.
    agent.OnSpawn();
    EXPECT_TRUE(creature.IsRegistered());
    EXPECT_EQ(manager.GetCreatures().Count(), 1u) << "a second spawn registers nothing";
    agent.RemoveFromWorld(*world);
    EXPECT_EQ(manager.GetCreatures().Count(), 0u);
    agent.AddToWorld(*world);
    EXPECT_EQ(manager.GetCreatures().Count(), 1u);
    // Changing the id of a registered creature takes it out under 7 and files it again under 8, so
    // the scripts hear both while the count stays 1.
    agent.ChangeId(8);
    EXPECT_EQ(manager.GetCreatures().Count(), 1u);
    // Read in pairs: the spawn and the removal, the return to the world and the leaving of the old
    // id, then the arrival under the new id.
    EXPECT_EQ(Functions(), (std::vector<std::string>{
                               "qm_User.NoticeNewCreature 7", "qm_User.NoticeCreatureDeleted 7",
                               "qm_User.NoticeNewCreature 7", "qm_User.NoticeCreatureDeleted 7",
                               "qm_User.NoticeNewCreature 8"}));
    EXPECT_EQ(creature.charactersMade, 1) << "the character is made once and kept";

    // Here the agent leaves the world before it is destroyed, which is the orderly path; the next
    // test destroys it without leaving.
    agent.RemoveFromWorld(*world);
    agents.clear();
    EXPECT_EQ(manager.GetCreatures().Count(), 0u);
}

TEST_F(CreatureBehavior, DestroyingARegisteredCreatureInTheWorldUnregistersIt)
{
    // Deleted without RemoveFromWorld: neither the world nor the manager
    // keeps a pointer to it, and the scripts hear of it while it is whole.
    Creature(7, Vec3(0, 0, 0));
    ASSERT_EQ(manager.GetCreatures().Count(), 1u);
    // The sink runs at the moment of the call, while the agent is being destroyed. It shows that a
    // script reacting to the notice still finds the behaviour in place.
    scripts.SetCallSink([this](const std::string& function) {
        if (function == "qm_User.NoticeCreatureDeleted")
        {
            EXPECT_NE(agents.back()->GetBehavior(), nullptr);
        }
    });
    agents.clear();
    // Taken out again so that the second creature below is destroyed without this check.
    scripts.SetCallSink({});
    EXPECT_EQ(manager.GetCreatures().Count(), 0u);
    // The world's own list has to forget the agent as well, or a lookup by id would return a
    // dangling pointer.
    EXPECT_EQ(world->GetAgent(7), nullptr);
    EXPECT_EQ(CallsOf("qm_User.NoticeCreatureDeleted"), std::vector<std::string>{"7"});

    // Left out of the world's list behind its back: it still leaves the
    // manager's.
    Creature(8, Vec3(0, 0, 0));
    // The manager's list cannot rely on the world to start the clean-up, so the agent is first
    // dropped from the world alone.
    world->RemoveAgent(agents.back().get());
    agents.clear();
    EXPECT_EQ(manager.GetCreatures().Count(), 0u);
}

TEST_F(CreatureBehavior, ShapesGivenBeforeTheCharacterReachItWhenItIsMade)
{
    // Created but not added to the world, so the behaviour exists while its character does not.
    agents.push_back(CMoveAgent::Create(manager, 3, CREATURE));
    CMoveAgent& agent = *agents.back();
    CTestCreature& creature = Behavior(agent);
    // With no character to receive them, the shapes, the force and the mass have to be kept by the
    // behaviour until one is made.
    agent.CreateCapsule(kCharacterBit, 0.4f, 1.8f, 0.0f, 0);
    agent.CreateCylinder(kCharacterBit, 0.3f, 1.0f, 0.2f, 0);
    agent.SetMaxForce(500.0f);
    agent.SetMass(3.0f);
    ASSERT_EQ(creature.GetPhysicsCharacter(), nullptr);
    // Neutral answers before the character exists.
    creature.Pin(true, 1);
    // A pin given before there is a character does not show up as held.
    EXPECT_FALSE(creature.GetPin());
    EXPECT_FALSE(creature.IsKeyframed());
    EXPECT_EQ(creature.GetVelocity(), Vec3(0, 0, 0));
    // This call and the next have no result to check; they have to return without touching the
    // missing character.
    creature.ZeroVelocity();
    creature.SetGhostMode(false);

    // Joining the world makes the character, and the kept shapes and mass are handed to it: two
    // shapes give two slots.
    agent.AddToWorld(*world);
    CPhysicsCharacter* character = creature.GetPhysicsCharacter();
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetSlotCount(), 2u);
    EXPECT_FLOAT_EQ(character->mass, 3.0f);
    // The character's entry into the physics world is put off, so it has to be flushed before the
    // check.
    Physics().FlushDeferred();
    EXPECT_TRUE(character->IsInWorld());
    agent.CreateCandy(kCharacterBit, 0.3f, 0.5f, 0.0f, 0);
    EXPECT_EQ(character->GetSlotCount(), 3u) << "a shape given later reaches the character at once";
    EXPECT_EQ(creature.GetCollisionShapes().Count(), 3u);
    // The list keeps the order in which shapes were given, so the candy is at index 2.
    EXPECT_EQ(creature.GetCollisionShapes()[2].kind, uint32_t(CCreatureMoveBehavior::SHAPE_CANDY));

    // Clears both copies, the behaviour's list and the character's slots. A shape left in the list
    // could come back with the next character.
    agent.ClearCollisionShape();
    EXPECT_EQ(character->GetSlotCount(), 0u);
    EXPECT_EQ(creature.GetCollisionShapes().Count(), 0u);
}

TEST_F(CreatureBehavior, TheAgentTakesTheCharactersPlaceAfterEachStep)
{
    // A slope of zero gives a level floor, and the agent starts 0.05 above it.
    Slope(0.0f);
    CMoveAgent& agent = Creature(4, Vec3(0, 0, 0.05f));
    CTestCreature& creature = Behavior(agent);
    Settle();
    // Asks for a speed of 2 along x. After sixty frames the agent has to be more than 1 away from
    // its start.
    creature.desired = Vec3(2.0f, 0.0f, 0.0f);
    for (int i = 0; i < 60; ++i)
        Frame();
    const Vec3 at = creature.GetPhysicsCharacter()->GetPosition();
    // The comparison is exact because the agent takes over the character's position as it is.
    EXPECT_EQ(agent.GetPosition(), at);
    EXPECT_GT(at.x, 1.0f) << "walked along x";
    EXPECT_NEAR(at.z, 0.0f, 0.1f) << "stands on the floor";
    // The agent's own SetPosition moves the character and the root.
    agent.SetPosition(Vec3(5, 5, 0));
    // Here the place goes the other way, from the agent to the character and the root. All three
    // have to agree, or the next step would pull the agent back.
    EXPECT_EQ(creature.GetRootPosition(), Vec3(5, 5, 0));
    EXPECT_EQ(creature.GetPhysicsCharacter()->GetPosition(), Vec3(5, 5, 0));
}

// Pinning adds bits to those already set. Unpinning clears the given bits, but releases the
// character only if they are exactly the bits that were set.
TEST_F(CreatureBehavior, PinKeepsTheUnionAndReleasesOnlyOnAnExactUnpin)
{
    CMoveAgent& agent = Creature(4, Vec3(0, 0, 0));
    CTestCreature& creature = Behavior(agent);
    Settle();
    CPhysicsCharacter& character = *creature.GetPhysicsCharacter();
    ASSERT_FALSE(creature.GetPin());
    ASSERT_EQ(character.suspendFlags, 0);

    // The steps build on each other. From 1, pinning 2 gives 3; unpinning 1 leaves 2 and stays
    // held; unpinning 2 matches exactly and releases.
    struct
    {
        bool pin;
        uint32_t bits;
        // The suspend bits expected on the character after the step.
        uint16_t after;
        // Kept apart from the bits, because the two can differ: with 5 set, unpinning 7 clears the
        // bits to 0 but leaves the creature held.
        bool held;
    } steps[] = {
        {true, 1, 1, true},  {true, 2, 3, true},   {false, 1, 2, true}, // not every bit: still held
        {false, 2, 0, false}, {true, 5, 5, true},  {false, 7, 0, true}, // more bits than set: held
        {true, 1, 1, true},   {false, 1, 0, false},
    };
    for (const auto& step : steps)
    {
        creature.Pin(step.pin, step.bits);
        // The step is named in the message, since a wrong result early in the table also upsets
        // the steps after it.
        EXPECT_EQ(character.suspendFlags, step.after) << step.pin << " " << step.bits;
        EXPECT_EQ(creature.GetPin(), step.held) << step.pin << " " << step.bits;
    }
    EXPECT_TRUE(creature.IsKeyframed() == false);

    // A keyframed character stays held whatever is unpinned.
    character.Hold();
    creature.Pin(true, 4);
    creature.Pin(false, 4);
    // Pinning and unpinning the same bit would release a character that was not held by other
    // means, as the last two steps above show.
    EXPECT_TRUE(creature.GetPin());
    creature.SetAnimationFlags(ANIMATION_CONTROL_KEYFRAMED);
    EXPECT_TRUE(creature.IsKeyframed());
}

TEST_F(CreatureBehavior, TheCharactersReportsBecomeAgentEvents)
{
    CMoveAgent& agent = Creature(9, Vec3(0, 0, 0));
    CTestCreature& creature = Behavior(agent);
    scripts.ClearCalls();
    // The reports are made through the owner interface, which is how a character reaches its
    // creature.
    CPhysicsCharacter::COwner& owner = creature;
    EXPECT_EQ(owner.GetAgent(), &agent);
    owner.OnVelocityHigh(Vec3(1.5f, -2.5f, 3.5f));
    owner.OnFalling();
    owner.OnFallenFromHeight(4.5f);
    // An entry starts with the agent's id and the event's code, followed by the values: the first
    // is agent 9, event 8 and the three parts of the velocity. In the second, both 9s are meant,
    // one as the id and one as the code.
    EXPECT_EQ(CallsOf("AgentEvent"),
              (std::vector<std::string>{"9 8 1.5 -2.5 3.5", "9 9", "9 10 4.5"}));
}

// Runs one table of operations in two states, first without a controller, where they answer false,
// and then with one that answers true, where the recorded commands have to match.
TEST_F(CreatureBehavior, BlendTreeOperationsReachTheControllerAndAnswerFalseWithoutOne)
{
    CMoveAgent& agent = Creature(5, Vec3(0, 0, 0));
    CTestCreature& creature = Behavior(agent);
    const CScriptObject table = CScriptObject::CreateTable();

    struct SOperation
    {
        // The commands expected at the controller, joined by a bar when an operation sends more
        // than one. A bar at the end marks an operation that returns nothing.
        const char* call;
        // Operations without a result return true here, so that they fit the same table.
        std::function<bool()> run;
    };
    float value = 0.0f;
    Vec3 vector;
    const String walk("walk");
    const std::vector<SOperation> operations = {
        {"RaiseSignal 1 walk", [&] { return creature.PlayAnimation(walk); }},
        {"RaiseSignal 2 walk", [&] { return creature.StopAnimation(walk); }},
        {"RaiseSignal 9 walk", [&] { return creature.DoCustomAnimationEvent(walk); }},
        {"SetMasterWeight 3 0.50|RaiseSignal 1 walk", [&] { return creature.PlayBlendedAnimation(walk, 3, 0.5f); }},
        {"SetMasterWeight 10 0.25|RaiseSignal 1 walk", [&] { return creature.PlayComplexAnimation(walk, 0.25f); }},
        {"BlendedTurn 9 45.00", [&] { return creature.BlendedTurn(45.0f); }},
        {"SetAnimationSet walk", [&] { return creature.SetAnimationSet(walk); }},
        {"SetPose walk", [&] { return creature.SetPose(walk); }},
        {"GetAnimationTransposition walk", [&] { return creature.GetAnimationTransposition(walk, vector); }},
        {"GetAnimationLength walk", [&] { return creature.GetAnimationLength(walk, value); }},
        {"GetAnimationLength_R walk", [&] { return creature.GetAnimationLength_R(walk, value); }},
        {"GetAnimationProgress walk", [&] { return creature.GetAnimationProgress(walk, value); }},
        {"PlayCustomAnimationFile walk 1.50 1 0", [&] { return creature.PlayCustomAnimationFile(walk, 1.5f, true); }},
        {"IsAnimationPlaying walk", [&] { return creature.IsAnimationPlaying(walk); }},
        {"SetAnimationSpeed walk 2.00", [&] { return creature.SetAnimationSpeed(walk, 2.0f); }},
        {"SetCurrentAnimationSpeed 0.75", [&] { return creature.SetCurrentAnimationSpeed(0.75f); }},
        {"SetMasterWeight 10 0.40|", [&] { creature.OverrideAnimationWeight(0.4f); return true; }},
        {"SetSpeed 1.25|", [&] { creature.OverrideAnimationSpeed(1.25f); return true; }},
        {"SetBlendTreeActive 1|", [&] { creature.SetBlendTreeActive(true); return true; }},
    };

    // No entity, then an entity that is no skinned mesh: nothing is made.
    EXPECT_FALSE(creature.SpawnBlendTreeController(table));
    EXPECT_FALSE(creature.AcquireSkeletonConstraints(table));
    auto* plain = new CTestEntity(*world, TYPE_MESH | TYPE_STATICMESH);
    plain->AttachToWorld(*world);
    agent.ControlEntity(plain);
    EXPECT_FALSE(creature.SpawnBlendTreeController(table));
    // Neither the missing entity nor the static mesh gets as far as the animation service.
    EXPECT_TRUE(animation.agentCalls.empty());
    // Rows ending in a bar are left out, because their true comes from the lambda and says nothing
    // about the missing controller.
    for (const SOperation& operation : operations)
        if (operation.call[std::string(operation.call).size() - 1] != '|')
        {
            EXPECT_FALSE(operation.run()) << operation.call << " without a controller";
        }
    EXPECT_EQ(creature.GetBlendTreeController(), nullptr);
    EXPECT_TRUE(creature.GetCurrentAnimationSet().IsEmpty());

    auto* mesh = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
    mesh->AttachToWorld(*world);
    agent.ControlEntity(mesh);
    // The request now reaches the service but gets no controller, and it is still recorded. That
    // is why two tree entries are expected below for one successful spawn.
    animation.noAgentTree = true;
    EXPECT_FALSE(creature.SpawnBlendTreeController(table)) << "the table gives no controller";
    animation.noAgentTree = false;
    ASSERT_TRUE(creature.SpawnBlendTreeController(table));
    EXPECT_TRUE(creature.AcquireSkeletonConstraints(table));
    EXPECT_EQ(animation.agentCalls, (std::vector<std::string>{"tree 5", "tree 5", "constraints"}));
    CFakeAgentBlendTree& tree = *animation.lastAgentTree;
    // Makes the fake agree to each operation, so a false can come only from the forwarding.
    tree.answerAll = true;
    for (const SOperation& operation : operations)
    {
        // Without this, the commands of earlier rows would be joined into this one.
        tree.calls.clear();
        EXPECT_TRUE(operation.run()) << operation.call;
        std::string joined;
        for (const std::string& call : tree.calls)
            joined += (joined.empty() ? "" : "|") + call;
        // The closing bar is a mark for the table and not part of a command, so it is removed
        // before comparing.
        std::string expected = operation.call;
        if (expected.back() == '|')
            expected.pop_back();
        EXPECT_EQ(joined, expected);
    }
    // The answer turns false although the fake agrees to everything else, so this operation
    // depends on there being a current node.
    tree.hasCurrentNode = false;
    EXPECT_FALSE(creature.SetCurrentAnimationSpeed(1.0f)) << "no current animation node";
    EXPECT_EQ(std::string(creature.GetCurrentAnimationSet().c_str()), "walk");
    EXPECT_FLOAT_EQ(creature.ScriptGetAnimationLength(walk), 2.0f);

    // The controller's per-frame update runs in Update.
    Frame();
    Frame();
    EXPECT_EQ(tree.updates, 2);
    // A second spawn replaces the controller.
    ASSERT_TRUE(creature.SpawnBlendTreeController(table));
    // The replaced controller is destroyed at once, so the reference tree is no longer valid after
    // this spawn.
    EXPECT_EQ(animation.destroyedAgentTrees, 1);
}

// Calls each method and then checks at once, with no frame in between, that its value has been
// stored or passed on. The rows share one creature, so their order matters.
TEST_F(CreatureBehavior, TheScriptMethodsStoreAndPassOnTheirValues)
{
    CMoveAgent& agent = Creature(5, Vec3(0, 0, 0));
    CTestCreature& creature = Behavior(agent);
    Settle();
    CPhysicsCharacter& character = *creature.GetPhysicsCharacter();
    struct SMethod
    {
        const char* name;
        // Changes the creature or its agent; the row after it starts from the state left behind.
        std::function<void()> call;
        // Reads the value back, on the character or the agent as well where it is passed on.
        std::function<bool()> holds;
    };
    // Several rows undo or use an earlier one. TaskIdle has to clear the velocity (1, 2, 3) set
    // just before it, and the ghost and pin rows come in pairs of on and off.
    const SMethod methods[] = {
        {"SetMovementSpeed", [&] { creature.SetMovementSpeed(2.5f, 0.5f); },
         [&] {
             return creature.GetMovementSpeed() == 2.5f && creature.GetAccelerationFactor() == 0.5f &&
                    character.maxSpeed == 2.5f;
         }},
        {"SetMass", [&] { agent.SetMass(7.0f); }, [&] { return creature.GetMass() == 7.0f && character.mass == 7.0f; }},
        {"SetMaxForce", [&] { agent.SetMaxForce(55.0f); }, [&] { return creature.GetMaxForce() == 55.0f; }},
        {"SetVisibilityRange", [&] { creature.SetVisibilityRange(30.0f, 12.0f); },
         [&] { return creature.GetVisibilityRange() == 30.0f && creature.GetHearingRange() == 12.0f; }},
        {"SetVisibilityMask", [&] { creature.SetVisibilityMask(6); },
         [&] { return creature.GetVisibility()->GetVisibilityMask() == 6u; }},
        {"SetVisibilityObserveMask", [&] { creature.SetVisibilityObserveMask(9); },
         [&] { return creature.GetVisibility()->GetObserveMask() == 9u; }},
        {"UpdateVisibility", [&] { creature.UpdateVisibility(); },
         [&] { return creature.GetVisibility()->GetNextUpdateTime() == 0.0f; }},
        {"SetAimPitch", [&] { creature.SetAimPitch(0.4f); }, [&] { return creature.GetAimPitch() == 0.4f; }},
        {"GetYawOrientation", [&] { creature.SetYawForTest(1.25f); },
         [&] { return creature.ScriptGetYawOrientation() == 1.25f && creature.GetYaw() == 1.25f; }},
        {"GetControlState", [&] { creature.SetLocalVelocity(Vec3(1, 2, 3)); },
         [&] { return creature.GetControlState() == Vec3(1, 2, 3); }},
        {"TaskIdle", [&] { creature.TaskIdle(); }, [&] { return creature.GetControlState() == Vec3(0, 0, 0); }},
        {"SetGhostMode on", [&] { creature.SetGhostMode(true); },
         [&] { return (agent.GetCollisionFlags() & COLLISION_GHOST) != 0; }},
        {"SetGhostMode off", [&] { creature.SetGhostMode(false); },
         [&] { return (agent.GetCollisionFlags() & COLLISION_GHOST) == 0; }},
        {"SetRootPositionAndOrientation", [&] { creature.SetRootPositionAndOrientation(Vec3(4, 5, 6), 0.5f); },
         [&] {
             // Giving a root also sets the flag that keeps it. The yaw of 0.5 lasts until the
             // SetOrientation row, where the root takes the creature's own yaw of 1.25 set
             // earlier.
             return creature.GetRootPosition() == Vec3(4, 5, 6) && creature.GetRootYaw() == 0.5f &&
                    creature.GetKeepRoot();
         }},
        {"SetOrientation", [&] { agent.SetOrientation(Quaternion()); }, [&] { return creature.GetRootYaw() == 1.25f; }},
        {"IsKeyframed by pin", [&] { creature.Pin(true, 1); }, [&] { return creature.IsKeyframed(); }},
        {"unpinned", [&] { creature.Pin(false, 1); }, [&] { return !creature.IsKeyframed(); }},
        {"ZeroVelocity", [&] { character.SetVelocity(Vec3(1, 1, 1)); creature.ZeroVelocity(); },
         [&] { return creature.GetVelocity() == Vec3(0, 0, 0); }},
        {"IsInterpolatingPosition", [&] { creature.SetControl(2); },
         [&] { return creature.IsInterpolatingPosition(); }},
    };
    for (const SMethod& method : methods)
    {
        method.call();
        EXPECT_TRUE(method.holds()) << method.name;
    }
}

// The pitch turns about x and the yaw about z, each with half its angle in the quaternion: a pitch
// of 0.5 uses 0.25 and a yaw of 1.0 uses 0.5.
TEST_F(CreatureBehavior, YawAndPitchOrientationsAreTheHalfAngleRotations)
{
    CTestCreature& creature = Behavior(Creature(5, Vec3(0, 0, 0)));
    creature.SetYawForTest(1.0f);
    creature.SetAimPitch(0.5f);
    const Quaternion pitch = creature.GetPitchOrientation();
    EXPECT_FLOAT_EQ(pitch.w, std::cos(0.25f));
    EXPECT_FLOAT_EQ(pitch.x, std::sin(0.25f));
    EXPECT_EQ(pitch.y, 0.0f);
    const Quaternion yaw(std::cos(0.5f), 0.0f, 0.0f, std::sin(0.5f));
    // The order of the product matters. Swapping the factors leaves w, x and z alone but flips the
    // sign of y, here about 0.12 in size, so the check on y is the one that pins the order.
    const Quaternion expected = pitch * yaw;
    const Quaternion got = creature.GetYawOrientation();
    EXPECT_FLOAT_EQ(got.w, expected.w);
    EXPECT_FLOAT_EQ(got.x, expected.x);
    EXPECT_FLOAT_EQ(got.y, expected.y);
    EXPECT_FLOAT_EQ(got.z, expected.z);
}

TEST_F(CreatureBehavior, AForceReachesTheCharacter)
{
    Slope(0.0f);
    CMoveAgent& agent = Creature(5, Vec3(0, 0, 0.05f));
    CTestCreature& creature = Behavior(agent);
    // The suspension has to be over before the force is applied, so that the character is free to
    // move.
    Settle();
    CForceInfo force;
    force.m_force = Vec3(0, 400, 0);
    creature.ApplyForce(force);
    // The force is given once, and the agent, which starts at y = 0, is then given ten frames to
    // show movement.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_GT(agent.GetPosition().y, 0.01f) << "pushed along y";
}

// Gives a non-finite number to each setter in turn and expects a warning and no change. One such
// value in the character would spread through later physics steps.
TEST_F(CreatureBehavior, NonFiniteNumbersNeverReachTheCharacter)
{
    CMoveAgent& agent = Creature(5, Vec3(0, 0, 0));
    CTestCreature& creature = Behavior(agent);
    CPhysicsCharacter& character = *creature.GetPhysicsCharacter();
    const float nan = std::nanf("");
    const float inf = INFINITY;
    CForceInfo force;
    // One bad component is enough to make the whole force unusable.
    force.m_force = Vec3(0, inf, 0);
    struct
    {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"mass", [&] { agent.SetMass(nan); }},
        {"maximum force", [&] { agent.SetMaxForce(-inf); }},
        {"speed", [&] { creature.SetMovementSpeed(nan, 1.0f); }},
        {"acceleration", [&] { creature.SetMovementSpeed(1.0f, inf); }},
        {"force", [&] { creature.ApplyForce(force); }},
        {"capsule", [&] { agent.CreateCapsule(kCharacterBit, nan, 1.0f, 0.0f, 0); }},
        {"candy", [&] { agent.CreateCandy(kCharacterBit, 0.5f, inf, 0.0f, 0); }},
        {"root", [&] { creature.SetRootPositionAndOrientation(Vec3(nan, 0, 0), 0.0f); }},
        {"root yaw", [&] { creature.SetRootPositionAndOrientation(Vec3(1, 0, 0), inf); }},
    };
    for (const auto& c : calls)
    {
        // Cleared for each row, so the count of one means this call warned, and warned once.
        environment.warnings.clear();
        c.call();
        EXPECT_EQ(environment.warnings.size(), 1u) << c.name;
    }
    // The mass is read from both the behaviour and the character, because a refused value must not
    // be stored in either.
    EXPECT_EQ(creature.GetMass(), 1.0f);
    EXPECT_EQ(character.mass, 1.0f);
    EXPECT_EQ(creature.GetMaxForce(), 10000.0f);
    EXPECT_EQ(creature.GetMovementSpeed(), 1.0f);
    EXPECT_EQ(creature.GetAccelerationFactor(), 1.0f);
    // Both bad shapes are turned away before they are listed, whether the bad number is the radius
    // or the length.
    EXPECT_EQ(creature.GetCollisionShapes().Count(), 0u);
    EXPECT_FALSE(creature.GetKeepRoot());
    // The root yaw row comes with a usable position, (1, 0, 0). The root staying at zero shows
    // that position and yaw are refused together.
    EXPECT_EQ(creature.GetRootPosition(), Vec3(0, 0, 0));
    // An infinite force that got through would show up here as a velocity that is not finite.
    EXPECT_TRUE(std::isfinite(character.linearVelocity.y));
}

TEST_F(CreatureBehavior, AttachingTwiceFilesTheCreatureOnce)
{
    CMoveAgent& agent = Creature(7, Vec3(0, 0, 0));
    CTestCreature& creature = Behavior(agent);
    // The agent is already in the world, so this direct call is a second attachment of the same
    // behaviour. It has to add no list entry and make no second character.
    creature.AttachToWorld(world.get());
    EXPECT_EQ(manager.GetCreatures().Count(), 1u);
    EXPECT_EQ(creature.charactersMade, 1);
    agent.RemoveFromWorld(*world);
    EXPECT_EQ(manager.GetCreatures().Count(), 0u) << "no second entry left behind";
    // The behaviour keeps its character after leaving, but the character is no longer part of the
    // physics world.
    EXPECT_FALSE(creature.GetPhysicsCharacter()->IsInWorld());
}
