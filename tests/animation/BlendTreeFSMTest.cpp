// State-machine definitions, transition keys and machines at run time.
#include "BlendTreeControllerFixture.h"

#include "animation/blendtree/BlendTreeSignals.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>

// ---- Keys

TEST(BlendTreeSignalKeys, EqualityNeedsKindValueAndNameIdentity)
{
    const String walk("walk");
    // Giving only a name leaves the value at -1, and two strings made separately from the same
    // text count as the same name.
    EXPECT_EQ(CBlendTreeSignal(EAnimationEvents::PLAY, walk), CBlendTreeSignal(EAnimationEvents::PLAY, -1, String("walk")));
    EXPECT_FALSE(CBlendTreeSignal(EAnimationEvents::PLAY, walk) == CBlendTreeSignal(EAnimationEvents::STOP, walk));
    // A value of -1 is no wildcard; it differs from 3 like any other value.
    EXPECT_FALSE(CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, 3) == CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, -1));
    EXPECT_FALSE(CBlendTreeSignal(EAnimationEvents::CUSTOM, walk) == CBlendTreeSignal(EAnimationEvents::CUSTOM, String("run")));
    EXPECT_TRUE(CBlendTreeSignal().IsEmpty());
}

// Inserts 5 * 4 * 4 = 80 distinct keys in shuffled order, then compares the state's list with a
// plain sort and looks up each key.
TEST(BlendTreeSignalKeys, BisectionFindsEveryKeyOfAReferenceSort)
{
    // Kinds signed, values unsigned (-1 after every other value), names by
    // identity: a state's transitions found by bisection whatever the
    // insertion order.
    std::vector<CBlendTreeSignal> keys;
    const char* names[] = {"", "a", "b", "walk"};
    for (int32_t kind : {-2, 1, 2, 3, 9})
        for (int32_t value : {-1, 0, 5, 0x7FFFFFFF})
            for (const char* name : names)
                keys.emplace_back(kind, value, String(name));
    CMersenneTwister random;
    // A fixed seed gives the same shuffle in each run, so a failure can be repeated.
    random.Seed(17);
    std::vector<CBlendTreeSignal> shuffled = keys;
    for (size_t i = shuffled.size() - 1; i > 0; --i)
        std::swap(shuffled[i], shuffled[size_t(random.RandomRange(0, int32_t(i)))]);
    // No node and no handler are needed, as only the transitions are used.
    CBlendTreeFSMState state(0, String("s"), nullptr, nullptr);
    // The target carries the position in the shuffled list, so a lookup can prove it found this
    // very key and not a neighbour.
    for (size_t i = 0; i < shuffled.size(); ++i)
        ASSERT_TRUE(state.InsertTransition(shuffled[i], {uint32_t(i), 0.0f, nullptr}));
    std::vector<CBlendTreeSignal> reference = keys;
    // Names are ordered by identity and not by text, so the expected order is computed with the
    // same comparison instead of being written out.
    std::sort(reference.begin(), reference.end(), SignalKeyLess);
    ASSERT_EQ(state.GetTransitions().size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_TRUE(state.GetTransitions()[i].key == reference[i]) << i;
    for (size_t i = 0; i < shuffled.size(); ++i)
    {
        const CBlendTreeFSMState::Transition* found = state.FindTransition(shuffled[i]);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->target, uint32_t(i));
    }
    EXPECT_EQ(state.FindTransition(CBlendTreeSignal(EAnimationEvents::PLAY, String("run"))), nullptr);
    // Kind 4 lies between the kinds 3 and 9 in the list, so this search misses in the middle and
    // not at an end.
    EXPECT_EQ(state.FindTransition(CBlendTreeSignal(4, 0)), nullptr);
    // Unsigned values: -1 sorts after the largest positive value.
    EXPECT_TRUE(SignalKeyLess(CBlendTreeSignal(1, 0x7FFFFFFF), CBlendTreeSignal(1, -1)));
}

// ---- Definitions

