// The animated-system kind: which states report to the owning system (the
// tracking handler on table states, end transitions on non-default,
// non-looping ones), the active keys and the owner's on/off notifications
// as machines enter, leave and finish states, the saved key block as
// bytes and its load, and the factory building the kind.

#include "BlendTreeReadersFixture.h"
#include "ControllerKindsFixture.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/AnimatedSystemBlendTreeController.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/nodes/AnimNode.h"
#include "core/BinarySerialization.h"
#include "world/WorldAnimation.h"

#include <cstring>

namespace
{
// The owning system: "on" / "off" per notification.
class CRecordingSystemOwner final : public IAnimatedSystemOwner
{
public:
    void SetAnimationEnabled(bool enabled) override { calls.push_back(enabled ? "on" : "off"); }
    std::vector<std::string> calls;
};

bool HandlerHas(const CBlendTreeFSMState::Handler* chain, const CBlendTreeFSMState::Handler* wanted)
{
    if (chain == wanted)
        return true;
    const auto* pair = dynamic_cast<const CBlendTreeFSMState::MultiHandler*>(chain);
    return pair != nullptr && (HandlerHas(pair->first, wanted) || HandlerHas(pair->second, wanted));
}

bool SignalHas(const CBlendTreeFSMState::Signal* chain, const CBlendTreeFSMState::Signal* wanted)
{
    if (chain == wanted)
        return true;
    const auto* pair = dynamic_cast<const CBlendTreeFSMState::MultiSignal*>(chain);
    return pair != nullptr && (SignalHas(pair->first, wanted) || SignalHas(pair->second, wanted));
}

// Default "closed" (looping); "open", a one-shot with no transitions of
// its own; looping "spin"; a string state "plain" and a one-shot "bounce",
// both going back to "closed" at their end (the readers' default); "slam"
// with the script's own self-transition on its end, firing a script event.
// Level1: default "rest" and a one-shot "wave".
constexpr const char* kDoor =
    "{ Animations = { closed = { Animation = \"a\", Loop = true }, open = { Animation = \"b\", Transitions = [] }, "
    "spin = { Animation = \"c\", Loop = true }, plain = \"d\", bounce = { Animation = \"b\" }, "
    "slam = { Animation = \"c\", Transitions = [{ Event = 3, EventUseAnimationId = true, Target = \"slam\", "
    "Signal = \"slammed\" }] } }, DefaultState = \"closed\", "
    "Override = { Animations = { rest = { Animation = \"d\", Loop = true }, wave = { Animation = \"a\", "
    "Transitions = [] } }, DefaultState = \"rest\" } }";
} // namespace

class AnimatedSystemControllerTest : public ControllerKindsTest
{
public:
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        for (const char* name : {"a", "b", "c", "d"})
            Put(name, MakeRigClipAsset(3, {1.0f}, 0.0f));
    }
    CAnimatedSystemBlendTreeControllerDefinition* Read(const std::string& table)
    {
        auto definition = std::make_unique<CAnimatedSystemBlendTreeControllerDefinition>(DefinitionServices());
        if (!definition->Load(Eval(table), String(rigPath.c_str())))
            return nullptr;
        definitions.push_back(std::move(definition));
        return static_cast<CAnimatedSystemBlendTreeControllerDefinition*>(definitions.back().get());
    }
    CAnimatedSystemBlendTreeController& MakeLinked(CAnimatedSystemBlendTreeControllerDefinition& d)
    {
        auto& c = Make<CAnimatedSystemBlendTreeController>(d, rigPath);
        c.SetSystemLink(&owner);
        return c;
    }
    // The key of the named state of the named machine.
    static uint32_t KeyOf(const CBlendTreeController& c, const char* machine, const char* state)
    {
        const int32_t fsm = c.FindFSMIndex(String(machine));
        EXPECT_GE(fsm, 0) << machine;
        const int32_t index = c.GetFSM(uint32_t(fsm)).GetDefinition().FindState(String(state));
        EXPECT_GE(index, 0) << state;
        return CAnimatedSystemBlendTreeController::Key(uint32_t(fsm), uint32_t(index));
    }

    CRecordingSystemOwner owner;
};

