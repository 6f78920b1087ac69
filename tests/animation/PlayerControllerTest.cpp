// The player kind: its machines, nesting and bone masks read from a
// script table; weapons switched at once; each Update step on fakes
// (camera blend and flag, factors to the behaviour, sprint scaling,
// turning in place, inertia with both variables and range 0, the four bone
// rotations); the saved blocks as golden bytes, rotation counts above 3;
// a rig missing "Neck".

#include "BlendTreeReadersFixture.h"
#include "ControllerKindsFixture.h"

#include "animation/AnimStateStore.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/OverrideNodeEventHandler.h"
#include "animation/controllers/PlayerBlendTreeController.h"
#include "core/BinarySerialization.h"
#include "console/definitions/GameVars.h"
#include "world/EntityCamera.h"

#include <cmath>
#include <cstring>

using BinarySerialization::CMemoryReader;
using BinarySerialization::CMemoryWriter;

namespace
{
constexpr float kQuarter = 1.5707964f;

// Bones are numbered in the order they are added: Spine 0, Spine1 1, Neck 2, Head 3, LeftShoulder
// 4. The mask checks below use these numbers, so a new bone belongs at the end. Without the neck,
// Head and LeftShoulder move down to 2 and 3.
anim::Skeleton PlayerRig(bool withNeck)
{
    anim::Skeleton rig;
    rig.name = "player";
    const int16_t spine = rig.AddBone("Spine", -1);
    const int16_t spine1 = rig.AddBone("Spine1", spine);
    // Without a neck the head hangs directly on Spine1, which keeps the chain from spine to head
    // unbroken.
    const int16_t neck = withNeck ? rig.AddBone("Neck", spine1) : spine1;
    rig.AddBone("Head", neck);
    rig.AddBone("LeftShoulder", spine1);
    // The order counts: the definition test expects the index of a track in the rig to equal its
    // ETrack value.
    rig.floatSlots = {"Weapon2WorldFov", "EngineMovement", "MouseInput", "Head2Spine"};
    return rig;
}

// q and -q describe the same rotation, so the absolute value of the dot product is compared. Both
// inputs must be unit length. The product is the cosine of half the angle between them, so the
// tolerance of 1e-5 lets through differences up to about 0.009 radians, or half a degree.
bool SameRotation(const Quaternion& a, const Quaternion& b)
{
    return std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z) > 1.0f - 1e-5f;
}

// Uneven on purpose in ways the tests rely on: the Default gait has a sprint and Crouch only an
// idle, Fire exists for the Pistol but not for the Rifle, and the left hand has a signal for going
// on and another for going off.
const char* kPlayerTable = R"({ Class = 8,
    LegsAnimations = { Default = { idle = "idle", walk = "walk", sprint = "run" }, Crouch = { idle = "idle" },
                       Special = { Jump = "a" } },
    LeftHand = { Default = "b", SignalOnEnable = "lhOn", SignalOnDisable = "lhOff" },
    Weapons = { Pistol = { Default = { Animation = "a", Loop = true },
                           Special = { Fire = { Animation = "b", DisableFire = true, OverrideableAnimationSpeedBy = "FireReload" } } },
                Rifle = { Default = { Animation = "b", Loop = true } } },
    BodyAnimations = { Climb = { Animation = "c", Dynamic = true } } })";
} // namespace

