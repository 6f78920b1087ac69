// Loads behind the loading screen: the kinds' script steps and states frame
// by frame with the loading thread taking its turns, the finishing rules,
// the screen's background, progress and prompt, and stopping the thread.

#include "support/menus/MenuHarness.h"

#include "console/definitions/DebugVars.h"
#include "console/definitions/SystemVars.h"
#include "core/QNSys.h"
#include "support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace
{

using Log = std::vector<std::string>;

// The scripts a load calls: each step notes its name; the continuations
// answer from the lists (the last answer repeats).
const char* const kLoadScripts = R"(
::calls <- [];
::answers <- { Cont = [1], Cont2 = [0] };
::Answer <- function(name) {
    local list = ::answers[name];
    return list.len() > 1 ? list.remove(0) : list[0];
};
function LoadMapInternal() { ::calls.append("LoadMapInternal"); }
function LoadMapInternalCont() { ::calls.append("Cont"); return ::Answer("Cont"); }
function LoadMapInternalCont2() { ::calls.append("Cont2"); return ::Answer("Cont2"); }
function LoadMapInternalCont3() { ::calls.append("Cont3"); }
::q_World.LoadSaveGameInternal <- function() { ::calls.append("LoadSaveGameInternal"); };
::q_World.LoadSaveGameInternalCont <- function() { ::calls.append("Cont"); return ::Answer("Cont"); };
::q_World.LoadSaveGameInternalCont2 <- function() { ::calls.append("Cont2"); return ::Answer("Cont2"); };
::q_World.LoadSaveGameInternalCont3 <- function() { ::calls.append("Cont3"); };
::q_World.RestartGame <- function(flag) { ::calls.append("RestartGame " + flag); };
::q_World.RestartGameCont <- function() { ::calls.append("Cont"); return ::Answer("Cont"); };
::q_World.RestartGameCont2 <- function() { ::calls.append("Cont2"); return ::Answer("Cont2"); };
::q_World.RestartGameCont3 <- function() { ::calls.append("Cont3"); };
::q_World.TrySaveGameFromMapstateChange <- function(index) { ::calls.append("TrySave " + index); return false; };
::q_World.area = {};
::q_World.qm_Area = {
    InitTime = function() { ::calls.append("InitTime"); },
    LoadingIsCompleted = function() { ::calls.append("LoadingIsCompleted"); },
    LoadingIsCompletedNormalSave = function() { ::calls.append("LoadingIsCompletedNormalSave"); },
};
)";

// Steps the thread acts on (at 12 it leaves).
bool IsThreadStep(int32_t step)
{
    // The loading thread and the main thread take turns by step number: the multiples of three up
    // to 12 are the thread's, the steps between them the main thread's.
    return step == 0 || step == 3 || step == 6 || step == 9 || step == 12;
}

// Drives one load frame by frame. When Frame returns, the thread has ended or waits on a step of
// the main thread, so a test can read the manager and the logs between frames without racing it.
// Tests that sleep instead of calling Frame have to poll or stop the thread themselves.
class CLoadRun
{
public:
    CLoadRun()
    {
        // A constructor cannot hold an ASSERT, so a script that fails to run is reported here and
        // the test goes on.
        EXPECT_TRUE(h.Run(kLoadScripts));
        h.Start();
        // Half a second passes per frame; the progress test sets a full second to get round steps.
        h.application.realDelta = 0.5f;
    }

    // One frame as the program runs it: the frame tick turns state 1 into
    // 2, the manager updates, then the thread takes its turn (if it owns the
    // step) before the next frame.
    void Frame()
    {
        if (h.manager->GetLoadingState() == 1)
            h.manager->SetLoadingState(2);
        h.Frame();
        WaitForMainTurn();
        states.push_back(h.manager->GetLoadingState());
    }

