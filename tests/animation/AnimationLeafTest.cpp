// Animation leaves and slots on a chain rig: the weight pass turning
// weights into the control's master and byte weights and starting and
// stopping it, speeds, time and progress, texts, dynamic activation,
// finished one-shots reported to a recording controller, the events cursor
// driven through activation and deactivation, and slots taking and giving
// back custom animations.
#include "BlendTreeFixture.h"

#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeAnimationSlot.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/nodes/AnimNodeBlend.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "animation/nodes/CustomAnimationCache.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "world/AnimationEventsCursor.h"

#include <cmath>
#include <iterator>

namespace
{
// Fixture for leaf and slot tests. Counting the controls on the kit skeleton tells from outside
// whether a leaf is active, and the drained event queue tells what its cursor fired.
class AnimationLeafTest : public BlendTreeTest
{
protected:
    uint32_t Controls(CAnimAnimatedSkeleton& skeleton) { return skeleton.GetKitSkeleton()->GetNumAnimationControls(); }
    // Definitions built with these services reach the world's event store, the same one that
    // TakeFired drains, so anything a cursor fires can be seen by the test.
    SAnimNodeDefinitionServices DefinitionServices()
    {
        SAnimNodeDefinitionServices s;
        s.loading = services;
        s.events = &world->GetAnimationEvents();
        return s;
    }
    // The types of the queued events, the queue then emptied.
    std::vector<std::string> TakeFired()
    {
        // The type names are copied into strings before ProcessEvents empties the queue. Each call
        // therefore returns only what fired since the previous one, and a second call in a row
        // returns nothing.
        std::vector<std::string> fired;
        for (const SFiredAnimationEvent& entry : world->GetAnimationEvents().GetFired())
        {
            const char* type = entry.event.table.GetString("type");
            // An event without a type is listed as "?", so it still shows up in a comparison
            // instead of building a string from null.
            fired.push_back(type != nullptr ? type : "?");
        }
        world->GetAnimationEvents().ProcessEvents(*world);
        return fired;
    }
};
} // namespace

// Follows one control through its whole life: made with the node, added by the first weight pass
// that gives it weight, removed at weight 0, and removed or added directly by Deactivate and
// DynamicActivate.
TEST_F(AnimationLeafTest, WeightPassStartsFeedsAndStopsTheControl)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    auto* leaf = new CAnimNodeAnimation(skeleton, Clip("walk", 3, {1.0f}), true);
    auto* other = new CAnimNodeAnimation(skeleton, Clip("idle", 3, {1.0f}), true);
    CAnimNodeOverride* over = CAnimNodeOverride::Create(skeleton, leaf, other);
    // Bone b1 is shared half and half, the other bones stay with the base input. The leaf's own
    // weight of 0.5 lands in the master weight only, which is why its byte weights below still
    // reach 255.
    over->OverrideBone("b1", 0.5f);
    leaf->SetWeight(0.5f);
    ASSERT_NE(leaf->GetControl(), nullptr);
    EXPECT_EQ(Controls(skeleton), 0u);

    // Setting the root already runs a weight pass: both controls are on the skeleton before the
    // first Step.
    skeleton.SetBlendTreeRoot(over);
    EXPECT_EQ(Controls(skeleton), 2u);
    EXPECT_EQ(leaf->GetComputedWeight(), 0.5f);
    EXPECT_EQ(leaf->GetControl()->masterWeight, 0.5f);
    // Base bone weights 1, 0.5, 1: bytes truncated.
    EXPECT_EQ(leaf->GetControl()->GetTrackWeights(), (std::vector<uint8_t>{255, 127, 255}));
    EXPECT_EQ(other->GetControl()->GetTrackWeights(), (std::vector<uint8_t>{0, 127, 0}));
    skeleton.Step(0.1f);
    EXPECT_EQ(Controls(skeleton), 2u) << "added once";
    EXPECT_NEAR(leaf->GetLocalTime(), 0.1f, 1e-6f);

    // Balance 0: the override input goes; weight 0 on the base removes it.
    over->SetBalance(0.0f, 0.0f);
    // Balance and weight changes only take effect in the weight pass inside Step, so a step is
    // needed before the control count can drop.
    skeleton.Step(0.1f);
    EXPECT_EQ(Controls(skeleton), 1u);
    EXPECT_EQ(other->GetComputedWeight(), 0.0f);
    leaf->SetWeight(0.0f);
    skeleton.Step(0.1f);
    EXPECT_EQ(Controls(skeleton), 0u);
    EXPECT_EQ(leaf->GetControl()->masterWeight, 0.0f);

    // Deactivate removes an active control; DynamicActivate adds it back.
    leaf->SetWeight(1.0f);
    skeleton.Step(0.1f);
    EXPECT_EQ(Controls(skeleton), 1u);
    // Unlike a weight change, Deactivate and DynamicActivate act at once; no Step lies between
    // these calls and the checks. The second DynamicActivate finds the control already active and
    // must not add it again.
    leaf->Deactivate();
    EXPECT_EQ(Controls(skeleton), 0u);
    leaf->DynamicActivate(skeleton);
    EXPECT_EQ(leaf->GetComputedWeight(), 1.0f);
    EXPECT_EQ(Controls(skeleton), 1u);
    leaf->DynamicActivate(skeleton);
    EXPECT_EQ(Controls(skeleton), 1u);
}

