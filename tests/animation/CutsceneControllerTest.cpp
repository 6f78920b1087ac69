// The cutscene kind on the world's camera: the screen fade and the field
// of view from the skeleton's "Fade" and "FOV" float tracks (around the
// full-fade cut, the angle only while the camera's animated field of view
// is on, r_fov for a track that is not positive, a rig without the tracks),
// and custom animations that switch at once with the pose brought up to
// date in the same call.

#include "ControllerKindsFixture.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/BlendTreeFactory.h"
#include "animation/controllers/CutsceneBlendTreeController.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "console/definitions/RendererVars.h"
#include "world/EntityCamera.h"
#include "world/World.h"

#include <cmath>

namespace
{
// Checks that a cutscene controller carries its skeleton's float tracks over to the camera's fade
// and field of view, and that a custom animation replaces the pose without a blend. Read writes a
// clip with the chosen track values and loads a definition around it. Shoot plays that clip on a
// skeleton in the world, samples it and updates the controller, after which the tests read the
// camera. The sampling has to come before Update, which works from the sampled tracks.
constexpr float kRadiansPerDegree = 0.017453292f;

// A constant clip for bones bones whose float tracks hold values (slot i
// for track i).
SKitAsset MakeFloatClipAsset(int bones, const std::vector<float>& values)
{
    SKitAsset asset;
    SKitAnimationContainerRecord container;
    anim::Clip clip;
    clip.duration = 1.0f;
    // Both frames hold the same values, so the time at which the clip is sampled does not matter.
    clip.frameCount = 2;
    clip.transformTracks = uint32_t(bones);
    clip.transforms.resize(size_t(2 * bones));
    clip.floatTracks = uint32_t(values.size());
    // The values are stored frame after frame: {50, 40} becomes 50, 40, 50, 40.
    for (int frame = 0; frame < 2; ++frame)
        clip.floats.insert(clip.floats.end(), values.begin(), values.end());
    // The returned index ties the parts together: the binding and the container's animation list
    // both refer to the clip by it.
    const int32_t c = WriteKitClip(asset, clip);
    anim::Binding binding;
    for (int b = 0; b < bones; ++b)
        binding.trackToBone.push_back(int16_t(b));
    // Track i drives slot i, so the {fade, fov} that Read passes land in slots 0 and 1, "Fade" and
    // "FOV" on the tracked rig.
    for (size_t i = 0; i < values.size(); ++i)
        binding.floatTrackToSlot.push_back(int16_t(i));
    container.animations.push_back(c);
    container.bindings.push_back(WriteKitBinding(asset, c, binding));
    WriteKitAnimationContainer(asset, container);
    return asset;
}
} // namespace

class CutsceneControllerTest : public ControllerKindsTest
{
public:
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        anim::Skeleton tracked = MakeChainRig(3);
        tracked.floatSlots = {"Fade", "FOV"};
        Put(trackedRig, MakeRigAsset(tracked));
        // The two clips differ in their last argument, 0 against 2, which the custom animation
        // test finds again as the x of bone 0.
        Put("idle", MakeRigClipAsset(3, {1.0f}, 0.0f));
        Put("custom", MakeRigClipAsset(3, {1.0f}, 2.0f));
        world->CreateCamera();
        camera = world->GetCamera();
        // r_fov is global and outlives the test, so its value is kept for TearDown. The fixed 65
        // makes the expected angles independent of the setting.
        savedFov = r_fov.GetInt();
        r_fov.SetInt(65);
    }
    void TearDown() override
    {
        r_fov.SetInt(savedFov);
        ControllerKindsTest::TearDown();
    }
    // A cutscene state "shot" whose clip's tracks hold fade and fov (a new
    // clip file each time: loaded clips stay cached).
    CCutsceneBlendTreeControllerDefinition* Read(const std::string& rig, float fade, float fov)
    {
        // The number grows with each definition that loaded, giving "shot0", "shot1" and so on. A
        // failed Read adds no definition, so the next one would use the same name again.
        const std::string clip = "shot" + std::to_string(definitions.size());
        Put(clip, MakeFloatClipAsset(3, {fade, fov}));
        auto definition = std::make_unique<CCutsceneBlendTreeControllerDefinition>(DefinitionServices());
        const CScriptObject table = Eval("{ Animations = { idle = { Animation = \"idle\", Loop = true }, "
                                         "shot = { Animation = \"" + clip +
                                         "\", Loop = true, UseFloatTracks = true } }, DefaultState = \"idle\" }");
        if (!definition->Load(table, String(rig.c_str())))
            return nullptr;
        definitions.push_back(std::move(definition));
        // The list keeps ownership and callers get a plain pointer. The cast holds because the
        // last element is the cutscene definition just added.
        return static_cast<CCutsceneBlendTreeControllerDefinition*>(definitions.back().get());
    }
    // A cutscene on rig in the world, playing "shot" with its tracks
    // sampled, then updated.
    CCutsceneBlendTreeController& Shoot(CCutsceneBlendTreeControllerDefinition& d, const std::string& rig)
    {
        auto& c = Make<CCutsceneBlendTreeController>(d, rig);
        CAnimAnimatedSkeleton& skeleton = *c.GetSkeleton();
        skeleton.AddToWorld(*world, CAnimAnimatedSkeleton::NO_NODE);
        // The definition starts in "idle", whose clip is not the one with the chosen values, so
        // "shot" has to be asked for.
        EXPECT_TRUE(c.PlayAnimation(String("shot")));
        skeleton.Step(0.5f);
        skeleton.ApplyTransformProcedures(nullptr, false);
        c.Update();
        return c;
    }

    const std::string trackedRig = "data/rigs/tracked";
    CEntityCamera* camera = nullptr;
    int savedFov = 0;
};

