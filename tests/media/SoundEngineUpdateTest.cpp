// The engine's per-frame update: the order of its steps, the listener's
// vectors, the forced update and its throttle, ended fire-and-forget
// instances, category ducking from audible counts, the managed-sound
// limiter, the video-sound bridge and the tracked positions.

#include "SoundEngineFixture.h"

#include <cmath>
#include <thread>

using namespace audio;

namespace
{
Quaternion AxisAngle(float x, float y, float z, float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternion{std::cos(half), x * std::sin(half), y * std::sin(half), z * std::sin(half)};
}

void ExpectVector(const VECTOR& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

TEST(SoundEngineUpdate, StepsRunInOrder)
{
    SoundEngineFixture sound({.callLog = true});
    ASSERT_TRUE(sound.Load(TestProject({{"a", ""}})));
    CSoundInstance instance(sound.Engine());
    ASSERT_TRUE(instance.Init("test/sfx/a"));
    ASSERT_TRUE(instance.Play());
    sound.Engine().ResetEventTime(instance.GetId());
    sound.Events().clearCallLog();
    sound.Step(0.1f);
    CallLogReader log(sound.Events().getCallLog());
    // Instances (playing test, audible count), tracked positions, listener,
    // the layer's update last.
    EXPECT_TRUE(log.InOrder({"Event::getState", "Event::getInfo", "Event::getChannelGroup",
                             "EventSystem::set3DListenerAttributes", "EventSystem::update"}))
        << log.Text();
    EXPECT_EQ(log.Names().back(), "EventSystem::update");
    EXPECT_EQ(sound.Engine().GetUpdateCount(), 1u);
}

TEST(SoundEngineUpdate, ListenerVectorsFollowTheRotation)
{
    SoundEngineFixture sound;
    struct SCase
    {
        Quaternion rotation;
        float forward[3];
        float up[3];
    } cases[] = {
        {Quaternion::Identity(), {0, 0, -1}, {0, 1, 0}},
        {AxisAngle(0, 1, 0, 90), {1, 0, 0}, {0, 1, 0}},
        {AxisAngle(1, 0, 0, 90), {0, -1, 0}, {0, 0, -1}},
        {AxisAngle(0, 0, 1, 90), {0, 0, -1}, {1, 0, 0}},
    };
    for (const SCase& c : cases)
    {
        sound.Step(0.01f, Vec3{1, 2, 3}, c.rotation);
        VECTOR position, forward, up;
        ASSERT_EQ(sound.Events().get3DListenerAttributes(0, &position, nullptr, &forward, &up), OK);
        ExpectVector(position, 1, 2, 3, "position");
        ExpectVector(forward, c.forward[0], c.forward[1], c.forward[2], "forward");
        ExpectVector(up, c.up[0], c.up[1], c.up[2], "up");
    }
    // The forced update puts the listener at the origin facing -z.
    sound.Engine().ForcedTick();
    VECTOR position, forward, up;
    ASSERT_EQ(sound.Events().get3DListenerAttributes(0, &position, nullptr, &forward, &up), OK);
    ExpectVector(position, 0, 0, 0, "forced position");
    ExpectVector(forward, 0, 0, -1, "forced forward");
    ExpectVector(up, 0, 1, 0, "forced up");
    EXPECT_EQ(sound.Engine().GetPreviousListenerPosition(), (Vec3{1, 2, 3}));
}

TEST(SoundEngineUpdate, TheScriptsForcedUpdateIsThrottled)
{
    SoundEngineFixture sound;
    sound.Engine().ThrottledForcedTick();
    EXPECT_EQ(sound.Engine().GetUpdateCount(), 1u);
    sound.clock.realTime += 0.01;
    sound.Engine().ThrottledForcedTick();
    EXPECT_EQ(sound.Engine().GetUpdateCount(), 1u);
    sound.clock.realTime += 0.01;
    sound.Engine().ThrottledForcedTick();
    EXPECT_EQ(sound.Engine().GetUpdateCount(), 2u);
}

TEST(SoundEngineUpdate, AnEndedFireAndForgetInstanceGoesInTheSameUpdateUnlessARuleStillReleases)
{
    SoundEngineFixture sound;
    SoundProjectBuilder project("test");
    project.Category("weapon");
    project.Category("music");
    const uint32_t shot = project.Sample("shot", SOUND_FORMAT_PCM16, 1, 8000, 800);
    const uint32_t plain = project.Event("sfx/plain", {shot}, "weapon");
    project.Set(plain, EVENTPROPERTY_ONESHOT, 1.0f);
    const uint32_t ducking = project.Event("sfx/ducking", {shot}, "weapon");
    project.Set(ducking, EVENTPROPERTY_ONESHOT, 1.0f);
    project.Project().AddEventProperty(ducking, "#duck1", USERPROPERTY_STRING, "music, -6, 0.01, 0, 0.5", 0.0f);
    ASSERT_TRUE(sound.Load(project));

    auto* first = new CSoundInstance(sound.Engine());
    ASSERT_TRUE(first->Init("test/sfx/plain"));
    first->autoRelease = true;
    ASSERT_TRUE(first->Play());
    auto* second = new CSoundInstance(sound.Engine());
    ASSERT_TRUE(second->Init("test/sfx/ducking"));
    second->autoRelease = true;
    ASSERT_TRUE(second->Play());
    ASSERT_EQ(sound.Engine().GetInstances().size(), 2u);

    sound.Step(0.05f);
    EXPECT_EQ(sound.Engine().GetInstances().size(), 2u);
    // Both end (0.1 s); the plain one goes in the update that finds it
    // ended, the ducking one waits for its release.
    sound.Step(0.1f);
    sound.Step(0.01f);
    ASSERT_EQ(sound.Engine().GetInstances().size(), 1u);
    EXPECT_EQ(sound.Engine().GetInstances()[0], second);
    EXPECT_FALSE(second->IsFinishedDucking());
    for (int frame = 0; frame < 60 && !sound.Engine().GetInstances().empty(); ++frame)
        sound.Step(0.02f);
    EXPECT_TRUE(sound.Engine().GetInstances().empty());
}

// ---- Category ducking

TEST(SoundEngineUpdate, AnAudibleTriggerDucksItsTargetAndMaxActiveTimeEndsIt)
{
    SoundEngineFixture sound({.init = false});
    sound.Register(GlobalProject({"weapon, music, -6, 0.5, 1, 2", "weapon, ambient, -20, 0.1, 0, 1, 3"}));
    ASSERT_TRUE(sound.Engine().Init());
    ASSERT_TRUE(sound.Load(TestProject({{"gun", "weapon"}})));
    CSoundInstance gun(sound.Engine());
    ASSERT_TRUE(gun.Init("test/sfx/gun"));
    ASSERT_TRUE(gun.Play());
    sound.Step(0.0f);
    EXPECT_EQ(sound.Engine().GetAudibleCounts().at("weapon"), 1);
    for (int frame = 0; frame < 30; ++frame)
        sound.Step(0.02f);
    // Fully ducked after 0.5 s: -6 dB on the music, -20 dB on the ambience.
    EXPECT_NEAR(sound.Engine().GetDuckFactor("music"), std::pow(10.0f, -0.3f), 1e-4f);
    EXPECT_NEAR(sound.Engine().GetDuckFactor("ambient"), 0.1f, 1e-4f);
    // The ambience rule has a max active time of 3 s on the game clock; a
    // trigger that keeps sounding without a new start releases it (1 s).
    for (int frame = 0; frame < 200; ++frame)
        sound.Step(0.02f);
    EXPECT_NEAR(sound.Engine().GetDuckFactor("music"), std::pow(10.0f, -0.3f), 1e-4f);
    EXPECT_FLOAT_EQ(sound.Engine().GetDuckFactor("ambient"), 1.0f);
    // The trigger stops: the music holds 1 s, then comes back over 2 s.
    gun.StopImmediately();
    sound.Step(0.02f);
    sound.Step(0.5f);
    EXPECT_NEAR(sound.Engine().GetDuckFactor("music"), std::pow(10.0f, -0.3f), 1e-4f);
    for (int frame = 0; frame < 200; ++frame)
        sound.Step(0.02f);
    EXPECT_FLOAT_EQ(sound.Engine().GetDuckFactor("music"), 1.0f);
}

TEST(SoundEngineUpdate, MinDuckAndTheScriptRules)
{
    SoundEngineFixture sound({.init = false});
    sound.Register(GlobalProject({"weapon, music, -6, 0.5, 1, 2"}));
    ASSERT_TRUE(sound.Engine().Init());
    sound.Engine().MinDuck("music", 0.7f);
    sound.Engine().MinDuck("music", 0.9f);
    EXPECT_FLOAT_EQ(sound.Engine().GetDuckFactor("music"), 0.7f);
    // A category without a factor is ignored.
    sound.Engine().MinDuck("nothing", 0.1f);
    EXPECT_FLOAT_EQ(sound.Engine().GetDuckFactor("nothing"), 1.0f);

    sound.Engine().AddCategoryCategoryDucking("weapon", "gui", 5.0f);
    const auto* rules = sound.Engine().GetCategoryRules("weapon");
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->size(), 2u);
    EXPECT_FLOAT_EQ(rules->back()->gain, 5.0f); // linear, as given
    EXPECT_FLOAT_EQ(rules->back()->attack, 2.0f);
    EXPECT_FLOAT_EQ(rules->back()->hold, 1.0f);
    EXPECT_FLOAT_EQ(rules->back()->release, 2.0f);
    sound.Engine().RemoveCategoryCategoryDucking("weapon");
    EXPECT_EQ(sound.Engine().GetCategoryRules("weapon"), nullptr);
    sound.Engine().RemoveCategoryCategoryDucking("weapon");
}

// ---- The managed-sound limiter

SoundProjectBuilder ManagedProject()
{
    SoundProjectBuilder project("level");
    project.Category("ambient");
    const uint32_t hum = project.Sample("hum", SOUND_FORMAT_PCM16, 1, 8000, 16000);
    const uint32_t event = project.Event("ambient/hum", {hum}, "ambient");
    project.Set(event, EVENTPROPERTY_MODE, float(MODE_3D));
    project.Set(event, EVENTPROPERTY_3D_MAXDISTANCE, 10.0f);
    project.Set(event, EVENTPROPERTY_MAX_PLAYBACKS, 16.0f);
    project.Project().AddEventProperty(event, "managed", USERPROPERTY_INT, "", 1.0f);
    return project;
}

struct SLimiterCase
{
    const char* name;
    std::vector<float> xs;          // instance positions along x (listener at 0)
    int limit;
    std::vector<int> stopBefore;    // 0 playing, 1 stopped by the limiter, 2 stopped by a script
    float lastPlayedAgo;            // game seconds since their last start
    std::vector<bool> playingAfter;
};

TEST(SoundEngineUpdate, LimiterScenarios)
{
    const SLimiterCase cases[] = {
        // The cut is the limit-th nearest (2): 0.5 beyond it is kept, more is stopped.
        {"cut band", {1, 2, 2.5f, 2.6f}, 2, {0, 0, 0, 0}, 1.0f, {true, true, true, false}},
        // Among the nearest but beyond twice the range: stopped; within it: kept.
        {"far check", {1, 21}, 2, {0, 0}, 1.0f, {true, false}},
        {"far check within", {1, 19}, 2, {0, 0}, 1.0f, {true, true}},
        // Not playing, among the nearest, within 1.1 x range + 2 and started
        // more than 0.5 s ago: started again.
        {"restart", {1, 12.9f}, 2, {1, 1}, 1.0f, {true, true}},
        {"restart too far", {1, 13.1f}, 2, {1, 1}, 1.0f, {true, false}},
        {"restart too soon", {1, 2}, 2, {1, 1}, 0.4f, {false, false}},
        // An instance a script stopped is never touched.
        {"script stopped", {1, 2, 30}, 2, {2, 2, 0}, 1.0f, {false, false, false}},
    };
    for (const SLimiterCase& c : cases)
    {
        SoundEngineFixture sound;
        ASSERT_TRUE(sound.Load(ManagedProject()));
        std::vector<std::unique_ptr<CSoundInstance>> instances;
        for (size_t index = 0; index < c.xs.size(); ++index)
        {
            auto instance = std::make_unique<CSoundInstance>(sound.Engine());
            ASSERT_TRUE(instance->Init("level/ambient/hum"));
            ASSERT_TRUE(instance->managed);
            instance->maxPlaybacks = c.limit;
            instance->SetPosition(Vec3{c.xs[index], 0, 0});
            ASSERT_TRUE(instance->Play());
            if (c.stopBefore[index] != 0)
            {
                instance->StopImmediately();
                instance->stopped = c.stopBefore[index] == 2;
            }
            instance->lastPlayTime = sound.clock.gameTime - c.lastPlayedAgo;
            instances.push_back(std::move(instance));
        }
        sound.clock.gameTime -= 0.001f; // Step moves it on by the frame
        sound.Step(0.001f);
        for (size_t index = 0; index < instances.size(); ++index)
            EXPECT_EQ(sound.Playing(*instances[index]), c.playingAfter[index]) << c.name << " instance " << index;
    }
}

TEST(SoundEngineUpdate, AStoppedManagedSoundStartsAgainWhenAmongTheNearest)
{
    SoundEngineFixture sound;
    ASSERT_TRUE(sound.Load(ManagedProject()));
    std::vector<std::unique_ptr<CSoundInstance>> instances;
    for (float x : {1.0f, 2.0f, 4.0f})
    {
        auto instance = std::make_unique<CSoundInstance>(sound.Engine());
        ASSERT_TRUE(instance->Init("level/ambient/hum"));
        instance->maxPlaybacks = 2;
        instance->SetPosition(Vec3{x, 0, 0});
        ASSERT_TRUE(instance->Play());
        instances.push_back(std::move(instance));
    }
    sound.Step(0.1f);
    EXPECT_FALSE(sound.Playing(*instances[2]));
    EXPECT_FALSE(instances[2]->stopped);
    // The listener moves beside the far one: it is among the nearest and
    // started more than 0.5 s of game time ago.
    sound.Step(0.6f, Vec3{4, 0, 0});
    sound.Step(0.01f, Vec3{4, 0, 0});
    EXPECT_TRUE(sound.Playing(*instances[2]));
    EXPECT_FALSE(sound.Playing(*instances[0]));
}

// ---- Video sounds

class SoundEngineVideo : public testing::Test
{
protected:
    SoundEngineVideo() { EXPECT_TRUE(sound.Load(TestProject({{"intro", ""}}, "movies"))); }
    SoundEngineFixture sound;
};

TEST_F(SoundEngineVideo, IdsStartPauseResumeAndStop)
{
    CSoundEngine& engine = sound.Engine();
    const uint32_t first = engine.PlayVideoSound("movies/sfx/intro", Vec3(), 3);
    const uint32_t second = engine.PlayVideoSound("movies/sfx/intro", Vec3(), 4);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    sound.Step(0.0f);
    ASSERT_EQ(engine.GetInstances().size(), 2u);
    CSoundInstance& instance = *engine.GetInstances()[0];
    EXPECT_TRUE(sound.Playing(instance));
    // The clock is read before the layer moves on: a frame later.
    sound.Step(0.5f);
    sound.Step(0.0f);
    EXPECT_NEAR(sound.video.clocks[3], 0.5f, 0.02f);

    engine.PauseVideoSound(first);
    sound.Step(0.25f);
    EXPECT_TRUE(instance.IsPaused());
    engine.ResumeVideoSound(first);
    sound.Step(0.25f);
    EXPECT_FALSE(instance.IsPaused());
    // Unknown ids are ignored.
    engine.PauseVideoSound(99);
    engine.StopVideoSound(99);
    engine.StopVideoSound(first);
    sound.Step(0.0f);
    EXPECT_EQ(engine.GetVideoSoundCount(), 1u);
    sound.Step(0.01f);
    EXPECT_EQ(engine.GetInstances().size(), 1u);
}

TEST_F(SoundEngineVideo, NamesThatDoNotFitAndSoundsThatCannotPlay)
{
    CSoundEngine& engine = sound.Engine();
    const std::string longest(63, 'x');
    EXPECT_EQ(engine.PlayVideoSound(std::string(64, 'x').c_str(), Vec3(), 1), 0u);
    EXPECT_EQ(engine.PlayVideoSound(nullptr, Vec3(), 1), 0u);
    // A name that fits but names no event: the movie runs on the real time
    // since its sound was asked for.
    const uint32_t id = engine.PlayVideoSound(longest.c_str(), Vec3(), 7);
    EXPECT_EQ(id, 1u);
    sound.Step(0.0f);
    EXPECT_TRUE(engine.GetInstances().empty());
    sound.Step(0.75f);
    EXPECT_NEAR(sound.video.clocks[7], 0.75f, 1e-4f);
}

TEST_F(SoundEngineVideo, PostingFromAnotherThread)
{
    CSoundEngine& engine = sound.Engine();
    std::thread player([&engine] {
        for (int i = 0; i < 50; ++i)
        {
            const uint32_t id = engine.PlayVideoSound("movies/sfx/intro", Vec3(), i);
            engine.PauseVideoSound(id);
            engine.ResumeVideoSound(id);
            engine.StopVideoSound(id);
            engine.GetEventTime(id);
        }
    });
    for (int i = 0; i < 50; ++i)
        sound.Step(0.01f);
    player.join();
    sound.Step(0.01f);
    sound.Step(0.01f);
    EXPECT_EQ(engine.GetVideoSoundCount(), 0u);
}

// ---- Tracked positions

TEST(SoundEngineTracked, NoneResetPlayingEndedStale)
{
    SoundEngineFixture sound;
    SoundProjectBuilder project("test");
    const uint32_t sample = project.Sample("tone", SOUND_FORMAT_PCM16, 1, 8000, 8000);
    const uint32_t event = project.Event("sfx/once", {sample});
    project.Set(event, EVENTPROPERTY_ONESHOT, 1.0f);
    ASSERT_TRUE(sound.Load(project));
    CSoundInstance instance(sound.Engine());
    ASSERT_TRUE(instance.Init("test/sfx/once"));
    ASSERT_TRUE(instance.Play());
    const uint64_t id = instance.GetId();

    EXPECT_EQ(sound.Engine().GetEventTime(id), -1.0f);
    sound.Engine().ResetEventTime(id);
    EXPECT_EQ(sound.Engine().GetEventTime(id), 0.0f);
    // Refreshed before the layer moves on: the frame clock reads the
    // position the layer had at the start of the update.
    sound.Step(0.5f);
    EXPECT_EQ(sound.Engine().GetEventTime(id), 0.0f);
    sound.Step(0.0f);
    EXPECT_NEAR(sound.Engine().GetEventTime(id), 0.5f, 0.01f);
    // Ended: 0, still kept.
    sound.Step(0.75f);
    sound.Step(0.01f);
    EXPECT_EQ(sound.Engine().GetEventTime(id), 0.0f);
    // A made-up handle is never followed.
    sound.Engine().ResetEventTime(0x1234567890ull);
    sound.Step(0.01f);
    EXPECT_EQ(sound.Engine().GetEventTime(0x1234567890ull), 0.0f);
    sound.Engine().ResetEventTime(id);
    EXPECT_EQ(sound.Engine().GetEventTime(id), 0.0f);
}
} // namespace