class PlayerControllerTest : public ControllerKindsTest
{
public:
    // Both rigs and the six clips named in the player table are stored before a test loads a
    // definition. The two console variables are global and outlive the test, so their values are
    // remembered here for TearDown to put back.
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        Put("data/rigs/player", MakeRigAsset(PlayerRig(true)));
        Put("data/rigs/noneck", MakeRigAsset(PlayerRig(false)));
        for (const char* name : {"idle", "walk", "run", "a", "b", "c"})
            Put(name, MakeRigClipAsset(5, {1.0f}, 0.0f));
        range = g_player_inertia_range.GetFloat();
        damping = g_player_inertia_damping.GetFloat();
    }
    void TearDown() override
    {
        g_player_inertia_range.SetFloat(range);
        g_player_inertia_damping.SetFloat(damping);
        ControllerKindsTest::TearDown();
    }
    // A failed load is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The definition goes to the fixture's list, which keeps it alive for the
    // players built on it.
    CPlayerBlendTreeControllerDefinition* Load(const char* rig = "data/rigs/player")
    {
        auto definition = std::make_unique<CPlayerBlendTreeControllerDefinition>(DefinitionServices());
        EXPECT_TRUE(definition->Load(Eval(kPlayerTable), String(rig)));
        definitions.push_back(std::move(definition));
        return static_cast<CPlayerBlendTreeControllerDefinition*>(definitions.back().get());
    }
    // Loads a new definition on each call, so two players in one test share neither definition nor
    // controller state. The reference is good until the fixture's owned controllers are cleared.
    CPlayerBlendTreeController& Player(const char* rig = "data/rigs/player")
    {
        return Make<CPlayerBlendTreeController>(*Load(rig), rig);
    }
    static const CBlendTreeFSMDefinition& Machine(const CBlendTreeControllerDefinition& d, const char* name)
    {
        // A missing name gives -1, which as an unsigned index would be far out of range. Clamping
        // to 0 yields machine 0 instead, and the expectations on its contents then fail in an
        // ordinary way.
        return d.GetFSMDefinition(uint32_t(std::max(d.FindFSMDefinition(String(name)), 0)));
    }

    float range = 10.0f;
    float damping = 6.0f;
};

// Follows the definition from the outside in: Body owns the root node, its state 0 nests the
// torso, left hand and legs, and override nodes with bone masks decide which machine drives which
// bone.
TEST_F(PlayerControllerTest, MachinesNestingAndBoneMasks)
{
    const CPlayerBlendTreeControllerDefinition& d = *Load();
    for (const char* name : {"Body", "Torso", "LegsPose", "LegsAnim", "LHand", "Pistol", "Rifle"})
        EXPECT_GE(d.FindFSMDefinition(String(name)), 0) << name;
    EXPECT_EQ(d.GetBodyIndex(), d.FindFSMDefinition(String("Body")));
    const CBlendTreeFSMDefinition& body = Machine(d, "Body");
    EXPECT_TRUE(body.IsActiveAtStart());
    EXPECT_EQ(d.GetRoot(), &body.GetSelect());
    const int32_t handler = d.FindEventHandlerDefinition(String("LHandOverride"));
    ASSERT_NE(handler, -1);
    // The comparison includes the order. The left hand enters through its event handler and not as
    // a machine of its own; the handler in turn nests LHand.
    const std::vector<uint32_t> nested{uint32_t(d.GetTorsoIndex()), uint32_t(handler), uint32_t(d.GetLegsPoseIndex()),
                                       uint32_t(d.GetLegsAnimIndex())};
    EXPECT_EQ(body.GetState(0).GetNested(), nested);
    EXPECT_GE(body.FindState(String("Climb")), 0);
    EXPECT_GE(body.FindState(String("CustomNode0")), 0);
    // The body override: legs under the upper body from Spine1 up; the
    // left hand from LeftShoulder down.
    const auto* bodyOverride = dynamic_cast<const CAnimNodeOverrideDefinition*>(body.GetStateNode(0));
    ASSERT_NE(bodyOverride, nullptr);
    // One weight per bone of the five-bone rig. Weight 0 on Spine leaves it to the legs, and
    // weight 1 on bones 1 to 4 gives them to the upper body.
    EXPECT_EQ(bodyOverride->GetMask().Count(), 5u);
    EXPECT_EQ(bodyOverride->GetMask()[0], 0.0f) << "Spine";
    for (uint32_t bone = 1; bone < 5; ++bone)
        EXPECT_EQ(bodyOverride->GetMask()[bone], 1.0f) << bone;
    // The upper body is an override node itself: the torso is its base and the left hand lies over
    // it. Its mask is 1 at LeftShoulder (4) and 0 at Spine1 (1), so the hand's pose does not
    // spread into the chest.
    const auto* leftHand = dynamic_cast<const CAnimNodeOverrideDefinition*>(bodyOverride->GetOverrideInput());
    ASSERT_NE(leftHand, nullptr);
    EXPECT_EQ(leftHand->GetMask()[4], 1.0f);
    EXPECT_EQ(leftHand->GetMask()[1], 0.0f);
    EXPECT_EQ(leftHand->GetBaseInput(), &Machine(d, "Torso").GetSelect());
    EXPECT_EQ(leftHand->GetOverrideInput(), &Machine(d, "LHand").GetSelect());
    const auto& lh = static_cast<const COverrideNodeEventHandlerDefinition&>(d.GetEventHandlerDefinition(uint32_t(handler)));
    EXPECT_EQ(lh.GetNested(), std::vector<uint32_t>{uint32_t(d.FindFSMDefinition(String("LHand")))});
    // The two hooks come from SignalOnEnable and SignalOnDisable in the table.
    EXPECT_NE(lh.GetOnHook(), nullptr);
    EXPECT_NE(lh.GetOffHook(), nullptr);

    const CBlendTreeFSMDefinition& legs = Machine(d, "LegsPose");
    EXPECT_EQ(d.GetCrouchState(), legs.FindState(String("Crouch")));
    // Looked up from state 0, the standing pose, with the PLAY signal that a script would cause by
    // playing "Crouch".
    const CBlendTreeFSMState::Transition* crouch =
        legs.FindTransition(0, CBlendTreeSignal(EAnimationEvents::PLAY, String("Crouch")));
    ASSERT_NE(crouch, nullptr);
    EXPECT_EQ(crouch->blend, 0.175f);
    // Bit 8 is set because the Default gait lists a sprint clip. Crouch has only an idle, so its
    // flags are 0; the movement test further down depends on this difference.
    EXPECT_EQ(d.GetDefaultMovementFlags() & 8, 8) << "a sprint";
    EXPECT_EQ(d.GetCrouchMovementFlags(), 0);
    EXPECT_GE(Machine(d, "LegsAnim").FindState(String("Jump")), 0);
    const CBlendTreeFSMDefinition& torso = Machine(d, "Torso");
    // The torso starts in no state, so a weapon has to be chosen first. Its two states match the
    // two weapons in the table.
    EXPECT_EQ(torso.GetStartingState(), -1);
    EXPECT_EQ(torso.GetStateCount(), 2u);
    // FireReload is named in the table by Fire, ClipReload is not mentioned there at all. Both
    // exist and start at 1024.
    EXPECT_EQ(d.GetPrivateValues()[size_t(d.FindPrivateValue(String("FireReload")))].value, 1024.0f);
    EXPECT_EQ(d.GetPrivateValues()[size_t(d.FindPrivateValue(String("ClipReload")))].value, 1024.0f);
    EXPECT_EQ(d.GetParameterDescriptors().size(), 3u);
    for (uint32_t t = 0; t < CPlayerBlendTreeControllerDefinition::TRACK_COUNT; ++t)
        EXPECT_EQ(d.GetTrackIndex(CPlayerBlendTreeControllerDefinition::ETrack(t)), int32_t(t));
}