TEST(BlendTreeFSMDefinition, AddStateAppendsSelectChildrenAndMixesTheNameIntoTheHashWord)
{
    // Declared before the machine, which refers to it, so that it is destroyed after it.
    CAnimNodeSelectDefinition select;
    CBlendTreeFSMDefinition fsm(String("Root"), select, 0, true);
    // Expected words: the independent MurmurHash2 of node_hashes.py of the
    // name (seed 0xF32D15BD), mixed into the kind's seed word.
    auto* slot = new CAnimNodeAnimationSlotDefinition();
    auto* blend = new CAnimNodeBlendDefinition();
    EXPECT_EQ(fsm.AddState(String("CustomNode0"), slot, nullptr), 0u);
    EXPECT_EQ(fsm.AddState(String("idle"), blend, nullptr), 1u);
    EXPECT_EQ(slot->GetHash(), 0x41952791u);
    EXPECT_EQ(blend->GetHash(), 0x086D643Du);
    ASSERT_EQ(select.GetChildCount(), 2u);
    // State i and child i of the select belong together; the machine switches its select by state
    // index and relies on this.
    EXPECT_EQ(fsm.GetStateNode(0), slot);
    EXPECT_EQ(fsm.GetStateNode(1), blend);
    // An index past the last state gives null instead of reading outside the children.
    EXPECT_EQ(fsm.GetStateNode(2), nullptr);
    EXPECT_EQ(fsm.GetState(1).GetIndex(), 1u);
    EXPECT_EQ(fsm.GetId(), 0xFFFFFFFFu) << "numbered by the controller definition's Load";
}

// AddTransition takes over the signal as soon as it is called, even when it refuses the
// transition, so a caller must neither delete nor use it afterwards.
TEST(BlendTreeFSMDefinition, TheFirstTransitionOnAKeyWinsAndRefusedSignalsAreReleased)
{
    // Before the machine: its states delete the kept signal, which counts
    // into them.
    TLog log;
    int deleted = 0;
    CAnimNodeSelectDefinition select;
    CBlendTreeFSMDefinition fsm(String("Root"), select, 0, true);
    for (const char* name : {"a", "b", "c"})
        fsm.AddState(String(name), new CAnimNodeAnimationSlotDefinition(), nullptr);
    const CBlendTreeSignal key(EAnimationEvents::PLAY, String("b"));
    EXPECT_TRUE(fsm.AddTransition(0, 1, key, 0.3f, new CRecordingSignal(log, "first", &deleted)));
    EXPECT_FALSE(fsm.AddTransition(0, 2, key, 0.5f, new CRecordingSignal(log, "second", &deleted)));
    // Only "second" is gone so far; "first" lives on in its state.
    EXPECT_EQ(deleted, 1);
    const CBlendTreeFSMState::Transition* t = fsm.FindTransition(0, key);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->target, 1u);
    EXPECT_FLOAT_EQ(t->blend, 0.3f);
    EXPECT_TRUE(fsm.HasTransition(0, key));
    // Transitions belong to the state they leave, so the same key is unknown in state 1.
    EXPECT_FALSE(fsm.HasTransition(1, key));
    // Ends outside the states are refused.
    EXPECT_FALSE(fsm.AddTransition(0, 3, CBlendTreeSignal(EAnimationEvents::STOP, 0), 0.1f, new CRecordingSignal(log, "x", &deleted)));
    // A transition may come without a signal, so a refusal has to cope with null as well.
    EXPECT_FALSE(fsm.AddTransition(5, 0, CBlendTreeSignal(EAnimationEvents::STOP, 0), 0.1f, nullptr));
    // The signals "second" and "x" have been released by now.
    EXPECT_EQ(deleted, 2);
}

