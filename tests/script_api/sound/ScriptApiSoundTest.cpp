// The sound natives from scripts over a real sound engine on the null
// output: the properties record, the engine's requests and ids, the
// instances the scripts own (their keys after Delete), the combat music's
// guards, audio volumes and the neutral answers without an engine.

#include "../ScriptApiFixture.h"
#include "SoundEngineFixture.h"

#include "media/AudioVolume.h"
#include "media/CombatMusicPlayer.h"

#include <cmath>

namespace
{
// Each test drives a real engine from two sides: scripts call the sound natives through Run and
// Eval, while Engine() lets the C++ side look at what those calls did to the same engine. The link
// between them is a getter placed in the script state, so the natives find whichever engine the
// getter returns at the time of the call. SetUp has to load the project before it installs the
// getter, and TearDown undoes the link in stages around the base teardown.
class ScriptApiSoundTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        SoundProjectBuilder project = TestProject({{"a", "ambient"}, {"click", "gui"}, {"theme", "music"}});
        // A failed load returns from SetUp here, before the getter is installed; the test body is
        // then skipped but TearDown still runs.
        ASSERT_TRUE(sound.Load(project));
        // The lambda captures this, so the getter is good only as long as the fixture is; TearDown
        // takes it out again.
        m_api.GetState().GetSounds().SetEngine([this] { return &sound.Engine(); });
    }
    void TearDown() override
    {
        // The scripts' objects go while the engine still runs.
        m_api.GetState().GetSounds().Clear();
        ScriptApiTest::TearDown();
        // The getter is cleared last, so anything that asks for the engine during the base
        // teardown still gets it.
        m_api.GetState().GetSounds().SetEngine(nullptr);
    }
    CSoundEngine& Engine() { return sound.Engine(); }

    // As a member of the derived class, this is destroyed before the base class's members. A
    // getter left in m_api would then point at an engine that is already gone.
    SoundEngineFixture sound;
};

TEST_F(ScriptApiSoundTest, ThePropertiesConstructorTakesNoneOrFourNumbers)
{
    struct SCase
    {
        // The text is pasted between the constructor's parentheses, so the empty string is the
        // call without arguments, which leaves -1 in every field.
        const char* arguments;
        float rolloff, inside, outside, volume;
    } cases[] = {
        {"", -1.0f, -1.0f, -1.0f, -1.0f},
        {"50, 90, 180, 0.5", 50.0f, 90.0f, 180.0f, 0.5f},
    };
    for (const SCase& c : cases)
    {
        // The <- operator creates a slot that outlives this Run, so the Evals below read the same
        // object. The second pass replaces it.
        Run(std::string("q_P <- CSoundInstanceProperties(") + c.arguments + ")");
        // The mode stays -1 in both cases, because none of the four numbers sets it.
        EXPECT_EQ(Eval("q_P.nMode").ToInteger(), -1) << c.arguments;
        EXPECT_FLOAT_EQ(Eval("q_P.fRolloffRange").ToFloat(), c.rolloff) << c.arguments;
        EXPECT_FLOAT_EQ(Eval("q_P.fInsideCone").ToFloat(), c.inside) << c.arguments;
        EXPECT_FLOAT_EQ(Eval("q_P.fOutsideCone").ToFloat(), c.outside) << c.arguments;
        EXPECT_FLOAT_EQ(Eval("q_P.fConeVolume").ToFloat(), c.volume) << c.arguments;
    }
    // The counts 1, 3 and 5 lie between and beyond the two accepted ones, 0 and 4. The whole error
    // text is compared, so rewording the message breaks this test.
    for (const char* wrong : {"1", "1, 2, 3", "1, 2, 3, 4, 5"})
        EXPECT_EQ(ErrorOf(std::string("CSoundInstanceProperties(") + wrong + ")"),
                  "Invalid CSoundInstanceProperties Constructor arguments")
            << wrong;
}

