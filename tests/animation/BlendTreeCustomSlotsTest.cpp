// Custom animation slots and the override-node handler.
#include "BlendTreeControllerFixture.h"

#include "animation/blendtree/OverrideNodeEventHandler.h"
#include "animation/nodes/AnimNodeAnimationSlot.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeSelect.h"

#include <gtest/gtest.h>

// Checks the custom slot states that a kind can spawn into its root machine, and the handler that
// turns an override node on and off. SlotKind loads a kind whose read hook stores the built tree
// in standard; the tests then play clips through a controller of that kind and compare states and
// blend entries with the stored indices. The second fixture builds a tree of its own and lets
// state handlers and hooks write into one log, so that the order between them can be checked.
class BlendTreeCustomSlotsTest : public BlendTreeControllerTest
{
public:
    void SetUp() override
    {
        // gtest calls only this override, so the base fixture's setup has to be called from here,
        // before any clip is made.
        BlendTreeControllerTest::SetUp();
        open = Clip("door/open", 3, {1.0f});
        close = Clip("door/close", 3, {1.0f});
        // The names of these two are not kept: the attachment test reaches them by path, and
        // expects "door/open" to lead to "door_key/open" for an attachment named "key".
        Clip("door_key/open", 3, {1.0f});
        Clip("door_key/close", 3, {1.0f});
    }
    // The standard tree with the custom slots in "Root".
    CTestKind& SlotKind()
    {
        CTestKind& kind = NewKind();
        kind.read = [this](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
            standard = BuildStandard(k);
            // Spawned after the standard states 0 to 2, so the slots become states 3 and 4.
            // Spawning them earlier would shift the indices the tests expect.
            k.SpawnSlots(*standard.fsm);
            return true;
        };
        return Loaded(kind);
    }
    // Gives -1 for a kind without slots, so a caller that casts the result to uint32_t needs a
    // kind from SlotKind.
    int32_t SlotState(CBlendTreeController& c, int32_t slot) { return c.GetDefinition().GetCustomSlotState(slot); }
    // Machines are numbered by name, so index 0 is "Root" only while no other machine sorts before
    // it.
    CAnimNodeSelect& RootSelect(CBlendTreeController& c) { return *c.GetFSM(0).GetSelect(); }

    String open, close;
    // Filled by the read hook during the load, and overwritten by each further load of a kind from
    // SlotKind.
    SStandard standard;
};

TEST_F(BlendTreeCustomSlotsTest, SlotStatesAreSpawnedWithTheirTransitions)
{
    CTestKind& kind = SlotKind();
    EXPECT_EQ(kind.GetCustomSlotState(0), 3);
    EXPECT_EQ(kind.GetCustomSlotState(1), 4);
    EXPECT_EQ(kind.GetCustomSlotFsm(), standard.fsm);
    const CBlendTreeFSMState& slot = standard.fsm->GetState(3);
    EXPECT_STREQ(slot.GetName().GetText(), "CustomNode0");
    // The finished signal is keyed by the node's named index, not by the state's name.
    const int32_t named = standard.fsm->GetStateNode(3)->GetIndex();
    const CBlendTreeFSMState::Transition* finished = slot.FindTransition(CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, named));
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->target, 3u) << "a self-transition";
    // The stop key says "CustomNode" without the slot number, so a caller need not know which slot
    // is playing; the looping test stops slot 1 with the same name.
    const CBlendTreeFSMState::Transition* stop = slot.FindTransition(CBlendTreeSignal(EAnimationEvents::STOP, String("CustomNode")));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->target, 0u);
    EXPECT_FLOAT_EQ(stop->blend, 0.2f);
}

