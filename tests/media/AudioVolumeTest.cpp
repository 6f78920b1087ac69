// Audio volumes on the world's prisms: the range box, where their sounds
// are heard from, starting and stopping with the range, the reverb switch
// on entering and leaving, destruction, and a restart of the engine.

#include "SoundEngineFixture.h"

#include "media/AudioVolume.h"

#include <cmath>

using namespace audio;

namespace
{
// A 10 x 10 square from the origin, floor 0, ceiling 3; its edges from
// point i to i + 1 have the values given (south, east, north, west).
std::unique_ptr<CAudioVolume> Square(CSoundEngine& engine, const float edges[4])
{
    // The 3.0f is the height, which with points at floor 0 puts the ceiling at 3.
    auto volume = std::make_unique<CAudioVolume>(engine, 3.0f);
    const float points[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(volume->AddPoint(points[i][0], points[i][1], 0.0f, edges[i]));
    return volume;
}

// The fixture is told not to start the engine, because the global project has to be registered
// before Init; the test project is loaded after it.
struct VolumeScene
{
    VolumeScene() : sound({.init = false})
    {
        sound.Register(GlobalProject());
        EXPECT_TRUE(sound.Engine().Init());
        EXPECT_TRUE(sound.Load(TestProject({{"air", "ambient"}})));
    }
    // Gives out a bare pointer that the tests hand to a volume with AddSound and do not delete
    // themselves.
    CSoundInstance* NewSound()
    {
        auto* instance = new CSoundInstance(sound.Engine());
        EXPECT_TRUE(instance->Init("test/sfx/air"));
        return instance;
    }
    // Tests declare their volumes after the scene, so the volumes are destroyed first, while the
    // engine they take themselves off is still there.
    SoundEngineFixture sound;
};

// Only the edge from (0, 0) to (10, 0) is closed; sound passes through the three edges with value
// 0.
const float kSouthWall[4] = {1.0f, 0.0f, 0.0f, 0.0f};

TEST(AudioVolume, RangeBoxGrowsWithPointsAndSounds)
{
    VolumeScene scene;
    auto volume = Square(scene.sound.Engine(), kSouthWall);
    // With no sound added the range is 10: the box (0, 0, 0) to (10, 10, 3) grows by 10 on each
    // side.
    EXPECT_EQ(volume->GetRangeMin(), (Vec3{-10, -10, -10}));
    EXPECT_EQ(volume->GetRangeMax(), (Vec3{20, 20, 13}));
    // A sound reaching 30 grows the range to 1.2 x 30 around the box.
    CSoundInstance* far = scene.NewSound();
    far->properties.fRolloffRange = 30.0f;
    volume->AddSound(far);
    EXPECT_FLOAT_EQ(volume->GetRange(), 30.0f);
    EXPECT_EQ(volume->GetRangeMin(), (Vec3{-36, -36, -36}));
    // A nearer sound changes nothing; a later point grows by the range only.
    volume->AddSound(scene.NewSound());
    EXPECT_EQ(volume->GetRangeMin(), (Vec3{-36, -36, -36}));
    EXPECT_TRUE(volume->AddPoint(-5, 5, 0, 0));
    // The box is worked out anew from the points, so its low corner can also move inwards: x is -5
    // - 30 = -35, y and z are 0 - 30 = -30, where -36 stood before.
    EXPECT_EQ(volume->GetRangeMin(), (Vec3{-35, -30, -30}));
    EXPECT_EQ(volume->GetRangeMax(), (Vec3{40, 40, 33}));
    volume->AddSound(nullptr);
    EXPECT_EQ(volume->GetSounds().size(), 2u);
    // Values that are not finite are refused and change nothing.
    EXPECT_FALSE(volume->AddPoint(NAN, 0, 0, 0));
    EXPECT_FALSE(volume->AddPoint(0, INFINITY, 0, 0));
    EXPECT_FALSE(volume->AddPoint(0, 0, 0, NAN));
    // Four corners and the point at (-5, 5); none of the three refused points was kept.
    EXPECT_EQ(volume->GetTrigger()->GetPointCount(), 5u);
    EXPECT_EQ(volume->GetRangeMax(), (Vec3{40, 40, 33}));
    CAudioVolume flat(scene.sound.Engine(), NAN);
    EXPECT_EQ(flat.GetTrigger()->GetHeight(), 0.0f);
}

TEST(AudioVolume, WhereItsSoundIsHeardFrom)
{
    // Inside, the sound sits on the listener. Outside, it moves to the nearest point of an open
    // edge, with the listener's height limited to 0 to 3. Above or below the square, x and y stay
    // the listener's. South of the wall, the ends of the east and west edges are equally near (25
    // + 9 = 34 squared), and the east edge, which was added first, is expected.
    struct SCase
    {
        const char* what;
        Vec3 listener;
        Vec3 heard;
        bool allWalls;
    } cases[] = {
        {"inside", {5, 5, 1}, {5, 5, 1}, false},
        {"above", {5, 5, 6}, {5, 5, 3}, false},
        {"below", {5, 5, -4}, {5, 5, 0}, false},
        {"east of it", {15, 5, 1}, {10, 5, 1}, false},
        {"east and high", {15, 5, 7}, {10, 5, 3}, false},
        {"south, by the wall", {5, -3, 1}, {10, 0, 1}, false},
        {"past the west corner", {-4, 14, -2}, {0, 10, 0}, false},
        {"no open edge: x and y kept", {15, 5, 1}, {7, 8, 1}, true},
    };
    const float allWalls[4] = {1, 1, 1, 1};
    for (const SCase& c : cases)
    {
        // A new scene for each case, so no position or range state carries over from the one
        // before.
        VolumeScene scene;
        auto volume = Square(scene.sound.Engine(), c.allWalls ? allWalls : kSouthWall);
        CSoundInstance* sound = scene.NewSound();
        // No case expects a height of 9, so each one shows that z was written; x and y of 7 and 8
        // are expected back only where all edges are closed.
        sound->position = Vec3{7, 8, 9};
        volume->AddSound(sound);
        scene.sound.Step(0.01f, c.listener);
        EXPECT_EQ(sound->position, c.heard) << c.what;
        VECTOR pushed;
        // Reads the position back from the event, since setting the instance's field alone would
        // not move what is heard.
        ASSERT_EQ(scene.sound.Events().get3DAttributes(sound->event, &pushed, nullptr, nullptr), OK);
        EXPECT_EQ(pushed.x, c.heard.x) << c.what;
        // IsListenerInside answers from the last step, IsInside from the coordinates passed in.
        // Both take the height into account: above and below the square count as outside.
        EXPECT_EQ(volume->IsListenerInside(), std::string(c.what) == "inside") << c.what;
        EXPECT_EQ(volume->IsInside(c.listener.x, c.listener.y, c.listener.z), std::string(c.what) == "inside");
    }
}

TEST(AudioVolume, SoundsStartInRangeAndStopOutside)
{
    VolumeScene scene;
    auto volume = Square(scene.sound.Engine(), kSouthWall);
    CSoundInstance* sound = scene.NewSound();
    volume->AddSound(sound);
    scene.sound.Step(0.01f, Vec3{50, 50, 0});
    EXPECT_FALSE(scene.sound.Playing(*sound));
    // Outside the square but within the range box, which reaches to x = 20; being in range is
    // enough to start the sound.
    scene.sound.Step(0.01f, Vec3{15, 5, 0});
    EXPECT_TRUE(scene.sound.Playing(*sound));
    EXPECT_TRUE(volume->IsListenerInRange());
    scene.sound.Step(0.01f, Vec3{50, 50, 0});
    // Leaving the range asks the sound to stop and takes it off the engine's update list in the
    // same step.
    EXPECT_TRUE(sound->stopRequested);
    EXPECT_EQ(std::count(scene.sound.Engine().GetUpdateList().begin(), scene.sound.Engine().GetUpdateList().end(),
                         sound),
              0);
    // A sound added while the listener is in range starts at once.
    scene.sound.Step(0.01f, Vec3{5, 5, 0});
    CSoundInstance* late = scene.NewSound();
    volume->AddSound(late);
    scene.sound.Step(0.01f, Vec3{5, 5, 0});
    EXPECT_TRUE(scene.sound.Playing(*late));
    // The volume passes its level on to the sounds it already holds.
    volume->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(sound->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(late->GetVolume(), 0.25f);
    late->StopImmediately();
    // Restart starts the stopped sound by itself; no step runs before the check.
    volume->Restart();
    EXPECT_TRUE(scene.sound.Playing(*late));
    volume->SetManualOcclusion(1.0f);
    volume->SetManualOccludeTopAndBottom(0.5f);
    EXPECT_FLOAT_EQ(volume->GetManualOccludeTopAndBottom(), 0.5f);
    volume->RemoveAllSounds();
    EXPECT_TRUE(volume->GetSounds().empty());
    // The instances leave the engine along with the volume, so neither sound pointer is used after
    // this.
    EXPECT_EQ(scene.sound.Engine().GetInstances().size(), 0u);
}

TEST(AudioVolume, EnteringSwitchesTheReverbAndLeavingRestoresIt)
{
    VolumeScene scene;
    CSoundEngine& engine = scene.sound.Engine();
    engine.SetReverb("hall", 50);
    // SetReverb only sets what is pending; a step makes "hall" the current preset.
    scene.sound.Step(0.01f, Vec3{50, 50, 0});
    ASSERT_EQ(engine.GetCurrentReverbName(), "hall");
    auto volume = Square(engine, kSouthWall);
    volume->SetReverb("room", -300, true);
    scene.sound.Step(0.01f, Vec3{15, 5, 0});
    EXPECT_EQ(engine.GetCurrentReverbName(), "hall") << "outside, the pending preset waits";
    scene.sound.Step(0.01f, Vec3{5, 5, 1});
    EXPECT_EQ(engine.GetCurrentReverbName(), "room");
    EXPECT_EQ(engine.GetRoomOverride(), -300);
    // The switch on entering is complete within that one step, with no partial blend left.
    EXPECT_FLOAT_EQ(engine.GetReverbBlendWeight(), 1.0f);
    scene.sound.Step(0.01f, Vec3{6, 5, 1});
    // Leaving brings back both the name and the room value of 50 that were in force before
    // entering.
    scene.sound.Step(0.01f, Vec3{15, 5, 1});
    EXPECT_EQ(engine.GetCurrentReverbName(), "hall");
    EXPECT_EQ(engine.GetRoomOverride(), 50);
    // Destroyed with the listener inside: a blend to the off preset.
    scene.sound.Step(0.01f, Vec3{5, 5, 1});
    scene.sound.Step(0.01f, Vec3{5, 5, 1});
    ASSERT_EQ(engine.GetCurrentReverbName(), "room");
    // Unlike leaving, destruction does not go back to "hall". The off preset is pending at once,
    // and becomes current only with the next step.
    volume.reset();
    EXPECT_TRUE(engine.GetAudioVolumes().empty());
    EXPECT_EQ(engine.GetPendingReverbName(), "");
    EXPECT_EQ(engine.GetRoomOverride(), -10000);
    scene.sound.Step(0.01f, Vec3{5, 5, 1});
    EXPECT_EQ(engine.GetCurrentReverbName(), "");
}

TEST(AudioVolume, VolumesSurviveARestartOfTheEngine)
{
    VolumeScene scene;
    SoundEngineFixture& sound = scene.sound;
    auto volume = Square(sound.Engine(), kSouthWall);
    CSoundInstance* air = scene.NewSound();
    volume->AddSound(air);
    // Has no points or sounds; it is there as the second entry for the removal below.
    auto other = std::make_unique<CAudioVolume>(sound.Engine(), 1.0f);
    sound.Step(0.01f, Vec3{5, 5, 1});
    ASSERT_TRUE(sound.Playing(*air));
    // As the program restarts it: the volumes and held instances move over.
    const std::vector<CAudioVolume*> volumes = sound.Engine().TakeAudioVolumes();
    // The volumes are taken off before Shutdown and the held instances after it. The old engine is
    // gone before the new one is made, and the new one adopts both before its Init.
    sound.Engine().Shutdown();
    const std::vector<CSoundInstance*> held = sound.Engine().TakeHeldInstances();
    sound.engine.reset();
    sound.engine = sound.MakeEngine();
    sound.Engine().AdoptInstances(held);
    sound.Engine().AdoptAudioVolumes(volumes);
    ASSERT_TRUE(sound.Engine().Init());
    ASSERT_TRUE(sound.Load(TestProject({{"air", "ambient"}})));
    EXPECT_EQ(sound.Engine().GetAudioVolumes().size(), 2u);
    volume->Restart();
    sound.Step(0.01f, Vec3{15, 5, 1});
    EXPECT_TRUE(sound.Playing(*air));
    // The volume was built on the old engine; a position at the open east edge shows that it now
    // works with the new one.
    EXPECT_EQ(air->position, (Vec3{10, 5, 1}));
    // Removal shifts the later entries down; a missing volume is ignored.
    sound.Engine().RemoveAudioVolume(volume.get());
    // The second removal of the same volume must not take out the entry that moved into its place.
    sound.Engine().RemoveAudioVolume(volume.get());
    ASSERT_EQ(sound.Engine().GetAudioVolumes().size(), 1u);
    EXPECT_EQ(sound.Engine().GetAudioVolumes()[0], other.get());
    // Both volumes are in the list again when they are destroyed at the end of the test.
    sound.Engine().AddAudioVolume(volume.get());
}
} // namespace