TEST_F(ScriptApiSoundTest, FireAndForgetSoundsAreFoundByTheirWholeHandle)
{
    Run("q_S <- CSoundEngine.PlayAndForget(\"test/sfx/a\", 3.0, 4.0, 5.0)");
    ASSERT_FALSE(Eval("CSoundInstance.IsNull(q_S)").ToBool());
    const int64_t id = Eval("q_S.GetId()").ToInteger();
    ASSERT_EQ(Engine().GetInstances().size(), 1u);
    // The reference is valid only while the sound lives; it must not be used after the Step below,
    // which ends the instance.
    CSoundInstance& instance = *Engine().GetInstances()[0];
    // Script integers are signed, so the id is cast back to unsigned before comparing; the cast
    // keeps all the bits.
    EXPECT_EQ(uint64_t(id), instance.GetId()) << "the 64-bit handle passes unchanged";
    EXPECT_TRUE(instance.engineOwned);
    EXPECT_EQ(instance.position, (Vec3{3, 4, 5}));
    // The id goes back in as decimal text within the script source, so the script's number parsing
    // has to keep all 64 bits too.
    const std::string byId = std::to_string(id);
    EXPECT_TRUE(Eval("CSoundEngine.IsPlayingById(" + byId + ")").ToBool());
    EXPECT_TRUE(Eval("CSoundEngine.SetSoundPosById(" + byId + ", 1.0)").ToBool());
    // Positions by id are in seconds: setting 1.0 on the 2 s sound reads back as 1.0. Read as a
    // fraction, it would have meant the end of the sound.
    EXPECT_NEAR(Eval("CSoundEngine.GetSoundPosById(" + byId + ")").ToFloat(), 1.0f, 0.01f);
    // Made-up ids, 0 and a handle of another generation answer nothing.
    for (const std::string& invented : {std::string("0"), std::to_string(id + 1), std::to_string(id ^ (int64_t(1) << 40)),
                                        std::string("-1")})
    {
        // The id with bit 40 flipped has the same low 32 bits as the real one, so a lookup that
        // compared only the low half would wrongly find the sound.
        EXPECT_FALSE(Eval("CSoundEngine.IsPlayingById(" + invented + ")").ToBool()) << invented;
        EXPECT_EQ(Eval("CSoundEngine.GetSoundPosById(" + invented + ")").ToFloat(), 0.0f) << invented;
        EXPECT_FALSE(Eval("CSoundEngine.SetSoundPosById(" + invented + ", 0.5)").ToBool()) << invented;
        Run("CSoundEngine.StopSoundById(" + invented + ")");
    }
    // This also shows that the StopSoundById calls with made-up ids left the real sound playing.
    EXPECT_TRUE(Eval("CSoundEngine.IsPlayingSoundByName(\"test/sfx/a\")").ToBool());
    // Stopped, it ends with its sound: the wrapper is null and the id dead.
    Run("CSoundEngine.StopSoundById(" + byId + ")");
    Engine().StopAllSounds(true);
    // The step lets the engine drop the stopped instance from its list. The script never calls
    // Delete for a sound it started with PlayAndForget.
    sound.Step(0.01f);
    EXPECT_TRUE(Engine().GetInstances().empty());
    EXPECT_TRUE(Eval("CSoundInstance.IsNull(q_S)").ToBool());
    EXPECT_FALSE(Eval("CSoundEngine.IsPlayingById(" + byId + ")").ToBool());
    // Unknown events make nothing.
    EXPECT_TRUE(Eval("CSoundInstance.IsNull(CSoundEngine.PlayAndForget(\"test/sfx/none\", 0.0, 0.0, 0.0))").ToBool());
}