// One player runs through a sequence, and the fakes log their calls in order. The exact list
// comparisons therefore also prove that the earlier weapon switches caused no such calls.
TEST_F(PlayerControllerTest, WeaponsSwitchAtOnceAndStatesReachTheScripts)
{
    CPlayerBlendTreeController& player = Player();
    EXPECT_EQ(player.GetMasterWeightCount(), 13u);
    EXPECT_EQ(player.GetSkeleton()->GetTransformProcedureCount(), 4u);
    EXPECT_TRUE(player.SetAnimationSet(String("Rifle")));
    EXPECT_STREQ(player.GetCurrentAnimationSet().GetText(), "Rifle");
    // An unknown weapon is refused, and the refusal must leave the current one in place.
    EXPECT_FALSE(player.SetAnimationSet(String("Knife")));
    EXPECT_STREQ(player.GetCurrentAnimationSet().GetText(), "Rifle");
    // Back to the Pistol first, since Fire is defined for that weapon only.
    EXPECT_TRUE(player.SetAnimationSet(String("Pistol")));
    ASSERT_TRUE(player.PlayAnimation(String("Fire")));
    EXPECT_EQ(behaviour.calls, std::vector<std::string>{"fire disabled on 1"});
    ASSERT_TRUE(player.PlayAnimation(String("Climb")));
    // Starting Climb makes the agent record "on 16", and stopping it below records "off 0".
    EXPECT_EQ(agent.controls, std::vector<std::string>{"on 16"});
    ASSERT_TRUE(player.StopAnimation(String("Climb")));
    EXPECT_EQ(agent.controls.back(), "off 0");
    EXPECT_TRUE(player.PlayAnimation(String("LHand")));
    // Other events may be in the log as well, so the left hand's signal is searched for instead of
    // comparing the whole list.
    const std::vector<std::string> events = AgentEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "7 19 lhOn"), events.end());
}

