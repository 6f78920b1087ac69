// The world's agent features and decals: zone membership of 1,000 moving
// agents, visibility among 1,000 creatures, map-object grid box queries,
// one skinned-decal job and the decal manager's update with a full pool.
#include "core/HalfFloat.h"
#include "resources/FloatPacking.h"
#include "resources/SkinnedMeshConverter.h"
#include "resources/SkinnedMeshData.h"
#include "world/AgentVisibility.h"
#include "world/DecalManager.h"
#include "world/JobSpawnSkinnedDecal.h"
#include "world/MapObjectGrid.h"
#include "world/TriggerZone.h"
#include "world/WorldAgent.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
// An agent with fixed answers except for its position, which the benchmarks move directly. The
// visibility pointer stays null unless a benchmark fills it in, as the visibility one does.
class CBenchAgent : public IWorldAgent
{
public:
    CBenchAgent(int32_t id, Vec3 position) : m_id(id), position(position) {}
    int32_t GetId() const override { return m_id; }
    bool IsMoving() const override { return true; }
    Vec3 GetPosition() const override { return position; }
    uint32_t GetCollisionFlags() const override { return COLLISION_IS_CREATURE | COLLISION_IS_VISIBLE; }
    float GetHeight() const override { return 2.0f; }
    float GetRadius() const override { return 0.5f; }
    TDynArray<uint32_t>* GetZoneIds() override { return &zones; }
    CAgentVisibility* GetVisibility() override { return visibility.get(); }
    // Every fourth agent in sight range passes the sight test.
    bool TestVisibility(IWorldAgent& other) override { return (other.GetId() & 3) == 0; }

    int32_t m_id;
    Vec3 position;
    TDynArray<uint32_t> zones;
    std::unique_ptr<CAgentVisibility> visibility;
};

// Owns the agents in order of id and keeps a second list of the same agents ordered by x. The
// second list is not updated when an agent moves, so Sort has to run after positions change and
// before the next search.
class CBenchAgents : public IAgentsManager
{
public:
    std::vector<std::unique_ptr<CBenchAgent>> all;
    std::vector<IWorldAgent*> sorted;

    CBenchAgents(uint32_t count, float extent)
    {
        // The fixed seed gives every run the same layout, so timings can be compared between runs.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(0.0f, extent);
        // Ids start at 1, which FindAgent relies on when it turns an id into an index.
        for (uint32_t i = 0; i < count; ++i)
            all.push_back(std::make_unique<CBenchAgent>(int32_t(i + 1), Vec3(coordinate(random), coordinate(random), 0.0f)));
        Sort();
    }
    void Sort()
    {
        sorted.clear();
        for (auto& agent : all)
            sorted.push_back(agent.get());
        std::sort(sorted.begin(), sorted.end(),
                  [](IWorldAgent* a, IWorldAgent* b) { return a->GetPosition().x < b->GetPosition().x; });
    }
    uint32_t GetSortedMovingAgentCount() const override { return uint32_t(sorted.size()); }
    IWorldAgent* GetSortedMovingAgent(uint32_t index) const override { return sorted[index]; }
    // Binary search for the first agent whose x is not below the given one; it returns the count
    // when there is none. With agents at 1, 4 and 9, x = 4 gives 1 and x = 10 gives 3. The answer
    // is only right while the list is sorted.
    uint32_t FindFirstMovingAgentAtX(float x) const override
    {
        return uint32_t(std::lower_bound(sorted.begin(), sorted.end(), x,
                                         [](IWorldAgent* a, float v) { return a->GetPosition().x < v; }) -
                        sorted.begin());
    }
    IWorldAgent* FindAgent(uint32_t id) const override
    {
        // Id 1 is element 0. Id 0 and ids past the last agent give null.
        return id >= 1 && id <= all.size() ? all[id - 1].get() : nullptr;
    }
};

