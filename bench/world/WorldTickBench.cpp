// The world's frame per 1,000 entities on the null services (waiting thread
// alone and three workers), carrying out 1,000 fired animation events, and
// loading the sample level's areas from their generated files.
#include "BenchWorld.h"
#include "filesystem/FileSystem.h"
#include "resources/GeometryRes.h"
#include "resources/RenderServices.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSystem.h"
#include "script/ScriptSystem.h"
#include "tools/levelgen/SampleLevel.h"
#include "world/AnimationEvents.h"
#include "world/AnimationEventsCursor.h"
#include "world/AreaMeshStandIn.h"
#include "world/World.h"
#include "world/WorldAgent.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace
{
// Each callback only adds one to the entity's own counter, so the time measured is mostly the
// world's dispatch. The flags are fixed at construction and read as 0 while the entity is
// detached.
class CBusyEntity : public CEntity
{
public:
    CBusyEntity(CWorld& world, uint32_t pre, uint32_t post) : CEntity(world, TYPE_DUMMY), m_pre(pre), m_post(post) {}
    uint32_t GetPreTickFlags() override { return IsAttached() ? m_pre : 0; }
    uint32_t GetPostTickFlags() override { return IsAttached() ? m_post : 0; }
    void PreTick() override { ++work; }
    void PreTickJob() override { ++work; }
    void PreTickLate() override { ++work; }
    void PostTick() override { ++work; }
    void PostTickJob() override { ++work; }
    uint32_t work = 0;

private:
    uint32_t m_pre;
    uint32_t m_post;
};

struct STickWorld : SBenchWorld
{
    // The base has already started the workers and built the world by the time this body runs, so
    // entities can be attached at once.
    STickWorld(uint32_t entities, uint32_t workers) : SBenchWorld(workers)
    {
        world->CreateCamera();
        // Most entities tick in the job batches, some on the main thread.
        for (uint32_t i = 0; i < entities; ++i)
        {
            // In each phase 1 entity in 10 ticks on the main thread, 1 in 10 late and the other 8
            // in jobs. The two phases pick different remainders, so no entity is outside the jobs
            // in both: i = 12 is a job before and main after.
            const uint32_t pre = i % 10 == 0 ? TICK_MAIN : i % 10 == 1 ? TICK_LATE : TICK_JOB;
            const uint32_t post = i % 10 == 2 ? TICK_MAIN : i % 10 == 3 ? TICK_LATE : TICK_JOB;
            (new CBusyEntity(*world, pre, post))->AttachToWorld(*world);
        }
    }
};

void BM_WorldTick(benchmark::State& state)
{
    const uint32_t entities = uint32_t(state.range(0));
    STickWorld bench(entities, uint32_t(state.range(1)));
    for (auto _ : state)
        bench.world->Tick(0.016f);
    state.SetItemsProcessed(int64_t(state.iterations()) * entities);
    // The rate is thousands of entities per second, and the inversion turns it into seconds per
    // thousand. Ten iterations of 10,000 entities are 100 thousands; in 0.05 s they give 0.0005 s.
    state.counters["time_per_1000_entities"] = benchmark::Counter(
        double(state.iterations()) * entities / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time, since with three workers much of the work is not on the measured thread.
BENCHMARK(BM_WorldTick)->Args({1000, 0})->Args({10000, 0})->Args({10000, 3})->Unit(benchmark::kMicrosecond)->UseRealTime();

// A script host over a fresh temporary folder.
struct SScripts
{
    // The random suffix keeps runs at the same time out of each other's folder. The comma
    // expression creates the folder before the file system is constructed on it.
    SScripts()
        : folder(std::filesystem::temp_directory_path() / ("corv_bench_" + std::to_string(std::random_device()()))),
          files((std::filesystem::create_directories(folder), String(folder.string().c_str()))), scripts(&files)
    {
        scripts.Start();
    }
    ~SScripts()
    {
        // The scripts are shut down before their folder is removed. The error code overload keeps
        // a failed removal from throwing out of the destructor.
        scripts.Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Members are initialised in this order: the file system needs the folder's path, and the
    // script system takes a pointer to the file system.
    std::filesystem::path folder;
    CFileSystem files;
    CScriptSystem scripts;
};

// Counts the calls and plays nothing, so no audio work enters the timing.
class CVoice : public IAgentVoicePlayer
{
public:
    void PlayFromAnimationEvent(const SAnimationEventSound&, CEntity*, uint32_t, const Vec3&) override { ++plays; }
    void Stop(int32_t) override { ++stops; }
    uint32_t plays = 0;
    uint32_t stops = 0;
};

class CAgent : public IWorldAgent
{
public:
    // The same id as in the script's GetById and in the cursor below; if they differed, the events
    // would not find this agent or its script object.
    int32_t GetId() const override { return 5; }
    bool IsMoving() const override { return false; }
    Vec3 GetPosition() const override { return Vec3(); }
    IAgentVoicePlayer* GetVoicePlayer() override { return &voice; }
    CVoice voice;
};

// Half of the events are sounds for the agent's voice, half script events
// for its script object.
void BM_ProcessEvents(benchmark::State& state)
{
    SScripts host;
    // Even entries carry only a time and odd ones are PlaySound events, 500 of each. The times run
    // from 0 to 0.999, all below the 1.0 the cursor advances to.
    host.scripts.RunString("::agent <- { count = 0, function HandleAnimationEvent(t) { count++; } };"
                           "function GetById(id) { return id == 5 ? ::agent : null; }"
                           "::events <- [];"
                           "for (local i = 0; i < 1000; i++) ::events.append(i % 2 == 0 ? { time = i / 1000.0 } :"
                           "  { time = i / 1000.0, type = \"PlaySound\", Data = { Sound = \"step\" } });");
    {
        // The inner scope ends the world and the container's users before the script host shuts
        // down.
        SBenchWorld bench;
        CWorld& world = *bench.world;
        CAgent agent;
        world.AddAgent(&agent);
        CAnimationEvents& events = world.GetAnimationEvents();
        CAnimationEventsCursor cursor(events, 5, 0, nullptr, 1.0f);
        auto* container = new CAnimationEventsContainer(false);
        // Parsed before Bind, so the cursor is given a container that already has its events.
        container->Parse(CScriptObject::GetRootTable().GetValue("events"));
        cursor.Bind(container);
        for (auto _ : state)
        {
            state.PauseTiming();
            // Going back to 0 and then on to 1 passes over all the event times again, so every
            // iteration has a fresh batch to carry out. This is done with the timer paused, which
            // leaves only ProcessEvents in the result.
            cursor.Advance(0.0f);
            cursor.Advance(1.0f);
            state.ResumeTiming();
            events.ProcessEvents(world);
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
        // The agent is declared after the world and dies first, so it has to be taken out of the
        // world before the scope ends.
        world.RemoveAgent(&agent);
    }
}
BENCHMARK(BM_ProcessEvents)->Unit(benchmark::kMicrosecond);

// The sample level's four areas: meshes made, geometry read from the
// generated files (metadata and materials), attached; then unloaded.
void BM_LoadSampleAreas(benchmark::State& state)
{
    SScripts host;
    std::vector<CMaterialCache::SMaterialCacheEntry> materials;
    std::string error;
    // The first call fills the material list that the second writes out, so the order matters. If
    // the first fails the second is not run, and error holds the text for the report.
    if (!WriteSampleLevel(host.folder, "sample", materials, error) ||
        !WriteMaterialCache(host.folder, materials, error))
    {
        state.SkipWithError(error.c_str());
        // SkipWithError only marks the run as failed; without the return the function would go on
        // with incomplete files.
        return;
    }
    CNullRenderServices renderer;
    CResourceSystem resources(host.files, renderer);
    // Comes after the cache file has been written to the folder.
    resources.materialCache.Load();
    class CKinds : public IWorldEntityKinds
    {
    public:
        IWorldStaticMesh* NewStaticMesh(CWorld& world) override { return new CAreaMeshStandIn(world); }
    } kinds;
    {
        // The services point at kinds and at the resource system's geometries. Both are declared
        // outside this scope, so the world is gone before either of them is destroyed.
        SWorldServices services;
        services.entityKinds = &kinds;
        services.geometry = &resources.geometries;
        SBenchWorld bench(0, services);
        CWorld& world = *bench.world;
        CScriptObject level;
        // Running the level script fills level, from which the area and state tables are read
        // once, outside the timing.
        host.scripts.RunScriptFile("data/levels/sample/sample.nut", true, &level);
        const CScriptObject areas = level.GetValue("Areas");
        const CScriptObject states = level.GetValue("MapStates");
        for (auto _ : state)
        {
            world.LoadAreaGeometryDelayed(areas, states, String("day"), String(), String());
            // The count is read straight after the call, so a load that finished later would be
            // reported as an error.
            if (world.GetLoadedAreaCount() != 4)
                state.SkipWithError("the sample level did not load");
            // Unloading and deleting belong to the measured time, and they leave the world empty
            // for the next iteration to load again.
            world.UnloadAreaGeometry();
            world.DeletePendingObjects();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * 4);
    }
}
BENCHMARK(BM_LoadSampleAreas)->Unit(benchmark::kMicrosecond);
} // namespace