    // Polls every millisecond until the thread has ended or the step belongs to the main thread.
    // Below state 2 the step number alone does not count. After five seconds it reports a failure
    // and returns, so a stuck thread fails the test instead of hanging it.
    void WaitForMainTurn()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < limit)
        {
            if (!h.manager->IsLoadingThreadRunning() ||
                (h.manager->GetLoadingState() >= 2 && !IsThreadStep(h.manager->GetLoadingStep())))
                return;
            QNSys::Sleep(1);
        }
        ADD_FAILURE() << "the loading thread did not give its turn back";
    }

    // Frames until the state is 7 or the load is over (at most 40).
    void RunToPrompt()
    {
        // Stops in either case, or when the frames run out, so the caller has to check which one
        // it got.
        for (int32_t i = 0; i < 40 && !h.manager->IsLoadIdle() && h.manager->GetLoadingState() != 7; ++i)
            Frame();
    }

    // Joins the script's call list with spaces, passes it out through the harness log and empties
    // it, so a second call returns just the steps made since the first. It also uses up the
    // harness log: a test that needs other lines from it must take them before calling this.
    std::string Calls()
    {
        std::string out;
        h.Run("local s = \"\"; foreach (c in ::calls) s += (s == \"\" ? \"\" : \" \") + c; ::__menuNote(s); ::calls = [];");
        Log log = h.TakeLog();
        // The note was written last, so it is the last line; whatever the log held before it is
        // dropped.
        return log.empty() ? std::string() : log.back();
    }

    // The states seen after each frame, repeats dropped.
    std::vector<int32_t> StatesPassed() const
    {
        // For example 2, 2, 3, 3, 5 becomes 2, 3, 5. State 1 does not show up, because Frame turns
        // it into 2 first, and states passed within a single frame are not seen either.
        std::vector<int32_t> out;
        for (int32_t s : states)
            if (out.empty() || out.back() != s)
                out.push_back(s);
        return out;
    }

    CMenuHarness h;
    // One entry per Frame call, taken after the thread has given its turn back.
    std::vector<int32_t> states;
};

// One load: the request that starts it, the script table of answers, and the calls and states
// expected up to the prompt.
struct SKindRow
{
    const char* start;
    const char* answers;
    const char* calls;
    std::vector<int32_t> states;
};

TEST(MenuLoadingTest, EachScriptKindCallsItsStepsAndPassesTheStatesToThePrompt)
{
    // An answer of 1 or 2 from the first continuation moves on to the second. 0 differs by kind: a
    // map ends its steps there, while a save asks again, which is why [0, 1] calls Cont twice. The
    // second continuation leads to the third whether it answers 0, 1 or 3.
    const SKindRow rows[] = {
        {"map", "{ Cont = [1], Cont2 = [0] }", "LoadMapInternal Cont Cont2 Cont3 InitTime LoadingIsCompleted",
         {2, 3, 5, 6, 7}},
        {"map", "{ Cont = [2], Cont2 = [1] }", "LoadMapInternal Cont Cont2 Cont3 InitTime LoadingIsCompleted",
         {2, 3, 5, 6, 7}},
        // The map's first continuation answering 0 ends the steps there.
        {"map", "{ Cont = [0], Cont2 = [0] }", "LoadMapInternal Cont InitTime LoadingIsCompleted", {2, 3, 5, 6, 7}},
        // Other answers call the same continuation again.
        {"map", "{ Cont = [7, 7, 1], Cont2 = [0] }",
         "LoadMapInternal Cont Cont Cont Cont2 Cont3 InitTime LoadingIsCompleted", {2, 3, 5, 6, 7}},
        {"save", "{ Cont = [0, 1], Cont2 = [0] }",
         "LoadSaveGameInternal Cont Cont Cont2 Cont3 InitTime LoadingIsCompleted", {2, 3, 5, 6, 7}},
        // Kind 3 passes from the warm-up to the prompt in one frame.
        {"normal save", "{ Cont = [2], Cont2 = [0] }",
         "LoadSaveGameInternal Cont Cont2 Cont3 InitTime LoadingIsCompletedNormalSave", {2, 3, 7}},
        {"restart", "{ Cont = [1], Cont2 = [3] }", "RestartGame true Cont Cont2 Cont3 InitTime LoadingIsCompleted",
         {2, 3, 5, 6, 7}},
    };
    for (const SKindRow& row : rows)
    {
        SCOPED_TRACE(std::string(row.start) + " " + row.answers);
        CLoadRun run;
        // The answers are replaced after the run is built, since its constructor loads the scripts
        // with their default table.
        ASSERT_TRUE(run.h.Run(std::string("::answers = ") + row.answers + ";"));
        const std::string start = row.start;
        if (start == "map")
            run.h.manager->RequestLoadMap();
        else if (start == "save")
            run.h.manager->RequestLoadWorld(true);
        else if (start == "normal save")
            run.h.manager->RequestLoadWorld(false);
        else
            run.h.manager->ShowLoadingScreen();
        // The request itself sets state 1 and the block; no frame has run yet.
        EXPECT_EQ(run.h.manager->GetLoadingState(), 1);
        EXPECT_TRUE(run.h.loadHost.blocked);
        run.RunToPrompt();
        EXPECT_EQ(run.Calls(), row.calls);
        EXPECT_EQ(run.StatesPassed(), row.states);
        // The kind is cleared and the block lifted already at the prompt, although the load does
        // not count as idle until the key comes.
        EXPECT_EQ(run.h.manager->GetLoadingKind(), 0);
        EXPECT_FALSE(run.h.loadHost.blocked);
        EXPECT_EQ(run.h.loadHost.visible["press_any_key_to_skip"], true);

        // The key ends the screen; the next key finds no load.
        run.h.loadHost.TakeLog();
        run.h.manager->OnLoadingKey();
        EXPECT_TRUE(run.h.manager->IsLoadIdle());
        EXPECT_EQ(run.h.manager->GetLoadingState(), 0);
        EXPECT_EQ(run.h.loadHost.TakeLog(), (Log{"fade out 0.2 after 0.0", "sound 0", "loading ended"}));
    }
}

