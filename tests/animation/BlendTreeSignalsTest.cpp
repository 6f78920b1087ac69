// Transition signals and state handlers on the standard tree: machine
// "Root" over idle (0, looping 1 s), walk (1, looping 1 s) and aim (2,
// one-shot 2 s).
#include "BlendTreeControllerFixture.h"

#include "animation/blendtree/BlendTreeSignals.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <functional>

// Fires transition signals and calls state handlers by hand on small test controllers, then checks
// what changed: node time and speed, the current state, sent script events, or which objects were
// deleted. Standard() builds a new controller over the idle, walk and aim tree, and Node() reaches
// the animation node of one state in its machine 0. A test first puts times and speeds at values
// the expected result does not have, then calls Fire, OnEnter or OnExit, so a call that did
// nothing is noticed. Signals and handlers are either shared objects obtained from Get() or
// separately created ones, and Release must treat the two differently.
class BlendTreeSignalsTest : public BlendTreeControllerTest
{
public:
    CBlendTreeController& Standard()
    {
        // A new kind and a new controller are made per call, so times and speeds set by one case
        // cannot reach the next. The callback stores the built tree in the fixture, so after a
        // second call `standard` describes the newer one.
        CTestKind& kind = NewKind();
        kind.read = [this](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
            standard = BuildStandard(k);
            return true;
        };
        return NewController(Loaded(kind));
    }
    CAnimNode* Node(CBlendTreeController& c, int32_t state) { return StateNode(c, 0, state); }

    SStandard standard;
};