// The controller has to cope with a rig that lacks one of the four bones: it attaches procedures
// for the other three and still computes the neck's rotation.
TEST_F(PlayerControllerTest, ARigWithoutNeckGetsThreeProcedures)
{
    CPlayerBlendTreeController& player = Player("data/rigs/noneck");
    EXPECT_EQ(player.GetSkeleton()->GetTransformProcedureCount(), 3u);
    // With a last argument of 0 the whole look goes to head and neck, half to each, so the neck's
    // rotation is clearly not the identity.
    player.UpdateBoneRotations(0.3f, 0.2f, 1.0f, 0.0f);
    EXPECT_FALSE(SameRotation(player.GetBoneRotation(CPlayerBlendTreeController::BONE_NECK), Quaternion()))
        << "kept, unused";
    // Destroys the controllers while the fixture still holds their skeletons. A procedure left
    // attached would point into a destroyed controller. The reference player must not be used
    // after this line.
    owned.clear();
    EXPECT_EQ(skeletons.back()->GetTransformProcedureCount(), 0u) << "detached as the controller goes";
}

TEST_F(PlayerControllerTest, TheCameraGetsTheWeaponBlendWhenItChanges)
{
    // The camera and the dummy entity are in place before the player is built, because
    // UpdateCamera writes to the world's camera.
    world->CreateCamera();
    auto* entity = CEntity::NewDummy(*world);
    agent.entity = entity;
    CPlayerBlendTreeController& player = Player();
    CEntityCamera& camera = *world->GetCamera();
    struct SCase
    {
        float c;
        bool force;
        float blend;
        bool inFront;
    };
    // The third leaves the camera as its own flag left it.
    const SCase cases[] = {{1.0f, false, 1.0f, false}, {0.5f, false, 0.5f, true}, {0.5f, true, 0.5f, false},
                           {0.3f, true, 0.3f, false}, {0.3f, false, 0.3f, true}};
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.c);
        camera.SetForceDisableWeaponInFront(test.force);
        player.UpdateCamera(test.c);
        EXPECT_EQ(camera.GetFovBlend(), test.blend);
        EXPECT_EQ(camera.IsWeaponInFront(), test.inFront);
    }
    // The rig's tracks read 0 until an animation writes them.
    EXPECT_EQ(player.GetTrackValue(CPlayerBlendTreeControllerDefinition::TRACK_WEAPON_TO_WORLD_FOV), 0.0f);
    // The fake agent lets go of the entity before the world removes it, so it keeps no pointer to
    // a removed object.
    agent.entity = nullptr;
    world->RemoveEntity(*entity);
}

// Drives whole Update calls from the fake agent's inputs, then reads the results on the skeleton
// and back on the agent. The second and fourth cases have the same multiplier and maximum; only
// the crouch lowers the weight from 15 to 10.
TEST_F(PlayerControllerTest, UpdateHandsFactorsAndTheScaledMovement)
{
    CPlayerBlendTreeController& player = Player();
    struct SCase
    {
        const char* what;
        bool crouching;
        float multiplier;
        float maximum;
        float speedWeight;
    };
    // The standing gait sprints (movement scaled), the crouched one not;
    // the speed weight saturates at 15.
    const SCase cases[] = {
        {"walking at 0.5", false, 0.5f, 2.0f, 5.0f},
        {"sprinting at 2 of 2", false, 2.0f, 2.0f, 15.0f},
        {"sprinting at 1.5 of 3", false, 1.5f, 3.0f, 7.5f},
        {"crouched: no scaling", true, 2.0f, 2.0f, 10.0f},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        agent.controlState = Vec2(0.0f, 1.0f);
        agent.crouching = test.crouching;
        agent.movementMultiplier = test.multiplier;
        agent.maxMovementMultiplier = test.maximum;
        // The weights approach their targets over several frames, and each case starts from where
        // the one before ended. Forty frames bring them within the tolerances below; a single
        // Update would not be a fair reading.
        for (int frame = 0; frame < 40; ++frame)
        {
            Tick();
            player.Update();
        }
        EXPECT_NEAR(player.GetSkeleton()->GetBlendTreeMasterWeight(8), test.speedWeight, 1e-3f);
        EXPECT_NEAR(player.GetSkeleton()->GetBlendTreeMasterWeight(0), 1.0f, 1e-5f) << "forward";
        // The track reads 0 because no animation has written it, so 1 - 0 leaves the agent in full
        // control.
        EXPECT_EQ(agent.controlWeight, 1.0f) << "1 - the engine-movement track";
        EXPECT_EQ(agent.lookWeight, 1.0f) << "1 - the mouse-input track";
        EXPECT_EQ(player.GetHeadToSpine(), 1.0f);
    }
}

