/*
 * Tests the caching and reference counting of the resource manager with small resources steered by
 * the first letter of their path. Get loads a path on its first successful request and afterwards
 * returns the cached object, adding a reference each time; Release gives one back. The GPU object
 * is made when the count rises from 0 to 1 and released when it falls to 0 again. CTestRes reaches
 * the fake renderer through the global services, so the renderer's call log shows these
 * transitions, while s_loads counts load attempts.
 */
#include "resources/RenderingRes.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceServices.h"
#include "support/FakeRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A rendering resource whose load result and GPU side are steered by its
// name: "missing*" fails to load, "ticking*" needs updates. Its GPU object
// is a texture record of the fake renderer.
class CTestRes : public CRenderingRes
{
public:
    explicit CTestRes(const CPath& path) : CRenderingRes(path) {}
    // Counts failed attempts too. It is atomic because one test requests resources from several
    // threads.
    static std::atomic<int> s_loads;

    bool Load() override
    {
        ++s_loads;
        // Only the first letter is looked at: a path starting with m fails and one starting with t
        // ticks, so other test paths must avoid both letters.
        return GetPathText().GetText()[0] != 'm';
    }
    bool NeedsUpdate() override { return GetPathText().GetText()[0] == 't'; }
    void CreateGPU() override
    {
        GetResourceServices().renderer->PrepareTexture(*this, GetPathText(), kTextureLoadFromFile, 0, String());
    }
    void ReleaseGPU() override { GetResourceServices().renderer->QueueTextureRelease(m_renderHandle); }
};
std::atomic<int> CTestRes::s_loads{0};

class CPlainRes : public CEngineRes
{
public:
    explicit CPlainRes(const CPath& path) : CEngineRes(path) {}
    bool Load() override { return GetPathText().GetText()[0] != 'm'; }
};

class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetResourceServices().renderer = &renderer;
        // The counter is static and would otherwise carry loads over from the previous test.
        CTestRes::s_loads = 0;
    }
    // Clears the global pointer to the renderer, which is a member and dies with the fixture.
    void TearDown() override { GetResourceServices() = SResourceServices(); }

    CFakeRenderer renderer;
};
} // namespace

TEST_F(ResourceManagerTest, GpuObjectsExistExactlyBetweenFirstAndLastReference)
{
    CResourceManager<CTestRes> manager;
    CTestRes* first = manager.Get(CPath(String("a/b")));
    ASSERT_NE(first, nullptr);
    // Paths are brought to lower case with backslashes, so this names the same resource as "a/b"
    // and adds a reference without a load or a second GPU object.
    CTestRes* second = manager.Get(CPath(String("A\\B")));
    EXPECT_EQ(first, second);
    EXPECT_EQ(CTestRes::s_loads, 1);
    EXPECT_EQ(renderer.CountCalls("PrepareTexture"), 1u);
    EXPECT_TRUE(first->IsGpuLive());
    // Release returns the references that remain, and only the step to 0 queues the GPU release.
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(renderer.CountCalls("QueueTextureRelease"), 0u);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(renderer.CountCalls("QueueTextureRelease"), 1u);
    EXPECT_FALSE(first->IsGpuLive());

    // Still cached: the next request adds a reference without loading.
    EXPECT_EQ(manager.Get(CPath(String("a/b"))), first);
    EXPECT_EQ(CTestRes::s_loads, 1);
    EXPECT_EQ(renderer.CountCalls("PrepareTexture"), 2u);
    EXPECT_EQ(manager.GetCount(), 1u);
    SResourceInfo info;
    first->GetInfo(info);
    EXPECT_TRUE(info.hasGpuObject);
    EXPECT_EQ(info.refCount, 1u);
    EXPECT_STREQ(info.name.GetText(), "a\\b");
}

