// The physics natives' goals: QPhysic.TraceMulti called from a script on the
// physics benchmark scene (16 bumpy grid meshes, one static object) against
// the physics layer's own all-hits ray on the same rays (goal: at most
// 1.3x);
// QPhysic.FindObjectsInRange over 1,000 agents and 1,000 grid objects with
// an empty callback (hits per second reported).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ScriptLoop.h"
#include "physics/PhysicsFixture.h"
#include "physics/objects/PhysicsObject.h"
#include "script/api/ScriptAgents.h"
#include "script/api/ScriptApi.h"
#include "support/PhysicsScratchAssets.h"
#include "world/MapObjectGrid.h"

namespace
{
constexpr int kMeshes = 16;
constexpr uint32_t kGridSide = 48;

// 1,000 agents by x for the range query.
class CQueryAgents : public IScriptAgents
{
public:
    std::vector<SScriptAgentView> moving;
    uint32_t GetMovingAgentCount() override { return uint32_t(moving.size()); }
    uint32_t LowerBoundX(float x) override
    {
        return uint32_t(std::lower_bound(moving.begin(), moving.end(), x,
                                         [](const SScriptAgentView& a, float v) { return a.position.x < v; }) -
                        moving.begin());
    }
    bool GetMovingAgent(uint32_t index, SScriptAgentView& out) override
    {
        if (index >= moving.size())
            return false;
        out = moving[index];
        return true;
    }
};

// A grid object standing for a whole entity.
class CBoxObject : public CEntityMapObject
{
public:
    explicit CBoxObject(CEntity& entity) : m_entity(entity) {}
    Vec3 GetPosition() override { return position; }
    CEntity* GetEntity() override { return &m_entity; }

private:
    CEntity& m_entity;
};

// The physics benchmark scene in a physics world, 1,000 agents and 1,000
// grid objects over a 160 m square, and a VM whose script API reaches them.
// Each benchmark run makes its own: the VM must close before the program's
// exit handlers run (its release queue is thread-local).
class CTraceScene
{
public:
    CTraceScene() : files(std::make_unique<CPhysicsScratchAssets>("corv_script_trace_bench"))
    {
        std::vector<STestMesh> meshes;
        for (int m = 0; m < kMeshes; ++m)
            meshes.push_back({"part" + std::to_string(m),
                              {MakeGridChunk(kGridSide, float(47 * (m % 4)), float(47 * (m / 4)), true)}});
        files->WriteMesh("levels/b/level", meshes);
        files->Open();
        physics = std::make_unique<SPhysicsFixture>();
        level = std::make_unique<CPhysicsObjectStatic>();
        level->Create(files->resources, String("levels/b/level"), {}, {});
        level->AddToWorld(physics->Physics());
        physics->Physics().FlushDeferred();

        CWorld& world = *physics->world;
        physics->agents.grid.SetUp(AABB(Vec3(0, 0, -10), Vec3(160, 160, 10)));
        for (int i = 0; i < 1000; ++i)
        {
            const Vec3 at(float((i * 37) % 160), float((i * 91) % 160), 0.0f);
            SScriptAgentView agent;
            agent.id = uint32_t(i + 1);
            agent.position = at + Vec3(0.5f, 0.5f, 0.0f);
            agent.radius = 0.5f;
            agent.height = 2.0f;
            agent.behaviorType = 1;
            agents.moving.push_back(agent);
            auto* entity = new CTestEntity(world);
            entity->AttachToWorld(world);
            entity->SetLocalPosition(at);
            objects.push_back(std::make_unique<CBoxObject>(*entity));
            objects.back()->box = AABB(at - Vec3(0.5f, 0.5f, 0.5f), at + Vec3(0.5f, 0.5f, 0.5f));
            physics->agents.grid.Add(*objects.back());
        }
        world.GetTransformManager().Update();
        std::sort(agents.moving.begin(), agents.moving.end(),
                  [](const SScriptAgentView& a, const SScriptAgentView& b) { return a.position.x < b.position.x; });

        api.SetWorld([this] { return physics->world.get(); });
        api.SetAgents(&agents);
        api.GetState().SetPhysics([this] { return &physics->Physics(); });
        scripts.AddRegistration(api.GetRegistration());
        scripts.Start();
    }
    ~CTraceScene()
    {
        scripts.Shutdown();
        for (auto& object : objects)
            physics->agents.grid.Remove(*object);
        api.SetAgents(nullptr);
        api.SetWorld(nullptr);
        level->RemoveFromWorld(physics->Physics());
        level.reset();
        physics.reset();
    }

