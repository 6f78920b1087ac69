// One loading-screen frame on the main thread while a map load waits for
// its next step: the game menu manager's frame, which is then the loading
// screen's (the progress easing, the program's loading-screen tree updated
// at the screen's time, its progress marker placed, the tree drawn),
// against updating and drawing the same tree ("hud\loading.aix" as the
// build wrote it, clipping its children as the loading screen makes it) as
// a play of the Animatix manager alone. Both draw through the Animatix
// renderer on the null device.
//
// Goal: the loading-screen frame within 1.2 times the manager's frame.
// Measured (RelWithDebInfo, eight cores shared with other builds, random
// interleaving, medians of ten repetitions): at a load average near 40,
// 2.99 us CPU / 3.11 us real for the loading-screen frame against 2.70 us /
// 3.00 us for the manager alone, 1.11 / 1.04 times; at a load average near
// 99, 2.74 us against 2.82 us CPU (0.97 times). Single runs on the busy
// machine ranged up to 1.6 times. Half of either frame is clipping the
// objects to the tree's outline (ClipConvexPolygon and its allocations).
// Before the tree's canvas was mended the screen drew nothing (records 0).

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixRenderer.h"
#include "bench/render_core/BenchRendererHost.h"
#include "filesystem/FileSystem.h"
#include "menus/GameMenuManager.h"
#include "menus/LoadingServices.h"
#include "program/LoadingScreenTree.h"
#include "resources/TextureRes.h"
#include "tests/support/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr float kFrame = 0.016f;

// Every atlas and picture the tree names is one texture of the null device.
class CBenchTextures : public IAnimatixTextures
{
public:
    CTextureRes* Acquire(const String&) override { return &m_texture; }
    Vec2 GetSize(CTextureRes*) override { return Vec2(1024.0f, 1024.0f); }
    void Release(CTextureRes*) override {}

private:
    CTextureRes m_texture{CPath(String("bench_loading"))};
};

class CBenchApplication : public IGameMenuApplication
{
public:
    float GetViewportHeight() override { return 720.0f; }
    float GetViewportWidth() override { return 1280.0f; }
    float GetRealDelta() override { return kFrame; }
};

// The program's loading-screen tree over the rig's manager and renderer.
class CBenchLoadHost : public IGameMenuLoadHost
{
public:
    CBenchLoadHost(CAnimatixManager& manager, CAnimatixRenderer& renderer) : m_manager(manager), m_renderer(renderer)
    {
    }
    std::unique_ptr<ILoadingScreenTree> OpenLoadingScreen() override
    {
        return CAnimatixLoadingTree::Open(m_manager, [this] { return &m_renderer; });
    }

private:
    CAnimatixManager& m_manager;
    CAnimatixRenderer& m_renderer;
};

struct SLoadingRig : render_bench::SBenchRenderer
{
    SLoadingRig() : SBenchRenderer(true), files(String(build_paths::kDataRoot))
    {
        animatixRenderer = std::make_unique<CAnimatixRenderer>(*renderer, nullptr);
        animatixRenderer->Init(CAnimatixRenderer::kDefaultVertexCapacity);
        SAnimatixServices services;
        services.files = &files;
        services.textures = &textures;
        services.clocks = [] { return SAnimatixClocks{kFrame, kFrame, 0.0f}; };
        services.drawTree = [this](CAnimatixObject& tree, float alpha) { animatixRenderer->DrawOverlay(tree, alpha); };
        animatix = std::make_unique<CAnimatixManager>(services);
        previous = CAnimatixManager::SetCurrent(animatix.get());
        loadHost = std::make_unique<CBenchLoadHost>(*animatix, *animatixRenderer);
    }
    ~SLoadingRig()
    {
        menus.reset();
        animatix->Shutdown();
        CAnimatixManager::SetCurrent(previous);
        animatix.reset();
        animatixRenderer.reset();
    }
    // The frame's draw records and triangles are dropped; the records of
    // the last frame are counted first.
    void NextFrame()
    {
        records = renderer->GetMainFrame().GetRenderList(0).GetCount();
        renderer->FindGeometry(animatixRenderer->GetVertexPool())->writeCopy->count = 0;
        renderer->GetMainFrame().GetRenderList(0).Reset();
    }

    CFileSystem files;
    CBenchTextures textures;
    std::unique_ptr<CAnimatixRenderer> animatixRenderer;
    std::unique_ptr<CAnimatixManager> animatix;
    CAnimatixManager* previous = nullptr;
    std::unique_ptr<CBenchLoadHost> loadHost;
    CBenchApplication application;
    std::unique_ptr<CGameMenuManager> menus;
    uint32_t records = 0;
};

void BM_LoadingScreenFrame(benchmark::State& state)
{
    SLoadingRig rig;
    SGameMenuServices services;
    services.application = &rig.application;
    services.loadHost = rig.loadHost.get();
    rig.menus = std::make_unique<CGameMenuManager>(services);
    // A map load: its thread waits for the frame's go, the screen shows.
    rig.menus->RequestLoadMap();
    if (rig.menus->GetLoadingState() != 1)
    {
        state.SkipWithError("the load did not start");
        return;
    }
    for (auto _ : state)
    {
        rig.menus->Update();
        rig.NextFrame();
    }
    state.counters["records"] = rig.records;
    state.counters["progress"] = rig.menus->GetLoadingProgress();
    rig.menus->StopLoadingThread();
}
BENCHMARK(BM_LoadingScreenFrame);

void BM_LoadingTreeThroughAnimatixManager(benchmark::State& state)
{
    SLoadingRig rig;
    CAnimatixManager& manager = *rig.animatix;
    const CAnimatixObject::Handle prototype = manager.PreLoad(manager.AnimatixPath(String("hud\\loading.aix")));
    if (!prototype)
    {
        state.SkipWithError("hud\\loading.aix is missing; build corv_ui_data");
        return;
    }
    CAnimatixObject::Handle tree(new CAnimatixObject());
    tree->CopyFrom(*prototype);
    // As the loading screen sets it: the tree clips its objects.
    tree->clip_children = true;
    if (manager.StartObject(tree, 0.0f, 1.0f, false, true) < 0)
    {
        state.SkipWithError("the tree did not start");
        return;
    }
    for (auto _ : state)
    {
        manager.Update();
        manager.Draw();
        rig.NextFrame();
    }
    state.counters["records"] = rig.records;
}
BENCHMARK(BM_LoadingTreeThroughAnimatixManager);
} // namespace
