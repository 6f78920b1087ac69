// The engine's requests and queries by name, category and id; the event
// list and the foliage name; occlusion through a scripted ray query.

#include "SoundEngineFixture.h"

#include <cmath>

using namespace audio;

namespace
{
// Gives back a fixture whose engine has loaded a project made from pairs of event name and
// category. An entry named "a" is asked for in the tests as "test/sfx/a". The entry's position in
// the list is also its event index, which the property set below relies on.
std::unique_ptr<SoundEngineFixture> StartedWith(const std::vector<std::pair<std::string, std::string>>& events,
                                                SoundEngineTestSetup setup = {})
{
    auto sound = std::make_unique<SoundEngineFixture>(setup);
    SoundProjectBuilder project = TestProject(events);
    // "test/sfx/one" (when asked for) has a single playback slot.
    for (size_t index = 0; index < events.size(); ++index)
        if (events[index].first == "one")
            project.Set(uint32_t(index), EVENTPROPERTY_MAX_PLAYBACKS, 1.0f);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns the fixture. A failed load is reported here and the test goes on.
    EXPECT_TRUE(sound->Load(project));
    return sound;
}

TEST(SoundRequests, PlayAndForgetWithEveryFlag)
{
    auto sound = StartedWith({{"a", "ambient"}, {"one", "ambient"}});
    CSoundEngine& engine = sound->Engine();
    // Plain: the engine's own, playing, gone once it ends.
    CSoundInstance* plain = engine.PlayAndForget("test/sfx/a");
    // The test never deletes what PlayAndForget returns: the engine owns these instances, and the
    // pointers must not be used once the update at the end has dropped them.
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->autoRelease);
    EXPECT_TRUE(plain->engineOwned);
    EXPECT_TRUE(sound->Playing(*plain));
    // At a position, pushed to the layer.
    const Vec3 at{3, 4, 5};
    CSoundInstance* placed = engine.PlayAndForget("test/sfx/a", &at);
    ASSERT_NE(placed, nullptr);
    VECTOR position;
    ASSERT_EQ(sound->Events().get3DAttributes(placed->event, &position, nullptr, nullptr), OK);
    EXPECT_EQ(position.x, 3.0f);
    EXPECT_EQ(position.z, 5.0f);
    // Paused: the event is held and the instance counts as stopped.
    CSoundInstance* paused = engine.PlayAndForget("test/sfx/a", nullptr, true);
    ASSERT_NE(paused, nullptr);
    bool isPaused = false;
    // The pause is read from the layer's event, not from the instance, so this shows that the flag
    // reached the layer.
    ASSERT_EQ(sound->Events().getPaused(paused->event, &isPaused), OK);
    EXPECT_TRUE(isPaused);
    // Busy: with every slot taken nothing is made.
    ASSERT_NE(engine.PlayAndForget("test/sfx/one", nullptr, false, true), nullptr);
    // Counted after the first "one" took its only slot, so the refused second call and the unknown
    // name below must both leave exactly this many instances.
    const size_t before = engine.GetInstances().size();
    EXPECT_EQ(engine.PlayAndForget("test/sfx/one", nullptr, false, true), nullptr);
    EXPECT_EQ(engine.GetInstances().size(), before);
    // Unknown names make nothing either.
    EXPECT_EQ(engine.PlayAndForget("test/sfx/none"), nullptr);
    EXPECT_EQ(engine.GetInstances().size(), before);
    // Stopped sounds end and go with the next update.
    engine.StopAllSounds(true);
    // StopAllSounds alone does not shrink the list; the instances go in the update that follows.
    // The paused one has to go as well, or the count would stay at 1.
    sound->Step(0.01f);
    EXPECT_EQ(engine.GetInstances().size(), 0u);
}

