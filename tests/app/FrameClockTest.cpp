// The frame clock and the pause model with an injected counter: clamp, time
// scale, audio synchronisation, frames per second, pause reasons against the
// full stop and the camera-only frame, the safe-region write-back.
#include "ServiceFakes.h"

#include "app/EventManager.h"
#include "app/FrameClock.h"

#include <gtest/gtest.h>

namespace
{

using Calls = std::vector<std::string>;

// The calls of one frame that depend on the pause: world, camera, input.
const Calls PauseDependentCalls = {
    "world.Tick",         "world.TickPaused",       "world.UpdateCameraView", "world.UpdateSunCascades",
    "world.UpdateCameraCascades", "scene.StartOccluderJobs", "scene.StartVisibilityJobs", "scene.FinishVisibility",
    "input.Update",       "pad.StopVibration",
};

// Keeps the logged calls that appear in wanted, in log order and with repeats, so a comparison
// checks sequence and count as well as presence. A name listed twice in wanted would be kept twice
// for one call, so that list must hold no duplicates.
Calls Only(const Calls& calls, const Calls& wanted)
{
    Calls kept;
    for (const std::string& call : calls)
        for (const std::string& w : wanted)
            if (call == w)
                kept.push_back(call);
    return kept;
}

} // namespace

TEST(FrameClock, AFrameAdvancesTheGameByAtMostTheClamp)
{
    ManualCounter counter;
    CFrameClock clock(&counter);
    counter.Advance(0.5);
    // Without a factor the real delta stays the full 0.5 s, while the game delta is cut to the
    // clamp of 0.0667 s.
    clock.Update(false, CFrameClock::NO_FACTOR);
    EXPECT_FLOAT_EQ(clock.GetRealDelta(), 0.5f);
    EXPECT_FLOAT_EQ(clock.GetGameDelta(), 0.0667f);
    EXPECT_FLOAT_EQ(clock.GetGameTime(), 0.0667f);
    EXPECT_FLOAT_EQ(clock.GetRealTime(), 0.5f);

    counter.Advance(0.5);
    // The factor works on the elapsed time: 0.5 s * 0.8 = 0.4 s. The game delta follows it to 0.4
    // s, six times the clamp, because a synchronised clock has to keep up with its sound.
    clock.Update(false, 0.8f);
    EXPECT_FLOAT_EQ(clock.GetRealDelta(), 0.4f) << "a factor scales the real delta";
    EXPECT_FLOAT_EQ(clock.GetGameDelta(), 0.4f) << "and lifts the clamp";
    // The previous delta is the game delta of the first update, after clamping, not its raw 0.5 s.
    EXPECT_FLOAT_EQ(clock.GetPreviousGameDelta(), 0.0667f);
}

TEST(FrameClock, AFixedStepIgnoresTheCounterAndKeepsTheScale)
{
    ManualCounter counter;
    CFrameClock clock(&counter);
    clock.SetFixedStep(0.02f);
    clock.SetBulletTimeFactor(0.5f);
    // A wait of nothing, one beyond the clamp and one far below the step must give the same frame:
    // 0.02 s real and, at scale 0.5, 0.01 s of game time.
    for (double wait : {0.0, 0.3, 0.001})
    {
        counter.Advance(wait);
        clock.Update(false, CFrameClock::NO_FACTOR);
        EXPECT_FLOAT_EQ(clock.GetRealDelta(), 0.02f);
        EXPECT_FLOAT_EQ(clock.GetGameDelta(), 0.01f);
    }
    EXPECT_FLOAT_EQ(clock.GetRealTime(), 0.06f);
    clock.SetFixedStep(0.0f);
    counter.Advance(0.04);
    // Only the 0.04 s since the last update may show up. The 0.301 s that went by during the fixed
    // steps must not arrive now as one long frame.
    clock.Update(false, CFrameClock::NO_FACTOR);
    EXPECT_NEAR(clock.GetRealDelta(), 0.04f, 1e-6f) << "step 0 gives the counter back";
}