// Follows the starting state through 1, 2, -1 and 0 while the select's default child goes through
// 1, 2, 2 and 0.
TEST(BlendTreeFSMDefinition, StatesByNameAndTheStartingAndDefaultStates)
{
    CAnimNodeSelectDefinition select;
    CBlendTreeFSMDefinition fsm(String("Root"), select, 1, true);
    EXPECT_EQ(fsm.FindState(String("a")), -1) << "no states";
    // Set by the constructor, before any state exists.
    EXPECT_EQ(select.defaultChild, 1);
    for (const char* name : {"a", "b", "c"})
        fsm.AddState(String(name), new CAnimNodeAnimationSlotDefinition(), nullptr);
    EXPECT_EQ(fsm.FindState(String("c")), 2);
    EXPECT_EQ(fsm.FindState(String("d")), -1);
    EXPECT_EQ(fsm.GetDefaultState(), 1);
    EXPECT_EQ(fsm.GetStartingState(), 1);
    fsm.SetStartingState(2);
    EXPECT_EQ(fsm.GetStartingState(), 2);
    // Changing the starting state leaves the default state alone.
    EXPECT_EQ(fsm.GetDefaultState(), 1);
    EXPECT_EQ(select.defaultChild, 2);
    fsm.SetStartingState(-1);
    EXPECT_EQ(fsm.GetStartingState(), -1);
    EXPECT_EQ(select.defaultChild, 2) << "a negative starting state leaves the select alone";
    // The other direction is coupled: setting the default state also resets the starting state,
    // here from -1 to 0.
    fsm.SetDefaultState(0);
    EXPECT_EQ(fsm.GetStartingState(), 0);
    EXPECT_EQ(select.defaultChild, 0);
}

// A transition state sits between two others: "go" leads from state 0 into it, and the end of its
// own animation leads on to state 1.
TEST(BlendTreeFSMDefinition, ATransitionStatePlaysOnceAndGoesOnOnItsOwnEnd)
{
    CAnimNodeSelectDefinition select;
    CBlendTreeFSMDefinition fsm(String("Root"), select, 0, true);
    fsm.AddState(String("a"), new CAnimNodeAnimationSlotDefinition(), nullptr);
    fsm.AddState(String("b"), new CAnimNodeAnimationSlotDefinition(), nullptr);
    auto* node = new CAnimNodeAnimationSlotDefinition();
    // The index has to be set before the state is added, because it becomes the value in the key
    // of the transition that leaves it.
    node->SetIndex(9);
    TLog log;
    auto* extra = new CRecordingHandler(log, "t");
    const uint32_t t = fsm.AddTransitionState(String("T_0_1_x"), node, 0, 1, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("go")), 0.4f,
                                              extra, nullptr);
    EXPECT_EQ(t, 2u);
    ASSERT_NE(fsm.FindTransition(0, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("go"))), nullptr);
    EXPECT_EQ(fsm.FindTransition(0, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("go")))->target, t);
    const CBlendTreeFSMState::Transition* back = fsm.FindTransition(t, CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, 9));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->target, 1u);
    EXPECT_FLOAT_EQ(back->blend, 0.4f);
    // The way out is tied to this node alone; a finished signal with value -1 does not take it.
    EXPECT_EQ(fsm.FindTransition(t, CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, -1)), nullptr);
    // The given handler first, then the shared one-shot handler.
    auto* pair = dynamic_cast<CBlendTreeFSMState::MultiHandler*>(fsm.GetState(t).GetHandler());
    // The cast gives null for a handler of another type, which the assertion turns into a clear
    // failure.
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->first, extra);
    EXPECT_EQ(pair->second, CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::Get());
    // Without a handler: the shared one alone.
    const uint32_t u = fsm.AddTransitionState(String("T_1_0_y"), new CAnimNodeAnimationSlotDefinition(), 1, 0,
                                              CBlendTreeSignal(EAnimationEvents::CUSTOM, String("back")), 0.1f, nullptr, nullptr);
    // Compared by address, as the handler is one shared object.
    EXPECT_EQ(fsm.GetState(u).GetHandler(), CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::Get());
}

// ---- Machines

namespace
{
// Machine "Root" (active at start) over slot states; states named in
// stateNames, each with a recording handler tagged by its name.
CBlendTreeFSMDefinition* AddMachine(CTestKind& kind, const char* name, CAnimNodeSelectDefinition& select,
                                    std::initializer_list<const char*> stateNames, bool activeAtStart, TLog& log)
{
    // State 0 is both default and starting state, so a machine that starts enters the first name
    // in the list.
    CBlendTreeFSMDefinition* fsm = kind.NewFSMDefinition(String(name), select, 0, activeAtStart);
    for (const char* state : stateNames)
        fsm->AddState(String(state), new CAnimNodeAnimationSlotDefinition(), new CRecordingHandler(log, state));
    return fsm;
}
} // namespace