TEST(MenuLoadingTest, TheMapLoadRunsTheWorldHooksAroundTheStepsAndWaitsForStreaming)
{
    CLoadRun run;
    // A backlog that does not shrink keeps the load at step 1 however many frames run.
    run.h.loadHost.backlog = 3;
    run.h.manager->RequestLoadMap();
    for (int32_t i = 0; i < 5; ++i)
        run.Frame();
    // Step 1 holds the first continuation back while textures stream.
    EXPECT_EQ(run.h.manager->GetLoadingStep(), 1);
    EXPECT_EQ(run.Calls(), "LoadMapInternal");
    run.h.loadHost.backlog = 0;
    run.RunToPrompt();
    // Calls emptied the list above, so LoadMapInternal is not in it a second time.
    EXPECT_EQ(run.Calls(), "Cont Cont2 Cont3 InitTime LoadingIsCompleted");
    const Log log = run.h.loadHost.TakeLog();
    const Log expected = {"open screen", "play data\\cs\\loading_1 loop missing", "sound 1",
                          "map state unload", "map state load", "sound 2", "warmup", "warmup physics", "warmup ended",
                          "start press_any_key_to_skip"};
    // Lines that begin with "play" are taken out of both lists, so the comparison covers the order
    // of the other host calls and leaves the background video aside. The map state hooks have to
    // fall between sound 1 and sound 2.
    Log seen;
    for (const std::string& line : log)
        if (line.rfind("play", 0) != 0)
            seen.push_back(line);
    Log wanted;
    for (const std::string& line : expected)
        if (line.rfind("play", 0) != 0)
            wanted.push_back(line);
    EXPECT_EQ(seen, wanted);
}

// A missing continuation would be asked again and again: the load ends
// after saying so, and the screen still reaches its key.
TEST(MenuLoadingTest, AMissingContinuationEndsTheStepsWithAMessage)
{
    CLoadRun run;
    // Only the first continuation is removed, yet the second and third are not called either.
    // InitTime and LoadingIsCompleted still run, so the level is completed as usual.
    ASSERT_TRUE(run.h.Run("delete ::q_World.RestartGameCont;"));
    // Has to exist before the load starts to catch its message.
    CRecordingMessageSink sink;
    run.h.manager->ShowLoadingScreen();
    run.RunToPrompt();
    EXPECT_EQ(run.h.manager->GetLoadingState(), 7);
    EXPECT_EQ(run.Calls(), "RestartGame true InitTime LoadingIsCompleted");
    EXPECT_EQ(sink.lines, (Log{"Load: the script step RestartGameCont is missing; the load ends without it."}));
}

TEST(MenuLoadingTest, ASecondStartDuringALoadIsIgnored)
{
    CLoadRun run;
    run.h.manager->RequestLoadMap();
    run.h.manager->RequestLoadWorld(true);
    run.h.manager->LoadingStart(true);
    // The map load asked for first stays the current one: a single screen tree was built, and the
    // counters, indexed by kind, show no load for the second request.
    EXPECT_EQ(run.h.manager->GetLoadingKind(), 1);
    EXPECT_EQ(run.h.loadHost.trees, 1);
    EXPECT_EQ(run.h.manager->GetLoadsByKind()[1], 1);
    EXPECT_EQ(run.h.manager->GetLoadsByKind()[2], 0);
}