TEST_F(PlayerControllerTest, TurningInPlace)
{
    CPlayerBlendTreeController& player = Player();
    // Degrees to radians about the z axis, the axis on which the view turns.
    const auto turn = [](float degrees) { return Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, 1.0f), degrees * 0.017453292f); };
    struct SCase
    {
        const char* what;
        Vec2 movement;
        float degrees;
        float parameter;
        bool rotated;
    };
    // The reference carries over from case to case. Moving sets it to 30. At 110 the difference is
    // 80, giving 80 / 90 = 0.8889, and the reference stays. At 125 the difference is 95, past 90,
    // so the reference jumps to 125 and the parameter returns to 0. At 25 it is -100, past the
    // limit the other way.
    const SCase cases[] = {
        {"moving: the reference follows", Vec2(0.0f, 1.0f), 30.0f, 0.0f, false},
        {"standing, 80 degrees", Vec2(), 110.0f, 0.8888889f, false},
        {"standing, past 90: rotate right", Vec2(), 125.0f, 0.0f, true},
        {"standing, back 100 from there: rotate left", Vec2(), 25.0f, 0.0f, true},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        player.UpdateTurning(test.movement, turn(test.degrees));
        for (int frame = 0; frame < 40; ++frame)
        {
            Tick();
            // The qualified name calls the base Update and bypasses the player's own, which would
            // read the agent and work out the turning again. The frames serve only to let the
            // parameter settle.
            player.CBlendTreeController::Update();
        }
        EXPECT_NEAR(player.GetParameter(1), test.parameter, 1e-4f);
        // The reference equals the current view when the player moved or a rotation was triggered.
        // In the 80 degree case it must still be the old one.
        EXPECT_EQ(SameRotation(player.GetReferenceOrientation(), turn(test.degrees)),
                  test.rotated || test.movement.y != 0.0f);
    }
}

// Each case continues from the view angles and inertia of the previous one, so their order is part
// of the test.
TEST_F(PlayerControllerTest, InertiaAgainstTheViewsTurns)
{
    CPlayerBlendTreeController& player = Player();
    struct SCase
    {
        const char* what;
        float range;
        float yaw;
        float pitch;
        bool started;
        float yawInertia;
        float pitchInertia;
    };
    // dt 0.05 at damping 6: the inertia keeps (1 - 0.3) of its push.
    const SCase cases[] = {
        {"range 0: nothing starts", 0.0f, 1.0f, 0.5f, false, 0.0f, 0.0f},
        {"the first call starts it", 10.0f, 0.0f, 0.0f, true, 0.0f, 0.0f},
        {"a turn pushes against it", 10.0f, 0.5f, 0.25f, true, -0.5f * 0.2f * 0.7f, -0.25f * 0.2f * 0.7f},
        {"across pi the shorter way", 10.0f, 0.5f - 6.2831853f, 0.25f, true, -0.5f * 0.2f * 0.7f * 0.7f, -0.25f * 0.2f * 0.7f * 0.7f},
        {"range 0 again: both 0", 0.0f, 0.9f, 0.0f, true, 0.0f, 0.0f},
    };
    g_player_inertia_damping.SetFloat(6.0f);
    // Advances the clock by one frame so that the damping has a time step to work with.
    Tick();
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        g_player_inertia_range.SetFloat(test.range);
        player.UpdateInertia(test.yaw, test.pitch);
        EXPECT_EQ(player.IsInertiaStarted(), test.started);
        EXPECT_NEAR(player.GetYawInertia(), test.yawInertia, 1e-5f);
        EXPECT_NEAR(player.GetPitchInertia(), test.pitchInertia, 1e-5f);
    }
    // Large turns clamp to [-1, 1].
    g_player_inertia_range.SetFloat(50.0f);
    // Sets the view the next call is measured from. The yaw then turns by -2.9, which is less than
    // pi and so is not wrapped, and the pitch by 3.
    player.UpdateInertia(0.9f, 0.0f);
    player.UpdateInertia(-2.0f, 3.0f);
    // Exactly 1 and not 0.7: the limit is applied after the damping.
    EXPECT_EQ(player.GetYawInertia(), 1.0f);
    EXPECT_EQ(player.GetPitchInertia(), -1.0f);
}

