// The NPC and flyer kinds: direction weights against the sector rule
// (written out here), the speed weight, pose flags and turn states from
// movement tables, the blended-turn remaps, the idle-turn blend, Update
// from the behaviour; the flyer's tables with and without idle, flight and
// turns, its parameter and weight counts and its Update.

#include "BlendTreeReadersFixture.h"
#include "ControllerKindsFixture.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/FlyerBlendTreeController.h"
#include "animation/controllers/LocomotionWeights.h"
#include "animation/controllers/NPCBlendTreeController.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHalfTurn = 3.14159265f;

// The sector rule: the bounds of a's sector and which directions (weight
// order) take 1 - t and t.
void RuleWeights(float x, float y, float out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = 0.0f;
    const float length = std::sqrt(x * x + y * y);
    // Inputs this short count as standing still and give direction 0 the full weight, whatever way
    // they point: (0.007, -0.007) has length 0.0099 and stops here. The early return also keeps a
    // zero length out of the division below.
    if (length <= 0.01f)
    {
        out[0] = 1.0f;
        return;
    }
    // The angle is measured from +y and grows towards +x. acos only covers 0 to half a turn, so
    // the sign of x picks the side: (1, 0) becomes 90 degrees, direction 2, and (-1, 0) becomes
    // -90 degrees, direction 6.
    float a = std::acos(y / length);
    if (x < 0.0f)
        a = -a;
    struct SSector
    {
        float lower, upper;
        int first, second; // first gets 1 - t
    };
    // Bounds are half open, so an angle on a shared bound falls in the upper sector, where t is 0
    // and the shared direction gets everything. The outermost bounds reach 1e-6 past half a turn,
    // so straight back still lands in a sector at either sign, and both of those sectors give it
    // to direction 4.
    const SSector sectors[] = {
        {0.0f, kHalfTurn / 4, 0, 1},           {kHalfTurn / 4, kHalfTurn / 2, 1, 2},       {kHalfTurn / 2, 3 * kHalfTurn / 4, 2, 3},
        {3 * kHalfTurn / 4, kHalfTurn + 1e-6f, 3, 4}, {-kHalfTurn / 4, 0.0f, 7, 0},        {-kHalfTurn / 2, -kHalfTurn / 4, 6, 7},
        {-3 * kHalfTurn / 4, -kHalfTurn / 2, 5, 6},   {-kHalfTurn - 1e-6f, -3 * kHalfTurn / 4, 4, 5},
    };
    for (const SSector& s : sectors)
        if (a >= s.lower && a < s.upper)
        {
            // Undoes the widened bound of the last sector, so that t counts from exactly minus
            // half a turn. The factor is 4 / pi, one over a sector's width: 22.5 degrees is 0.3927
            // radians, t is 0.5, and directions 0 and 1 get half each.
            const float lower = std::fmax(s.lower, -kHalfTurn);
            const float t = (a - lower) * 1.2732395f;
            out[s.first] = 1.0f - t;
            out[s.second] += t;
            return;
        }
}
} // namespace

