// The custom animation cache: its sequences as one table, each step with
// the entries and resource references it must leave; the companion event
// tables missing, failing and present.
#include "AnimationAssets.h"

#include "animation/AnimationSystem.h"
#include "script/ScriptTestFixture.h"

#include <map>
#include <string>

namespace
{
// Runs a custom animation cache through loads, acquires, sweeps and releases, checking which
// entries remain and how many references their resources hold. SetUp puts three small clips into a
// virtual file system and fills the services; each test builds its own CAnimationSystem from them
// and works on that system's cache. The resource manager belongs to the fixture and outlives those
// local systems, so References can still ask about a resource the cache has let go. Events passed
// to the script world show up in the global array precached.
class CustomAnimationCacheTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already use m_fs, m_system and the script
        // calls.
        ScriptTest::SetUp();
        GetResourceServices().fileSystem = m_fs.get();
        for (const char* name : {"a", "b", "c"})
            Put((std::string("anims/") + name).c_str(), MakePartsAsset({1.0f}));
        services.resources = &manager;
        services.files = m_fs.get();
        services.scripts = m_system.get();
        // The script world records what it is asked to precache.
        Run("::precached <- []; ::world <- { function PrecacheAnimEvent(events) { ::precached.append(events.Events[0].time); } }");
        // Must follow the Run above: Eval looks up ::world at this point.
        m_system->RegisterWorld(Eval("::world"));
    }
    void TearDown() override
    {
        // The manager is a member and would outlive the base's TearDown, so it is emptied by hand
        // while the file system is still set.
        manager.Clear();
        GetResourceServices().fileSystem = nullptr;
        ScriptTest::TearDown();
    }
    void Put(const char* path, const SKitAsset& asset)
    {
        std::vector<uint8_t> bytes;
        std::string reason;
        // A failed ASSERT only leaves Put, not the calling SetUp: the clip is then absent and the
        // test runs on, already marked as failed.
        ASSERT_TRUE(WriteKitAssetBinary(asset, bytes, reason)) << reason;
        m_fs->CreateVirtualFile(CPath(path).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
    }
    // References held on the resource of name (0 when not loaded).
    int32_t References(const char* name)
    {
        // The checks need a lookup that neither loads the resource nor adds a reference, so that a
        // count of 1 is the cache's own.
        CHavokRes* res = manager.Find(CPath(name));
        return res != nullptr ? res->GetRefCount() : 0;
    }

    CHavokResManager manager;
    SCustomAnimationServices services;
};
} // namespace

