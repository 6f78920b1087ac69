// Creature definitions read from script tables (through the NPC kind, the
// creature family's reading being shared): the machines and their nesting,
// the default set, transitions between sets, "Common" states, "Override"
// and "MultiStates" defaults, the handler keys through the recording
// agent, pending set requests and the transposition search.

#include "BlendTreeReadersFixture.h"
#include "ControllerKindsFixture.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/CreatureStateHandlers.h"
#include "animation/controllers/NPCBlendTreeController.h"

#include <algorithm>

// Each test writes a small table as text, loads it, and then either inspects the machines the
// definition built or runs a controller on it and reads what the fake agent recorded.
class CreatureDefinitionTest : public ControllerKindsTest
{
public:
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        // The tables below take all their clip names from these seven, so a table that needs
        // another clip has to have it added here.
        for (const char* name : {"a", "b", "c", "idle", "walk", "aim", "hit"})
            Put(name, MakeRigClipAsset(3, {1.0f}, 0.0f));
    }
    // An NPC definition loaded from the script text (owned by the fixture);
    // null when the load fails.
    CNPCBlendTreeControllerDefinition* Load(const char* text)
    {
        auto definition = std::make_unique<CNPCBlendTreeControllerDefinition>(DefinitionServices());
        // On failure the half-built definition is destroyed with the local pointer and is not
        // added to the list, so callers check for null before they go on.
        if (!definition->Load(Eval(text), String(rigPath.c_str())))
            return nullptr;
        definitions.push_back(std::move(definition));
        // The list holds base pointers; the cast is valid because the last element was created as
        // this very type just above.
        return static_cast<CNPCBlendTreeControllerDefinition*>(definitions.back().get());
    }
    static const CBlendTreeFSMDefinition& Machine(const CBlendTreeControllerDefinition& d, const char* name)
    {
        const int32_t index = d.FindFSMDefinition(String(name));
        // Does not stop the test when the name is unknown. The clamp below then turns -1 into
        // machine 0 instead of a huge unsigned index, so later failures in the same test may
        // describe the wrong machine; read the first one.
        EXPECT_GE(index, 0) << name;
        return d.GetFSMDefinition(uint32_t(std::max(index, 0)));
    }
    // The target state of from's transition on key, or -1.
    static int32_t Target(const CBlendTreeFSMDefinition& fsm, const char* from, const CBlendTreeSignal& key)
    {
        // An unknown source state and a missing transition both give -1, and the state is tested
        // before it is cast to unsigned.
        const int32_t state = fsm.FindState(String(from));
        const CBlendTreeFSMState::Transition* t = state >= 0 ? fsm.FindTransition(uint32_t(state), key) : nullptr;
        return t != nullptr ? int32_t(t->target) : -1;
    }
    // The signal by which the set machine is asked for a set: the event says what kind of request
    // it is, the text which set.
    static CBlendTreeSignal SetTo(const char* name) { return CBlendTreeSignal(EAnimationEvents::SET_ANIMSET, String(name)); }
};

TEST_F(CreatureDefinitionTest, WithoutAnimationSetsNothingLoads)
{
    // A missing key and an empty list are separate inputs, and both must make the load fail rather
    // than yield a definition without sets.
    EXPECT_EQ(Load("{ Class = 3 }"), nullptr);
    EXPECT_EQ(Load("{ Class = 3, AnimationSets = [] }"), nullptr);
}