TEST(SoundRequests, PlayFromTimeSeeksInSecondsAndPlays)
{
    auto sound = StartedWith({{"a", "ambient"}});
    CSoundInstance* instance = sound->Engine().PlayFromTime("test/sfx/a", 1.25f);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->IsPlaying(true));
    EXPECT_FALSE(instance->IsPaused());
    // The position comes back in seconds. The tolerance of 0.002 leaves room for the rounding to
    // whole milliseconds.
    EXPECT_NEAR(sound->Engine().GetSoundPosById(instance->GetId()), 1.25f, 0.002f);
    // Without the layer nothing is made.
    SoundEngineFixture none({.init = false});
    // The fixture is built with init off, so both calls must return null instead of reaching for a
    // layer that was not started.
    EXPECT_EQ(none.Engine().PlayFromTime("test/sfx/a", 1.0f), nullptr);
    EXPECT_EQ(none.Engine().PlayAndForget("test/sfx/a"), nullptr);
}

TEST(SoundRequests, StopsByCategoryAndName)
{
    auto sound = StartedWith({{"theme", "music"}, {"combat", "musiccombat"}, {"click", "gui"}, {"air", "ambient"},
                              {"root", ""}});
    CSoundEngine& engine = sound->Engine();
    // Raw pointers owned by the test. They are deleted by hand at its end, while the engine they
    // were made with still exists.
    std::map<std::string, CSoundInstance*> held;
    auto playAll = [&] {
        for (const char* name : {"theme", "combat", "click", "air", "root"})
        {
            // Each round starts from five fresh, playing instances, so a stop in one case cannot
            // leak into the next. In the first round the map gives a null pointer, which delete
            // accepts.
            delete held[name];
            held[name] = new CSoundInstance(engine);
            // Inside a lambda a failed ASSERT leaves only the lambda; the test body carries on
            // after playAll.
            ASSERT_TRUE(held[name]->Init(std::string("test/sfx/") + name));
            ASSERT_TRUE(held[name]->Play());
        }
    };
    // Each case lists exactly the names that must fall silent. The category match is exact:
    // "music" stops theme but not combat, whose category is "musiccombat". StopAllSoundsExceptGUI
    // spares more than click: theme and root also play on.
    struct SCase
    {
        const char* what;
        std::function<void()> stop;
        std::vector<std::string> stopped;
    } cases[] = {
        {"all", [&] { engine.StopAllSounds(true); }, {"theme", "combat", "click", "air", "root"}},
        {"music exactly", [&] { engine.StopAllSoundsInCategory("music", true); }, {"theme"}},
        {"all but the interface", [&] { engine.StopAllSoundsExceptGUI(true); }, {"combat", "air"}},
        {"by name", [&] { EXPECT_TRUE(engine.StopSoundByName("test/sfx/air", true)); }, {"air"}},
    };
    for (const SCase& c : cases)
    {
        playAll();
        c.stop();
        for (const auto& [name, instance] : held)
        {
            // Checked in both directions: a listed sound that still plays fails, and so does an
            // unlisted one that was stopped.
            const bool expected = std::find(c.stopped.begin(), c.stopped.end(), name) != c.stopped.end();
            EXPECT_EQ(!sound->Playing(*instance), expected) << c.what << ": " << name;
        }
    }
    EXPECT_FALSE(engine.StopSoundByName("test/sfx/none", true));
    // A fade-out stop keeps the event playing until its fade ends.
    playAll();
    EXPECT_TRUE(engine.StopSoundByName("test/sfx/air", false));
    // With false the stop is only requested, so the flag on the instance is checked here and not
    // silence.
    EXPECT_TRUE(held["air"]->stopRequested);
    EXPECT_TRUE(engine.PauseSoundByName("test/sfx/theme", true));
    EXPECT_TRUE(held["theme"]->IsPaused());
    EXPECT_TRUE(engine.PauseSoundByName("test/sfx/theme", false));
    EXPECT_FALSE(held["theme"]->IsPaused());
    for (auto& entry : held)
        delete entry.second;
}

