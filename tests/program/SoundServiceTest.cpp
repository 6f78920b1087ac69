// The program's sound service over the sound engine: the engine from Create
// to Destroy, projects loaded through the file system, the restart that
// builds it anew, the instances and audio volumes others hold across it
// and the frame clock's event times.

#include "ProgramFiles.h"

#include "app/SoundRestart.h"
#include "filesystem/FileSystem.h"
#include "program/ProgramReport.h"
#include "core/Vec2.h"
#include "media/AudioVolume.h"
#include "media/SoundInstance.h"
#include "program/AgentsService.h"
#include "program/SoundService.h"
#include "support/audio/SoundProjectBuilder.h"

#include <gtest/gtest.h>

namespace
{
    // Stands in for the script side of a restart and plays nothing back; it only appends each call
    // with its target and a trailing space. One string for both targets keeps their relative
    // order, which a test can then compare whole.
    class RecordingRestartScripts : public ISoundRestartScripts
    {
    public:
        void CallWorld(const char* function) override { calls += std::string("world.") + function + " "; }
        void CallMenuManager(const char* function) override { calls += std::string("menus.") + function + " "; }
        std::string calls;
    };

    // Renders the service's report section into memory and returns it as text. Each call prints
    // afresh, so a test can compare the state before and after a step.
    std::string ReportOf(CSoundService& sound)
    {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        CProgramReport report(true);
        report.AddSection("media", [&sound](CReportWriter& writer) { sound.Report(writer); });
        report.Print(out);
        // The stream must be closed before text and size are read, as they are only brought up to
        // date by a flush or close. The buffer is malloc memory that belongs to the caller, hence
        // the free after the copy.
        std::fclose(out);
        std::string result(text, size);
        std::free(text);
        return result;
    }
}

TEST(SoundService, RunsTheLayerFromCreateToDestroyAndLoadsProjectsThroughTheFileSystem)
{
    ProgramFiles program;
    SoundProjectBuilder builder("movies");
    builder.Event("cs/intro", {builder.Sample("intro", audio::SOUND_FORMAT_PCM16, 2, 48000, 4800)});
    builder.Register(program.files);

    // SDL's dummy driver: one device of unknown channels, read as stereo.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CSoundService sound;
    EXPECT_FALSE(sound.Exists());
    // There is no engine yet, so this call has nothing to load into. It leaves nothing behind
    // either: the same path is loaded again after Create and the report counts one project.
    sound.LoadSoundBank("data/sound/movies.fev", 0);
    sound.Create();
    ASSERT_TRUE(sound.Exists());
    sound.LoadSoundBank("data/sound/movies.fev", 0);
    // No project of this name was registered with the file system. The load adds nothing, so the
    // report below still shows one project and lists movies.fev alone.
    sound.LoadSoundBank("data/sound/global.fev", 1);
    sound.ForcedTick();
    audio::Event event;
    EXPECT_EQ(sound.GetEventSystem()->getEvent("movies/cs/intro", audio::EVENT_DEFAULT, &event), audio::OK);
    EXPECT_NE(ReportOf(sound).find("report: media: sound: output sdl2, device "), std::string::npos)
        << ReportOf(sound);
    // The event fetched above was never started, so it does not count as live.
    EXPECT_NE(ReportOf(sound).find("speaker mode stereo, projects 1 with 1 events, live events 0"), std::string::npos)
        << ReportOf(sound);
    EXPECT_NE(ReportOf(sound).find("sound: projects loaded: data/sound/movies.fev\n"), std::string::npos)
        << ReportOf(sound);

    // The service object outlives its engine: after Destroy it can still be asked for a report,
    // which then says it is not running.
    sound.Destroy();
    EXPECT_FALSE(sound.Exists());
    EXPECT_NE(ReportOf(sound).find("sound: not running"), std::string::npos);
}

