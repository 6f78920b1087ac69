// The blend-tree controller: initialisation, parameter ramps, the signal
// broadcast, queries by name, custom animation files, turns and checked
// indices.
#include "BlendTreeControllerFixture.h"

#include "animation/blendtree/OverrideNodeEventHandler.h"
#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeSelect.h"

#include <gtest/gtest.h>

#include "world/Entity.h"
#include "world/World.h"

#include <cmath>

namespace
{
// A kind with ten master weights.
class CWeightedController final : public CBlendTreeController
{
public:
    using CBlendTreeController::CBlendTreeController;
    // Valid indices are 0 to 9: the turn tests write the last one, 9, and the out-of-range test
    // uses 10 as the first index past the end.
    uint32_t GetMasterWeightCount() const override { return 10; }
};

// What the parameters' callbacks received, per parameter index.
std::vector<std::vector<std::pair<float, float>>>* g_delivered = nullptr;
// A parameter callback is a plain function pointer with nothing to tell parameters apart, so the
// template argument picks the list. Two floats are read whatever the parameter's kind, and
// g_delivered must point at more than N lists before a controller updates.
template <int N>
void Deliver(CBlendTreeController&, const float* value)
{
    (*g_delivered)[N].emplace_back(value[0], value[1]);
}
} // namespace

// Adds to the base fixture a record of parameter deliveries, a controller with master weights and
// the standard tree's state indices.
class BlendTreeControllerRunTest : public BlendTreeControllerTest
{
public:
    void SetUp() override
    {
        BlendTreeControllerTest::SetUp();
        // One list for each of Deliver<0> to Deliver<2>; the callbacks index without a check, so
        // the lists must exist before the first Update.
        delivered.assign(3, {});
        g_delivered = &delivered;
    }
    void TearDown() override
    {
        // The pointer aims into this fixture object, which does not outlive its test, so it must
        // not be left set for the next one.
        g_delivered = nullptr;
        BlendTreeControllerTest::TearDown();
    }
    // Builds a controller as NewController does, but of the weighted class, for owner 7 (hence
    // 107, from 100 + owner), and leaves the skeleton's owner agent id unset. The skeleton goes
    // into the fixture's list because the controller keeps using it after Init; TearDown clears
    // the controllers first.
    CWeightedController& NewWeighted(CBlendTreeControllerDefinition& kind)
    {
        skeletons.push_back(std::make_unique<CAnimAnimatedSkeleton>(manager, String(rigPath.c_str()), system.get()));
        auto controller = std::make_unique<CWeightedController>(7, kind, *system);
        // Taken before the move: the object stays where it is when its unique_ptr moves, and the
        // list keeps only a base-class pointer.
        CWeightedController& made = *controller;
        controllers.push_back(std::move(controller));
        EXPECT_TRUE(made.Init(*skeletons.back(), 107));
        return made;
    }
    // The reader runs inside Load, so standard is filled by the time this returns. A second call
    // in the same test would overwrite it.
    CTestKind& StandardKind()
    {
        CTestKind& kind = NewKind();
        kind.read = [this](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
            standard = BuildStandard(k);
            return true;
        };
        return Loaded(kind);
    }

    std::vector<std::vector<std::pair<float, float>>> delivered;
    SStandard standard;
};

