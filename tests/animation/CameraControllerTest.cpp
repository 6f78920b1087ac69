// The camera kind: its definition's seven required keys and the layers it
// builds; shakes and rolls on a camera whose owner stands at the origin,
// with a recording pad and glow: distance fall-off, the same index weaker
// or stronger, another index fading in, an index past the shake count,
// index 0 driving the glow (strength capped), requests stopping, NaN
// rolls; two camera controllers alive at once.

#include "ControllerKindsFixture.h"

#include "animation/controllers/BlendTreeFactory.h"
#include "animation/controllers/CameraBlendTreeController.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "console/definitions/GameVars.h"
#include "world/Entity.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Stands in for the pad and the glow and keeps every value written, in order. Tests read the last
// entry for the current state of the effect, and an empty list means that the camera wrote nothing
// at all.
class CRecordingEffects final : public ICameraShakeEffects
{
public:
    void SetVibration(float strength) override { vibration.push_back(strength); }
    void SetExplosionGlow(float threshold, float strength) override { glow.push_back({threshold, strength}); }
    std::vector<float> vibration;
    std::vector<std::pair<float, float>> glow;
};

// The smallest table with all seven keys. Each layer has its own bone, so the masks can be told
// apart, and the three shake animations make 0 to 2 the valid shake indices.
constexpr const char* kCameraTable =
    "{ IdleAnimation = \"a\", ShakeBone = \"b2\", RollBone = \"b1\", MovementBone = \"b0\", "
    "ShakeAnimations = { s0 = \"b\", s1 = \"c\", s2 = \"d\" }, RollAnimations = { lean = \"c\" }, "
    "MovementAnimations = { bob = \"d\" } }";
} // namespace

// Adds what a camera needs to the common fixture: clips for the table, the recording effects and
// an owner at a known position. The definition is read once and shared, while each call of
// NewCamera() builds a new controller on it.
class CameraControllerTest : public ControllerKindsTest
{
public:
    void SetUp() override
    {
        // Goes first, because the lines below already use the system, the world and the agent of
        // the base fixture.
        ControllerKindsTest::SetUp();
        for (const char* name : {"a", "b", "c", "d"})
            Put(name, MakeRigClipAsset(3, {1.0f}, 0.0f));
        system->SetCameraEffects(&effects);
        // The owner stands at the origin.
        owner = CEntity::NewDummy(*world);
        owner->AttachToWorld(*world);
        owner->SetLocalPosition(Vec3());
        // The world is not ticked here, so the owner's transform is brought up to date by hand
        // before distances are measured from it.
        world->GetTransformManager().UpdateIfDirty(owner->GetTransformNode());
        agent.entity = owner;
    }
    // Answers null if the definition does not load, which the missing-key test relies on. On
    // success the fixture's list owns the definition and the returned pointer is only borrowed.
    CCameraBlendTreeControllerDefinition* Read(const std::string& table)
    {
        auto definition = std::make_unique<CCameraBlendTreeControllerDefinition>(DefinitionServices());
        if (!definition->Load(Eval(table), String(rigPath.c_str())))
            return nullptr;
        definitions.push_back(std::move(definition));
        return static_cast<CCameraBlendTreeControllerDefinition*>(definitions.back().get());
    }
    CCameraBlendTreeController& NewCamera()
    {
        // Read on first use and kept, so later cameras of the same test share one definition.
        CCameraBlendTreeControllerDefinition* d = camera != nullptr ? camera : (camera = Read(kCameraTable));
        EXPECT_NE(d, nullptr);
        return Make<CCameraBlendTreeController>(*d, rigPath);
    }
    // Index 0 is the weight of the shake, index 1 that of the roll.
    float Weight(CCameraBlendTreeController& c, int32_t index)
    {
        return c.GetSkeleton()->GetBlendTreeMasterWeight(index);
    }

    CRecordingEffects effects;
    CEntity* owner = nullptr;
    CCameraBlendTreeControllerDefinition* camera = nullptr;
};