TEST_F(ScriptApiSoundTest, ScriptInstancesLiveUntilDeleteAndAreNullAfter)
{
    Run("q_I <- CSoundInstance.Init(\"test/sfx/a\", 1.0, 2.0, 3.0)");
    ASSERT_FALSE(Eval("CSoundInstance.IsNull(q_I)").ToBool());
    // This counts the instances that scripts own; it falls back to 0 when an instance is handed to
    // an audio volume.
    ASSERT_EQ(m_api.GetState().GetSounds().GetInstanceCount(), 1u);
    CSoundInstance& instance = *Engine().GetInstances()[0];
    EXPECT_FALSE(instance.engineOwned);
    EXPECT_EQ(instance.position, (Vec3{1, 2, 3}));
    // PlayAtPos takes a fraction of the length: half of a 2 s sound.
    EXPECT_EQ(Eval("CSoundInstance.PlayAtPos(q_I, 0.5, false)").ToInteger(), 1);
    EXPECT_NEAR(Eval("CSoundEngine.GetSoundPosById(q_I.GetId())").ToFloat(), 1.0f, 0.01f);
    // The instance's own position is a fraction, so the same spot is 0.5 here and 1.0 second when
    // asked for by id.
    EXPECT_NEAR(Eval("q_I.GetPlaybackPosition()").ToFloat(), 0.5f, 0.01f);
    Run("CSoundInstance.SetPosition(q_I, 7.0, 8.0, 9.0)");
    EXPECT_EQ(instance.position, (Vec3{7, 8, 9}));
    Run("q_I.SetOccludable(0.75)");
    EXPECT_FLOAT_EQ(instance.occlusionWeight, 0.75f);
    Run("q_I.SetVolume(0.25)");
    EXPECT_FLOAT_EQ(Eval("q_I.GetVolume()").ToFloat(), 0.25f);
    // The properties round trip through the record.
    Run("q_P <- CSoundInstanceProperties(30, 45, 90, 0.5)");
    EXPECT_TRUE(Eval("CSoundInstance.SetSoundProperties(q_I, q_P)").ToBool());
    // A fresh record holds -1 everywhere, so the 45 read below can only have come from the
    // instance.
    Run("q_Q <- CSoundInstanceProperties()");
    EXPECT_TRUE(Eval("CSoundInstance.GetSoundProperties(q_I, q_Q)").ToBool());
    EXPECT_FLOAT_EQ(Eval("q_Q.fInsideCone").ToFloat(), 45.0f);
    // The update keeps it (it is not the engine's to end).
    Run("q_I.Stop()");
    // A single step is enough to end a stopped sound that the engine owns; this instance outlasts
    // two.
    sound.Step(0.01f);
    sound.Step(0.01f);
    EXPECT_FALSE(Eval("CSoundInstance.IsNull(q_I)").ToBool());

    // The id is saved first, because GetId is a method and could not be called once the instance
    // is deleted.
    Run("q_Id <- q_I.GetId(); CSoundInstance.Delete(q_I)");
    EXPECT_TRUE(Eval("CSoundInstance.IsNull(q_I)").ToBool());
    EXPECT_TRUE(Engine().GetInstances().empty());
    EXPECT_FALSE(Eval("CSoundEngine.IsPlayingById(q_Id)").ToBool());
    // A deleted instance is null to every function: nothing, or false.
    Run("CSoundInstance.Delete(q_I); CSoundInstance.SetEntity(q_I, 3); CSoundInstance.SetPosition(q_I, 1.0, 1.0, 1.0)");
    EXPECT_EQ(Eval("CSoundInstance.PlayAtPos(q_I, 0.0, false)").ToInteger(), 0);
    EXPECT_FALSE(Eval("CSoundInstance.GetSoundProperties(q_I, q_Q)").ToBool());
    EXPECT_FALSE(Eval("CSoundInstance.SetSoundProperties(q_I, q_Q)").ToBool());
    // The functions above take the instance as an argument and can answer for a dead one. A method
    // call on it raises a script error instead, so scripts have to ask IsNull first.
    EXPECT_FALSE(ErrorOf("q_I.Play()").empty()) << "a method needs a live instance";
    EXPECT_EQ(Eval("CSoundInstance.PlayAtPos(null, 0.0, false)").ToInteger(), 0);
    // Unknown events give null; AsyncInit binds in the background.
    EXPECT_TRUE(Eval("CSoundInstance.IsNull(CSoundInstance.Init(\"test/sfx/none\", 0.0, 0.0, 0.0))").ToBool());
    Run("q_A <- CSoundInstance.AsyncInit(\"test/sfx/click\")");
    EXPECT_FALSE(Eval("CSoundInstance.IsNull(q_A)").ToBool());
    // Index 0 is the new instance: the list was empty after the Delete, and the failed Init added
    // nothing to it.
    EXPECT_TRUE(Engine().GetInstances()[0]->async);
}