// A rig long enough for the per-bone loops to run in wide steps and leave a
// remainder: every bone follows the same rules as on a short rig.
TEST_F(AnimationLeafTest, LongRigsSplitAndClampEveryBoneWeight)
{
    // 37 is not a multiple of 4, 8 or 16, so loops of those widths all leave a tail, for example 4
    // * 9 + 1 or 32 + 5.
    constexpr int kBones = 37;
    CAnimAnimatedSkeleton& skeleton = Skeleton(kBones);
    auto* leaf = new CAnimNodeAnimation(skeleton, Clip("walk", kBones, {1.0f}), true);
    auto* other = new CAnimNodeAnimation(skeleton, Clip("idle", kBones, {1.0f}), true);
    CAnimNodeOverride* over = CAnimNodeOverride::Create(skeleton, leaf, other);
    // b5 and everything below it (the chain's rest) at 0.75, balance 0.5.
    over->OverrideBoneHierarchy("b5", 0.75f);
    // Bone weight and balance multiply: 0.75 * 0.5 = 0.375 is the override's share from b5 down.
    over->SetBalance(0.5f, 0.0f);
    skeleton.SetBlendTreeRoot(over);
    std::vector<uint8_t> base(kBones), top(kBones);
    for (int b = 0; b < kBones; ++b)
    {
        const float share = b >= 5 ? 0.375f : 0.0f;
        // Each side is truncated on its own: 0.625 * 255 = 159.375 gives 159 and 0.375 * 255 =
        // 95.625 gives 95. The pair adds up to 254, not 255, so neither byte can be derived from
        // the other. Above b5 the bytes are 255 and 0.
        base[size_t(b)] = uint8_t(int32_t((1.0f - share) * 255.0f));
        top[size_t(b)] = uint8_t(int32_t(share * 255.0f));
    }
    EXPECT_EQ(leaf->GetControl()->GetTrackWeights(), base);
    EXPECT_EQ(other->GetControl()->GetTrackWeights(), top);

    // Bone weights outside [0, 1] are clamped and NaN counts as 0, wherever
    // the bone falls in the rig.
    struct SCase
    {
        float weight;
        uint8_t byte;
    } const cases[] = {{-2.0f, 0},  {-0.0f, 0},   {0.001f, 0},  {0.5f, 127},   {0.999f, 254},
                       {1.0f, 255}, {1.5f, 255},  {1e30f, 255}, {-1e30f, 0},   {std::nanf(""), 0},
                       {0.25f, 63}, {0.75f, 191}, {2.0f, 255}};
    std::vector<float> weights(kBones);
    std::vector<uint8_t> expected(kBones);
    for (int b = 0; b < kBones; ++b)
    {
        // The 13 cases repeat along the rig, and 13 shares no factor with 4 or 8, so a case moves
        // to another position within a group each time. NaN, case 9, lands on bones 9, 22 and 35,
        // which are positions 1, 2 and 3 in groups of four.
        const SCase& c = cases[size_t(b) % std::size(cases)];
        weights[size_t(b)] = c.weight;
        expected[size_t(b)] = c.byte;
    }
    float motionScale = 0.0f;
    // Calling the leaf directly hands it the raw bone weights, with no override node in between to
    // reshape them. Clamping has to come before the conversion to integer, since converting 1e30
    // or NaN is undefined in C++.
    leaf->UpdateWeights(1.0f, weights.data(), motionScale);
    EXPECT_EQ(leaf->GetControl()->GetTrackWeights(), expected);
}