TEST_F(CameraControllerTest, TheDefinitionNeedsItsSevenKeysAndLaysThreeLayers)
{
    for (const char* key : {"IdleAnimation", "ShakeBone", "RollBone", "MovementBone", "ShakeAnimations",
                            "RollAnimations", "MovementAnimations"})
    {
        SCOPED_TRACE(key);
        // The script function builds the full table, deletes a single key and returns the rest, so
        // a failed load can be put down to that key.
        EXPECT_EQ(Read(std::string("(function() { local t = ") + kCameraTable + "; delete t." + key +
                       "; return t; })()"),
                  nullptr);
    }

    CCameraBlendTreeControllerDefinition* d = Read(kCameraTable);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetShakeCount(), 3u);
    EXPECT_GE(d->GetMovementFsmIndex(), 0);
    // Taken after the machines' nodes, in the order S1, O1, O2.
    EXPECT_EQ(d->GetShakeOverrideIndex(), d->GetShakeSelectIndex() + 1);
    EXPECT_EQ(d->GetRollOverrideIndex(), d->GetShakeSelectIndex() + 2);
    // The roll override has the highest index of all named nodes, so its index plus one is the
    // count.
    EXPECT_EQ(uint32_t(d->GetRollOverrideIndex()) + 1, d->GetNamedCount());
    // The layers are walked from the outside in through their base inputs: shake, movement, roll
    // and finally the idle animation. Each mask is checked at the bone its layer was given in the
    // table.
    const auto* root = dynamic_cast<const CAnimNodeOverrideDefinition*>(d->GetRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetIndex(), d->GetShakeOverrideIndex());
    EXPECT_EQ(root->GetMask()[2], 1.0f) << "the shake bone";
    EXPECT_EQ(root->GetMask()[0], 0.0f);
    // The shake layer starts switched off and is brought in by a shake; the movement layer below
    // it is fully on from the start.
    EXPECT_EQ(root->balance, 0.0f);
    const auto* movement = dynamic_cast<const CAnimNodeOverrideDefinition*>(root->GetBaseInput());
    ASSERT_NE(movement, nullptr);
    EXPECT_EQ(movement->GetMask()[0], 1.0f);
    EXPECT_EQ(movement->balance, 1.0f);
    const auto* roll = dynamic_cast<const CAnimNodeOverrideDefinition*>(movement->GetBaseInput());
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->GetIndex(), d->GetRollOverrideIndex());
    EXPECT_EQ(roll->GetMask()[1], 1.0f);
    const auto* idle = dynamic_cast<const CAnimNodeAnimationDefinition*>(roll->GetBaseInput());
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->initialSpeed, 0.0f) << "the still idle holds its first frame";
}

TEST_F(CameraControllerTest, ShakesAndRollsLastWhileTheyAreAskedFor)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using C = CCameraBlendTreeController;
    struct SCase
    {
        const char* what;
        // Makes the requests and also calls Update, since several cases depend on how many updates
        // follow a request.
        std::function<void(C&)> run;
        float weight0, weight1;
        uint32_t index;
        bool shakeActive, rollActive;
        float vibration; // the last written (-1: none)
        float threshold, glow;
        // The balance the layer is heading for, not the one it has now, so a layer that is still
        // fading out already shows 0.
        float shakeBalanceTarget;
    };
    // The point (3, 4, 0) is 5 m from the owner. With a radius of 10 the strength is 1 * (1 - 5 /
    // 10) = 0.5; with a radius of 5 nothing is left and no shake starts. A request lasts for one
    // update, so a second Update without a new one is what ends a shake or a roll.
    const SCase cases[] = {
        {"a shake at 5 m of a 10 m radius: half strength, the layer in at once",
         [](C& c) { c.Shake(1.0f, 10.0f, Vec3(3.0f, 4.0f, 0.0f), 2); c.Update(); }, 0.5f, 0.0f, 2, true, false, 0.5f,
         0.0f, 0.0f, 1.0f},
        {"outside the radius: nothing", [](C& c) { c.Shake(1.0f, 5.0f, Vec3(3.0f, 4.0f, 0.0f), 2); c.Update(); }, 0.0f,
         0.0f, 0, false, false, -1.0f, 0.0f, 0.0f, 0.0f},
        {"the same index weaker in the same frame changes nothing",
         [](C& c) { c.StartShake(0.6f, 1); c.StartShake(0.3f, 1); c.Update(); }, 0.6f, 0.0f, 1, true, false, 0.6f, 0.0f,
         0.0f, 1.0f},
        {"the same index stronger raises it",
         [](C& c) { c.StartShake(0.3f, 1); c.StartShake(0.6f, 1); c.Update(); }, 0.6f, 0.0f, 1, true, false, 0.6f, 0.0f,
         0.0f, 1.0f},
        {"another index switches",
         [](C& c) { c.StartShake(0.3f, 1); c.StartShake(0.2f, 2); c.Update(); }, 0.2f, 0.0f, 2, true, false, 0.2f, 0.0f,
         0.0f, 1.0f},
        {"an index past the shake count keeps the animation",
         [](C& c) { c.StartShake(0.3f, 1); c.StartShake(0.4f, 7); c.Update(); }, 0.4f, 0.0f, 1, true, false, 0.4f,
         0.0f, 0.0f, 1.0f},
        {"index 0 drives the glow, capped at strength 1",
         [](C& c) { c.StartShake(0.3f, 1); c.StartShake(1.5f, 0); c.Update(); }, 1.5f, 0.0f, 0, true, false, 1.5f,
         2.0f, 3.0f, 1.0f},
        {"requests stopping: zeros written, the layer fading out",
         [](C& c) { c.StartShake(0.3f, 1); c.Update(); c.Update(); }, 0.0f, 0.0f, 1, false, false, 0.0f, 0.0f, 0.0f,
         0.0f},
        {"a roll of -1.5 is 1", [](C& c) { c.Roll(-1.5f); c.Update(); }, 0.0f, 1.0f, 0, false, true, -1.0f, 0.0f, 0.0f,
         0.0f},
        {"a roll once, then none: weight 0, the layer drops",
         [](C& c) { c.Roll(0.3f); c.Update(); c.Update(); }, 0.0f, 0.0f, 0, false, false, -1.0f, 0.0f, 0.0f, 0.0f},
        {"a NaN roll is 0 and drops the layer at the next update",
         [nan](C& c) { c.Roll(0.5f); c.Update(); c.Roll(nan); c.Update(); }, 0.0f, 0.0f, 0, false, false, -1.0f, 0.0f,
         0.0f, 0.0f},
    };
    // Values other than 1 show that both variables are applied. For a shake of 1.5 the glow
    // strength is min(1.5, 1) * 3 = 3, while the pad still receives the full 1.5.
    g_explosions_glow_threshold_mod.SetFloat(2.0f);
    g_explosions_glow_strength_mod.SetFloat(3.0f);
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Cleared for each case, because some rows expect that nothing was written and others read
        // the last entry.
        effects.vibration.clear();
        effects.glow.clear();
        C& c = NewCamera();
        test.run(c);
        EXPECT_FLOAT_EQ(Weight(c, 0), test.weight0);
        EXPECT_FLOAT_EQ(Weight(c, 1), test.weight1);
        EXPECT_EQ(c.GetShakeIndex(), test.index);
        EXPECT_EQ(c.IsShakeActive(), test.shakeActive);
        EXPECT_EQ(c.IsRollActive(), test.rollActive);
        // A negative value marks the rows without a shake, where the pad must not be touched, not
        // even with a zero.
        if (test.vibration < 0.0f)
        {
            EXPECT_TRUE(effects.vibration.empty());
        }
        else
        {
            // Asserted and not just expected, since back() on an empty list is undefined.
            ASSERT_FALSE(effects.vibration.empty());
            EXPECT_FLOAT_EQ(effects.vibration.back(), test.vibration);
            ASSERT_FALSE(effects.glow.empty());
            EXPECT_FLOAT_EQ(effects.glow.back().first, test.threshold);
            EXPECT_FLOAT_EQ(effects.glow.back().second, test.glow);
        }
        ASSERT_NE(c.GetShakeOverride(), nullptr);
        EXPECT_FLOAT_EQ(c.GetShakeOverride()->GetTargetBalance(), test.shakeBalanceTarget);
        ASSERT_NE(c.GetShakeSelect(), nullptr);
        // The select node has to agree with the controller's index. For the request with index 7
        // both stay at 1, although the new strength of 0.4 is taken over.
        EXPECT_EQ(c.GetShakeSelect()->GetTarget(), test.index);
    }
    // The variables are global, so they are put back to 1 for the tests that follow.
    g_explosions_glow_threshold_mod.SetFloat(1.0f);
    g_explosions_glow_strength_mod.SetFloat(1.0f);
}

