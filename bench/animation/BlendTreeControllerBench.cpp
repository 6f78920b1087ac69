// The blend-tree controller's run time.
//
// - TimedEventHeap / PriorityQueue: 256 events with due times from a small
//   set (many ties) pushed and then popped in due order, through the
//   controller's heap and through std::priority_queue on the same events.
//   Goal: the heap within 1.2x of std::priority_queue.
// - RaiseSignal: 100 controllers on one definition (two machines, one of
//   them nested in a state) each offered a PLAY that switches its state.
// - Update: the same 100 controllers each ramping a scalar and an angle and
//   firing a loop-duration timer every 0.1 s of game time.

#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeSignals.h"
#include "animation/blendtree/BlendTreeStateHandlers.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "app/FrameClock.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "SampleCreatureFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <queue>
#include <vector>

namespace
{
// Times the blend-tree controller at two levels: its timed-event heap alone, against a standard
// queue fed the same numbers, and whole controllers built on a small hand-made definition.
// DueTimes supplies both queue benchmarks, so they order identical input. SControllers builds the
// rig, system, definition and 100 controllers outside the timed loops, and both controller
// benchmarks create their own set. The definition's state names, state indices and parameter order
// are relied on by the benchmark bodies, so they have to change together.
class CNoEvent final : public CBlendTreeTimedEvent
{
public:
    void Fire(CBlendTreeController&) override {}
    bool IsShared() const override { return true; }
};

std::vector<float> DueTimes()
{
    std::vector<float> times;
    uint32_t x = 12345;
    for (int i = 0; i < 256; ++i)
    {
        x = x * 1664525u + 1013904223u;
        times.push_back(float((x >> 16) % 32) * 0.1f);
    }
    return times;
}

void TimedEventHeap(benchmark::State& state)
{
    const std::vector<float> times = DueTimes();
    CNoEvent event;
    CTimedEventHeap heap;
    float sum = 0.0f;
    for (auto _ : state)
    {
        // One event object stands behind all 256 entries, so the entries differ just in their due
        // time. The loop below drains the heap, so the next iteration starts from empty again.
        for (float t : times)
            heap.Push(t, &event);
        while (!heap.IsEmpty())
            sum += heap.Pop().due;
    }
    // Using the sum after the loop keeps the popped due times from being discarded as unused work.
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(TimedEventHeap);

void PriorityQueue(benchmark::State& state)
{
    const std::vector<float> times = DueTimes();
    CNoEvent event;
    using TEntry = std::pair<float, CBlendTreeTimedEvent*>;
    // std::priority_queue puts the largest element on top, so the comparison is reversed to bring
    // the earliest time there. Equal times compare as equal and come out in no set order.
    auto later = [](const TEntry& a, const TEntry& b) { return a.first > b.first; };
    std::vector<TEntry> storage;
    // The reserved buffer is moved into the queue, so 256 pushes fit without a reallocation inside
    // the timed loop.
    storage.reserve(256);
    std::priority_queue<TEntry, std::vector<TEntry>, decltype(later)> queue(later, std::move(storage));
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (float t : times)
            queue.emplace(t, &event);
        while (!queue.empty())
        {
            sum += queue.top().first;
            queue.pop();
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(PriorityQueue);

void Ignore(CBlendTreeController&, const float*) {}

// Machine "Root" {a, b (runs "Inner"), c}, every state playing the others
// by name; "Inner" {x} with a 0.1 s loop timer; two ramped parameters.
class CBenchDefinition final : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;
    bool ReadDefinitionInternal(const CScriptObject&, CDefinitionContext& context) override
    {
        auto* root = new CAnimNodeSelectDefinition();
        auto* inner = new CAnimNodeSelectDefinition();
        SetRoot(root);
        CBlendTreeFSMDefinition* fsm = NewFSMDefinition(String("Root"), *root, 0, true);
        const char* names[] = {"a", "b", "c"};
        for (const char* name : names)
        {
            CAnimNodeDefinition* node = new CAnimNodeAnimationSlotDefinition();
            // State b gets the inner select as its node, the same object that the Inner machine
            // drives further down. The slot node made for it the line before is dropped from use.
            if (std::string(name) == "b")
                node = inner;
            node->SetIndex(TakeNamedIndex());
            fsm->AddState(String(name), node, nullptr);
        }
        // Skipping from == to leaves 3 * 2 = 6 transitions, two out of each state, so Root has no
        // transition for a PLAY naming the state it is already in.
        for (uint32_t from = 0; from < 3; ++from)
            for (uint32_t to = 0; to < 3; ++to)
                if (from != to)
                    fsm->AddTransition(from, to, CBlendTreeSignal(EAnimationEvents::PLAY, String(names[to])), 0.2f,
                                       nullptr);
        CBlendTreeFSMDefinition* nested = NewFSMDefinition(String("Inner"), *inner, 0, false);
        auto* x = new CAnimNodeAnimationSlotDefinition();
        // The index must be set before the next two calls, since the duration handler and the
        // LOOP_END signal both carry it; that shared index ties the timer to this transition.
        x->SetIndex(TakeNamedIndex());
        nested->AddState(String("x"), x, new BaseDurationHandler(AddPrivateValue(0.0f), x->GetIndex(), 0.1f));
        nested->AddTransition(0, 0, CBlendTreeSignal(EAnimationEvents::LOOP_END, x->GetIndex()), 0.0f,
                              CBlendTreeFSMState::StateReInitSignal::Get());
        // The 1 is b's position in names. Reordering that array without changing this number would
        // hang Inner on another state.
        context.AddNestedFsm(*fsm, 1, *nested);
        // Update addresses these parameters by position: the scalar is 0 and the angle is 1.
        AddParameter(PARAMETER_SCALAR, 1.0f, &Ignore);
        AddParameter(PARAMETER_ANGLE, 2.0f, &Ignore);
        return true;
    }
};

struct SControllers
{
    CFileSystem files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager assets;
    std::unique_ptr<CAnimationSystem> system;
    CFrameClock clock;
    std::unique_ptr<CBenchDefinition> definition;
    std::vector<std::unique_ptr<CAnimAnimatedSkeleton>> skeletons;
    std::vector<std::unique_ptr<CBlendTreeController>> controllers;

    SControllers()
    {
        const String rig = PutSampleCreatureRig(files);
        SCustomAnimationServices services;
        services.resources = &assets;
        system = std::make_unique<CAnimationSystem>(services);
        // A fixed step makes game time advance by 0.02 s per clock update, however long an
        // iteration really takes.
        clock.SetFixedStep(0.02f);
        clock.ResetGameTime();
        system->SetClock(&clock);
        CBlendTreeControllerDefinition::SServices definitionServices;
        definitionServices.assets = &assets;
        definitionServices.system = system.get();
        definitionServices.nodes.loading = services;
        definition = std::make_unique<CBenchDefinition>(definitionServices);
        if (!definition->Load(CScriptObject(), rig))
            std::abort();
        for (int i = 0; i < 100; ++i)
        {
            skeletons.push_back(std::make_unique<CAnimAnimatedSkeleton>(assets, rig, system.get()));
            controllers.push_back(std::make_unique<CBlendTreeController>(i, *definition, *system));
            controllers.back()->Init(*skeletons.back(), i);
        }
    }
    ~SControllers()
    {
        // Teardown runs from the users to what they were built on. Left to the implicit member
        // order, the clock would be destroyed before the system that holds its address, because it
        // is declared later.
        controllers.clear();
        skeletons.clear();
        definition.reset();
        system.reset();
        assets.Clear();
    }
};

void RaiseSignal(benchmark::State& state)
{
    SControllers set;
    // The order b, c, a makes consecutive signals name different states: turns 0, 1, 2, 3 play b,
    // c, a, b. Repeating a name would offer a PLAY for which Root has no transition.
    const CBlendTreeSignal plays[] = {CBlendTreeSignal(EAnimationEvents::PLAY, String("b")),
                                      CBlendTreeSignal(EAnimationEvents::PLAY, String("c")),
                                      CBlendTreeSignal(EAnimationEvents::PLAY, String("a"))};
    size_t turn = 0;
    for (auto _ : state)
    {
        const CBlendTreeSignal& play = plays[turn++ % 3];
        for (auto& controller : set.controllers)
            benchmark::DoNotOptimize(controller->RaiseSignal(play));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(RaiseSignal);

void Update(benchmark::State& state)
{
    SControllers set;
    // State b is the one that runs Inner, so its loop timer takes part in the measured updates.
    for (auto& controller : set.controllers)
        controller->PlayAnimation(String("b"));
    float target = 1.0f;
    for (auto _ : state)
    {
        set.clock.Update(false, CFrameClock::NO_FACTOR);
        // The goals flip sign on every frame, -1 and -3 first, then 1 and 3, so the parameters
        // keep getting something new to move towards. At 0.02 s a frame, the 0.1 s timer spans
        // about five iterations.
        target = -target;
        for (auto& controller : set.controllers)
        {
            controller->SetParameter(0, target);
            controller->SetParameter(1, target * 3.0f);
            controller->Update();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(Update);
} // namespace

BENCHMARK_MAIN();