TEST(FrameClock, TimeScaleIsMultiplierTimesBulletTime)
{
    ManualCounter counter;
    CFrameClock clock(&counter);
    clock.SetTimeMultiplier(0.5f);
    clock.SetBulletTimeFactor(0.5f);
    // The two factors multiply, 0.5 * 0.5 = 0.25, so a 0.04 s frame moves the game by 0.01 s.
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 0.25f);
    counter.Advance(0.04);
    clock.Update(false, CFrameClock::NO_FACTOR);
    EXPECT_FLOAT_EQ(clock.GetGameDelta(), 0.01f);
    counter.Advance(0.04);
    // The first argument is the pause: this frame adds nothing to game time, while real time
    // reaches 0.04 + 0.04 = 0.08 s.
    clock.Update(true, CFrameClock::NO_FACTOR);
    EXPECT_FLOAT_EQ(clock.GetGameDelta(), 0.0f);
    EXPECT_FLOAT_EQ(clock.GetGameTime(), 0.01f) << "game time stands while paused";
    EXPECT_FLOAT_EQ(clock.GetRealTime(), 0.08f) << "real time runs on";
}

TEST(FrameClock, AudioSyncFactorBands)
{
    struct SRow
    {
        float ahead;
        float factor;
    };
    // A positive value means the clock is ahead of the sound and must slow down, a negative one
    // that it must hurry. Exactly 0.5 still belongs to the mild band (0.8 or 1.25) and 0.6 to the
    // strong one (0.5 or 2.0). At 0.024 either way nothing is corrected, so small jitter does not
    // change the speed.
    const SRow rows[] = {
        {0.03f, 0.8f},   {0.5f, 0.8f},   {0.6f, 0.5f},  {0.024f, CFrameClock::NO_FACTOR},
        {0.0f, CFrameClock::NO_FACTOR},  {-0.024f, CFrameClock::NO_FACTOR},
        {-0.03f, 1.25f}, {-0.5f, 1.25f}, {-0.6f, 2.0f},
    };
    for (const SRow& row : rows)
        EXPECT_FLOAT_EQ(CFrameClock::AudioSyncFactor(row.ahead), row.factor) << row.ahead;
}

TEST(FrameClock, FramesPerSecondCountsOnlyRecordedFrames)
{
    struct SRow
    {
        double delta;
        int frames;
        float fps;
    };
    // The rate is the recorded frames divided by their summed length: 60 entries of 0.01 s give 60
    // / 0.6 = 100. The rows of 200 frames overwrite old entries, and the short rows leave most
    // entries unused, which must not be counted.
    const SRow rows[] = {
        {0.01, 200, 100.0f}, // all 60 entries, 0.6 s
        {0.04, 200, 25.0f},  // stops at the entry that passes 1 s
        {0.02, 1, 50.0f},    // right after start: one frame, not 60
        {0.02, 3, 50.0f},
        {0.0, 5, 0.0f},      // no time at all: 0, never 0/0
    };
    for (const SRow& row : rows)
    {
        // A new clock for the row, so that no entries of the row before it enter the average.
        ManualCounter counter;
        CFrameClock clock(&counter);
        for (int frame = 1; frame <= row.frames; ++frame)
        {
            counter.Advance(row.delta);
            clock.Update(false, CFrameClock::NO_FACTOR);
            clock.RecordFrame(uint32_t(frame));
        }
        EXPECT_NEAR(clock.GetFramesPerSecond(), row.fps, 0.5f) << row.delta << " x " << row.frames;
    }
    ManualCounter counter;
    CFrameClock clock(&counter);
    // No update has run, so the delta is still 0 and the rate must come out as 0 instead of a
    // division by zero.
    clock.SetFramesPerSecondFromDelta();
    EXPECT_EQ(clock.GetFramesPerSecond(), 0.0f) << "a loading frame of no length";
}

