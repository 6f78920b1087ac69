// Start-up, quit, shutdown and restart of the application object against
// recording fakes of every neighbouring service.
#include "ServiceFakes.h"

#include "app/EventManager.h"

#include <gtest/gtest.h>

namespace
{

using Calls = std::vector<std::string>;

// The per-turn calls of the start-up loading screen; how many turns run
// depends on how fast the Init thread is.
const Calls LoadingTurnCalls = {
    "resources.ReleaseTexture", "animatix.SetChildVisible progress_all 1", "animatix.SetCanvas",
    "animatix.AdvanceObject",   "menus.SetLoadingProgress",                "animatix.DrawObject",
    "renderer.SubmitFrame",     "levels.Update",
};

} // namespace

// Wires one application object to recording fakes and to two clocks that the test moves by hand. A
// test sets fake variables, starts the object and runs frames; it then compares the recorded calls
// or the start-up state. Nothing advances by itself, so timed steps depend only on the frames a
// test asks for.
class SystemLifecycle : public testing::Test
{
protected:
    // The event manager reads eventTime through the lambda at each query, so changing the member
    // is enough to move event time. Both the services and the event manager must be set before
    // Start.
    SystemLifecycle()
        : events([this] { return eventTime; })
        , system(&counter)
    {
        system.SetServices(fakes.Record());
        system.SetEventManager(&events);
    }

    // The text is copied into the fixture because InitEntry takes a bare pointer; the copy keeps
    // it valid through the later frames of the test.
    void StartWith(const char* commandLine)
    {
        m_commandLine = commandLine;
        system.InitEntry(nullptr, m_commandLine.c_str());
        system.Start();
    }

    // Runs frames, advancing real time by a frame each.
    void Frames(int count)
    {
        // Both clocks move before the Tick, so the frame already sees its new time. Ten frames
        // make 0.16 s, enough for a 0.1 s wait but not for the 0.5 s one.
        for (int i = 0; i < count; ++i)
        {
            counter.Advance(0.016);
            eventTime += 0.016f;
            system.Tick();
        }
    }

    // Frames until the start-up state is reached; false after 200 frames.
    bool FramesUntilState(int32_t state)
    {
        // The state is checked before each Tick, so a state already reached costs no frame and the
        // loop stops right after the frame that reaches it. Steps of 0.1 s give up to 20 s of
        // simulated time. The match is exact: a state passed within a single Tick would not be
        // noticed.
        for (int i = 0; i < 200 && system.GetStartupState() != state; ++i)
        {
            counter.Advance(0.1);
            eventTime += 0.1f;
            system.Tick();
        }
        return system.GetStartupState() == state;
    }

    // The order of these members matters. The system holds pointers to the counter and the event
    // manager, and so comes after them: it is built last of these and destroyed before them.
    ManualCounter counter;
    FakeServices fakes;
    float eventTime = 0.0f;
    CEventManager events;
    CSystem system;

private:
    std::string m_commandLine;
};

TEST_F(SystemLifecycle, InitStartsPhysicsJobsAndTheArchiveReader)
{
    // Init is called without Start here, so the whole log is just these three calls.
    system.Init();
    EXPECT_EQ(fakes.log.All(), (Calls{"physics.Init", "jobs.StartThreads", "files.StartArchiveReader"}));
}

