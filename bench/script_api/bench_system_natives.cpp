// The system natives against what they wrap. QFileSystem.SaveTo + LoadFrom
// of a 1 MB table from a script against SaveScriptValueToFile +
// LoadScriptValueFromFile called from C++ on the same value (goal: at most
// 1.1 times); QTimer.GetTime_us, QMathCPP.AngleBetweenVectors and
// CCurvesManager.GetValue3D in a script loop against raw native closures
// doing the same work (goal: at most 1.25 times).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "ScriptLoop.h"
#include "app/IPerformanceCounter.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/FileSystem.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiSystemNatives.h"
#include "script/binding/ClassBinder.h"
#include "script/dispatch/ScriptValueEntryPoints.h"

namespace
{
// Handed to RunScriptLoop as the call count by Loop, for the bound and the raw variants alike, so
// their figures compare call for call.
constexpr int kSystemCalls = 1000;

// A raw native is a plain function with no object behind it, so RawGetValue3D reaches the manager
// through this pointer. It is valid only while a CSystemNativesVM lives, and a second one alive at
// the same time would overwrite it.
CCurvesManager* g_benchCurves = nullptr;
int32_t g_benchCurve = -1;

// Raw natives: arguments read by hand, the work done inline, the results
// pushed as the bound natives push them.
SQInteger RawGetTimeUs(HSQUIRRELVM vm)
{
    // Built on the first call and kept, so later calls pay for reading the clock and converting
    // the ticks, not for construction.
    static const IPerformanceCounter counter{};
    sq_pushinteger(vm, ScriptApiNatives::TimeUsOf(counter.Now(), counter.Frequency()));
    return 1;
}
SQInteger RawAngle(HSQUIRRELVM vm)
{
    SQFloat v[4] = {};
    // Stack slot 1 holds the call's this, so the arguments sit in slots 2 to 5. sq_getfloat also
    // converts integers, which the loop relies on when it passes i; an argument that is not a
    // number leaves the 0 already in v.
    for (int i = 0; i < 4; ++i)
        sq_getfloat(vm, 2 + i, &v[i]);
    sq_pushfloat(vm, ScriptApiNatives::MathAngleBetweenVectors(v[0], v[1], v[2], v[3]));
    return 1;
}
SQInteger RawGetValue3D(HSQUIRRELVM vm)
{
    SQInteger id = 0;
    SQFloat t = 0.0f;
    sq_getinteger(vm, 2, &id);
    sq_getfloat(vm, 3, &t);
    // The value PushResult returns goes back to the VM as the native's count of results.
    return SqPlus::PushResult(vm, g_benchCurves->GetValue3D(int32_t(id), t));
}

// Puts each raw closure into the same script object as the bound native it is measured against, so
// both loops do the same kind of lookup before the call and differ in the binding alone.
class CSystemNativesVM
{
public:
    CSystemNativesVM()
    {
        m_api.GetState().SetCurves(&m_curves);
        g_benchCurves = &m_curves;
        g_benchCurve = m_curves.CreateCurve3D(-1);
        // Eight nodes whose Y is the square of their X: i = 3 gives (3, 9, 1).
        for (int i = 0; i < 8; ++i)
            m_curves.AddNode3D(g_benchCurve, Vec3(float(i), float(i * i), 1.0f), false, -1.0f);
        m_system = std::make_unique<CScriptSystem>();
        m_system->AddRegistration(m_api.GetRegistration());
        m_system->Start();
        const CScriptObject root = CScriptObject::GetRootTable();
        // The object has to stay on the stack while the closure is registered into it; sq_poptop
        // then takes it off, leaving the stack level for the next one.
        root.GetValue("QTimer").Push();
        SqPlus::RegisterNativeFunction(&RawGetTimeUs, "RawGetTime_us", "*");
        sq_poptop(SqPlus::CurrentVM);
        root.GetValue("QMathCPP").Push();
        SqPlus::RegisterNativeFunction(&RawAngle, "RawAngleBetweenVectors", "*");
        sq_poptop(SqPlus::CurrentVM);
        root.GetValue("CCurvesManager").Push();
        SqPlus::RegisterNativeFunction(&RawGetValue3D, "RawGetValue3D", "*");
        sq_poptop(SqPlus::CurrentVM);
        // Makes the id a script global, so a curve with id 3 runs "q_curve <- 3" and the loop
        // bodies can name it.
        m_system->RunString(("q_curve <- " + std::to_string(g_benchCurve)).c_str());
    }
    ~CSystemNativesVM()
    {
        // The script system goes first, while the curves and the API state its natives use still
        // exist; only then is the raw native's pointer cleared.
        m_system.reset();
        g_benchCurves = nullptr;
    }
    // Wraps body in a loop over i from 0 to n - 1. The body must add to s, which the function
    // returns, so each call's result is used.
    void Loop(benchmark::State& state, const std::string& body)
    {
        const std::string text =
            "return function(n) { local s = 0; for (local i = 0; i < n; ++i) { " + body + " } return s }";
        RunScriptLoop(*m_system, state, text, kSystemCalls);
    }
    CScriptSystem& System() { return *m_system; }
    CScriptApi& Api() { return m_api; }

private:
    // Declared first and therefore destroyed last: the API state keeps a pointer to these curves.
    CCurvesManager m_curves;
    CScriptApi m_api;
    std::unique_ptr<CScriptSystem> m_system;
};

void BM_BoundGetTimeUs(benchmark::State& state)
{
    CSystemNativesVM vm;
    // Masking to the lowest bit adds 0 or 1 per call, so 1000 calls sum to at most 1000 however
    // large the clock value is.
    vm.Loop(state, "s += QTimer.GetTime_us() & 1;");
}
void BM_RawGetTimeUs(benchmark::State& state)
{
    CSystemNativesVM vm;
    vm.Loop(state, "s += QTimer.RawGetTime_us() & 1;");
}
void BM_BoundAngleBetweenVectors(benchmark::State& state)
{
    CSystemNativesVM vm;
    // The third argument is an integer, so the binder has to convert it as the raw native does.
    // The fourth stays 1.0, which keeps the second pair from being all zero at i = 0.
    vm.Loop(state, "s += QMathCPP.AngleBetweenVectors(1.0, 0.0, i, 1.0);");
}
void BM_RawAngleBetweenVectors(benchmark::State& state)
{
    CSystemNativesVM vm;
    vm.Loop(state, "s += QMathCPP.RawAngleBetweenVectors(1.0, 0.0, i, 1.0);");
}
void BM_BoundGetValue3D(benchmark::State& state)
{
    CSystemNativesVM vm;
    // The curve parameter runs from 0 to 0.999 over 1000 calls. Reading Y from the returned vector
    // is part of the time here and in the raw loop.
    vm.Loop(state, "s += CCurvesManager.GetValue3D(q_curve, i * 0.001).Y;");
}
void BM_RawGetValue3D(benchmark::State& state)
{
    CSystemNativesVM vm;
    vm.Loop(state, "s += CCurvesManager.RawGetValue3D(q_curve, i * 0.001).Y;");
}
BENCHMARK(BM_BoundGetTimeUs);
BENCHMARK(BM_RawGetTimeUs);
BENCHMARK(BM_BoundAngleBetweenVectors);
BENCHMARK(BM_RawAngleBetweenVectors);
BENCHMARK(BM_BoundGetValue3D);
BENCHMARK(BM_RawGetValue3D);

// A table of about 1 MB: 16,384 entries of a 56-character text and a number.
class CValueFileVM
{
public:
    // The comma expression creates the folder before the file system is built on it. The process
    // id in the name keeps benchmarks running at the same time out of each other's files.
    CValueFileVM()
        : m_folder(std::filesystem::temp_directory_path() / ("corv-bench-values-" + std::to_string(getpid()))),
          m_files((std::filesystem::create_directories(m_folder), String(m_folder.string().c_str())))
    {
        m_vm.Api().GetState().SetFiles(&m_files);
        m_vm.System().RunString("q_big <- {}; for (local i = 0; i < 16384; ++i)"
                                " q_big[\"key\" + i] <- [i, \"0123456789012345678901234567890123456789012345678901234\"]");
    }
    ~CValueFileVM() { std::filesystem::remove_all(m_folder); }
    CSystemNativesVM& VM() { return m_vm; }
    CFileSystem& Files() { return m_files; }

private:
    // m_files is initialized from m_folder, so this order matters. m_vm comes last and is
    // destroyed first, before the file system its API state points to.
    std::filesystem::path m_folder;
    CFileSystem m_files;
    CSystemNativesVM m_vm;
};

void BM_ScriptSaveLoadTable(benchmark::State& state)
{
    CValueFileVM values;
    // n is ignored: one call is one save and one load, hence the count of 1 below. Returning the
    // loaded table keeps it as the call's result.
    const std::string text =
        "return function(n) { QFileSystem.SaveTo(\"big.sav\", q_big); return QFileSystem.LoadFrom(\"big.sav\") }";
    RunScriptLoop(values.VM().System(), state, text, 1);
}
void BM_DirectSaveLoadTable(benchmark::State& state)
{
    CValueFileVM values;
    // Read after values is built, since its constructor is what starts the script system.
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    const CScriptObject table = CScriptObject::GetRootTable().GetValue("q_big");
    const String path("big.sav");
    for (auto _ : state)
    {
        // The save takes the table from the top of the stack (-1) and the load leaves its result
        // there. Restoring the saved top drops both, so the stack does not grow with the
        // iterations.
        const SQInteger top = sq_gettop(vm);
        table.Push();
        benchmark::DoNotOptimize(SaveScriptValueToFile(vm, -1, values.Files(), path, nullptr));
        benchmark::DoNotOptimize(LoadScriptValueFromFile(vm, values.Files(), path));
        sq_settop(vm, top);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptSaveLoadTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectSaveLoadTable)->Unit(benchmark::kMillisecond);
}