TEST(LocomotionWeights, EveryBoundMidpointAndTheDeadZoneFollowTheSectorRule)
{
    std::vector<std::pair<float, float>> vectors = {{0.0f, 0.005f}, {0.007f, -0.007f}, {0.0f, 0.0f}};
    // Steps of 11.25 degrees from -180 to 191.25. Even k without the half lies on a direction, odd
    // k midway between two, and the halves a quarter of a sector further on. The last step passes
    // half a turn and comes back through sin and cos as -168.75 degrees.
    for (int k = -8; k <= 8; ++k)
        for (float half : {0.0f, 0.5f})
        {
            const float a = (float(k) + half) * kHalfTurn / 8.0f;
            vectors.emplace_back(std::sin(a), std::cos(a));
            vectors.emplace_back(0.5f * std::sin(a), 0.5f * std::cos(a));
        }
    for (const auto& [x, y] : vectors)
    {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        float got[8], want[8];
        ComputeDirectionWeights(x, y, got);
        RuleWeights(x, y, want);
        float sum = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            // The tolerance also covers angles that rounding puts on the other side of a sector
            // bound: the weights are continuous there, so both sectors give nearly the same
            // answer.
            EXPECT_NEAR(got[i], want[i], 1e-4f) << "direction " << i;
            sum += got[i];
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
}

TEST(LocomotionWeights, TheNamedVectors)
{
    struct SCase
    {
        float x, y;
        int full;
    };
    const SCase cases[] = {{0.0f, 0.005f, 0}, {1.0f, 0.0f, 2}, {-0.70710677f, 0.70710677f, 7}, {0.0f, -1.0f, 4}};
    for (const SCase& test : cases)
    {
        float w[8];
        ComputeDirectionWeights(test.x, test.y, w);
        EXPECT_NEAR(w[test.full], 1.0f, 1e-4f) << test.x << ", " << test.y;
    }
}

// Registers a clip for each name the movement tables use and turns table text into loaded
// definitions. A test wraps a table with Set, passes it to Load, then inspects the machine through
// DefaultSet or runs it in a controller made from the definition.
class NPCControllerTest : public ControllerKindsTest
{
public:
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        for (const char* name : {"idle", "walk", "run", "tl", "tr", "l90", "r90", "l180", "r180", "bl0", "bl1", "bl2",
                                 "bl3", "br0", "br1", "br2", "br3", "fly"})
            Put(name, MakeRigClipAsset(3, {1.0f}, 0.0f));
    }
    // Evaluates the text and loads it into a new definition. On failure that definition is freed
    // and null comes back, so callers assert on the result. On success it is kept in definitions
    // and the returned pointer only borrows it.
    template <class TDefinition>
    TDefinition* Load(const std::string& text)
    {
        auto definition = std::make_unique<TDefinition>(DefinitionServices());
        if (!definition->Load(Eval(text.c_str()), String(rigPath.c_str())))
            return nullptr;
        definitions.push_back(std::move(definition));
        return static_cast<TDefinition*>(definitions.back().get());
    }
    static std::string Set(const std::string& movement)
    {
        return "{ AnimationSets = { Default = { Movement = " + movement + " } } }";
    }
    static const CBlendTreeFSMDefinition& DefaultSet(const CBlendTreeControllerDefinition& d)
    {
        return d.GetFSMDefinition(uint32_t(d.FindFSMDefinition(String("Default"))));
    }
};

// Each group of clips has its own flag: 1 for the idle turn pair, 2 for the 90 degree pair, 4 for
// the 180 pair, 8 for the eight blended turns and 0x10 for the eight walk directions. Only the 90,
// 180 and blended groups add states beside Default. Half a pair counts as nothing: turn90L alone
// gives flag 0 and no turn state.
TEST_F(NPCControllerTest, PoseFlagsAndTurnStatesFromMovementTables)
{
    const std::string blended = R"(turnBlendedL0 = "bl0", turnBlendedL90_1 = "bl1", turnBlendedL90_2 = "bl2",
        turnBlendedL180 = "bl3", turnBlendedR0 = "br0", turnBlendedR90_1 = "br1", turnBlendedR90_2 = "br2",
        turnBlendedR180 = "br3")";
    struct SCase
    {
        std::string movement;
        uint32_t flags;
        std::vector<const char*> states;
    };
    const SCase cases[] = {
        {R"({ idle = "idle" })", 0, {"Default"}},
        {R"({ idle = "idle", turnL = "tl", turnR = "tr" })", 1, {"Default"}},
        {R"({ idle = "idle", turn90L = "l90", turn90R = "r90" })", 2, {"Default", "Default_TurnL90", "Default_TurnR90"}},
        {R"({ idle = "idle", turn90L = "l90" })", 0, {"Default"}},
        {R"({ idle = "idle", turn180L = "l180", turn180R = "r180" })", 4, {"Default", "Default_TurnL180", "Default_TurnR180"}},
        {"{ idle = \"idle\", " + blended + " }", 8, {"Default", "BlendedTurn"}},
        {R"({ walk = "walk", walk_b = "walk", walk_r = "walk", walk_l = "walk", walk_fr = "walk", walk_fl = "walk",
              walk_br = "walk", walk_bl = "walk" })", 0x10, {"Default"}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.movement);
        // The agent is shared by the cases. The fourth expects 0 right after the third published
        // 2, so a leftover value must not stand in for its answer.
        agent.poseFlags = 0;
        CNPCBlendTreeControllerDefinition* d = Load<CNPCBlendTreeControllerDefinition>(Set(test.movement));
        ASSERT_NE(d, nullptr);
        const CBlendTreeFSMDefinition& set = DefaultSet(*d);
        ASSERT_EQ(set.GetStateCount(), test.states.size());
        for (size_t s = 0; s < test.states.size(); ++s)
            EXPECT_STREQ(set.GetState(uint32_t(s)).GetName().GetText(), test.states[s]);
        EXPECT_EQ(set.GetDefaultState(), 0);
        CNPCBlendTreeController& npc = Make<CNPCBlendTreeController>(*d, rigPath);
        EXPECT_EQ(npc.GetPoseFlags(), test.flags) << "published on entry";
        EXPECT_EQ(agent.poseFlags, test.flags);
        EXPECT_EQ(npc.GetMasterWeightCount(), 11u);
        EXPECT_EQ(npc.GetParameterCount(), 2u);
    }
}