TEST_F(SystemLifecycle, StartCallsTheServicesInOrder)
{
    // Selects the documents folder as the user root, which is why the expected screenshot
    // directory lies under Documents.
    fakes.console.ints["s_use_my_documents"] = 1;
    StartWith("");
    EXPECT_EQ(system.GetStartupState(), 1);

    Calls expected = {"files.BuildFileList", "scripts.Start", "scene.RegisterBuiltInTypes",
                      "files.CreateDirectories /home/u/Documents\\Corvane\\screenshots"};
    // One change callback is expected for each of these variables, in this order, between creating
    // the directories and registering the keys.
    for (const char* name : {"r_anisotropy", "r_gamma", "r_restrict_viewport", "d_physics_collisions",
                             "r_shadows_quality", "r_fullscreen_modes", "r_aa_quality", "pp_quality",
                             "r_particle_quality", "r_texture_quality", "g_remains_quality", "g_physics_quality",
                             "r_foliage_quality", "s_sound_forcestereo", "s_recorder_enable"})
        expected.push_back(std::string("options.AddChangeCallback ") + name);
    // The order carries dependencies: the caches are loaded before the window is created, and the
    // line, font, flare and particle set-up follows the window. The loading screen begins only
    // after the intro movie has been started.
    const Calls rest = {
        "input.RegisterKeysAndActions",
        "mouse.RegisterRawInput",
        "pad.Init",
        "saves.Start",
        "console.Init",
        "files.BuildFileIndex",
        "resources.LoadShaderCache",
        "renderer.LoadThumbnailCache",
        "resources.LoadMaterialCache",
        "renderer.CreateWindow",
        "resources.CreateSkinProfiles",
        "ui.UpdateDefaultCursor",
        "drawing.InitLineRender",
        "resources.InitFonts",
        "drawing.InitFlareBuffers",
        "drawing.InitLightningBuffers",
        "drawing.InitParticleLights",
        "drawing.InitParticleRenderer",
        "renderer.InitDecalShaders",
        "scene.InitFoliageRenderer",
        "console.LoadResources",
        "animatix.InitRenderer",
        "animatix.UpdateAspect",
        "sound.Create",
        "sound.SetPauseState 2",
        "sound.LoadSoundBank data/sound/movies.fev",
        "video.Init",
        "video.CreateInstance system",
        "video.PlayMovie 3 data\\cs\\intro.lst",
        "resources.GetTexture bar",
        "resources.GetTexture back",
        "animatix.StartAnimation hud\\loading_menu.aix",
        "animatix.SetChildVisible progress_all 0",
        "resources.StartResourceSet",
        "resources.ClearFonts",
        "resources.ReloadFonts",
        "sound.SetGameMode 0",
        "scripts.SetPaused 0",
        "renderer.RestoreFromPauseLook",
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    // The true picks the calls made outside the Init thread; the next test passes false for the
    // thread's own. Loading-turn calls are filtered out because their number varies from run to
    // run, which leaves a list that can be compared exactly.
    EXPECT_EQ(fakes.log.Calls(true, LoadingTurnCalls), expected);

    // Both loading-screen textures are given back before the fonts reload.
    int released = 0;
    // ReleaseTexture is among the filtered calls, so it needs this separate count over the full
    // log. Counting ends at ClearFonts, so a release after the font reload would not be accepted.
    // The two expected are the "bar" and "back" textures.
    for (const std::string& call : fakes.log.All())
    {
        if (call == "resources.ReleaseTexture")
            ++released;
        if (call == "resources.ClearFonts")
            break;
    }
    EXPECT_EQ(released, 2);
    EXPECT_EQ(system.GetPauseFlags(), 0u) << "the full stop of start-up is lifted";
    EXPECT_FALSE(system.AreEventsBlocked());
    // Start fills the first 0.8 of the progress. The last 0.2 belongs to streaming and is gained
    // during the frames.
    EXPECT_FLOAT_EQ(system.GetStartupProgress(), 0.8f);
}

TEST_F(SystemLifecycle, TheInitThreadBuildsTheGameInOrder)
{
    fakes.console.ints["ui_enabled"] = 1;
    StartWith("");
    const Calls expected = {
        "sound.ForcedTick",     "world.Create",          "sound.ForcedTick",   "scripts.RunStartFile",
        "saves.LoadProfiles",   "saves.ApplyPlatformLanguage", "options.LoadOptions", "scene.LoadLensFlares",
        "scene.InitSectorGraphs", "scene.InitFoliage",    "world.CreateCamera", "sound.ForcedTick",
        "ui.Init",              "ui.SetEnabled",         "menus.Initialize 0", "input.BuildControlsList",
        "options.CheckPlayerSword",
    };
    // No filter is needed on this side, since the loading-screen turns are not drawn by the Init
    // thread. The exact comparison also fails on an extra call, not just on a wrong order.
    EXPECT_EQ(fakes.log.Calls(false), expected);
}

TEST_F(SystemLifecycle, TheInitThreadReadsLevelsAndLanguages)
{
    // The database names cover the parsing cases: mixed case, a doubled "database_" prefix, and
    // English not listed first. The codes come out in upper case with EN moved to the front and
    // the others in file order, so fr, en, De, it gives EN, FR, DE, IT.
    fakes.scripts.levels = {"intro", "harbour"};
    fakes.files.databases = {"database_fr.uni", "database_en.uni", "Database_De.uni", "database_database_it.uni"};
    StartWith("");
    // An assertion rather than an expectation, so that the first level is not read from an empty
    // list.
    ASSERT_EQ(system.GetLevels().Count(), 2u);
    EXPECT_STREQ(system.GetFirstLevel().GetText(), "intro");
    std::vector<std::string> languages;
    for (const String& code : system.GetLanguages())
        languages.push_back(code.GetText());
    EXPECT_EQ(languages, (std::vector<std::string>{"EN", "FR", "DE", "IT"}));
}

TEST_F(SystemLifecycle, SafeModeSetsItsVariablesAndSkipsTheLightingDevices)
{
    // The lighting variable is switched on, so the missing lighting.Init below can only come from
    // -safe. The next test sets the same variable without the switch and does see the call.
    fakes.console.ints["d_enable_alienfx"] = 1;
    StartWith("-safe");
    EXPECT_TRUE(system.IsSafeMode());
    EXPECT_FALSE(fakes.log.Has("lighting.Init"));
    EXPECT_EQ(fakes.console.ints["r_win_width"], 1024);
    EXPECT_EQ(fakes.console.ints["r_fullscreen_monitor"], -1);
    EXPECT_TRUE(fakes.log.Has("console.SetVarString r_fullscreen_modes 1024x768"));
    EXPECT_FLOAT_EQ(fakes.console.floats["r_fov"], 65.0f);
    // The safe values have to be in place before the graphics steps begin. The shader cache is
    // loaded before the window is created, so the window is made with the safe settings too.
    EXPECT_LT(fakes.log.IndexOf("console.SetVarInt r_fullscreen 0"), fakes.log.IndexOf("resources.LoadShaderCache"));
}

TEST_F(SystemLifecycle, UnusableLightingDevicesAreReleasedAgain)
{
    // Shutdown also logs lighting.Release, but it is not called in this test, so the release seen
    // here belongs to start-up itself.
    fakes.console.ints["d_enable_alienfx"] = 1;
    StartWith("");
    EXPECT_TRUE(fakes.log.Has("lighting.Init"));
    EXPECT_TRUE(fakes.log.Has("lighting.Release"));
}

// The documents folder becomes the user root only if the variable asks for it and the folder is
// found; with either one missing, the root is "local".
TEST_F(SystemLifecycle, UserFolders)
{
    struct SRow
    {
        int useDocuments;
        bool documentsFound;
        const char* root;
    };
    const SRow rows[] = {
        {1, true, "/home/u/Documents\\Corvane"},
        {0, true, "local"},
        {1, false, "local"},
    };
    for (const SRow& row : rows)
    {
        // These locals hide the fixture's members of the same name, so every row starts with an
        // empty log and a system that has not been started. Only the fixture's counter is shared.
        // Start is also shown to work without an event manager or a call to InitEntry.
        FakeServices fakes;
        fakes.console.ints["s_use_my_documents"] = row.useDocuments;
        fakes.files.documents = row.documentsFound;
        CSystem system(&counter);
        system.SetServices(fakes.Record());
        system.Start();
        EXPECT_STREQ(system.GetUserRootFolder().GetText(), row.root);
        // The cache stays under "local" in every row, even when the user root is the documents
        // folder; only the screenshots follow the root.
        EXPECT_STREQ(system.GetCacheFolder().GetText(), "local\\cache");
        EXPECT_EQ(std::string(system.GetScreenshotFolder().GetText()), std::string(row.root) + "\\screenshots");
    }
}

TEST(SystemCommandLine, SwitchesAreSubstringsOfTheWholeLine)
{
    struct SRow
    {
        const char* line;
        bool safe;
        const char* autoexec;
        bool benchmark;
    };
    // Matching is case-sensitive and ignores word borders: "-safety" contains "-safe" and counts,
    // "-Safe" does not. The benchmark switch needs no dash, so "/benchmark" works. The autoexec
    // name runs from the colon to the next space or the end of the line; with nothing after the
    // colon it is empty and does not fall back to autoexec.cfg.
    const SRow rows[] = {
        {"", false, "autoexec.cfg", false},
        {"-autoexec:my.cfg", false, "my.cfg", false},
        {"-autoexec:my.cfg -safe", true, "my.cfg", false},
        {"-x -autoexec:", false, "", false},
        {"-safety", true, "autoexec.cfg", false},
        {"-Safe", false, "autoexec.cfg", false},
        {"/benchmark", false, "autoexec.cfg", true},
        {"x-benchmarks", false, "autoexec.cfg", true},
        {"-benchmark -autoexec:b.cfg -safe", true, "b.cfg", true},
    };
    for (const SRow& row : rows)
    {
        // A new object for each row, so that a switch found in one line cannot carry over to the
        // next.
        CSystem system;
        system.ParseCommandLine(row.line);
        EXPECT_EQ(system.IsSafeMode(), row.safe) << row.line;
        EXPECT_STREQ(system.GetAutoexecFile().GetText(), row.autoexec) << row.line;
        EXPECT_EQ(system.IsBenchmark(), row.benchmark) << row.line;
    }
}

TEST_F(SystemLifecycle, StatesWalkToTheMainMenuOnAKey)
{
    StartWith("");
    // With nothing to wait for, a single frame carries the start-up from state 1 to state 3.
    Frames(1);
    EXPECT_EQ(system.GetStartupState(), 3) << "textures loaded, nothing streaming, scripts ready";
    // Five frames add only 0.08 s, well short of the 0.5 s delay.
    Frames(5);
    EXPECT_EQ(system.GetStartupState(), 3) << "the finalising event waits 0.5 s";
    ASSERT_TRUE(FramesUntilState(4));
    EXPECT_TRUE(fakes.log.Has("animatix.ForceStartChild press_any_key_to_start"));
    Frames(10);
    EXPECT_EQ(system.GetStartupState(), 4) << "waits for a key";
    EXPECT_FALSE(fakes.log.Has("menus.StartMainMenu"));

    // Clearing the log limits the order checks below to what the key press sets off.
    fakes.log.Clear();
    system.RequestStart();
    Frames(4);
    EXPECT_EQ(system.GetStartupState(), 5);
    const Calls calls = fakes.log.All();
    const int started = fakes.log.IndexOf("menus.StartMainMenu");
    const int menu = fakes.log.IndexOf("menus.ShowMenu main");
    const int autoexec = fakes.log.IndexOf("console.ExecFile autoexec.cfg");
    // A call that is not in the log gives a negative index, so this must hold before the index is
    // used as a reference point for the order.
    ASSERT_GE(started, 0);
    EXPECT_LT(fakes.log.IndexOf("sound.SetPauseState 0"), started);
    // The loading screen stays up until the main menu is about to start; once it is stopped, its
    // id goes back to -1.
    EXPECT_LT(fakes.log.IndexOf("animatix.StopAnimation 7"), started);
    EXPECT_LT(started, menu);
    EXPECT_LT(menu, autoexec) << "the main menu opens before the autoexec file runs";
    EXPECT_EQ(system.GetLoadingScreenId(), -1);

    // More frames in state 5, without clearing the log, show that the autoexec file runs once on
    // entering the menu and not again on each frame.
    Frames(5);
    int autoexecRuns = 0;
    for (const std::string& call : fakes.log.All())
        autoexecRuns += call == "console.ExecFile autoexec.cfg";
    EXPECT_EQ(autoexecRuns, 1);
}

TEST_F(SystemLifecycle, AutoStartVariablePassesThePressAnyKeyScreen)
{
    // No RequestStart follows, so the variable alone gets past state 4. Other tests use it the
    // same way to reach the main menu.
    fakes.console.ints["d_auto_start_menu"] = 1;
    StartWith("");
    EXPECT_TRUE(FramesUntilState(5));
}

TEST_F(SystemLifecycle, WaitsForStreamingAndTheScripts)
{
    // The streaming counters hold back start-up only while this lock is on. Here both conditions
    // for leaving state 2 are unmet at first: four requests are pending and the scripts are not
    // ready.
    fakes.console.ints["s_load_streaming_lock"] = 1;
    fakes.renderer.counters[0] = 4;
    fakes.menus.initReady = false;
    StartWith("");
    Frames(3);
    EXPECT_EQ(system.GetStartupState(), 2);
    fakes.renderer.counters[0] = 1;
    Frames(1);
    // Four requests were pending and one is left, so three quarters of the streaming share are
    // done: 0.8 + 0.2 * 0.75 = 0.95.
    EXPECT_NEAR(system.GetStartupProgress(), 0.8f + 0.2f * 0.75f, 1e-5f);
    // Streaming is finished now, but that alone is not enough: state 2 also waits for the scripts.
    fakes.renderer.counters[0] = 0;
    Frames(2);
    EXPECT_EQ(system.GetStartupState(), 2) << "the scripts are not ready yet";
    fakes.menus.initReady = true;
    Frames(1);
    EXPECT_EQ(system.GetStartupState(), 3);
}

TEST_F(SystemLifecycle, TheCachesAreSavedWhileStreamingIsOffOrItsFirstCounterIsIdle)
{
    struct SCase
    {
        // The saves column is true if the lock is 0 or counters[0] is 0. The other two counters
        // never change the outcome.
        int lock;
        int32_t counters[3];
        bool saves;
    };
    const SCase cases[] = {
        {0, {4, 4, 4}, true},   // streaming lock off: the counters do not count
        {1, {4, 0, 0}, false},  // first-counter requests pending
        {1, {0, 4, 4}, true},   // only the other counters have requests
        {1, {0, 0, 0}, true},
    };
    fakes.console.ints["d_auto_start_menu"] = 1;
    StartWith("");
    ASSERT_TRUE(FramesUntilState(5));
    // All cases share one started system that stays in the main menu; each changes the fakes,
    // clears the log and runs one frame, so the log shows that frame alone.
    for (const SCase& row : cases)
    {
        SCOPED_TRACE("lock " + std::to_string(row.lock) + ", first counter " + std::to_string(row.counters[0]));
        fakes.console.ints["s_load_streaming_lock"] = row.lock;
        std::copy(std::begin(row.counters), std::end(row.counters), fakes.renderer.counters);
        fakes.log.Clear();
        Frames(1);
        EXPECT_EQ(fakes.log.Has("resources.SaveShaderCache"), row.saves);
        EXPECT_EQ(fakes.log.Has("renderer.SaveThumbnailCache"), row.saves);
        // After the frame went to the renderer.
        if (row.saves)
        {
            // Saving comes after the frame has been submitted, so the order inside the Tick
            // matters and not just the presence of both calls.
            EXPECT_LT(fakes.log.IndexOf("renderer.SubmitFrame"), fakes.log.IndexOf("resources.SaveShaderCache"));
        }
    }
}

TEST_F(SystemLifecycle, BenchmarkSkipsIntroPressAnyKeyAndAutoexec)
{
    // Neither RequestStart nor the auto-start variable is used: the switch by itself leads through
    // to state 5.
    StartWith("-benchmark");
    EXPECT_FALSE(fakes.log.Has("video.PlayMovie 3 data\\cs\\intro.lst"));
    ASSERT_TRUE(FramesUntilState(5));
    EXPECT_FALSE(fakes.log.Has("animatix.ForceStartChild press_any_key_to_start"));
    EXPECT_TRUE(fakes.log.Has("animatix.StopAnimation 7"));
    // The loop above stops at the frame that reaches state 5, so no further time has passed for
    // the delayed event yet.
    EXPECT_FALSE(fakes.log.Has("console.ExecuteLine benchmark")) << "the benchmark waits 0.1 s";
    // Ten frames are 0.16 s, which takes the clock past the 0.1 s delay.
    Frames(10);
    EXPECT_TRUE(fakes.log.Has("console.ExecuteLine benchmark"));
    EXPECT_FALSE(fakes.log.Has("console.ExecFile autoexec.cfg"));
}

TEST_F(SystemLifecycle, OtherEventsAreNotHandled)
{
    // The result tells whether the event was handled. It is called directly on a system that was
    // never started, so no event timing is involved.
    EXPECT_FALSE(system.OnEvent(String("eventCook"), nullptr, 0, 0.0f));
    EXPECT_TRUE(system.OnEvent(String("eventRunBenchmark"), nullptr, 0, 0.0f));
}

TEST_F(SystemLifecycle, ALoadingScreenThatDidNotStartIsLeftAlone)
{
    // A play id of -1 stands for an animation that did not start. The later steps must then
    // neither show a child of it, draw it nor stop it, and the start-up must still reach the main
    // menu.
    fakes.animatix.playId = -1;
    fakes.console.ints["d_auto_start_menu"] = 1;
    StartWith("");
    ASSERT_TRUE(FramesUntilState(5));
    for (const std::string& call : fakes.log.All())
    {
        // A substring search is used for the entries that carry arguments, such as a child name or
        // a play id; DrawObject is logged bare and can be compared whole.
        EXPECT_EQ(call.find("animatix.SetChildVisible"), std::string::npos) << call;
        EXPECT_NE(call, "animatix.DrawObject");
        EXPECT_EQ(call.find("animatix.StopAnimation"), std::string::npos) << call;
    }
}

// Without force, a request is ignored while a level loads or a save is written, and a running
// level gets the exit menu instead of an end. Force skips these checks, and a full stop skips the
// question. Settings are saved only when the quit is accepted in state 5; in state 4 the program
// ends without a save.
TEST_F(SystemLifecycle, QuitRequests)
{
    struct SRow
    {
        const char* what;
        int loadingState;
        bool saving;
        bool hasArea;
        const char* topMenu;
        int32_t state;
        uint32_t pauseFlags;
        bool force;
        bool stillRunning;
        // The call that marks the outcome; null means that nothing at all may be logged.
        const char* call;
    };
    // An unkept options change is undone before the quit's save writes the
    // settings.
    const Calls quitSave = {"menus.RevertUnkeptChanges", "saves.RequestSave 1"};
    const SRow rows[] = {
        {"level running", 0, false, true, "", 5, 0, false, true, "menus.ShowMenu exit"},
        {"exit page on top", 0, false, true, "exit", 5, 0, false, true, nullptr},
        {"level loading", 2, false, true, "", 5, 0, false, true, nullptr},
        {"save being written", 0, true, false, "", 5, 0, false, true, nullptr},
        {"main menu", 0, false, false, "", 5, 0, false, false, "saves.RequestSave 1"},
        {"press any key", 0, false, false, "", 4, 0, false, false, nullptr},
        {"full stop during a level", 0, false, true, "", 5, CSystem::PAUSE_FULL_STOP, false, false,
         "saves.RequestSave 1"},
        {"forced while loading and saving", 2, true, true, "", 5, 0, true, false, "saves.RequestSave 1"},
        {"forced before the main menu", 0, false, false, "", 4, 0, true, false, nullptr},
    };
    for (const SRow& row : rows)
    {
        // Each row has its own fakes and system, placed straight into the wanted state instead of
        // being walked there by frames.
        FakeServices fakes;
        fakes.menus.loadingState = row.loadingState;
        fakes.saves.saving = row.saving;
        fakes.scripts.hasArea = row.hasArea;
        fakes.menus.topMenu = row.topMenu;
        CSystem system;
        system.SetServices(fakes.Record());
        // InitEntry is what turns IsRunning on; without it the rows that expect the program to go
        // on could not pass.
        system.InitEntry(nullptr, "");
        system.SetStartupState(row.state);
        system.SetPauseFlags(row.pauseFlags);
        system.RequestQuit(row.force);
        EXPECT_EQ(system.IsRunning(), row.stillRunning) << row.what;
        // A row that names the save stands for two calls, because the revert of unkept options
        // must come just before it. Other rows expect exactly the one call they name, or an empty
        // log.
        const Calls expected = row.call == nullptr                      ? Calls{}
                               : std::string(row.call) == quitSave.back() ? quitSave
                                                                          : Calls{row.call};
        EXPECT_EQ(fakes.log.All(), expected) << row.what;
    }
}

TEST_F(SystemLifecycle, ShutdownTearsDownInOrderOnce)
{
    // Start was never called, so the teardown is shown to run in full on an object that has not
    // been started.
    system.Shutdown();
    const Calls expected = {
        "resources.SaveShaderCache",
        "menus.Shutdown",
        "menus.ReleaseHeldObjects",
        "scripts.Shutdown",
        "animatix.Shutdown",
        "world.ClearAnimationEvents",
        "video.Shutdown",
        "renderer.ShutdownSceneParams",
        "scene.ShutdownFoliage",
        "world.Destroy",
        "animation.ShutdownBlendTrees",
        "scene.ClearLensFlares",
        "scene.ShutdownSectorGraphs",
        "console.Shutdown",
        "ui.Clear",
        "ui.DestroyDeferredItems",
        "renderer.ShutdownDecalShaders",
        "drawing.ShutdownWaterGenerator",
        "animatix.ShutdownRenderer",
        "scene.ReleaseFoliageRenderer",
        "drawing.ShutdownParticleRenderer",
        "resources.ShutdownFonts",
        "drawing.ShutdownLineRender",
        "renderer.ReleaseResources",
        "resources.ShutdownResourceSet",
        "drawing.ReleaseFlareBuffers",
        "drawing.ReleaseLightningBuffers",
        "drawing.ShutdownParticleLights",
        "resources.ReleaseSkinProfiles",
        "renderer.FlushFrame",
        "renderer.Shutdown",
        "renderer.SaveThumbnailCache",
        "resources.SaveMaterialCache",
        "sound.Destroy",
        "jobs.StopThreads",
        "world.ShutdownDecals",
        "physics.Quit",
        "lighting.Release",
        "pad.ShutdownPad",
        "mouse.ShutdownMouse",
        "input.UnregisterCommands",
        "animation.ClearCurves",
        "scene.ClearTypes",
        "saves.Shutdown",
        "files.StopArchiveReader",
    };
    // The whole log is compared, so an added, missing or moved step fails here. The reasons behind
    // the order are in the next test; check its pairs before moving a step in this list.
    EXPECT_EQ(fakes.log.All(), expected);
    EXPECT_TRUE(system.IsShutDown());

    fakes.log.Clear();
    system.Shutdown();
    EXPECT_TRUE(fakes.log.All().empty()) << "a second shutdown does nothing";
}

TEST_F(SystemLifecycle, ShutdownLetsEveryHolderGoBeforeWhatItHolds)
{
    system.Shutdown();
    // What a service still holds at shutdown is released when its holder
    // ends; the service it came from must still be there then.
    const struct
    {
        // Each row gives a reason, the call that ends the holder and the call that ends what it
        // holds. A dialog's skin has two rows because both the resource set and the renderer must
        // outlast it.
        const char* what;
        const char* holderEnds;
        const char* heldEnds;
    } rows[] = {
        {"the menus hold the scripts' menu objects", "menus.ReleaseHeldObjects", "scripts.Shutdown"},
        {"the scripts hold the level's entities", "scripts.Shutdown", "world.Destroy"},
        {"2D animation plays point at entities", "animatix.Shutdown", "world.Destroy"},
        {"foliage owns batch meshes, which are entities", "scene.ShutdownFoliage", "world.Destroy"},
        {"the scene parameters hold the sun's flare", "renderer.ShutdownSceneParams", "scene.ClearLensFlares"},
        {"a flare entity holds its definition", "world.Destroy", "scene.ClearLensFlares"},
        {"skeletons hold blend trees and custom animations", "world.Destroy", "animation.ShutdownBlendTrees"},
        {"entities sit in sectors", "world.Destroy", "scene.ShutdownSectorGraphs"},
        {"entities have physics bodies", "world.Destroy", "physics.Quit"},
        {"a closed window waits in the deferred set", "ui.Clear", "ui.DestroyDeferredItems"},
        {"a dialog's skin holds an atlas texture", "ui.DestroyDeferredItems", "resources.ShutdownResourceSet"},
        {"a dialog's skin holds an atlas texture", "ui.DestroyDeferredItems", "renderer.Shutdown"},
        {"UI items hold fonts", "ui.DestroyDeferredItems", "resources.ShutdownFonts"},
        {"UI items hold curves", "ui.DestroyDeferredItems", "animation.ClearCurves"},
        {"lens-flare elements are reflected types", "scene.ClearLensFlares", "scene.ClearTypes"},
        {"the render job draws on a worker", "renderer.FlushFrame", "jobs.StopThreads"},
        {"the physics kit's work runs on the workers", "jobs.StopThreads", "physics.Quit"},
        {"everything may read files", "saves.Shutdown", "files.StopArchiveReader"},
    };
    for (const auto& row : rows)
    {
        const int holder = fakes.log.IndexOf(row.holderEnds);
        const int held = fakes.log.IndexOf(row.heldEnds);
        // Both calls must be present first: a missing holder has a negative index and would
        // otherwise count as coming early enough.
        ASSERT_GE(holder, 0) << row.holderEnds;
        ASSERT_GE(held, 0) << row.heldEnds;
        EXPECT_LT(holder, held) << row.what << ": " << row.holderEnds << " before " << row.heldEnds;
    }
}

TEST_F(SystemLifecycle, ShutdownWaitsForARunningSaveAndTheLoadingThread)
{
    system.InitEntry(nullptr, "");
    // The fakes answer "still busy" a fixed number of times, three for the save and two for the
    // loading thread, so the waiting shows up as a countable run of polls.
    fakes.saves.savingPolls = 3;
    fakes.menus.loadingThreadPolls = 2;
    // The quit has to be forced, since a plain request is ignored while a save is being written.
    // As the main menu was not reached, the request itself adds nothing to the log.
    system.RequestQuit(true);
    EXPECT_FALSE(system.IsRunning());
    system.Shutdown();
    const Calls all = fakes.log.All();
    const int firstTeardown = fakes.log.IndexOf("resources.SaveShaderCache");
    // Guards the range below, which needs at least five entries, and shows that no teardown step
    // comes before the polls end.
    ASSERT_GE(firstTeardown, 5);
    // The save is waited for first and the loading thread second; each is polled until it reports
    // that it has finished.
    EXPECT_EQ(Calls(all.begin(), all.begin() + 5),
              (Calls{"saves.StillSaving", "saves.StillSaving", "saves.StillSaving", "menus.LoadingThreadRunning",
                     "menus.LoadingThreadRunning"}));
    EXPECT_TRUE(fakes.log.Has("saves.Shutdown"));
}

TEST_F(SystemLifecycle, RestartReturnsToTheStartScreen)
{
    fakes.console.ints["d_auto_start_menu"] = 1;
    StartWith("");
    ASSERT_TRUE(FramesUntilState(5));
    fakes.log.Clear();
    system.Restart();
    // Jobs are waited for before anything is torn down, and pending objects are deleted before the
    // physics world they may use is closed and rebuilt. Unlike the first start, the services are
    // not created again: variables go back to their defaults, the options are reloaded, and the
    // menus are initialised with 1 instead of 0.
    const Calls expected = {
        "jobs.WaitGroupPumpingMessages 1",
        "menus.EndCutscene",
        "menus.ClearMenuStack",
        "ui.Clear",
        "scripts.CallWorld StopGame",
        "sound.ForcedTick",
        "scripts.CallWorld Release",
        "sound.ForcedTick",
        "world.ClearObjectLists",
        "scripts.CallWorld Initialize",
        "world.DeletePendingObjects",
        "physics.ShutdownWorld",
        "menus.FetchScriptMenuManager",
        "physics.InitWorld",
        "console.ResetToDefaults",
        "saves.ApplyPlatformLanguage",
        "options.LoadOptions",
        "video.StartPlayback 3 0",
        "video.PlayMovie 3 data\\cs\\intro.lst",
        "animatix.StartAnimation dn\\hud\\loading_menu.aix",
        "animatix.SetChildVisible progress_all 0",
        "menus.Initialize 1",
    };
    EXPECT_EQ(fakes.log.All(), expected);
    // Restart only rewinds the state and clears the two start flags; the frames afterwards do the
    // rest, as they do after Start.
    EXPECT_EQ(system.GetStartupState(), 1);
    EXPECT_FALSE(system.IsMainMenuStarted());
    EXPECT_FALSE(system.IsStartRequested());
    EXPECT_TRUE(FramesUntilState(5)) << "the frames walk the states again";
}
