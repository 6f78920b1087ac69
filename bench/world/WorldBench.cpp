// The world's registry and lists per 1,000 entities, and world-matrix
// recomputation of deep and wide hierarchies, serial against the job
// batches on real workers. Counters give the bytes each entity and each
// transform node costs.
#include "app/JobManager.h"
#include "app/System.h"
#include "BenchWorld.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Shared by the loops and by SetItemsProcessed, so the reported rate is per entity whatever the
// count is.
constexpr int kEntities = 1000;

// An entity whose tick flags are plain fields the benchmark can write. Writing a field moves
// nothing between lists by itself; the caller has to call the world's list updates afterwards.
// While detached both getters answer 0, whatever the fields hold.
class CFlagEntity : public CEntity
{
public:
    explicit CFlagEntity(CWorld& world) : CEntity(world, TYPE_DUMMY) {}
    uint32_t preTick = 0;
    uint32_t postTick = 0;
    uint32_t GetPreTickFlags() override { return IsAttached() ? preTick : 0; }
    uint32_t GetPostTickFlags() override { return IsAttached() ? postTick : 0; }
};

// The figures come from sizeof alone and are not measured, so spare array capacity and heap
// overhead are not in them. The last term is one bit expressed in bytes, 0.125.
void SetBytesCounters(benchmark::State& state)
{
    // Registry slot plus the attached list and the entity object itself.
    state.counters["bytes_per_entity"] = double(sizeof(CFlagEntity) + 2 * sizeof(CEntity*));
    // Record, links, owner, stamp and dirty bit.
    state.counters["bytes_per_node"] =
        double(sizeof(STransformRecord) + sizeof(STransformLinks) + sizeof(CEntity*) + sizeof(int16_t)) + 1.0 / 8.0;
}