// Takes one turn through its cycle: request, turn state, end of the clip, back to movement.
// Animation control goes on with the turn and off after it, and the pose flags stand only while
// the movement state is current.
TEST_F(NPCControllerTest, TurnStatesRunUnderTheAnimationsControl)
{
    CNPCBlendTreeControllerDefinition* d =
        Load<CNPCBlendTreeControllerDefinition>(Set(R"({ idle = "idle", turn90L = "l90", turn90R = "r90" })"));
    ASSERT_NE(d, nullptr);
    CNPCBlendTreeController& npc = Make<CNPCBlendTreeController>(*d, rigPath);
    CBlendTreeFSM& set = npc.GetFSM(uint32_t(d->FindFSMDefinition(String("Default"))));
    EXPECT_TRUE(npc.RaiseTurn(90));
    EXPECT_STREQ(set.GetDefinition().GetState(uint32_t(set.GetCurrentState())).GetName().GetText(), "Default_TurnR90");
    EXPECT_EQ(agent.controls, std::vector<std::string>{"on 4"});
    EXPECT_EQ(npc.GetPoseFlags(), 0u) << "leaving the movement state clears the pose flags";
    const auto* node = dynamic_cast<const CAnimNodeAnimationDefinition*>(set.GetDefinition().GetStateNode(uint32_t(set.GetCurrentState())));
    ASSERT_NE(node, nullptr);
    // The end of a clip is reported by node index, so the index has to come from the turn state
    // that is current, read before the machine moves on.
    EXPECT_TRUE(npc.OnAnimationFinished(node->GetIndex()));
    EXPECT_EQ(set.GetCurrentState(), 0);
    EXPECT_EQ(agent.controls.back(), "off 0");
    EXPECT_EQ(npc.GetPoseFlags(), 2u);
}

TEST_F(NPCControllerTest, BlendedTurnsAndIdleTurnsAreWeightedOverTheTurnValue)
{
    const std::string text = Set(R"({ idle = "idle", turnL = "tl", turnR = "tr", TurnSpeedMultiplier = 2.0,
        turnBlendedL0 = "bl0", turnBlendedL90_1 = "bl1", turnBlendedL90_2 = "bl2",
        turnBlendedL180 = "bl3", turnBlendedR0 = "br0", turnBlendedR90_1 = "br1", turnBlendedR90_2 = "br2",
        turnBlendedR180 = "br3" })");
    CNPCBlendTreeControllerDefinition* d = Load<CNPCBlendTreeControllerDefinition>(text);
    ASSERT_NE(d, nullptr);
    // TurnSpeedMultiplier is 2 in this table, yet the idle turns keep speed 1; only the children
    // of the blended turn take it.
    const std::string machine = DescribeMachine(DefaultSet(*d));
    // The idle turns: idle, left and right peaking at 0, -1 and 1.
    EXPECT_NE(machine.find("[0]Default=blend#-1[anim(idle loop=1 speed=1 init=1 once=1 ft=0 #-1)@p9(-1,0,1),"
                           "anim(tl loop=1 speed=1 init=1 once=1 ft=0 #-1)@p9(-2,-1,0),"
                           "anim(tr loop=1 speed=1 init=1 once=1 ft=0 #-1)@p9(0,1,2)]"),
              std::string::npos)
        << machine;
    // The blended turn: the remaps of the table, in its order, each ending
    // the state with the blend's index, at the turn speed.
    const CBlendTreeFSMDefinition& set = DefaultSet(*d);
    const auto* blend = dynamic_cast<const CAnimNodeBlendDefinition*>(set.GetStateNode(uint32_t(set.FindState(String("BlendedTurn")))));
    ASSERT_NE(blend, nullptr);
    ASSERT_EQ(blend->GetChildCount(), 8u);
    for (uint32_t c = 0; c < 8; ++c)
    {
        // Child c is checked against row c, so the children must keep the table's order. All eight
        // share the blend's index, so a finished clip reports the same index whichever child it
        // is.
        const CNPCBlendTreeControllerDefinition::SBlendedTurn& turn = CNPCBlendTreeControllerDefinition::kBlendedTurns[c];
        const auto* child = dynamic_cast<const CAnimNodeAnimationDefinition*>(blend->GetChild(c));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetIndex(), blend->GetIndex());
        EXPECT_EQ(child->speed, 2.0f);
        const SAnimNodeWeight& w = child->GetWeightSource();
        EXPECT_EQ(w.GetIndex(), 9);
        EXPECT_EQ(w.points[0], turn.start) << turn.key;
        EXPECT_EQ(w.points[1], turn.peak) << turn.key;
        EXPECT_EQ(w.points[3], turn.end) << turn.key;
    }
    // Turn value 0 weighs both zero turns fully; 2 only R90_2.
    const std::string order[8] = {"L180", "L90_2", "L90_1", "L0", "R0", "R90_1", "R90_2", "R180"};
    // Both values sit on peaks, where a remap gives exactly 1 and the other turns give exactly 0,
    // so the comparison needs no tolerance. At 0 the left and right zero turns peak together.
    const struct
    {
        float value;
        std::vector<std::string> full;
    } weights[] = {{0.0f, {"L0", "R0"}}, {2.0f, {"R90_2"}}};
    for (const auto& test : weights)
        for (uint32_t c = 0; c < 8; ++c)
        {
            float masters[11] = {};
            masters[9] = test.value;
            const float v = blend->GetChild(c)->GetWeightSource().Evaluate(masters, 11);
            const bool full = std::find(test.full.begin(), test.full.end(), order[c]) != test.full.end();
            EXPECT_EQ(v, full ? 1.0f : 0.0f) << order[c] << " at " << test.value;
        }

    // The blended turn request: weight 9, the state, control flag 4.
    CNPCBlendTreeController& npc = Make<CNPCBlendTreeController>(*d, rigPath);
    // This state is entered by request and left by name through StopAnimation, without a clip
    // finishing. The live machine is running; set is its definition and only supplies the state's
    // number.
    EXPECT_TRUE(npc.BlendedTurn(9, 180.0f));
    CBlendTreeFSM& running = npc.GetFSM(uint32_t(d->FindFSMDefinition(String("Default"))));
    EXPECT_EQ(running.GetCurrentState(), set.FindState(String("BlendedTurn")));
    EXPECT_EQ(agent.controls, std::vector<std::string>{"on 4"});
    EXPECT_TRUE(npc.StopAnimation(String("BlendedTurn")));
    EXPECT_EQ(running.GetCurrentState(), 0);
}

