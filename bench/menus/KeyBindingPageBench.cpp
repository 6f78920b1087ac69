// The key-binding page over the menu harness and a binding store with every
// key named: building the page from the full controls list (goal: under
// 5 ms) and OK's work (StoreValues: the binding table rebuilt from the rows,
// then the "binds.cfg" text written to memory; goal: under 2 ms).

#include "support/menus/MenuHarness.h"

#include "filesystem/FileVirtual.h"
#include "filesystem/FileWriterContainer.h"
#include "input/InputBindings.h"
#include "menus/options/GameMenuOptionsControlsKeys.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

class CKatanaScripts : public IConsoleScripts
{
public:
    bool CallUser(const char*, std::initializer_list<SScriptArg>) override { return true; }
};

struct SStore
{
    SStore()
    {
        SInputServices services;
        services.script = &scripts;
        bindings.SetServices(services);
        bindings.RegisterKeysAndActions();
    }
    ~SStore() { bindings.UnregisterCommands(); }
    CKatanaScripts scripts;
    CInputBindings bindings;
};

void BuildKeyBindingPage(benchmark::State& state)
{
    SStore store;
    CMenuHarness h(CMenuHarness::EAnswer::OnTick, &store.bindings);
    h.Start();
    for (auto _ : state)
    {
        Ptr<CGameMenuOptionsControlsKeys> page(new CGameMenuOptionsControlsKeys(*h.manager, store.bindings));
        benchmark::DoNotOptimize(page.Get());
        state.PauseTiming();
        page->Detach();
        page = nullptr;
        h.Frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildKeyBindingPage)->Unit(benchmark::kMillisecond);

void StoreKeyBindings(benchmark::State& state)
{
    SStore store;
    CMenuHarness h(CMenuHarness::EAnswer::OnTick, &store.bindings);
    h.Start();
    Ptr<CGameMenuOptionsControlsKeys> page(new CGameMenuOptionsControlsKeys(*h.manager, store.bindings));
    // Every action row with two keys: the most lines OK writes.
    auto& list = store.bindings.GetControlsList();
    const char* spare[] = {"b", "c", "g", "h", "j", "k", "l", "m", "n", "r", "t", "u", "v", "x", "y", "z", "6",
                           "7", "8", "9", "0", "f1", "f2", "f3", "f4", "f6", "f7", "f8", "f10", "f11", "f12",
                           "numpad0", "numpad1", "numpad2", "numpad3", "numpad4"};
    size_t next = 0;
    for (SControlsEntry& entry : list)
        if (!entry.pressCommand.IsEmpty() && next < std::size(spare))
            entry.secondKey = String(spare[next++]);
    for (auto _ : state)
    {
        page->StoreValues();
        auto bytes = std::make_shared<VirtualFileBytes>();
        CFileWriterContainer writer(new CFileVirtual(bytes));
        store.bindings.WriteBindFile(writer);
        benchmark::DoNotOptimize(bytes.get());
    }
    page->Detach();
}
BENCHMARK(StoreKeyBindings)->Unit(benchmark::kMillisecond);

} // namespace