TEST_F(CutsceneControllerTest, TheTracksFadeTheScreenAndSetTheAnimatedFieldOfView)
{
    struct SCase
    {
        const char* what;
        float fadeTrack;
        float fovTrack;
        bool animatedFov;
        // The track counts in percent: 50 gives 0.5 and 99 gives 0.99. Past the cut the result is
        // no longer the quotient, so 99.5 gives 1 and not 0.995.
        float fade;
        float fovDegrees; // the world view's, unscaled
    };
    const SCase cases[] = {
        {"half fade", 50.0f, 40.0f, true, 0.5f, 40.0f},
        {"just under the cut", 99.0f, 40.0f, true, 0.99f, 40.0f},
        {"past the cut fades fully", 99.5f, 40.0f, true, 1.0f, 40.0f},
        {"no fade", 0.0f, 30.0f, true, 0.0f, 30.0f},
        {"a zero track uses r_fov", 20.0f, 0.0f, true, 0.2f, 65.0f},
        {"a negative track uses r_fov", 20.0f, -10.0f, true, 0.2f, 65.0f},
        {"without the animated flag the angle stays", 20.0f, 40.0f, false, 0.2f, 65.0f},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The camera is shared by all cases, so each sets multiplier, flag and fade anew. A
        // multiplier other than 1 keeps the scaled and unscaled angles apart.
        camera->SetFOVmult(1.5f, 1.0f);
        camera->EnableAnimatedFOV(test.animatedFov);
        // No case expects 0.77, so an Update that left the fade alone would be noticed.
        camera->SetFade(0, 0.77f);
        CCutsceneBlendTreeControllerDefinition* d = Read(trackedRig, test.fadeTrack, test.fovTrack);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetFadeTrack(), 0);
        EXPECT_EQ(d->GetFovTrack(), 1);
        // A track's number is its position in the rig's floatSlots; the tracked rig has no slot
        // for this one, hence -1.
        EXPECT_EQ(d->GetFocusDistanceTrack(), -1);
        CCutsceneBlendTreeController& c = Shoot(*d, trackedRig);
        // Fade and angle reach the camera through Update, so the controller must report that it
        // wants to be updated.
        EXPECT_TRUE(c.NeedsUpdate());
        EXPECT_FLOAT_EQ(camera->GetFade(0), test.fade);
        EXPECT_NEAR(camera->GetFovUnscaled(0), test.fovDegrees * kRadiansPerDegree, 1e-5f);
        // For a 40 degree track the unscaled angle is about 0.698 radians, and 1.5 times that,
        // about 1.047, is expected here.
        EXPECT_NEAR(camera->GetFovValue(0), test.fovDegrees * kRadiansPerDegree * 1.5f, 1e-5f);
        c.GetSkeleton()->RemoveFromWorld(*world);
    }
}