// The two mended ends: without the screen file, and without the prompt.
TEST(MenuLoadingTest, ALoadWithoutTheScreenOrThePromptStillReachesTheKey)
{
    // The first pass has no screen tree at all, the second has the tree without its prompt. Both
    // must reach state 7, so the key works even though no prompt can be seen.
    for (const bool tree : {false, true})
    {
        SCOPED_TRACE(tree ? "no prompt" : "no tree");
        CLoadRun run;
        run.h.loadHost.withTree = tree;
        run.h.loadHost.missing = {"press_any_key_to_skip"};
        run.h.manager->RequestLoadMap();
        run.RunToPrompt();
        EXPECT_EQ(run.h.manager->GetLoadingState(), 7);
        EXPECT_EQ(run.Calls(), "LoadMapInternal Cont Cont2 Cont3 InitTime LoadingIsCompleted");
        run.h.manager->OnLoadingKey();
        EXPECT_TRUE(run.h.manager->IsLoadIdle());
    }
}

TEST(MenuLoadingTest, APromptShownAlreadyStillGetsOneCompletionAndTheKey)
{
    CLoadRun run;
    run.h.manager->RequestLoadMap();
    // Stops one state short of the prompt, so that the prompt can be made visible before the
    // manager gets to start it.
    for (int32_t i = 0; i < 40 && run.h.manager->GetLoadingState() != 6; ++i)
        run.Frame();
    ASSERT_EQ(run.h.manager->GetLoadingState(), 6);
    run.h.loadHost.visible["press_any_key_to_skip"] = true;
    run.h.loadHost.TakeLog();
    // More frames than the step to state 7 needs, so a completion repeated on every frame would
    // show up in the calls.
    for (int32_t i = 0; i < 3; ++i)
        run.Frame();
    EXPECT_EQ(run.h.manager->GetLoadingState(), 7);
    EXPECT_EQ(run.Calls(), "LoadMapInternal Cont Cont2 Cont3 InitTime LoadingIsCompleted") << "completed once";
    const Log log = run.h.loadHost.TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "start press_any_key_to_skip"), 0) << "shown already";
    run.h.manager->OnLoadingKey();
    EXPECT_TRUE(run.h.manager->IsLoadIdle());
}

struct SEndingRow
{
    const char* name;
    bool benchmark;
    int32_t autoStart;
    const char* calls;
};

TEST(MenuLoadingTest, BenchmarkAndAutomaticStartEndTheScreenWithoutAKey)
{
    // Both end the screen by themselves, but the benchmark leaves out LoadingIsCompleted while the
    // automatic start still calls it.
    const SEndingRow rows[] = {
        {"benchmark", true, 0, "LoadMapInternal Cont Cont2 Cont3 InitTime"},
        {"auto start", false, 1, "LoadMapInternal Cont Cont2 Cont3 InitTime LoadingIsCompleted"},
    };
    for (const SEndingRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        CLoadRun run;
        if (row.benchmark)
            run.h.manager->SetBenchmark();
        d_auto_start_level.SetInt(row.autoStart);
        run.h.manager->RequestLoadMap();
        run.RunToPrompt();
        // The variable is global, so it goes back to 0 right after the load; otherwise later tests
        // would end their screens without a prompt.
        d_auto_start_level.SetInt(0);
        EXPECT_TRUE(run.h.manager->IsLoadIdle());
        EXPECT_EQ(run.Calls(), row.calls);
    }
}