TEST_F(NPCControllerTest, UpdateFeedsMovementAndIdleTurnsFromTheBehaviour)
{
    CNPCBlendTreeControllerDefinition* d =
        Load<CNPCBlendTreeControllerDefinition>(Set(R"({ idle = "idle", walk = "walk", turnL = "tl", turnR = "tr" })"));
    ASSERT_NE(d, nullptr);
    CNPCBlendTreeController& npc = Make<CNPCBlendTreeController>(*d, rigPath);
    const CAnimAnimatedSkeleton& skeleton = *npc.GetSkeleton();
    agent.controlState = Vec2(1.0f, 0.0f);
    // The turn weight is the turning value over a quarter of pi: 0.5 gives 0.6366. The later 3.0
    // would give 3.82 and is held at 1, where the right idle turn peaks.
    agent.turningState = 0.5f;
    // Rates 2 and 4 per second at 0.05 s a frame: 10 frames reach both.
    for (int frame = 0; frame < 12; ++frame)
    {
        Tick();
        npc.Update();
    }
    EXPECT_NEAR(skeleton.GetBlendTreeMasterWeight(2), 1.0f, 1e-5f) << "right";
    EXPECT_NEAR(skeleton.GetBlendTreeMasterWeight(8), 10.0f, 1e-4f) << "speed";
    EXPECT_NEAR(npc.GetLocomotionValue(), 1.0f, 1e-5f);
    EXPECT_NEAR(skeleton.GetBlendTreeMasterWeight(9), 0.5f * 1.2732395f, 1e-5f) << "the idle turn";
    agent.turningState = 3.0f;
    for (int frame = 0; frame < 12; ++frame)
    {
        Tick();
        npc.Update();
    }
    EXPECT_NEAR(skeleton.GetBlendTreeMasterWeight(9), 1.0f, 1e-5f) << "clamped";
}

// Adds nothing to the NPC fixture; it gives the flyer tests a suite name of their own with the
// same clips, Load and Set.
class FlyerControllerTest : public NPCControllerTest
{
};

