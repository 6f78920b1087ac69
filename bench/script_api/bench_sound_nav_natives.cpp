// QPhysic.TestLine from a script over the sample level's navigation against
// the navigation manager's TestLine called from C++ on the same segments,
// and CSoundEngine.IsPlayingById in a script loop against a raw native
// closure on the same VM asking the engine the same (the engine on the null
// output playing the menu theme). The goal: each bound loop at most 1.25
// times the other. The TestLine loop also runs over a raw closure, which
// shows the script's own share of the difference.
//
// TestLine runs over two sets of 256 segments: short ones (1 to 10 units,
// drawn over x 0..40, y 0..20, of which the mesh, -20..20 on both axes,
// covers a quarter; kept as they were so figures compare across versions)
// and ones across the mesh from side to side (the sight and movement checks
// of a game's scripts). The script's own work per call is the walk over an
// array of arrays, six element reads (one instruction does the run of
// them), ::QPhysic.TestLine (one instruction finds both), nine arguments
// read by the binder from the frame (integers in place) and the direct call
// of the static function (no bound pointer) inside the loop's own execution
// scope; the manager's TestLine is about 100 ns for a short segment and 340
// ns for one across. Inside the script loop the navigation code itself also
// runs slower (its data shares the caches with the segments' arrays and the
// interpreter's). Measured (medians of 9 interleaved runs, pinned, a shared
// 8-core machine; the manager's loops take ~86 and ~26 us):
// IsPlayingById 1.02 times the raw closure (meets 1.25; 1.04-1.06 before
// the integer arguments read in place, 1.18 before the direct static call);
// TestLine across the mesh 1.22-1.24 times the manager (105-108 against
// 86-87 us; 1.22-1.26 before, a change within the run-to-run spread), which
// meets 1.25 in every undisturbed run measured but with little margin;
// short segments 1.65-1.67 times (43-44 against 26 us; 1.82-1.87 before
// the merged index reads), which does not meet it: the script's ~67 ns per
// call is most of a short query's ~100 ns. The
// machine's load moves every figure, so compare base and new alternated in
// one session. The benchmark refuses to run without the level's navigation
// and the theme (a TestLine that fails at once would measure nothing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ScriptLoop.h"
#include "filesystem/FileSystem.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"
#include "platform/audio/NullOutput.h"
#include "program/NavigationService.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiState.h"
#include "script/binding/ClassBinder.h"
#include "tests/support/BuildPaths.h"

