// The stationary-gun kind: the definition's bone and track (a bone the rig
// lacks fails it), use and activity through "IsInUse" states, yaw and
// pitch from the view input (sensitivities, the yaw limit against
// wrapping, the pitch limit, smoothing with and without a physics step),
// the shown pitch following "PlayerControl" after use until it falls
// below 1e-7, and the turn the procedure puts on the bone.

#include "ControllerKindsFixture.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/controllers/StationaryGunBlendTreeController.h"
#include "physics/PhysicsConversions.h"
#include "world/World.h"

#include <cmath>

namespace
{
// Stands in for the player's view; a test sets the two fields before a frame. The values act as
// turns per update, not absolute angles: the gun subtracts them from its yaw and pitch, so 0.5 and
// then 0.25 of yaw lead to -0.75.
class CFakeViewInput final : public IPlayerViewInput
{
public:
    float GetYaw() const override { return yaw; }
    float GetPitch() const override { return pitch; }
    float yaw = 0.0f;
    float pitch = 0.0f;
};

// A constant clip whose one float track holds value.
SKitAsset MakeControlClipAsset(int bones, float value)
{
    SKitAsset asset;
    SKitAnimationContainerRecord container;
    anim::Clip clip;
    clip.duration = 1.0f;
    // Two frames with the same float give the same value at whatever time the clip is sampled, so
    // tests need not care how far a state has played.
    clip.frameCount = 2;
    clip.transformTracks = uint32_t(bones);
    clip.transforms.resize(size_t(2 * bones));
    clip.floatTracks = 1;
    clip.floats = {value, value};
    const int32_t c = WriteKitClip(asset, clip);
    // Maps transform track b to bone b and the single float track to slot 0, which is the slot the
    // gun rig names "PlayerControl".
    anim::Binding binding;
    for (int b = 0; b < bones; ++b)
        binding.trackToBone.push_back(int16_t(b));
    binding.floatTrackToSlot = {0};
    container.animations.push_back(c);
    container.bindings.push_back(WriteKitBinding(asset, c, binding));
    WriteKitAnimationContainer(asset, container);
    return asset;
}

// "idle" (the default; control 0), "use" (in use; control 1), "settle"
// (control 0.5), "tiny" (control 1e-8); switches without blending.
constexpr const char* kGun =
    "{ ProceduralTransformBone = \"b1\", Blend = 0.0, DefaultState = \"idle\", Animations = { "
    "idle = { Animation = \"control0\", Loop = true, UseFloatTracks = true }, "
    "use = { Animation = \"control1\", Loop = true, UseFloatTracks = true, IsInUse = true }, "
    "settle = { Animation = \"control05\", Loop = true, UseFloatTracks = true }, "
    "tiny = { Animation = \"control_tiny\", Loop = true, UseFloatTracks = true } } }";
} // namespace