TEST_F(ResourceManagerTest, LastReleaseGivesDependenciesBack)
{
    CResourceManager<CTestRes> manager;
    CTestRes* owner = manager.Get(CPath(String("owner")));
    CTestRes* a = manager.Get(CPath(String("dep_a")));
    CTestRes* b = manager.Get(CPath(String("dep_b")));
    // The references taken by Get pass to the owner here, so the test releases neither dependency
    // itself.
    owner->AddDependency(a);
    owner->AddDependency(b);
    owner->Release();
    EXPECT_EQ(a->GetRefCount(), 0);
    EXPECT_EQ(b->GetRefCount(), 0);
    EXPECT_EQ(owner->GetDependencies().Count(), 0u);
    // A later 0->1 finds the list empty and touches no dependency.
    manager.Get(CPath(String("owner")));
    EXPECT_EQ(a->GetRefCount(), 0);
}

TEST_F(ResourceManagerTest, FailedLoadIsCachedAsTheDefault)
{
    CResourceManager<CTestRes> manager("Generic");
    CTestRes* missing = manager.Get(CPath(String("missing_one")));
    ASSERT_NE(missing, nullptr);
    // The failed path is mapped to the default object, so asking for it again only adds a
    // reference to the default and loads nothing.
    EXPECT_EQ(missing, manager.GetDefault());
    EXPECT_EQ(missing->GetPathText(), String("generic"));
    const int loads = CTestRes::s_loads;
    EXPECT_EQ(manager.Get(CPath(String("missing_one"))), missing);
    EXPECT_EQ(CTestRes::s_loads, loads);
    // One reference for each of the two requests; the manager's own hold on the default is not
    // counted.
    EXPECT_EQ(missing->GetRefCount(), 2);
    // The default path itself is an ordinary request: a second object.
    CTestRes* generic = manager.Get(CPath(String("generic")));
    EXPECT_NE(generic, missing);
    TDynArray<SResourceInfo> infos;
    manager.ListResources(infos);
    // The two are the default object and the separately requested "generic"; the failed path has
    // no entry of its own.
    EXPECT_EQ(infos.Count(), 2u);
}

TEST_F(ResourceManagerTest, WithoutDefaultAFailedLoadReturnsNullAndRetries)
{
    CResourceManager<CTestRes> manager;
    EXPECT_EQ(manager.Get(CPath(String("missing_mesh"))), nullptr);
    EXPECT_EQ(manager.Get(CPath(String("missing_mesh"))), nullptr);
    // With no default to store, a failure is not remembered, so each request tries the load again.
    EXPECT_EQ(CTestRes::s_loads, 2);
    EXPECT_EQ(manager.GetCount(), 0u);
}

TEST_F(ResourceManagerTest, DefaultThatFailsGivesNullAndIsTriedAgain)
{
    CResourceManager<CTestRes> manager("missing_default");
    EXPECT_EQ(manager.Get(CPath(String("missing_x"))), nullptr);
    EXPECT_EQ(manager.Get(CPath(String("missing_x"))), nullptr);
    // Each of the two requests tries the path and then the default, and none of the failures is
    // kept: 2 x 2 = 4 loads.
    EXPECT_EQ(CTestRes::s_loads, 4);
}

TEST_F(ResourceManagerTest, UpdateListHoldsEachTickingResourceOnce)
{
    CResourceManager<CTestRes> manager;
    CTestRes* ticking = manager.Get(CPath(String("ticking")));
    manager.Get(CPath(String("ticking")));
    ticking->Release();
    ticking->Release();
    manager.Get(CPath(String("ticking")));
    manager.Get(CPath(String("plain")));
    // The ticking resource drops to 0 references and comes back, which must not list it a second
    // time. "plain" starts with p and needs no updates.
    EXPECT_EQ(manager.GetUpdateCount(), 1u);
}