// Recording handlers show the order in which machines start, and the Deliver callbacks show what
// the first frames send out for each parameter.
TEST_F(BlendTreeControllerRunTest, InitSizesWeightsBuildsTheTreeAndStartsMachinesInIndexOrder)
{
    TLog log;
    CTestKind& kind = NewKind();
    kind.read = [&](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        auto* root = new CAnimNodeSelectDefinition();
        auto* second = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        root->AddChild(second);
        // A is defined first and gets index 0, B gets index 1. Each has a single state whose
        // handler logs its entry, so the log gives the start order directly.
        for (auto [name, select] : {std::pair{"A", root}, std::pair{"B", second}})
            k.NewFSMDefinition(String(name), *select, 0, true)
                ->AddState(String(name), new CAnimNodeAnimationSlotDefinition(), new CRecordingHandler(log, name));
        // Both handler definitions below act on this one override node and differ only in name,
        // which gives handler indices 0 and 1.
        auto* layer = new CAnimNodeOverrideDefinition(*k.GetPrototypeSkeleton());
        layer->SetIndex(k.TakeNamedIndex());
        root->AddChild(layer);
        for (const char* name : {"aim", "zoom"})
            k.AddEventHandlerDefinition(new COverrideNodeEventHandlerDefinition(
                *layer, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("on")),
                CBlendTreeSignal(EAnimationEvents::CUSTOM, String("off")), 0.2f, String(name), true, false));
        k.AddParameter(CBlendTreeControllerDefinition::PARAMETER_SCALAR, 1.0f, &Deliver<0>);
        k.AddParameter(CBlendTreeControllerDefinition::PARAMETER_ANGLE, 1.0f, &Deliver<1>);
        k.AddParameter(CBlendTreeControllerDefinition::PARAMETER_POINT, 1.0f, &Deliver<2>);
        return true;
    };
    Loaded(kind);
    CWeightedController& c = NewWeighted(kind);
    EXPECT_EQ(c.GetSkeleton()->GetBlendTreeMasterWeightsCount(), 10u);
    EXPECT_TRUE(c.GetSkeleton()->IsBlendTreeActive());
    EXPECT_EQ(c.GetSkeleton()->GetController(), &c);
    EXPECT_EQ(log, (TLog{"enter A", "enter B"}));
    EXPECT_EQ(c.GetActiveFSMs(), (std::vector<uint32_t>{0, 1})) << "the start-up machines in index order";
    EXPECT_EQ(c.GetActiveHandlers(), (std::vector<uint32_t>{0, 1})) << "the start-up handlers in index order";
    // No target has been set, yet all three parameters count as moving after Init: the first
    // Update has to deliver their start values once.
    EXPECT_EQ(c.GetMovingParameterCount(), 3u);
    Tick();
    c.Update();
    // One delivery of zeros per parameter, through the callback given for its own index; after it
    // none is left in the moving list.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(delivered[i], (std::vector<std::pair<float, float>>{{0.0f, 0.0f}})) << i;
    EXPECT_EQ(c.GetMovingParameterCount(), 0u);
    Tick();
    c.Update();
    EXPECT_EQ(delivered[0].size(), 1u) << "nothing moves until a target changes";
}