class BlendTreeMachineTest : public BlendTreeControllerTest
{
protected:
    // Root {a (runs N1), b (runs N2)}; N1 {n1}; N2 {n2}; the nested
    // selects are no part of the tree (their machines switch nothing).
    CBlendTreeController& Nested()
    {
        CTestKind& kind = NewKind();
        kind.read = [this](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext& context) {
            auto* root = new CAnimNodeSelectDefinition();
            k.SetRoot(root);
            // No parent node owns these selects, so the fixture holds them. A second call in one
            // test would replace the ones the first definition still refers to.
            nestedSelects[0] = std::make_unique<CAnimNodeSelectDefinition>();
            nestedSelects[1] = std::make_unique<CAnimNodeSelectDefinition>();
            CBlendTreeFSMDefinition* top = AddMachine(k, "Root", *root, {"a", "b"}, true, log);
            // Not active at start, so this machine runs only while state a of "Root" does.
            CBlendTreeFSMDefinition* n1 = AddMachine(k, "N1", *nestedSelects[0], {"n1"}, false, log);
            CBlendTreeFSMDefinition* n2 = AddMachine(k, "N2", *nestedSelects[1], {"n2"}, false, log);
            context.AddNestedFsm(*top, 0, *n1);
            context.AddNestedFsm(*top, 1, *n2);
            // Leads from b back to b and exists for the self-transition test.
            top->AddTransition(1, 1, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("again")), 0.0f, new CRecordingSignal(log, "again"));
            return true;
        };
        return NewController(Loaded(kind));
    }

    TLog log;
    std::unique_ptr<CAnimNodeSelectDefinition> nestedSelects[2];
};

// Follows one change from a to b through the log: leave a, stop N1, start N2, enter b. A nested
// machine stops after its state's exit and is already running when the new state's entry is
// called.
TEST_F(BlendTreeMachineTest, AStateChangeRunsExitNestedStopsSwitchNestedStartsThenEntry)
{
    CBlendTreeController& c = Nested();
    // Sorted by name text: N1, N2, Root.
    ASSERT_EQ(c.FindFSMIndex(String("Root")), 2);
    CBlendTreeFSM& root = c.GetFSM(2);
    EXPECT_EQ(log, (TLog{"enter n1", "enter a"})) << "start: nested first, then the state's own entry";
    EXPECT_EQ(c.GetActiveFSMs(), (std::vector<uint32_t>{0, 2})) << "the nested machine linked at the head";
    // Drops the entries logged when the controller started, so only the change itself is compared.
    log.clear();
    ASSERT_TRUE(root.SetState(1, 0.3f));
    EXPECT_EQ(log, (TLog{"exit a", "exit n1", "enter n2", "enter b"}));
    // The machine points its select at the child with the new state's index.
    EXPECT_EQ(root.GetSelect()->GetTarget(), 1u);
    EXPECT_EQ(c.GetActiveFSMs(), (std::vector<uint32_t>{1, 2}));
    log.clear();
    // Neither refusal may leave a trace, as the empty log and the unchanged state show.
    EXPECT_FALSE(root.SetState(1, 0.3f)) << "the current state again: nothing";
    EXPECT_FALSE(root.SetState(2, 0.3f)) << "outside the states: refused";
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(root.GetCurrentState(), 1);
}

TEST_F(BlendTreeMachineTest, StopKeepsTheStateAndStartReentersTheStartingState)
{
    CBlendTreeController& c = Nested();
    CBlendTreeFSM& root = c.GetFSM(2);
    root.SetState(1, 0.0f);
    log.clear();
    // Bit 31 is clear, so this identifier means machine 2, "Root", and not a handler.
    c.DeactivateById(2);
    EXPECT_EQ(log, (TLog{"exit b", "exit n2"}));
    EXPECT_FALSE(root.IsRunning());
    // The state is remembered although its exit has run and the machine no longer does.
    EXPECT_EQ(root.GetCurrentState(), 1);
    EXPECT_EQ(c.GetActiveFSMs(), std::vector<uint32_t>{});
    log.clear();
    c.ActivateById(2);
    // The remembered state b is passed over, because the definition has a starting state.
    EXPECT_EQ(log, (TLog{"enter n1", "enter a"})) << "the starting state a, with full entry";
    log.clear();
    c.ActivateById(2);
    EXPECT_TRUE(log.empty()) << "already active";
}