TEST_F(AnimatedSystemControllerTest, TableStatesAreTrackedAndNonDefaultOneShotsEndTheirTracking)
{
    CAnimatedSystemBlendTreeControllerDefinition* d = Read(kDoor);
    ASSERT_NE(d, nullptr);
    CBlendTreeFSMState::Handler* tracking = d->GetCustomAnimationSlotHandler();
    CBlendTreeFSMState::Signal* ending = d->GetCustomAnimationSlotSignal();
    ASSERT_NE(tracking, nullptr);
    ASSERT_NE(ending, nullptr);
    EXPECT_TRUE(tracking->IsShared());
    EXPECT_TRUE(ending->IsShared());

    const CBlendTreeFSMDefinition& base = d->GetFSMDefinition(uint32_t(d->GetMainFsmIndex()));
    struct SCase
    {
        const char* state;
        bool tracked;
        // "end": a self-transition on the animation's end firing the end
        // signal; "joined": the script's own self-transition with the end
        // signal added; "away": the script's transition elsewhere, alone;
        // "none": no transition on the end.
        const char* end;
    };
    const SCase cases[] = {
        {"closed", true, "none"},  // the default state
        {"open", true, "end"},     // a one-shot
        {"spin", true, "none"},    // a looping state
        {"plain", false, "away"},  // a string state: not tracked
        {"bounce", true, "away"},  // its end leads back to the default
        {"slam", true, "joined"},  // the script's own end self-transition
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.state);
        const int32_t index = base.FindState(String(test.state));
        ASSERT_GE(index, 0);
        const CBlendTreeFSMState& state = base.GetState(uint32_t(index));
        EXPECT_EQ(HandlerHas(state.GetHandler(), tracking), test.tracked);
        const CBlendTreeSignal key(EAnimationEvents::ANIM_FINISHED, state.GetNode()->GetIndex());
        const CBlendTreeFSMState::Transition* t = state.FindTransition(key);
        const std::string end = test.end;
        if (end == "none")
        {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->target == uint32_t(index), end != "away");
        EXPECT_EQ(SignalHas(t->signal, ending), end != "away");
        if (end == "end")
        {
            EXPECT_EQ(t->signal, ending);
            EXPECT_FLOAT_EQ(t->blend, 0.0f);
        }
        if (end == "joined")
        {
            EXPECT_NE(t->signal, ending) << "the script's signal stays";
        }
    }
    // The custom slot reports like a state.
    const CBlendTreeFSMState& slot = base.GetState(uint32_t(d->GetCustomSlotState(0)));
    EXPECT_TRUE(HandlerHas(slot.GetHandler(), tracking));
}