// Checks first how look and pitch are divided among the bones, then on which side each procedure
// multiplies.
TEST_F(PlayerControllerTest, TheFourBoneRotations)
{
    CPlayerBlendTreeController& player = Player();
    using B = CPlayerBlendTreeController;
    // The look turns about +x and the pitch about -z, in the bones' own axes.
    const auto x = [](float a) { return Quaternion::FromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), a); };
    const auto mz = [](float a) { return Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, -1.0f), a); };
    struct SCase
    {
        const char* what;
        float m, u, b, e;
        Quaternion head, neck, spine1, spine;
    };
    // Without inertia: o = 1 - e of the look turns the head and neck (each
    // half), e of it the upper spine; the pitch likewise, with 0.6 and 0.4
    // of the spine's share on Spine1 and Spine.
    const SCase cases[] = {
        {"nothing", 0.0f, 0.0f, 1.0f, 0.5f, Quaternion(), Quaternion(), Quaternion(), Quaternion()},
        {"look only, head", 0.4f, 0.0f, 1.0f, 0.0f, x(0.2f), x(0.2f), Quaternion(), Quaternion()},
        {"look only, spine", 0.4f, 0.0f, 1.0f, 1.0f, Quaternion(), Quaternion(), x(0.4f), Quaternion()},
        {"pitch shared", 0.0f, 0.5f, 1.0f, 0.5f, mz(0.125f), mz(0.125f), mz(0.6f * 0.25f), mz(0.39999998f * 0.25f)},
        {"both", 0.4f, 0.5f, 1.0f, 0.5f, x(0.1f) * mz(0.125f), x(0.1f) * mz(0.125f), x(0.2f) * mz(0.15f),
         mz(0.39999998f * 0.25f)},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        player.UpdateBoneRotations(test.m, test.u, test.b, test.e);
        EXPECT_TRUE(SameRotation(player.GetBoneRotation(B::BONE_HEAD), test.head));
        EXPECT_TRUE(SameRotation(player.GetBoneRotation(B::BONE_NECK), test.neck));
        EXPECT_TRUE(SameRotation(player.GetBoneRotation(B::BONE_SPINE1), test.spine1));
        EXPECT_TRUE(SameRotation(player.GetBoneRotation(B::BONE_SPINE), test.spine));
    }
    // The procedures: the rotation on the left of the bone's own, the
    // lower spine's on the right.
    anim::QsTransform local;
    local.rotation = QuaternionToHk(x(0.3f));
    // Copied before either Apply, which changes its argument in place, so both procedures start
    // from the same bone rotation.
    anim::QsTransform special = local;
    // Head and spine get the same rotation, so the results can differ only by the side of the
    // multiplication. The two axes differ, and the product therefore depends on the order.
    player.Procedure(B::BONE_HEAD).rotation = mz(0.2f);
    player.Procedure(B::BONE_SPINE).rotation = mz(0.2f);
    player.Procedure(B::BONE_HEAD).Apply(nullptr, local);
    player.Procedure(B::BONE_SPINE).Apply(nullptr, special);
    EXPECT_TRUE(SameRotation(HkToQuaternion(local.rotation), mz(0.2f) * x(0.3f)));
    EXPECT_TRUE(SameRotation(HkToQuaternion(special.rotation), x(0.3f) * mz(0.2f)));
}