// Three ways to be unusable: a clip made for another rig, a clip with more tracks than the
// skeleton has bones, and a file that does not exist. Each still yields a node that can sit in a
// tree, with fixed texts and no control.
TEST_F(AnimationLeafTest, UnusableAnimationsLeaveANodeWithoutControl)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    const anim::Skeleton otherRig = MakeChainRig(2);
    const String mismatch = Clip("other", 2, {1.0f}, 0.0f, &otherRig);
    const String tooManyTracks = Clip("wide", 4, {1.0f});
    // The counterpart to the mismatch: this clip also carries a rig, but the fixture's own, and
    // must be accepted in the last check.
    const String matching = Clip("same", 3, {1.0f}, 0.0f, &rig);
    for (const String& name : {mismatch, tooManyTracks, String("data/anims/missing")})
    {
        SCOPED_TRACE(name.GetText());
        auto* node = new CAnimNodeAnimation(skeleton, name, true);
        EXPECT_EQ(node->GetControl(), nullptr);
        EXPECT_STREQ(node->GetDescription().GetText(), "Animation invalid");
        EXPECT_STREQ(node->GetName().GetText(), "Empty animation");
        EXPECT_STREQ(node->GetAnimationName().GetText(), "<invalid>");
        // Without a control the setters have nothing to write to and must be harmless; the getters
        // then answer 0 rather than the values just passed.
        node->SetSpeed(2.0f);
        node->SetLocalTime(0.5f);
        EXPECT_EQ(node->GetSpeed(), 0.0f);
        EXPECT_EQ(node->GetLocalTime(), 0.0f);
        skeleton.SetBlendTreeRoot(node);
        EXPECT_EQ(Controls(skeleton), 0u);
    }
    EXPECT_NE((new CAnimNodeAnimation(skeleton, matching, true))->GetControl(), nullptr);
}