TEST_F(CameraControllerTest, TheLastCameraBuiltStaysCurrentWhileAnOlderOneGoes)
{
    EXPECT_EQ(system->GetCurrentCamera(), nullptr);
    CCameraBlendTreeControllerDefinition* d = Read(kCameraTable);
    ASSERT_NE(d, nullptr);
    // Built directly and not through the fixture, so that the test decides which camera is
    // destroyed first.
    auto first = std::make_unique<CCameraBlendTreeController>(kOwner, *d, *system);
    EXPECT_EQ(system->GetCurrentCamera(), first.get());
    auto second = std::make_unique<CCameraBlendTreeController>(kOwner, *d, *system);
    EXPECT_EQ(system->GetCurrentCamera(), second.get());
    first.reset();
    // A camera may clear the current pointer only if it is the current one itself; clearing it
    // regardless would lose the second camera here.
    EXPECT_EQ(system->GetCurrentCamera(), second.get()) << "destroying an older camera keeps the current one";
    // A going camera still stops the pad and puts the glow out.
    ASSERT_FALSE(effects.vibration.empty());
    EXPECT_EQ(effects.vibration.back(), 0.0f);
    EXPECT_EQ(effects.glow.back(), std::make_pair(0.0f, 0.0f));
    second.reset();
    EXPECT_EQ(system->GetCurrentCamera(), nullptr);
}

TEST_F(CameraControllerTest, TheFactoryBuildsTheKind)
{
    CBlendTreeFactory factory(*system);
    // The class number selects the kind the factory builds. It is added with `<-` because the
    // table has no such key yet, and a plain assignment does not create one.
    const CScriptObject table = Eval(std::string("(function() { local t = ") + kCameraTable +
                                     "; t.Class <- 64; return t; })()");
    auto controller = factory.CreateController(kOwner, NewSkeleton(rigPath), table);
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(dynamic_cast<CCameraBlendTreeController*>(controller.get()), nullptr);
    EXPECT_TRUE(controller->NeedsUpdate());
    // One weight for the shake and one for the roll.
    EXPECT_EQ(controller->GetMasterWeightCount(), 2u);
    // Being built by the factory makes the camera the current one as well, without a further call.
    EXPECT_EQ(system->GetCurrentCamera(), controller.get());
}
