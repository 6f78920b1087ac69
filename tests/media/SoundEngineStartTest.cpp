// The engine's start-up and its banks: Init as one recorded sequence of
// layer calls, no driver, a device refusing its mode, the forced speaker
// modes, a new engine adopting the instances another held; loading and
// releasing banks, with what a release does to the instances of its project.

#include "SoundEngineFixture.h"

#include "console/definitions/SystemVars.h"

using namespace audio;

namespace
{
// Restores a console variable's value at the end of a test.
class CVarRestore
{
public:
    CVarRestore(CVar& variable, int value) : m_variable(variable), m_old(variable.GetInt()) { variable.SetInt(value); }
    ~CVarRestore() { m_variable.SetInt(m_old); }

private:
    CVar& m_variable;
    int m_old;
};

TEST(SoundEngineStart, InitIsOneSequenceOfLayerCalls)
{
    SoundEngineTestSetup setup;
    setup.callLog = true;
    SoundEngineFixture sound(setup);
    ASSERT_TRUE(sound.Engine().IsUp());
    const std::vector<std::string> expected = {
        "EventSystem::getSystemObject", "getVersion", "getNumDrivers", "setOutput", "getDriverCaps",
        "setSpeakerMode", "setSoftwareChannels", "getDriverInfo", "setSoftwareFormat", "EventSystem::init",
        "setAdvancedSettings", "setFileSystem"};
    std::vector<std::string> names = sound.CallNames();
    names.resize(std::min(names.size(), expected.size()));
    EXPECT_EQ(names, expected) << CallLogReader(sound.Events().getCallLog()).Text();
    // The global project is asked for next (absent here: no bank).
    EXPECT_EQ(sound.Engine().GetBankCount(), 0);
    EXPECT_EQ(sound.Engine().GetDriverSpeakerMode(), SPEAKERMODE_STEREO);
    System* system = sound.Engine().GetSystem();
    int rate = 0, inputs = 0, outputs = 0;
    SOUND_FORMAT format = SOUND_FORMAT_NONE;
    DSP_RESAMPLER resampler = DSP_RESAMPLER_NOINTERP;
    ASSERT_EQ(system->getSoftwareFormat(&rate, &format, &outputs, &inputs, &resampler), OK);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(format, SOUND_FORMAT_PCM16);
    EXPECT_EQ(inputs, 8);
    EXPECT_EQ(resampler, DSP_RESAMPLER_LINEAR);
}

TEST(SoundEngineStart, WithoutADriverThereIsNoSound)
{
    SoundEngineTestSetup setup;
    setup.devices.clear();
    SoundEngineFixture sound(setup);
    EXPECT_FALSE(sound.Engine().IsUp());
    OUTPUTTYPE output = OUTPUTTYPE_DEVICE;
    ASSERT_EQ(sound.Engine().GetSystem()->getOutput(&output), OK);
    EXPECT_EQ(output, OUTPUTTYPE_NOSOUND);
    // Everything later fails quietly.
    EXPECT_FALSE(sound.Load(TestProject({{"a", ""}})));
    CSoundInstance instance(sound.Engine());
    EXPECT_FALSE(instance.Init("test/sfx/a"));
    EXPECT_EQ(sound.Engine().PlayVideoSound("movies/cs/intro", Vec3(), 1), 0u);
    sound.Step(0.1f);
}

struct SModeCase
{
    SPEAKERMODE device;
    std::vector<SPEAKERMODE> refused;
    int forceStereo;
    int forceMono;
    SPEAKERMODE expected;
};

TEST(SoundEngineStart, SpeakerModeFromTheDeviceTheVariablesAndARefusal)
{
    const SModeCase cases[] = {
        {SPEAKERMODE_5POINT1, {}, 0, 0, SPEAKERMODE_5POINT1},
        // A device that cannot open in its own mode (56) gets stereo.
        {SPEAKERMODE_5POINT1, {SPEAKERMODE_5POINT1}, 0, 0, SPEAKERMODE_STEREO},
        {SPEAKERMODE_5POINT1, {}, 1, 0, SPEAKERMODE_STEREO},
        {SPEAKERMODE_5POINT1, {}, 0, 1, SPEAKERMODE_MONO},
        // Mono wins.
        {SPEAKERMODE_5POINT1, {}, 1, 1, SPEAKERMODE_MONO},
    };
    for (const SModeCase& c : cases)
    {
        CVarRestore stereo(s_sound_forcestereo, c.forceStereo);
        CVarRestore mono(s_sound_forcemono, c.forceMono);
        SoundEngineTestSetup setup;
        setup.devices = {OutputDevice{"Surround", c.device, CAPS_NONE, c.refused}};
        SoundEngineFixture sound(setup);
        EXPECT_TRUE(sound.Engine().IsUp());
        SPEAKERMODE mode = SPEAKERMODE(0);
        ASSERT_EQ(sound.Engine().GetSystem()->getSpeakerMode(&mode), OK);
        EXPECT_EQ(mode, c.expected) << int(c.device) << " " << c.forceStereo << c.forceMono;
        // The driver's own mode is what the options page names.
        EXPECT_EQ(sound.Engine().GetDriverSpeakerMode(), c.device);
    }
}

TEST(SoundEngineStart, ANewEngineAdoptsTheInstancesOthersHold)
{
    SoundEngineFixture sound;
    ASSERT_TRUE(sound.Load(TestProject({{"a", ""}})));
    auto held = std::make_unique<CSoundInstance>(sound.Engine());
    ASSERT_TRUE(held->Init("test/sfx/a"));
    ASSERT_TRUE(held->Play());
    auto* owned = new CSoundInstance(sound.Engine());
    ASSERT_TRUE(owned->Init("test/sfx/a"));
    owned->autoRelease = true;
    ASSERT_TRUE(owned->Play());

    // A restart: the old engine destroys its own, unbinds the held one and
    // hands it over; the new engine starts and the instance binds again.
    sound.engine->Shutdown();
    EXPECT_FALSE(held->event);
    std::vector<CSoundInstance*> survivors = sound.engine->TakeHeldInstances();
    ASSERT_EQ(survivors.size(), 1u);
    EXPECT_EQ(survivors[0], held.get());
    sound.engine.reset();
    EXPECT_EQ(held->GetEngine(), nullptr);
    EXPECT_FALSE(held->Play());

    sound.engine = sound.MakeEngine();
    sound.engine->AdoptInstances(survivors);
    ASSERT_TRUE(sound.engine->Init());
    ASSERT_TRUE(sound.Load(TestProject({{"a", ""}})));
    EXPECT_EQ(held->GetEngine(), sound.engine.get());
    EXPECT_TRUE(held->Play());
    EXPECT_TRUE(sound.Playing(*held));
    held.reset();
    EXPECT_TRUE(sound.Engine().GetInstances().empty());
}

// ---- Banks

TEST(SoundEngineBanks, LoadTwiceReleaseOnce)
{
    SoundEngineFixture sound;
    const std::string file = sound.Register(TestProject({{"a", ""}}));
    EXPECT_TRUE(sound.Engine().LoadSoundBank(file, false));
    EXPECT_TRUE(sound.Engine().LoadSoundBank(file, false));
    EXPECT_EQ(sound.Engine().GetBankCount(), 1);
    EXPECT_TRUE(sound.Engine().ReleaseSoundBank(file));
    EXPECT_EQ(sound.Engine().GetBankCount(), 0);
    EXPECT_FALSE(sound.Engine().ReleaseSoundBank(file));
    EventProject project;
    EXPECT_NE(sound.Events().getProject("test", &project), OK);
}

TEST(SoundEngineBanks, NullSoundMissingFilesAndPreloadFailures)
{
    SoundEngineFixture sound;
    const std::string file = sound.Register(TestProject({{"a", ""}}));
    {
        CVarRestore nullSound(s_null_sound, 1);
        EXPECT_FALSE(sound.Engine().LoadSoundBank(file, false));
        CSoundInstance instance(sound.Engine());
        EXPECT_FALSE(instance.Init("test/sfx/a"));
    }
    EXPECT_FALSE(sound.Engine().LoadSoundBank("data/sound/nothing.fev", false));
    EXPECT_EQ(sound.Engine().GetBankCount(), 0);

    // A group whose sample data cannot load stops the preload; the bank is
    // still loaded.
    SoundProjectBuilder broken("broken");
    const uint32_t bad = broken.VorbisSample("bad", 100);
    const uint32_t good = broken.Sample("good", SOUND_FORMAT_PCM16, 1, 8000, 100);
    broken.Event("first/bad", {bad});
    broken.Event("second/good", {good});
    EXPECT_TRUE(sound.Load(broken, true));
    EXPECT_TRUE(sound.Engine().HasBank("data/sound/broken.fev"));
}

TEST(SoundEngineBanks, ReleaseDestroysOwnedAndUnbindsHeldInstancesOfItsProjectOnly)
{
    SoundEngineFixture sound;
    ASSERT_TRUE(sound.Load(TestProject({{"a", ""}}, "gui")));
    ASSERT_TRUE(sound.Load(TestProject({{"a", ""}}, "guiextra")));
    CSoundInstance held(sound.Engine());
    ASSERT_TRUE(held.Init("gui/sfx/a"));
    ASSERT_TRUE(held.Play());
    CSoundInstance other(sound.Engine());
    ASSERT_TRUE(other.Init("guiextra/sfx/a"));
    ASSERT_TRUE(other.Play());
    auto* owned = new CSoundInstance(sound.Engine());
    ASSERT_TRUE(owned->Init("gui/sfx/a"));
    owned->autoRelease = true;
    ASSERT_TRUE(owned->Play());
    ASSERT_EQ(sound.Engine().GetInstances().size(), 3u);

    EXPECT_TRUE(sound.Engine().ReleaseSoundBank("data/sound/gui.fev"));
    // The owned one is gone, the held one unbound and still listed, the
    // project whose name only begins alike untouched.
    ASSERT_EQ(sound.Engine().GetInstances().size(), 2u);
    EXPECT_FALSE(held.event);
    EXPECT_TRUE(held.stopped);
    EXPECT_TRUE(other.event);
    EXPECT_TRUE(sound.Playing(other));
    // Its next Play binds again (and fails while the project is gone).
    EXPECT_FALSE(held.Play());
    ASSERT_TRUE(sound.Load(TestProject({{"a", ""}}, "gui")));
    EXPECT_TRUE(held.Play());
}

TEST(SoundEngineBanks, ReloadSparesTheMusicAndLoadEventGroupLoadsGroups)
{
    SoundEngineFixture sound;
    ASSERT_TRUE(sound.Load(TestProject({{"a", ""}}, "music")));
    ASSERT_TRUE(sound.Load(TestProject({{"a", ""}}, "level")));
    CSoundInstance music(sound.Engine());
    ASSERT_TRUE(music.Init("music/sfx/a"));
    ASSERT_TRUE(music.Play());
    EventProject musicBefore, levelBefore;
    sound.Events().getProject("music", &musicBefore);
    sound.Events().getProject("level", &levelBefore);
    sound.Engine().ReloadBanks();
    EXPECT_TRUE(music.stopRequested);
    EventProject musicAfter, levelAfter;
    ASSERT_EQ(sound.Events().getProject("music", &musicAfter), OK);
    ASSERT_EQ(sound.Events().getProject("level", &levelAfter), OK);
    EXPECT_EQ(musicAfter, musicBefore);
    EXPECT_NE(levelAfter, levelBefore);
    EXPECT_EQ(sound.Engine().GetBankCount(), 2);

    EXPECT_TRUE(sound.Engine().LoadEventGroup("level", ""));
    EXPECT_TRUE(sound.Engine().LoadEventGroup("level", "sfx"));
    EXPECT_FALSE(sound.Engine().LoadEventGroup("level", "none"));
    EXPECT_FALSE(sound.Engine().LoadEventGroup("nothing", ""));
    EXPECT_TRUE(sound.Engine().ReleaseEventGroup("level", "sfx"));
}

TEST(SoundEngineBanks, TheGlobalProjectGivesRulesAndDuckFactors)
{
    SoundEngineFixture sound({.init = false});
    sound.Register(GlobalProject({"weapon, music, -6, 0.5, 1, 2", "weapon, ambient, -10, 0.1, 0, 1, 3",
                                  "no comma here", ",music, -6, 1, 1, 1", "guiVO, music, loud, 1, 1, 1"}));
    ASSERT_TRUE(sound.Engine().Init());
    EXPECT_TRUE(sound.Engine().HasBank("data/sound/global.fev"));
    const auto* weapon = sound.Engine().GetCategoryRules("weapon");
    ASSERT_NE(weapon, nullptr);
    ASSERT_EQ(weapon->size(), 2u);
    EXPECT_EQ((*weapon)[0]->target, "music");
    EXPECT_FLOAT_EQ((*weapon)[1]->maxActiveTime, 3.0f);
    // A text without a trigger and a text with a non-number give no rule.
    EXPECT_EQ(sound.Engine().GetCategoryRules(""), nullptr);
    EXPECT_EQ(sound.Engine().GetCategoryRules("guiVO"), nullptr);
    EXPECT_FLOAT_EQ(sound.Engine().GetDuckFactor("music"), 1.0f);
}
} // namespace