TEST(MenuLoadingTest, TheStartUpScreenCountsSavesAndEndsOnLoadingStopNotOnAKey)
{
    // LoadingStop may come before or after the thread has ended. An early stop is remembered and
    // ends the screen once the thread is done; without one the screen stays at state 7 and ignores
    // the key.
    for (const bool stopFirst : {true, false})
    {
        SCOPED_TRACE(stopFirst ? "stop before the thread ends" : "stop after");
        CLoadRun run;
        run.h.manager->LoadingStart(false);
        if (stopFirst)
            run.h.manager->LoadingStop();
        run.Frame();
        run.Frame();
        if (!stopFirst)
        {
            EXPECT_EQ(run.h.manager->GetLoadingState(), 7);
            run.h.manager->OnLoadingKey();
            EXPECT_FALSE(run.h.manager->IsLoadIdle());
            // The stop takes effect in the next frame, which is why one more has to run before the
            // load is idle.
            run.h.manager->LoadingStop();
            run.Frame();
        }
        EXPECT_TRUE(run.h.manager->IsLoadIdle());
        const Log log = run.h.loadHost.TakeLog();
        EXPECT_NE(std::find(log.begin(), log.end(), "count saves"), log.end());
        // In both orders the main menu is pushed last, after the rest of the start-up work.
        EXPECT_EQ(log.back(), "push main menu");
        // No background video for the start-up screen.
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("play", 0) == 0; }),
                  0);
    }
}

TEST(MenuLoadingTest, AMapStateChangeSwapsTheLayersWithoutAScreen)
{
    struct SRow
    {
        bool unloaded;
        bool loaded;
        const char* host;
    };
    // The host calls are the same in every row: neither flag stops the change, repeats a step or
    // leaves the sound switched.
    const SRow rows[] = {
        {true, true, "sound 4|unload layers|load layers|sound 0"},
        {false, false, "sound 4|unload layers|load layers|sound 0"},
        {true, false, "sound 4|unload layers|load layers|sound 0"},
    };
    for (const SRow& row : rows)
    {
        CLoadRun run;
        run.h.loadHost.layersUnloaded = row.unloaded;
        run.h.loadHost.layersLoaded = row.loaded;
        // The 4 given here comes back twice, in the host's "sound 4" and in the script call
        // "TrySave 4".
        run.h.manager->ChangeMapStateLoading(true, 4);
        EXPECT_EQ(run.h.manager->GetMapStatePhase(), 1);
        for (int32_t i = 0; i < 20 && !run.h.manager->IsLoadIdle(); ++i)
            run.Frame();
        EXPECT_TRUE(run.h.manager->IsLoadIdle());
        std::string host;
        for (const std::string& line : run.h.loadHost.TakeLog())
            host += (host.empty() ? "" : "|") + line;
        EXPECT_EQ(host, row.host);
        EXPECT_EQ(run.Calls(), "TrySave 4");
        // The script's refusal to save (it returns false) does not hold the change back, and no
        // block is left behind.
        EXPECT_FALSE(run.h.loadHost.blocked);
    }
}