void BM_AttachDetach(benchmark::State& state)
{
    // The entities are made before the timed loop, so only attaching and detaching are measured.
    SBenchWorld bench;
    std::vector<CFlagEntity*> entities;
    for (int i = 0; i < kEntities; ++i)
        entities.push_back(new CFlagEntity(*bench.world));
    for (auto _ : state)
    {
        // The whole set is attached before the first one is detached, so the lists hold 1,000
        // entries at their fullest and every iteration starts with all entities detached again.
        for (CFlagEntity* e : entities)
            e->AttachToWorld(*bench.world);
        for (CFlagEntity* e : entities)
            e->DetachFromWorld(*bench.world);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
    SetBytesCounters(state);
}
BENCHMARK(BM_AttachDetach);

void BM_FlagChange(benchmark::State& state)
{
    SBenchWorld bench;
    std::vector<CFlagEntity*> entities;
    for (int i = 0; i < kEntities; ++i)
    {
        entities.push_back(new CFlagEntity(*bench.world));
        entities.back()->AttachToWorld(*bench.world);
    }
    uint32_t flags = 0;
    for (auto _ : state)
    {
        // Runs through 1 to 7 and back to 0, so each iteration gives every entity different flags
        // from the last. The post flags are the complement: 1 (001) goes with 6 (110), and the
        // step from 3 to 4 flips all three bits.
        flags = (flags + 1) & 7;
        for (CFlagEntity* e : entities)
        {
            // Both fields are set before the list updates, so the getters already return the new
            // flags when the lists are sorted out.
            e->preTick = flags;
            e->postTick = 7 - flags;
            bench.world->UpdatePreTickLists(*e);
            bench.world->UpdatePostTickLists(*e);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_FlagChange);

void BM_CreateAttachRemove(benchmark::State& state)
{
    SBenchWorld bench;
    std::vector<CFlagEntity*> entities(kEntities);
    for (auto _ : state)
    {
        // Taken by reference to the pointer, so the new entity replaces the stale pointer that the
        // previous iteration left in the slot.
        for (CFlagEntity*& e : entities)
        {
            e = new CFlagEntity(*bench.world);
            e->AttachToWorld(*bench.world);
        }
        for (CFlagEntity* e : entities)
        {
            e->DetachFromWorld(*bench.world);
            bench.world->RemoveEntity(*e);
        }
        // Kept inside the timed loop so that the cost of a removed entity is counted in the
        // iteration that made it, and pending objects do not pile up across iterations.
        bench.world->DeletePendingObjects();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_CreateAttachRemove);

// Hierarchy shapes: chains of a given depth (deep) or roots with a given
// number of children (wide); 10,000 nodes either way.
struct SShape
{
    int roots;
    // Nodes below each root, the root itself not counted.
    int perRoot;
    bool chain;
};

// Returns the nodes with each parent ahead of its children, and appends the roots to the list
// given. The serial benchmark relies on that order.
std::vector<uint32_t> BuildHierarchy(CTransformManager& transforms, const SShape& shape, std::vector<uint32_t>& roots)
{
    std::vector<uint32_t> nodes;
    for (int r = 0; r < shape.roots; ++r)
    {
        const uint32_t root = transforms.CreateNode(nullptr);
        roots.push_back(root);
        nodes.push_back(root);
        uint32_t parent = root;
        for (int i = 0; i < shape.perRoot; ++i)
        {
            const uint32_t node = transforms.CreateNode(nullptr);
            transforms.SetLocalTransform(node, Vec3(1, 0, 0), Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.01f));
            transforms.SetParent(node, parent);
            nodes.push_back(node);
            // In a chain the next node hangs under this one; otherwise every node stays a direct
            // child of the root.
            if (shape.chain)
                parent = node;
        }
    }
    return nodes;
}

// Moves every root, which makes the whole hierarchy dirty.
void MoveRoots(CTransformManager& transforms, const std::vector<uint32_t>& roots, float x)
{
    for (uint32_t root : roots)
        transforms.SetLocalPosition(root, Vec3(x, 0, 0));
}

SShape ShapeOf(const benchmark::State& state)
{
    // Deep is 10 * (1 + 999) and wide is 100 * (1 + 99), so both come to 10,000 nodes and their
    // times compare directly.
    return state.range(0) == 0 ? SShape{10, 999, true} : SShape{100, 99, false};
}

void BM_RecomputeSerial(benchmark::State& state)
{
    SBenchWorld bench;
    CTransformManager& transforms = bench.world->GetTransformManager();
    std::vector<uint32_t> roots;
    const std::vector<uint32_t> nodes = BuildHierarchy(transforms, ShapeOf(state), roots);
    float x = 0.0f;
    for (auto _ : state)
    {
        // The x grows on every pass, so the roots never receive the position they already have.
        MoveRoots(transforms, roots, x += 1.0f);
        // A parent is visited before its children, so no call reaches a child ahead of the node it
        // depends on.
        for (uint32_t node : nodes)
            transforms.UpdateIfDirty(node);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(nodes.size()));
    SetBytesCounters(state);
}
BENCHMARK(BM_RecomputeSerial)->Arg(0)->Arg(1)->ArgName("wide");

void BM_RecomputeJobs(benchmark::State& state)
{
    SBenchWorld bench(uint32_t(state.range(1)));
    CTransformManager& transforms = bench.world->GetTransformManager();
    std::vector<uint32_t> roots;
    const std::vector<uint32_t> nodes = BuildHierarchy(transforms, ShapeOf(state), roots);
    float x = 0.0f;
    for (auto _ : state)
    {
        MoveRoots(transforms, roots, x += 1.0f);
        // One call covers the whole hierarchy, in place of the serial benchmark's call per node.
        transforms.Update();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(nodes.size()));
}
// Four runs: both shapes with one and with three workers. Wall time is used because the CPU time
// of the calling thread would leave out what the workers do.
BENCHMARK(BM_RecomputeJobs)->ArgsProduct({{0, 1}, {1, 3}})->ArgNames({"wide", "workers"})->UseRealTime();
} // namespace