// Gives the tests a rig with the control slot, a clip for each control value in kGun, and a gun
// fed by the fake input. Read makes a definition, Gun puts a controller for it into the world, and
// Frame runs the skeleton and the gun in the order the control value needs.
class StationaryGunControllerTest : public ControllerKindsTest
{
public:
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        anim::Skeleton tracked = MakeChainRig(3);
        // The definition finds its control track by this slot name. The plain rig at rigPath has
        // no such slot and gives track -1.
        tracked.floatSlots = {"PlayerControl"};
        Put(gunRig, MakeRigAsset(tracked));
        Put("control0", MakeControlClipAsset(3, 0.0f));
        Put("control1", MakeControlClipAsset(3, 1.0f));
        Put("control05", MakeControlClipAsset(3, 0.5f));
        // Not zero, but under the 1e-7 at which a gun no longer in use stops.
        Put("control_tiny", MakeControlClipAsset(3, 1e-8f));
        system->SetViewInput(&input);
    }
    // The skeletons leave the world before the base fixture is torn down, since inWorld holds
    // plain pointers to them. The system also lets go of the input, which is a member of this
    // fixture, and the simulated time returns to 0, meaning no physics step.
    void TearDown() override
    {
        for (CAnimAnimatedSkeleton* skeleton : inWorld)
            skeleton->RemoveFromWorld(*world);
        system->SetViewInput(nullptr);
        fixture.physics.simulatedTime = 0.0f;
        ControllerKindsTest::TearDown();
    }
    // Returns null when Load refuses the table, and the definition is then destroyed. On success
    // the definitions list keeps ownership, so the returned pointer must not be deleted and stays
    // good while that list holds it.
    CStationaryGunBlendTreeControllerDefinition* Read(const std::string& table, const std::string& rig)
    {
        auto definition = std::make_unique<CStationaryGunBlendTreeControllerDefinition>(DefinitionServices());
        if (!definition->Load(Eval(table), String(rig.c_str())))
            return nullptr;
        definitions.push_back(std::move(definition));
        return static_cast<CStationaryGunBlendTreeControllerDefinition*>(definitions.back().get());
    }
    // A gun in the world (its physics step is the fixture's).
    CStationaryGunBlendTreeController& Gun(CStationaryGunBlendTreeControllerDefinition& d)
    {
        auto& gun = Make<CStationaryGunBlendTreeController>(d, gunRig);
        gun.GetSkeleton()->AddToWorld(*world, CAnimAnimatedSkeleton::NO_NODE);
        inWorld.push_back(gun.GetSkeleton());
        return gun;
    }
    // One frame: the skeleton samples its tracks, then the gun updates.
    static void Frame(CStationaryGunBlendTreeController& gun)
    {
        // The update comes last because it reads the control value sampled just before. The turn
        // it computes therefore reaches the bone only at the next ApplyTransformProcedures, not
        // within the same frame.
        gun.GetSkeleton()->Step(0.05f);
        gun.GetSkeleton()->ApplyTransformProcedures(nullptr, false);
        gun.Update();
    }

    const std::string gunRig = "data/rigs/gun";
    CFakeViewInput input;
    std::vector<CAnimAnimatedSkeleton*> inWorld;
};

TEST_F(StationaryGunControllerTest, TheDefinitionNeedsABoneOfTheRig)
{
    CStationaryGunBlendTreeControllerDefinition* d = Read(kGun, gunRig);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetProceduralBone(), 1);
    EXPECT_EQ(d->GetControlTrack(), 0);
    const CStationaryGunBlendTreeControllerDefinition* plainRig = Read(kGun, rigPath);
    ASSERT_NE(plainRig, nullptr);
    EXPECT_EQ(plainRig->GetControlTrack(), -1) << "a rig without the track reads it as 0";

    // Four refusals: a name the rig lacks, no bone at all, a number instead of a name (even though
    // 1 would be a bone's index), and a valid bone with no animations.
    EXPECT_EQ(Read("{ ProceduralTransformBone = \"nope\", Animations = { idle = \"control0\" } }", gunRig), nullptr);
    EXPECT_EQ(Read("{ Animations = { idle = \"control0\" } }", gunRig), nullptr);
    EXPECT_EQ(Read("{ ProceduralTransformBone = 1, Animations = { idle = \"control0\" } }", gunRig), nullptr);
    EXPECT_EQ(Read("{ ProceduralTransformBone = \"b1\" }", gunRig), nullptr) << "no Animations";
}