// Each case brings a parameter to its start value, sets a new target and compares every delivered
// value with a table of frames.
TEST_F(BlendTreeControllerRunTest, ParametersRampTowardTheirTargets)
{
    struct SCase
    {
        const char* what;
        // Handed straight to AddParameter: the table uses 0 for scalars, 1 for angles and 2 for
        // points. Only 2 goes through SetVectorParameter and has its second component checked.
        int32_t kind;
        // Units per second, so one frame moves the value by rate times 0.05.
        float rate;
        float from[2];
        float to[2];
        // Expected values after each frame of 0.05 s, until the target.
        std::vector<std::pair<float, float>> frames;
    };
    // Rate 4 moves 0.2 a frame: 0, 0.2, 0.4, then 0.5, as the last step is cut short. Rate 2 moves
    // an angle 0.1: 3.0, 3.1, then 3.2, which wraps to 3.2 - 2 pi = -3.0832, then -3.0. For a
    // point the rate applies to the distance, not to each axis: 50 gives 2.5 a frame, half of the
    // 5 units to (3, 4), hence (1.5, 2) first.
    const SCase cases[] = {
        {"scalar", 0, 4.0f, {0, 0}, {0.5f, 0}, {{0.2f, 0}, {0.4f, 0}, {0.5f, 0}}},
        {"scalar down", 0, 4.0f, {0.5f, 0}, {0.15f, 0}, {{0.3f, 0}, {0.15f, 0}}},
        {"angle the short way through pi", 1, 2.0f, {3.0f, 0}, {-3.0f, 0},
         {{3.1f, 0}, {-3.0831854f, 0}, {-3.0f, 0}}},
        {"angle back through -pi", 1, 2.0f, {-3.0f, 0}, {3.0f, 0}, {{-3.1f, 0}, {3.0831854f, 0}, {3.0f, 0}}},
        {"point", 2, 50.0f, {0, 0}, {3.0f, 4.0f}, {{1.5f, 2.0f}, {3.0f, 4.0f}}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        delivered.assign(3, {});
        // Kind and rate belong to the definition, so each case needs its own. Without a reader the
        // kind has no tree, and it still loads and initialises. Earlier controllers stay alive but
        // are no longer updated, so they add nothing to the list.
        CTestKind& kind = NewKind();
        kind.AddParameter(test.kind, test.rate, &Deliver<0>);
        Loaded(kind);
        CBlendTreeController& c = NewController(kind);
        auto set = [&](const float* v) {
            if (test.kind == 2)
                c.SetVectorParameter(0, v[0], v[1]);
            else
                c.SetParameter(0, v[0]);
        };
        // Jump to the start: a huge step.
        set(test.from);
        // The start value is reached by ordinary ramping. The longest way is an angle going from 0
        // to 3.0 at 0.12 a frame, 25 frames; the limit of 200 only keeps a parameter that never
        // arrives from looping forever.
        clock->SetFixedStep(0.06f);
        for (int i = 0; i < 200 && c.GetMovingParameterCount() != 0; ++i)
        {
            Tick();
            c.Update();
        }
        // The expected frames are worked out for this step.
        clock->SetFixedStep(0.05f);
        // Drops what was delivered on the way to the start, so that entry f of the list matches
        // frame f of the table.
        delivered[0].clear();
        set(test.to);
        set(test.to);
        EXPECT_EQ(c.GetMovingParameterCount(), 1u) << "the same target again adds nothing";
        // Runs just as many frames as the table has. A ramp that ends early delivers too few
        // values, and one that ends late is still counted as moving at the end of the case.
        for (size_t f = 0; f < test.frames.size(); ++f)
        {
            Tick();
            c.Update();
        }
        // Has to stop the test on a mismatch, because the loop below indexes the list by the
        // table's size.
        ASSERT_EQ(delivered[0].size(), test.frames.size());
        for (size_t f = 0; f < test.frames.size(); ++f)
        {
            EXPECT_NEAR(delivered[0][f].first, test.frames[f].first, 1e-4f) << "frame " << f;
            if (test.kind == 2)
            {
                EXPECT_NEAR(delivered[0][f].second, test.frames[f].second, 1e-4f) << "frame " << f;
            }
        }
        // Compared without tolerance: the last step must store the target itself, as a sum of
        // float steps could end slightly beside it.
        EXPECT_EQ(delivered[0].back().first, test.to[0]) << "ends exactly on the target";
        EXPECT_EQ(c.GetMovingParameterCount(), 0u);
    }
}

TEST_F(BlendTreeControllerRunTest, ARetargetKeepsOneEntryAndAPausedFrameMovesNothing)
{
    CTestKind& kind = NewKind();
    kind.AddParameter(0, 1.0f, &Deliver<0>);
    Loaded(kind);
    CBlendTreeController& c = NewController(kind);
    // Uses up the delivery of the start value that Init leaves pending, so the frames below show
    // only the ramps.
    Tick();
    c.Update();
    c.SetParameter(0, 1.0f);
    Tick();
    c.Update();
    // Turns round in mid-ramp. One frame at rate 1 has brought the value to 0.05, and the new
    // target must neither add a second entry nor make the value jump.
    c.SetParameter(0, -1.0f);
    EXPECT_EQ(c.GetMovingParameterCount(), 1u);
    EXPECT_NEAR(c.GetParameter(0), 0.05f, 1e-5f);
    // The clock is updated as paused, so the controller's Update sees a step of zero.
    clock->Update(true, CFrameClock::NO_FACTOR);
    c.Update();
    EXPECT_NEAR(c.GetParameter(0), 0.05f, 1e-5f) << "paused: no game time passed";
    // The ramp goes on toward -1 from where it stood: 0.05 - 0.05 = 0.
    Tick();
    c.Update();
    EXPECT_NEAR(c.GetParameter(0), 0.0f, 1e-5f);
}

// Three machines and one handler all listen for "go"; the log shows who received it and in what
// order.
TEST_F(BlendTreeControllerRunTest, SignalsReachEveryActiveMachineThenEveryHandler)
{
    TLog log;
    CTestKind& kind = NewKind();
    kind.read = [&](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext& context) {
        auto* root = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        CAnimNodeSelectDefinition* b = new CAnimNodeSelectDefinition();
        CAnimNodeSelectDefinition* late = new CAnimNodeSelectDefinition();
        // The selects of B and C both hang below the root select of A, one on each input of the
        // override node.
        auto* overrideNode = new CAnimNodeOverrideDefinition(*k.GetPrototypeSkeleton(), b, late);
        root->AddChild(overrideNode);
        CBlendTreeFSMDefinition* fsmA = k.NewFSMDefinition(String("A"), *root, 0, true);
        CBlendTreeFSMDefinition* fsmB = k.NewFSMDefinition(String("B"), *b, 0, true);
        // Index 2 and not active at start: C runs only once A enters the state it is nested in.
        CBlendTreeFSMDefinition* fsmC = k.NewFSMDefinition(String("C"), *late, 0, false);
        // The same two states and the same transition for every machine, so a "fire" line missing
        // from the log means that the machine was not offered the signal.
        for (CBlendTreeFSMDefinition* fsm : {fsmA, fsmB, fsmC})
        {
            fsm->AddState(String("x"), new CAnimNodeAnimationSlotDefinition(), nullptr);
            fsm->AddState(String("y"), new CAnimNodeAnimationSlotDefinition(), nullptr);
            fsm->AddTransition(0, 1, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("go")), 0.1f,
                               new CRecordingSignal(log, fsm->GetName().GetText()));
        }
        // A's state y runs C: activated during the walk, C misses "go".
        context.AddNestedFsm(*fsmA, 1, *fsmC);
        overrideNode->SetIndex(k.TakeNamedIndex());
        auto* handler = new COverrideNodeEventHandlerDefinition(*overrideNode, CBlendTreeSignal(EAnimationEvents::CUSTOM, String("go")),
                                                                CBlendTreeSignal(EAnimationEvents::CUSTOM, String("stop")), 0.0f,
                                                                String("H"), true, false);
        // Logs the moment the handler switches on, in the same log as the machines, so that their
        // relative order can be compared.
        class CHook final : public CBlendTreeCustomEventHandlerDefinition::Signal
        {
        public:
            explicit CHook(TLog& l) : m_log(l) {}
            void Fire(CBlendTreeCustomEventHandler&) override { m_log.push_back("handler on"); }

        private:
            TLog& m_log;
        };
        handler->AddOnHook(new CHook(log));
        k.AddEventHandlerDefinition(handler);
        return true;
    };
    Loaded(kind);
    CBlendTreeController& c = NewController(kind);
    // True because at least one receiver took the signal; the last check of this test shows false
    // when none does.
    EXPECT_TRUE(c.RaiseSignal(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("go"))));
    // "in 1" also shows that a transition's signal fires after the machine has changed state:
    // GetCurrentState already gives the new one.
    EXPECT_EQ(log, (TLog{"fire A in 1", "fire B in 1", "handler on"}));
    // A entered y and so started C in state 0. Had the walk included C, it would have gone on to
    // state 1 and logged "fire C in 1".
    EXPECT_EQ(c.GetFSM(2).GetCurrentState(), 0) << "C, started during the walk, missed the signal";
    EXPECT_TRUE(c.GetFSM(2).IsRunning());
    EXPECT_FALSE(c.RaiseSignal(CBlendTreeSignal(EAnimationEvents::CUSTOM, String("nobody"))));
}

