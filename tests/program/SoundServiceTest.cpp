// The program's sound service over the sound engine: the engine from Create
// to Destroy, projects loaded through the file system, the restart that
// builds it anew, the level's sounds and the frame clock's event times.

#include "app/SoundRestart.h"
#include "filesystem/FileSystem.h"
#include "program/ProgramReport.h"
#include "media/SoundInstance.h"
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
    EXPECT_FALSE(sound.StartLevelSound("data/sound/level.fev", "level/ambient/none", 0));
    ASSERT_TRUE(sound.StartLevelSound("data/sound/level.fev", "level/ambient/hum", 0));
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
