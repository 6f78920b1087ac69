// Events from getEvent to their end on the null output, with the clock moved
// by hand: the three modes, pause before start, one-shots, loops, stops and
// the error bit.

#include <gtest/gtest.h>

#include "support/audio/AudioTestSystem.h"

using namespace audio;

namespace
{
    // Builds one small sound project in memory and takes its events through loading, starting,
    // playing and ending, checking state bits, positions and info at each point. Each test loads
    // the project from LifeProject into its own AudioTestSystem, so nothing carries over between
    // tests. Sound time moves only through Step, which makes the expected milliseconds exact. A
    // state masked with kPlaying equals kPlaying only when both bits are set, and equals 0 only
    // when neither is; the tests for loading compare the whole state instead.
    constexpr uint32_t kPlaying = EVENT_STATE_PLAYING | EVENT_STATE_CHANNELSACTIVE;

    // "life/sfx/shot": 0.5 s one-shot; "life/sfx/hum": 1 s loop; "life/sfx/fade":
    // a loop with 200 ms fades; "life/sfx/packed": damaged Vorbis data.
    SoundProjectBuilder LifeProject()
    {
        // The project's name becomes the first part of every event path, as in "life/sfx/shot",
        // and also names the bank file that a later test deletes.
        SoundProjectBuilder builder("life");
        // 24000 frames at 48000 Hz last 0.5 s, which getInfo later reports as 500 ms.
        uint32_t half = builder.Sample("half", SOUND_FORMAT_PCM16, 2, 48000, 24000);
        uint32_t second = builder.Sample("second", SOUND_FORMAT_PCMFLOAT, 1, 48000, 48000);
        uint32_t shot = builder.Event("sfx/shot", {half});
        // Without this property the event would loop, as "sfx/hum" does.
        builder.Set(shot, EVENTPROPERTY_ONESHOT, 1.0f);
        builder.Event("sfx/hum", {second});
        uint32_t fade = builder.Event("sfx/fade", {second});
        builder.Set(fade, EVENTPROPERTY_FADEIN, 200.0f);
        builder.Set(fade, EVENTPROPERTY_FADEOUT, 200.0f);
        builder.Event("sfx/packed", {builder.VorbisSample("packed", 4800)});
        return builder;
    }
}

TEST(EventLifeTest, BlockingEventIsReadyAndPlaysUntilItsOneShotEnds)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(LifeProject()));
    Event event;
    ASSERT_EQ(audio.Events().getEvent("life/sfx/shot", EVENT_DEFAULT, &event), OK);
    EXPECT_NE(event.value, 0u);
    EXPECT_EQ(audio.State(event), uint32_t(EVENT_STATE_READY));
    ASSERT_EQ(audio.Events().start(event), OK);
    EXPECT_EQ(audio.State(event) & kPlaying, kPlaying) << "channels exist as soon as it starts";
    audio.Step(0.3);
    EXPECT_EQ(audio.Position(event, TIMEUNIT_MS), 300u);
    EXPECT_EQ(audio.State(event) & kPlaying, kPlaying);
    // 0.3 s + 0.25 s = 0.55 s, just past the 0.5 s sound.
    audio.Step(0.25);
    EXPECT_EQ(audio.State(event) & kPlaying, 0u) << "a one-shot ends with its sound";
    EXPECT_EQ(audio.Position(event, TIMEUNIT_MS), 0xFFFFFFFFu) << "and its channel is gone";
    // The handle stays valid: the instance can start again.
    EXPECT_EQ(audio.Events().start(event), OK);
}

TEST(EventLifeTest, LoopWrapsAndKeepsPlaying)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(LifeProject()));
    Event event = audio.Play("life/sfx/hum");
    ASSERT_TRUE(event);
    // 2.25 s over a 1 s sound is two whole passes and 0.25 s of the third, hence position 250.
    audio.Step(2.25);
    EXPECT_EQ(audio.State(event) & kPlaying, kPlaying);
    EXPECT_EQ(audio.Position(event, TIMEUNIT_MS), 250u);
    EVENT_INFO info;
    ASSERT_EQ(audio.Events().getInfo(event, nullptr, nullptr, &info), OK);
    EXPECT_EQ(info.lengthms, -1) << "a loop is endless";
}