// Names are matched against the states of the standard tree, where idle is current at first and
// PlayAnimation moves the machine along its PLAY transition.
TEST_F(BlendTreeControllerRunTest, QueriesByAnimationName)
{
    CBlendTreeController& c = NewController(StandardKind());
    EXPECT_TRUE(c.IsAnimationPlaying(String("idle")));
    EXPECT_FALSE(c.IsAnimationPlaying(String("walk")));
    EXPECT_TRUE(c.PlayAnimation(String("aim")));
    EXPECT_TRUE(c.IsAnimationPlaying(String("aim")));
    StateNode(c, 0, standard.aim)->SetLocalTime(0.5f);
    // A value that no query would give, so a result that was not written shows up.
    float out = -1.0f;
    EXPECT_TRUE(c.GetAnimationProgress(String("aim"), out));
    EXPECT_NEAR(out, 0.5f, 1e-4f) << "seconds, not a fraction of the 2 s";
    EXPECT_TRUE(c.GetAnimationLength(String("aim"), out));
    EXPECT_NEAR(out, 2.0f, 1e-4f);
    EXPECT_TRUE(c.SetAnimationSpeed(String("aim"), 0.25f));
    EXPECT_EQ(StateNode(c, 0, standard.aim)->GetSpeed(), 0.25f);
    // Set again because the length query above left 2.0 here.
    out = -1.0f;
    EXPECT_FALSE(c.GetAnimationLength(String("walk"), out)) << "not current";
    EXPECT_EQ(out, -1.0f) << "untouched";
    EXPECT_TRUE(c.GetAnimationLength_R(String("walk"), out)) << "every state, current or not";
    EXPECT_NEAR(out, 1.0f, 1e-4f);
    // No state of the tree has this name, so even the search through all states finds nothing.
    EXPECT_FALSE(c.GetAnimationLength_R(String("run"), out));
    EXPECT_FALSE(c.SetAnimationSpeed(String("run"), 1.0f));
    // The one-shot aim ends: its node reports, the machine goes back.
    EXPECT_TRUE(c.OnAnimationFinished(StateNode(c, 0, standard.aim)->AsAnimationNode()->GetNamedIndex()));
    // The aim leaf's named index is the payload of the ANIM_FINISHED transition from aim to idle,
    // so reporting that index is enough to bring the machine back.
    EXPECT_EQ(c.GetFSM(0).GetCurrentState(), standard.idle);
}