TEST_F(ScriptApiSoundTest, RequestsByNameAndCategoryReachTheEngine)
{
    // The three instances cover one category each: click is gui, theme is music and a is ambient.
    // The stops below can so be told apart by who survives them.
    Run("q_Gui <- CSoundInstance.Init(\"test/sfx/click\", 0.0, 0.0, 0.0); CSoundInstance.PlayAtPos(q_Gui, 0.0, false)");
    Run("q_Music <- CSoundInstance.Init(\"test/sfx/theme\", 0.0, 0.0, 0.0); CSoundInstance.PlayAtPos(q_Music, 0.0, false)");
    Run("q_Air <- CSoundInstance.Init(\"test/sfx/a\", 0.0, 0.0, 0.0); CSoundInstance.PlayAtPos(q_Air, 0.0, false)");
    // Of the three names only test/sfx/theme contains this piece, which starts in the middle of
    // the path.
    EXPECT_TRUE(Eval("CSoundEngine.IsPlayingAny_SubStringInSoundName(\"sfx/th\")").ToBool());
    EXPECT_TRUE(Eval("CSoundEngine.PauseSoundByName(\"test/sfx/a\", true)").ToBool());
    EXPECT_TRUE(Eval("q_Air.IsPaused()").ToBool());
    EXPECT_TRUE(Eval("CSoundEngine.PauseSoundByName(\"test/sfx/a\", false)").ToBool());
    Run("CSoundEngine.StopAllSoundsExceptGUI(true)");
    EXPECT_TRUE(Eval("q_Gui.IsPlaying(true)").ToBool());
    // Music survives this stop as well as the gui sound, although the native's name speaks only of
    // the GUI; of the three, just the ambient sound ends.
    EXPECT_TRUE(Eval("q_Music.IsPlaying(true)").ToBool());
    EXPECT_FALSE(Eval("q_Air.IsPlaying(true)").ToBool());
    Run("CSoundEngine.StopAllSoundsInCategory(\"music\", true)");
    EXPECT_FALSE(Eval("q_Music.IsPlaying(true)").ToBool());
    EXPECT_TRUE(Eval("CSoundEngine.StopSoundByName(\"test/sfx/click\", true)").ToBool());
    EXPECT_FALSE(Eval("CSoundEngine.StopSoundByName(\"test/sfx/none\", true)").ToBool());
    // Category volumes (only the global project's categories have them),
    // ducking rules, the game mode and the banks.
    EXPECT_FALSE(Eval("CSoundEngine.SetCategoryVolume(\"nothing\", 0.5)").ToBool());
    Run("CSoundEngine.AddCategoryCategoryDucking(\"gui\", \"ambient\", 0.3)");
    EXPECT_NE(Engine().GetCategoryRules("gui"), nullptr);
    // Removal names only the first category of the pair, and with its single rule gone the engine
    // has no rules entry for it at all.
    Run("CSoundEngine.RemoveCategoryCategoryDucking(\"gui\")");
    EXPECT_EQ(Engine().GetCategoryRules("gui"), nullptr);
    EXPECT_FALSE(Eval("CSoundEngine.LoadSoundBank(\"data/sound/none.fev\", false)").ToBool());
    EXPECT_TRUE(Eval("CSoundEngine.LoadSoundBank(\"data/sound/test.fev\", false)").ToBool());
    EXPECT_TRUE(Eval("CSoundEngine.ReleaseSoundBank(\"data/sound/test.fev\")").ToBool());
    Run("CSoundEngine.SetCombatMusicActive(true)");
    EXPECT_TRUE(Engine().IsCombatMusicActive());
    EXPECT_EQ(Eval("CSoundEngine.GetFoliageMaterial()").ToStringConverted(), String(""));
}