TEST_F(CutsceneControllerTest, ARigWithoutTheTracksReadsThemAsZero)
{
    camera->EnableAnimatedFOV(true);
    camera->SetFOVmult(1.0f, 1.0f);
    camera->SetFade(0, 0.6f);
    // The clip does carry 80 and 30, but this rig has no slots for them. Neither a fade of 0.8 nor
    // 30 degrees may show up.
    CCutsceneBlendTreeControllerDefinition* d = Read(rigPath, 80.0f, 30.0f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetFadeTrack(), -1);
    EXPECT_EQ(d->GetFovTrack(), -1);
    CCutsceneBlendTreeController& c = Shoot(*d, rigPath);
    // Zero replaces the 0.6 set above: a missing track counts as 0 and does not leave the fade as
    // it was. In the same way the angle falls back to r_fov's 65.
    EXPECT_FLOAT_EQ(camera->GetFade(0), 0.0f);
    EXPECT_NEAR(camera->GetFovUnscaled(0), 65.0f * kRadiansPerDegree, 1e-5f);
    c.GetSkeleton()->RemoveFromWorld(*world);

    // Out of any world there is no camera to drive: nothing changes.
    camera->SetFade(0, 0.6f);
    // Made without Shoot, so its skeleton is never added to the world.
    CCutsceneBlendTreeController& away = Make<CCutsceneBlendTreeController>(*d, rigPath);
    away.Update();
    EXPECT_FLOAT_EQ(camera->GetFade(0), 0.6f);
}

TEST_F(CutsceneControllerTest, ACustomAnimationCutsInAtOnceWithItsPoseShown)
{
    CCutsceneBlendTreeControllerDefinition* d = Read(rigPath, 0.0f, 0.0f);
    ASSERT_NE(d, nullptr);
    auto bonePosition = [](CBlendTreeController& c) {
        Vec3 position;
        Quaternion rotation;
        c.GetSkeleton()->GetBoneModelTransform(0, position, rotation);
        return position;
    };
    // A simplified controller cross-fades over the asked time and shows
    // the new pose only after its skeleton's next frame.
    auto simplifiedDefinition = std::make_unique<CSimplifiedBlendTreeControllerDefinition>(DefinitionServices());
    // Loads the same table as the cutscene definition, so the two controllers differ in their kind
    // and not in their states.
    ASSERT_TRUE(simplifiedDefinition->Load(d->GetTable(), String(rigPath.c_str())));
    definitions.push_back(std::move(simplifiedDefinition));
    auto& simplified = Make<CSimplifiedBlendTreeController>(*definitions.back(), rigPath);
    simplified.GetSkeleton()->Step(0.1f);
    simplified.GetSkeleton()->ApplyTransformProcedures(nullptr, false);
    ASSERT_TRUE(simplified.PlayCustomAnimationFile(String("custom"), 2.0f, false, false));
    EXPECT_FLOAT_EQ(simplified.GetCustomBlendTime(), 2.0f);
    // Still the idle pose, although "custom" puts this bone at 2: no frame has run since the call.
    EXPECT_NEAR(bonePosition(simplified).x, 0.0f, 1e-5f);

    auto& c = Make<CCutsceneBlendTreeController>(*d, rigPath);
    c.GetSkeleton()->Step(0.1f);
    c.GetSkeleton()->ApplyTransformProcedures(nullptr, false);
    ASSERT_TRUE(c.PlayCustomAnimationFile(String("custom"), 2.0f, false, false));
    EXPECT_FLOAT_EQ(c.GetCustomBlendTime(), 0.0f) << "the asked blend time is ignored";
    // The state machine's current state number also serves as the index of its entry in the select
    // node.
    const CAnimNodeSelect& select = *c.GetMainFsm()->GetSelect();
    const CAnimNodeSelect::SEntry& slot = select.GetEntry(uint32_t(c.GetMainFsm()->GetCurrentState()));
    EXPECT_FLOAT_EQ(slot.to, 1.0f);
    EXPECT_FLOAT_EQ(slot.t, 1.0f) << "switched at once";
    // No Step or ApplyTransformProcedures comes between the call and this check, so the call
    // itself must have refreshed the pose.
    EXPECT_NEAR(bonePosition(c).x, 2.0f, 1e-4f) << "the pose is current right after the call";

    EXPECT_FALSE(c.PlayCustomAnimationFile(String("missing"), 0.0f, false, false));
    // A file that cannot be loaded is refused and leaves the running custom animation's pose in
    // place.
    EXPECT_NEAR(bonePosition(c).x, 2.0f, 1e-4f);
}

TEST_F(CutsceneControllerTest, TheFactoryBuildsTheKind)
{
    Put("shot", MakeFloatClipAsset(3, {10.0f, 20.0f}));
    CBlendTreeFactory factory(*system);
    const CScriptObject table = Eval("{ Class = 2064, Animations = { shot = \"shot\" } }");
    auto controller = factory.CreateController(kOwner, NewSkeleton(trackedRig), table);
    ASSERT_NE(controller, nullptr);
    // The factory hands back a general controller, so the cast is what proves which kind it built.
    EXPECT_NE(dynamic_cast<CCutsceneBlendTreeController*>(controller.get()), nullptr);
    EXPECT_TRUE(controller->NeedsUpdate());
}