// Two machines both start in a state named "Default", and only A can leave it, which makes the
// expected answer unambiguous.
TEST_F(BlendTreeControllerRunTest, TheCurrentAnimationNodeSkipsDefaultStates)
{
    CTestKind& kind = NewKind();
    kind.read = [](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        auto* root = new CAnimNodeSelectDefinition();
        auto* second = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        root->AddChild(second);
        CBlendTreeFSMDefinition* a = k.NewFSMDefinition(String("A"), *root, 0, true);
        CBlendTreeFSMDefinition* b = k.NewFSMDefinition(String("B"), *second, 0, true);
        a->AddState(String("Default"), new CAnimNodeAnimationSlotDefinition(), nullptr);
        a->AddState(String("play"), new CAnimNodeAnimationSlotDefinition(), nullptr);
        a->AddTransition(0, 1, CBlendTreeSignal(EAnimationEvents::PLAY, String("play")), 0.1f, nullptr);
        b->AddState(String("Default"), new CAnimNodeAnimationSlotDefinition(), nullptr);
        return true;
    };
    Loaded(kind);
    CBlendTreeController& c = NewController(kind);
    // Both machines are running but in their default states, so neither supplies a node.
    EXPECT_EQ(c.GetCurrentAnimationNode(), nullptr);
    c.PlayAnimation(String("play"));
    // The result is the machine's select node, not the slot of the state "play" beneath it.
    EXPECT_EQ(c.GetCurrentAnimationNode(), c.GetFSM(0).GetSelect());
}