TEST(EventLifeTest, NonBlockingEventLoadsForTheHeldUpdates)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(LifeProject()));
    // The hold must be set before the event is requested. It keeps a finished load hidden for two
    // updates, so the event turns ready on the third.
    audio.Events().setLoadHold(2);
    Event event;
    ASSERT_EQ(audio.Events().getEvent("life/sfx/hum", EVENT_NONBLOCKING, &event), OK);
    EXPECT_EQ(audio.State(event), uint32_t(EVENT_STATE_LOADING));
    EXPECT_EQ(audio.Events().start(event), ERR_NOT_READY);
    // Finishing the load here makes the update count below independent of how fast the loading
    // runs.
    audio.Events().waitForLoads();
    EXPECT_EQ(audio.State(event), uint32_t(EVENT_STATE_LOADING)) << "no update has seen the load yet";
    for (int update = 1; update <= 2; ++update)
    {
        audio.Step(0.01);
        EXPECT_EQ(audio.State(event), uint32_t(EVENT_STATE_LOADING)) << "held update " << update;
    }
    audio.Step(0.01);
    EXPECT_EQ(audio.State(event), uint32_t(EVENT_STATE_READY));
    EXPECT_EQ(audio.Events().start(event), OK);

    // Loaded data makes the next instance ready at once.
    Event second;
    // The hold of 2 is still set, yet no update is needed: it delays only data that has to be
    // loaded.
    ASSERT_EQ(audio.Events().getEvent("life/sfx/hum", EVENT_NONBLOCKING, &second), OK);
    EXPECT_EQ(audio.State(second), uint32_t(EVENT_STATE_READY));
}

TEST(EventLifeTest, InfoOnlyEventAnswersAndCannotStart)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(LifeProject()));
    Event info;
    ASSERT_EQ(audio.Events().getEvent("life/sfx/shot", EVENT_INFOONLY, &info), OK);
    EXPECT_EQ(audio.State(info), uint32_t(EVENT_STATE_INFOONLY));
    // A different error from the ERR_NOT_READY of a loading event: waiting will not make this one
    // startable.
    EXPECT_EQ(audio.Events().start(info), ERR_ERROR);
    EXPECT_EQ(audio.Events().setVolume(info, 0.5f), ERR_INVALID_HANDLE) << "info-only events have no settings";
    EVENT_INFO data;
    std::string name;
    ASSERT_EQ(audio.Events().getInfo(info, nullptr, &name, &data), OK);
    EXPECT_EQ(name, "shot");
    EXPECT_EQ(data.lengthms, 500);
    EXPECT_EQ(data.maxplaybacks, 1);
    EXPECT_EQ(data.instancesactive, 0);

    // The info handle itself did not count as an active instance. Once another handle plays the
    // same event, the info handle sees the count go from 0 to 1.
    Event playing = audio.Play("life/sfx/shot");
    ASSERT_TRUE(playing);
    ASSERT_EQ(audio.Events().getInfo(info, nullptr, nullptr, &data), OK);
    EXPECT_EQ(data.instancesactive, 1);
}

TEST(EventLifeTest, EventPausedBeforeStartHoldsItsPosition)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(LifeProject()));
    Event event;
    ASSERT_EQ(audio.Events().getEvent("life/sfx/hum", EVENT_DEFAULT, &event), OK);
    ASSERT_EQ(audio.Events().setPaused(event, true), OK);
    ASSERT_EQ(audio.Events().start(event), OK);
    EXPECT_EQ(audio.State(event) & kPlaying, kPlaying);
    audio.Step(0.5);
    EXPECT_EQ(audio.Position(event, TIMEUNIT_MS), 0u);
    EVENT_INFO info;
    ASSERT_EQ(audio.Events().getInfo(event, nullptr, nullptr, &info), OK);
    EXPECT_EQ(info.audibility, 0.0f) << "a paused event is not heard";
    ASSERT_EQ(audio.Events().setPaused(event, false), OK);
    // The 0.5 s spent paused is not made up: only this 0.1 s counts, giving 100 ms and not 600.
    audio.Step(0.1);
    EXPECT_EQ(audio.Position(event, TIMEUNIT_MS), 100u);
}