TEST_F(BlendTreeCustomSlotsTest, CustomAnimationsAlternateSlotsAndCrossFade)
{
    CBlendTreeController& c = NewController(SlotKind());
    // The slot counter starts at 0 and flips before the clip is played, so the first animation
    // goes to slot 1 (state 4) and the second back to slot 0 (state 3).
    ASSERT_TRUE(c.PlayCustomAnimationFile(open, 0.3f, false, false));
    EXPECT_EQ(c.GetCustomSlot(), 1);
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), SlotState(c, 1));
    EXPECT_FLOAT_EQ(c.GetCustomBlendTime(), 0.3f);
    ASSERT_TRUE(c.PlayCustomAnimationFile(close, 0.2f, false, false));
    EXPECT_EQ(c.GetCustomSlot(), 0);
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), SlotState(c, 0));
    // The second fades in over the first.
    const CAnimNodeSelect::SEntry& now = RootSelect(c).GetEntry(uint32_t(SlotState(c, 0)));
    // A state and its select entry share one index, because adding a state appends one child to
    // the select.
    const CAnimNodeSelect::SEntry& before = RootSelect(c).GetEntry(uint32_t(SlotState(c, 1)));
    EXPECT_EQ(now.to, 1.0f);
    EXPECT_EQ(before.to, 0.0f);
    EXPECT_LT(now.t, 1.0f);
    // The rate is the reciprocal of the blend time: 1 / 0.2 = 5.
    EXPECT_NEAR(now.rate, 1.0f / 0.2f, 1e-4f);
    // Playing by the resource path and by the file name.
    const String path = c.GetCurrentCustomAnimation();
    // Checked first, so that the next lookup is not made with an empty name.
    EXPECT_FALSE(path.IsEmpty());
    EXPECT_TRUE(c.IsAnimationPlaying(path));
    EXPECT_TRUE(c.IsAnimationPlaying(String("close")));
    // The clip in slot 1 is still fading out, but it no longer counts as playing.
    EXPECT_FALSE(c.IsAnimationPlaying(String("open")));
    float length = 0.0f;
    EXPECT_TRUE(c.GetAnimationLength(String("close"), length));
    EXPECT_NEAR(length, 1.0f, 1e-4f);
    // A failed load still flips the slot; the machine stays.
    EXPECT_FALSE(c.PlayCustomAnimationFile(String("data/anims/missing"), 0.2f, false, false));
    // After a failure the counter names the slot last tried, not the one playing: it says 1 while
    // the machine is still in slot 0's state.
    EXPECT_EQ(c.GetCustomSlot(), 1);
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), SlotState(c, 0));
}

TEST_F(BlendTreeCustomSlotsTest, WithoutCustomSlotsNothingPlaysOrFlips)
{
    CTestKind& kind = NewKind();
    kind.read = [this](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        BuildStandard(k);
        return true;
    };
    CBlendTreeController& c = NewController(Loaded(kind));
    EXPECT_FALSE(c.PlayCustomAnimationFile(open, 0.3f, false, false));
    // Unlike a failed load, a missing slot leaves the counter alone.
    EXPECT_EQ(c.GetCustomSlot(), 0);
    EXPECT_TRUE(c.GetCurrentCustomAnimation().IsEmpty());
    // Null until something plays, which is why the other tests read the node only after a play has
    // succeeded.
    EXPECT_EQ(c.GetCustomAnimationNode(), nullptr);
    EXPECT_EQ(c.GetCustomAnimationLength(), 0.0f);
}

TEST_F(BlendTreeCustomSlotsTest, AFinishedOneShotReturnsToTheDefaultStateAndTellsTheScripts)
{
    CBlendTreeController& c = NewController(SlotKind());
    ASSERT_TRUE(c.PlayCustomAnimationFile(open, 0.3f, false, false));
    // Starting sends nothing, so the one event expected below comes from the finish.
    EXPECT_TRUE(AgentEvents().empty());
    const int32_t named = c.GetCustomAnimationNode()->GetNamedIndex();
    // The end is reported by hand rather than by advancing time.
    EXPECT_TRUE(c.OnAnimationFinished(named));
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), standard.idle);
    // The return blends over 0.25, giving a rate of 4. That is neither the 0.3 the clip was played
    // with nor the 0.2 of the slot's stop transition.
    EXPECT_NEAR(RootSelect(c).GetEntry(uint32_t(standard.idle)).rate, 1.0f / 0.25f, 1e-4f);
    EXPECT_EQ(AgentEvents(), (std::vector<std::string>{"7 19 CustomAnimationFinished"}));
}