TEST_F(BlendTreeControllerRunTest, BlendedTurnsWriteTheTurnWeight)
{
    struct SCase
    {
        float degrees;
        float weight;
    };
    // The weight is degrees / 90 for the small turns, so 45 gives 0.5. From 90 on, the table adds
    // 1 to the magnitude: 90 gives 2, 135 gives 2.5 and 180 gives 3. The sign follows the turn's.
    // No case lies between 45 and 90.
    const SCase cases[] = {{45, 0.5f}, {-45, -0.5f}, {0, 0.0f}, {90, 2.0f}, {-90, -2.0f}, {-135, -2.5f}, {180, 3.0f}};
    TLog log;
    CTestKind& kind = NewKind();
    kind.read = [&](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        auto* root = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        CBlendTreeFSMDefinition* fsm = k.NewFSMDefinition(String("A"), *root, 0, true);
        fsm->AddState(String("a"), new CAnimNodeAnimationSlotDefinition(), nullptr);
        // Both transitions lead from state 0 back to itself, so the machine can take any number of
        // turns. They differ in payload: this one matches a name, the next an integer angle.
        fsm->AddTransition(0, 0, CBlendTreeSignal(EAnimationEvents::TURN, String("BlendedTurn")), 0.0f, new CRecordingSignal(log, "turn"));
        fsm->AddTransition(0, 0, CBlendTreeSignal(EAnimationEvents::TURN, -90), 0.0f, new CRecordingSignal(log, "sharp"));
        return true;
    };
    Loaded(kind);
    // The turn weight is written to index 9, which exists only on the weighted controller.
    CWeightedController& c = NewWeighted(kind);
    for (const SCase& test : cases)
    {
        EXPECT_TRUE(c.BlendedTurn(9, test.degrees));
        EXPECT_NEAR(c.GetSkeleton()->GetBlendTreeMasterWeight(9), test.weight, 1e-5f) << test.degrees;
    }
    // One signal per call. The blended turn of -90 must match by name only; if it also set off the
    // integer transition, the log would be longer than the table.
    EXPECT_EQ(log.size(), std::size(cases));
    EXPECT_TRUE(c.RaiseTurn(-90));
    // Only -90 has an integer transition, so a sharp turn of 90 finds no taker.
    EXPECT_FALSE(c.RaiseTurn(90));
    EXPECT_EQ(log.back(), "fire sharp in 0");
}

TEST_F(BlendTreeControllerRunTest, IndicesOutsideTheWeightsAndPrivateValuesAreIgnored)
{
    CTestKind& kind = NewKind();
    // The only private value, at index 0; 1 and -1 are the nearest indices outside.
    kind.AddPrivateValue(1.5f, String("v"));
    Loaded(kind);
    CBlendTreeController& plain = NewController(kind);
    // No master weights at all: the scripts' "BlendedTurn" writes 9.
    plain.SetMasterWeight(9, 1.0f);
    // The count stays 0, so the write is dropped instead of making room for index 9.
    plain.BlendedTurn(9, 45.0f);
    EXPECT_EQ(plain.GetSkeleton()->GetBlendTreeMasterWeightsCount(), 0u);
    CWeightedController& weighted = NewWeighted(kind);
    // One past the end, then one below the start; the loop checks that neither write landed in a
    // neighbouring weight.
    weighted.SetMasterWeight(10, 1.0f);
    weighted.SetMasterWeight(-1, 1.0f);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(weighted.GetSkeleton()->GetBlendTreeMasterWeight(int32_t(i)), 0.0f);
    weighted.SetPrivateValue(-1, 9.0f);
    weighted.SetPrivateValue(1, 9.0f);
    EXPECT_EQ(weighted.GetPrivateValue(0), 1.5f);
    // Reading outside the range gives 0, whatever was passed to SetPrivateValue for that index,
    // and an unknown name gives the id -1.
    EXPECT_EQ(weighted.GetPrivateValue(1), 0.0f);
    EXPECT_EQ(weighted.GetPrivateValue(-1), 0.0f);
    EXPECT_EQ(weighted.GetPrivateValueId(String("w")), -1);
}