TEST(MenuLoadingTest, ACancelledInstallationWaitReturnsToTheMainMenu)
{
    struct SCase
    {
        bool area;
        const char* calls;
        bool queuesCleared;
    };
    // Without a level the world is set up anew, its queued level updates
    // dropped before it initialises.
    for (const SCase& row : {SCase{true, "", false}, SCase{false, "StopGame Release Initialize", true}})
    {
        SCOPED_TRACE(row.calls);
        CLoadRun run;
        // With the level gone, the three world functions note their names, so the calls also prove
        // their order: StopGame, Release, Initialize.
        if (!row.area)
            EXPECT_TRUE(run.h.Run(R"(
                ::q_World.qm_Area = null;
                ::q_World.StopGame <- function() { ::calls.append("StopGame"); };
                ::q_World.Release <- function() { ::calls.append("Release"); };
                ::q_World.Initialize <- function() { ::calls.append("Initialize"); };)"));
        run.h.loadHost.installed = false;
        run.h.manager->SetLoadingLevelName(String("sample"));
        EXPECT_TRUE(run.h.manager->IsWaitingForInstallation());
        run.h.manager->RequestLoadMap();
        // Gives the thread time to enter its wait for the installation before the cancel key goes
        // down.
        QNSys::Sleep(60);
        run.h.loadHost.cancelDown = true;
        // No frame runs here, so the switch to kind 7 is made by the thread; it gets up to 200
        // times 5 ms, about a second.
        for (int32_t i = 0; i < 200 && run.h.manager->GetLoadingKind() != 7; ++i)
            QNSys::Sleep(5);
        EXPECT_EQ(run.h.manager->GetLoadingKind(), 7);
        // Both logs are emptied, so what is checked below comes from the single frame that
        // follows.
        run.h.TakeLog();
        run.h.loadHost.TakeLog();
        run.Frame();
        EXPECT_TRUE(run.h.manager->IsLoadIdle());
        EXPECT_EQ(run.h.manager->GetLoadingKind(), 0);
        // Taken before Calls is used below, which would empty this log.
        const Log log = run.h.TakeLog();
        EXPECT_NE(std::find(log.begin(), log.end(), "Push main 1"), log.end()) << ::testing::PrintToString(log);
        const Log host = run.h.loadHost.TakeLog();
        EXPECT_EQ(std::find(host.begin(), host.end(), "clear level queues") != host.end(), row.queuesCleared);
        EXPECT_EQ(run.Calls(), row.calls);
    }
}

TEST(MenuLoadingTest, WithTheStreamingLockOffQueuedRequestsHoldNoFinishBack)
{
    CLoadRun run;
    s_load_streaming_lock.SetInt(0);
    // The requests stay queued for the whole test. With the lock on, such a queue keeps the load
    // in state 2, as the progress test shows.
    run.h.loadHost.queue1 = 4;
    run.h.manager->RequestLoadMap();
    for (int32_t i = 0; i < 20 && run.h.manager->IsLoadingThreadRunning(); ++i)
        run.Frame();
    run.RunToPrompt();
    // The state is kept in a local so that the global lock can be switched on again before the
    // check.
    const int32_t state = run.h.manager->GetLoadingState();
    s_load_streaming_lock.SetInt(1);
    EXPECT_EQ(state, 7) << "the finished load came to its prompt";
}

TEST(MenuLoadingTest, ProgressEasesTowardsItsTargetAndFollowsTheStreamingTail)
{
    CLoadRun run;
    run.h.application.realDelta = 1.0f;
    // Holds the load at its first main thread step, so only the LoadingTick calls below move the
    // target.
    run.h.loadHost.backlog = 1;
    run.h.manager->RequestLoadMap();
    run.Frame();
    // Target 0.01: one second at 0.015 a second stops at the target.
    EXPECT_FLOAT_EQ(run.h.manager->GetLoadingProgress(), 0.01f);
    // Sets the progress to 0.2 at once and gives 0.6 as the value to ease towards.
    run.h.manager->LoadingTick(0.2f, 0.6f);
    run.Frame();
    // Short of half the stretch: 0.2 + 0.015.
    EXPECT_NEAR(run.h.manager->GetLoadingProgress(), 0.215f, 1e-5f);
    // A tick below the progress leaves it (and starts a new stretch there).
    run.h.manager->LoadingTick(0.1f, 0.3f);
    run.Frame();
    EXPECT_NEAR(run.h.manager->GetLoadingProgress(), 0.23f, 1e-5f);
    // The marker shows the progress on the bar's three quarters.
    EXPECT_NEAR(run.h.loadHost.progress, 0.23f * 0.74f + 0.01f, 1e-5f);

    // The thread done with 4 of at most 4 requests queued: 0.75; 2 left: 0.85.
    run.h.loadHost.backlog = 0;
    // Raised while the thread still runs, so the full queue of 4 is there when it ends. Halving
    // the queue then moves the bar from 0.75 to 0.85.
    run.h.loadHost.queue1 = 4;
    for (int32_t i = 0; i < 20 && run.h.manager->IsLoadingThreadRunning(); ++i)
        run.Frame();
    run.Frame();
    EXPECT_NEAR(run.h.manager->GetLoadingProgress(), 0.75f, 1e-5f);
    run.h.loadHost.queue1 = 2;
    run.Frame();
    EXPECT_NEAR(run.h.manager->GetLoadingProgress(), 0.85f, 1e-5f);
    // While requests are still queued the state stays at 2, even with the thread finished;
    // emptying the queue below lets the load go on to its prompt.
    EXPECT_EQ(run.h.manager->GetLoadingState(), 2);
    run.h.loadHost.queue1 = 0;
    run.RunToPrompt();
    EXPECT_EQ(run.h.manager->GetLoadingState(), 7);
}

TEST(MenuLoadingTest, WithoutTheThreadOnlyLoadingTickRedrawsTheScreen)
{
    CLoadRun run;
    // Needed only around the request: the load begun without the thread stays without it after the
    // variable is back at 0.
    s_disable_loading_thread.SetInt(1);
    run.h.manager->RequestLoadMap();
    s_disable_loading_thread.SetInt(0);
    EXPECT_TRUE(run.h.manager->IsLoadIdle());
    EXPECT_FALSE(run.h.manager->IsLoadingThreadRunning());
    // The request itself draws and submits the screen once, so there is a picture before the first
    // tick.
    EXPECT_EQ(run.h.loadHost.draws, 1);
    EXPECT_EQ(run.h.loadHost.submits, 1);
    EXPECT_TRUE(run.h.loadHost.visible["bg_picture"]);
    // This tick follows the request at once and still draws, so the request's own draw does not
    // start the 0.03 s pause; the tick's draw does.
    run.h.manager->LoadingTick(0.0f, -1.0f);
    EXPECT_EQ(run.h.loadHost.draws, 2);
    EXPECT_FLOAT_EQ(run.h.loadHost.progress, 0.01f);
    // Within 0.03 s nothing is drawn again.
    run.h.manager->LoadingTick(0.5f, -1.0f);
    EXPECT_EQ(run.h.loadHost.draws, 2);
    // 35 ms is just over the pause of 30 ms, so the next tick draws again.
    QNSys::Sleep(35);
    run.h.manager->LoadingTick(0.5f, -1.0f);
    EXPECT_EQ(run.h.loadHost.draws, 3);
    // Without the thread the marker gets the tick's value as it is, 0.5 here, not scaled by 0.74
    // as in the threaded load; a value of 0.0 was shown as 0.01.
    EXPECT_FLOAT_EQ(run.h.loadHost.progress, 0.5f);
}

TEST(MenuLoadingTest, ALoadWithoutTheThreadLeavesNoKindBehind)
{
    // Without the thread the scripts load on their own: the manager runs
    // nothing, so the next load (a restart, or a map once the thread is
    // back) is not taken for one still running.
    CLoadRun run;
    // Stays off through the tick and the frame, which must not leave a kind or a state behind; it
    // goes back to 0 before the second request, which has to get a thread.
    s_disable_loading_thread.SetInt(1);
    run.h.manager->RequestLoadMap();
    run.h.manager->LoadingTick(1.0f, -1.0f);
    run.Frame();
    s_disable_loading_thread.SetInt(0);
    EXPECT_TRUE(run.h.manager->IsLoadIdle());
    EXPECT_EQ(run.h.manager->GetLoadingState(), 0);
    run.h.manager->RequestLoadMap();
    EXPECT_FALSE(run.h.manager->IsLoadIdle());
    EXPECT_TRUE(run.h.manager->IsLoadingThreadRunning());
    run.RunToPrompt();
    EXPECT_EQ(run.h.manager->GetLoadingState(), 7);
}

TEST(MenuLoadingTest, TheBackgroundIsTheNamedVideoARandomOneOrThePicture)
{
    struct SRow
    {
        const char* named;
        bool randomExists;
        int32_t mode;
        bool picture;
    };
    // The mode tells what was chosen: 1 for the named video, 2 for a random one, 0 for the
    // picture. The host knows just "intro", so the last row finds neither a named nor a random
    // video and falls back to the picture.
    const SRow rows[] = {
        {"intro", false, 1, false},
        {"", true, 2, false},
        {"missing", false, 0, true},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.named);
        CLoadRun run;
        run.h.loadHost.videos = {"intro"};
        run.h.loadHost.randomVideos = row.randomExists;
        run.h.manager->SetLoadingVideo(String(row.named));
        run.h.manager->RequestLoadMap();
        // The background is chosen inside the request, so no frame is needed before the check.
        EXPECT_EQ(run.h.manager->GetBackgroundMode(), row.mode);
        EXPECT_EQ(run.h.loadHost.visible["bg_picture"], row.picture);
    }
}