// Runs a whole CSystem on fakes with two time sources: counter drives the frame clock and
// eventTime the event manager. The system gets pointers to counter, fakes and events, so it is
// declared after them and destroyed before them.
class SystemClock : public testing::Test
{
protected:
    SystemClock()
        : events([this] { return eventTime; })
        , system(&counter)
    {
        system.SetServices(fakes.Record());
        system.SetEventManager(&events);
        system.InitEntry(nullptr, "");
        // A running game: the states are done.
        system.SetStartupState(5);
        // Starts from a usable ratio. A 0 here would make the first frame apply 1 and write it
        // back, which only the safe-region test wants.
        fakes.console.floats["r_safe_region_ratio"] = 1.0f;
    }

    // Moves both time sources by the same amount before the tick, so events and clock agree on the
    // length of the frame. The default of 0.016 s stays below the clamp of 0.0667 s.
    void Frame(double seconds = 0.016)
    {
        counter.Advance(seconds);
        eventTime += float(seconds);
        system.Tick();
    }

    ManualCounter counter;
    FakeServices fakes;
    float eventTime = 0.0f;
    CEventManager events;
    CSystem system;
};

// A fixed-step run is repeatable from the end of the start-up's load: the
// load's frames, and a save's, as many as the machine needs, take no time;
// without the fixed step they run on the counter.
TEST_F(SystemClock, AFixedStepStandsStillThroughTheStartUpsLoadAndASave)
{
    CFrameClock& clock = system.GetClock();
    clock.SetFixedStep(0.02f);
    // One state below STARTUP_LOADED still counts as loading, which checks the exact edge where a
    // fixed-step run begins.
    system.SetStartupState(CSystem::STARTUP_LOADED - 1);
    const float realTime = clock.GetRealTime();
    const float gameTime = clock.GetGameTime();
    for (int frame = 0; frame < 3; ++frame)
    {
        counter.Advance(0.5);
        // Calls the time step alone, without the rest of Tick, so nothing but the start-up state
        // and the save flag decides the delta.
        system.UpdateFrameTime();
        EXPECT_EQ(clock.GetRealDelta(), 0.0f);
        EXPECT_EQ(clock.GetGameDelta(), 0.0f);
    }
    EXPECT_EQ(clock.GetRealTime(), realTime);
    EXPECT_EQ(clock.GetGameTime(), gameTime);
    // Reaching the state makes the next update one ordinary 0.02 s step. The 1.5 s that passed on
    // the counter during the load is dropped.
    system.SetStartupState(CSystem::STARTUP_LOADED);
    system.UpdateFrameTime();
    EXPECT_FLOAT_EQ(clock.GetRealTime(), realTime + 0.02f);
    EXPECT_FLOAT_EQ(clock.GetGameTime(), gameTime + 0.02f);

    // A save being written stands still too.
    fakes.saves.saving = true;
    counter.Advance(0.5);
    system.UpdateFrameTime();
    EXPECT_EQ(clock.GetRealDelta(), 0.0f);
    fakes.saves.saving = false;
    // Two steps have counted so far, one after the load and one after the save, hence 0.04 s. The
    // frame during the save added nothing.
    system.UpdateFrameTime();
    EXPECT_FLOAT_EQ(clock.GetRealTime(), realTime + 0.04f);

    clock.SetFixedStep(0.0f);
    // The same two situations, a save and an unfinished start-up, but on the counter: neither may
    // stop the time now.
    fakes.saves.saving = true;
    counter.Advance(0.04);
    system.UpdateFrameTime();
    EXPECT_NEAR(clock.GetRealDelta(), 0.04f, 1e-6f) << "the counter's time passes in a user's save";
    fakes.saves.saving = false;
    system.SetStartupState(CSystem::STARTUP_LOADED - 1);
    counter.Advance(0.04);
    system.UpdateFrameTime();
    EXPECT_NEAR(clock.GetRealDelta(), 0.04f, 1e-6f) << "the counter's time passes in a user's start-up";
}