TEST_F(BlendTreeMachineTest, StartWithoutStartingStateReentersTheRememberedStateWithFullEntry)
{
    CBlendTreeController& c = Nested();
    CBlendTreeFSM& root = c.GetFSM(2);
    // A machine hands out its definition as const because it belongs to the kind. The change would
    // reach other controllers of that kind too, but here there is just one.
    const_cast<CBlendTreeFSMDefinition&>(root.GetDefinition()).SetStartingState(-1);
    root.SetState(1, 0.0f);
    c.DeactivateById(2);
    log.clear();
    c.ActivateById(2);
    // With no starting state to prefer, the remembered b is entered again, nested machine
    // included.
    EXPECT_EQ(log, (TLog{"enter n2", "enter b"}));
    EXPECT_EQ(root.GetCurrentState(), 1);
}

TEST_F(BlendTreeMachineTest, ASelfTransitionOnlyFiresItsSignal)
{
    CBlendTreeController& c = Nested();
    // Only b has the "again" transition, so the machine must be there first.
    c.GetFSM(2).SetState(1, 0.0f);
    log.clear();
    EXPECT_TRUE(c.RaiseSignal(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("again"))));
    // No exit and no entry is logged, so the state and its nested machine go on undisturbed, yet
    // the signal counts as handled.
    EXPECT_EQ(log, (TLog{"fire again in 1"}));
}

// Covers the single request a machine can hold back when no transition matches, and when that
// request is tried again or dropped.
TEST_F(BlendTreeMachineTest, PendingRequests)
{
    struct SStep
    {
        const char* event;
        // Asks the machine to hold the request if the current state has no transition for it.
        bool keep;
        bool consumed;
    };
    struct SCase
    {
        const char* what;
        std::vector<SStep> steps;
        int32_t finalState;
        // An empty text means that nothing may be left waiting.
        const char* pending;
    };
    // States a(0), b(1), c(2): a -ab-> b, b -bc-> c, b -ba-> a.
    const SCase cases[] = {
        {"unmatched, not kept", {{"bc", false, false}}, 0, ""},
        {"unmatched, kept", {{"bc", true, false}}, 0, "bc"},
        {"a later keep replaces the pending one", {{"bc", true, false}, {"zz", true, false}}, 0, "zz"},
        {"retried once after the next transition", {{"bc", true, false}, {"ab", false, true}}, 2, ""},
        {"retried and still unmatched: kept", {{"zz", true, false}, {"ab", false, true}}, 1, "zz"},
        {"a kept request that succeeds drops the older one", {{"bc", true, false}, {"ab", true, true}}, 1, ""},
    };
    for (const SCase& test : cases)
    {
        CTestKind& kind = NewKind();
        // AddMachine needs a log for its handlers; this one is not looked at.
        TLog quiet;
        kind.read = [&quiet](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
            auto* root = new CAnimNodeSelectDefinition();
            k.SetRoot(root);
            CBlendTreeFSMDefinition* fsm = AddMachine(k, "Root", *root, {"a", "b", "c"}, true, quiet);
            fsm->AddTransition(0, 1, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("ab")), 0.1f, nullptr);
            fsm->AddTransition(1, 2, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("bc")), 0.1f, nullptr);
            fsm->AddTransition(1, 0, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("ba")), 0.1f, nullptr);
            return true;
        };
        CBlendTreeController& c = NewController(Loaded(kind));
        CBlendTreeFSM& fsm = c.GetFSM(0);
        // With "bc" kept in a, "ab" moves to b and the waiting "bc" is tried at once, ending in c
        // (2). In the last case "ab" is itself sent with keep set, so its success drops "bc" and
        // the machine stays in b (1).
        for (const SStep& step : test.steps)
            EXPECT_EQ(fsm.HandleEvent(CBlendTreeSignal(EAnimationEvents::CUSTOM, String(step.event)), step.keep), step.consumed)
                << test.what << ": " << step.event;
        EXPECT_EQ(fsm.GetCurrentState(), test.finalState) << test.what;
        // Names compare by identity, so the expected text is made into a String first.
        EXPECT_TRUE(fsm.GetPending().name == String(test.pending)) << test.what;
        EXPECT_EQ(fsm.GetPending().IsEmpty(), *test.pending == 0) << test.what;
    }
}