TEST_F(CreatureDefinitionTest, RootRunsTheSetsAndEachSetItsOwnMachine)
{
    // The sets cover two clips, one clip and nothing at all, and the default is named explicitly
    // as "Aim", although a set called "Default" exists too.
    const CNPCBlendTreeControllerDefinition* d = Load(R"({ AnimationSets = {
        Default = { Movement = { idle = "idle", walk = "walk" } },
        Aim = { Movement = { idle = "aim" } },
        Bare = {},
    }, DefaultAnimationSet = "Aim" })");
    ASSERT_NE(d, nullptr);
    const CBlendTreeFSMDefinition& root = Machine(*d, "Root");
    const CBlendTreeFSMDefinition& sets = Machine(*d, "AnimSets");
    EXPECT_EQ(d->GetRootIndex(), d->FindFSMDefinition(String("Root")));
    EXPECT_EQ(d->GetAnimSetsIndex(), d->FindFSMDefinition(String("AnimSets")));
    // Only Root starts by itself. AnimSets is started through Root's state 0, which lists it as
    // nested, so marking it active as well would give it two starters.
    EXPECT_TRUE(root.IsActiveAtStart());
    EXPECT_FALSE(sets.IsActiveAtStart());
    // Root: "Default" running AnimSets, then the two custom slots.
    ASSERT_GE(root.GetStateCount(), 3u);
    EXPECT_STREQ(root.GetState(0).GetName().GetText(), "Default");
    // Nested machines are kept as indices into the definition, so the expected value is the index
    // of AnimSets and not its name.
    EXPECT_EQ(root.GetState(0).GetNested(), std::vector<uint32_t>{uint32_t(d->GetAnimSetsIndex())});
    EXPECT_GE(root.FindState(String("CustomNode0")), 0);
    EXPECT_EQ(d->GetCustomSlotFsm(), &root);
    // The tree's top node is the select node of the Root machine, compared by address.
    EXPECT_EQ(d->GetRoot(), &root.GetSelect());
    // One state per set, each running the set's machine.
    for (const char* set : {"Default", "Aim", "Bare"})
    {
        SCOPED_TRACE(set);
        const int32_t state = sets.FindState(String(set));
        // Stops here when the state is missing, because the next line casts the index to unsigned.
        ASSERT_GE(state, 0);
        EXPECT_EQ(sets.GetState(uint32_t(state)).GetNested(), std::vector<uint32_t>{uint32_t(d->FindFSMDefinition(String(set)))});
    }
    EXPECT_EQ(sets.GetDefaultState(), sets.FindState(String("Aim")));
    // A set with a movement gets its "Default" state; a bare set none.
    EXPECT_EQ(Machine(*d, "Default").FindState(String("Default")), 0);
    // The bare set still has a machine of its own that can be found by name; it merely holds no
    // states.
    EXPECT_EQ(Machine(*d, "Bare").GetStateCount(), 0u);
    EXPECT_NE(DescribeMachine(Machine(*d, "Default")).find("blend#"), std::string::npos) << "idle and walk blend";
}

TEST_F(CreatureDefinitionTest, TheDefaultSetIsNamedOrDefaultOrTheFirst)
{
    struct SCase
    {
        const char* what;
        const char* table;
        const char* expected;
    };
    // A null expected name stands for state 0. The other cases look the state up by name, so they
    // do not depend on the order in which the sets become states.
    const SCase cases[] = {
        {"named", R"({ AnimationSets = { Default = {}, Other = {} }, DefaultAnimationSet = "Other" })", "Other"},
        {"no key: Default", R"({ AnimationSets = { Other = {}, Default = {} } })", "Default"},
        {"a name of no set: state 0", R"({ AnimationSets = { Other = {} }, DefaultAnimationSet = "None" })", nullptr},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        const CNPCBlendTreeControllerDefinition* d = Load(test.table);
        ASSERT_NE(d, nullptr);
        const CBlendTreeFSMDefinition& sets = Machine(*d, "AnimSets");
        EXPECT_EQ(sets.GetDefaultState(), test.expected != nullptr ? sets.FindState(String(test.expected)) : 0);
    }
}