namespace
{
// An entity of chosen type flags animating with a given skeleton (owned by
// the world).
class CSkinnedEntity final : public CEntity
{
public:
    // The flags go to CEntity as given, so a test can build a mesh that is not skinned, or the
    // reverse. The skeleton is only borrowed and must outlive the entity.
    CSkinnedEntity(CWorld& world, uint32_t flags, CAnimAnimatedSkeleton* skeleton)
        : CEntity(world, flags), m_skeleton(skeleton)
    {
    }
    // Returns the skeleton whatever the flags are, so in the cases below a refusal can only come
    // from the flags or from a missing agent.
    IAnimatedSkeleton* GetAnimatedSkeleton() override { return m_skeleton; }

private:
    CAnimAnimatedSkeleton* m_skeleton;
};

// Supplies just the controlled entity; the placement methods are there to satisfy the interface
// and do nothing.
class CAgentOf final : public IAnimationAgent
{
public:
    explicit CAgentOf(CEntity* entity) : m_entity(entity) {}
    float GetVisualVerticalOffset() const override { return 0.0f; }
    void SetVisualVerticalOffset(float) override {}
    void SmoothVerticalOffset(float, float, float) override {}
    void UpdatePlacement(bool) override {}
    CEntity* GetControlledEntity() const override { return m_entity; }

private:
    CEntity* m_entity;
};

class CAgentsOf final : public IAnimationAgents
{
public:
    // Answers only for 7, the owner id the test gives its controllers. A null agent stands for an
    // owner that has none.
    IAnimationAgent* GetAgent(int32_t id) override { return id == 7 ? agent : nullptr; }
    IAnimationAgent* agent = nullptr;
};
} // namespace

TEST_F(BlendTreeControllerRunTest, InitFromOwnerEntityNeedsASkinnedMeshOfTheOwner)
{
    CTestKind& kind = StandardKind();
    skeletons.push_back(std::make_unique<CAnimAnimatedSkeleton>(manager, String(rigPath.c_str()), system.get()));
    CAnimAnimatedSkeleton& skeleton = *skeletons.back();
    CAgentsOf owners;
    // A local object, so the fixture's agents are put back at the end of the test before it goes
    // out of scope.
    system->SetAgents(&owners);
    struct SCase
    {
        const char* what;
        uint32_t flags;
        bool hasAgent;
        bool initialised;
    };
    // The mesh and skinned-mesh flags are each left out once, which shows that both are required.
    // The successful case comes last, so the skeleton has no controller while the refusals are
    // checked.
    const SCase cases[] = {
        {"no agent", TYPE_MESH | TYPE_SKINNEDMESH, false, false},
        {"a mesh that is not skinned", TYPE_MESH, true, false},
        {"skinned but no mesh", TYPE_SKINNEDMESH, true, false},
        {"a skinned mesh", TYPE_MESH | TYPE_SKINNEDMESH, true, true},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        auto* entity = new CSkinnedEntity(*world, test.flags, &skeleton);
        CAgentOf agent(entity);
        owners.agent = test.hasAgent ? &agent : nullptr;
        // Lives for one pass of the loop. Its destructor runs at the closing brace, which is what
        // the check after the loop relies on.
        CBlendTreeController controller(7, kind, *system);
        EXPECT_EQ(controller.InitFromOwnerEntity(), test.initialised);
        EXPECT_EQ(skeleton.GetController(), test.initialised ? &controller : nullptr);
        EXPECT_EQ(controller.GetSkeleton(), test.initialised ? &skeleton : nullptr);
        // The world deletes it.
        world->RemoveEntity(*entity);
    }
    EXPECT_EQ(skeleton.GetController(), nullptr) << "a controller that goes stops the skeleton reporting to it";
    system->SetAgents(&agents);
}