TEST(SoundRequests, ReleaseByNameDestroysTheEnginesOwnAndUnbindsTheRest)
{
    auto sound = StartedWith({{"a", "ambient"}, {"b", "ambient"}});
    CSoundEngine& engine = sound->Engine();
    // One instance held by the test and one owned by the engine share the name "test/sfx/a", so a
    // single release has to treat them differently.
    CSoundInstance held(engine);
    ASSERT_TRUE(held.Init("test/sfx/a"));
    ASSERT_TRUE(held.Play());
    ASSERT_NE(engine.PlayAndForget("test/sfx/a"), nullptr);
    ASSERT_NE(engine.PlayAndForget("test/sfx/b"), nullptr);
    EXPECT_TRUE(engine.ReleaseSoundByName("test/sfx/a"));
    // The script's instance stays, without its event; the other name plays.
    EXPECT_EQ(InstancesNamed(engine, "test/sfx/a"), 1u);
    // Only the event is gone. The instance keeps its name, which is why HasSoundByName still finds
    // it below.
    EXPECT_FALSE(held.event);
    EXPECT_EQ(InstancesNamed(engine, "test/sfx/b"), 1u);
    EXPECT_TRUE(engine.HasSoundByName("test/sfx/a"));
    EXPECT_FALSE(engine.HasSoundByName("test/sfx/c"));
    EXPECT_FALSE(engine.ReleaseSoundByName("test/sfx/c"));
    // Its next Play binds again.
    EXPECT_TRUE(held.Play());
    EXPECT_TRUE(engine.IsPlayingSoundByName("test/sfx/a"));
}

TEST(SoundRequests, PlayingQueriesAskTheFirstInstanceAndAudibleSubstrings)
{
    auto sound = StartedWith({{"explosion_far", "explosion"}, {"air", "ambient"}});
    CSoundEngine& engine = sound->Engine();
    // The order of creation matters: this instance comes first and stays silent while the second
    // one plays, so the query by name answers false although the sound can be heard.
    CSoundInstance first(engine);
    ASSERT_TRUE(first.Init("test/sfx/air"));
    CSoundInstance second(engine);
    ASSERT_TRUE(second.Init("test/sfx/air"));
    ASSERT_TRUE(second.Play());
    // Only the first instance of the name is asked.
    EXPECT_FALSE(engine.IsPlayingSoundByName("test/sfx/air"));
    ASSERT_TRUE(first.Play());
    EXPECT_TRUE(engine.IsPlayingSoundByName("test/sfx/air"));
    EXPECT_FALSE(engine.IsPlayingAny_SubStringInSoundName("explosion"));
    CSoundInstance boom(engine);
    ASSERT_TRUE(boom.Init("test/sfx/explosion_far"));
    ASSERT_TRUE(boom.Play());
    EXPECT_TRUE(engine.IsPlayingAny_SubStringInSoundName("explosion"));
    // The instance still exists after this, so the substring query has to look at whether a sound
    // plays and not just at the names present.
    boom.StopImmediately();
    EXPECT_FALSE(engine.IsPlayingAny_SubStringInSoundName("explosion"));
}

TEST(SoundRequests, ByIdOnLiveEndedReusedAndMadeUpIds)
{
    auto sound = StartedWith({{"one", "ambient"}});
    CSoundEngine& engine = sound->Engine();
    CSoundInstance* live = engine.PlayAndForget("test/sfx/one");
    ASSERT_NE(live, nullptr);
    // Kept as a number because the instance behind the pointer is destroyed further down, while
    // its id must stay usable in queries.
    const uint64_t id = live->GetId();
    EXPECT_TRUE(engine.IsPlayingById(id));
    // Seconds truncate to whole milliseconds.
    EXPECT_TRUE(engine.SetSoundPosById(id, 1.9999f));
    EXPECT_FLOAT_EQ(engine.GetSoundPosById(id), 1.999f);
    EXPECT_TRUE(engine.SetSoundPosById(id, -3.0f));
    EXPECT_FLOAT_EQ(engine.GetSoundPosById(id), 0.0f);
    // Stopped with a fade-out, then ended.
    engine.StopSoundById(id);
    engine.StopAllSounds(true);
    // The update drops the ended instance; from here on the id must answer like an unknown one,
    // with false and position 0.
    sound->Step(0.01f);
    EXPECT_FALSE(engine.IsPlayingById(id));
    EXPECT_EQ(engine.GetSoundPosById(id), 0.0f);
    // The slot handed out again: the old id is not the new sound.
    CSoundInstance* next = engine.PlayAndForget("test/sfx/one");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->GetId(), id);
    // The ended id, a made-up one, zero and the largest value take the same path: queries give
    // false or 0, and a stop does nothing.
    for (uint64_t stale : {id, uint64_t(12345), uint64_t(0), ~uint64_t(0)})
    {
        EXPECT_FALSE(engine.IsPlayingById(stale)) << stale;
        EXPECT_EQ(engine.GetSoundPosById(stale), 0.0f) << stale;
        EXPECT_FALSE(engine.SetSoundPosById(stale, 1.0f)) << stale;
        engine.StopSoundById(stale);
    }
    // Proves that none of the seeks and stops with stale ids touched the sound now playing.
    EXPECT_TRUE(engine.IsPlayingById(next->GetId()));
}