TEST_F(CreatureDefinitionTest, TransitionsBetweenSets)
{
    // A names B and C but not Quiet, B names only X, which is no set here, and C has no table at
    // all. Each of the checks below relies on one of these gaps or entries.
    const CNPCBlendTreeControllerDefinition* d = Load(R"({ AnimationSets = {
        A = { Transitions = { B = "hit", C = [ "a", { Animation = "b", Event = 1, EventData = "go", Blend = 0.5 } ] } },
        B = { Transitions = { X = "a" } },
        C = {},
        Quiet = { NoDefaultTransitions = true },
    } })");
    ASSERT_NE(d, nullptr);
    const CBlendTreeFSMDefinition& sets = Machine(*d, "AnimSets");
    const int32_t a = sets.FindState(String("A")), b = sets.FindState(String("B")), c = sets.FindState(String("C"));
    // A string plays the animation in a transition state before B.
    const int32_t viaHit = sets.FindState(String("T_A_B_hit"));
    ASSERT_GE(viaHit, 0);
    EXPECT_EQ(Target(sets, "A", SetTo("B")), viaHit);
    // The clip must not loop, as loop=0 says; the state is only a passage on the way to B.
    EXPECT_NE(DescribeNode(sets.GetState(uint32_t(viaHit)).GetNode()).find("hit loop=0"), std::string::npos);
    // An array: one transition per element, each on its own trigger.
    EXPECT_EQ(Target(sets, "A", SetTo("C")), sets.FindState(String("T_A_C_a")));
    const int32_t viaB = sets.FindState(String("T_A_C_b"));
    ASSERT_GE(viaB, 0);
    EXPECT_EQ(Target(sets, "A", CBlendTreeSignal(EAnimationEvents::PLAY, String("go"))), viaB);
    const CBlendTreeFSMState::Transition* slow =
        sets.FindTransition(uint32_t(a), CBlendTreeSignal(EAnimationEvents::PLAY, String("go")));
    // Taken from the element's Blend key; compare the 0.25 that a transition without the key gets
    // further down.
    EXPECT_EQ(slow->blend, 0.5f);
    // A "Transitions" table without the key falls back to the default.
    EXPECT_EQ(Target(sets, "B", SetTo("A")), a);
    EXPECT_EQ(Target(sets, "B", SetTo("C")), c);
    const CBlendTreeFSMState::Transition* plain = sets.FindTransition(uint32_t(b), SetTo("A"));
    EXPECT_EQ(plain->blend, 0.25f);
    EXPECT_EQ(Target(sets, "C", SetTo("B")), b);
    // "NoDefaultTransitions" on either side removes both directions.
    EXPECT_EQ(Target(sets, "Quiet", SetTo("A")), -1);
    EXPECT_EQ(Target(sets, "A", SetTo("Quiet")), -1);
}