// 1,000 agents walking in a 200 x 200 area through 64 zones of 20 x 20;
// every zone gathers its members once per step.
void BM_ZoneMembership(benchmark::State& state)
{
    CBenchAgents agents(1000, 200.0f);
    std::vector<std::unique_ptr<CTriggerZone>> zones;
    for (uint32_t i = 0; i < 64; ++i)
    {
        auto zone = std::make_unique<CTriggerZone>(agents);
        zone->SetId(i + 1);
        zone->SetHeight(5.0f);
        // Eight zones to a row, 25 units apart and 20 wide, which leaves strips of 5 units that
        // belong to no zone. Zone index 10 starts at (50, 25), and the last one ends at 195,
        // inside the 200 units of the area.
        const float x = float(i % 8) * 25.0f, y = float(i / 8) * 25.0f;
        // The corners follow the outline of the square in order. They lie at z = -1, one unit
        // below the agents, which stay at z = 0.
        for (const Vec2& p : {Vec2(x, y), Vec2(x + 20, y), Vec2(x + 20, y + 20), Vec2(x, y + 20)})
            zone->AddPoint(Vec3(p.x, p.y, -1.0f));
        zones.push_back(std::move(zone));
    }
    std::mt19937 random(3);
    std::uniform_real_distribution<float> step(-1.0f, 1.0f);
    for (auto _ : state)
    {
        for (auto& agent : agents.all)
            agent->position += Vec3(step(random), step(random), 0.0f);
        // The moves have just broken the order by x, so the list is sorted again before any zone
        // searches it. The sort is part of the measured time.
        agents.Sort();
        for (auto& zone : zones)
            zone->UpdateObjectsInside();
    }
    // Items are agent steps, not zones: one iteration counts as 1,000.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ZoneMembership);

// Each of 1,000 creatures in a 300 x 300 area refreshes what it sees within
// 30 units (near range 10).
void BM_VisibilityRefresh(benchmark::State& state)
{
    CBenchAgents agents(1000, 300.0f);
    for (auto& agent : agents.all)
    {
        // Each visibility refers to its agent and to the whole set. The agent owns it, and agents
        // is a local that lives through the loop.
        agent->visibility = std::make_unique<CAgentVisibility>(*agent, agents);
        agent->visibility->SetRange(30.0f, 10.0f);
        agent->visibility->SetObserveMask(1);
        agent->visibility->SetVisibilityMask(1);
    }
    // Nobody moves here, so the order made in the constructor of the set stays valid without
    // another Sort.
    for (auto _ : state)
        for (auto& agent : agents.all)
            agent->visibility->Update();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_VisibilityRefresh);

// A map object without an entity behind it, with a box of 2 units on a side centred on its
// position.
struct SBenchObject : CEntityMapObject
{
    Vec3 at;
    Vec3 GetPosition() override { return at; }
    CEntity* GetEntity() override { return nullptr; }
    AABB GetBoundingBox() override { return AABB(at - Vec3(1, 1, 1), at + Vec3(1, 1, 1)); }
};

// Steering-sized box queries (+-3) over 2,000 objects in a 512 x 512 grid.
void BM_GridBoxQueries(benchmark::State& state)
{
    CMapObjectGrid grid;
    grid.SetUp(AABB(Vec3(0, 0, 0), Vec3(512, 512, 10)));
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(0.0f, 512.0f);
    // Sized once and not grown afterwards, because the grid is given the objects themselves and a
    // reallocation would move them.
    std::vector<SBenchObject> objects(2000);
    for (SBenchObject& object : objects)
    {
        // The position is set before Add, since both the position and the box the object reports
        // derive from it.
        object.at = Vec3(coordinate(random), coordinate(random), 0.0f);
        grid.Add(object);
    }
    uint32_t found = 0;
    for (auto _ : state)
    {
        const Vec3 centre(coordinate(random), coordinate(random), 0.0f);
        // Counting into found, which is used after the loop, keeps the visits from being optimised
        // away.
        grid.ForEachInBox(AABB(centre - Vec3(3, 3, 3), centre + Vec3(3, 3, 3)), [&](CEntityMapObject&) { ++found; });
    }
    benchmark::DoNotOptimize(found);
    // The objects are declared after the grid and so die before it; taking them out first keeps
    // the grid from holding objects that are gone.
    for (SBenchObject& object : objects)
        grid.Remove(object);
}
BENCHMARK(BM_GridBoxQueries);

struct SNoTextures : IDecalTextureSource
{
    CTextureRes* Find(const String&) override { return nullptr; }
    CTextureRes* GetDefaultCube() override { return nullptr; }
    void AddReference(CTextureRes*) override {}
    void Release(CTextureRes*) override {}
};

// One decal of 0.5 units on a 60 x 60 skinned grid of 7,200 triangles.
void BM_SkinnedDecalJob(benchmark::State& state)
{
    CSkinnedMeshData data;
    SGeometryDescription description;
    const uint32_t n = 60;
    // 61 x 61 points 0.1 apart, from -3 to 3 on both axes. That makes 3,721 vertices, few enough
    // for 16-bit indices.
    for (uint32_t j = 0; j <= n; ++j)
        for (uint32_t i = 0; i <= n; ++i)
        {
            SSkinnedVertex v;
            v.position[0] = FloatToHalf(float(i) * 0.1f - 3.0f);
            v.position[1] = FloatToHalf(float(j) * 0.1f - 3.0f);
            v.normal = PackUnitVector1010102(Vec3(0, 0, 1), 0);
            v.weights[0] = 255;
            v.bones[0] = uint8_t((i / 20) + 3 * (j / 20));
            data.vertices.push_back(v);
        }
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i)
        {
            // The first corner of the cell; a row holds n + 1 = 61 vertices, so cell i = 2, j = 1
            // starts at 63.
            const uint16_t a = uint16_t(j * (n + 1) + i);
            // Two triangles that share the diagonal from a to a + 62: (a, a+1, a+62) and (a, a+62,
            // a+61).
            for (uint16_t index : {a, uint16_t(a + 1), uint16_t(a + n + 2), a, uint16_t(a + n + 2), uint16_t(a + n + 1)})
                data.indices.push_back(index);
        }
    // A single chunk spans all the triangles, which is why the spawn below needs just bit 0 of a
    // one-bit set.
    SGeometryChunk chunk;
    chunk.triangleCount = data.TriangleCount();
    description.chunks.push_back(chunk);
    data.boneMatrices.resize(9);
    // Both tables are built from the finished mesh and once only, so their cost is not in the
    // job's time.
    CSkinnedMeshConverter::BuildAdjacency(description, data);
    CSkinnedMeshConverter::BuildBoneTriangleMaps(description, data);

    SNoTextures textures;
    CDecalManager decals(textures);
    SDecal* record = decals.AllocRecord();
    for (auto _ : state)
    {
        // Rebuilt on every pass because the job takes it by move. The position lies halfway
        // between grid vertices, at the middle of a cell.
        SSkinnedDecalSpawn spawn;
        spawn.position = Vec3(0.05f, 0.05f, 0.0f);
        spawn.up = Vec3(0, 1, 0);
        spawn.sizeX = spawn.sizeY = 0.5f;
        for (uint32_t bone : {3u, 4u, 5u, 6u, 7u})
            spawn.bones.PushBack(bone);
        spawn.chunks = CBitSet(1);
        spawn.chunks.Set(0);
        // One entry per bone matrix of the mesh, 9 in both places.
        spawn.skinning.Resize(9);
        CJobSpawnSkinnedDecal job(*record, decals.GetVertexPool(), data, description, std::move(spawn));
        benchmark::DoNotOptimize(job.Run());
    }
    // The job may have left no vertices, hence the test. The pointer is cleared before the record
    // goes back, so the freed record does not keep a released share.
    if (record->vertices != nullptr)
        decals.GetVertexPool().ReleaseShare(record->vertices);
    record->vertices = nullptr;
    decals.FreeRecord(record);
}
BENCHMARK(BM_SkinnedDecalJob);

// The per-frame update of 100 built decals on 20 meshes.
void BM_DecalUpdateFullPool(benchmark::State& state)
{
    SNoTextures textures;
    CDecalManager decals(textures);
    CDecalInfo info;
    info.m_type = EDT_UVScroll;
    for (uintptr_t i = 0; i < CDecalManager::kMaxDecals; ++i)
    {
        SDecal* record = decals.AllocRecord();
        record->state.Init(info, Vec3(1, 0, 0), textures);
        CDecalVertexPool::SSlotHeader* header = nullptr;
        record->vertices = decals.GetVertexPool().Alloc(96, header);
        record->vertexCount = 3;
        // The addresses are made-up keys with no entity behind them, which works only as long as
        // the manager does not read through them. The remainder by 20 spreads the decals over 20
        // keys: i = 21 gives 0x1100, the same as i = 1.
        decals.AddDecal(reinterpret_cast<CEntity*>(0x1000 + 0x100 * (i % 20)), record);
    }
    for (auto _ : state)
        decals.Update(0.016f);
    state.SetItemsProcessed(state.iterations() * CDecalManager::kMaxDecals);
}
BENCHMARK(BM_DecalUpdateFullPool);
} // namespace
