// The program's sound service over the sound engine: the engine from Create
// to Destroy, projects loaded through the file system, the restart that
// builds it anew, the level's sounds and the frame clock's event times.

#include "app/SoundRestart.h"
#include "filesystem/FileSystem.h"
#include "program/ProgramReport.h"
#include "media/AudioVolume.h"
#include "media/SoundInstance.h"
#include "program/AgentsService.h"
#include "program/SoundService.h"
#include "support/audio/SoundProjectBuilder.h"

#include <gtest/gtest.h>

namespace
{
    // The program's file system for one test.
    class ProgramFiles
    {
    public:
        ProgramFiles() : m_previous(GetFileSystem()) { SetFileSystem(&files); }
        ~ProgramFiles() { SetFileSystem(m_previous); }
        CFileSystem files{CFileSystem::GetCurrentFolder()};

    private:
        CFileSystem* m_previous;
    };

    class RecordingRestartScripts : public ISoundRestartScripts
    {
    public:
        void CallWorld(const char* function) override { calls += std::string("world.") + function + " "; }
        void CallMenuManager(const char* function) override { calls += std::string("menus.") + function + " "; }
        std::string calls;
    };

    std::string ReportOf(CSoundService& sound)
    {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        CProgramReport report(true);
        report.AddSection("media", [&sound](CReportWriter& writer) { sound.Report(writer); });
        report.Print(out);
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
    sound.LoadSoundBank("data/sound/movies.fev", 0);
    sound.Create();
    ASSERT_TRUE(sound.Exists());
    sound.LoadSoundBank("data/sound/movies.fev", 0);
    sound.LoadSoundBank("data/sound/global.fev", 1);
    sound.ForcedTick();
    audio::Event event;
    EXPECT_EQ(sound.GetEventSystem()->getEvent("movies/cs/intro", audio::EVENT_DEFAULT, &event), audio::OK);
    EXPECT_NE(ReportOf(sound).find("report: media: sound: output sdl2, device "), std::string::npos)
        << ReportOf(sound);
    EXPECT_NE(ReportOf(sound).find("speaker mode stereo, projects 1 with 1 events, live events 0"), std::string::npos)
        << ReportOf(sound);
    EXPECT_NE(ReportOf(sound).find("sound: projects loaded: data/sound/movies.fev\n"), std::string::npos)
        << ReportOf(sound);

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
    audio::Event before;
    ASSERT_EQ(sound.GetEventSystem()->getEvent("gui/gui/select", audio::EVENT_DEFAULT, &before), audio::OK);

    RecordingRestartScripts scripts;
    RestartSoundEngine(sound, scripts);
    EXPECT_EQ(scripts.calls, "world.PurgeCache world.SoundInit menus.SoundInit ");
    ASSERT_TRUE(sound.Exists());
    uint32_t state = 0;
    EXPECT_EQ(sound.GetEventSystem()->getState(before, &state), audio::ERR_INVALID_HANDLE)
        << "an event of the old system means nothing to the new one";
    EXPECT_NE(ReportOf(sound).find("projects 0 with 0 events"), std::string::npos);
    EXPECT_NE(ReportOf(sound).find("creations 2"), std::string::npos);
}

TEST(SoundService, LevelSoundsAndEventTimesOutliveARestart)
{
    ProgramFiles program;
    SoundProjectBuilder builder("level");
    const uint32_t hum =
        builder.Event("ambient/hum", {builder.Sample("hum", audio::SOUND_FORMAT_PCM16, 1, 8000, 8000)});
    builder.Set(hum, audio::EVENTPROPERTY_MODE, float(audio::MODE_3D));
    builder.Register(program.files);
    CSoundService sound;
    sound.Create();
    EXPECT_FALSE(sound.StartLevelSound("data/sound/level.fev", "level/ambient/none", 0, 0.0f));
    ASSERT_TRUE(sound.StartLevelSound("data/sound/level.fev", "level/ambient/hum", 0, 0.0f));
    ASSERT_EQ(sound.GetLevelSounds().size(), 1u);
    CSoundInstance& instance = *sound.GetLevelSounds()[0];
    EXPECT_TRUE(instance.IsPlaying(true));

    // The frame clock's event time, through the handle in the pointer.
    void* event = reinterpret_cast<void*>(uintptr_t(instance.GetId()));
    EXPECT_EQ(sound.GetEventTime(event), -1.0f);
    sound.ResetEventTime(event);
    EXPECT_EQ(sound.GetEventTime(event), 0.0f);
    sound.StopEvent(event);

    // A restart unbinds it with the old engine and plays it on the new one.
    RecordingRestartScripts scripts;
    RestartSoundEngine(sound, scripts);
    ASSERT_EQ(sound.GetLevelSounds().size(), 1u);
    EXPECT_EQ(instance.GetEngine(), sound.GetEngine());
    EXPECT_TRUE(instance.IsPlaying(true));
    EXPECT_NE(ReportOf(sound).find("engine banks 1, instances 1"), std::string::npos) << ReportOf(sound);
    sound.ClearLevelSounds();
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
    sound.SetStartupSounds({"data/sound/gui.fev", "data/sound/music.fev"}, "music/music/menu");
    sound.Create();
    CSoundEngine& engine = *sound.GetEngine();
    // Every start loads the banks and plays the menu theme.
    EXPECT_TRUE(engine.HasBank("data/sound/music.fev"));
    EXPECT_TRUE(sound.IsEventPlaying("music/music/menu"));
    EXPECT_FALSE(sound.IsEventPlaying("music/music/credits"));

    // The application's pause and focus handling.
    sound.SetGameMode(true);
    EXPECT_TRUE(engine.AreCategoriesPaused());
    EXPECT_TRUE(sound.IsEventPlaying("global/category_ducking/gamepaused"));
    sound.SetGameMode(false);
    EXPECT_FALSE(engine.AreCategoriesPaused());
    auto paused = [&](const char* name) {
        audio::EventCategory category;
        bool value = false;
        sound.GetEventSystem()->getCategory(name, &category);
        sound.GetEventSystem()->getPaused(category, &value);
        return value;
    };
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
    EXPECT_EQ(sound.PlayAndForget("gui/gui/sfx/none"), nullptr);
    const size_t before = engine.GetInstances().size();
    sound.ConsoleSound().PlayAndForget(String("gui/gui/sfx/console-in"));
    EXPECT_EQ(engine.GetInstances().size(), before + 1);

    // A restart plays the theme again on the new engine.
    RecordingRestartScripts scripts;
    RestartSoundEngine(sound, scripts);
    EXPECT_TRUE(sound.IsEventPlaying("music/music/menu"));
    EXPECT_NE(ReportOf(sound).find("sound: events playing: music/music/menu audible"), std::string::npos)
        << ReportOf(sound);
}

TEST(SoundService, LevelAudioVolumesMoveToTheNextEngine)
{
    ProgramFiles program;
    SoundProjectBuilder level("level");
    level.Category("ambient");
    level.Event("ambient/room", {level.Sample("air", audio::SOUND_FORMAT_PCM16, 2, 8000, 16000)}, "ambient");
    level.Register(program.files);
    CSoundService sound;
    sound.Create();
    SLevelAudioVolume description;
    description.height = 4.0f;
    description.points = {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}};
    description.sounds = {{"data/sound/level.fev", "level/ambient/room"}, {"data/sound/level.fev", "level/ambient/x"}};
    description.preset = "none";
    ASSERT_TRUE(sound.AddLevelAudioVolume(description));
    ASSERT_EQ(sound.GetLevelVolumes().size(), 1u);
    CAudioVolume& volume = *sound.GetLevelVolumes()[0];
    ASSERT_EQ(volume.GetSounds().size(), 1u) << "the unknown event is left out";
    sound.Update(0.01f, Quaternion::Identity(), Vec3{5, 5, 1});
    EXPECT_TRUE(volume.GetSounds()[0]->IsPlaying(true));