TEST_F(AnimatedSystemControllerTest, TheOwnerHearsTheFirstKeyArriveAndTheLastLeave)
{
    CAnimatedSystemBlendTreeControllerDefinition* d = Read(kDoor);
    ASSERT_NE(d, nullptr);
    CAnimatedSystemBlendTreeController& c = MakeLinked(*d);
    EXPECT_FALSE(c.NeedsUpdate());
    EXPECT_TRUE(c.GetActiveAnimations().empty()) << "default states add no key";
    EXPECT_TRUE(owner.calls.empty());

    using V = std::vector<uint32_t>;
    using L = std::vector<std::string>;
    ASSERT_TRUE(c.PlayAnimation(String("spin")));
    EXPECT_EQ(c.GetActiveAnimations(), V{KeyOf(c, "Base", "spin")});
    EXPECT_EQ(owner.calls, L{"on"});
    // A second machine away from its default: still one "on".
    ASSERT_TRUE(c.PlayAnimation(String("wave")));
    EXPECT_EQ(c.GetActiveAnimations(), (V{KeyOf(c, "Base", "spin"), KeyOf(c, "Level1", "wave")}));
    EXPECT_EQ(owner.calls, L{"on"});
    // The looping state's key goes only when it is left.
    ASSERT_TRUE(c.PlayAnimation(String("closed")));
    EXPECT_EQ(c.GetActiveAnimations(), V{KeyOf(c, "Level1", "wave")});
    EXPECT_EQ(owner.calls, L{"on"});
    // The one-shot's key goes at its end; the machine stays in the state.
    const int32_t wave = c.GetFSM(uint32_t(c.FindFSMIndex(String("Level1")))).GetCurrentState();
    const CAnimNode* node = c.GetFSM(uint32_t(c.FindFSMIndex(String("Level1")))).GetCurrentNode();
    ASSERT_NE(node, nullptr);
    c.OnAnimationFinished(c.GetFSM(uint32_t(c.FindFSMIndex(String("Level1"))))
                              .GetDefinition()
                              .GetState(uint32_t(wave))
                              .GetNode()
                              ->GetIndex());
    EXPECT_TRUE(c.GetActiveAnimations().empty());
    EXPECT_EQ(c.GetFSM(uint32_t(c.FindFSMIndex(String("Level1")))).GetCurrentState(), wave);
    EXPECT_EQ(owner.calls, (L{"on", "off"}));
    // Leaving it afterwards finds nothing to remove: no second "off".
    ASSERT_TRUE(c.PlayAnimation(String("rest")));
    EXPECT_EQ(owner.calls, (L{"on", "off"}));

    // The same key twice is kept once, at the same place.
    const uint32_t first = c.AddActiveAnimation(3, 4);
    EXPECT_EQ(c.AddActiveAnimation(5, 6), first + 1);
    EXPECT_EQ(c.AddActiveAnimation(3, 4), first);
    EXPECT_EQ(c.GetActiveAnimations(), (V{3u * 65536 + 4, 5u * 65536 + 6}));
    c.RemoveActiveAnimation(7, 7);
    c.RemoveActiveAnimation(3, 4);
    EXPECT_EQ(c.GetActiveAnimations(), (V{5u * 65536 + 6}));
    c.RemoveActiveAnimation(5, 6);
    EXPECT_EQ(owner.calls, (L{"on", "off", "on", "off"}));
}

TEST_F(AnimatedSystemControllerTest, AOneShotReportsItsEndWhenTheSkeletonPlaysItOut)
{
    CAnimatedSystemBlendTreeControllerDefinition* d = Read(kDoor);
    ASSERT_NE(d, nullptr);
    CAnimatedSystemBlendTreeController& c = MakeLinked(*d);
    ASSERT_TRUE(c.PlayAnimation(String("open")));
    EXPECT_EQ(c.GetActiveAnimations().size(), 1u);
    CAnimAnimatedSkeleton& skeleton = *c.GetSkeleton();
    for (int frame = 0; frame < 40 && !c.GetActiveAnimations().empty(); ++frame)
        skeleton.Step(0.05f);
    EXPECT_TRUE(c.GetActiveAnimations().empty()) << "the 1 s clip ends within 2 s";
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"on", "off"}));

    // A custom animation reports the same way through the slot.
    ASSERT_TRUE(c.PlayCustomAnimationFile(String("c"), 0.1f, false, false));
    EXPECT_EQ(c.GetActiveAnimations(), std::vector<uint32_t>{KeyOf(c, "Base", "CustomNode1")});
    for (int frame = 0; frame < 40 && !c.GetActiveAnimations().empty(); ++frame)
        skeleton.Step(0.05f);
    EXPECT_TRUE(c.GetActiveAnimations().empty());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"on", "off", "on", "off"}));
}