TEST_F(SystemClock, AudioSyncFollowsTheSoundUntilItEnds)
{
    // A sound that cannot be followed must leave synchronisation off, so a failed call changes
    // nothing for the next frames.
    EXPECT_FALSE(system.SetDeltaFromAudio("missing"));
    EXPECT_FALSE(system.IsAudioSync());
    EXPECT_TRUE(system.SetDeltaFromAudio("music/sync"));
    EXPECT_TRUE(system.IsAudioSync());

    // The clock 0.6 s behind the sound: twice as fast, no clamp.
    fakes.sound.eventTime = 0.6f;
    // 0.6 s behind lies past the 0.5 s edge of the mild band, so the factor is 2.0 and 0.1 s
    // becomes 0.2 s. The game delta gets the same value although it is three times the clamp.
    Frame(0.1);
    EXPECT_FLOAT_EQ(system.GetClock().GetRealDelta(), 0.2f);
    EXPECT_FLOAT_EQ(system.GetClock().GetGameDelta(), 0.2f);

    // The event ended: synchronisation stops, the clamp is back.
    fakes.sound.eventTime = -1.0f;
    fakes.log.Clear();
    // A negative event time means the sound is over. The frame that notices it already runs
    // unsynchronised: the game delta of this 0.5 s frame is clamped again.
    Frame(0.5);
    EXPECT_FALSE(system.IsAudioSync());
    EXPECT_TRUE(fakes.log.Has("sound.StopEvent"));
    EXPECT_FLOAT_EQ(system.GetClock().GetGameDelta(), 0.0667f);
    EXPECT_FALSE(system.SetDeltaFromAudio("")) << "nothing left to stop";
}

TEST_F(SystemClock, PauseReasonsTickTheWorldPaused)
{
    Frame();
    // The order counts too: input is read before the world ticks, so the world sees the input of
    // its own frame.
    EXPECT_EQ(Only(fakes.log.All(), PauseDependentCalls), (Calls{"input.Update", "world.Tick"}));
    system.Pause(1);
    // Cleared after Pause, because the pause itself logs calls to sound, scripts and renderer.
    fakes.log.Clear();
    const float gameTime = system.GetClock().GetGameTime();
    const float realTime = system.GetRealTime();
    Frame(0.05);
    // A pause reason swaps Tick for TickPaused but keeps input alive, since the player needs it to
    // leave the pause.
    EXPECT_EQ(Only(fakes.log.All(), PauseDependentCalls), (Calls{"input.Update", "world.TickPaused"}));
    EXPECT_FLOAT_EQ(system.GetClock().GetGameDelta(), 0.0f);
    EXPECT_FLOAT_EQ(system.GetClock().GetGameTime(), gameTime);
    EXPECT_FLOAT_EQ(system.GetRealTime(), realTime + 0.05f);
}

TEST_F(SystemClock, FullStopFreezesWorldEventsAndInput)
{
    int delivered = 0;
    // Counts deliveries through a reference to the local counter, so the test can read the result
    // without asking the listener.
    struct Listener : IEventListener
    {
        int& count;
        explicit Listener(int& c) : count(c) {}
        bool OnEvent(const String&, void*, uint32_t, float) override
        {
            ++count;
            return true;
        }
    } listener(delivered);
    events.Subscribe(String("ping"), &listener);

    // With true the full stop is set at once; with false one camera-only frame comes first, as the
    // next test shows.
    system.SetDebugPause(true);
    // Post only queues the event; a tick delivers it. That is why the count can stay 0 over the
    // stopped frame and reach 1 in the frame after the stop.
    events.Post(String("ping"), nullptr);
    fakes.log.Clear();
    Frame();
    EXPECT_EQ(Only(fakes.log.All(), PauseDependentCalls), (Calls{"pad.StopVibration"}));
    EXPECT_EQ(delivered, 0) << "events wait while fully stopped";

    system.ClearDebugPause();
    Frame();
    EXPECT_EQ(delivered, 1);
    // The listener is a local and dies before the fixture's event manager, so it must be taken out
    // of the list here.
    events.Unsubscribe(String("ping"), &listener);
}