TEST(SoundService, RestartBuildsTheLayerAnew)
{
    ProgramFiles program;
    SoundProjectBuilder builder("gui");
    builder.Event("gui/select", {builder.Sample("select", audio::SOUND_FORMAT_PCM16, 1, 48000, 480)});
    builder.Register(program.files);
    CSoundService sound;
    sound.Create();
    sound.LoadSoundBank("data/sound/gui.fev", 0);
    // This handle is kept across the restart on purpose, to show that the new system rejects it
    // with an error code and does not mistake it for one of its own events.
    audio::Event before;
    ASSERT_EQ(sound.GetEventSystem()->getEvent("gui/gui/select", audio::EVENT_DEFAULT, &before), audio::OK);

    RecordingRestartScripts scripts;
    RestartSoundEngine(sound, scripts);
    // The exact string fixes the order: the world's cache is purged before either SoundInit, and
    // the world is initialised before the menus.
    EXPECT_EQ(scripts.calls, "world.PurgeCache world.SoundInit menus.SoundInit ");
    ASSERT_TRUE(sound.Exists());
    uint32_t state = 0;
    EXPECT_EQ(sound.GetEventSystem()->getState(before, &state), audio::ERR_INVALID_HANDLE)
        << "an event of the old system means nothing to the new one";
    // A restart does not reload banks by itself. The recording scripts load none, so the new
    // engine has no projects, while the creation count is 2: one from Create and one from the
    // restart.
    EXPECT_NE(ReportOf(sound).find("projects 0 with 0 events"), std::string::npos);
    EXPECT_NE(ReportOf(sound).find("creations 2"), std::string::npos);
}

TEST(SoundService, HeldInstancesAndEventTimesOutliveARestart)
{
    ProgramFiles program;
    SoundProjectBuilder builder("level");
    // Event returns the number by which Set finds the event again, here to make it a 3D one.
    const uint32_t hum =
        builder.Event("ambient/hum", {builder.Sample("hum", audio::SOUND_FORMAT_PCM16, 1, 8000, 8000)});
    builder.Set(hum, audio::EVENTPROPERTY_MODE, float(audio::MODE_3D));
    builder.Register(program.files);
    CSoundService sound;
    sound.Create();
    sound.LoadSoundBank("data/sound/level.fev", 0);
    // An instance its owner (a script, say) holds.
    auto held = std::make_unique<CSoundInstance>(*sound.GetEngine());
    // The reference stays valid over the restart because the object itself is never replaced, only
    // the engine it is bound to. It must not be used after held.reset().
    CSoundInstance& instance = *held;
    ASSERT_TRUE(instance.Init("level/ambient/hum"));
    ASSERT_TRUE(instance.Play());
    EXPECT_TRUE(instance.IsPlaying(true));

    // The frame clock's event time, through the handle in the pointer.
    void* event = reinterpret_cast<void*>(uintptr_t(instance.GetId()));
    // The pointer is only a carrier for the numeric handle and must never be dereferenced. An
    // event without a clock answers -1, which tells it apart from the 0 of one just reset; no tick
    // runs between the reset and the next check, so the exact comparison holds.
    EXPECT_EQ(sound.GetEventTime(event), -1.0f);
    sound.ResetEventTime(event);
    EXPECT_EQ(sound.GetEventTime(event), 0.0f);
    sound.StopEvent(event);

    // A restart unbinds it with the old engine and hands it to the new one,
    // where its owner plays it again (the scripts' world SoundInit).
    RecordingRestartScripts scripts;
    RestartSoundEngine(sound, scripts);
    EXPECT_EQ(instance.GetEngine(), sound.GetEngine());
    EXPECT_FALSE(instance.IsPlaying(true));
    // The new engine starts without banks, so the project has to be loaded again before Play can
    // find the instance's event.
    sound.LoadSoundBank("data/sound/level.fev", 0);
    EXPECT_TRUE(instance.Play());
    EXPECT_NE(ReportOf(sound).find("engine banks 1, instances 1"), std::string::npos) << ReportOf(sound);
    // Destroying the instance takes it off the list of the new engine, not of the one it was
    // created with.
    held.reset();
    EXPECT_TRUE(sound.GetEngine()->GetInstances().empty());
}

