// Sound instances: binding and its failures, the restart guard, managed and
// ducking instances, Play's steps, asynchronous starts with seeks, fades,
// entity following, doppler, cone settings and markers.

#include "SoundEngineFixture.h"

#include "console/definitions/SystemVars.h"

#include <cmath>

using namespace audio;

namespace
{
// Checks CSoundInstance against a small project that is built in memory and loaded anew for each
// test. The constructor writes categories, samples, events and user properties into the builder
// and loads the result into the engine fixture; Bound then gives a test an instance tied to one of
// those events. The tests drive time either by moving the fixture's clock or by calling Step or
// Tick, and compare the instance's own fields with what the event layer reports. Many expected
// numbers follow from two values set here: a range of 10 for the 3D events and a tone of 2
// seconds.
class SoundInstanceTest : public testing::Test
{
protected:
    SoundInstanceTest()
    {
        // The project name becomes the first part of each event path, so "sfx/flat" is bound as
        // "test/sfx/flat".
        SoundProjectBuilder project("test");
        for (const char* category : {"hits", "player", "footstep", "gui", "guiVO", "music", "cutscene", "weapon",
                                     "explosion", "ambient"})
            project.Category(category);
        // 16000 samples at 8000 per second make 2 seconds. Seeks and markers rely on this: 1.5 s
        // is the fraction 0.75.
        const uint32_t tone = project.Sample("tone", SOUND_FORMAT_PCM16, 1, 8000, 16000);
        // The sync point lies at sample 8000 of 16000, so the marker test expects 0.5 for it.
        project.Bank().AddSyncPoint(tone, "half", 8000);
        // Four channels, because the cutscene test reads separate speaker levels for the voice
        // pair and the music pair.
        const uint32_t quad = project.Sample("quad", SOUND_FORMAT_PCM16, 4, 8000, 16000);
        // Adds a 3D event. The range of 10 is the base of the distance cases: managed sounds are
        // left unstarted beyond 20, explosions count as far beyond 3, and a requested range of 20
        // gives a scale of 2. Changing it means recalculating those tests.
        auto event3D = [&](const std::string& path, const std::string& category, uint32_t sample) {
            const uint32_t event = project.Event(path, {sample}, category);
            project.Set(event, EVENTPROPERTY_MODE, float(MODE_3D));
            project.Set(event, EVENTPROPERTY_3D_MAXDISTANCE, 10.0f);
            // Eight playbacks let a test hold several instances of one event at once, as the
            // restart guard test does; the managed test also reads this 8 back as maxPlaybacks.
            project.Set(event, EVENTPROPERTY_MAX_PLAYBACKS, 8.0f);
            return event;
        };
        for (const char* category : {"hits", "player", "footstep", "gui", "guiVO", "music", "weapon", "ambient"})
            event3D(std::string("sfx/") + category, category, tone);
        event3D("sfx/cutscene", "cutscene", quad);
        const uint32_t managed = event3D("sfx/managed", "ambient", tone);
        project.Project().AddEventProperty(managed, "managed", USERPROPERTY_INT, "", 1.0f);
        const uint32_t ducks = event3D("sfx/ducks", "weapon", tone);
        project.Project().AddEventProperty(ducks, "#duck1", USERPROPERTY_STRING, "music, -6, 0.5, 0, 1", 0.0f);
        // The number 2 is left out on purpose: reading the rules ends at the first gap, so this
        // one must not show up in the instance's duckings.
        project.Project().AddEventProperty(ducks, "#duck3", USERPROPERTY_STRING, "ambient, -6, 0.5, 0, 1", 0.0f);
        const uint32_t voice = event3D("sfx/voice", "guiVO", tone);
        project.Project().AddEventProperty(voice, "#duck1", USERPROPERTY_STRING, "music, -80, 0.1, 0, 1", 0.0f);
        // The optional sixth value is the longest duration of the ducking, read back as
        // maxDuration 2.
        project.Project().AddEventProperty(voice, "#duck2", USERPROPERTY_STRING, "ambient, -6, 0.1, 0, 1, 2", 0.0f);
        const uint32_t boom = event3D("sfx/boom", "explosion", tone);
        project.Project().AddEventProperty(boom, "#duck1", USERPROPERTY_STRING, "music, -6, 0.5, 0, 1", 0.0f);
        const uint32_t single = event3D("sfx/single", "", tone);
        project.Set(single, EVENTPROPERTY_MAX_PLAYBACKS, 1.0f);
        // With one playback and no stealing, a second request fails while the first instance
        // plays; with a stealing rule it could take over the first one's place.
        project.Set(single, EVENTPROPERTY_MAX_PLAYBACKS_BEHAVIOR, float(EVENT_STEAL_NONE));
        // No mode is set here, unlike in event3D; the cone test uses this event as its 2D case.
        project.Event("sfx/flat", {tone});
        const uint32_t oneShot = project.Event("sfx/oneshot", {tone});
        project.Set(oneShot, EVENTPROPERTY_ONESHOT, 1.0f);
        // A constructor cannot use the fatal ASSERT macros, so a failed load is recorded and the
        // test body still runs.
        EXPECT_TRUE(sound.Load(project));
    }