TEST_F(AnimatedSystemControllerTest, WithoutALinkTheKeysAreKeptAndNobodyIsTold)
{
    CAnimatedSystemBlendTreeControllerDefinition* d = Read(kDoor);
    ASSERT_NE(d, nullptr);
    auto& c = Make<CAnimatedSystemBlendTreeController>(*d, rigPath);
    EXPECT_EQ(c.GetSystemLink(), nullptr);
    ASSERT_TRUE(c.PlayAnimation(String("spin")));
    EXPECT_EQ(c.GetActiveAnimations().size(), 1u);
    ASSERT_TRUE(c.PlayAnimation(String("closed")));
    EXPECT_TRUE(c.GetActiveAnimations().empty());
}

TEST_F(AnimatedSystemControllerTest, TheSavedKeysLeadTheBaseStateAndMakeTheSystemActiveAgain)
{
    CAnimatedSystemBlendTreeControllerDefinition* d = Read(kDoor);
    ASSERT_NE(d, nullptr);
    CAnimatedSystemBlendTreeController& saved = Make<CAnimatedSystemBlendTreeController>(*d, rigPath);
    saved.AddActiveAnimation(1, 2);
    BinarySerialization::CMemoryWriter writer;
    saved.SaveState(writer);
    // Block header (marker, size), the array's byte count, the key.
    const uint8_t block[] = {0xFE, 0xFE, 0xFE, 0xFE, 16, 0, 0, 0, 4, 0, 0, 0, 0x02, 0x00, 0x01, 0x00};
    ASSERT_GT(writer.GetLength(), sizeof block) << "the base state follows";
    EXPECT_EQ(std::memcmp(writer.GetData(), block, sizeof block), 0);
    BinarySerialization::CMemoryWriter base;
    saved.CBlendTreeController::SaveState(base);
    ASSERT_EQ(writer.GetLength(), sizeof block + base.GetLength());
    EXPECT_EQ(std::memcmp(writer.GetData() + sizeof block, base.GetData(), base.GetLength()), 0);

    CAnimatedSystemBlendTreeController& loaded = MakeLinked(*d);
    BinarySerialization::CMemoryReader reader(writer.GetData(), writer.GetLength());
    loaded.LoadState(reader);
    EXPECT_EQ(loaded.GetActiveAnimations(), std::vector<uint32_t>{65538u});
    EXPECT_EQ(owner.calls, std::vector<std::string>{"on"});

    // An empty list loads without telling the owner; junk leaves the list.
    BinarySerialization::CMemoryWriter empty;
    Make<CAnimatedSystemBlendTreeController>(*d, rigPath).SaveState(empty);
    CAnimatedSystemBlendTreeController& quiet = MakeLinked(*d);
    owner.calls.clear();
    BinarySerialization::CMemoryReader emptyReader(empty.GetData(), empty.GetLength());
    quiet.LoadState(emptyReader);
    EXPECT_TRUE(quiet.GetActiveAnimations().empty());
    EXPECT_TRUE(owner.calls.empty());
    const uint8_t junk[6] = {1, 2, 3, 4, 5, 6};
    BinarySerialization::CMemoryReader junkReader(junk, sizeof junk);
    loaded.LoadState(junkReader);
    EXPECT_EQ(loaded.GetActiveAnimations(), std::vector<uint32_t>{65538u});
}

TEST_F(AnimatedSystemControllerTest, TheFactoryBuildsTheKindWithoutALink)
{
    CBlendTreeFactory factory(*system);
    const CScriptObject table = Eval("{ Class = 48, Animations = { open = { Animation = \"a\" } } }");
    auto controller = factory.CreateController(kOwner, NewSkeleton(rigPath), table);
    ASSERT_NE(controller, nullptr);
    auto* animated = dynamic_cast<CAnimatedSystemBlendTreeController*>(controller.get());
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(animated->GetSystemLink(), nullptr);
    EXPECT_TRUE(animated->GetActiveAnimations().empty());
    EXPECT_GE(animated->GetActiveAnimations().capacity(), 2u);
    EXPECT_EQ(factory.GetLiveControllers(BLEND_TREE_ANIMATED_SYSTEM), 1u);
}