TEST_F(AnimationLeafTest, SpeedsTimesAndTexts)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    const String name = Clip("walk", 3, {1.0f, 2.0f});
    CAnimNodeAnimationDefinition definition(name, skeleton, true, DefinitionServices());
    // The factor is set before CreateNode and scales later speed requests on that node:
    // SetSpeed(2) gives 2 * 0.5 = 1, and an override of 3 gives 1.5. The node built without a
    // definition uses requests unchanged.
    definition.speed = 0.5f;
    CAnimNodeBuildContext context(skeleton, 0, 0);
    auto* fromDefinition = static_cast<CAnimNodeAnimation*>(definition.CreateNode(context));
    auto* scripted = new CAnimNodeAnimation(skeleton, name, true);

    struct SCase
    {
        const char* what;
        CAnimNodeAnimation* node;
        float start;
        bool recursive;
        float speed;
        float expected;
    } const cases[] = {
        {"set with the definition's factor", fromDefinition, 1.0f, false, 2.0f, 1.0f},
        {"set alone", scripted, 1.0f, false, 2.0f, 2.0f},
        {"set restarts a stopped node", scripted, 0.0f, false, 3.0f, 3.0f},
        {"override with the factor", fromDefinition, 1.0f, true, 3.0f, 1.5f},
        {"override leaves a stopped node stopped", scripted, 0.0f, true, 3.0f, 0.0f},
    };
    for (const SCase& c : cases)
    {
        // Every row seeds its own speed and overflow count, so rows do not depend on each other.
        // SetSpeed starts the count over at 0, while the recursive override leaves the 4 alone and
        // keeps a speed of 0 at 0.
        c.node->GetControl()->playbackSpeed = c.start;
        c.node->GetControl()->overflowCount = 4;
        if (c.recursive)
            c.node->RecursiveOverrideSpeed(c.speed);
        else
            c.node->SetSpeed(c.speed);
        EXPECT_EQ(c.node->GetSpeed(), c.expected) << c.what;
        EXPECT_EQ(c.node->GetControl()->overflowCount, c.recursive ? 4 : 0) << c.what;
        EXPECT_EQ(c.node->GetSpeedPointer(), &c.node->GetControl()->playbackSpeed);
    }

    // Time runs over both parts (1 s and 2 s; a gap factor applies only to
    // steps).
    scripted->SetLocalTime(1.5f);
    // The parts last 1 s and 2 s, so 1.5 s lies in the second part and is half of the total 3 s.
    // The other way round, progress 0.25 becomes 0.25 * 3 = 0.75 s.
    EXPECT_NEAR(scripted->GetLocalTime(), 1.5f, 1e-5f);
    EXPECT_NEAR(scripted->GetProgress(), 0.5f, 1e-5f);
    scripted->SetProgress(0.25f);
    EXPECT_NEAR(scripted->GetLocalTime(), 0.75f, 1e-5f);
    EXPECT_EQ(scripted->GetAnimationLength(), 3.0f);
    // A clip of length 0 reports progress 0 instead of dividing by its length.
    auto* empty = new CAnimNodeAnimation(skeleton, Clip("still", 3, {0.0f}), true);
    EXPECT_EQ(empty->GetProgress(), 0.0f);

    scripted->SetSpeed(1.0f);
    scripted->GetControl()->masterWeight = 0.5f;
    // The text takes its weight from the control's master weight, written by hand just above. The
    // number after "progress" is the local time of 0.75 s, whereas GetProgress at this point is
    // 0.25.
    EXPECT_STREQ(scripted->GetDescription().GetText(), "Animation walk ( weight: 0.5, progress: 0.75, speed: 1 )");
    EXPECT_STREQ(scripted->GetName().GetText(), "Animation walk");
    EXPECT_STREQ(scripted->GetAnimationName().GetText(), "data\\anims\\walk");
    EXPECT_EQ(scripted->AsAnimationNode(), scripted);
    // No extracted motion in these clips.
    EXPECT_EQ(scripted->GetAnimationTransposition(0.5f), Vec3());
}

TEST_F(AnimationLeafTest, NamedOneShotsReportTheirEndOnce)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    CRecordingController controller;
    skeleton.SetController(&controller);
    const String name = Clip("aim", 3, {0.5f});
    CAnimNodeAnimationDefinition oneShot(name, skeleton, false, DefinitionServices());
    oneShot.SetIndex(4);
    // The initial speed defaults to 0 for these definitions, as checked below, so without this
    // line the node would stand still and never reach its end.
    oneShot.initialSpeed = 1.0f;
    CAnimNodeAnimationDefinition looping(name, skeleton, false, DefinitionServices());
    looping.SetIndex(5);
    looping.oneShot = false;
    looping.initialSpeed = 1.0f;
    EXPECT_EQ(oneShot.speed, 1.0f);
    EXPECT_EQ(CAnimNodeAnimationDefinition(name, skeleton, false, DefinitionServices()).initialSpeed, 0.0f);

    CAnimNodeBuildContext context(skeleton, 0, 6);
    auto* node = static_cast<CAnimNodeAnimation*>(oneShot.CreateNode(context));
    auto* plain = static_cast<CAnimNodeAnimation*>(looping.CreateNode(context));
    EXPECT_EQ(context.GetNamedNode(4), node);
    EXPECT_EQ(context.GetNamedNode(5), plain);
    EXPECT_EQ(node->GetNamedIndex(), 4);
    // Both nodes are registered in the context under their index, but only the one-shot keeps it
    // on the node. With -1 the looping node has no index to report an end under.
    EXPECT_EQ(plain->GetNamedIndex(), -1);
    // Made eased out at master weight 0.
    EXPECT_EQ(node->GetControl()->masterWeight, 0.0f);
    EXPECT_EQ(node->GetControl()->easeStatus, anim::DefaultAnimationControl::EASED_OUT);

    // Weights from the definition: fixed 1 each; both in a blend.
    auto* blend = new CAnimNodeBlend(skeleton, nullptr);
    blend->AddChild(node);
    blend->AddChild(plain);
    skeleton.SetBlendTreeRoot(blend);
    // Ten steps cover 1 s, twice the clip's 0.5 s. That leaves time for a repeated report from the
    // one-shot, or one from the looping clip wrapping around, to show up as an extra signal.
    for (int i = 0; i < 10; ++i)
        skeleton.Step(0.1f);
    ASSERT_EQ(controller.signals.size(), 1u);
    EXPECT_TRUE(controller.signals[0] == CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, 4));
    // A signal keyed by a string must not equal one keyed by an index, even for the same event.
    EXPECT_FALSE(controller.signals[0] == CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, String("x")));

    // At master weight 0 the end is not reported.
    node->Deactivate();
    // Rewound so that the end is reached a second time in the run below.
    node->SetLocalTime(0.0f);
    node->DynamicActivate(skeleton);
    node->GetControl()->masterWeight = 0.0f;
    for (int i = 0; i < 10; ++i)
        skeleton.GetKitSkeleton()->StepDeltaTime(0.1f);
    EXPECT_EQ(controller.signals.size(), 1u);
    // The controller is a local of this test and must be detached before it goes out of scope, or
    // the skeleton would keep a dangling pointer.
    skeleton.SetController(nullptr);
}