TEST(EventLifeTest, StopsEndAtOnceOrAfterTheFadeOut)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(LifeProject()));
    Event fading = audio.Play("life/sfx/fade");
    ASSERT_TRUE(fading);
    // 0.1 s of the 200 ms fade-in gives 0.1 / 0.2 = 0.5.
    audio.Step(0.1);
    EVENT_INFO info;
    ASSERT_EQ(audio.Events().getInfo(fading, nullptr, nullptr, &info), OK);
    EXPECT_FLOAT_EQ(info.audibility, 0.5f) << "halfway through the fade-in";
    // At 0.3 s the fade-in is over, so the fade-out below starts from full volume.
    audio.Step(0.2);
    ASSERT_EQ(audio.Events().stop(fading, false), OK);
    // 0.15 s of the 200 ms fade-out leaves 1 - 0.15 / 0.2 = 0.25. The next 0.1 s passes its end.
    audio.Step(0.15);
    EXPECT_EQ(audio.State(fading) & kPlaying, kPlaying) << "playing through its fade-out";
    ASSERT_EQ(audio.Events().getInfo(fading, nullptr, nullptr, &info), OK);
    EXPECT_NEAR(info.audibility, 0.25f, 1e-5f);
    audio.Step(0.1);
    EXPECT_EQ(audio.State(fading) & kPlaying, 0u);

    Event hum = audio.Play("life/sfx/hum");
    ASSERT_EQ(audio.Events().stop(hum, false), OK);
    EXPECT_EQ(audio.State(hum) & kPlaying, 0u) << "no fade-out: the stop is immediate";
    Event again = audio.Play("life/sfx/fade");
    // With true the stop skips the 200 ms fade-out that false would play.
    ASSERT_EQ(audio.Events().stop(again, true), OK);
    EXPECT_EQ(audio.State(again) & kPlaying, 0u);
    EXPECT_EQ(audio.Events().stop(again, true), OK) << "stopping a stopped event is fine";
}

TEST(EventLifeTest, DataThatCannotLoadGivesTheErrorBit)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(LifeProject()));
    Event blocking;
    // getEvent succeeds although the data is damaged. The failure shows only in the state and in
    // start, so a caller must check one of them.
    ASSERT_EQ(audio.Events().getEvent("life/sfx/packed", EVENT_DEFAULT, &blocking), OK);
    EXPECT_EQ(audio.State(blocking), uint32_t(EVENT_STATE_ERROR));
    EXPECT_EQ(audio.Events().start(blocking), ERR_ERROR);

    Event queued;
    ASSERT_EQ(audio.Events().getEvent("life/sfx/packed", EVENT_NONBLOCKING, &queued), OK);
    // The failure above is not passed on at once: a queued request still goes through loading
    // first. With no hold set, a single update after the load then shows the error.
    EXPECT_EQ(audio.State(queued), uint32_t(EVENT_STATE_LOADING));
    audio.Events().waitForLoads();
    audio.Step(0.01);
    EXPECT_EQ(audio.State(queued), uint32_t(EVENT_STATE_ERROR));

    // A bank that vanished after its project loaded fails the same way.
    audio.Files().DeleteVirtualFile(String("data/sound/life.fsb"));
    Event missing;
    // "hum" has not been requested before in this test, so its data must still come from the
    // deleted bank. Data already loaded would have made the event ready.
    ASSERT_EQ(audio.Events().getEvent("life/sfx/hum", EVENT_DEFAULT, &missing), OK);
    EXPECT_EQ(audio.State(missing), uint32_t(EVENT_STATE_ERROR));
}

TEST(EventLifeTest, UpdateFreesNothingWhileTheClockStandsStill)
{
    AudioTestSystem audio;
    ASSERT_TRUE(audio.Load(LifeProject()));
    Event event = audio.Play("life/sfx/shot");
    // A one-shot must not count as finished just because updates run: ten updates of zero length
    // leave it at position 0 and alive.
    for (int i = 0; i < 10; ++i)
        audio.Step(0.0);
    EXPECT_EQ(audio.Position(event, TIMEUNIT_MS), 0u);
    EXPECT_EQ(audio.Events().getReport().liveEvents, 1);
}