TEST_F(ScriptApiSoundTest, TheCombatMusicStartsOnlyOnceInitMusicSetItUp)
{
    // With no music set up the position is -1, which keeps it apart from 0, the start of the
    // music.
    EXPECT_EQ(Eval("CSoundEngine.MusicGetPlaybackPosition()").ToInteger(), -1);
    EXPECT_FALSE(Eval("CSoundEngine.StartMusic(0.0)").ToBool()) << "no music set up";
    SoundEngineFixture& fixture = sound;
    SoundProjectBuilder music("music");
    music.Category("music");
    // The size, 8 * 8000 = 64000 floats, has to match the 8 and 8000 passed to SampleOf below.
    std::vector<float> frames(8 * 8000, 0.1f);
    music.Event("combat/stems", {music.SampleOf("stems", audio::SOUND_FORMAT_PCMFLOAT, 8, 8000, frames)}, "music");
    // This loads a second project into the running engine; its name is the first part of the event
    // path, as in music/combat/stems.
    ASSERT_TRUE(fixture.Load(music));
    EXPECT_FALSE(Eval("CSoundEngine.InitMusic(\"music/combat/none\")").ToBool());
    EXPECT_TRUE(Eval("CSoundEngine.InitMusic(\"music/combat/stems\")").ToBool());
    // InitMusic can return before the samples are in, so the test waits here to keep StartMusic
    // from depending on load timing.
    fixture.Events().waitForLoads();
    EXPECT_TRUE(Eval("CSoundEngine.StartMusic(0.5)").ToBool());
    // The script's 0.5 is held as a whole number of thousandths, 500.
    EXPECT_EQ(Engine().GetCombatMusic()->GetStartPosition(), 500u) << "the float is the start position";
    EXPECT_TRUE(Eval("CSoundEngine.SetMusicLevel(1.0, 0.5, 0.0, 0.0, 1.0)").ToBool());
    // The music is released whatever the string says; the name given here matches no event.
    Run("CSoundEngine.ReleaseMusic(\"ignored\")");
    EXPECT_FALSE(Eval("CSoundEngine.StartMusic(0.0)").ToBool()) << "released";
}

TEST_F(ScriptApiSoundTest, AudioVolumesAreTheScriptsUntilDestroy)
{
    Run("q_V <- CAudioVolume.Create(4.0)");
    ASSERT_EQ(Engine().GetAudioVolumes().size(), 1u);
    CAudioVolume& volume = *Engine().GetAudioVolumes()[0];
    EXPECT_FALSE(Eval("CAudioVolume.IsInside(q_V, 1.0, 1.0, 1.0)").ToBool()) << "no points yet";
    // The points form a 10 by 10 square at height 0, and the volume was created 4 high. So (5, 5,
    // 1) is inside, (5, 5, 6) is too high and (15, 5, 1) is beside it.
    Run("q_V.AddPoint(0.0, 0.0, 0.0, 0.0); q_V.AddPoint(10.0, 0.0, 0.0, 0.0); q_V.AddPoint(10.0, 10.0, 0.0, 0.0);"
        " q_V.AddPoint(0.0, 10.0, 0.0, 1.0)");
    EXPECT_TRUE(Eval("CAudioVolume.IsInside(q_V, 5.0, 5.0, 1.0)").ToBool());
    EXPECT_FALSE(Eval("CAudioVolume.IsInside(q_V, 5.0, 5.0, 6.0)").ToBool()) << "above its height";
    EXPECT_FALSE(Eval("CAudioVolume.IsInside(q_V, 15.0, 5.0, 1.0)").ToBool());
    Run("q_V.SetManualOccludeTopAndBottom(0.4); q_V.SetReverb(\"room\", -300, true)");
    EXPECT_FLOAT_EQ(volume.GetManualOccludeTopAndBottom(), 0.4f);
    EXPECT_EQ(volume.GetPresetName(), "room");
    // A script instance changes hands; the engine's own do not.
    Run("q_I <- CSoundInstance.Init(\"test/sfx/a\", 0.0, 0.0, 0.0); q_V.AddSound(q_I)");
    Run("q_F <- CSoundEngine.PlayAndForget(\"test/sfx/a\", 0.0, 0.0, 0.0); q_V.AddSound(q_F)");
    // Only q_I was taken in; the sound from PlayAndForget stays with the engine, and offering it
    // is no error.
    ASSERT_EQ(volume.GetSounds().size(), 1u);
    // Ownership moved rather than being shared, so the script side no longer counts the instance
    // and its Delete below has no effect.
    EXPECT_EQ(m_api.GetState().GetSounds().GetInstanceCount(), 0u);
    Run("CSoundInstance.Delete(q_I)");
    EXPECT_FALSE(Eval("CSoundInstance.IsNull(q_I)").ToBool()) << "the volume's, not deleted";
    // Destroying the volume also ends the sounds it holds. The C++ reference to the volume must
    // not be used from here on.
    Run("CAudioVolume.Destroy(q_V)");
    EXPECT_TRUE(Engine().GetAudioVolumes().empty());
    EXPECT_TRUE(Eval("CSoundInstance.IsNull(q_I)").ToBool()) << "gone with its volume";
    // The same point was inside before, so the false comes from the volume being gone. As with
    // instances, functions answer for a dead volume while methods raise an error.
    EXPECT_FALSE(Eval("CAudioVolume.IsInside(q_V, 5.0, 5.0, 1.0)").ToBool());
    EXPECT_FALSE(ErrorOf("q_V.Restart()").empty());
    // A second Destroy and a plain null are both accepted.
    Run("CAudioVolume.Destroy(q_V); CAudioVolume.Destroy(null)");
}