TEST_F(AnimationLeafTest, TheEventsCursorFiresWhileActiveFromTheActivationTimeOn)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    skeleton.SetOwnerAgentId(7);
    const String name = Clip("walk", 3, {1.0f});
    // The events text has the clip's path with another extension. Start is unforced, Middle and
    // Late are forced on deactivation, and their times are chosen to fall between the 0.1 s steps
    // used below.
    PutText("data/anims/walk.nut", "return { Events = [ { time = 0.0, type = \"Start\" }, "
                                   "{ time = 0.45, type = \"Middle\", ForceOnDeactivation = true }, "
                                   "{ time = 0.8, type = \"Late\", ForceOnDeactivation = true } ] }");
    CAnimNodeAnimationDefinition definition(name, skeleton, true, DefinitionServices());
    // The 12 passed here comes back as the entity index of the fired event, and the agent id 7 set
    // on the skeleton as its agent.
    CAnimNodeBuildContext context(skeleton, 12, 0, &world->GetAnimationEvents());
    auto* node = static_cast<CAnimNodeAnimation*>(definition.CreateNode(context));
    ASSERT_NE(node->GetEventsCursor(), nullptr);
    auto* select = new CAnimNodeSelect(skeleton, nullptr);
    auto* idle = new CAnimNodeAnimation(skeleton, Clip("idle", 3, {1.0f}), true);
    select->AddChild(idle);
    select->AddChild(node);
    select->Switch(0, 0.0f);
    skeleton.SetBlendTreeRoot(select);
    skeleton.Step(0.1f);
    EXPECT_TRUE(TakeFired().empty()) << "inactive";

    // Activated at time 0: the event at 0 fires in the activating pass.
    select->Switch(1, 0.0f);
    skeleton.Step(0.1f);
    EXPECT_EQ(TakeFired(), (std::vector<std::string>{"Start"}));
    // The weight pass runs before the kit step: each pass sees the time the
    // last step reached.
    for (int i = 0; i < 4; ++i)
        skeleton.Step(0.1f);
    // The activating step left the time at 0.1, so these four passes see 0.1 to 0.4, all short of
    // Middle at 0.45. The next pass sees 0.5 and fires it, and its step moves on to 0.6.
    EXPECT_TRUE(TakeFired().empty());
    skeleton.Step(0.1f);
    EXPECT_EQ(TakeFired(), (std::vector<std::string>{"Middle"}));
    // Deactivated: the cursor advances to the present time, then flushes
    // the remaining forced events.
    select->Switch(0, 0.0f);
    skeleton.Step(0.1f);
    const auto& fired = world->GetAnimationEvents().GetFired();
    // The deactivating pass sees 0.6, so Late at 0.8 was not reached and fires only because it is
    // forced. Middle is forced too but has fired already and is not repeated. The queue is
    // inspected here before TakeFired empties it.
    ASSERT_EQ(fired.Count(), 1u);
    EXPECT_EQ(fired[0].agentId, 7u);
    EXPECT_EQ(fired[0].entityIndex, 12u);
    EXPECT_EQ(TakeFired(), (std::vector<std::string>{"Late"}));
    skeleton.Step(0.1f);
    EXPECT_TRUE(TakeFired().empty());
}

