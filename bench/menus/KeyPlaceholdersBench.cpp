// Key placeholders on the texts the HUD and the pages show every frame. Goal:
// a text without "$" costs at most 1.1 times copying the text (compare
// ReplaceWithoutDollar with CopyText at the same length: a copied UniString
// is a new handle on the same body, whose count changes under the handle
// lock). CopyUnits shows what copying the units themselves would cost.
//
// Reported at 2.44 times for long texts. Measured (one pinned core of the
// shared machine, old and new programs by turns, medians of 5), before:
// ReplaceWithoutDollar 39.5, 38.2, 41.1, 45.0 ns at 16, 64, 256, 1,024 units
// against CopyText 34.0, 32.9, 31.0, 29.2 ns (1.16, 1.16, 1.32, 1.54): the
// search for "$" reads every unit of every call (memchr over 2 KB, about
// 15 ns), while the copy is one count change at any length. The texts shown
// every frame come back as the same interned bodies, so the ones found
// without "$" are now remembered by body (32 slots, each holding its body):
// 36.1, 34.6, 33.4, 34.0 ns against 32.7, 31.5, 31.4, 31.4 ns (1.10, 1.10,
// 1.06, 1.08), the same at any length.
#include "input/InputBindings.h"
#include "menus/KeyPlaceholders.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
std::u16string Sentence(int64_t length, const char16_t* filler)
{
    std::u16string text;
    while (int64_t(text.size()) < length)
        text += filler;
    text.resize(size_t(length));
    return text;
}

void CopyText(benchmark::State& state)
{
    const std::u16string source = Sentence(state.range(0), u"Reach the lighthouse before nightfall. ");
    const UniString text(source.c_str(), int32_t(source.size()));
    for (auto _ : state)
    {
        UniString copy = text;
        benchmark::DoNotOptimize(copy.GetText());
    }
}
BENCHMARK(CopyText)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

void CopyUnits(benchmark::State& state)
{
    const std::u16string source = Sentence(state.range(0), u"Reach the lighthouse before nightfall. ");
    std::u16string copy;
    for (auto _ : state)
    {
        copy.assign(source);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyUnits)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

void ReplaceWithoutDollar(benchmark::State& state)
{
    KeyPlaceholders.Build();
    const std::u16string source = Sentence(state.range(0), u"Reach the lighthouse before nightfall. ");
    const UniString text(source.c_str(), int32_t(source.size()));
    CKeyPlaceholders placeholders;
    const SKeyPlaceholderSources none;
    for (auto _ : state)
    {
        UniString shown = placeholders.Replace(text, false, none);
        benchmark::DoNotOptimize(shown.GetText());
    }
}
BENCHMARK(ReplaceWithoutDollar)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

// The usual case with placeholders: a hint naming two bound keys.
void ReplaceKeyboardHint(benchmark::State& state)
{
    KeyPlaceholders.Build();
    CInputBindings bindings;
    bindings.RegisterKeysAndActions();
    bindings.Bind(String("space"), String("+jump"), true);
    bindings.Bind(String("e"), String("+use"), true);
    const UniString text(u"Press $KEY_JUMP$ to climb, then $KEY_USE$ to open the hatch.");
    CKeyPlaceholders placeholders;
    const SKeyPlaceholderSources sources{&bindings, nullptr};
    for (auto _ : state)
    {
        UniString shown = placeholders.Replace(text, false, sources);
        benchmark::DoNotOptimize(shown.GetText());
    }
    bindings.UnregisterCommands();
}
BENCHMARK(ReplaceKeyboardHint);
} // namespace