TEST_F(SystemClock, CameraOnlyFrameOnceThenFullStop)
{
    system.SetDebugPause(false);
    EXPECT_EQ(system.GetPauseFlags(), CSystem::PAUSE_CAMERA_FRAME);
    fakes.log.Clear();
    Frame();
    // This frame brings the view, the cascades and the visibility up to date for a moved camera.
    // Neither world tick nor input update is among the calls, so the game state does not move.
    EXPECT_EQ(Only(fakes.log.All(), PauseDependentCalls),
              (Calls{"world.UpdateCameraView", "world.UpdateSunCascades", "world.UpdateCameraCascades",
                     "scene.StartOccluderJobs", "scene.StartVisibilityJobs", "scene.FinishVisibility",
                     "pad.StopVibration"}));
    // The frame uses up its own flag and replaces it by the full stop, so the camera work is done
    // exactly once.
    EXPECT_EQ(system.GetPauseFlags(), CSystem::PAUSE_FULL_STOP);

    fakes.log.Clear();
    Frame();
    Frame();
    EXPECT_EQ(Only(fakes.log.All(), PauseDependentCalls), (Calls{"pad.StopVibration", "pad.StopVibration"}));
    system.SetDebugPause(false);
    EXPECT_EQ(system.GetPauseFlags(), CSystem::PAUSE_FULL_STOP) << "no camera frame over a full stop";
}

TEST_F(SystemClock, UnpauseAndClearDebugPauseEachLeaveTheOtherHalf)
{
    system.Pause(1 | 4);
    system.SetDebugPause(true);
    // The mask has all bits set, yet only the reasons 1 and 4 go away. The full stop can be lifted
    // by ClearDebugPause, not by Unpause.
    system.Unpause(0xFFFFFFFFu);
    EXPECT_EQ(system.GetPauseFlags(), CSystem::PAUSE_FULL_STOP);
    system.Pause(4);
    system.ClearDebugPause();
    EXPECT_EQ(system.GetPauseFlags(), 4u);
    // The reasons are replaced, not added: 4 becomes 2, not 6.
    system.SetPauseReasons(2);
    EXPECT_EQ(system.GetPauseFlags(), 2u);
}

TEST_F(SystemClock, PauseChangesReachSoundScriptsAndThePauseLook)
{
    struct SRow
    {
        const char* what;
        uint32_t before;
        uint32_t after;
        Calls calls;
    };
    // Sound and scripts react only when the flags change between zero and non-zero, the pause look
    // only when reason 1 comes or goes. From 1 to 5 the game was paused before and reason 1 stays,
    // so nothing is called.
    const std::vector<SRow> rows = {
        {"pause", 0, 1, {"sound.SetGameMode 1", "scripts.SetPaused 1", "renderer.BlendToPauseLook"}},
        {"reason 2 brings no look", 0, 2, {"sound.SetGameMode 1", "scripts.SetPaused 1"}},
        {"from reason 2 to reason 1", 2, 1, {"renderer.BlendToPauseLook"}},
        {"unpause", 1, 0, {"sound.SetGameMode 0", "scripts.SetPaused 0", "renderer.RestoreFromPauseLook"}},
        {"another reason", 1, 5, {}},
    };
    for (const SRow& row : rows)
    {
        // Sets the starting flags directly and then clears the log, so only the calls of the
        // change itself are compared.
        system.SetPauseFlags(row.before);
        fakes.log.Clear();
        system.SetPauseReasons(row.after);
        EXPECT_EQ(fakes.log.All(), row.calls) << row.what;
    }

    // While a level loads the look stays when the pause ends.
    system.SetPauseFlags(1);
    fakes.menus.loadingState = 2;
    fakes.log.Clear();
    // The argument is the flags from before the change. Here they equal the current flags, 1 and
    // 1, so this call must log nothing; the second call, from 1 to 0, logs the two entries
    // expected below.
    system.ApplyPauseChange(1);
    system.SetPauseFlags(0);
    system.ApplyPauseChange(1);
    EXPECT_EQ(fakes.log.All(), (Calls{"sound.SetGameMode 0", "scripts.SetPaused 0"}));
}