TEST(MenuLoadingTest, NoPadRewritesThePromptAndTheNextLoadBuildsAFreshTree)
{
    CLoadRun run;
    run.h.manager->RequestLoadMap();
    // Sent after the request, when the screen's tree exists and its prompt can be given the other
    // text.
    run.h.events.Post(String("no_pad_connected"), nullptr);
    run.h.events.Dispatch();
    const Log log = run.h.loadHost.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "text press_any_key_to_skip"), log.end());
    run.RunToPrompt();
    run.h.manager->OnLoadingKey();
    run.h.manager->RequestLoadMap();
    // The key ended the first load, so the second request is accepted and builds its own tree; a
    // request during a load would leave the count at 1.
    EXPECT_EQ(run.h.loadHost.trees, 2);
}

TEST(MenuLoadingTest, StoppingTheThreadEndsItInEveryWaitAndDuringASlowStep)
{
    struct SRow
    {
        const char* name;
        bool saving;
        bool installWait;
        int32_t backlog;
        const char* slowStep;
    };
    // Each row stops the thread at another place: a save in progress, an installation not
    // finished, the state still at 1, a backlog that holds the main thread's step, and a script
    // loop of two million rounds.
    const SRow rows[] = {
        {"waiting for the save", true, false, 0, ""},
        {"installation wait", false, true, 0, ""},
        {"waiting for state 2", false, false, 0, ""},
        {"main thread's step", false, false, 5, ""},
        {"slow script step", false, false, 0, "function LoadMapInternal() { for (local i = 0; i < 2000000; i++) {} }"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        CLoadRun run;
        if (*row.slowStep)
        {
            // Replaces the function the run's constructor defined, so it has to come after it and
            // before the request.
            ASSERT_TRUE(run.h.Run(row.slowStep));
        }
        run.h.saves.saving = row.saving;
        run.h.loadHost.installed = !row.installWait;
        run.h.manager->SetLoadingLevelName(String("sample"));
        run.h.loadHost.backlog = row.backlog;
        run.h.manager->RequestLoadMap();
        // No frame runs in this test, so state 2 is set by hand to let the thread pass its wait
        // for it; the row about that wait leaves the state as it is.
        if (std::string(row.name) != "waiting for state 2")
            run.h.manager->SetLoadingState(2);
        // Time for the thread to reach the place the row is about before it is told to stop.
        QNSys::Sleep(20);
        const auto begin = std::chrono::steady_clock::now();
        run.h.manager->StopLoadingThread();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        // The thread must have ended by itself: a quick return that merely gave up on it would
        // show here as an abandoned thread.
        EXPECT_FALSE(run.h.manager->HasAbandonedLoadingThread());
        EXPECT_FALSE(run.h.manager->IsLoadingThreadRunning());
        EXPECT_EQ(run.h.manager->GetLoadingState(), 0);
        run.h.saves.saving = false;
    }
}

// The first navigation key on a page turns the UI's highlight on (the
// window's part, tests/ui); the menus' focus then pulses, so that key shows
// where the focus is. The end of a load or of a cutscene turns it off.
TEST(MenuLoadingTest, TheFocusPulsesWithTheUIHighlightUntilALoadOrACutsceneEnds)
{
    for (const bool load : {true, false})
    {
        SCOPED_TRACE(load ? "load" : "cutscene");
        CLoadRun run;
        CMenuHarness& h = run.h;
        // Reads the colour from the skin each time it is called, because the pulse shows as a
        // change of the skin's PrimaryFocus colour.
        const auto primaryFocus = [&h] { return h.manager->GetSkin()->GetColor(String("PrimaryFocus")); };
        // At this engine time the pulse is at its brightest (white).
        h.application.engineTime = 3.14159265f / 20.0f;
        h.Frame();
        // The colour with the highlight off, kept for comparison: the pulse has to differ from it,
        // and the end of the load or cutscene has to bring it back.
        const uint32_t still = primaryFocus();
        h.forms->SetKeyboardHighlight(true);
        // The highlight is set on the forms, and the manager reports the same one.
        EXPECT_TRUE(h.manager->GetPadHighlight());
        h.Frame();
        EXPECT_NE(primaryFocus(), still);
        if (load)
        {
            h.manager->RequestLoadMap();
            run.RunToPrompt();
            h.manager->OnLoadingKey();
            ASSERT_TRUE(h.manager->IsLoadIdle());
        }
        else
        {
            ASSERT_TRUE(h.manager->PlayVideo(String("intro"), -1.0f, false, false, false, false, -1, false, 0, 0.0f));
            h.manager->OnCutsceneEnded();
        }
        EXPECT_FALSE(h.forms->GetKeyboardHighlight());
        // The colour is worked out during a frame, so one has to run after the highlight went off
        // before it is back at its resting value.
        h.Frame();
        EXPECT_EQ(primaryFocus(), still);
    }
}

} // namespace