    // Returns an instance even when Init fails; the failure is recorded with the event name and
    // the caller then holds an unbound instance. The caller owns it, and resetting the pointer is
    // how tests check what destruction unregisters or releases.
    std::unique_ptr<CSoundInstance> Bound(const std::string& name, bool async = false)
    {
        auto instance = std::make_unique<CSoundInstance>(sound.Engine());
        EXPECT_TRUE(instance->Init(name, async)) << name;
        return instance;
    }

    // Built before the constructor body that loads into it, and destroyed after the test body, so
    // instances local to a test go before the engine they refer to.
    SoundEngineFixture sound;
};

TEST_F(SoundInstanceTest, InitFailures)
{
    CSoundInstance unknown(sound.Engine());
    EXPECT_FALSE(unknown.Init("test/sfx/none"));
    EXPECT_FALSE(unknown.IsUsable());
    EXPECT_FALSE(unknown.Play());

    // No playable event: the only instance plays and the rule steals none.
    auto first = Bound("test/sfx/single");
    // The first instance has to be playing, and stay alive, for the second Init to find no free
    // playback.
    EXPECT_TRUE(first->Play());
    CSoundInstance second(sound.Engine());
    EXPECT_FALSE(second.Init("test/sfx/single"));

    // s_null_sound and an engine that is not up.
    const int old = s_null_sound.GetInt();
    // The variable outlives this test, so it is put back below. Only a non-fatal check stands in
    // between, which means the restore is reached even if that check fails.
    s_null_sound.SetInt(1);
    CSoundInstance nullSound(sound.Engine());
    EXPECT_FALSE(nullSound.Init("test/sfx/flat"));
    s_null_sound.SetInt(old);
    // Never initialised, and declared before the instance that refers to it so that it is
    // destroyed after it.
    CSoundEngine down;
    CSoundInstance noLayer(down);
    EXPECT_FALSE(noLayer.Init("test/sfx/flat"));
    // Every operation of an unbound instance answers false or 0.
    EXPECT_FALSE(noLayer.Stop());
    EXPECT_FALSE(noLayer.Pause(true));
    EXPECT_FALSE(noLayer.IsPlaying(true));
    EXPECT_EQ(noLayer.GetPlaybackPosition(), 0.0f);
    EXPECT_EQ(noLayer.GetMarker(0), -1.0f);
    EXPECT_FALSE(noLayer.SetParam("x", 1));
}

// The guard window lies between the two times tried: 0.03 s after the start a new one is refused,
// and at 0.03 + 0.04 = 0.07 s it is accepted. For hits and player sounds the refusal already comes
// from Init.
TEST_F(SoundInstanceTest, TheRestartGuardOfHitsPlayerAndFootsteps)
{
    for (const char* name : {"test/sfx/hits", "test/sfx/player"})
    {
        auto first = Bound(name);
        ASSERT_TRUE(first->Play());
        // Only the clock moves here; no Step is run, so the guard is seen to depend on game time
        // alone and not on engine updates.
        sound.clock.gameTime += 0.03f;
        CSoundInstance early(sound.Engine());
        EXPECT_FALSE(early.Init(name)) << name;
        sound.clock.gameTime += 0.04f;
        CSoundInstance later(sound.Engine());
        EXPECT_TRUE(later.Init(name)) << name;
    }
    // Play's own guard includes the instance itself (footsteps bind freely).
    auto step = Bound("test/sfx/footstep");
    ASSERT_TRUE(step->Play());
    sound.clock.gameTime += 0.03f;
    // The same instance is refused by its own start 0.03 s earlier, although Init had succeeded.
    EXPECT_FALSE(step->Play());
    sound.clock.gameTime += 0.04f;
    EXPECT_TRUE(step->Play());
}

TEST_F(SoundInstanceTest, VoiceOverIsAsynchronousAndCarriesTheVoiceScale)
{
    auto voice = Bound("test/sfx/voice");
    // Bound passed async as false; the "guiVO" category turns it on regardless.
    EXPECT_TRUE(voice->async);
    ASSERT_EQ(voice->duckings.size(), 2u);
    EXPECT_FLOAT_EQ(voice->duckings[0]->voScale, s_sound_VOvolume.GetFloat());
    EXPECT_FLOAT_EQ(voice->duckings[1]->maxDuration, 2.0f);
    void* data = nullptr;
    // The event carries the plain address of its instance, so an instance must not change its
    // place in memory while it is bound.
    ASSERT_EQ(sound.Events().getUserData(voice->event, &data), OK);
    EXPECT_EQ(data, voice.get());
    // The depth replaces the scale that Init had taken from the console variable, also on rules
    // that already exist.
    voice->SetDuckingDepth(0.0f);
    EXPECT_FLOAT_EQ(voice->duckings[0]->voScale, 0.0f);
}

TEST_F(SoundInstanceTest, ManagedAndDuckingRegistration)
{
    auto managed = Bound("test/sfx/managed");
    EXPECT_TRUE(managed->managed);
    EXPECT_EQ(managed->maxPlaybacks, 8);
    EXPECT_EQ(sound.Engine().GetManagedInstances("test/sfx/managed").size(), 1u);
    // Destroying the instance is enough to take it off the managed list; no explicit call is
    // needed.
    managed.reset();
    EXPECT_TRUE(sound.Engine().GetManagedInstances("test/sfx/managed").empty());

    // "#duck1" and "#duck3" without "#duck2": one rule, listed once.
    auto ducks = Bound("test/sfx/ducks");
    ASSERT_EQ(ducks->duckings.size(), 1u);
    EXPECT_EQ(ducks->duckings[0]->target, "music");
    ASSERT_EQ(sound.Engine().GetDuckingInstances().size(), 1u);
    CSoundInstance plain(sound.Engine());
    // The third argument binds the event without its ducking rules, although the project defines
    // them.
    ASSERT_TRUE(plain.Init("test/sfx/ducks", false, true));
    EXPECT_TRUE(plain.duckings.empty());
    ducks.reset();
    // The instance "plain" is still alive at this point, so the empty list also shows that it was
    // never registered.
    EXPECT_TRUE(sound.Engine().GetDuckingInstances().empty());
}

TEST_F(SoundInstanceTest, PlaySteps)
{
    // A managed instance beyond twice its range: true, not started, not stopped.
    auto far = Bound("test/sfx/managed");
    // The listener is at the origin, so the distance is 25, more than twice the range of 10. Play
    // still answers true, which means that its result alone does not tell whether a sound was
    // started.
    far->SetPosition(Vec3{25, 0, 0});
    EXPECT_TRUE(far->Play());
    EXPECT_FALSE(sound.Playing(*far));
    EXPECT_FALSE(far->stopped);
    EXPECT_FLOAT_EQ(far->listenerDistance, 25.0f);

    // Sound state 1: everything but "gui" starts silent.
    sound.Engine().SetPauseState(1);
    auto music = Bound("test/sfx/music");
    auto gui = Bound("test/sfx/gui");
    music->SetVolume(0.5f);
    gui->SetVolume(0.5f);
    ASSERT_TRUE(music->Play());
    ASSERT_TRUE(gui->Play());
    // Starts at a value that no volume has, so a failed read cannot pass for the silent 0 expected
    // next.
    float volume = -1;
    sound.Events().getVolume(music->event, &volume);
    EXPECT_EQ(volume, 0.0f);
    sound.Events().getVolume(gui->event, &volume);
    EXPECT_EQ(volume, 0.5f);
    // The state belongs to the whole engine, so it is reset before the later cases start their
    // sounds.
    sound.Engine().SetPauseState(0);

    // No reverb send for "gui" and "music"; the weapon keeps its own.
    REVERB_CHANNELPROPERTIES reverb;
    ASSERT_EQ(sound.Events().getReverbProperties(music->event, &reverb), OK);
    EXPECT_EQ(reverb.Room, -10000);
    EXPECT_EQ(reverb.Flags, 0xF0u);
    auto weapon = Bound("test/sfx/weapon");
    ASSERT_TRUE(weapon->Play());
    ASSERT_EQ(sound.Events().getReverbProperties(weapon->event, &reverb), OK);
    EXPECT_NE(reverb.Room, -10000);
    EXPECT_FALSE(weapon->stopped);
    EXPECT_FLOAT_EQ(weapon->lastPlayTime, sound.clock.gameTime);

    // Cutscene sounds: voice in channels 1-2 at the instance volume, music in 3-4.
    auto cutscene = Bound("test/sfx/cutscene");
    cutscene->SetVolume(0.8f);
    ASSERT_TRUE(cutscene->Play());
    ChannelGroup group;
    Channel channel;
    ASSERT_EQ(sound.Events().getChannelGroup(cutscene->event, &group), OK);
    // The speaker levels sit on the channel and not on the event, so the sound must have been
    // started before they can be read.
    ASSERT_TRUE(sound.Engine().FindFirstChannel(group, channel));
    float left[8] = {}, right[8] = {};
    sound.Engine().GetSystem()->getSpeakerLevels(channel, SPEAKER_FRONT_LEFT, left, 8);
    sound.Engine().GetSystem()->getSpeakerLevels(channel, SPEAKER_FRONT_RIGHT, right, 8);
    // The index is the input channel. The left speaker takes channel 1 at the instance volume of
    // 0.8 and channel 3 at the music level; the right one takes channels 2 and 4 in the same way.
    // Channel 2 is therefore 0 on the left.
    EXPECT_FLOAT_EQ(left[0], 0.8f);
    EXPECT_FLOAT_EQ(left[1], 0.0f);
    EXPECT_FLOAT_EQ(left[2], sound.Engine().GetAppliedMusicLevel());
    EXPECT_FLOAT_EQ(right[1], 0.8f);
    EXPECT_FLOAT_EQ(right[3], sound.Engine().GetAppliedMusicLevel());

    // An explosion far away (beyond 30% of its range) applies no ducking.
    auto boom = Bound("test/sfx/boom");
    // 30% of the range of 10 is 3, so 4 counts as far and 2 below does not. The second Play on the
    // same instance shows that the flag is worked out again at each start.
    boom->SetPosition(Vec3{4, 0, 0});
    ASSERT_TRUE(boom->Play());
    EXPECT_TRUE(boom->farExplosion);
    boom->SetPosition(Vec3{2, 0, 0});
    ASSERT_TRUE(boom->Play());
    EXPECT_FALSE(boom->farExplosion);
}

TEST_F(SoundInstanceTest, PlayAtPosWaitsForHeldLoads)
{
    sound.Events().setLoadHold(2);
    auto instance = std::make_unique<CSoundInstance>(sound.Engine());
    ASSERT_TRUE(instance->Init("test/sfx/flat", true));
    // False here means "not started yet", not "failed": the start and the seek are both kept as
    // pending, and IsPlaying(false) already counts the sound as playing.
    EXPECT_FALSE(instance->PlayAtPos(0.5f, true, true));
    EXPECT_TRUE(instance->playPending);
    EXPECT_TRUE(instance->seekPending);
    EXPECT_TRUE(instance->IsPlaying(false));
    int frames = 0;
    // The pending start is carried out by a Step once the loads are done, so each pass does both.
    // The limit of ten keeps a start that never comes from hanging the test; the ASSERT after the
    // loop reports it.
    while (instance->playPending && frames++ < 10)
    {
        sound.Events().waitForLoads();
        sound.Step(0.01f);
    }
    ASSERT_FALSE(instance->playPending);
    EXPECT_TRUE(instance->seekIssued);
    // The seek landed at half the sound; the resume follows an update later.
    EXPECT_NEAR(instance->GetPlaybackPosition(), 0.5f, 0.01f);
    sound.Step(0.01f);
    EXPECT_FALSE(instance->seekIssued);
    EXPECT_FALSE(instance->IsPaused());

    // Synchronous: the seek follows the start; without resume it stays paused.
    auto flat = Bound("test/sfx/flat");
    // With the second argument false the position is in seconds: 1.0 of 2 s is the fraction 0.5.
    // In the call above it was true and 0.5 was already the fraction.
    EXPECT_TRUE(flat->PlayAtPos(1.0f, false, false));
    EXPECT_TRUE(flat->IsPaused());
    EXPECT_NEAR(flat->GetPlaybackPosition(), 0.5f, 0.01f);
}

TEST_F(SoundInstanceTest, FadesEndInTimeAndAFadeToSilenceStops)
{
    auto instance = Bound("test/sfx/flat");
    ASSERT_TRUE(instance->Play());
    instance->SetVolumeInTime(0.0f, 2.0f);
    // 19 frames of 0.1 s are 1.9 of the 2 seconds, which leaves 1 - 1.9 / 2 = 0.05. The sound must
    // still be playing, as only the end of the fade stops it.
    for (int frame = 0; frame < 19; ++frame)
        sound.Step(0.1f);
    EXPECT_NEAR(instance->GetVolume(), 0.05f, 1e-4f);
    EXPECT_TRUE(sound.Playing(*instance));
    sound.Step(0.1f);
    EXPECT_EQ(instance->GetVolume(), 0.0f);
    EXPECT_TRUE(instance->stopped);
    EXPECT_FALSE(sound.Playing(*instance));

    // A fade of 0 s only cancels a running fade.
    auto other = Bound("test/sfx/flat");
    ASSERT_TRUE(other->Play());
    other->SetVolumeInTime(0.5f, 1.0f);
    sound.Step(0.25f);
    // The target of 0 is ignored as well: the volume neither jumps to silence nor stops the sound,
    // and the event holds the same value as the instance.
    other->SetVolumeInTime(0.0f, 0.0f);
    sound.Step(0.25f);
    EXPECT_NEAR(other->GetVolume(), 0.75f, 1e-4f);
    float volume = 0;
    sound.Events().getVolume(other->event, &volume);
    EXPECT_NEAR(volume, 0.75f, 1e-4f);
}

TEST_F(SoundInstanceTest, TickFollowsAnEntity)
{
    sound.entities.entities[7] = {Vec3{1, 2, 3}, Quaternion::Identity(), true, true, Vec3{10, 0, 0}, 0};
    auto instance = Bound("test/sfx/weapon");
    instance->SetEntity(7);
    EXPECT_EQ(instance->entity, 7);
    // Following an entity sets the lowest bit in its flags; they were 0 when it was added.
    EXPECT_EQ(sound.entities.entities[7].flags & 1, 1u);
    // SetEntity takes over the position at once, before any Play or Tick.
    EXPECT_EQ(instance->position, (Vec3{1, 2, 3}));
    ASSERT_TRUE(instance->Play());

    // It moves: the position is pushed and the body gives where it was.
    sound.entities.entities[7].position = Vec3{2, 2, 3};
    const Quaternion turned{0.0f, 0.0f, 1.0f, 0.0f};
    sound.entities.entities[7].rotation = turned;
    instance->Tick(0.1f);
    EXPECT_EQ(instance->position, (Vec3{2, 2, 3}));
    // The entity's last vector, 10 along x, over 0.1 s gives one unit, so the earlier position is
    // 2 - 1 = 1.
    EXPECT_NEAR(instance->previousPosition.x, 1.0f, 1e-5f);
    EXPECT_EQ(instance->orientation, turned);
    VECTOR position, orientation;
    ASSERT_EQ(sound.Events().get3DAttributes(instance->event, &position, nullptr, &orientation), OK);
    EXPECT_FLOAT_EQ(position.x, 2.0f);
    // The same rotation with every sign flipped is not pushed.
    sound.entities.entities[7].rotation = Quaternion{-0.0f, -0.0f, -1.0f, -0.0f};
    instance->Tick(0.1f);
    EXPECT_EQ(instance->orientation, turned);

    // An entity taken out of the world is not followed; another one replaces
    // it and the first is released.
    sound.entities.entities[7].inWorld = false;
    sound.entities.entities[7].position = Vec3{9, 9, 9};
    instance->Tick(0.1f);
    // The instance stays at the last position it followed, not at the entity's new 9, 9, 9.
    EXPECT_EQ(instance->position, (Vec3{2, 2, 3}));
    sound.entities.entities[8] = {Vec3{5, 0, 0}, Quaternion::Identity(), true, false, Vec3(), 0};
    instance->SetEntity(8);
    EXPECT_EQ(sound.entities.released, (std::vector<int32_t>{7}));
    // An unknown entity leaves the instance with none, stored as 0. The final list holds 7 and 8
    // once each, so destroying the instance does not release an entity a second time.
    instance->SetEntity(99);
    EXPECT_EQ(instance->entity, 0);
    instance.reset();
    EXPECT_EQ(sound.entities.released, (std::vector<int32_t>{7, 8}));
}

TEST_F(SoundInstanceTest, DopplerIsClampedAndLeftOutForSomeCategories)
{
    auto instance = Bound("test/sfx/music");
    ASSERT_TRUE(instance->Play());
    sound.Step(0.1f); // listener at the origin, previous listener too
    struct SCase
    {
        float speed;
        float expectedSpeed;
    } cases[] = {{100, 60}, {-100, -60}, {30, 30}};
    for (const SCase& c : cases)
    {
        // Both positions are set by hand to give an exact speed: for 100 the sound moves from 20
        // to 10 in 0.1 s, straight towards the listener at the origin.
        instance->previousPosition = Vec3{20, 0, 0};
        instance->position = Vec3{20 - c.speed * 0.1f, 0, 0};
        instance->UpdateDoppler(0.1f, Vec3());
        // The factor is about 1 / 343.2, so the formula comes down to 0.2 * speed / 343.2. A speed
        // of 100 is clamped to 60 and gives about 0.035, -100 gives about -0.035, and 30 passes
        // unclamped with about 0.0175.
        const float expected = (1.0f - (343.2f - c.expectedSpeed) * 0.0029137528f) * 0.2f;
        EXPECT_NEAR(instance->dopplerPitch, expected, 1e-5f) << c.speed;
        float pitch = 0;
        sound.Events().getPitch(instance->event, &pitch, PITCHUNITS_RAW);
        EXPECT_NEAR(pitch, expected, 1e-5f);
    }
    // The ambience plays without it; small steps change nothing.
    auto ambient = Bound("test/sfx/ambient");
    ASSERT_TRUE(ambient->Play());
    ambient->position = Vec3{5, 0, 0};
    ambient->UpdateDoppler(0.1f, Vec3());
    // Starts at 1 so that the expected 0 has to come from the event.
    float pitch = 1;
    sound.Events().getPitch(ambient->event, &pitch, PITCHUNITS_RAW);
    EXPECT_EQ(pitch, 0.0f);
    const float before = ambient->dopplerPitch;
    ambient->position = Vec3{1, 0, 0};
    ambient->UpdateDoppler(0.0005f, Vec3());
    EXPECT_EQ(ambient->dopplerPitch, before);
}

TEST_F(SoundInstanceTest, ConeWritesInTheOrderTheLayerAccepts)
{
    SoundEngineFixture& s = sound;
    auto instance = Bound("test/sfx/weapon");
    ASSERT_TRUE(instance->Play());
    CSoundInstanceProperties in;
    in.fInsideCone = 90.0f;
    // Narrower than the inside angle on purpose: it is raised to 90, as the outside cone may not
    // be smaller than the inside one. The negative volume becomes 1.
    in.fOutsideCone = 30.0f;
    in.fConeVolume = -1.0f;
    s.Events().setCallLogging(true);
    // The log is emptied after Play so that it holds only the writes of SetSoundProperties.
    s.Events().clearCallLog();
    EXPECT_TRUE(instance->SetSoundProperties(in));
    CSoundInstanceProperties out;
    ASSERT_TRUE(instance->GetSoundProperties(out));
    EXPECT_FLOAT_EQ(out.fInsideCone, 90.0f);
    EXPECT_FLOAT_EQ(out.fOutsideCone, 90.0f);
    EXPECT_FLOAT_EQ(out.fConeVolume, 1.0f);
    EXPECT_FLOAT_EQ(out.fRolloffRange, 10.0f);
    EXPECT_EQ(out.nMode, MODE_3D);
    // From 360/360 the outside angle of 90 is refused first; inside then outside.
    std::vector<std::string> writes;
    // Turns each logged write into its property index, with "!" added when the layer refused it.
    // The index is the second argument, found two characters after the first comma, and the cut
    // assumes that it has two digits.
    for (const CallRecord& record : CallLogReader(s.Events().getCallLog()).Calls("Event::setPropertyByIndex"))
        writes.push_back(record.args.substr(record.args.find(',') + 2, 2) + (record.result == OK ? "" : "!"));
    EXPECT_EQ(writes, (std::vector<std::string>{"18", "21!", "20", "21", "22"}))
        << CallLogReader(s.Events().getCallLog()).Text();

    // Negative angles become 360; a larger range scales the event's own.
    in = CSoundInstanceProperties();
    in.fInsideCone = -5.0f;
    in.fOutsideCone = -5.0f;
    in.fConeVolume = 0.25f;
    in.fRolloffRange = 20.0f;
    EXPECT_TRUE(instance->SetSoundProperties(in));
    ASSERT_TRUE(instance->GetSoundProperties(out));
    EXPECT_FLOAT_EQ(out.fInsideCone, 360.0f);
    EXPECT_FLOAT_EQ(out.fOutsideCone, 360.0f);
    EXPECT_FLOAT_EQ(out.fConeVolume, 0.25f);
    EXPECT_FLOAT_EQ(out.fRolloffRange, 20.0f);
    float scale = 0;
    // The event's own range is kept at 10 and the instance holds a factor of 20 / 10 = 2 on top of
    // it, so this read gives the scale while GetSoundProperties gives the resulting 20.
    s.Events().getPropertyByIndex(instance->event, EVENTPROPERTY_3D_MAXDISTANCE, &scale, true);
    EXPECT_FLOAT_EQ(scale, 2.0f);
    // A 2D event takes none.
    auto flat = Bound("test/sfx/flat");
    EXPECT_FALSE(flat->SetSoundProperties(in));
}

TEST_F(SoundInstanceTest, MarkersPositionsAndOneShots)
{
    auto instance = Bound("test/sfx/weapon");
    ASSERT_TRUE(instance->Play());
    EXPECT_FLOAT_EQ(instance->GetMarker(0), 0.5f);
    // The sample has a single sync point, and an index past the last one answers -1, which cannot
    // be mistaken for a position.
    EXPECT_EQ(instance->GetMarker(1), -1.0f);
    EXPECT_TRUE(instance->SetPlaybackPosition(0.25f));
    EXPECT_NEAR(instance->GetPlaybackPosition(), 0.25f, 0.001f);
    EXPECT_TRUE(instance->SetPlaybackPositionInSeconds(1.5f));
    EXPECT_NEAR(instance->GetPlaybackPosition(), 0.75f, 0.001f);
    EXPECT_FALSE(instance->IsOneShot());
    auto once = Bound("test/sfx/oneshot");
    EXPECT_TRUE(once->IsOneShot());
    // Freeing the data also unbinds the instance, so it needs a new Init before it can be used
    // again.
    EXPECT_TRUE(once->FreeEventData(true));
    EXPECT_FALSE(once->IsUsable());
}

TEST_F(SoundInstanceTest, PlayingStopAndPauseFlags)
{
    auto instance = Bound("test/sfx/flat");
    ASSERT_TRUE(instance->Play());
    EXPECT_TRUE(instance->IsPlaying(true));
    EXPECT_TRUE(instance->IsPlaying_LastFrame());
    EXPECT_TRUE(instance->Pause(true));
    // Pausing sets the same flag as stopping does, so "stopped" alone does not tell the two apart;
    // resuming clears it.
    EXPECT_TRUE(instance->stopped);
    EXPECT_TRUE(instance->IsPaused());
    EXPECT_TRUE(instance->Pause(false));
    EXPECT_FALSE(instance->stopped);
    EXPECT_TRUE(instance->Stop());
    EXPECT_TRUE(instance->stopRequested);
    EXPECT_FALSE(instance->IsPlaying_LastFrame());
    instance->Deactivate(false);
    EXPECT_TRUE(sound.Engine().GetUpdateList().empty());
    instance->Activate();
    // The second call must not add a second entry, as the instance would then be in the update
    // list twice.
    instance->Activate();
    EXPECT_EQ(sound.Engine().GetUpdateList().size(), 1u);
    instance->autoRelease = true;
    // An instance that releases itself stays in the update list unless Deactivate is forced with
    // true, as the next call does.
    instance->Deactivate(false);
    EXPECT_EQ(sound.Engine().GetUpdateList().size(), 1u);
    instance->Deactivate(true);
    EXPECT_TRUE(sound.Engine().GetUpdateList().empty());
}
} // namespace
