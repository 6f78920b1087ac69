// The engine's category half: the master volume, category volumes from the
// console and script volumes, the duck factors and the combat switch; the
// pause of categories, the paused game's ducking event and the sound states;
// reverb requests and the one-second blend; the speaker mode's name.

#include "SoundEngineFixture.h"

#include "console/definitions/SystemVars.h"

#include <cmath>

using namespace audio;

namespace
{
// Returns -1 when the category can't be found or read. No test expects that value, so a missing
// category fails the comparison instead of passing for a silent one.
float CategoryVolume(SoundEngineFixture& sound, const char* name)
{
    EventCategory category;
    float volume = -1.0f;
    if (sound.Events().getCategory(name, &category) != OK || sound.Events().getVolume(category, &volume) != OK)
        return -1.0f;
    return volume;
}

// A failed lookup also gives false, so a true result is the stronger one: it proves that the
// category exists and is paused.
bool CategoryPaused(SoundEngineFixture& sound, const char* name)
{
    EventCategory category;
    bool paused = false;
    return sound.Events().getCategory(name, &category) == OK && sound.Events().getPaused(category, &paused) == OK &&
           paused;
}

// Counts the records since the log was last cleared. Searching backwards from position 0 can match
// at the very start alone, which makes it a prefix test, and the empty default prefix matches
// every record of that call. The engine must have been made with callLog on for there to be
// something to count.
size_t CountCalls(SoundEngineFixture& sound, const std::string& call, const std::string& argsPrefix = "")
{
    size_t count = 0;
    for (const CallRecord& record : CallLogReader(sound.Events().getCallLog()).Calls(call))
        if (record.args.rfind(argsPrefix, 0) == 0)
            ++count;
    return count;
}

// An engine started with the global project (rules as given) and a test
// project of one looping event per category.
struct GlobalSound
{
    // The fixture is made without starting the engine, because the global project has to be
    // registered before Init runs. The test project is loaded afterwards, into the running engine.
    explicit GlobalSound(const std::vector<std::string>& rules = {}, bool callLog = false)
        : sound({.callLog = callLog, .init = false})
    {
        sound.Register(GlobalProject(rules));
        EXPECT_TRUE(sound.Engine().Init());
        // Each pair is an event and its category. The tests reach the events under the sfx group,
        // so "gun" plays as "test/sfx/gun" in category "weapon".
        EXPECT_TRUE(sound.Load(TestProject({{"gun", "weapon"},
                                            {"air", "ambient"},
                                            {"theme", "music"},
                                            {"click", "gui"},
                                            {"voice", "guiVO"},
                                            {"scene", "cutscene"}})));
    }
    CSoundEngine& Engine() { return sound.Engine(); }
    SoundEngineFixture sound;
};

const char* const kGamePaused = "global/category_ducking/gamepaused";
const char* const kGamePausedMovie = "global/category_ducking/gamepausedMovie";

// ---- Volumes

TEST(SoundCategories, MasterVolumeIsSetOnlyWhenItChanges)
{
    // Set before the engine is created, so the start already applies 1.0 and the first counted
    // step finds no change to make.
    CVarRestore master(s_sound_volume, 1.0f);
    GlobalSound global({}, true);
    SoundEngineFixture& sound = global.sound;
    // Drops the calls made during start-up, which would otherwise be counted with those of the
    // steps below.
    sound.Events().clearCallLog();
    sound.Step(0.01f);
    EXPECT_EQ(CountCalls(sound, "EventCategory::setVolume", "c0."), 0u);
    s_sound_volume.SetFloat(0.5f);
    // The first of these two steps applies 0.5; the second finds the applied volume equal to the
    // wanted one and must stay quiet, so the total is 1 and not 2.
    sound.Step(0.01f);
    sound.Step(0.01f);
    EXPECT_EQ(CountCalls(sound, "EventCategory::setVolume", "c0."), 1u) << CallLogReader(sound.Events().getCallLog()).Text();
    EXPECT_FLOAT_EQ(global.Engine().GetAppliedMasterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(CategoryVolume(sound, "master"), 0.5f);
}

TEST(SoundCategories, TargetsFromConsoleAndScriptVolumesTimesTheDuckFactors)
{
    CVarRestore music(s_sound_musicvolume, 0.6f);
    CVarRestore voice(s_sound_VOvolume, 0.5f);
    GlobalSound global;
    CSoundEngine& engine = global.Engine();
    // A script volume for a category that has one; the music, voice and
    // combat ones are kept, never used; an unknown category is not added.
    EXPECT_TRUE(engine.SetCategoryVolume("ambient", 0.4f));
    // Out of range on purpose: the call succeeds, but the stored script volume is held at 1.0, as
    // the check below shows.
    EXPECT_TRUE(engine.SetCategoryVolume("hits", 7.0f));
    EXPECT_TRUE(engine.SetCategoryVolume("music", 0.2f));
    EXPECT_TRUE(engine.SetCategoryVolume("guiVO", 0.1f));
    EXPECT_TRUE(engine.SetCategoryVolume("musiccombat", 0.3f));
    EXPECT_FALSE(engine.SetCategoryVolume("nothing", 0.5f));
    EXPECT_FLOAT_EQ(engine.GetScriptVolume("hits"), 1.0f);
    EXPECT_FLOAT_EQ(engine.GetScriptVolume("music"), 0.2f);
    global.sound.Step(0.01f);
    // The rows show which source wins. "ambient" takes its script volume, 0.4; "music" and "guiVO"
    // follow the console at 0.6 and 0.5 in spite of script volumes of 0.2 and 0.1; "musiccombat"
    // stays at 1.0 although 0.3 is stored for it; "weapon" has no script volume and gets 1.0. No
    // ducking rule is active, so the factors leave these numbers as they are.
    struct SCase
    {
        const char* category;
        float volume;
    } cases[] = {
        {"ambient", 0.4f}, {"hits", 1.0f}, {"music", s_sound_musicvolume.GetFloat()},
        {"guiVO", s_sound_VOvolume.GetFloat()}, {"musiccombat", 1.0f}, {"weapon", 1.0f},
    };
    for (const SCase& c : cases)
        EXPECT_FLOAT_EQ(CategoryVolume(global.sound, c.category), c.volume) << c.category;
    EXPECT_FLOAT_EQ(engine.GetAppliedMusicLevel(), s_sound_musicvolume.GetFloat());
    EXPECT_EQ(engine.GetDuckFactors().count("nothing"), 0u);
}

TEST(SoundCategories, CategoryVolumesFollowTheCategoriesOfEachGlobalProject)
{
    CVarRestore music(s_sound_musicvolume, 0.6f);
    GlobalSound global({}, true);
    CSoundEngine& engine = global.Engine();
    SoundEngineFixture& sound = global.sound;
    ASSERT_TRUE(engine.SetCategoryVolume("ambient", 0.4f));
    sound.Step(0.01f);
    EXPECT_FLOAT_EQ(CategoryVolume(sound, "ambient"), 0.4f);
    // Steady frames find their categories without looking them up by name,
    // and still follow the script volumes.
    sound.Events().clearCallLog();
    // The log was cleared before this call, so the count below covers both the setter and the two
    // frames; neither may look a category up by name.
    ASSERT_TRUE(engine.SetCategoryVolume("ambient", 0.7f));
    sound.Step(0.01f);
    sound.Step(0.01f);
    EXPECT_EQ(CountCalls(sound, "EventSystem::getCategory"), 0u) << CallLogReader(sound.Events().getCallLog()).Text();
    // The helper looks the category up by name itself, so this check has to follow the count
    // above.
    EXPECT_FLOAT_EQ(CategoryVolume(sound, "ambient"), 0.7f);

    // A restart on a global project whose categories differ: "ambient" is
    // gone, "rain" is new, "music" is a category of the new system.
    engine.Shutdown();
    // Carries the same project name as the first one, so the Init below starts on these categories
    // instead of the old ones.
    SoundProjectBuilder other("global");
    for (const char* name : {"rain", "music", "weapon"})
        other.Category(name);
    sound.Register(other);
    ASSERT_TRUE(engine.Init());
    // The factors have to be rebuilt from the new project. An entry left over from the old one
    // would let the engine accept "ambient", which this system doesn't have.
    EXPECT_EQ(engine.GetDuckFactors().count("ambient"), 0u);
    EXPECT_FALSE(engine.SetCategoryVolume("ambient", 0.2f));
    ASSERT_TRUE(engine.SetCategoryVolume("rain", 0.25f));
    sound.Step(0.01f);
    const struct
    {
        const char* category;
        float volume;
    } cases[] = {{"rain", 0.25f}, {"music", 0.6f}, {"weapon", 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CategoryVolume(sound, c.category), c.volume) << c.category;
    EXPECT_FLOAT_EQ(engine.GetAppliedMusicLevel(), 0.6f);
}

TEST(SoundCategories, CombatMusicTakesTheDuckFactorOfMusiccombat)
{
    CVarRestore music(s_sound_musicvolume, 0.6f);
    GlobalSound global;
    CSoundEngine& engine = global.Engine();
    // While something in "weapon" plays, "musiccombat" is lowered towards 0.5. The thirty steps of
    // 0.1 below run for 3 seconds, enough to get past the attack and settle on exactly that
    // factor.
    engine.AddCategoryCategoryDucking("weapon", "musiccombat", 0.5f);
    CSoundInstance gun(engine);
    ASSERT_TRUE(gun.Init("test/sfx/gun"));
    ASSERT_TRUE(gun.Play());
    // Past the rule's two-second attack.
    for (int frame = 0; frame < 30; ++frame)
        global.sound.Step(0.1f);
    EXPECT_FLOAT_EQ(engine.GetDuckFactor("musiccombat"), 0.5f);
    const float musicVolume = s_sound_musicvolume.GetFloat();
    // With the combat switch off the rule has no effect on "music", which stays at the console's
    // 0.6.
    EXPECT_FLOAT_EQ(CategoryVolume(global.sound, "music"), musicVolume);
    // From here "music" is multiplied by the factor of "musiccombat": 0.6 * 0.5 gives 0.3. The
    // volume lands on the "music" category, so code that ducks combat music must not expect to see
    // it on "musiccombat".
    engine.SetCombatMusicActive(true);
    global.sound.Step(0.1f);
    EXPECT_FLOAT_EQ(CategoryVolume(global.sound, "music"), 0.5f * musicVolume);
    // "musiccombat" itself is never set.
    EXPECT_FLOAT_EQ(CategoryVolume(global.sound, "musiccombat"), 1.0f);
}

TEST(SoundCategories, MusicAndVoiceChangesReachCutsceneAndVoiceInstances)
{
    CVarRestore music(s_sound_musicvolume, 0.6f);
    CVarRestore voice(s_sound_VOvolume, 0.5f);
    GlobalSound global({}, true);
    CSoundEngine& engine = global.Engine();
    CSoundInstance scene(engine);
    ASSERT_TRUE(scene.Init("test/sfx/scene"));
    ASSERT_TRUE(scene.Play());
    CSoundInstance line(engine);
    ASSERT_TRUE(line.Init("test/sfx/voice"));
    // The voice instance is initialised but not played. The rule is attached by hand so that its
    // voScale can show whether a changed voice volume reaches instances that merely exist.
    auto rule = std::make_unique<CSoundDucking>();
    rule->target = "music";
    rule->gain = 0.5f;
    line.duckings.push_back(std::move(rule));
    // Lets the starting volumes settle before the log is cleared, so that the next step really is
    // one without changes.
    global.sound.Step(0.01f);
    global.sound.Events().clearCallLog();
    // Unchanged volumes touch neither.
    global.sound.Step(0.01f);
    EXPECT_EQ(CountCalls(global.sound, "Channel::setSpeakerLevels"), 0u);
    // The count was still 0 just before this change, so the two calls found after the next step
    // come from the music volume alone.
    s_sound_musicvolume.SetFloat(0.3f);
    global.sound.Step(0.01f);
    // The cutscene sound's music stem is re-levelled (left and right rows).
    EXPECT_EQ(CountCalls(global.sound, "Channel::setSpeakerLevels"), 2u);
    s_sound_VOvolume.SetFloat(0.25f);
    global.sound.Step(0.01f);
    EXPECT_FLOAT_EQ(line.duckings[0]->voScale, s_sound_VOvolume.GetFloat());
}

// ---- Pause

TEST(SoundCategories, PauseAllCategoriesSparesMusicAndGuiAndTheFocusPauses)
{
    GlobalSound global;
    CSoundEngine& engine = global.Engine();
    engine.PauseAllCategories(true);
    EXPECT_TRUE(engine.GetPaused());
    for (const char* name : {"ambient", "weapon", "guiVO", "cutscene", "musiccombat"})
        EXPECT_TRUE(CategoryPaused(global.sound, name)) << name;
    // These two are left out by PauseAllCategories and have calls of their own, tried below. Code
    // that wants silence from everything has to use both kinds.
    EXPECT_FALSE(CategoryPaused(global.sound, "music"));
    EXPECT_FALSE(CategoryPaused(global.sound, "gui"));
    engine.PauseAllCategories(false);
    EXPECT_FALSE(CategoryPaused(global.sound, "ambient"));

    // The second argument decides whether "gui" goes along: with false only "music" pauses, with
    // true both do.
    engine.SetMusicPaused(true, false);
    EXPECT_TRUE(CategoryPaused(global.sound, "music"));
    EXPECT_FALSE(CategoryPaused(global.sound, "gui"));
    engine.SetMusicPaused(true, true);
    EXPECT_TRUE(CategoryPaused(global.sound, "gui"));
    // Releases "gui" alone. "music" was paused by the same call as "gui" but keeps its own pause
    // until SetMusicPaused(false, ...) lifts it.
    engine.SetGuiPaused(false);
    EXPECT_FALSE(CategoryPaused(global.sound, "gui"));
    EXPECT_TRUE(CategoryPaused(global.sound, "music"));
    engine.SetMusicPaused(false, true);
    EXPECT_FALSE(CategoryPaused(global.sound, "music"));
}

TEST(SoundCategories, SetGameModePlaysThePauseEventOnceAndOnlyWhileRunning)
{
    GlobalSound global;
    CSoundEngine& engine = global.Engine();
    engine.SetGameMode(true);
    // The repeated call must not start a second copy of the event; the count below stays at 1.
    engine.SetGameMode(true);
    EXPECT_EQ(InstancesNamed(engine, kGamePaused), 1u);
    EXPECT_TRUE(engine.AreCategoriesPaused());
    // The event is the engine's own and is kept while it lives.
    global.sound.Step(0.5f);
    EXPECT_EQ(InstancesNamed(engine, kGamePaused), 1u);
    engine.SetGameMode(false);
    EXPECT_EQ(InstancesNamed(engine, kGamePaused), 0u);
    EXPECT_FALSE(engine.AreCategoriesPaused());
    // In any state but 0, resuming the game changes nothing.
    for (int state = 1; state <= 5; ++state)
    {
        // Going through 0 clears what the last round left behind, so each state is entered over a
        // game that has just been paused by SetGameMode.
        engine.SetPauseState(0);
        engine.SetGameMode(true);
        engine.SetPauseState(state);
        // Read after the state is set, because entering a state can itself start or stop the
        // event. What is tested is that SetGameMode(false) leaves the number alone, whatever it
        // is.
        const size_t events = InstancesNamed(engine, kGamePaused);
        engine.SetGameMode(false);
        EXPECT_EQ(InstancesNamed(engine, kGamePaused), events) << state;
        // This holds for state 3 too, although entering 3 from 0 doesn't pause the categories.
        // Here SetGameMode(true) had paused them first, and state 3 doesn't undo that.
        EXPECT_TRUE(engine.AreCategoriesPaused()) << state;
    }
}

TEST(SoundCategories, PauseStatesAsOneTable)
{
    // Each row gives what must follow when the state is entered from 0. State 1 is the one that
    // stops sounds and state 2 the one that sets their volumes again. State 3 stands apart: it
    // plays the movie event in place of the ordinary one and leaves the categories running.
    struct SCase
    {
        int state;
        bool stopsEvents;
        bool setsVolumes;
        bool pausedEvent;
        bool movieEvent;
        bool categoriesPaused;
    } cases[] = {
        {1, true, false, true, false, true},  {2, false, true, true, false, true},
        {3, false, false, false, true, false}, {4, false, false, true, false, true},
        {5, false, false, true, false, true},
    };
    for (const SCase& c : cases)
    {
        // A fresh engine for each row keeps rows from affecting each other and makes the sound
        // below the first event instance, which the "e0." prefix further down depends on.
        GlobalSound global({}, true);
        CSoundEngine& engine = global.Engine();
        CSoundInstance air(engine);
        ASSERT_TRUE(air.Init("test/sfx/air"));
        ASSERT_TRUE(air.Play());
        // Done before the log is cleared, so this volume change isn't mistaken for one made by the
        // state.
        air.SetVolume(0.25f);
        global.sound.Events().clearCallLog();
        engine.SetPauseState(c.state);
        EXPECT_EQ(engine.GetPauseState(), c.state);
        const std::string log = CallLogReader(global.sound.Events().getCallLog()).Text();
        EXPECT_EQ(CountCalls(global.sound, "Event::stop") > 0, c.stopsEvents) << c.state << "\n" << log;
        EXPECT_EQ(air.stopRequested, c.stopsEvents) << c.state;
        // The sound's own event is the first instance (the pause events play
        // and set their own volume).
        EXPECT_EQ(CountCalls(global.sound, "Event::setVolume", "e0.") > 0, c.setsVolumes) << c.state << "\n" << log;
        EXPECT_EQ(InstancesNamed(engine, kGamePaused), c.pausedEvent ? 1u : 0u) << c.state;
        EXPECT_EQ(InstancesNamed(engine, kGamePausedMovie), c.movieEvent ? 1u : 0u) << c.state;
        EXPECT_EQ(engine.AreCategoriesPaused(), c.categoriesPaused) << c.state;
        // The same state again changes nothing.
        global.sound.Events().clearCallLog();
        // The whole log must stay empty, not just the calls named above, so an unchanged state has
        // to return before it touches the sound layer.
        engine.SetPauseState(c.state);
        EXPECT_TRUE(global.sound.Events().getCallLog().Records().empty()) << c.state;
        // Back to 0: both events go, the categories run.
        engine.SetPauseState(0);
        EXPECT_EQ(InstancesNamed(engine, kGamePaused), 0u) << c.state;
        EXPECT_EQ(InstancesNamed(engine, kGamePausedMovie), 0u) << c.state;
        EXPECT_FALSE(engine.AreCategoriesPaused()) << c.state;
    }
}

// ---- Reverb

void ExpectReverb(const REVERB_PROPERTIES& actual, const REVERB_PROPERTIES& expected, const char* what)
{
// AUDIO_REVERB_FIELDS expands this once for each field it lists, and the field's name is pasted
// into the message, as in "copy Room". The comparison is exact for floating-point fields too, so a
// blend that ends merely close to its target fails.
#define EXPECT_REVERB_FIELD(kind, name) EXPECT_EQ(actual.name, expected.name) << what << " " #name;
    AUDIO_REVERB_FIELDS(EXPECT_REVERB_FIELD)
#undef EXPECT_REVERB_FIELD
}

// Reads the values back from the sound layer, so the tests see what was really applied and not
// what the engine believes it set.
REVERB_PROPERTIES LayerReverb(SoundEngineFixture& sound)
{
    REVERB_PROPERTIES properties{};
    sound.Events().getReverbProperties(&properties);
    return properties;
}

TEST(SoundCategories, ReverbRequestsAndUnknownPresets)
{
    GlobalSound global;
    CSoundEngine& engine = global.Engine();
    // "*empty*" means that no request is waiting. It differs from the empty string, which is
    // itself a request for the off preset.
    EXPECT_EQ(engine.GetPendingReverbName(), "*empty*");
    engine.SetReverb("room", -500);
    // An empty name while a change is pending is ignored.
    engine.SetReverb("", 7);
    EXPECT_EQ(engine.GetPendingReverbName(), "room");
    // The ignored call must leave the room value alone as well: still -500, not the 7 passed with
    // it.
    EXPECT_EQ(engine.GetRoomOverride(), -500);
    global.sound.Step(0.01f);
    EXPECT_EQ(engine.GetPendingReverbName(), "*empty*");
    EXPECT_EQ(engine.GetCurrentReverbName(), "room");
    // An empty name with nothing pending asks for the off preset, room -10000.
    engine.SetReverb("", 7);
    EXPECT_EQ(engine.GetPendingReverbName(), "");
    // The 7 passed in is not used; asking for the off preset brings its own room value.
    EXPECT_EQ(engine.GetRoomOverride(), -10000);
    global.sound.Step(0.01f);
    EXPECT_EQ(engine.GetCurrentReverbName(), "");
    // An unknown preset clears the request at the next update and keeps the
    // reverb.
    for (int frame = 0; frame < 150; ++frame)
        global.sound.Step(0.01f);
    // The 150 steps of 0.01 make 1.5 seconds, so the one-second blend to the off preset is over.
    // Taken during a blend, this snapshot would differ from the later one even if the unknown
    // preset did nothing.
    const REVERB_PROPERTIES before = LayerReverb(global.sound);
    engine.SetReverb("cathedral", 0);
    global.sound.Step(0.01f);
    EXPECT_EQ(engine.GetPendingReverbName(), "*empty*");
    EXPECT_EQ(engine.GetCurrentReverbName(), "");
    // -1 stands for no blend in progress; a blend started by the unknown name would have set the
    // weight to 1.
    EXPECT_FLOAT_EQ(engine.GetReverbBlendWeight(), -1.0f);
    ExpectReverb(LayerReverb(global.sound), before, "kept");
}

TEST(SoundCategories, ReverbBlendsOverOneSecondAndEndsOnAnExactCopy)
{
    GlobalSound global;
    CSoundEngine& engine = global.Engine();
    // The first update copies the off target and ends the blend.
    global.sound.Step(0.01f);
    EXPECT_FLOAT_EQ(engine.GetReverbBlendWeight(), -1.0f);
    ExpectReverb(LayerReverb(global.sound), REVERB_PRESET_OFF, "first update");

    REVERB_PROPERTIES room{};
    ASSERT_EQ(global.sound.Events().getReverbPreset("room", &room, nullptr), OK);
    engine.SetReverb("room", -500);
    global.sound.Step(0.01f); // the request is taken after the blend step
    // The weight is the part of the blend still to come: it starts at 1 and falls by each frame's
    // delta, so the position applied is 1 minus the weight.
    EXPECT_FLOAT_EQ(engine.GetReverbBlendWeight(), 1.0f);
    const REVERB_PROPERTIES& off = REVERB_PRESET_OFF;
    // A frame applies its position first and lowers the weight afterwards, so t lags one frame
    // behind. The first frame applies 0 and leaves 0.75, the second applies 0.25 and leaves 0.25,
    // the third applies 0.75 and leaves 0.125. These deltas are exact in binary, so rounding can't
    // shift the expected values.
    struct SFrame
    {
        float dt;
        float t; // the blend position this frame applies
    } frames[] = {{0.25f, 0.0f}, {0.5f, 0.25f}, {0.125f, 0.75f}};
    for (const SFrame& f : frames)
    {
        global.sound.Step(f.dt);
        const REVERB_PROPERTIES now = LayerReverb(global.sound);
        // Room heads for the requested -500 and not for the preset's own value. Starting from
        // -10000, t = 0.25 would give -10000 + 9500 * 0.25 = -7625. The cast drops the fraction,
        // so an engine that rounded instead could be off by one.
        EXPECT_EQ(now.Room, int32_t(float(off.Room) + float(-500 - off.Room) * f.t)) << f.t;
        EXPECT_EQ(now.RoomHF, int32_t(float(off.RoomHF) + float(room.RoomHF - off.RoomHF) * f.t)) << f.t;
        EXPECT_EQ(now.Reverb, int32_t(float(off.Reverb) + float(room.Reverb - off.Reverb) * f.t)) << f.t;
        EXPECT_FLOAT_EQ(now.DecayTime, off.DecayTime + (room.DecayTime - off.DecayTime) * f.t) << f.t;
        // Instance and Flags are not blended; they keep the starting preset's values until the
        // final copy.
        EXPECT_EQ(now.Instance, off.Instance);
        EXPECT_EQ(now.Flags, off.Flags);
    }
    // Weight 0.125 left: one more frame brings it to 0, the next copies.
    global.sound.Step(0.5f);
    // 0.125 - 0.5 would be negative, but the weight stops at 0. That matters because -1 already
    // has a meaning of its own.
    EXPECT_FLOAT_EQ(engine.GetReverbBlendWeight(), 0.0f);
    global.sound.Step(0.01f);
    REVERB_PROPERTIES expected = room;
    // The final copy takes the preset as it is except for Room, which the request overrides.
    expected.Room = -500;
    ExpectReverb(LayerReverb(global.sound), expected, "copy");
    EXPECT_FLOAT_EQ(engine.GetReverbBlendWeight(), -1.0f);
}

TEST(SoundCategories, ReverbBlendRunsWhilePaused)
{
    GlobalSound global;
    CSoundEngine& engine = global.Engine();
    engine.SetPauseState(4);
    engine.SetReverb("hall", 0);
    // The loop below calls Update directly and leaves this clock alone, so a blend driven by game
    // time would not move. Twenty updates of 0.1 make 2 seconds, which leaves room for the update
    // that takes the request, the one-second blend and the closing copy.
    global.sound.clock.gameTime = 0.0f;
    for (int frame = 0; frame < 20; ++frame)
    {
        // The real delta moves it; the game clock stands.
        global.sound.outputClock.Advance(0.1f);
        engine.Update(0.1f, Quaternion::Identity(), Vec3());
    }
    EXPECT_EQ(engine.GetCurrentReverbName(), "hall");
    EXPECT_FLOAT_EQ(engine.GetReverbBlendWeight(), -1.0f);
}

TEST(SoundCategories, SpeakerModeNamesTheDriversOwnMode)
{
    struct SCase
    {
        SPEAKERMODE mode;
        const char* key;
    } cases[] = {
        {SPEAKERMODE_MONO, "sound_speakermode_mono"},   {SPEAKERMODE_STEREO, "sound_speakermode_stereo"},
        {SPEAKERMODE_QUAD, "sound_speakermode_40"},     {SPEAKERMODE_SURROUND, "sound_speakermode_50"},
        {SPEAKERMODE_5POINT1, "sound_speakermode_51"},  {SPEAKERMODE_7POINT1, "sound_speakermode_71"},
        {SPEAKERMODE_MYEARS, "sound_speakermode_myears"},
    };
    for (const SCase& c : cases)
    {
        SoundEngineTestSetup setup;
        // The single device decides the mode, so it must be in the setup before the fixture is
        // built from it.
        setup.devices = {OutputDevice{"Device", c.mode, CAPS_NONE, {}}};
        SoundEngineFixture sound(setup);
        std::string name;
        EXPECT_TRUE(sound.Engine().GetSpeakerModeName(name));
        EXPECT_EQ(name, c.key);
    }
    // Forced stereo still names the driver's own mode.
    {
        // Set before the engine starts, so that the forced mode is in effect when the name is
        // asked for.
        CVarRestore stereo(s_sound_forcestereo, 1);
        SoundEngineTestSetup setup;
        setup.devices = {OutputDevice{"Device", SPEAKERMODE_5POINT1, CAPS_NONE, {}}};
        SoundEngineFixture sound(setup);
        std::string name;
        EXPECT_TRUE(sound.Engine().GetSpeakerModeName(name));
        EXPECT_EQ(name, "sound_speakermode_51");
    }
    // Without the layer: false and the text unchanged.
    SoundEngineFixture none({.init = false});
    // Filled beforehand so that a call which fails but still clears or overwrites the text is
    // noticed.
    std::string name = "before";
    EXPECT_FALSE(none.Engine().GetSpeakerModeName(name));
    EXPECT_EQ(name, "before");
    std::vector<std::string> presets;
    EXPECT_FALSE(none.Engine().ListReverbPresets(presets));
}

TEST(SoundCategories, ListReverbPresetsNamesEveryPresetInOrder)
{
    GlobalSound global;
    std::vector<std::string> presets;
    EXPECT_TRUE(global.Engine().ListReverbPresets(presets));
    // Comparing whole vectors checks order and number together: a swapped, missing or extra preset
    // fails.
    EXPECT_EQ(presets, (std::vector<std::string>{"room", "hall"}));
}
} // namespace
