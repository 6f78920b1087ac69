// Cutscene videos: the play request, refusals, the letterbox's caption and
// hold-to-skip on engine time, the loop reports and the end's agent events,
// the skip-all switch, the stop rules and the titles marked as seen.

#include "support/menus/MenuHarness.h"

#include "console/definitions/DebugVars.h"
#include "console/definitions/GameVars.h"
#include "filesystem/localisation/Localization.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Plays cutscenes through the menu manager against a fake video host and compares the two logs
// that result: the host's, with movie, sound, block and overlay commands, and the harness's, with
// pauses and script notes. These script functions turn agent events and seen titles into such
// notes. A test starts a video with Play, lets Frame move the time and deliver the events, and
// ends the movie by clearing the host's playing flag. Reading either log empties it, so what a
// test takes first decides what a later check can see.
const char* const kAgentScripts = R"(
function AgentEvent(id, code, name) { ::__menuNote("event " + id + " " + code + " " + name); }
::q_World.qm_User.qm_Profile <- { SetVideo = function(file) { ::__menuNote("SetVideo " + file); } };
)";

class CutsceneTest : public ::testing::Test
{
protected:
    CutsceneTest()
    {
        EXPECT_TRUE(h.Run(kAgentScripts));
        h.Start();
        CFakeHudHost::SObject text, skip, value;
        // The letterbox overlay gets three named objects: the caption, the skip indicator and the
        // value that shows how long the key has been held.
        h.hud.trees["hud\\letterbox_video.aix"] = {{"text", text}, {"skip", skip}, {"skip_value", value}};
        g_cutscene_skip_delay.SetFloat(1.2f);
        // The switch is global, so it is cleared both before and after each test and cannot end
        // the cutscenes of another one.
        d_skip_all_cutscenes.SetInt(0);
    }
    ~CutsceneTest() override { d_skip_all_cutscenes.SetInt(0); }