TEST_F(StationaryGunControllerTest, ViewInputTurnsTheGunWithinItsLimits)
{
    struct SFrame
    {
        float x, y;
        bool physicsStep;
        // Absolute angles since the gun was made, not the change in this frame, so an error in one
        // frame also shows in those after it.
        float yaw, pitch; // after the frame
    };
    struct SCase
    {
        const char* what;
        // yaw limit, pitch limit, yaw and pitch sensitivity, smoothing;
        // null: the defaults.
        const float* limits;
        std::vector<SFrame> frames;
    };
    // Order: yaw limit, pitch limit, yaw sensitivity, pitch sensitivity, smoothing. A limit or
    // smoothing of -1 switches that feature off, and 0.7853982 is 45 degrees. Here an input of 0.1
    // on both axes gives a yaw of -0.1 * 2 = -0.2 and a pitch of -0.1 * 3 = -0.3.
    const float sensitive[] = {-1.0f, 0.7853982f, 2.0f, 3.0f, -1.0f};
    // An input of -3.5 would bring the yaw to 3.5, which is held at 1. The next input counts from
    // the held value: 1 - 5 = -4, held at -1.
    const float yawLimited[] = {1.0f, 0.7853982f, 1.0f, 1.0f, -1.0f};
    const float noPitchLimit[] = {-1.0f, -1.0f, 1.0f, 1.0f, -1.0f};
    // Each smoothing step covers half of what is left to the target. Three yaw inputs of 0.1 build
    // a target of -0.3 while the yaw waits; the physics step then moves it to -0.15 and the next
    // one to -0.225. Pitch needs no physics step: its target goes to -0.2 and then -0.4, so it
    // reaches -0.1 and then -0.1 - 0.15 = -0.25.
    const float smoothed[] = {-1.0f, 0.7853982f, 1.0f, 1.0f, 0.5f};
    // A factor of 1 also lifts the wait for a physics step: the yaw moves in a frame without one.
    const float fullSmoothing[] = {-1.0f, 0.7853982f, 1.0f, 1.0f, 1.0f};
    const SCase cases[] = {
        {"defaults", nullptr, {{0.5f, 0.2f, false, -0.5f, -0.2f}, {0.25f, -0.1f, false, -0.75f, -0.1f}}},
        {"sensitivities", sensitive, {{0.1f, 0.1f, false, -0.2f, -0.3f}}},
        {"yaw wraps past pi", nullptr, {{-3.5f, 0.0f, false, 3.5f - 6.2831855f, 0.0f}}},
        {"yaw wraps past -pi", nullptr, {{3.5f, 0.0f, false, 6.2831855f - 3.5f, 0.0f}}},
        {"a yaw limit holds instead of wrapping", yawLimited,
         {{-3.5f, 0.0f, false, 1.0f, 0.0f}, {5.0f, 0.0f, false, -1.0f, 0.0f}}},
        {"pitch held at its limit", nullptr,
         {{0.0f, -1.0f, false, 0.0f, 0.7853982f}, {0.0f, 2.0f, false, 0.0f, -0.7853982f}}},
        {"no pitch limit", noPitchLimit, {{0.0f, -1.0f, false, 0.0f, 1.0f}}},
        {"smoothed yaw waits for a physics step",
         smoothed,
         {{0.1f, 0.0f, false, 0.0f, 0.0f},
          {0.1f, 0.0f, false, 0.0f, 0.0f},
          {0.1f, 0.0f, true, -0.15f, 0.0f},
          {0.0f, 0.0f, true, -0.225f, 0.0f}}},
        {"smoothed pitch each frame", smoothed,
         {{0.0f, 0.2f, false, 0.0f, -0.1f}, {0.0f, 0.2f, false, 0.0f, -0.25f}}},
        {"smoothing 1 is none", fullSmoothing, {{0.1f, 0.1f, false, -0.1f, -0.1f}}},
    };
    CStationaryGunBlendTreeControllerDefinition* d = Read(kGun, gunRig);
    ASSERT_NE(d, nullptr);
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // A fresh gun for each case, so the angles start from 0 and no limits carry over from the
        // case before.
        CStationaryGunBlendTreeController& gun = Gun(*d);
        if (test.limits != nullptr)
            gun.SetAngleLimits(test.limits[0], test.limits[1], test.limits[2], test.limits[3], test.limits[4]);
        // Input turns the gun only while it is in use, so the state is entered before the first
        // frame.
        ASSERT_TRUE(gun.PlayAnimation(String("use")));
        ASSERT_TRUE(gun.IsInUse());
        for (size_t i = 0; i < test.frames.size(); ++i)
        {
            SCOPED_TRACE(i);
            const SFrame& frame = test.frames[i];
            input.yaw = frame.x;
            input.pitch = frame.y;
            // A simulated time above 0 is what counts as a physics step for the smoothed yaw.
            fixture.physics.simulatedTime = frame.physicsStep ? 1.0f / 60.0f : 0.0f;
            Frame(gun);
            EXPECT_NEAR(gun.GetYaw(), frame.yaw, 1e-5f);
            EXPECT_NEAR(gun.GetPitch(), frame.pitch, 1e-5f);
        }
    }
}