    RecordingRestartScripts scripts;
    RestartSoundEngine(sound, scripts);
    ASSERT_EQ(sound.GetEngine()->GetAudioVolumes().size(), 1u);
    EXPECT_EQ(sound.GetEngine()->GetAudioVolumes()[0], &volume);
    EXPECT_EQ(volume.GetSounds()[0]->GetEngine(), sound.GetEngine());
    EXPECT_TRUE(volume.GetSounds()[0]->IsPlaying(true)) << "played again on the new engine";
    EXPECT_NE(ReportOf(sound).find("audio volumes 1 (listener inside 1)"), std::string::npos) << ReportOf(sound);
    sound.ClearLevelSounds();
    EXPECT_TRUE(sound.GetEngine()->GetAudioVolumes().empty());
    EXPECT_TRUE(sound.GetEngine()->GetInstances().empty());
}

TEST(SoundService, AnAgentsAnimationSoundTakesItsRangeAsTheInstancesRolloffRange)
{
    ProgramFiles program;
    SoundProjectBuilder builder("agents");
    const uint32_t step = builder.Event("sfx/step", {builder.Sample("step", audio::SOUND_FORMAT_PCM16, 1, 8000, 800)});
    builder.Set(step, audio::EVENTPROPERTY_MODE, float(audio::MODE_3D));
    builder.Set(step, audio::EVENTPROPERTY_3D_MAXDISTANCE, 10.0f);
    builder.Register(program.files);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CSoundService sound;
    sound.Create();
    sound.LoadSoundBank("data/sound/agents.fev", 0);
    CProgramAgentsEnvironment environment;
    environment.sound = [&sound] { return sound.GetEngine(); };

    // Range above 0: written; 0: the event's own range stays.
    for (const auto& [range, expected] : {std::pair{25.0f, 25.0f}, std::pair{0.0f, 10.0f}})
    {
        SAgentSoundRequest request;
        request.eventName = "agents/sfx/step";
        request.propertyValue = range;
        const uint64_t id = environment.PlaySound(request);
        ASSERT_NE(id, 0u);
        CSoundInstance* instance = nullptr;
        for (CSoundInstance* live : sound.GetEngine()->GetInstances())
            if (live->GetId() == id)
                instance = live;
        ASSERT_NE(instance, nullptr);
        CSoundInstanceProperties properties;
        ASSERT_TRUE(instance->GetSoundProperties(properties));
        EXPECT_FLOAT_EQ(properties.fRolloffRange, expected) << "range " << range;
    }
    environment.sound = nullptr;
    sound.Destroy();
}