// A raised signal borrows its name; a request kept for later must hold the
// name itself, as the caller's text may go right after the call.
TEST_F(BlendTreeMachineTest, AKeptRequestHoldsTheNameItsCallerLent)
{
    CTestKind& kind = NewKind();
    TLog quiet;
    kind.read = [&quiet](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        auto* root = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        CBlendTreeFSMDefinition* fsm = AddMachine(k, "Root", *root, {"a", "b"}, true, quiet);
        fsm->AddTransition(0, 1, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("ab")), 0.1f, nullptr);
        return true;
    };
    CBlendTreeController& c = NewController(Loaded(kind));
    CBlendTreeFSM& fsm = c.GetFSM(0);
    {
        // The process number makes the text unlike any name in use elsewhere, so no other holder
        // can keep it alive by chance.
        const std::string text = "held only by its caller " + std::to_string(getpid());
        const String lent(text.c_str());
        // Returns false because nothing matches, but the keep flag stores the request. Both
        // strings die at the end of this block.
        EXPECT_FALSE(fsm.HandleEvent(SBlendTreeSignalKey(EAnimationEvents::CUSTOM, -1, lent), true));
    }
    // The expected text is built anew, as the caller's copy no longer exists here.
    EXPECT_STREQ(fsm.GetPending().name.GetText(), ("held only by its caller " + std::to_string(getpid())).c_str());
    EXPECT_EQ(fsm.GetPending().kind, int32_t(EAnimationEvents::CUSTOM));
    EXPECT_EQ(fsm.GetPending().value, -1);
    // Borrowed or held, the same key takes the same transition.
    const String ab("ab");
    // The transition was stored under an owning key and is found with a borrowing one.
    EXPECT_TRUE(c.RaiseSignal(SBlendTreeSignalKey(EAnimationEvents::CUSTOM, -1, ab)));
    EXPECT_EQ(fsm.GetCurrentState(), 1);
}

TEST_F(BlendTreeMachineTest, AMachineWithoutStatesRefusesEverything)
{
    CTestKind& kind = NewKind();
    kind.read = [](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        auto* root = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        // Active at start but without states, so the controller's own start must also cope with an
        // empty machine.
        k.NewFSMDefinition(String("Empty"), *root, 0, true);
        return true;
    };
    CBlendTreeController& c = NewController(Loaded(kind));
    CBlendTreeFSM& fsm = c.GetFSM(0);
    EXPECT_FALSE(fsm.SetState(0, 0.1f));
    // Keeping was asked for, yet there is no state whose later transition could retry the request.
    EXPECT_FALSE(fsm.HandleEvent(CBlendTreeSignal(EAnimationEvents::PLAY, String("x")), true));
    EXPECT_TRUE(fsm.GetPending().IsEmpty()) << "nothing kept without a current state";
    EXPECT_FALSE(c.RaiseSignal(CBlendTreeSignal(EAnimationEvents::PLAY, String("x"))));
}

TEST_F(BlendTreeMachineTest, BothStatesNegativeStartEntersNothing)
{
    CTestKind& kind = NewKind();
    kind.read = [this](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        auto* root = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        CBlendTreeFSMDefinition* fsm = AddMachine(k, "Root", *root, {"a"}, false, log);
        // One call makes both negative, since setting the default state also sets the starting
        // state.
        fsm->SetDefaultState(-1);
        return true;
    };
    CBlendTreeController& c = NewController(Loaded(kind));
    // The machine is started by hand, as it was declared inactive at start.
    c.ActivateById(0);
    EXPECT_TRUE(log.empty());
    // Active but in no state, so events are refused just as in a machine without states.
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), -1);
    EXPECT_FALSE(c.GetFSM(0).HandleEvent(CBlendTreeSignal(EAnimationEvents::PLAY, String("a")), true));
    EXPECT_TRUE(c.GetFSM(0).GetPending().IsEmpty());
}