TEST_F(StationaryGunControllerTest, AfterUseThePitchFollowsPlayerControlUntilItFades)
{
    CStationaryGunBlendTreeControllerDefinition* d = Read(kGun, gunRig);
    ASSERT_NE(d, nullptr);
    CStationaryGunBlendTreeController& gun = Gun(*d);
    // The gun asks for updates even while idle; being active is a separate condition, and without
    // it an update leaves the angles alone.
    EXPECT_TRUE(gun.NeedsUpdate());
    EXPECT_FALSE(gun.IsActive());
    input.yaw = 0.3f;
    input.pitch = -0.4f;
    Frame(gun);
    EXPECT_EQ(gun.GetYaw(), 0.0f) << "an inactive gun does not update";

    ASSERT_TRUE(gun.PlayAnimation(String("use")));
    EXPECT_TRUE(gun.IsInUse());
    EXPECT_TRUE(gun.IsActive());
    // The states switch without blending, so one frame is enough for the control value to become
    // the new clip's.
    Frame(gun);
    EXPECT_NEAR(gun.GetYaw(), -0.3f, 1e-6f);
    EXPECT_NEAR(gun.GetPitch(), 0.4f, 1e-6f);
    EXPECT_NEAR(gun.GetControlValue(), 1.0f, 1e-6f);
    const Quaternion used = gun.GetProcedure().rotation;
    EXPECT_NEAR(used.w, CStationaryGunBlendTreeController::TurnOf(-0.3f, 0.4f).w, 1e-6f);

    // Leaving the state ends the use, not the activity: the input no longer
    // turns it, and the shown pitch follows the track.
    ASSERT_TRUE(gun.PlayAnimation(String("settle")));
    EXPECT_FALSE(gun.IsInUse());
    EXPECT_TRUE(gun.IsActive());
    // The input still holds 0.3 and -0.4; if it still counted, the yaw would now be -0.6 and the
    // pitch 0.8.
    Frame(gun);
    EXPECT_NEAR(gun.GetYaw(), -0.3f, 1e-6f);
    EXPECT_NEAR(gun.GetPitch(), 0.4f, 1e-6f);
    EXPECT_NEAR(gun.GetControlValue(), 0.5f, 1e-6f);
    // The stored pitch stays 0.4 and only the shown one is scaled by the control value: 0.4 * 0.5
    // = 0.2. The yaw is not scaled.
    const Quaternion half = CStationaryGunBlendTreeController::TurnOf(-0.3f, 0.2f);
    EXPECT_NEAR(gun.GetProcedure().rotation.x, half.x, 1e-6f);
    EXPECT_NEAR(gun.GetProcedure().rotation.z, half.z, 1e-6f);

    // Below 1e-7 the gun stops: no pitch, the yaw kept.
    ASSERT_TRUE(gun.PlayAnimation(String("tiny")));
    // The track reads 1e-8, below the threshold, so this one update ends the activity and sets
    // both pitch and control value to exactly 0.
    Frame(gun);
    EXPECT_FALSE(gun.IsActive());
    EXPECT_EQ(gun.GetPitch(), 0.0f);
    EXPECT_EQ(gun.GetControlValue(), 0.0f);
    EXPECT_NEAR(gun.GetYaw(), -0.3f, 1e-6f);
    const Quaternion stopped = CStationaryGunBlendTreeController::TurnOf(-0.3f, 0.0f);
    EXPECT_NEAR(gun.GetProcedure().rotation.x, stopped.x, 1e-6f);
    EXPECT_NEAR(gun.GetProcedure().rotation.z, stopped.z, 1e-6f);
    // The control value of this clip is 0.5 again, well above the threshold, yet a stopped gun
    // ignores it.
    ASSERT_TRUE(gun.PlayAnimation(String("settle")));
    Frame(gun);
    EXPECT_FALSE(gun.IsActive()) << "only a use starts it again";
}

