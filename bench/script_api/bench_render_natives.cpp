// The scene-setter and input natives in a script loop (QAreaLoader's
// SetSunShadowIntensity, QInput.GetButtonState) against raw native closures
// on the same VM calling the same engine members. The goal: the bound loop
// at most 1.25 times the raw one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ScriptLoop.h"
#include "input/InputBindings.h"
#include "render/SceneRenderParams.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiState.h"
#include "script/binding/ClassBinder.h"

namespace
{
// The count handed to each script loop as n, and with it the size of one benchmark iteration.
constexpr int kRenderCalls = 1000;

// Raw natives are plain function pointers with no object of their own, so they reach the engine
// through these two pointers. CRenderLoopVM sets and clears them, so only one may be alive at a
// time.
CSceneRenderParams* g_benchScene = nullptr;
CInputBindings* g_benchBindings = nullptr;

// Raw natives: the argument read by hand, the engine called, the result
// pushed as the bound natives push it.
SQInteger RawSetSunShadowIntensity(HSQUIRRELVM vm)
{
    SQFloat value = 0.0f;
    // Index 1 holds the receiver, so the first script argument is at 2. A failed read leaves the
    // 0.0 set above.
    sq_getfloat(vm, 2, &value);
    g_benchScene->SetSunShadowIntensity(value);
    return 0;
}
SQInteger RawGetButtonState(HSQUIRRELVM vm)
{
    SQInteger button = 0;
    sq_getinteger(vm, 2, &button);
    // The range is checked before the cast and the lookup: -1 or ACTION_COUNT gives false without
    // reaching the bindings.
    const bool down = button >= 0 && button < CInputBindings::ACTION_COUNT && g_benchBindings->GetButtonState(int32_t(button));
    return SqPlus::PushResult(vm, down);
}

class CRenderLoopVM
{
public:
    CRenderLoopVM()
    {
        // The raw natives and the script API are pointed at the same two objects, so both loops
        // work on the same engine state.
        g_benchScene = &m_scene;
        g_benchBindings = &m_bindings;
        m_api.GetState().GetRender().scene = &m_scene;
        m_api.GetState().GetRender().bindings = &m_bindings;
        m_system = std::make_unique<CScriptSystem>();
        m_system->AddRegistration(m_api.GetRegistration());
        m_system->Start();
        // Needs the started VM, whose root table holds the class. The class is pushed as the
        // target of the registration, then popped to keep the stack balanced.
        CScriptObject::GetRootTable().GetValue("QAreaLoader").Push();
        SqPlus::RegisterNativeFunction(&RawSetSunShadowIntensity, "RawSetSunShadowIntensity", "*");
        sq_poptop(SqPlus::CurrentVM);
        CScriptObject::GetRootTable().GetValue("QInput").Push();
        SqPlus::RegisterNativeFunction(&RawGetButtonState, "RawGetButtonState", "*");
        sq_poptop(SqPlus::CurrentVM);
    }
    ~CRenderLoopVM()
    {
        // The VM closes first, while the objects its natives use still exist.
        m_system.reset();
        g_benchScene = nullptr;
        g_benchBindings = nullptr;
    }
    void Loop(benchmark::State& state, const std::string& body)
    {
        // The body runs with i from 1 to n and may count in s, which is returned.
        const std::string text =
            "return function(n) { local s = 0; for (local i = 1; i <= n; ++i) { " + body + " } return s }";
        RunScriptLoop(*m_system, state, text, kRenderCalls);
    }

private:
    CSceneRenderParams m_scene;
    CInputBindings m_bindings;
    CScriptApi m_api;
    std::unique_ptr<CScriptSystem> m_system;
};

void BM_BoundSceneSetterLoop(benchmark::State& state)
{
    CRenderLoopVM vm;
    // With n = 1000 the intensity climbs from 0.001 to 1.0.
    vm.Loop(state, "QAreaLoader.SetSunShadowIntensity(i * 0.001); ++s;");
}
void BM_RawSceneSetterLoop(benchmark::State& state)
{
    CRenderLoopVM vm;
    vm.Loop(state, "QAreaLoader.RawSetSunShadowIntensity(i * 0.001); ++s;");
}
void BM_BoundButtonStateLoop(benchmark::State& state)
{
    CRenderLoopVM vm;
    // Buttons cycle through 0 to 19, so 1000 calls ask for each one 50 times.
    vm.Loop(state, "if (QInput.GetButtonState(i % 20)) ++s;");
}
void BM_RawButtonStateLoop(benchmark::State& state)
{
    CRenderLoopVM vm;
    vm.Loop(state, "if (QInput.RawGetButtonState(i % 20)) ++s;");
}
BENCHMARK(BM_BoundSceneSetterLoop);
BENCHMARK(BM_RawSceneSetterLoop);
BENCHMARK(BM_BoundButtonStateLoop);
BENCHMARK(BM_RawButtonStateLoop);
}
