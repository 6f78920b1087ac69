// From ShowMenu to the first frame that draws the page: the program's menu
// service over the game's page stack script (compiled by the build) in a
// started VM with the script API's QMenu, and the UI's forms drawing through
// a line drawer on the null GPU. Each iteration asks for "main", runs
// frames (the menu's frame work, which ticks the stack, then the forms'
// frame) until the page is open and drawn, and is timed on the main thread;
// clearing the stack and letting the page go is not timed. Goal: under
// 2 ms.

#include "app/EventManager.h"
#include "filesystem/FileSystem.h"
#include "program/MenuService.h"
#include "program/ScriptService.h"
#include "program/UIService.h"
#include "render/Renderer.h"
#include "render/draw/LineRender.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiState.h"
#include "support/BuildPaths.h"
#include "support/GpuFixtures.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{
struct SShowMenuRig
{
    SShowMenuRig()
        : events([this] { return time; })
        , folder(std::filesystem::temp_directory_path() / "corv_bench_show_menu")
    {
        renderer.ReadDisplaySettings(true);
        std::filesystem::create_directories(folder);
        files = std::make_unique<CFileSystem>(String(folder.string().c_str()));
        std::ifstream in(std::string(build_paths::kDataRoot) + "/data/scriptsbin64/gameplay/menu/MenuStack.nut",
                         std::ios::binary);
        const std::string stack{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        files->CreateVirtualFile(String("data/scriptsbin64/init.nut"), stack.data(), uint32_t(stack.size()));
        scripts = std::make_unique<CScriptService>(*files);
        scripts->GetScriptSystem().AddRegistration(api.GetRegistration());
        scripts->Start(1);
        scripts->RunStartFile();

        SUIServices uiServices;
        uiServices.events = &events;
        ui = std::make_unique<CUIService>(uiServices, SUIDrawing{&drawer, nullptr, nullptr});
        ui->Init();
        ui->SetEnabled(true);

        SMenuServiceLinks links;
        links.events = &events;
        menus = std::make_unique<CMenuService>(links);
        api.GetState().SetMenus(&menus->GetScriptSide());
        menus->Initialize(false);
    }
    ~SShowMenuRig()
    {
        menus->Shutdown();
        menus->ReleaseHeldObjects();
        ui->DestroyDeferredItems();
        api.GetState().SetMenus(nullptr);
        menus.reset();
        ui.reset();
        scripts.reset();
        files.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Frame()
    {
        time += 0.02f;
        menus->UpdateLoadingScreen();
        events.Dispatch();
        ui->UpdateForms();
        ui->DestroyDeferredItems();
    }

    float time = 0.0f;
    CEventManager events;
    gpu_test::SNullGpu gpu;
    CRenderDevice device{gpu.device};
    CRenderer renderer{device, SRendererServices()};
    CLineRender drawer{renderer, nullptr};
    CScriptApi api;
    std::filesystem::path folder;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CScriptService> scripts;
    std::unique_ptr<CUIService> ui;
    std::unique_ptr<CMenuService> menus;
};

void BM_ShowMenuToFirstDrawnFrame(benchmark::State& state)
{
    SShowMenuRig rig;
    const String main("main");
    int64_t frames = 0;
    for (auto _ : state)
    {
        rig.menus->ShowMenu(main, 0);
        // The frame that builds the page draws it too.
        do
        {
            rig.Frame();
            ++frames;
        } while (rig.menus->GetManager().GetOpenPage() == nullptr && frames < 1000000);

        state.PauseTiming();
        rig.menus->ClearMenuStack(true, true);
        for (int i = 0; i < 3; ++i)
            rig.Frame();
        state.ResumeTiming();
    }
    if (rig.menus->GetOpenedPages().empty() && rig.menus->GetManager().GetOpenPage() == nullptr)
        state.SkipWithError("the main page never opened");
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowMenuToFirstDrawnFrame)->Unit(benchmark::kMicrosecond);
} // namespace