TEST_F(StationaryGunControllerTest, TheTurnIsPitchAfterYawOnTheBonesAnimatedRotation)
{
    // Rx(pitch) after Rz(yaw), as engine quaternions.
    for (const auto& [yaw, pitch] : std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {0.7f, 0.0f}, {0.0f, -0.4f},
                                                                         {-2.1f, 0.6f}})
    {
        // Builds the expected turn from two single-axis rotations, so the order of the product is
        // checked and not just the angles. Only the last pair, with both angles set, can tell the
        // two orders apart.
        const Quaternion expected = Quaternion::FromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), pitch) *
                                    Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, 1.0f), yaw);
        const Quaternion turn = CStationaryGunBlendTreeController::TurnOf(yaw, pitch);
        EXPECT_NEAR(turn.w, expected.w, 1e-6f);
        EXPECT_NEAR(turn.x, expected.x, 1e-6f);
        EXPECT_NEAR(turn.y, expected.y, 1e-6f);
        EXPECT_NEAR(turn.z, expected.z, 1e-6f);
    }

    CStationaryGunBlendTreeControllerDefinition* d = Read(kGun, gunRig);
    ASSERT_NE(d, nullptr);
    CStationaryGunBlendTreeController& gun = Gun(*d);
    CAnimAnimatedSkeleton& skeleton = *gun.GetSkeleton();
    // Making the gun is what registers its procedure, on the definition's bone "b1", before any
    // use.
    ASSERT_EQ(skeleton.GetTransformProcedureCount(), 1u);
    EXPECT_EQ(skeleton.GetTransformProcedureBone(0), 1);
    // The bone's animated model rotation, with the procedure's identity.
    skeleton.Step(0.05f);
    skeleton.ApplyTransformProcedures(nullptr, false);
    const kit::Quaternion animated = skeleton.GetPose()->GetBoneModel(1).rotation;

    ASSERT_TRUE(gun.PlayAnimation(String("use")));
    input.yaw = 0.6f;
    input.pitch = -0.3f;
    Frame(gun);
    // Frame applied the procedures before the gun updated, so the pose still shows the old turn.
    // Applying them again without a step puts the new turn on the same animated pose.
    skeleton.ApplyTransformProcedures(nullptr, false);
    const kit::Quaternion turned = skeleton.GetPose()->GetBoneModel(1).rotation;
    // The turn multiplies the animated rotation from the right; swapping the factors would turn
    // the bone about other axes. The clip is constant, so the rotation read earlier still holds
    // after the extra step in Frame.
    const kit::Quaternion expected = animated * QuaternionToHk(CStationaryGunBlendTreeController::TurnOf(-0.6f, 0.3f));
    EXPECT_NEAR(turned.x, expected.x, 1e-5f);
    EXPECT_NEAR(turned.y, expected.y, 1e-5f);
    EXPECT_NEAR(turned.z, expected.z, 1e-5f);
    EXPECT_NEAR(turned.w, expected.w, 1e-5f);
}

TEST_F(StationaryGunControllerTest, TheFactoryBuildsTheKindAndItsEndFreesTheBone)
{
    CBlendTreeFactory factory(*system);
    CAnimAnimatedSkeleton& skeleton = NewSkeleton(gunRig);
    // Adding 1 to kGun skips its opening brace, so the Class entry can be put in front and the
    // result is still a single table. The Class value is what makes the factory choose this kind.
    auto controller = factory.CreateController(kOwner, skeleton, Eval(std::string("{ Class = 272, ") + (kGun + 1)));
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(dynamic_cast<CStationaryGunBlendTreeController*>(controller.get()), nullptr);
    EXPECT_EQ(skeleton.GetTransformProcedureCount(), 1u);
    // The controller is destroyed while its skeleton lives on, so a procedure left behind would
    // still be counted on the skeleton.
    controller.reset();
    EXPECT_EQ(skeleton.GetTransformProcedureCount(), 0u) << "the controller takes its procedure off the skeleton";
}