TEST_F(BlendTreeCustomSlotsTest, ALoopingCustomAnimationStaysUntilStopped)
{
    CBlendTreeController& c = NewController(SlotKind());
    ASSERT_TRUE(c.PlayCustomAnimationFile(open, 0.3f, true, false));
    const int32_t named = c.GetCustomAnimationNode()->GetNamedIndex();
    EXPECT_TRUE(c.OnAnimationFinished(named)) << "the self-transition is taken";
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), SlotState(c, 1));
    EXPECT_TRUE(AgentEvents().empty());
    EXPECT_TRUE(c.StopAnimation(String("CustomNode")));
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), standard.idle);
    // This way out is the slot's stop transition, with its blend of 0.2 and so a rate of 5.
    EXPECT_NEAR(RootSelect(c).GetEntry(uint32_t(standard.idle)).rate, 1.0f / 0.2f, 1e-4f);
    EXPECT_EQ(AgentEvents(), (std::vector<std::string>{"7 19 CustomAnimationFinished"}));
}

TEST_F(BlendTreeCustomSlotsTest, AttachmentsMirrorTheCustomAnimationWithThePreviousBlendTime)
{
    CTestKind& kind = SlotKind();
    CBlendTreeController& owner = NewController(kind, 7);
    CBlendTreeController& key = NewController(kind, 8);
    agents.controllers[8] = &key;
    // No controller is registered for 42, so the owner has to pass over that attachment and still
    // play.
    agents.attachments[7] = {{String("key"), 8}, {String("gone"), 42}};
    // Attachments only find what the level cached.
    for (const char* name : {"data/anims/door_key/open", "data/anims/door_key/close"})
        system->GetCustomAnimationCache().LoadAnimation(String(name), false);
    ASSERT_TRUE(owner.PlayCustomAnimationFile(open, 0.3f, false, false));
    EXPECT_STREQ(key.GetCurrentCustomAnimation().GetFileName().GetText(), "open");
    EXPECT_STREQ(key.GetCurrentCustomAnimation().GetDirectory().GetFileName().GetText(), "door_key");
    EXPECT_FLOAT_EQ(key.GetCustomBlendTime(), 0.0f) << "the owner's previous blend time (none yet)";
    // The times differ so that the lag shows: the first play leaves 0.3 on the owner and 0 on the
    // key, the second 0.5 on the owner and 0.3 on the key.
    ASSERT_TRUE(owner.PlayCustomAnimationFile(close, 0.5f, false, false));
    EXPECT_STREQ(key.GetCurrentCustomAnimation().GetFileName().GetText(), "close");
    EXPECT_FLOAT_EQ(key.GetCustomBlendTime(), 0.3f);
    EXPECT_FALSE(key.GetCustomAnimationNode()->GetLoop());
    // The table holds a plain pointer to a controller the fixture owns, so it is emptied before
    // the teardown.
    agents.controllers.clear();
}

// ---- The override handler