// Pins the saved format byte by byte, reads it back, then loads a block with more rotations than
// the player has and one that is cut short.
TEST_F(PlayerControllerTest, TheSavedBlocks)
{
    CPlayerBlendTreeController& player = Player();
    g_player_inertia_range.SetFloat(10.0f);
    // The first call at a range above 0 only starts the inertia. Angles of 0 keep the saved
    // numbers simple and set the started flag.
    player.UpdateInertia(0.0f, 0.0f);
    player.SetInertiaDamping(2.0f);
    // Head and spine get different rotations while neck and Spine1 stay at the identity, so bones
    // saved in the wrong order would show up in the bytes.
    player.Procedure(CPlayerBlendTreeController::BONE_HEAD).rotation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
    player.Procedure(CPlayerBlendTreeController::BONE_SPINE).rotation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    CMemoryWriter saved;
    player.SavePlayer(saved);
    const std::vector<uint8_t> bytes(saved.GetData(), saved.GetData() + saved.GetLength());
    // Marker and size of the outer block. The size counts its header: 8, five floats (20), the
    // flag (1), one float (4), the rotation list (84) and the spine's block (24) make 141.
    std::vector<uint8_t> golden = {0xFE, 0xFE, 0xFE, 0xFE, 141, 0, 0, 0};
    const auto f = [&](float v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        golden.insert(golden.end(), b, b + 4);
    };
    // The size is written as one byte and three zeros, low byte first, which is enough for sizes
    // up to 255.
    const auto header = [&](uint8_t size) {
        for (uint8_t b : {uint8_t(0xFE), uint8_t(0xFE), uint8_t(0xFE), uint8_t(0xFE), size, uint8_t(0), uint8_t(0), uint8_t(0)})
            golden.push_back(b);
    };
    // The last of the five is the damping set to 2 above; the second is the pitch inertia, as the
    // later load shows.
    for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 2.0f})
        f(v);
    golden.push_back(1);
    f(-1.0f);
    // The list block: 8 of header, 4 for the count and three rotation blocks of 24, each of those
    // being 8 of header and 16 of quaternion.
    header(8 + 4 + 3 * 24);
    golden.insert(golden.end(), {3, 0, 0, 0});
    header(24);
    for (float v : {0.0f, 1.0f, 0.0f, 0.0f})
        f(v);
    // Neck and Spine1, both identity. The quaternion is stored with w first.
    for (int r = 0; r < 2; ++r)
    {
        header(24);
        for (float v : {1.0f, 0.0f, 0.0f, 0.0f})
            f(v);
    }
    // The spine's rotation stands after the list in a block of its own and is not part of the
    // count of 3.
    header(24);
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f})
        f(v);
    EXPECT_EQ(bytes, golden);

    // Read back into a fresh player; then a block with five rotations.
    CPlayerBlendTreeController& other = Player();
    CMemoryReader back(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(other.LoadPlayer(back));
    // The reader must end exactly behind the block, because the base controller's state follows
    // there in a real save.
    EXPECT_EQ(back.GetRemaining(), 0u);
    EXPECT_TRUE(other.IsInertiaStarted());
    EXPECT_EQ(other.GetBoneRotation(CPlayerBlendTreeController::BONE_HEAD), Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(other.GetBoneRotation(CPlayerBlendTreeController::BONE_SPINE), Quaternion(0.0f, 0.0f, 0.0f, 1.0f));

    // Builds the same layout by hand, so the order of writes must match SavePlayer. Only the count
    // of 5 and the two extra rotations differ in structure.
    CMemoryWriter out;
    out.BeginBlock();
    for (float v : {0.1f, 0.2f, 0.3f, 0.4f, 1.0f})
        out.WriteF32(v);
    out.WriteU8(1);
    out.WriteF32(0.5f);
    out.BeginBlock();
    out.WriteI32(5);
    for (int r = 0; r < 5; ++r)
    {
        out.BeginBlock();
        // The running number marks each rotation, so the check below can tell which one a bone
        // received: Spine1 is third and must get 2.
        for (float v : {0.0f, 0.0f, float(r), 0.0f})
            out.WriteF32(v);
        out.EndBlock();
    }
    out.EndBlock();
    out.BeginBlock();
    for (float v : {0.0f, 9.0f, 0.0f, 0.0f})
        out.WriteF32(v);
    out.EndBlock();
    out.EndBlock();
    CMemoryReader five(out.GetData(), out.GetLength());
    ASSERT_TRUE(other.LoadPlayer(five));
    EXPECT_EQ(five.GetRemaining(), 0u);
    EXPECT_EQ(other.GetBoneRotation(CPlayerBlendTreeController::BONE_SPINE1), Quaternion(0.0f, 0.0f, 2.0f, 0.0f));
    EXPECT_EQ(other.GetBoneRotation(CPlayerBlendTreeController::BONE_SPINE), Quaternion(0.0f, 9.0f, 0.0f, 0.0f))
        << "the rotations past the third are skipped, the spine's block still found";
    EXPECT_NEAR(other.GetPitchInertia(), 0.2f, 1e-6f);
    // Twenty bytes hold the outer header and three floats, while the header announces 189. The
    // values the earlier load left in the player must survive.
    CMemoryReader cut(out.GetData(), 20);
    EXPECT_FALSE(other.LoadPlayer(cut)) << "a cut block";
    EXPECT_TRUE(cut.HasError());
    EXPECT_NEAR(other.GetPitchInertia(), 0.2f, 1e-6f) << "nothing of a cut block is applied";
}

// The whole path of a save: skeleton to store, store to bytes, bytes to a second store, and from
// there into a new player's skeleton.
TEST_F(PlayerControllerTest, ARunningPlayerComesBackThroughTheStore)
{
    CPlayerBlendTreeController& saved = Player();
    g_player_inertia_range.SetFloat(10.0f);
    Tick(2);
    saved.UpdateInertia(0.3f, -0.2f);
    saved.SetInertiaDamping(2.0f);
    // One rotation from the counted list and one from the spine's separate block, so both storage
    // places are exercised.
    saved.Procedure(CPlayerBlendTreeController::BONE_NECK).rotation = Quaternion(0.0f, 0.0f, 1.0f, 0.0f);
    saved.Procedure(CPlayerBlendTreeController::BONE_SPINE).rotation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    // Speed is not among the values of the player block, so it has to travel with the state behind
    // it.
    saved.SetSpeed(0.5f);
    // Saves through the skeleton, which reaches the attached controller, and returns a copy that
    // outlives the local writer.
    const auto stateBytes = [](const CAnimAnimatedSkeleton& skeleton) {
        CMemoryWriter writer;
        skeleton.SaveAnimationState(writer);
        return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetLength());
    };
    const std::vector<uint8_t> bytes = stateBytes(*saved.GetSkeleton());
    // The player block (141 bytes) leads; the base controller's follows.
    ASSERT_GT(bytes.size(), 149u);
    EXPECT_EQ(bytes[4], 141);
    EXPECT_EQ(bytes[141], 0xFE);

    CAnimStateStore saving;
    saving.Save(uint32_t(kOwner), *saved.GetSkeleton());
    std::vector<uint8_t> image;
    BinarySerialization::CVectorWriter writer(image);
    saving.WriteTo(writer);
    // A separate store, so what it loads can only have come from the written bytes.
    CAnimStateStore reading;
    BinarySerialization::CRangeReader reader(image.data(), image.size());
    ASSERT_TRUE(reading.ReadFrom(reader));

    // The player must exist before the load, because the state is applied to the controller on its
    // skeleton.
    CPlayerBlendTreeController& fresh = Player();
    ASSERT_TRUE(reading.Load(uint32_t(kOwner), *fresh.GetSkeleton()));
    // Saving the new player again must give identical bytes, which covers saved fields without a
    // getter; the checks after it name the individual values.
    EXPECT_EQ(stateBytes(*fresh.GetSkeleton()), bytes);
    EXPECT_EQ(fresh.GetPitchInertia(), saved.GetPitchInertia());
    EXPECT_EQ(fresh.GetYawInertia(), saved.GetYawInertia());
    EXPECT_TRUE(fresh.IsInertiaStarted());
    EXPECT_EQ(fresh.GetBoneRotation(CPlayerBlendTreeController::BONE_NECK), Quaternion(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(fresh.GetBoneRotation(CPlayerBlendTreeController::BONE_SPINE), Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(fresh.GetSpeed(), 0.5f);
}