TEST_F(SystemClock, SafeRegionZeroIsAppliedAndWrittenBackAsOne)
{
    int resized = 0;
    struct Listener : IEventListener
    {
        int& count;
        explicit Listener(int& c) : count(c) {}
        bool OnEvent(const String&, void*, uint32_t, float) override
        {
            ++count;
            return true;
        }
    } listener(resized);
    events.Subscribe(String("eventViewportResized"), &listener);

    // A ratio of 0 would leave no picture, so the frame uses 1 and stores it in the console
    // variable too.
    fakes.console.floats["r_safe_region_ratio"] = 0.0f;
    Frame();
    EXPECT_FLOAT_EQ(fakes.console.floats["r_safe_region_ratio"], 1.0f);
    EXPECT_FLOAT_EQ(system.GetSafeRegionRatio(), 1.0f);
    fakes.console.floats["r_safe_region_ratio"] = 0.9f;
    Frame();
    EXPECT_FLOAT_EQ(system.GetSafeRegionRatio(), 0.9f);
    // The resize is posted as an event and may arrive a frame after the change, so two more frames
    // run before counting. They also show that an unchanged ratio posts nothing.
    Frame();
    Frame();
    EXPECT_EQ(resized, 2) << "one resize per change, delivered by the next frames";
    // Four frames ran but the ratio changed twice, from 0 to 1 and then to 0.9, so the renderer
    // may be told only twice.
    int applied = 0;
    for (const std::string& call : fakes.log.All())
        applied += call == "renderer.SetSafeRegionRatio";
    EXPECT_EQ(applied, 2);
    events.Unsubscribe(String("eventViewportResized"), &listener);
}

TEST_F(SystemClock, LoadingFramesReplaceTheRest)
{
    fakes.menus.loadingState = 1;
    fakes.menus.loadingKind = 6;
    fakes.menus.mapStatePhase = 1;
    fakes.log.Clear();
    // The first loading frame moves the state from 1 to 2 and still prepares and finishes a world
    // render. The later frame finds state 2 and leaves those two calls out.
    Frame(0.02);
    EXPECT_EQ(fakes.menus.loadingState, 2);
    EXPECT_EQ(fakes.log.All(),
              (Calls{"menus.SetLoadingState 2", "renderer.UpdateSceneFrameData 0", "world.PrepareRender 0",
                     "world.FinishRender 0", "renderer.SetMapStateChange 1", "menus.UpdateLoadingScreen",
                     "renderer.SubmitFrame"}));
    // The rate comes from this single frame, 1 / 0.02 = 50, not from the average over recorded
    // frames.
    EXPECT_NEAR(system.GetFramesPerSecond(), 50.0f, 0.01f);
    fakes.log.Clear();
    Frame(0.02);
    EXPECT_EQ(fakes.log.All(), (Calls{"renderer.UpdateSceneFrameData 1", "renderer.SetMapStateChange 2",
                                      "menus.UpdateLoadingScreen", "renderer.SubmitFrame"}));
}

TEST_F(SystemClock, ACoveringMenuSkipsFoliageAndRendersOnRealTime)
{
    fakes.menus.menuDrawLevel = 2;
    fakes.log.Clear();
    // With the draw level at 2 the menu hides the world, so the foliage update is skipped and the
    // frame is submitted on real time.
    Frame();
    EXPECT_FALSE(fakes.log.Has("scene.UpdateFoliageRenderer"));
    EXPECT_TRUE(fakes.log.Has("renderer.SubmitFrame real"));
    // The save and the draw level are changed together: level 0 brings the foliage back, while the
    // save alone keeps the deferred items from being destroyed.
    fakes.saves.saving = true;
    fakes.menus.menuDrawLevel = 0;
    fakes.log.Clear();
    Frame();
    EXPECT_TRUE(fakes.log.Has("scene.UpdateFoliageRenderer"));
    EXPECT_FALSE(fakes.log.Has("ui.DestroyDeferredItems")) << "items stay while a save is written";
}