TEST_F(ResourceManagerTest, ClearDeletesWithoutReleasingGpuObjects)
{
    CResourceManager<CTestRes> manager("generic");
    manager.Get(CPath(String("a")));
    manager.Get(CPath(String("missing")));
    // Both objects still hold a reference and a live GPU object at this point, and Clear must
    // delete them without queueing a release.
    manager.Clear();
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_EQ(manager.GetDefault(), nullptr);
    EXPECT_EQ(renderer.CountCalls("QueueTextureRelease"), 0u);
}

TEST_F(ResourceManagerTest, ReloadKeepsTheGpuStateOfTheResource)
{
    CResourceManager<CTestRes> manager;
    CTestRes* live = manager.Get(CPath(String("live")));
    CTestRes* idle = manager.Get(CPath(String("idle")));
    // Without references this one has no GPU object, yet it stays cached and can be reloaded.
    idle->Release();
    renderer.ClearLog();
    // A live resource gives up its GPU object and gets a new one, once each.
    EXPECT_TRUE(live->Reload());
    EXPECT_EQ(renderer.CountCalls("QueueTextureRelease"), 1u);
    EXPECT_EQ(renderer.CountCalls("PrepareTexture"), 1u);
    EXPECT_TRUE(live->IsGpuLive());
    renderer.ClearLog();
    EXPECT_TRUE(idle->Reload());
    // Reloading the idle one must not reach the renderer at all.
    EXPECT_EQ(renderer.GetLog().size(), 0u);
    EXPECT_FALSE(idle->IsGpuLive());

    // Reload also has to work for a resource with no GPU side.
    CResourceManager<CPlainRes> plain;
    CPlainRes* res = plain.Get(CPath(String("p")));
    EXPECT_TRUE(res->Reload());
}

TEST_F(ResourceManagerTest, ThreadsSharingOneResourceCreateOncePerTransition)
{
    CResourceManager<CTestRes> manager;
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&manager] {
            for (int i = 0; i < kRounds; ++i)
            {
                CTestRes* res = manager.Get(CPath(String("shared")));
                res->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(CTestRes::s_loads, 1);
    const uint32_t creations = renderer.CountCalls("PrepareTexture");
    const uint32_t releases = renderer.CountCalls("QueueTextureRelease");
    // The number of times the count reaches 0 depends on scheduling, anywhere from 1 to 2000 here,
    // so only the lower bound and the balance are checked.
    EXPECT_GE(creations, 1u);
    EXPECT_EQ(creations, releases);
    // The calls alternate: never two creations without a release between.
    int live = 0;
    for (const std::string& line : renderer.GetLog())
    {
        // A line that does not start with PrepareTexture counts as a release, so the log must hold
        // only these two kinds of call.
        live += line.rfind("PrepareTexture", 0) == 0 ? 1 : -1;
        ASSERT_GE(live, 0);
        ASSERT_LE(live, 1);
    }
}

TEST_F(ResourceManagerTest, FindNeitherLoadsNorTakesAReference)
{
    CResourceManager<CTestRes> manager(String("default"));
    // A path never requested gives null even though the manager has a default.
    EXPECT_EQ(manager.Find(CPath(String("a"))), nullptr);
    EXPECT_EQ(CTestRes::s_loads, 0);
    EXPECT_EQ(manager.GetCount(), 0u);

    CTestRes* a = manager.Get(CPath(String("a")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager.Find(CPath(String("a"))), a);
    EXPECT_EQ(a->GetRefCount(), 1);
    a->Release();
    // Still cached with no reference; a failed path answers the default.
    EXPECT_EQ(manager.Find(CPath(String("a"))), a);
    EXPECT_EQ(a->GetRefCount(), 0);
    CTestRes* failed = manager.Get(CPath(String("missing")));
    EXPECT_EQ(manager.Find(CPath(String("missing"))), failed);
    EXPECT_EQ(failed, manager.GetDefault());
    failed->Release();
    // The three loads are "a", the missing path and the default; Find added none.
    EXPECT_EQ(CTestRes::s_loads, 3);
}