TEST(SoundService, PauseFocusAndFireAndForgetForTheApplicationAndTheConsole)
{
    ProgramFiles program;
    SoundProjectBuilder global("global");
    for (const char* name : {"music", "gui", "ambient"})
        global.Category(name);
    global.Group("category_ducking");
    global.Event("category_ducking/gamepaused", {global.Sample("silence", audio::SOUND_FORMAT_PCM16, 1, 8000, 800)},
                 "gui");
    // The test never loads this project itself; having its files registered is enough for the
    // ducking event to play when the game pauses.
    global.Register(program.files);
    SoundProjectBuilder music("music");
    music.Category("music");
    music.Event("music/menu", {music.Sample("theme", audio::SOUND_FORMAT_PCM16, 2, 8000, 16000)}, "music");
    music.Register(program.files);
    SoundProjectBuilder gui("gui");
    gui.Category("gui");
    gui.Event("gui/sfx/console-in", {gui.Sample("tone", audio::SOUND_FORMAT_PCM16, 2, 8000, 800)}, "gui");
    gui.Register(program.files);

    CSoundService sound;
    sound.Create();
    // This reference is good only up to the restart at the end, which replaces the engine; after
    // that the test goes through the service alone.
    CSoundEngine& engine = *sound.GetEngine();
    // The start script's banks and menu theme.
    sound.LoadSoundBank("data/sound/gui.fev", 0);
    sound.LoadSoundBank("data/sound/music.fev", 0);
    ASSERT_NE(sound.PlayAndForget("music/music/menu"), nullptr);
    EXPECT_TRUE(engine.HasBank("data/sound/music.fev"));
    EXPECT_TRUE(sound.IsEventPlaying("music/music/menu"));
    EXPECT_FALSE(sound.IsEventPlaying("music/music/credits"));

    // The application's pause and focus handling.
    sound.SetGameMode(true);
    EXPECT_TRUE(engine.AreCategoriesPaused());
    EXPECT_TRUE(sound.IsEventPlaying("global/category_ducking/gamepaused"));
    sound.SetGameMode(false);
    EXPECT_FALSE(engine.AreCategoriesPaused());
    // Asks the event system directly for a category's pause flag, so the checks see what reached
    // the engine and not what the service remembers.
    auto paused = [&](const char* name) {
        audio::EventCategory category;
        bool value = false;
        sound.GetEventSystem()->getCategory(name, &category);
        sound.GetEventSystem()->getPaused(category, &value);
        return value;
    };
    // The second argument extends the call to the gui category. Here both pause,
    // SetGuiPaused(false) then frees gui alone, and the last call resumes music without touching
    // gui.
    sound.SetMusicPaused(true, true);
    EXPECT_TRUE(paused("music"));
    EXPECT_TRUE(paused("gui"));
    sound.SetGuiPaused(false);
    EXPECT_FALSE(paused("gui"));
    sound.SetMusicPaused(false, false);
    EXPECT_FALSE(paused("music"));

    // Fire and forget: the event handle in the pointer; the console's 2D
    // sounds the same way.
    void* event = sound.PlayAndForget("gui/gui/sfx/console-in");
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(engine.IsPlayingById(uint64_t(reinterpret_cast<uintptr_t>(event))));
    // An event the project does not contain gives a null pointer, so callers can tell a failed
    // start from a handle.
    EXPECT_EQ(sound.PlayAndForget("gui/gui/sfx/none"), nullptr);
    // Sounds started earlier are still in the list, so the check compares against this count and
    // not a fixed number.
    const size_t before = engine.GetInstances().size();
    sound.ConsoleSound().PlayAndForget(String("gui/gui/sfx/console-in"));
    EXPECT_EQ(engine.GetInstances().size(), before + 1);

    // A restart drops the engine's own sounds; the scripts' SoundInit plays
    // the theme again.
    RecordingRestartScripts scripts;
    RestartSoundEngine(sound, scripts);
    // Nobody outside the engine holds the theme's instance, so unlike a held one it is not carried
    // over to the new engine.
    EXPECT_FALSE(sound.IsEventPlaying("music/music/menu"));
    EXPECT_NE(scripts.calls.find("world.SoundInit"), std::string::npos);
}