namespace
{
constexpr int kSegments = 256;
constexpr int kCalls = 1000;

CSoundEngine* g_benchEngine = nullptr;
PathLib::CPathfindManager* g_benchManager = nullptr;

// The raw TestLine: nine arguments read by hand, the manager asked.
SQInteger RawTestLine(HSQUIRRELVM vm)
{
    SQFloat v[7] = {};
    for (int i = 0; i < 7; ++i)
        sq_getfloat(vm, 2 + i, &v[i]);
    SQInteger flags = 0, excluded = -1;
    sq_getinteger(vm, 9, &flags);
    sq_getinteger(vm, 10, &excluded);
    sq_pushbool(vm, g_benchManager->TestLine(Vec3(v[0], v[1], v[2]), Vec3(v[3], v[4], v[5]), v[6], uint32_t(flags),
                                             int32_t(excluded)));
    return 1;
}

// The raw native: the id read by hand, the engine asked, the answer pushed.
SQInteger RawIsPlayingById(HSQUIRRELVM vm)
{
    SQInteger id = 0;
    sq_getinteger(vm, 2, &id);
    sq_pushbool(vm, g_benchEngine->IsPlayingById(uint64_t(id)));
    return 1;
}

// The program's folder (the sample level's navigation, the sound banks) as
// the program's file system, the navigation loaded, the engine playing the
// theme, and a VM with the script API reaching both.
class CSoundNavigationVM
{
public:
    CSoundNavigationVM() : m_files(build_paths::kDataRoot), m_previous(GetFileSystem())
    {
        SetFileSystem(&m_files);
        m_navigation.LoadNavigation(String("data/levels/sample/sample"));
        // Without the level's navigation every TestLine fails at once and the
        // figures would measure nothing: refuse to run.
        if (!m_navigation.GetManager().IsLoaded())
            Refuse("the sample level's navigation is not in the program folder (build corv_level_data)");
        SSoundEngineSetup setup;
        setup.makeOutput = [] { return std::make_unique<audio::NullOutput>(); };
        m_engine = std::make_unique<CSoundEngine>(std::move(setup));
        m_engine->Init();
        m_engine->LoadSoundBank("data/sound/music.fev", false);
        CSoundInstance* theme = m_engine->PlayAndForget("music/music/menu");
        if (theme == nullptr)
            Refuse("the menu theme does not play (build corv_sound)");
        m_themeId = int64_t(theme->GetId());
        g_benchEngine = m_engine.get();
        g_benchManager = &m_navigation.GetManager();
        m_api.GetState().SetNavigation(&m_navigation);
        m_api.GetState().GetSounds().SetEngine([this] { return m_engine.get(); });
        m_system = std::make_unique<CScriptSystem>();
        m_system->AddRegistration(m_api.GetRegistration());
        m_system->Start();
        CScriptObject::GetRootTable().GetValue("CSoundEngine").Push();
        SqPlus::RegisterNativeFunction(&RawIsPlayingById, "RawIsPlayingById", "*");
        sq_poptop(SqPlus::CurrentVM);
        CScriptObject::GetRootTable().GetValue("QPhysic").Push();
        SqPlus::RegisterNativeFunction(&RawTestLine, "RawTestLine", "*");
        sq_poptop(SqPlus::CurrentVM);
        // Segments 1 to 10 units long over the level's floor.
        std::mt19937 random(80);
        std::uniform_real_distribution<float> x(0.0f, 40.0f), y(0.0f, 20.0f), length(1.0f, 10.0f),
            turn(0.0f, 6.2831853f);
        for (int i = 0; i < kSegments; ++i)
        {
            const Vec3 from(x(random), y(random), 0.0f);
            const float angle = turn(random), l = length(random);
            segments.push_back({from, Vec3(from.x + l * std::cos(angle), from.y + l * std::sin(angle), 0.0f)});
        }
        // Segments across the navigation mesh, from within 4 units of one
        // side to within 4 units of the opposite one (half along x, half
        // along y): the sight and movement checks of a game's scripts.
        const AABB& bounds = m_navigation.GetManager().GetNavmesh().GetBounds();
        std::uniform_real_distribution<float> nearSide(0.0f, 4.0f), acrossX(bounds.min.x, bounds.max.x),
            acrossY(bounds.min.y, bounds.max.y);
        for (int i = 0; i < kSegments; ++i)
        {
            const bool alongX = (i % 2) == 0;
            const Vec3 from = alongX ? Vec3(bounds.min.x + nearSide(random), acrossY(random), 0.0f)
                                     : Vec3(acrossX(random), bounds.min.y + nearSide(random), 0.0f);
            const Vec3 to = alongX ? Vec3(bounds.max.x - nearSide(random), acrossY(random), 0.0f)
                                   : Vec3(acrossX(random), bounds.max.y - nearSide(random), 0.0f);
            crossing.push_back({from, to});
        }
        m_system->RunString(ScriptArray("q_Segments", segments).c_str());
        m_system->RunString(ScriptArray("q_CrossingSegments", crossing).c_str());
    }
    ~CSoundNavigationVM()
    {
        m_system.reset();
        m_api.GetState().GetSounds().SetEngine(nullptr);
        m_api.GetState().SetNavigation(nullptr);
        g_benchEngine = nullptr;
        g_benchManager = nullptr;
        m_engine.reset();
        SetFileSystem(m_previous);
    }
    CScriptSystem& System() { return *m_system; }
    PathLib::CPathfindManager& Manager() { return m_navigation.GetManager(); }
    int64_t ThemeId() const { return m_themeId; }

