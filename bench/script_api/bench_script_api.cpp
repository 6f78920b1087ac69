// The script API's dispatch against raw native closures on the same VM:
// one script loop each for a class function, a method, a variable read and
// a constructor, bound through the binding table and written by hand as
// plain natives. The goal: a bound call at most 1.25 times the raw one.
// Also the registration of every class on a fresh VM.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <string>

#include "core/Random.h"
#include "core/Vec3.h"
#include "physics/controller/PhysicsSystemController.h"
#include "ScriptLoop.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/api/ScriptApi.h"
#include "script/binding/ClassBinder.h"

namespace
{
constexpr int kLoop = 10000;

// Raw natives doing the same work as the bound ones, stored in the same
// classes (the instance is the receiver, stack index 1). The hash draws
// from the same generator as the bound QRandom.Hash.
SQInteger RawHash(HSQUIRRELVM vm)
{
    sq_pushinteger(vm, int32_t(GetGlobalRandom().RandomU32()));
    return 1;
}
SQInteger RawIsSuccess(HSQUIRRELVM vm)
{
    SQUserPointer up = nullptr;
    if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, nullptr)) || !up)
        return sq_throwerror(vm, "Invalid Instance Type");
    sq_pushbool(vm, static_cast<CPhysicsSystemController::CBreakInfo*>(up)->IsSuccess());
    return 1;
}
SQInteger RawX(HSQUIRRELVM vm)
{
    SQUserPointer up = nullptr;
    if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, nullptr)) || !up)
        return sq_throwerror(vm, "Invalid Instance Type");
    sq_pushfloat(vm, static_cast<Vec3*>(up)->x);
    return 1;
}
// The constructor of a plain class "RawVec": the vector it is given, owned
// by the instance.
SQInteger RawVector(HSQUIRRELVM vm)
{
    SQFloat x = 0, y = 0, z = 0;
    sq_getfloat(vm, 2, &x);
    sq_getfloat(vm, 3, &y);
    sq_getfloat(vm, 4, &z);
    sq_setinstanceup(vm, 1, new Vec3(x, y, z));
    sq_setreleasehook(vm, 1, &SqPlus::ReleaseHook<Vec3>);
    return 0;
}

struct SRawVec
{
};
}

CORV_SCRIPT_CLASS_NAME(SRawVec, "RawVec");

namespace
{

class CApiVM
{
public:
    CApiVM()
    {
        m_system = std::make_unique<CScriptSystem>();
        m_system->AddRegistration(m_api.GetRegistration());
        m_system->Start();
        // Before any instance exists: the classes still take new slots.
        const CScriptObject root = CScriptObject::GetRootTable();
        const std::pair<const char*, std::pair<const char*, SQFUNCTION>> raw[] = {
            {"QRandom", {"RawHash", &RawHash}},
            {"CBreakInfo", {"RawIsSuccess", &RawIsSuccess}},
            {"CPPVec", {"RawX", &RawX}},
        };
        for (const auto& [className, native] : raw)
        {
            root.GetValue(className).Push();
            SqPlus::RegisterNativeFunction(native.second, native.first, "*");
            sq_poptop(SqPlus::CurrentVM);
        }
        const CScriptObject rawClass = SqPlus::DefineClass<SRawVec>(SqPlus::CurrentVM, SqPlus::ScriptClassName<SRawVec>::value);
        rawClass.Push();
        SqPlus::RegisterNativeFunction(&RawVector, "constructor", "*");
        sq_poptop(SqPlus::CurrentVM);
    }
    // Compiles "function(n) { body }" and calls it with kLoop.
    void Loop(benchmark::State& state, const std::string& body)
    {
        const std::string text = "return function(n) { local info = CBreakInfo(); local v = CPPVec(1, 2, 3); "
                                 "local s = 0; for (local i = 0; i < n; ++i) { " + body + " } return s }";
        RunScriptLoop(*m_system, state, text, kLoop);
    }

private:
    CScriptApi m_api;
    std::unique_ptr<CScriptSystem> m_system;
};

void Loop(benchmark::State& state, const char* body)
{
    CApiVM vm;
    vm.Loop(state, body);
}

void BM_BoundClassFunction(benchmark::State& state) { Loop(state, "s += QRandom.Hash();"); }
void BM_RawClassFunction(benchmark::State& state) { Loop(state, "s += QRandom.RawHash();"); }
void BM_BoundMethod(benchmark::State& state) { Loop(state, "if (info.IsSuccess()) ++s;"); }
void BM_RawMethod(benchmark::State& state) { Loop(state, "if (info.RawIsSuccess()) ++s;"); }
void BM_BoundVariableRead(benchmark::State& state) { Loop(state, "s += v.X;"); }
void BM_RawVariableRead(benchmark::State& state) { Loop(state, "s += v.RawX();"); }
void BM_BoundConstructor(benchmark::State& state) { Loop(state, "local w = CPPVec(1, 2, 3); ++s;"); }
void BM_RawConstructor(benchmark::State& state) { Loop(state, "local w = RawVec(1, 2, 3); ++s;"); }
BENCHMARK(BM_BoundClassFunction);
BENCHMARK(BM_RawClassFunction);
BENCHMARK(BM_BoundMethod);
BENCHMARK(BM_RawMethod);
BENCHMARK(BM_BoundVariableRead);
BENCHMARK(BM_RawVariableRead);
BENCHMARK(BM_BoundConstructor);
BENCHMARK(BM_RawConstructor);

// Every class registered on a fresh VM (the VM's own start included).
void BM_Registration(benchmark::State& state)
{
    for (auto _ : state)
    {
        CScriptApi api;
        CScriptSystem system;
        system.AddRegistration(api.GetRegistration());
        system.Start();
        benchmark::DoNotOptimize(api.GetCounts().names);
    }
}
BENCHMARK(BM_Registration)->Unit(benchmark::kMillisecond);
}