TEST(SoundService, HeldAudioVolumesMoveToTheNextEngine)
{
    ProgramFiles program;
    SoundProjectBuilder level("level");
    level.Category("ambient");
    level.Event("ambient/room", {level.Sample("air", audio::SOUND_FORMAT_PCM16, 2, 8000, 16000)}, "ambient");
    level.Register(program.files);
    CSoundService sound;
    sound.Create();
    sound.LoadSoundBank("data/sound/level.fev", 0);
    // A volume its owner (a script, say) holds.
    auto held = std::make_unique<CAudioVolume>(*sound.GetEngine(), 4.0f);
    CAudioVolume& volume = *held;
    // The corners form a square from 0 to 10 on both axes. The listener position passed to Update,
    // (5, 5, 1), lies inside it and below the height of 4, which is what starts the sound.
    for (const Vec2& p : {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)})
        volume.AddPoint(p.x, p.y, 0, 0);
    // The volume takes over this raw pointer in AddSound; the test never deletes it, and the
    // instance list is empty once the volume is gone.
    auto* air = new CSoundInstance(*sound.GetEngine());
    ASSERT_TRUE(air->Init("level/ambient/room"));
    volume.AddSound(air);
    volume.SetReverb("none", 0, false);
    sound.Update(0.01f, Quaternion::Identity(), Vec3{5, 5, 1});
    EXPECT_TRUE(volume.GetSounds()[0]->IsPlaying(true));

    RecordingRestartScripts scripts;
    RestartSoundEngine(sound, scripts);
    ASSERT_EQ(sound.GetEngine()->GetAudioVolumes().size(), 1u);
    // The same volume object is now registered with the new engine, and its sound has moved along
    // with it.
    EXPECT_EQ(sound.GetEngine()->GetAudioVolumes()[0], &volume);
    EXPECT_EQ(volume.GetSounds()[0]->GetEngine(), sound.GetEngine());
    sound.LoadSoundBank("data/sound/level.fev", 0);
    // The bank must be loaded first: the volume kept its sound over the restart, but the new
    // engine knows the event only after the load.
    volume.Restart();
    EXPECT_TRUE(volume.GetSounds()[0]->IsPlaying(true)) << "played again on the new engine";
    EXPECT_NE(ReportOf(sound).find("audio volumes 1 (listener inside 1)"), std::string::npos) << ReportOf(sound);
    held.reset();
    EXPECT_TRUE(sound.GetEngine()->GetAudioVolumes().empty());
    EXPECT_TRUE(sound.GetEngine()->GetInstances().empty());
}

TEST(SoundService, AnAgentsAnimationSoundTakesItsRangeAsTheInstancesRolloffRange)
{
    ProgramFiles program;
    SoundProjectBuilder builder("agents");
    const uint32_t step = builder.Event("sfx/step", {builder.Sample("step", audio::SOUND_FORMAT_PCM16, 1, 8000, 800)});
    builder.Set(step, audio::EVENTPROPERTY_MODE, float(audio::MODE_3D));
    // This is the event's own range, the 10 that the second pass of the loop expects to find
    // untouched.
    builder.Set(step, audio::EVENTPROPERTY_3D_MAXDISTANCE, 10.0f);
    builder.Register(program.files);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CSoundService sound;
    sound.Create();
    sound.LoadSoundBank("data/sound/agents.fev", 0);
    CProgramAgentsEnvironment environment;
    // The environment gets a function and not an engine pointer, so it can ask the service for the
    // current engine when it needs one.
    environment.sound = [&sound] { return sound.GetEngine(); };

    // Range above 0: written; 0: the event's own range stays.
    for (const auto& [range, expected] : {std::pair{25.0f, 25.0f}, std::pair{0.0f, 10.0f}})
    {
        // In the first pass the request's 25 replaces the event's 10. In the second the request
        // holds 0, nothing is written, and the instance still reports 10.
        SAgentSoundRequest request;
        request.eventName = "agents/sfx/step";
        request.propertyValue = range;
        const uint64_t id = environment.PlaySound(request);
        ASSERT_NE(id, 0u);
        CSoundInstance* instance = nullptr;
        // PlaySound returns only an id, so the instance is looked up by it. The sound of the first
        // pass may still be listed during the second, which is why taking the first entry would
        // not do.
        for (CSoundInstance* live : sound.GetEngine()->GetInstances())
            if (live->GetId() == id)
                instance = live;
        ASSERT_NE(instance, nullptr);
        CSoundInstanceProperties properties;
        ASSERT_TRUE(instance->GetSoundProperties(properties));
        EXPECT_FLOAT_EQ(properties.fRolloffRange, expected) << "range " << range;
    }
    // The callback captures the service by reference, so it is dropped before the engine behind it
    // is destroyed.
    environment.sound = nullptr;
    sound.Destroy();
}