// Compares the controller's motion first with the skeleton's, then, once a root motion node is
// set, with that node's own.
TEST_F(BlendTreeControllerRunTest, RootMotionComesFromTheSkeletonOrFromOneNode)
{
    // A clip of the rig whose reference frame moves 1 m/s along x.
    SKitAsset asset;
    {
        SKitAsset moving;
        SKitAnimationContainerRecord container;
        anim::Clip clip;
        clip.duration = 1.0f;
        // Two frames over one second: the reference frame goes from x = 0 to x = 1. With three
        // tracks that takes 2 * 3 = 6 transforms but only 2 reference frames.
        clip.frameCount = 2;
        clip.transformTracks = 3;
        clip.transforms.resize(6);
        clip.referenceFrame.resize(2);
        clip.referenceFrame[1].translation.x = 1.0f;
        const int32_t c = WriteKitClip(moving, clip);
        anim::Binding binding;
        // One track for each of the three bones of the fixture's chain rig.
        binding.trackToBone = {0, 1, 2};
        container.animations.push_back(c);
        container.bindings.push_back(WriteKitBinding(moving, c, binding));
        WriteKitAnimationContainer(moving, container);
        asset = moving;
    }
    // Has to be stored before the kind loads, since the leaf refers to the clip by this path.
    Put("data/anims/moving", asset);
    CTestKind& kind = NewKind();
    kind.read = [](CTestKind& k, CBlendTreeControllerDefinition::CDefinitionContext&) {
        auto* root = new CAnimNodeSelectDefinition();
        k.SetRoot(root);
        k.NewFSMDefinition(String("Root"), *root, 0, true)
            ->AddState(String("move"), k.Leaf(String("data/anims/moving"), true), nullptr);
        return true;
    };
    CBlendTreeController& c = NewController(Loaded(kind));
    CAnimAnimatedSkeleton& skeleton = *c.GetSkeleton();
    // Advances the animation once so that there is motion to ask for.
    skeleton.Step(0.1f);
    Vec3 fromController, fromSkeleton;
    c.GetRootMotion(0.1f, fromController);
    skeleton.GetMotionDelta(0.1f, fromSkeleton);
    // Compared exactly: with no root motion node set, the controller must return the skeleton's
    // own result. The overload with a rotation must give the same translation.
    EXPECT_EQ(fromController.x, fromSkeleton.x);
    EXPECT_EQ(fromController.y, fromSkeleton.y);
    Quaternion rotation;
    c.GetRootMotion(0.1f, fromController, rotation);
    EXPECT_EQ(fromController.x, fromSkeleton.x);

    CAnimNode* node = StateNode(c, 0, 0);
    // The control is passed on below to work out the expected motion, so the test must stop here
    // if there is none.
    ASSERT_NE(node->AsAnimationNode()->GetControl(), nullptr);
    // From here on GetRootMotion takes its motion from this node instead of the skeleton: 1 m/s
    // over 0.1 s gives 0.1.
    c.SetRootMotionNode(node);
    Vec3 alone;
    c.GetRootMotion(0.1f, alone);
    EXPECT_NEAR(alone.x, 0.1f, 1e-3f) << "the node's own motion, unscaled";
    Vec3 expected;
    Quaternion expectedRotation;
    CAnimAnimatedSkeleton::GetNodeMotionDelta(0.1f, node->AsAnimationNode()->GetControl(), expected, expectedRotation);
    EXPECT_EQ(alone.x, expected.x);
}