TEST(SoundRequests, AsynchronousInstancesPlayByIdWhilePending)
{
    auto sound = StartedWith({{"a", "ambient"}});
    // Holds the load back, so that Play finds the event not ready and can only note the request.
    sound->Events().setLoadHold(3);
    CSoundInstance instance(sound->Engine());
    ASSERT_TRUE(instance.Init("test/sfx/a", true));
    instance.Play();
    EXPECT_TRUE(instance.playPending);
    // A pending play already counts as playing, so a caller polling by id does not take a sound
    // that is still loading for one that has ended.
    EXPECT_TRUE(sound->Engine().IsPlayingById(instance.GetId()));
}

TEST(SoundRequests, ListEventsVelocityAndFoliage)
{
    // Declared before the fixture and so destroyed after it; the engine is handed a pointer to
    // this object.
    struct CFoliage : ISoundFoliage
    {
        std::string GetFirstContactName() override { return names.empty() ? std::string() : names.front(); }
        std::vector<std::string> names;
    } foliage;
    SoundEngineTestSetup setup;
    setup.foliage = &foliage;
    auto sound = StartedWith({{"a", "ambient"}, {"b", "gui"}}, setup);
    CSoundEngine& engine = sound->Engine();
    std::vector<std::string> events;
    EXPECT_TRUE(engine.ListEvents(events));
    EXPECT_EQ(events, (std::vector<std::string>{"test/sfx/a", "test/sfx/b"}));

    EXPECT_EQ(engine.GetFoliageMaterial(), "");
    // Changed after the engine was started: the name is asked for on each call and the first
    // contact wins. With no contact the answer above is an empty string.
    foliage.names = {"grass", "fern"};
    EXPECT_EQ(engine.GetFoliageMaterial(), "grass");
    // This setup names no ray query, and the occlusion is then 0.
    EXPECT_EQ(engine.GetOcclusionToListener(Vec3{1, 2, 3}), 0.0f);

    engine.SetPlayerVelocity(Vec3{1, 2, 3});
    EXPECT_EQ(engine.GetPlayerVelocity(), (Vec3{1, 2, 3}));
    SoundEngineFixture none({.init = false});
    none.Engine().SetPlayerVelocity(Vec3{1, 2, 3});
    // Without the layer the velocity is not kept, so the getter still gives the default vector.
    EXPECT_EQ(none.Engine().GetPlayerVelocity(), Vec3());
    std::vector<std::string> noEvents;
    EXPECT_FALSE(none.Engine().ListEvents(noEvents));
}

// ---- Occlusion

// Walls across the x axis, each from x0 to x1 (any y and z): the first face
// a ray meets is its hit. missReverse: rays that start on the listener's
// side hit nothing (the listener stands inside an obstacle).
class CScriptedRays : public ISoundRays
{
public:
    // Treats each wall face as a plane across x and takes the smallest t along the ray. For a wall
    // from 2.0 to 2.4, a ray from x 0 to 5 meets t 0.4 and 0.48 and hits at 2.0. The ray back from
    // 5 to 0 meets 0.6 and 0.52 and hits at 2.4. The two hits together give the thickness.
    bool Trace(const Vec3& from, const Vec3& to, uint32_t filter, Vec3& hit) override
    {
        ++calls;
        filters.push_back(filter);
        if (missReverse && from.x > to.x)
            return false;
        bool found = false;
        // Any start above 1 works, since only t from 0 to 1 is accepted.
        float best = 2.0f;
        for (const auto& [x0, x1] : walls)
            for (float face : {x0, x1})
            {
                // A ray that does not move in x is parallel to the faces, and the division below
                // would be by zero.
                if (from.x == to.x)
                    continue;
                const float t = (face - from.x) / (to.x - from.x);
                if (t >= 0.0f && t <= 1.0f && t < best)
                {
                    best = t;
                    found = true;
                }
            }
        if (found)
            hit = from + (to - from) * best;
        return found;
    }
    std::vector<std::pair<float, float>> walls;
    bool missReverse = false;
    int calls = 0;
    std::vector<uint32_t> filters;
};