TEST_F(CreatureDefinitionTest, CommonStatesOverridesAndMultiStates)
{
    // Common entries come in both forms, a table for Hit and a bare string for Aim. Kneel is
    // marked as default although it is not written first, so position alone cannot explain the
    // result.
    const CNPCBlendTreeControllerDefinition* d = Load(R"({ Common = { Hit = { Animation = "hit" }, Aim = "aim",
        DefaultTransitions = [] },
      AnimationSets = {
        Over = { Override = { InputAnimations = { Movement = { idle = "idle" } },
                              OverrideAnimations = { Movement = { idle = "aim" } }, Bones = ["b1"] } },
        Poses = { MultiStates = { Stand = { Movement = { idle = "a" } }, Kneel = { Movement = { idle = "b" }, DefaultState = true },
                                  Lie = { Movement = { idle = "c" } } } },
    } })");
    ASSERT_NE(d, nullptr);
    const CBlendTreeFSMDefinition& root = Machine(*d, "Root");
    EXPECT_GE(root.FindState(String("Hit")), 0);
    EXPECT_GE(root.FindState(String("Aim")), 0);
    // The play event carries the state's name, and this way from Default to Hit exists even though
    // DefaultTransitions is empty.
    EXPECT_EQ(Target(root, "Default", CBlendTreeSignal(EAnimationEvents::PLAY, String("Hit"))), root.FindState(String("Hit")));

    const CBlendTreeFSMDefinition& over = Machine(*d, "Over");
    ASSERT_EQ(over.GetStateCount(), 1u);
    // The cast yields null for any other kind of node, so this checks the type of the node and not
    // just that there is one.
    EXPECT_NE(dynamic_cast<const CAnimNodeOverrideDefinition*>(over.GetState(0).GetNode()), nullptr);
    // Order matters in this comparison: the machine for the input animations comes first, the one
    // for the override second.
    const std::vector<uint32_t> inner{uint32_t(d->FindFSMDefinition(String("Over_D_Input"))),
                                      uint32_t(d->FindFSMDefinition(String("Over_D_Override")))};
    EXPECT_EQ(over.GetState(0).GetNested(), inner);

    // The three poses live in a machine of their own, named after the set with _DefaultState
    // added, and not in the set's machine.
    const CBlendTreeFSMDefinition& poses = Machine(*d, "Poses_DefaultState");
    ASSERT_EQ(poses.GetStateCount(), 3u);
    EXPECT_EQ(poses.GetDefaultState(), poses.FindState(String("Kneel")));
    uint32_t transitions = 0;
    // Three source states times three targets makes the 9 counted below; with the pairs of a state
    // and itself left out it would be 6.
    for (uint32_t s = 0; s < poses.GetStateCount(); ++s)
        for (const char* to : {"Stand", "Kneel", "Lie"})
        {
            const CBlendTreeFSMState::Transition* t =
                poses.FindTransition(s, CBlendTreeSignal(kAnimationEventPose, String(to)));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(int32_t(t->target), poses.FindState(String(to)));
            ++transitions;
        }
    EXPECT_EQ(transitions, 9u) << "every pair, each state to itself included";
    // The set's own machine has no state to start in, unlike the pose machine, whose default is
    // Kneel.
    EXPECT_EQ(Machine(*d, "Poses").GetStartingState(), -1);
}

TEST_F(CreatureDefinitionTest, HandlerKeysReachTheAgent)
{
    // Nearly every key here has one visible effect on the recording agent or the look-at flags,
    // and the test checks it when the state is entered and, where it is undone, when the state is
    // left.
    CNPCBlendTreeControllerDefinition* d = Load(R"({ Common = {
        Hit = { Animation = "hit", IsFirePose = true, CustomFlags = "F", TurnRate = 2.0, Dynamic = true, ControlZ = true,
                KeyframedMovement = true, LookAtEnabled = false },
      },
      AnimationSets = { Default = { Movement = { idle = "idle" }, DefaultNodeCustomFlags = "D",
                                    DefaultNodeHandler = { OnInit = "in", OnExit = "" }, DefaultNodeAllowFire = true } } })");
    ASSERT_NE(d, nullptr);
    // Make already runs Init, so the default state has been entered and its handlers have reported
    // by the time this line returns.
    CNPCBlendTreeController& npc = Make<CNPCBlendTreeController>(*d, rigPath);
    // Entering the default set's default state at start.
    EXPECT_NE(std::find(behaviour.calls.begin(), behaviour.calls.end(), "private 7 D on"), behaviour.calls.end());
    const std::vector<std::string> started = AgentEvents();
    // The text "in" comes from OnInit, and the leading 7 is the owner's id.
    EXPECT_NE(std::find(started.begin(), started.end(), "7 19 in"), started.end());
    EXPECT_NE(std::find(started.begin(), started.end(), "7 18 true"), started.end());

    // Drops the lines from the start, so that what is found afterwards was caused by Hit.
    behaviour.calls.clear();
    ASSERT_TRUE(npc.PlayAnimation(String("Hit")));
    EXPECT_EQ(agent.turningRateFactor, 2.0f);
    // The flags add up to 19, so the recorded line is "on 19". Comparing the whole list also
    // proves that entering the default state made no such call.
    EXPECT_EQ(agent.controls, std::vector<std::string>{"on " + std::to_string(1 | 2 | 0x10)});
    // LookAtEnabled = false takes away the animation bit while Hit plays; it is back once Hit has
    // stopped.
    EXPECT_EQ(npc.GetLookAt().flags & CAnimTransformLookAtIk::FLAG_ANIMATION, 0);
    EXPECT_NE(std::find(behaviour.calls.begin(), behaviour.calls.end(), "private 7 F on"), behaviour.calls.end());
    ASSERT_TRUE(npc.StopAnimation(String("Hit")));
    // Stopping sets the factor to 1 explicitly; the fake itself starts at -1, so this value must
    // come from a call.
    EXPECT_EQ(agent.turningRateFactor, 1.0f);
    EXPECT_EQ(agent.controls.back(), "off 0");
    EXPECT_NE(npc.GetLookAt().flags & CAnimTransformLookAtIk::FLAG_ANIMATION, 0);
    EXPECT_NE(std::find(behaviour.calls.begin(), behaviour.calls.end(), "private 7 F off"), behaviour.calls.end());
    const std::vector<std::string> events = AgentEvents();
    // The default node's fire pose left when Hit took over Root, Hit's own
    // when it ended.
    EXPECT_EQ(std::count(events.begin(), events.end(), "7 18 false"), 2);
}

