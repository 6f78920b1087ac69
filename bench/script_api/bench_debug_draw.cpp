// Debug.DrawSphere in a script loop against a raw native closure on the same
// VM calling the primitive drawer with the same arguments (the drawer on
// the null device, its pool emptied after each loop as a frame's submission
// does). The goal: the bound loop at most 1.25 times the raw one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/render_core/BenchRendererHost.h"
#include "render/draw/LineRender.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiState.h"
#include "script/binding/ClassBinder.h"

namespace
{
// Spheres per loop: a frame's worth that stays within the drawer's pool.
constexpr int kCalls = 50;

CLineRender* g_benchLines = nullptr;

// The raw native: the arguments read by hand and the drawer called as the
// bound native calls it (list 29, two subdivisions, no fill).
SQInteger RawDrawSphere(HSQUIRRELVM vm)
{
    SQFloat x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
    SQInteger colour = 0;
    sq_getfloat(vm, 2, &x);
    sq_getfloat(vm, 3, &y);
    sq_getfloat(vm, 4, &z);
    sq_getfloat(vm, 5, &radius);
    sq_getinteger(vm, 6, &colour);
    g_benchLines->DrawSphere(uint32_t(colour), Vec3(x, y, z), radius, 2, false, line_render::kListTranslucent);
    return 0;
}

class CDrawLoopVM
{
public:
    CDrawLoopVM() : m_renderer(true)
    {
        m_lines = std::make_unique<CLineRender>(*m_renderer.renderer, nullptr);
        m_lines->Init(line_render::kProgramVertexBudget);
        g_benchLines = m_lines.get();
        m_api.GetState().GetRender().lines = m_lines.get();
        m_system = std::make_unique<CScriptSystem>();
        m_system->AddRegistration(m_api.GetRegistration());
        m_system->Start();
        CScriptObject::GetRootTable().GetValue("Debug").Push();
        SqPlus::RegisterNativeFunction(&RawDrawSphere, "RawDrawSphere", "*");
        sq_poptop(SqPlus::CurrentVM);
    }
    ~CDrawLoopVM()
    {
        m_system.reset();
        m_api.GetState().GetRender().lines = nullptr;
        g_benchLines = nullptr;
        m_lines.reset();
    }
    void Loop(benchmark::State& state, const std::string& call)
    {
        const std::string text = "return function(n) { for (local i = 1; i <= n; ++i) { " + call + " } return n }";
        CScriptObject maker = m_system->CompileBuffer(text.c_str(), int64_t(text.size()), "bench");
        CScriptObject function;
        {
            CScriptCall call;
            CScriptCall::BeginRootCall(maker, call).GetResult(function);
        }
        uint32_t vertices = 0;
        for (auto _ : state)
        {
            CScriptCall call;
            CScriptObject result;
            CScriptCall::BeginRootCall(function, call).PushInt(kCalls).GetResult(result);
            benchmark::DoNotOptimize(result);
            vertices = m_lines->GetVertexPool()->writeCopy->count / 24;
            // What the frame's submission does to the pool and the list.
            m_lines->GetVertexPool()->writeCopy->count = 0;
            m_renderer.renderer->GetMainFrame().GetRenderList(0).Reset();
        }
        state.SetItemsProcessed(state.iterations() * kCalls);
        // Every sphere drawn: the pool took them all.
        state.counters["vertices per loop"] = double(vertices);
    }

private:
    render_bench::SBenchRenderer m_renderer;
    std::unique_ptr<CLineRender> m_lines;
    CScriptApi m_api;
    std::unique_ptr<CScriptSystem> m_system;
};

void BM_BoundDrawSphereLoop(benchmark::State& state)
{
    CDrawLoopVM vm;
    vm.Loop(state, "Debug.DrawSphere(i * 0.1, 2.0, 3.0, 0.5, 0xFFFF0000);");
}
void BM_RawDrawSphereLoop(benchmark::State& state)
{
    CDrawLoopVM vm;
    vm.Loop(state, "Debug.RawDrawSphere(i * 0.1, 2.0, 3.0, 0.5, 0xFFFF0000);");
}
BENCHMARK(BM_BoundDrawSphereLoop);
BENCHMARK(BM_RawDrawSphereLoop);
}
