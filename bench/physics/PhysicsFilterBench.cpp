// The collision filter's cost per pair: the game's layer table deciding a
// ring of 4096 word pairs, a quarter of them in one system group (the
// sub-system rule) and the rest on the layer masks, as the broadphase asks
// it for every new pair.

#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{

struct SWordPair
{
    uint32_t a;
    uint32_t b;
};

std::vector<SWordPair> WordPairs()
{
    std::mt19937 random(27);
    std::vector<SWordPair> pairs(4096);
    for (SWordPair& pair : pairs)
    {
        pair.a = random() % PHYSICS_LAYER_COUNT;
        pair.b = random() % PHYSICS_LAYER_COUNT;
        if (random() % 4 == 0)
        {
            const uint32_t group = 1 + random() % 100;
            pair.a = SetFilterSubSystemId(SetFilterSystemGroup(pair.a, group), random() % 8);
            pair.b = SetFilterDontCollideWith(SetFilterSystemGroup(pair.b, group), random() % 8);
        }
    }
    return pairs;
}

void FilterPerPair(benchmark::State& state)
{
    auto* filter = new CPhysicsCollisionFilter();
    const std::vector<SWordPair> pairs = WordPairs();
    size_t i = 0;
    uint32_t enabled = 0;
    for (auto _ : state)
    {
        const SWordPair& pair = pairs[i++ & (pairs.size() - 1)];
        enabled += filter->IsCollisionEnabled(pair.a, pair.b) ? 1u : 0u;
        benchmark::DoNotOptimize(enabled);
    }
    state.SetItemsProcessed(state.iterations());
    filter->RemoveReference();
}

} // namespace

BENCHMARK(FilterPerPair);