TEST_F(ScriptApiSoundTest, TheForcedTickRunsAtMostOncePerFrameTime)
{
    const uint32_t before = Engine().GetUpdateCount();
    // Both calls see the same clock time, so only the first one updates the engine.
    Run("CSoundInstance.ForcedTick(); CSoundInstance.ForcedTick()");
    EXPECT_EQ(Engine().GetUpdateCount(), before + 1);
    // The fixture's clock moves only when told to, which makes the count exact: one update for the
    // two calls before, one more after these 0.02 seconds.
    sound.clock.realTime += 0.02;
    Run("CSoundInstance.ForcedTick()");
    EXPECT_EQ(Engine().GetUpdateCount(), before + 2);
}

TEST_F(ScriptApiSoundTest, WithoutAnEngineEveryNativeAnswersNeutrally)
{
    // Only the getter is removed; the fixture's engine lives on, which is why the last check can
    // still look into it.
    m_api.GetState().GetSounds().SetEngine(nullptr);
    EXPECT_TRUE(Eval("CSoundInstance.IsNull(CSoundEngine.PlayAndForget(\"test/sfx/a\", 0.0, 0.0, 0.0))").ToBool());
    EXPECT_TRUE(Eval("CSoundInstance.IsNull(CSoundInstance.Init(\"test/sfx/a\", 0.0, 0.0, 0.0))").ToBool());
    EXPECT_FALSE(Eval("CSoundEngine.LoadSoundBank(\"data/sound/test.fev\", false)").ToBool());
    // The neutral answer depends on the native: a null object, false, or -1 here, the same as with
    // an engine that has no music set up.
    EXPECT_EQ(Eval("CSoundEngine.MusicGetPlaybackPosition()").ToInteger(), -1);
    EXPECT_FALSE(Eval("CSoundEngine.StartMusic(0.0)").ToBool());
    EXPECT_FALSE(Eval("CSoundEngine.GetPaused()").ToBool());
    EXPECT_TRUE(Eval("CAudioVolume.Create(2.0) == null || true").ToBool());
    Run("CSoundEngine.StopAllSounds(true); CSoundEngine.ReloadBanks(); CSoundInstance.ForcedTick()");
    // The Create call above must not have reached the engine by some other way than the getter.
    EXPECT_TRUE(Engine().GetAudioVolumes().empty());
}
}