TEST_F(CustomAnimationCacheTest, SequencesKeepShareAndFree)
{
    // One operation per step, then the entries that must exist with their
    // users and flags, as "name:users:cached:releaseWhenUnused".
    enum EOp
    {
        // LOAD and LOAD_KEEP differ only in the releaseWhenUnused flag they pass, true or false.
        // FIND is an acquire that may not create an entry, and RELEASE gives back what ACQUIRE
        // stored under the same name.
        BEGIN, END, CLEAR, LOAD, LOAD_KEEP, UNLOAD, ACQUIRE, FIND, RELEASE,
    };
    struct SStep
    {
        EOp op;
        const char* name;
        // The complete content of the cache after the step, in alphabetical order because the
        // actual entries are sorted before comparing. An empty list means no entry may be left.
        std::vector<std::string> expected;
    };
    struct SSequence
    {
        const char* what;
        // In the first row "anims/a" is loaded before BEGIN and has cached 0, while "anims/b",
        // loaded during the pass, has 1. END removes the unused, uncached "anims/a" and leaves
        // "anims/b:0:1:1".
        std::vector<SStep> steps;
    } const sequences[] = {
        {"a pass keeps what it loads and sweeps the rest",
         {{LOAD, "anims/a", {"anims/a:0:0:1"}},
          {BEGIN, nullptr, {"anims/a:0:0:1"}},
          {LOAD, "anims/b", {"anims/a:0:0:1", "anims/b:0:1:1"}},
          {END, nullptr, {"anims/b:0:1:1"}}}},
        {"in use survives the sweep and goes with its last user",
         {{ACQUIRE, "anims/a", {"anims/a:1:0:1"}},
          {BEGIN, nullptr, {"anims/a:1:0:1"}},
          {END, nullptr, {"anims/a:1:0:1"}},
          {RELEASE, "anims/a", {}}}},
        {"two loads, one keeping: the flag stays false",
         {{LOAD, "anims/a", {"anims/a:0:0:1"}}, {LOAD_KEEP, "anims/a", {"anims/a:0:0:0"}}, {LOAD, "anims/a", {"anims/a:0:0:0"}}}},
        {"a cached entry kept when unused stays until unloaded",
         {{BEGIN, nullptr, {}},
          {LOAD_KEEP, "anims/a", {"anims/a:0:1:0"}},
          {ACQUIRE, "anims/a", {"anims/a:1:1:0"}},
          {END, nullptr, {"anims/a:1:1:0"}},
          {RELEASE, "anims/a", {"anims/a:0:1:0"}},
          {UNLOAD, "anims/a", {}}}},
        {"clear: in use loses cached, the rest goes",
         {{BEGIN, nullptr, {}},
          {LOAD, "anims/a", {"anims/a:0:1:1"}},
          {ACQUIRE, "anims/b", {"anims/a:0:1:1", "anims/b:1:1:1"}},
          {END, nullptr, {"anims/a:0:1:1", "anims/b:1:1:1"}},
          {CLEAR, nullptr, {"anims/b:1:0:1"}},
          {RELEASE, "anims/b", {}}}},
        {"find-only acquires nothing new; unknown names do nothing",
         {{FIND, "anims/a", {}}, {UNLOAD, "anims/c", {}}, {RELEASE, nullptr, {}}}},
        {"a name that does not load gives an entry without resource",
         {{ACQUIRE, "anims/missing", {"anims/missing:1:0:1"}}, {RELEASE, "anims/missing", {}}}},
    };
    for (const SSequence& sequence : sequences)
    {
        // A new system gives each sequence an empty cache, but the manager is shared. The third
        // sequence ends with "anims/a" still in its cache; the fourth expects no reference on it
        // after its first step, so destroying a system must drop what its cache holds.
        CAnimationSystem system(services);
        CCustomAnimationCache& cache = system.GetCustomAnimationCache();
        std::map<std::string, CCustomAnimation*> acquired;
        int step = 0;
        for (const SStep& s : sequence.steps)
        {
            const String name(s.name != nullptr ? s.name : "");
            switch (s.op)
            {
            case BEGIN: cache.BeginCacheing(); break;
            case END: cache.EndCacheing(); break;
            case CLEAR: cache.ClearCache(); break;
            case LOAD: cache.LoadAnimation(name, true); break;
            case LOAD_KEEP: cache.LoadAnimation(name, false); break;
            case UNLOAD: cache.UnloadAnimation(name); break;
            case ACQUIRE: acquired[s.name] = cache.Acquire(name, false); break;
            case FIND: EXPECT_EQ(cache.Acquire(name, true), nullptr) << sequence.what; break;
            case RELEASE:
                // A null name may not reach the map, whose std::string key cannot be built from a
                // null pointer. It becomes a null entry instead, which Release must accept without
                // changing the cache.
                cache.Release(s.name != nullptr ? acquired[s.name] : nullptr);
                break;
            }
            std::vector<std::string> entries;
            for (uint32_t i = 0; i < cache.GetCount(); ++i)
            {
                const CCustomAnimation& e = *cache.GetEntry(i);
                entries.push_back(std::string(e.name.GetText()) + ":" + std::to_string(e.users) + ":" +
                                  (e.cached ? "1" : "0") + ":" + (e.releaseWhenUnused ? "1" : "0"));
                // Compares two truths, so it fails both when a real clip has no resource and when
                // the missing one has.
                EXPECT_EQ(e.resource != nullptr, std::string(e.name.GetText()) != "anims/missing");
            }
            std::sort(entries.begin(), entries.end());
            EXPECT_EQ(entries, s.expected) << sequence.what << ", step " << step;
            // Each entry holds one reference on its resource, the only one.
            for (const char* anim : {"anims/a", "anims/b"})
            {
                // A starts-with test; the colon keeps "anims/a" from matching a longer name such
                // as "anims/ab".
                const bool held = std::any_of(s.expected.begin(), s.expected.end(), [&](const std::string& e) {
                    return e.rfind(std::string(anim) + ":", 0) == 0;
                });
                // Users do not add to the resource's count: "anims/a:1:0:1" and "anims/a:0:0:1"
                // both expect 1.
                EXPECT_EQ(References(anim), held ? 1 : 0) << sequence.what << ", step " << step << ", " << anim;
            }
            ++step;
        }
    }
}