// Without idle there is no state, and a flight clip alone does not count as flight. Flight joins
// idle in a blend over weight 0, and turns join what is there in a blend over weight 1, so with
// both the flight blend sits inside the turn blend. SpeedMultiplier changes the flight clip and
// TurnSpeedMultiplier the turn clip, while idle stays at 1.
TEST_F(FlyerControllerTest, TablesWithAndWithoutIdleFlightAndTurns)
{
    struct SCase
    {
        std::string movement;
        bool state;
        bool flight;
        bool turning;
        const char* node;
    };
    const SCase cases[] = {
        {R"({ flight = "fly" })", false, false, false, ""},
        {R"({ idle = "idle" })", true, false, false, "anim(idle"},
        {R"({ idle = "idle", flight = "fly", SpeedMultiplier = 3.0 })", true, true, false,
         "blend#-1[anim(idle loop=1 speed=1 init=1 once=1 ft=0 #-1)@p0(-1,0,1),anim(fly loop=1 speed=3 init=3 once=1 ft=0 #-1)@m0]"},
        {R"({ idle = "idle", turnL = "tl", turnR = "tr" })", true, false, true,
         "blend#-1[anim(idle loop=1 speed=1 init=1 once=1 ft=0 #-1)@p1(-1,0,1),anim(tl loop=1 speed=1 init=1 once=1 ft=0 #-1)@p1(-2,-1,0),anim(tr"},
        {R"({ idle = "idle", flight = "fly", turnL = "tl", turnR = "tr", TurnSpeedMultiplier = 0.5 })", true, true, true,
         "blend#-1[blend#-1[anim(idle loop=1 speed=1 init=1 once=1 ft=0 #-1)@p0(-1,0,1),anim(fly loop=1 speed=1 init=1 once=1 ft=0 #-1)@m0]@p1(-1,0,1),anim(tl loop=1 speed=0.5"},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.movement);
        CFlyerBlendTreeControllerDefinition* d = Load<CFlyerBlendTreeControllerDefinition>(Set(test.movement));
        ASSERT_NE(d, nullptr);
        const CBlendTreeFSMDefinition& set = DefaultSet(*d);
        EXPECT_EQ(set.GetStateCount(), test.state ? 1u : 0u);
        if (test.state)
        {
            EXPECT_NE(DescribeNode(set.GetStateNode(0)).find(test.node), std::string::npos)
                << DescribeNode(set.GetStateNode(0));
        }
        EXPECT_EQ(d->HasFlight(), test.flight);
        EXPECT_EQ(d->HasTurning(), test.turning);
        // Weights are not added one by one: flight or turning alone already brings both parameters
        // and both weights, and idle alone brings none.
        const bool weighted = test.flight || test.turning;
        EXPECT_EQ(d->GetParameterDescriptors().size(), weighted ? 2u : 0u);
        CFlyerBlendTreeController& flyer = Make<CFlyerBlendTreeController>(*d, rigPath);
        EXPECT_EQ(flyer.GetMasterWeightCount(), weighted ? 2u : 0u);
    }
}

TEST_F(FlyerControllerTest, UpdateFeedsSpeedAndTurningRate)
{
    CFlyerBlendTreeControllerDefinition* d =
        Load<CFlyerBlendTreeControllerDefinition>(Set(R"({ idle = "idle", flight = "fly" })"));
    ASSERT_NE(d, nullptr);
    CFlyerBlendTreeController& flyer = Make<CFlyerBlendTreeController>(*d, rigPath);
    // Weight 0 is the length of the velocity over speedValue: (3, 4, 0) has length 5, and 5 / 10
    // gives 0.5. The later 30 would give 3 and is held at 1.
    agent.velocity = Vec3(3.0f, 4.0f, 0.0f);
    agent.speedValue = 10.0f;
    agent.turningRate = 0.8f;
    for (int frame = 0; frame < 12; ++frame)
    {
        Tick();
        flyer.Update();
    }
    EXPECT_NEAR(flyer.GetSkeleton()->GetBlendTreeMasterWeight(0), 0.5f, 1e-5f);
    EXPECT_NEAR(flyer.GetLocomotionValue(), 0.5f, 1e-5f);
    EXPECT_EQ(flyer.GetSkeleton()->GetBlendTreeMasterWeight(1), 0.0f) << "no turns: the turning rate is not fed";
    agent.velocity = Vec3(30.0f, 0.0f, 0.0f);
    for (int frame = 0; frame < 12; ++frame)
    {
        Tick();
        flyer.Update();
    }
    EXPECT_NEAR(flyer.GetSkeleton()->GetBlendTreeMasterWeight(0), 1.0f, 1e-5f) << "at most 1";
}