TEST_F(CreatureDefinitionTest, SetRequestsWaitUntilATransitionTakesThem)
{
    // Both ways out of A need a PLAY event with its own text, so a plain request for another set
    // finds nothing to take while A is current.
    CNPCBlendTreeControllerDefinition* d = Load(R"({ AnimationSets = {
        A = { Movement = { idle = "a" }, Transitions = { B = { Event = 1, EventData = "toB" }, C = { Event = 1, EventData = "never" } } },
        B = { Movement = { idle = "b" } },
        C = { Movement = { idle = "c" } },
    }, DefaultAnimationSet = "A" })");
    ASSERT_NE(d, nullptr);
    CNPCBlendTreeController& npc = Make<CNPCBlendTreeController>(*d, rigPath);
    EXPECT_STREQ(npc.GetCurrentAnimationSet().GetText(), "A");
    // False means not taken yet, not lost: the current set stays A and the request is kept as
    // pending.
    EXPECT_FALSE(npc.SetAnimationSet(String("C")));
    EXPECT_STREQ(npc.GetCurrentAnimationSet().GetText(), "A");
    EXPECT_STREQ(npc.GetAnimSetsFSM()->GetPending().name.GetText(), "C");
    // A later transition of the set machine retries it.
    EXPECT_TRUE(npc.PlayAnimation(String("toB")));
    EXPECT_STREQ(npc.GetCurrentAnimationSet().GetText(), "C");
    // C also has default transitions, so this request is taken at once.
    EXPECT_TRUE(npc.SetAnimationSet(String("A")));
    EXPECT_STREQ(npc.GetCurrentAnimationSet().GetText(), "A");
}

TEST_F(CreatureDefinitionTest, TranspositionSearchesRootThenTheCurrentSet)
{
    // Hit exists twice, in Common and in the set's Special table, while Swing is only in the set,
    // so the cases reach both places that are searched.
    CNPCBlendTreeControllerDefinition* d = Load(R"({ Common = { Hit = "hit" },
      AnimationSets = { Default = { Movement = { idle = "idle", walk = "walk" }, Special = { Hit = "a", Swing = "b" } } } })");
    ASSERT_NE(d, nullptr);
    CNPCBlendTreeController& npc = Make<CNPCBlendTreeController>(*d, rigPath);
    struct SCase
    {
        const char* name;
        bool found;
    };
    // "Hit" is found on Root first; "Swing" in the set's machine; the set's
    // "Default" is a blend (no animation node) and ends the search.
    const SCase cases[] = {{"Hit", true}, {"Swing", true}, {"Default", false}, {"Nothing", false}};
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Starts at 9 in each axis, so a zero vector afterwards shows that the call wrote the
        // result and did not just return true.
        Vec3 out(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(npc.GetAnimationTransposition(String(test.name), out), test.found);
        if (test.found)
        {
            EXPECT_EQ(out, Vec3()) << "the clips do not move";
        }
    }
}