TEST_F(CustomAnimationCacheTest, CompanionEventsMissingFailingAndPresent)
{
    AddFile("anims/b.nut", "this is not squirrel");
    AddFile("anims/c.nut", "return { Events = [ { time = 0.25 } ] }");
    CAnimationSystem system(services);
    CCustomAnimationCache& cache = system.GetCustomAnimationCache();
    EXPECT_TRUE(cache.Acquire(String("anims/a"), false)->events.IsNull()) << "missing";
    EXPECT_TRUE(cache.Acquire(String("anims/b"), false)->events.IsNull()) << "failing";
    CCustomAnimation* c = cache.Acquire(String("anims/c"), false);
    ASSERT_TRUE(c->events.IsTable()) << "present";
    // Only "anims/c" produced a table, so the two acquires before it must have precached nothing.
    EXPECT_EQ(Eval("::precached.len()").ToInteger(), 1);
    // Reloading runs the file again; a "\" name without entry tries "/".
    AddFile("anims/c.nut", "return { Events = [ { time = 0.5 } ] }");
    cache.ReloadEvents(String("anims\\c"));
    EXPECT_EQ(Eval("::precached.len()").ToInteger(), 2);
    EXPECT_FLOAT_EQ(Eval("::precached[1]").ToFloat(), 0.5f);
    // A failing reload keeps the events it had.
    AddFile("anims/c.nut", "this is not squirrel");
    cache.ReloadEvents(String("anims/c"));
    // The pointer from the first Acquire is still used here: a reload changes the entry in place
    // and does not replace it.
    EXPECT_TRUE(c->events.IsTable());
    EXPECT_EQ(Eval("::precached.len()").ToInteger(), 2);
}

// At exit the cache empties before the world deletes the meshes that are
// still waiting for deletion: an entry one of them holds gives up its
// resource then, and goes with that last user's release.
TEST_F(CustomAnimationCacheTest, EmptyingTheCacheLeavesAHeldEntryToItsLastUser)
{
    CAnimationSystem system(services);
    CCustomAnimationCache& cache = system.GetCustomAnimationCache();
    // Loaded without a user, and kept because releaseWhenUnused is false. It is the counterpart to
    // "anims/b", which has one user when the cache is emptied.
    cache.LoadAnimation(String("anims/a"), false);
    CCustomAnimation* held = cache.Acquire(String("anims/b"), false);
    ASSERT_NE(held, nullptr);
    cache.DestroyAll();
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(References("anims/a"), 0);
    EXPECT_EQ(References("anims/b"), 0) << "the held entry dropped its resource";
    EXPECT_EQ(held->resource, nullptr);
    // Reading held is valid only because its one user keeps the entry alive outside the cache.
    // After the Release below it must not be touched.
    EXPECT_EQ(held->users, 1);
    EXPECT_EQ(cache.Acquire(String("anims/b"), true), nullptr) << "an emptied cache finds nothing";
    cache.Release(held);
    EXPECT_EQ(cache.GetCount(), 0u);
}