class BlendTreeOverrideHandlerTest : public BlendTreeControllerTest
{
public:
    CBlendTreeController& Make(bool turnOnAtActivation)
    {
        CTestKind& kind = NewKind();
        kind.read = [this, turnOnAtActivation](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext& context) {
            auto* base = new CAnimNodeSelectDefinition();
            auto* upper = new CAnimNodeSelectDefinition();
            auto* root = new CAnimNodeOverrideDefinition(*k.GetPrototypeSkeleton(), base, upper);
            // Starts at 0, so a target balance of 1 can only come from the handler.
            root->balance = 0.0f;
            root->SetIndex(k.TakeNamedIndex());
            k.SetRoot(root);
            CBlendTreeFSMDefinition* nested = nullptr;
            // The order matters: nested keeps the machine made last, "Upper", and that is the one
            // linked to the handler below.
            for (auto [name, select] : {std::pair{"Base", base}, std::pair{"Upper", upper}})
            {
                // Only "Base" starts with the controller. The name is a plain char pointer, so it
                // is wrapped in a std::string to compare the text and not the address.
                nested = k.NewFSMDefinition(String(name), *select, 0, std::string(name) == "Base");
                nested->AddState(String(name), new CAnimNodeAnimationSlotDefinition(), new CRecordingHandler(log, name));
            }
            auto* handler = new COverrideNodeEventHandlerDefinition(*root, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("up")),
                                                                    CBlendTreeSignal(EAnimationEvents::CUSTOM, String("down")), 0.5f,
                                                                    String("Aim"), true, turnOnAtActivation);
            class CHook final : public CBlendTreeCustomEventHandlerDefinition::Signal
            {
            public:
                CHook(TLog& l, const char* t) : m_log(l), m_tag(t) {}
                void Fire(CBlendTreeCustomEventHandler&) override { m_log.push_back(m_tag); }

            private:
                TLog& m_log;
                const char* m_tag;
            };
            // Two hooks for one side show that each is fired, in the order they were added.
            handler->AddOnHook(new CHook(log, "on 1"));
            handler->AddOnHook(new CHook(log, "on 2"));
            handler->AddOffHook(new CHook(log, "off"));
            context.AddNestedFsm(*handler, 0, *nested);
            k.AddEventHandlerDefinition(handler);
            return true;
        };
        return NewController(Loaded(kind));
    }
    COverrideNodeEventHandler& Handler(CBlendTreeController& c)
    {
        // A cast to a reference throws when handler 0 has another type, so a wrong setup ends the
        // test at once.
        return dynamic_cast<COverrideNodeEventHandler&>(c.GetHandler(0));
    }

    TLog log;
};

TEST_F(BlendTreeOverrideHandlerTest, OnAndOffEventsTurnTheOverrideAndItsNestedMachines)
{
    CBlendTreeController& c = Make(false);
    COverrideNodeEventHandler& h = Handler(c);
    ASSERT_NE(h.GetOverrideNode(), nullptr);
    // Active and on are separate: an active handler receives signals, while on means the override
    // is applied.
    EXPECT_TRUE(h.IsActive());
    EXPECT_FALSE(h.IsOn());
    const uint32_t upper = uint32_t(c.FindFSMIndex(String("Upper")));
    log.clear();
    EXPECT_TRUE(c.RaiseSignal(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("up"))));
    EXPECT_EQ(h.GetOverrideNode()->GetTargetBalance(), 1.0f);
    EXPECT_TRUE(c.GetFSM(upper).IsRunning());
    // The nested machine starts before the hooks fire; turning off likewise stops it before the
    // off hook.
    EXPECT_EQ(log, (TLog{"enter Upper", "on 1", "on 2"}));
    log.clear();
    EXPECT_TRUE(c.RaiseSignal(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("up")))) << "matched even when already on";
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(c.RaiseSignal(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("down"))));
    EXPECT_EQ(h.GetOverrideNode()->GetTargetBalance(), 0.0f);
    EXPECT_FALSE(c.GetFSM(upper).IsRunning());
    EXPECT_EQ(log, (TLog{"exit Upper", "off"}));
    // Deactivation always turns it off.
    c.RaiseSignal(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("up")));
    log.clear();
    // Bit 31 marks a handler, so this is handler 0. A plain 0 would mean the machine "Base".
    c.DeactivateById(0x80000000u);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(h.IsOn());
    EXPECT_FALSE(c.GetFSM(upper).IsRunning());
    EXPECT_EQ(log, (TLog{"exit Upper", "off"}));
    EXPECT_FALSE(c.RaiseSignal(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("up")))) << "inactive handlers get no signals";
}

TEST_F(BlendTreeOverrideHandlerTest, TurnOnAtActivation)
{
    CBlendTreeController& c = Make(true);
    EXPECT_TRUE(Handler(c).IsOn());
    // The active list holds plain indices, without bit 31.
    EXPECT_EQ(c.GetActiveHandlers(), (std::vector<uint32_t>{0}));
    EXPECT_EQ(c.FindEventHandlerIndex(String("Aim")), 0);
    EXPECT_EQ(c.FindEventHandlerIndex(String("Nope")), -1);
}
