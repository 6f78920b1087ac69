// The combat music player: its frames from fetching to playing, InitMusic's
// cases, StartMusic's refusal, stem fades and the stop at silence, and what
// the stems sound like on the capture output.

#include "SoundEngineFixture.h"

#include "media/CombatMusicPlayer.h"

using namespace audio;

namespace
{
using Flags = CCombatMusicPlayer::EFlags;

// "music/combat/stems": eight channels of constant values (stem k left
// 0.1 x (k + 1), right -0.05 x (k + 1)), 4 s at 8 kHz; "music/menu/theme"
// beside it.
SoundProjectBuilder MusicProject(bool withCombatGroup = true)
{
    SoundProjectBuilder project("music");
    project.Category("music");
    // Interleaved: each frame holds eight values, left and right of stem 0, then of stem 1 and so
    // on. 32000 frames at 8000 per second make the 4 s.
    std::vector<float> frames;
    for (uint32_t frame = 0; frame < 32000; ++frame)
        for (uint32_t stem = 0; stem < 4; ++stem)
        {
            // Each stem has its own value and the sides differ in sign, so a level in the mix can
            // be traced to its stems: stem 2 is 0.3 left and -0.15 right.
            frames.push_back(0.1f * float(stem + 1));
            frames.push_back(-0.05f * float(stem + 1));
        }
    const uint32_t stems = project.SampleOf("stems", SOUND_FORMAT_PCMFLOAT, 8, 8000, frames);
    // Without the combat group the same sound is put under "other", so the project has no group
    // called "combat" at all.
    project.Event(withCombatGroup ? "combat/stems" : "other/stems", {stems}, "music");
    const uint32_t theme = project.Sample("theme", SOUND_FORMAT_PCM16, 2, 8000, 8000);
    project.Event("menu/theme", {theme}, "music");
    return project;
}

struct MusicScene
{
    explicit MusicScene(SoundEngineTestSetup setup = {}, bool withCombatGroup = true)
        : sound(std::make_unique<SoundEngineFixture>(setup))
    {
        EXPECT_TRUE(sound->Load(MusicProject(withCombatGroup)));
    }
    CSoundEngine& Engine() { return sound->Engine(); }
    CCombatMusicPlayer& Player() { return *sound->Engine().GetCombatMusic(); }
    uint32_t State() const
    {
        // Stays 0 when getState fails, so an event that no longer exists reads as not playing.
        uint32_t state = 0;
        sound->Events().getState(sound->Engine().GetCombatMusic()->GetEvent(), &state);
        return state;
    }
    // Fetched, started at seconds and captured: playing.
    void StartPlaying(float seconds = 0.0f)
    {
        EXPECT_TRUE(Engine().InitMusic("music/combat/stems"));
        // Waiting here takes the loading time out of the frame count; without it the five steps
        // below might not be enough.
        sound->Events().waitForLoads();
        EXPECT_TRUE(Engine().StartMusic(seconds));
        // Load seen, paused, started, captured, resumed.
        for (int frame = 0; frame < 5; ++frame)
            sound->Step(0.01f);
    }
    std::unique_ptr<SoundEngineFixture> sound;
};

TEST(CombatMusic, FramesFromFetchToPlaying)
{
    MusicScene scene({.callLog = true});
    // With this hold the first two steps still find the event loading, although waitForLoads has
    // returned by then.
    scene.sound->Events().setLoadHold(1);
    CSoundEngine& engine = scene.Engine();
    ASSERT_NE(engine.GetCombatMusic(), nullptr);
    // The player exists before any music does; -1 means there is no position to report.
    EXPECT_EQ(engine.MusicGetPlaybackPosition(), -1);
    ASSERT_TRUE(engine.InitMusic("music/combat/stems"));
    scene.sound->Events().waitForLoads();
    EXPECT_TRUE(engine.StartMusic(1.5f));
    // Seconds become milliseconds: 1.5 gives 1500.
    EXPECT_EQ(scene.Player().GetStartPosition(), 1500u);
    // Four stem levels, then the fade time in seconds. They are accepted before the event plays,
    // but the levels begin to move only in the frame that resumes it.
    EXPECT_TRUE(engine.SetMusicLevel(1, 0.5f, 0, 0.25f, 1));
    struct SFrame
    {
        // The whole flag word is compared, so a flag left over from an earlier frame fails the
        // test too.
        uint32_t flagsAfter;
        bool paused;
        bool channel;
    } frames[] = {
        // Loading: nothing.
        {Flags::PAUSE_PENDING | Flags::START_REQUESTED, false, false},
        {Flags::PAUSE_PENDING | Flags::START_REQUESTED, false, false},
        // Fetched: paused.
        {Flags::START_REQUESTED, true, false},
        // Started paused.
        {Flags::CAPTURE_PENDING, true, false},
        // Channel captured, positioned, dry; resume pending.
        {Flags::RESUME_PENDING, true, true},
        // Resumed and fading.
        {0, false, true},
    };
    for (size_t index = 0; index < std::size(frames); ++index)
    {
        scene.sound->Step(0.01f);
        const SFrame& f = frames[index];
        EXPECT_EQ(scene.Player().GetFlags(), f.flagsAfter) << index;
        bool paused = false;
        scene.sound->Events().getPaused(scene.Player().GetEvent(), &paused);
        EXPECT_EQ(paused, f.paused) << index;
        EXPECT_EQ(bool(scene.Player().GetChannel()), f.channel) << index;
    }
    // Playback began at the requested start, not at 0, and may have moved on since the resume.
    EXPECT_GE(engine.MusicGetPlaybackPosition(), 1500);
    REVERB_CHANNELPROPERTIES reverb;
    ASSERT_EQ(scene.sound->Events().getReverbProperties(scene.Player().GetEvent(), &reverb), OK);
    EXPECT_EQ(reverb.Direct, 0);
    EXPECT_EQ(reverb.Room, -10000);
    EXPECT_EQ(reverb.Flags, 0xF0u);
    // The one fading frame moved every stem by 0.01 towards its target.
    EXPECT_FLOAT_EQ(scene.Player().GetLevels()[0], 0.01f);
    // Two levels belong to each stem, left and right: index 3 is stem 1's right side, index 4 is
    // stem 2's left side, whose target is 0.
    EXPECT_FLOAT_EQ(scene.Player().GetLevels()[3], 0.01f);
    EXPECT_FLOAT_EQ(scene.Player().GetLevels()[4], 0.0f);
    EXPECT_FALSE(engine.StartMusic(0.0f)) << "refused while the channels are active";
}

TEST(CombatMusic, InitMusicCases)
{
    MusicScene scene;
    CSoundEngine& engine = scene.Engine();
    // Neither an empty name nor an event the project lacks leaves its name in the player.
    EXPECT_FALSE(engine.InitMusic(""));
    EXPECT_FALSE(engine.InitMusic("music/combat/none"));
    EXPECT_EQ(scene.Player().GetName(), "");
    scene.StartPlaying();
    const Event playing = scene.Player().GetEvent();
    // The same name while it plays: nothing changes.
    EXPECT_TRUE(engine.InitMusic("music/combat/stems"));
    EXPECT_EQ(scene.Player().GetEvent(), playing);
    EXPECT_EQ(scene.Player().GetFlags(), 0u);
    // Another name: the old one stops and its data is freed.
    EXPECT_TRUE(engine.InitMusic("music/menu/theme"));
    scene.sound->Events().waitForLoads();
    EXPECT_NE(scene.Player().GetEvent(), playing);
    uint32_t state = 0;
    // The old handle no longer works at all, which goes further than a stopped event.
    EXPECT_NE(scene.sound->Events().getState(playing, &state), OK);
    EXPECT_EQ(scene.Player().GetName(), "music/menu/theme");
    // START_REQUESTED is not set: the earlier StartMusic does not carry over, and the new event
    // waits for its own.
    EXPECT_EQ(scene.Player().GetFlags(), uint32_t(Flags::PAUSE_PENDING));
    EXPECT_FALSE(bool(scene.Player().GetChannel()));
    // The same name again before it plays: the pause is asked for again.
    scene.sound->Step(0.01f);
    EXPECT_TRUE(engine.InitMusic("music/menu/theme"));
    EXPECT_EQ(scene.Player().GetFlags(), uint32_t(Flags::PAUSE_PENDING));
    // ReleaseMusic forgets the event, keeps the name.
    EXPECT_TRUE(engine.ReleaseMusic());
    EXPECT_FALSE(bool(scene.Player().GetEvent()));
    EXPECT_EQ(scene.Player().GetName(), "music/menu/theme");
}

TEST(CombatMusic, WithoutTheCombatGroupTheOldEventStaysHeld)
{
    MusicScene scene({}, false);
    // Succeeds although the combat group is missing, as no event is held yet. The next call would
    // have to replace a held one and is refused, even though its event is in the project.
    ASSERT_TRUE(scene.Engine().InitMusic("music/menu/theme"));
    const Event held = scene.Player().GetEvent();
    EXPECT_FALSE(scene.Engine().InitMusic("music/other/stems"));
    EXPECT_EQ(scene.Player().GetEvent(), held);
    EXPECT_EQ(scene.Player().GetName(), "music/menu/theme");
    // Without a player (no layer) the functions answer false and -1.
    SoundEngineFixture none({.init = false});
    EXPECT_FALSE(none.Engine().InitMusic("music/menu/theme"));
    EXPECT_FALSE(none.Engine().StartMusic(1));
    EXPECT_FALSE(none.Engine().SetMusicLevel(1, 1, 1, 1, 1));
    EXPECT_EQ(none.Engine().MusicGetPlaybackPosition(), -1);
    EXPECT_FALSE(none.Engine().ReleaseMusic());
}

TEST(CombatMusic, FadesStopOnTargetAndSilenceStopsTheEvent)
{
    struct SCase
    {
        const char* what;
        // Seconds for a level to go from 0 to 1, not for the change asked for. At 2.0 a level
        // moves 0.05 in a frame of 0.1 s, so five frames take 0.5 to 0.75.
        float fade;
        int frames;        // of 0.1 s
        float stem0After;  // stem 0's level after them
    } cases[] = {
        {"two seconds for a full swing", 2.0f, 5, 0.75f},
        {"ends on target", 2.0f, 25, 1.0f},
        {"fade 0: at once", 0.0f, 1, 1.0f},
        {"negative fade: at once", -1.0f, 1, 1.0f},
    };
    for (const SCase& c : cases)
    {
        MusicScene scene;
        scene.StartPlaying();
        // Fade 0 puts the stems at 0.5 with the next step, a start from which both a rise and an
        // unwanted change can be seen.
        scene.Engine().SetMusicLevel(0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
        scene.sound->Step(0.1f);
        // Stem 0 fades up; negative levels leave stems 1 to 3 alone.
        scene.Engine().SetMusicLevel(1.0f, -1.0f, -1.0f, -1.0f, c.fade);
        // In the case of 25 frames the target is reached after ten; the other 15 show that the
        // level does not go past it.
        for (int frame = 0; frame < c.frames; ++frame)
            scene.sound->Step(0.1f);
        EXPECT_NEAR(scene.Player().GetLevels()[0], c.stem0After, 1e-5f) << c.what;
        EXPECT_NEAR(scene.Player().GetLevels()[1], c.stem0After, 1e-5f) << c.what;
        // Index 2 to 7 are both sides of stems 1 to 3.
        for (size_t index = 2; index < 8; ++index)
            EXPECT_FLOAT_EQ(scene.Player().GetLevels()[index], 0.5f) << c.what << " " << index;
        // A fade of 0 used as a divisor would give a value that is not finite.
        EXPECT_TRUE(std::isfinite(scene.Player().GetLevels()[0])) << c.what;
    }
    // Every stem to 0 over 1 s: once the four left channels are silent the
    // event stops.
    MusicScene scene;
    scene.StartPlaying();
    scene.Engine().SetMusicLevel(0.3f, 0.3f, 0.3f, 0.3f, 0.0f);
    scene.sound->Step(0.1f);
    scene.Engine().SetMusicLevel(0, 0, 0, 0, 1);
    // The level falls by 0.1 a frame: 0.3 is down to 0.1 after two frames, so the event has to be
    // playing still.
    for (int frame = 0; frame < 2; ++frame)
        scene.sound->Step(0.1f);
    EXPECT_NE(scene.State() & EVENT_STATE_PLAYING, 0u);
    // The first of these frames brings the levels to 0, the others leave time for the stop to take
    // effect.
    for (int frame = 0; frame < 3; ++frame)
        scene.sound->Step(0.1f);
    EXPECT_FLOAT_EQ(scene.Player().GetLevels()[0], 0.0f);
    EXPECT_EQ(scene.State() & EVENT_STATE_PLAYING, 0u);
}

TEST(CombatMusic, StemsReachOnlyTheFrontSpeakersAtTheirLevels)
{
    SoundEngineTestSetup setup;
    setup.capture = true;
    // Six speakers, so that sound spilling out of the front pair has somewhere to show.
    setup.devices = {OutputDevice{"Surround", SPEAKERMODE_5POINT1, CAPS_NONE, {}}};
    MusicScene scene(setup);
    ASSERT_NE(scene.sound->capture, nullptr);
    scene.StartPlaying();
    scene.Engine().SetMusicLevel(1.0f, 0.5f, 0.0f, 0.25f, 0.0f);
    scene.sound->Step(0.05f);
    // Throws away what was captured before the new levels took hold; only the next 0.1 s is
    // measured.
    scene.sound->capture->Clear();
    scene.sound->Step(0.1f);
    const CaptureOutput& capture = *scene.sound->capture;
    ASSERT_EQ(capture.Channels(), 6);
    ASSERT_GT(capture.Frames(), 100u);
    // A frame from the middle, away from both ends of the recording; six values belong to each
    // frame.
    const size_t frame = capture.Frames() / 2;
    const float* mix = &capture.Samples()[frame * 6];
    const float levels[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    float left = 0.0f, right = 0.0f;
    for (int stem = 0; stem < 4; ++stem)
    {
        // Adds up to 0.1 + 0.1 + 0 + 0.1 = 0.3 on the left and, with half the value and the other
        // sign, -0.15 on the right.
        left += levels[stem] * 0.1f * float(stem + 1);
        right += levels[stem] * -0.05f * float(stem + 1);
    }
    EXPECT_NEAR(mix[SPEAKER_FRONT_LEFT], left, 1e-3f);
    EXPECT_NEAR(mix[SPEAKER_FRONT_RIGHT], right, 1e-3f);
    // Exactly 0 is required, not nearly: the stems must not be routed to these four speakers at
    // all.
    for (int speaker = 2; speaker < 6; ++speaker)
        EXPECT_EQ(mix[speaker], 0.0f) << speaker;
}
} // namespace