    std::vector<std::pair<Vec3, Vec3>> segments;
    std::vector<std::pair<Vec3, Vec3>> crossing;

private:
    [[noreturn]] static void Refuse(const char* why)
    {
        std::fprintf(stderr, "bench_script_api_sound_nav: %s; folder %s\n", why, build_paths::kDataRoot);
        std::exit(1);
    }
    // "name <- [[x1, y1, z1, x2, y2, z2], ...]"
    static std::string ScriptArray(const char* name, const std::vector<std::pair<Vec3, Vec3>>& list)
    {
        std::string array = std::string(name) + " <- [";
        for (const auto& [from, to] : list)
            array += "[" + std::to_string(from.x) + ", " + std::to_string(from.y) + ", " + std::to_string(from.z) +
                     ", " + std::to_string(to.x) + ", " + std::to_string(to.y) + ", " + std::to_string(to.z) + "],";
        return array + "]";
    }

    CFileSystem m_files;
    CFileSystem* m_previous;
    CNavigationService m_navigation;
    std::unique_ptr<CSoundEngine> m_engine;
    int64_t m_themeId = 0;
    CScriptApi m_api;
    std::unique_ptr<CScriptSystem> m_system;
};

void BM_ScriptTestLine(benchmark::State& state)
{
    CSoundNavigationVM vm;
    RunScriptLoop(vm.System(), state,
                  "return function(n) { local hits = 0; foreach (s in q_Segments) if (::QPhysic.TestLine(s[0], s[1], "
                  "s[2], s[3], s[4], s[5], 0.5, 0, -1)) ++hits; return hits }",
                  kSegments);
}
BENCHMARK(BM_ScriptTestLine);

// The same loop over a raw closure asking the manager: what the script's
// own work (the loop, the array reads, the arguments) costs apart from the
// binding.
void BM_RawScriptTestLine(benchmark::State& state)
{
    CSoundNavigationVM vm;
    RunScriptLoop(vm.System(), state,
                  "return function(n) { local hits = 0; foreach (s in q_Segments) if (::QPhysic.RawTestLine(s[0], "
                  "s[1], s[2], s[3], s[4], s[5], 0.5, 0, -1)) ++hits; return hits }",
                  kSegments);
}
BENCHMARK(BM_RawScriptTestLine);

void RunManagerTestLine(benchmark::State& state, const std::vector<std::pair<Vec3, Vec3>>& segments,
                        PathLib::CPathfindManager& manager)
{
    for (auto _ : state)
    {
        int hits = 0;
        for (const auto& [from, to] : segments)
            hits += manager.TestLine(from, to, 0.5f, 0, -1) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}

void BM_ManagerTestLine(benchmark::State& state)
{
    CSoundNavigationVM vm;
    RunManagerTestLine(state, vm.segments, vm.Manager());
}
BENCHMARK(BM_ManagerTestLine);

// The same pair over the segments that cross the level.
void BM_ScriptTestLineAcross(benchmark::State& state)
{
    CSoundNavigationVM vm;
    RunScriptLoop(vm.System(), state,
                  "return function(n) { local hits = 0; foreach (s in q_CrossingSegments) if (::QPhysic.TestLine(s[0], "
                  "s[1], s[2], s[3], s[4], s[5], 0.5, 0, -1)) ++hits; return hits }",
                  kSegments);
}
BENCHMARK(BM_ScriptTestLineAcross);

void BM_ManagerTestLineAcross(benchmark::State& state)
{
    CSoundNavigationVM vm;
    RunManagerTestLine(state, vm.crossing, vm.Manager());
}
BENCHMARK(BM_ManagerTestLineAcross);

void BM_IsPlayingById(benchmark::State& state)
{
    CSoundNavigationVM vm;
    const std::string id = std::to_string(vm.ThemeId());
    RunScriptLoop(vm.System(), state,
                  "return function(n) { local k = 0; for (local i = 0; i < n; ++i) if (::CSoundEngine.IsPlayingById(" +
                      id + ")) ++k; return k }",
                  kCalls);
}
BENCHMARK(BM_IsPlayingById);

void BM_RawIsPlayingById(benchmark::State& state)
{
    CSoundNavigationVM vm;
    const std::string id = std::to_string(vm.ThemeId());
    RunScriptLoop(vm.System(), state,
                  "return function(n) { local k = 0; for (local i = 0; i < n; ++i) if (::CSoundEngine.RawIsPlayingById(" +
                      id + ")) ++k; return k }",
                  kCalls);
}
BENCHMARK(BM_RawIsPlayingById);
}