    std::unique_ptr<CPhysicsScratchAssets> files;
    std::unique_ptr<SPhysicsFixture> physics;
    std::unique_ptr<CPhysicsObjectStatic> level;
    CQueryAgents agents;
    std::vector<std::unique_ptr<CBoxObject>> objects;
    CScriptApi api;
    CScriptSystem scripts;
};


// The fixed set of slanted rays across the level (as the physics queries'
// benchmark casts them).
kit::RayInput Ray(int i)
{
    const float x = float((i * 37) % 180) + 2.0f;
    const float y = float((i * 53) % 180) + 2.0f;
    return {{x, y, 10, 0}, {x + 6.0f, y - 4.0f, -5, 0}, ~0u};
}

constexpr int kRays = 256;

// The physics layer's own all-hits ray (CPhysicsWorld::TraceMulti, what
// the native calls) on the script's rays, into one kept list.
void LayerAllHitsRays(benchmark::State& state)
{
    CTraceScene scene;
    std::vector<CPhysicsContactInfo> hits;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
        {
            const kit::RayInput ray = Ray(i);
            benchmark::DoNotOptimize(scene.physics->Physics().TraceMulti(ray.from, ray.to, ~0u, hits, false));
        }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(LayerAllHitsRays);

void ScriptTraceMulti(benchmark::State& state)
{
    CTraceScene scene;
    // The same rays, their ends listed once before the timed calls (as a
    // script keeps its points) and the native looked up once.
    RunScriptLoop(scene.scripts, state,
                  "local rays = []; for (local i = 0; i < 256; ++i) {"
                  " local x = ((i * 37) % 180) + 2.0, y = ((i * 53) % 180) + 2.0;"
                  " rays.append([x, y, 10.0, x + 6.0, y - 4.0, -5.0]) }"
                  " return function(n) : (rays) { local trace = QPhysic.TraceMulti, hits = 0;"
                  " foreach (r in rays) hits += trace(r[0], r[1], r[2], r[3], r[4], r[5], -1, false); return hits }",
                  kRays);
}
BENCHMARK(ScriptTraceMulti);

void ScriptFindObjectsInRange(benchmark::State& state)
{
    CTraceScene scene;
    const uint32_t before = scene.api.GetState().physicsCounts.callbacks;
    // Ranges of 20 m around points across the square.
    RunScriptLoop(scene.scripts, state,
                  "return function(n) { local empty = function(kind, id, index, bone) {};"
                  " for (local i = 0; i < n; ++i)"
                  " QPhysic.FindObjectsInRange(empty, (i * 29) % 160, (i * 71) % 160, 0.0, 0.0, 20.0, -1) }",
                  16);
    const double hits = double(scene.api.GetState().physicsCounts.callbacks - before);
    state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kIsRate);
}
BENCHMARK(ScriptFindObjectsInRange);
}
// What the script's share is made of: the native without a physics world
// (dispatch and the list's reset), and the script's loop over its rays
// alone.
namespace
{
void ScriptTraceMultiOverhead(benchmark::State& state)
{
    CTraceScene scene;
    scene.api.GetState().SetPhysics(nullptr);
    RunScriptLoop(scene.scripts, state,
                  "local rays = []; for (local i = 0; i < 256; ++i) {"
                  " local x = ((i * 37) % 180) + 2.0, y = ((i * 53) % 180) + 2.0;"
                  " rays.append([x, y, 10.0, x + 6.0, y - 4.0, -5.0]) }"
                  " return function(n) : (rays) { local trace = QPhysic.TraceMulti, hits = 0;"
                  " foreach (r in rays) hits += trace(r[0], r[1], r[2], r[3], r[4], r[5], -1, false); return hits }",
                  kRays);
}
BENCHMARK(ScriptTraceMultiOverhead);
void ScriptLoopOnly(benchmark::State& state)
{
    CTraceScene scene;
    RunScriptLoop(scene.scripts, state,
                  "local rays = []; for (local i = 0; i < 256; ++i) {"
                  " local x = ((i * 37) % 180) + 2.0, y = ((i * 53) % 180) + 2.0;"
                  " rays.append([x, y, 10.0, x + 6.0, y - 4.0, -5.0]) }"
                  " return function(n) : (rays) { local hits = 0;"
                  " foreach (r in rays) hits += r[0] + r[1] + r[2] + r[3] + r[4] + r[5]; return hits }",
                  kRays);
}
BENCHMARK(ScriptLoopOnly);
}