TEST_F(BlendTreeSignalsTest, EverySignalActsOnTheStateJustEntered)
{
    using TPrepare = std::function<void(BlendTreeSignalsTest&, CBlendTreeController&)>;
    using TCheck = std::function<void(BlendTreeSignalsTest&, CBlendTreeController&)>;
    // One signal with the state it is fired in. `prepare` may be null when the state needs no
    // special start values; `check` is called for each case.
    struct SCase
    {
        const char* what;
        int32_t current;
        // A factory and not a ready signal, because the loop releases the signal after its check.
        // A case may return a new object or a shared one; the caller does not need to know which.
        std::function<CBlendTreeFSMState::Signal*()> make;
        TPrepare prepare;
        TCheck check;
    };
    // Expected values follow from the prepared ones. The inverted synchronise, for example, takes
    // aim's progress of 0.25 and leaves walk at 1 - 0.25 = 0.75, while the plain one copies aim's
    // 0.7 s as a time.
    const SCase cases[] = {
        {"script event", 1, [] { return new CBlendTreeFSMState::SimpleScriptEventSignal("hello"); }, nullptr,
         [](BlendTreeSignalsTest& t, CBlendTreeController&) { EXPECT_EQ(t.AgentEvents(), (std::vector<std::string>{"7 19 hello"})); }},
        {"animation event re-enters the broadcast", 0,
         [] { return new CBlendTreeFSMState::AnimationEventSignal(CBlendTreeSignal(EAnimationEvents::PLAY, String("walk"))); }, nullptr,
         [](BlendTreeSignalsTest&, CBlendTreeController& c) { EXPECT_EQ(c.GetFSM(0).GetCurrentState(), 1); }},
        {"synchronise", 1, [] { return new CBlendTreeFSMState::StateSynchronizeSignal(2); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { t.Node(c, 2)->SetLocalTime(0.7f); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { EXPECT_NEAR(t.Node(c, 1)->GetLocalTime(), 0.7f, 1e-4f); }},
        {"synchronise inverted", 1, [] { return new CBlendTreeFSMState::StateSynchronizeInvertedSignal(2); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { t.Node(c, 2)->SetProgress(0.25f); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { EXPECT_NEAR(t.Node(c, 1)->GetProgress(), 0.75f, 1e-4f); }},
        {"snap to", 1, [] { return new CBlendTreeFSMState::SnapToSignal(0.5f); }, nullptr,
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { EXPECT_NEAR(t.Node(c, 1)->GetLocalTime(), 0.5f, 1e-4f); }},
        {"snap to the end", 2, [] { return CBlendTreeFSMState::SnapToEndSignal::Get(); }, nullptr,
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { EXPECT_NEAR(t.Node(c, 2)->GetLocalTime(), 2.0f, 1e-4f); }},
        {"freeze", 1, [] { return CBlendTreeFSMState::FreezeAnimationSignal::Get(); }, nullptr,
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { EXPECT_EQ(t.Node(c, 1)->GetSpeed(), 0.0f); }},
        {"run at the playback speed", 1, [] { return CBlendTreeFSMState::RunAnimationSignal::Get(); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) {
             // The playback speed is set first and the node is stopped after it, so the 0.5 found
             // by the check can only have been written by the signal.
             c.SetSpeed(0.5f);
             t.Node(c, 1)->SetSpeed(0.0f);
         },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { EXPECT_EQ(t.Node(c, 1)->GetSpeed(), 0.5f); }},
        {"restart", 2, [] { return CBlendTreeFSMState::StateRestartSignal::Get(); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) {
             // Aim is placed 1.5 s into its 2 s and stopped, so that both effects of the restart
             // show: the rewind to 0 and the speed going back to 1.
             t.Node(c, 2)->SetLocalTime(1.5f);
             t.Node(c, 2)->SetSpeed(0.0f);
         },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) {
             EXPECT_EQ(t.Node(c, 2)->GetLocalTime(), 0.0f);
             EXPECT_EQ(t.Node(c, 2)->GetSpeed(), 1.0f);
         }},
        {"re-init runs the one-shot handler's exit and entry", 2, [] { return CBlendTreeFSMState::StateReInitSignal::Get(); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { t.Node(c, 2)->SetLocalTime(1.5f); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) {
             // The handler's exit stops the node and its entry rewinds and starts it. A speed of 1
             // therefore also shows the order: with entry before exit the node would be left at 0.
             EXPECT_EQ(t.Node(c, 2)->GetLocalTime(), 0.0f);
             EXPECT_EQ(t.Node(c, 2)->GetSpeed(), 1.0f);
         }},
        {"re-init of a state without handler does nothing", 1,
         [] { return CBlendTreeFSMState::StateReInitSignal::Get(); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { t.Node(c, 1)->SetLocalTime(0.5f); },
         [](BlendTreeSignalsTest& t, CBlendTreeController& c) { EXPECT_NEAR(t.Node(c, 1)->GetLocalTime(), 0.5f, 1e-4f); }},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The script side collects events in one global list, and the script event case compares
        // the whole list, so entries from earlier work must be gone.
        Run("::events.clear();");
        CBlendTreeController& c = Standard();
        CBlendTreeFSM& fsm = c.GetFSM(0);
        // The state is entered before `prepare` runs. Entering aim runs its one-shot handler,
        // which rewinds the node and would wipe out a prepared time.
        fsm.SetState(uint32_t(test.current), 0.0f);
        if (test.prepare)
            test.prepare(*this, c);
        CBlendTreeFSMState::Signal* signal = test.make();
        // Fired directly, without a transition, so the signal works on whatever state the machine
        // is in now. The animation event case changes that state from within Fire.
        signal->Fire(fsm);
        test.check(*this, c);
        // Released only after the check. This deletes a signal made with new and leaves a shared
        // one alone, so one call fits every row of the table.
        CBlendTreeFSMState::Release(signal);
    }
}

TEST_F(BlendTreeSignalsTest, EveryHandlerOnEntryAndExit)
{
    struct SCase
    {
        const char* what;
        // Plain pointers are enough here, since the three handlers are shared objects from Get()
        // and the test never releases them.
        CBlendTreeFSMState::Handler* handler;
        // True if entry rewinds the node to 0; false if it must keep the 0.6 s set before the
        // call.
        bool resetsTime;
    };
    const SCase cases[] = {
        {"one-shot", CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::Get(), true},
        {"blend node", CBlendTreeFSMState::BlendNodeHandler::Get(), false},
        {"blend node with reset", CBlendTreeFSMState::BlendNodeWithResetHandler::Get(), true},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        CBlendTreeController& c = Standard();
        CBlendTreeFSM& fsm = c.GetFSM(0);
        // Walk's definition is handed to the handler directly, without a SetState, because OnEnter
        // and OnExit take the state they work on as an argument.
        const CBlendTreeFSMState& walk = fsm.GetDefinition().GetState(1);
        // Three distinct start values: playback speed 0.5, node time 0.6 and node speed 0. After
        // entry a speed of 0.5 shows that the handler used the controller's speed and not a fixed
        // 1.
        c.SetSpeed(0.5f);
        Node(c, 1)->SetLocalTime(0.6f);
        Node(c, 1)->SetSpeed(0.0f);
        test.handler->OnEnter(fsm, walk);
        EXPECT_NEAR(Node(c, 1)->GetLocalTime(), test.resetsTime ? 0.0f : 0.6f, 1e-4f);
        EXPECT_EQ(Node(c, 1)->GetSpeed(), 0.5f);
        test.handler->OnExit(fsm, walk);
        // Exit stops the node for all three handlers, including the one that does not rewind on
        // entry.
        EXPECT_EQ(Node(c, 1)->GetSpeed(), 0.0f);
        EXPECT_TRUE(test.handler->IsShared());
    }
}

TEST_F(BlendTreeSignalsTest, ScriptEventHandlersSendOnEntryAndExit)
{
    CBlendTreeController& c = Standard();
    CBlendTreeFSM& fsm = c.GetFSM(0);
    const CBlendTreeFSMState& walk = fsm.GetDefinition().GetState(1);
    // These handlers live on the stack and report themselves as not shared, so they must not be
    // given to Release, which would try to delete them.
    SignalStateInit init("in");
    SignalStateExit exit("out");
    SignalState both("on", "off");
    // The list type is written out because the three objects have different classes, and a plain
    // braced list of their addresses has no common type to deduce.
    for (CBlendTreeFSMState::Handler* handler : std::initializer_list<CBlendTreeFSMState::Handler*>{&init, &exit, &both})
    {
        handler->OnEnter(fsm, walk);
        handler->OnExit(fsm, walk);
        EXPECT_FALSE(handler->IsShared());
    }
    // Six calls give four events: the first handler sends on entry only, the second on exit only,
    // the third on both with its own text for each.
    EXPECT_EQ(AgentEvents(), (std::vector<std::string>{"7 19 in", "7 19 out", "7 19 on", "7 19 off"}));
}

TEST_F(BlendTreeSignalsTest, PairsRunInAddedOrderAndDeleteOnlyTheirOwnParts)
{
    // The recording objects are given this log and the counter below, so both are declared first
    // and outlive the two chains.
    TLog log;
    int deleted = 0;
    CBlendTreeFSMState::Signal* chain = nullptr;
    // Starting from null is allowed, so a chain can be built in a loop without a special first
    // step.
    chain = CBlendTreeFSMState::Combine(chain, new CRecordingSignal(log, "1", &deleted));
    EXPECT_NE(chain, nullptr);
    chain = CBlendTreeFSMState::Combine(chain, CBlendTreeFSMState::FreezeAnimationSignal::Get());
    chain = CBlendTreeFSMState::Combine(chain, new CRecordingSignal(log, "2", &deleted));
    // Adding null must keep the existing chain; both recorded signals still fire below.
    chain = CBlendTreeFSMState::Combine(chain, nullptr);
    CBlendTreeFSMState::Handler* handlers = nullptr;
    handlers = CBlendTreeFSMState::Combine(handlers, new CRecordingHandler(log, "a", &deleted));
    // Here the shared handler is the first argument and the existing chain the second, so it goes
    // in front of \"a\". It writes nothing to the log, but a failure to pass calls on to the
    // second part would lose \"a\".
    handlers = CBlendTreeFSMState::Combine(CBlendTreeFSMState::BlendNodeHandler::Get(), handlers);
    handlers = CBlendTreeFSMState::Combine(handlers, new CRecordingHandler(log, "b", &deleted));
    CBlendTreeController& c = Standard();
    CBlendTreeFSM& fsm = c.GetFSM(0);
    chain->Fire(fsm);
    handlers->OnEnter(fsm, fsm.GetDefinition().GetState(0));
    handlers->OnExit(fsm, fsm.GetDefinition().GetState(0));
    // Exit runs in the same order as entry, \"a\" before \"b\", and is not reversed. Code that
    // relies on the last added part being left first would be wrong.
    EXPECT_EQ(log, (TLog{"fire 1 in 0", "fire 2 in 0", "enter a", "enter b", "exit a", "exit b"}));
    // The pair is an object of its own and counts as not shared, even though one of its parts is.
    // Release therefore deletes the pair and decides separately for the parts.
    EXPECT_FALSE(chain->IsShared());
    // The shared parts are static: deleting them would be caught by the
    // sanitizer; the owned ones go.
    CBlendTreeFSMState::Release(chain);
    CBlendTreeFSMState::Release(handlers);
    // Signals 1 and 2 and handlers a and b, each deleted once: 4.
    EXPECT_EQ(deleted, 4);
    // Releasing a shared object on its own must have no effect either; it is obtained and used
    // again two lines further down.
    CBlendTreeFSMState::Release(CBlendTreeFSMState::SnapToEndSignal::Get());
    CBlendTreeFSMState::Release(CBlendTreeFSMState::DisableIKDefaultStateHandler::Get());
    EXPECT_TRUE(CBlendTreeFSMState::SnapToEndSignal::Get()->IsShared());
}

TEST_F(BlendTreeSignalsTest, TheRandomHandlerNeverRepeatsAChildAndFollowsTheGlobalGenerator)
{
    // With one child there is no other child to change to, so the target has to stay 0. Three
    // children leave a real choice on each entry.
    for (int children : {1, 3})
    {
        SCOPED_TRACE(children);
        CTestKind& kind = NewKind();
        kind.read = [this, children](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
            auto* root = new CAnimNodeSelectDefinition();
            k.SetRoot(root);
            CBlendTreeFSMDefinition* fsm = k.NewFSMDefinition(String("Root"), *root, 0, true);
            auto* random = new CAnimNodeSelectDefinition();
            for (int i = 0; i < children; ++i)
                random->AddChild(new CAnimNodeAnimationDefinition(walkClip, *k.GetPrototypeSkeleton(), true,
                                                                  k.GetServices().nodes));
            fsm->AddState(String("random"), random, CBlendTreeFSMState::RandomAnimationsDefaultStateHandler::Get());
            return true;
        };
        CBlendTreeController& c = NewController(Loaded(kind));
        CBlendTreeFSM& fsm = c.GetFSM(0);
        auto* select = dynamic_cast<CAnimNodeSelect*>(fsm.GetStateNode(0));
        ASSERT_NE(select, nullptr);
        // Both generators are seeded alike, and only after the controller is built, so numbers
        // drawn while building could not shift the sequence.
        GetGlobalRandom().Seed(1234);
        CMersenneTwister model;
        model.Seed(1234);
        uint32_t expected = select->GetTarget();
        for (int i = 0; i < 40; ++i)
        {
            const uint32_t before = select->GetTarget();
            CBlendTreeFSMState::RandomAnimationsDefaultStateHandler::Get()->OnEnter(fsm, fsm.GetDefinition().GetState(0));
            if (children >= 2)
            {
                // A step from 1 to children - 1, taken modulo the count, cannot land on the old
                // child. With three children, target 2 and step 2 give (2 + 2) % 3 = 1.
                expected = (expected + uint32_t(model.RandomRange(1, children - 1))) % uint32_t(children);
                EXPECT_NE(select->GetTarget(), before);
            }
            else
                expected = 0;
            // The model draws once per entry. If the handler drew more or fewer numbers, the two
            // sequences would drift apart within the 40 rounds.
            EXPECT_EQ(select->GetTarget(), expected);
        }
    }
}

TEST_F(BlendTreeSignalsTest, TheSynchronizationHandlerClampsToTheEnteredAnimation)
{
    CBlendTreeController& c = Standard();
    CBlendTreeFSM& fsm = c.GetFSM(0);
    // walk (1 s) takes aim's (2 s) time: clamped to walk's duration.
    SynchronizationHandler sync(2);
    Node(c, 2)->SetLocalTime(1.5f);
    sync.OnEnter(fsm, fsm.GetDefinition().GetState(1));
    // The time is cut to min(1.5, 1.0) = 1.0. It is not wrapped to 0.5, although walk is a looping
    // animation.
    EXPECT_NEAR(Node(c, 1)->GetLocalTime(), 1.0f, 1e-4f);
    // A time within walk's length passes through unchanged.
    Node(c, 2)->SetLocalTime(0.4f);
    sync.OnEnter(fsm, fsm.GetDefinition().GetState(1));
    EXPECT_NEAR(Node(c, 1)->GetLocalTime(), 0.4f, 1e-4f);
}

TEST_F(BlendTreeSignalsTest, DisablingIKNestsWithTheSkeletonsCount)
{
    CBlendTreeController& c = Standard();
    CAnimAnimatedSkeleton& skeleton = *c.GetSkeleton();
    skeleton.SetIKFilterParams(1.0f, 1.0f);
    // IK has to be on at the start, otherwise finding it off after OnEnter would prove nothing.
    ASSERT_TRUE(skeleton.IsIKEnabled());
    CBlendTreeFSM& fsm = c.GetFSM(0);
    auto* handler = CBlendTreeFSMState::DisableIKDefaultStateHandler::Get();
    handler->OnEnter(fsm, fsm.GetDefinition().GetState(1));
    EXPECT_FALSE(skeleton.IsIKEnabled());
    // A second hold next to the handler's. The holds go 1, 2, then 1 after OnExit and 0 after the
    // last call, and IK is back only at 0.
    skeleton.SetIKEnabled(false);
    handler->OnExit(fsm, fsm.GetDefinition().GetState(1));
    EXPECT_FALSE(skeleton.IsIKEnabled()) << "someone else still holds it off";
    skeleton.SetIKEnabled(true);
    EXPECT_TRUE(skeleton.IsIKEnabled());
}

TEST_F(BlendTreeSignalsTest, TheNestedMachineHandlerRestartsTheMachineNamedLikeTheState)
{
    CTestKind& kind = NewKind();
    kind.read = [this](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        auto* root = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        CBlendTreeFSMDefinition* top = k.NewFSMDefinition(String("Root"), *root, 0, true);
        auto* inner = new CAnimNodeSelectDefinition();
        // The state and the machine created further down share the name \"Inner\", and that name
        // is the handler's only link between them. Renaming one of them alone would break the
        // restart.
        top->AddState(String("Inner"), inner, CBlendTreeFSMState::NestedFsmStateHandler::Get());
        top->AddState(String("Lonely"), new CAnimNodeAnimationDefinition(walkClip, *k.GetPrototypeSkeleton(), true,
                                                                         k.GetServices().nodes),
                      CBlendTreeFSMState::NestedFsmStateHandler::Get());
        // This machine drives the select node that is the outer state's own node, so the outer
        // state plays whatever the inner machine has chosen.
        CBlendTreeFSMDefinition* nested = k.NewFSMDefinition(String("Inner"), *inner, 0, false);
        nested->AddState(String("w"), k.Leaf(walkClip, true), nullptr);
        return true;
    };
    CBlendTreeController& c = NewController(Loaded(kind));
    // Machine indices are looked up by name, so the test does not depend on the order in which the
    // definition created them.
    const int32_t inner = c.FindFSMIndex(String("Inner"));
    const int32_t root = c.FindFSMIndex(String("Root"));
    ASSERT_GE(inner, 0);
    CAnimNode* w = c.GetFSM(uint32_t(inner)).GetStateNode(0);
    ASSERT_NE(w, nullptr);
    // A playback speed other than 1 is needed to tell the handler's fixed 1.0 from the
    // controller's speed.
    c.SetSpeed(0.5f);
    w->SetLocalTime(0.3f);
    CBlendTreeFSM& top = c.GetFSM(uint32_t(root));
    CBlendTreeFSMState::NestedFsmStateHandler::Get()->OnEnter(top, top.GetDefinition().GetState(0));
    EXPECT_EQ(w->GetLocalTime(), 0.0f);
    EXPECT_EQ(w->GetSpeed(), 1.0f) << "1.0, not the playback speed";
    // No machine named "Lonely": nothing (machine -1 is never touched).
    CBlendTreeFSMState::NestedFsmStateHandler::Get()->OnEnter(top, top.GetDefinition().GetState(1));
}

TEST_F(BlendTreeSignalsTest, TheAttachmentHandlerPlaysOnTheAttachedAgentsController)
{
    CBlendTreeController& owner = Standard();
    CBlendTreeController& attached = Standard();
    // Names lead to controllers in two steps: the attachment list of agent 7 turns \"gun\" into
    // agent 8, and this map turns 8 into a controller. Agent 99 is left out of the map on purpose.
    agents.controllers[8] = &attached;
    agents.attachments[7] = {{String("gun"), 8}, {String("nothing"), 99}};
    CBlendTreeFSM& fsm = owner.GetFSM(0);
    SynchronizeWithAttachmentHandler play(String("gun"), String("walk"));
    play.OnEnter(fsm, fsm.GetDefinition().GetState(1));
    // The handler was entered on the owner's machine, yet it is the attached controller that goes
    // to walk.
    EXPECT_EQ(attached.GetFSM(0).GetCurrentState(), 1);
    // An attachment without controller and an unknown name do nothing.
    SynchronizeWithAttachmentHandler(String("nothing"), String("walk")).OnEnter(fsm, fsm.GetDefinition().GetState(1));
    SynchronizeWithAttachmentHandler(String("none"), String("walk")).OnEnter(fsm, fsm.GetDefinition().GetState(1));
    // The map holds plain pointers to controllers, so it is emptied before the fixture is torn
    // down.
    agents.controllers.clear();
}
