// The entity natives in a script loop over 1,000 entities (CEntity.GetById,
// the position getter and CEntity.SetPositionAndOrientation) against raw
// native closures on the same VM calling the same engine members. The goal:
// the bound loop at most 1.25 times the raw one. Also the time a level of
// four areas takes to load through the level scripts' LoadMap.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ScriptLoop.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiClasses.h"
#include "script/binding/ClassBinder.h"
#include "support/WorldAreaFakes.h"
#include "support/WorldFakes.h"
#include "tests/support/BuildPaths.h"

namespace
{
constexpr int kEntities = 1000;

CWorld* g_benchWorld = nullptr;

// Raw natives: arguments read by hand, the engine called, the results
// pushed as the bound natives push them.
SQInteger RawGetById(HSQUIRRELVM vm)
{
    SQInteger id = 0;
    sq_getinteger(vm, 2, &id);
    return SqPlus::PushResult(vm, g_benchWorld->GetEntity(id));
}
SQInteger RawGetPosition(HSQUIRRELVM vm)
{
    CEntity* entity = SqPlus::GetInstance<CEntity>(vm, 1);
    if (!entity)
        return sq_throwerror(vm, "Invalid Instance Type");
    return SqPlus::PushResult(vm, entity->GetPosition());
}
SQInteger RawSetPositionAndOrientation(HSQUIRRELVM vm)
{
    SQInteger id = 0;
    SQFloat v[7] = {};
    sq_getinteger(vm, 2, &id);
    for (int i = 0; i < 7; ++i)
        sq_getfloat(vm, 3 + i, &v[i]);
    if (CEntity* entity = g_benchWorld->GetEntity(id))
        entity->SetLocalTransform(Vec3(v[0], v[1], v[2]), Quaternion(v[3], v[4], v[5], v[6]));
    return 0;
}

class CEntityLoopVM
{
public:
    CEntityLoopVM()
    {
        m_world = m_fixture.MakeWorld();
        g_benchWorld = m_world.get();
        m_api.SetWorld([this] { return m_world.get(); });
        for (int i = 0; i < kEntities; ++i)
            CEntity::NewDummy(*m_world)->AttachToWorld(*m_world);
        m_system = std::make_unique<CScriptSystem>();
        m_system->AddRegistration(m_api.GetRegistration());
        m_system->Start();
        const CScriptObject root = CScriptObject::GetRootTable();
        root.GetValue("CEntity").Push();
        SqPlus::RegisterNativeFunction(&RawGetById, "RawGetById", "*");
        SqPlus::RegisterNativeFunction(&RawGetPosition, "RawGetPosition", "*");
        SqPlus::RegisterNativeFunction(&RawSetPositionAndOrientation, "RawSetPositionAndOrientation", "*");
        sq_poptop(SqPlus::CurrentVM);
    }
    ~CEntityLoopVM()
    {
        m_system.reset();
        g_benchWorld = nullptr;
    }
    void Loop(benchmark::State& state, const std::string& body)
    {
        const std::string text = "return function(n) { local s = 0; for (local id = 1; id <= n; ++id) { " + body +
                                 " } return s }";
        RunScriptLoop(*m_system, state, text, kEntities);
    }

private:
    CWorldFixture m_fixture;
    std::unique_ptr<CWorld> m_world;
    CScriptApi m_api;
    std::unique_ptr<CScriptSystem> m_system;
};

void BM_BoundEntityLoop(benchmark::State& state)
{
    CEntityLoopVM vm;
    vm.Loop(state, "local e = CEntity.GetById(id); local p = e.GetPosition();"
                   "CEntity.SetPositionAndOrientation(id, p.X + 1.0, p.Y, p.Z, 1.0, 0.0, 0.0, 0.0); ++s;");
}
void BM_RawEntityLoop(benchmark::State& state)
{
    CEntityLoopVM vm;
    vm.Loop(state, "local e = CEntity.RawGetById(id); local p = e.RawGetPosition();"
                   "CEntity.RawSetPositionAndOrientation(id, p.X + 1.0, p.Y, p.Z, 1.0, 0.0, 0.0, 0.0); ++s;");
}
BENCHMARK(BM_BoundEntityLoop);
BENCHMARK(BM_RawEntityLoop);

// A level of four box areas and two map states loaded by the level
// scripts' LoadMap (its four steps) into a fresh world each time.
void BM_LevelScriptLoad(benchmark::State& state)
{
    CWorldFixture fixture;
    CAreaFiles files;
    fixture.kinds.makeMesh = [](CWorld& world) { return new CTestStaticMesh(world); };
    SWorldServices services = fixture.Services();
    services.geometry = &files.Geometry();
    std::string areas;
    for (int i = 0; i < 4; ++i)
    {
        files.WriteArea("levels/bench/area" + std::to_string(i));
        areas += "\"levels/bench/area" + std::to_string(i) + "\",";
    }
    std::ifstream source(std::string(build_paths::kScriptsSourceFolder) + "/gameplay/level/LevelLoad.nut");
    std::stringstream text;
    text << source.rdbuf();
    CScriptApi api;
    CScriptSystem system;
    system.AddRegistration(api.GetRegistration());
    system.Start();
    system.RunString(text.str().c_str());
    system.RunString(("q_Level.ReadDescription = function(name) { return { Areas = [" + areas +
                      "], MapStates = { day = [0, 1, 2, 3], dry = { Sections = [0, 1, 2] } },"
                      " InitialMapState = \"day\" } }")
                         .c_str());
    for (auto _ : state)
    {
        CWorld world(fixture.jobs, fixture.system, services);
        api.SetWorld([&world] { return &world; });
        benchmark::DoNotOptimize(system.RunString("LoadMap(\"bench\")"));
        state.PauseTiming();
        api.SetWorld(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LevelScriptLoad)->Unit(benchmark::kMillisecond);
}