// A slot holds at most one cache entry at a time. The cache's entry count and the entry's user
// count show that switching, asking again and emptying neither leak an entry nor count the slot
// twice.
TEST_F(AnimationLeafTest, SlotsTakeShareAndGiveBackCustomAnimations)
{
    CAnimAnimatedSkeleton& skeleton = Skeleton(3);
    const anim::Skeleton otherRig = MakeChainRig(2);
    Clip("a", 3, {1.0f});
    Clip("b", 3, {1.0f});
    Clip("m", 2, {1.0f}, 0.0f, &otherRig);
    CCustomAnimationCache& cache = system->GetCustomAnimationCache();
    CAnimNodeAnimationSlotDefinition definition;
    definition.SetIndex(2);
    CAnimNodeBuildContext context(skeleton, 0, 3);
    auto* slot = static_cast<CAnimNodeAnimationSlot*>(definition.CreateNode(context));
    EXPECT_EQ(slot->GetNamedIndex(), 2);
    EXPECT_EQ(skeleton.GetAnimationNodeCount(), 0u) << "a plain node only";

    // The rows run in order on one slot, each starting from what the previous one left. Asking for
    // "a" again, looping or not, keeps the single entry; "b" replaces it. A find-only request for
    // the dropped "a" fails and leaves "b" held. The mismatched "m" also returns false, yet is
    // held without a control until "b" takes its place.
    struct SStep
    {
        const char* name;
        bool loop;
        bool findOnly;
        bool result;
        const char* held;
        bool control;
        uint32_t entries;
    } const steps[] = {
        {"data/anims/a", true, false, true, "data/anims/a", true, 1},
        {"data/anims/a", true, false, true, "data/anims/a", true, 1},
        {"data/anims/a", false, false, true, "data/anims/a", true, 1},
        {"data/anims/b", true, false, true, "data/anims/b", true, 1},
        {"data/anims/a", true, true, false, "data/anims/b", true, 1},
        {"data/anims/m", true, false, false, "data/anims/m", false, 1},
        {"data/anims/b", false, false, true, "data/anims/b", true, 1},
    };
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.name << (step.loop ? " loop" : "") << (step.findOnly ? " find" : ""));
        EXPECT_EQ(slot->SetAnimation(String(step.name), step.loop, step.findOnly), step.result);
        ASSERT_NE(slot->GetEntry(), nullptr);
        EXPECT_STREQ(slot->GetEntry()->name.GetText(), step.held);
        EXPECT_EQ(slot->GetEntry()->users, 1);
        EXPECT_EQ(slot->GetControl() != nullptr, step.control);
        EXPECT_EQ(cache.GetCount(), step.entries);
    }

    // Active, then given 0: inactive for one pass, then emptied.
    auto* blend = new CAnimNodeBlend(skeleton, nullptr);
    blend->AddChild(slot);
    skeleton.SetBlendTreeRoot(blend);
    EXPECT_EQ(Controls(skeleton), 1u);
    slot->SetSpeed(2.0f);
    EXPECT_EQ(slot->GetSpeed(), 2.0f);
    // The weight is taken from the parent, so the slot loses its share through the tree. The first
    // pass only removes the control and keeps the entry; the second finds the slot still inactive
    // and releases it, which empties the cache as the slot was the last user.
    blend->SetWeight(0.0f);
    skeleton.Step(0.1f);
    EXPECT_EQ(Controls(skeleton), 0u);
    ASSERT_NE(slot->GetEntry(), nullptr);
    skeleton.Step(0.1f);
    EXPECT_EQ(slot->GetEntry(), nullptr);
    EXPECT_EQ(slot->GetControl(), nullptr);
    EXPECT_EQ(cache.GetCount(), 0u);
}