struct OcclusionScene
{
    OcclusionScene()
    {
        SoundEngineTestSetup setup;
        setup.rays = &rays;
        sound = StartedWith({{"a", "ambient"}}, setup);
        instance = std::make_unique<CSoundInstance>(sound->Engine());
        EXPECT_TRUE(instance->Init("test/sfx/a"));
        instance->SetOccludable(1.0f);
        // The table of cases depends on this range: its listeners at 11 and 12 are meant to stand
        // just beyond it and at 1.2 times it.
        EXPECT_FLOAT_EQ(instance->properties.fRolloffRange, 10.0f);
    }
    // The listener at (x, 0, 0) through one update without the instance in
    // it (it is not playing).
    void ListenAt(float x) { sound->Step(0.0f, Vec3{x, 0, 0}); }

    // The order of these members matters: they are destroyed from last to first, so the instance
    // goes before its engine, and the engine before the rays it points to.
    CScriptedRays rays;
    std::unique_ptr<SoundEngineFixture> sound;
    std::unique_ptr<CSoundInstance> instance;
};

TEST(SoundOcclusion, TargetsFromTheScriptedRays)
{
    // start is the level before the update, step the most it may move, target and level what must
    // come out, and rays the number of casts. A target of -1 means nothing is in the way, and the
    // level then stops at 0. At 12, which is 1.2 times the range of 10, no ray is cast. At 11 the
    // level jumps to its target even with step 0, while at 5 it stays.
    struct SCase
    {
        const char* what;
        float listenerX;
        std::vector<std::pair<float, float>> walls;
        bool missReverse;
        float step;
        float start;
        float target;
        float level;
        int rays;
    } cases[] = {
        {"thin wall", 5, {{2.0f, 2.4f}}, false, 1, 0, 0.1975f, 0.1975f, 2},
        {"thick wall", 5, {{1.0f, 4.0f}}, false, 1, 0, 1.0f, 1.0f, 2},
        {"nothing between", 5, {}, false, 1, 0.5f, -1.0f, 0.0f, 1},
        {"listener inside", 5, {{2.0f, 6.0f}}, true, 1, 0, 0.01f, 0.01f, 2},
        {"at 1.2 x range", 12, {{2.0f, 4.0f}}, false, 1, 0.7f, -1.0f, 0.0f, 0},
        {"step 0 in range", 5, {{1.0f, 4.0f}}, false, 0, 0, 1.0f, 0.0f, 2},
        {"step 0 beyond range", 11, {{1.0f, 4.0f}}, false, 0, 0, 1.0f, 1.0f, 2},
    };
    for (const SCase& c : cases)
    {
        // A new scene for each case, so the ray count, the filters and the next test time start
        // afresh.
        OcclusionScene scene;
        scene.rays.walls = c.walls;
        scene.rays.missReverse = c.missReverse;
        scene.instance->occlusion = c.start;
        scene.ListenAt(c.listenerX);
        scene.instance->UpdateOcclusion(c.step);
        EXPECT_NEAR(scene.instance->occlusionTarget, c.target, 1e-4f) << c.what;
        EXPECT_NEAR(scene.instance->occlusion, c.level, 1e-4f) << c.what;
        EXPECT_EQ(scene.rays.calls, c.rays) << c.what;
        for (uint32_t filter : scene.rays.filters)
            EXPECT_EQ(filter, 8u) << c.what;
        // The layer hears the level scaled by the weight.
        float direct = -1, reverb = -1;
        // Read back from the layer: with weight 1 the thick wall gives 0.9 direct and 0.5 reverb.
        ASSERT_EQ(scene.sound->Events().get3DOcclusion(scene.instance->event, &direct, &reverb), OK);
        EXPECT_NEAR(direct, c.level * 0.9f, 1e-4f) << c.what;
        EXPECT_NEAR(reverb, c.level * 0.5f, 1e-4f) << c.what;
    }
}