    // The defaults block input, pause the game and report to agent 7. The caption delay has no
    // default because the skip and stop rules depend on it.
    bool Play(float textDelay, int32_t agent = 7, bool pause = true, bool block = true)
    {
        return h.manager->PlayVideo(String("intro"), textDelay, false, false, block, pause, agent, true, 0, 0.0f);
    }
    // One frame of real and engine time (0.125 s: exact in binary); the
    // agent events go out as the world tick sends them.
    void Frame(float dt = 0.125f)
    {
        // Holding the skip key is measured on engine time, so this is the clock that has to
        // advance.
        h.application.engineTime += dt;
        h.application.realDelta = dt;
        h.Frame();
        h.manager->DeliverAgentEvents();
    }
    // The harness log's lines that start with the prefix.
    std::vector<std::string> Lines(const std::string& prefix)
    {
        // Taking the log discards the lines with other prefixes as well, so call this once for
        // each stretch. The match is at the start of the line: "pause" does not find "unpause".
        std::vector<std::string> out;
        for (const std::string& line : h.TakeLog())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    CLocalization texts;
    CMenuHarness h{CMenuHarness::EAnswer::OnTick, nullptr, &texts};
};

TEST_F(CutsceneTest, ThePlayRequestFollowsTheScriptsArguments)
{
    struct SRow
    {
        bool loop, hold;
        int32_t scale;
        float stereo;
        uint8_t heldFrame;
    };
    // The last frame is held only when the video does not loop. The third row asks for both and
    // expects 0.
    const SRow rows[] = {
        {false, false, 0, 0.0f, 0},
        {false, true, 3, 0.5f, 1},
        {true, true, 4, 1.0f, 0},
    };
    for (const SRow& row : rows)
    {
        ASSERT_TRUE(h.manager->PlayVideo(String("intro"), -1.0f, row.loop, row.hold, false, false, -1, false,
                                         row.scale, row.stereo));
        const SMovieParameters& r = h.hud.lastRequest;
        EXPECT_STREQ(r.name, "data\\cs\\intro");
        EXPECT_EQ(r.loop, row.loop ? 1 : 0);
        EXPECT_EQ(r.holdLastFrame, row.heldFrame);
        EXPECT_EQ(r.scaleMode, row.scale);
        EXPECT_EQ(r.stereoDepth, row.stereo);
        EXPECT_EQ(std::vector<int>({r.alphaPlane, r.fullOpacity, r.notifyFrontEnd, r.singleFile, r.playSound}),
                  std::vector<int>({1, 1, 1, 0, 1}));
        // Closes the cutscene so that the next row starts from none.
        h.manager->OnCutsceneEnded();
    }
    // A name longer than the record's field is cut, never overrun.
    const std::string longName(400, 'x');
    // With the folder in front the name would have 408 characters; 255 remain, the folder
    // included.
    ASSERT_TRUE(h.manager->PlayVideo(String(longName.c_str()), -1.0f, false, false, false, false, -1, false, 0, 0.0f));
    EXPECT_EQ(std::strlen(h.hud.lastRequest.name), 255u);
}

TEST_F(CutsceneTest, AStartLeavesTheGamePausedBlockedAndInTheMovieState)
{
    h.TakeLog();
    ASSERT_TRUE(Play(0.5f));
    EXPECT_EQ(h.manager->GetCutsceneState(), 1);
    EXPECT_TRUE(h.manager->IsSkipArmed());
    EXPECT_EQ(Lines("pause"), std::vector<std::string>({"pause 1"}));
    // The order matters here: the movie is asked for first, so a refusal can leave everything
    // after it undone.
    const std::vector<std::string> expected = {"play data\\cs\\intro scale 0", "sound state 3", "block 1",
                                               "clear events", "start hud\\letterbox_video.aix 1"};
    EXPECT_EQ(h.hud.Take(), expected);
    // The caption starts hidden because its delay of 0.5 s has not passed.
    EXPECT_FALSE(h.hud.Object(1, "text")->visible);

    // The movie ends by itself, so the host log that follows has no "stop movie" line, unlike the
    // one after EndCutscene.
    h.hud.moviePlaying = false;
    Frame();
    EXPECT_EQ(h.manager->GetCutsceneState(), 0);
    EXPECT_EQ(h.manager->GetLetterboxId(), -1);
    const std::vector<std::string> ended = {"sound state 0", "block 0", "clear events", "stop play 1 0.2"};
    EXPECT_EQ(h.hud.Take(), ended);
    EXPECT_EQ(Lines("unpause"), std::vector<std::string>({"unpause 1"}));
}

TEST_F(CutsceneTest, EndingItStopsTheMovieAndUndoesWhatTheStartDid)
{
    ASSERT_TRUE(Play(0.5f));
    h.TakeLog();
    h.hud.Take();
    h.manager->EndCutscene();
    // EndCutscene only queues the agent events; they reach the scripts with this call.
    h.manager->DeliverAgentEvents();
    EXPECT_EQ(h.manager->GetCutsceneState(), 0);
    EXPECT_EQ(h.manager->GetLetterboxId(), -1);
    const std::vector<std::string> ended = {"stop movie 0", "sound state 0", "block 0", "clear events",
                                            "stop play 1 0.2"};
    EXPECT_EQ(h.hud.Take(), ended);
    // Both prefixes are gathered in one pass, which also proves their order: the game is unpaused
    // before the agent hears of the end.
    std::vector<std::string> told;
    for (const std::string& line : h.TakeLog())
        if (line.rfind("unpause", 0) == 0 || line.rfind("event", 0) == 0)
            told.push_back(line);
    EXPECT_EQ(told, std::vector<std::string>({"unpause 1", "event 7 19 VideoStopped", "event 7 19 VideoDone"}));

    // With nothing playing there is nothing to end.
    h.manager->EndCutscene();
    EXPECT_TRUE(h.hud.Take().empty());
}

TEST_F(CutsceneTest, RefusedPlaysLeaveNoState)
{
    h.hud.movieExists = false;
    h.TakeLog();
    EXPECT_FALSE(Play(0.0f));
    EXPECT_EQ(h.manager->GetBackgroundMode(), 0);
    EXPECT_FALSE(h.manager->IsSkipArmed());
    // The host was asked and refused, and nothing else followed: no sound state, no block, no
    // overlay.
    EXPECT_EQ(h.hud.Take(), std::vector<std::string>({"play data\\cs\\intro scale 0"}));
    EXPECT_TRUE(Lines("pause").empty());

    // While a loading thread exists nothing is asked of the player at all.
    h.hud.movieExists = true;
    h.manager->RequestLoadMap();
    // The checks apply only if the request really left a loading thread running. The stop below is
    // made in either case.
    if (h.manager->IsLoadingThreadRunning())
    {
        EXPECT_FALSE(Play(0.0f));
        h.manager->StopVideo(true);
        EXPECT_TRUE(h.hud.Take().empty());
    }
    h.manager->StopLoadingThread();
}

TEST_F(CutsceneTest, HoldingTheSkipKeyOnEngineTime)
{
    // Frames of 0.125 s; the key goes down and up before the given frames;
    // the cutscene ends at the frame given (-1: still playing after 30).
    struct SRow
    {
        const char* what;
        float textDelay;
        int32_t down, up, endsAt;
    };
    // The delay is 1.2 s. Pressed before frame 2, the key has been held for 9 * 0.125 = 1.125 s
    // after frame 10 and 1.25 s after frame 11, which ends it. Pressed before frame 6 it ends at
    // 15 in the same way. A press during the caption delay does not count later, even if the key
    // stays down.
    const SRow rows[] = {
        {"held for the full delay", 0.0f, 2, -1, 11},
        {"released at 1.125 s, starts over", 0.0f, 2, 11, -1},
        {"pressed during the caption delay", 0.5f, 1, -1, -1},
        {"pressed after the caption", 0.5f, 6, -1, 15},
    };
    for (const SRow& row : rows)
    {
        // Clears what the previous row left, since a row that expects -1 is still playing here,
        // and sends its events before the log is emptied.
        h.hud.moviePlaying = false;
        h.manager->OnCutsceneEnded();
        h.manager->DeliverAgentEvents();
        ASSERT_TRUE(Play(row.textDelay)) << row.what;
        h.TakeLog();
        h.hud.Take();
        int32_t ended = -1;
        for (int32_t frame = 1; frame <= 30 && ended == -1; ++frame)
        {
            // The key changes before the frame, so that frame's time already counts as held.
            if (frame == row.down)
                h.manager->OnSkipKey(true);
            if (frame == row.up)
                h.manager->OnSkipKey(false);
            Frame();
            if (h.manager->GetCutsceneState() == 0)
                ended = frame;
        }
        EXPECT_EQ(ended, row.endsAt) << row.what;
        if (ended != -1)
        {
            const std::vector<std::string> events = {"event 7 19 VideoStopped", "event 7 19 VideoDone"};
            EXPECT_EQ(Lines("event"), events) << row.what;
            // A skip has to stop the movie itself, not only the cutscene's state.
            const std::vector<std::string> log = h.hud.Take();
            EXPECT_NE(std::find(log.begin(), log.end(), "stop movie 0"), log.end()) << row.what;
        }
    }
}

TEST_F(CutsceneTest, TheSkipIndicatorPlaysForwardsWhileHeldAndBackOnRelease)
{
    h.application.engineTime = 1.0f;
    ASSERT_TRUE(Play(0.0f));
    const int32_t play = h.manager->GetLetterboxId();
    h.hud.Take();
    h.manager->OnSkipKey(true);
    h.manager->OnSkipKey(true); // a repeat changes nothing
    EXPECT_EQ(h.hud.Take(), std::vector<std::string>({"start object 1 skip 0", "start object 1 skip_value 0"}));
    // Six frames of 0.1 s are 0.6 s, half of the 1.2 s delay. Only the last of the commands is
    // compared.
    for (int32_t i = 0; i < 6; ++i)
        Frame(0.1f);
    // Half the delay held: the value object sits at half its parent's length.
    EXPECT_EQ(h.hud.Take().back(), "start object 1 skip_value -0.5");
    h.manager->OnSkipKey(false);
    // Only the indicator runs backwards; the value object gets no further command, neither now nor
    // in the next frame.
    EXPECT_EQ(h.hud.Take(), std::vector<std::string>({"start object 1 skip 0 r"}));
    EXPECT_TRUE(h.hud.Object(play, "skip")->reversed);
    Frame(0.1f);
    EXPECT_TRUE(h.hud.Take().empty());
}

TEST_F(CutsceneTest, EveryCompletedLoopIsReportedOnceAndTheEndTwice)
{
    ASSERT_TRUE(h.manager->PlayVideo(String("loop"), -1.0f, true, false, false, false, 3, false, 0, 0.0f));
    h.TakeLog();
    // A report goes out only when the count rises above the last one seen: at the first 1 and at
    // the 2. The repeated 1 is ignored, and -1 in between does not reset the memory.
    const int32_t loops[] = {0, -1, 1, 1, -1, 2};
    for (int32_t count : loops)
    {
        h.hud.loops = count;
        Frame();
    }
    h.hud.moviePlaying = false;
    Frame();
    const std::vector<std::string> events = {"event 3 19 VideoDone", "event 3 19 VideoDone", "event 3 19 VideoStopped",
                                             "event 3 19 VideoDone"};
    EXPECT_EQ(Lines("event"), events);
}

TEST_F(CutsceneTest, AgentEventsAreDroppedWhileASaveIsWritten)
{
    ASSERT_TRUE(Play(-1.0f, 5));
    h.hud.moviePlaying = false;
    h.saves.saving = true;
    Frame();
    h.saves.saving = false;
    // Delivering again after the save shows that the events were discarded and not kept for later.
    h.manager->DeliverAgentEvents();
    EXPECT_TRUE(Lines("event").empty());
}

TEST_F(CutsceneTest, SkipAllEndsOnlyCutscenesWithACaptionDelay)
{
    d_skip_all_cutscenes.SetInt(1);
    ASSERT_TRUE(Play(0.5f));
    Frame();
    EXPECT_EQ(h.manager->GetCutsceneState(), 0);
    // The video itself is left to end.
    EXPECT_TRUE(h.hud.moviePlaying);

    // With a caption delay of 0 the switch has no effect, so the cutscene is still in state 1
    // after a frame.
    ASSERT_TRUE(Play(0.0f));
    Frame();
    EXPECT_EQ(h.manager->GetCutsceneState(), 1);
}

TEST_F(CutsceneTest, StopVideoRespectsTheCaptionDelayUnlessForced)
{
    struct SRow
    {
        float textDelay;
        bool force, stops;
    };
    // A caption delay above 0 protects the video from a plain stop; force overrides that, and
    // without a delay no force is needed.
    const SRow rows[] = {{0.5f, false, false}, {0.5f, true, true}, {0.0f, false, true}};
    for (const SRow& row : rows)
    {
        ASSERT_TRUE(Play(row.textDelay));
        h.hud.Take();
        h.manager->StopVideo(row.force);
        // A stop that is turned down still clears the pending events, so the log is not empty.
        EXPECT_EQ(h.hud.Take(), std::vector<std::string>({row.stops ? "stop movie 0" : "clear events"}));
        // Lets the movie end so that the next row can start a new cutscene.
        h.hud.moviePlaying = false;
        Frame();
    }
    // No cutscene: a held last frame is stopped, nothing playing is left be.
    h.hud.Take();
    h.manager->StopVideo(false);
    EXPECT_TRUE(h.hud.Take().empty());
    h.hud.holding = true;
    h.manager->StopVideo(false);
    EXPECT_EQ(h.hud.Take(), std::vector<std::string>({"stop movie 0"}));
}

TEST_F(CutsceneTest, APauseRequestUnderAMenuPageDoesNotPause)
{
    h.SetStack({"ingame"});
    h.TakeLog();
    ASSERT_TRUE(Play(-1.0f));
    EXPECT_TRUE(Lines("pause").empty());
    // The stack is emptied before the end. The unpause then goes out although the start sent no
    // pause.
    h.SetStack({});
    h.hud.moviePlaying = false;
    Frame();
    // The end lifts reason 1 once the stack is empty.
    EXPECT_EQ(Lines("unpause"), std::vector<std::string>({"unpause 1"}));
}

TEST_F(CutsceneTest, OnlySegmentsWithATitleAreMarkedSeen)
{
    // The title is looked up by the file name without folder and extension, so "intro_a" has one
    // and "intro_b" does not. The script gets the name with its extension, and either kind of
    // slash ends the folder part.
    texts.SetString(String("video_title_intro_a"), UniString(u"The Start"));
    h.hud.segments = {"data/cs/intro_a.avi", "data\\cs\\intro_b.avi"};
    h.TakeLog();
    h.manager->MarkVideoTitlesSeen(String("data\\cs\\intro.lst"));
    EXPECT_EQ(Lines("SetVideo"), std::vector<std::string>({"SetVideo intro_a.avi"}));

    // No title is set for this one, so the script is not called at all.
    h.hud.segments = {"data/cs/credits.avi"};
    h.manager->MarkVideoTitlesSeen(String("data\\cs\\credits.avi"));
    EXPECT_TRUE(Lines("SetVideo").empty());
}

} // namespace