TEST(SoundOcclusion, SmoothingWeightAndTheNextTestsWindow)
{
    OcclusionScene scene;
    scene.rays.walls = {{1.0f, 4.0f}};
    scene.instance->SetOccludable(0.5f);
    scene.ListenAt(5);
    const float now = scene.sound->clock.gameTime;
    scene.instance->UpdateOcclusion(0.25f);
    EXPECT_FLOAT_EQ(scene.instance->occlusion, 0.25f);
    // The next test falls 0.1 to 0.15 s after this one, so a step of the clock by 0.2 s is sure to
    // pass it.
    EXPECT_GE(scene.instance->nextOcclusionTest, now + 0.1f);
    EXPECT_LE(scene.instance->nextOcclusionTest, now + 0.15f);
    // Within the window no ray is cast; the level moves on towards 1.
    for (float expected : {0.5f, 0.75f, 1.0f, 1.0f})
    {
        scene.instance->UpdateOcclusion(0.25f);
        EXPECT_FLOAT_EQ(scene.instance->occlusion, expected);
    }
    // Still the two rays of the first update: the clock stood still, so the four later ones only
    // moved the level.
    EXPECT_EQ(scene.rays.calls, 2);
    float direct = -1, reverb = -1;
    ASSERT_EQ(scene.sound->Events().get3DOcclusion(scene.instance->event, &direct, &reverb), OK);
    EXPECT_FLOAT_EQ(direct, 1.0f * 0.5f * 0.9f);
    EXPECT_FLOAT_EQ(reverb, 1.0f * 0.5f * 0.5f);
    // The wall goes: after the window the level falls to 0 by the step.
    scene.rays.walls.clear();
    // One advance is enough. The first update below finds no wall, and the next two go on towards
    // the kept target: 1.0, 0.6, 0.2, then 0 instead of -0.2.
    scene.sound->clock.gameTime += 0.2f;
    for (float expected : {0.6f, 0.2f, 0.0f})
    {
        scene.instance->UpdateOcclusion(0.4f);
        EXPECT_NEAR(scene.instance->occlusion, expected, 1e-6f);
    }
    // A lower target is approached from above and stopped on.
    scene.rays.walls = {{2.0f, 2.4f}};
    scene.instance->occlusion = 0.9f;
    scene.sound->clock.gameTime += 0.2f;
    scene.instance->UpdateOcclusion(0.5f);
    EXPECT_NEAR(scene.instance->occlusion, 0.4f, 1e-6f);
    // A full step from 0.4 would give -0.1; the level must stop at the thin wall's 0.1975.
    scene.instance->UpdateOcclusion(0.5f);
    EXPECT_NEAR(scene.instance->occlusion, 0.1975f, 1e-4f);
}

TEST(SoundOcclusion, TheEngineStepsPlayingOccludableInstancesOnly)
{
    OcclusionScene scene;
    scene.rays.walls = {{1.0f, 4.0f}};
    ASSERT_TRUE(scene.instance->Play());
    CSoundInstance plain(scene.sound->Engine());
    ASSERT_TRUE(plain.Init("test/sfx/a"));
    ASSERT_TRUE(plain.Play());
    // Taken after both Play calls, so that rays they may cast are not credited to the engine's
    // update.
    const int fromPlay = scene.rays.calls;
    scene.sound->Step(0.5f, Vec3{5, 0, 0});
    EXPECT_GT(scene.rays.calls, fromPlay);
    EXPECT_GT(scene.instance->occlusion, 0.0f);
    EXPECT_EQ(plain.occlusion, 0.0f);
    // No world, or the last loading step: no occlusion pass.
    struct SCase
    {
        bool world;
        int loadingState;
        bool runs;
    } cases[] = {{false, 0, false}, {true, 3, false}, {true, 2, true}};
    for (const SCase& c : cases)
    {
        scene.sound->entities.world = c.world;
        scene.sound->frontEnd.loadingState = c.loadingState;
        // Counted anew for each case; only the last one, with a world and loading state 2, may add
        // rays.
        const int before = scene.rays.calls;
        scene.sound->Step(0.5f, Vec3{5, 0, 0});
        EXPECT_EQ(scene.rays.calls > before, c.runs) << c.world << " " << c.loadingState;
    }
}
} // namespace
