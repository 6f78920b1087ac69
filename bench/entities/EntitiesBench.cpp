// Scene entities: a static mesh's draw records per 1,000 visible chunks,
// and the outline set's update per 1,000 outlined meshes.
#include "../world/BenchWorld.h"

#include "entities/EntityContext.h"
#include "entities/EntityStaticMesh.h"
#include "render/RenderList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kChunks = 1000;

// A geometry of kChunks unit boxes in one mesh, each drawn in passes 0 and
// 1 with one per-object parameter.
class CBenchGeometry : public CGeometryRes
{
public:
    CBenchGeometry() : CGeometryRes(CPath(String("bench"))) {}
    // Fills the geometry in memory, with no device. Chunks, materials and draw records are sized
    // alike because index c addresses all three.
    void CreateGPU() override
    {
        m_description.chunks.resize(kChunks);
        m_description.chunkMaterials.resize(kChunks);
        m_drawRecords.assign(kChunks, SChunkDrawRecord());
        for (uint32_t c = 0; c < kChunks; ++c)
        {
            // Chunk c spans x from c to c + 1, so the last one, 999, ends at 1000, which is the
            // far edge of the mesh bounds set below.
            m_description.chunks[c].bounds = AABB(Vec3(float(c), 0, 0), Vec3(float(c) + 1, 1, 1));
            m_description.chunkMaterials[c].inputs.params.push_back({Vec4(1, 1, 1, 1), 22});
            for (int p = 0; p < 2; ++p)
            {
                // Passes 0 and 1 both get a list and a shader entry, so each chunk has two passes
                // filled in; other passes keep their default record.
                m_drawRecords[c].passes[p].renderList = 9;
                m_drawRecords[c].shaders[0][p][0] = 1;
            }
        }
        std::vector<SGeometryMesh> meshes(1);
        meshes[0].name = String("all");
        meshes[0].bounds = AABB(Vec3(0, 0, 0), Vec3(float(kChunks), 1, 1));
        meshes[0].chunkCount = kChunks;
        SetMeshes(std::move(meshes));
        SetMetadataLoaded(true);
    }
    void ReleaseGPU() override {}
};

// The world is declared first and is therefore destroyed last, after the geometry and the context.
struct SBenchMeshes
{
    SBenchWorld world;
    CEntityContext context;
    CBenchGeometry geometry;
    std::vector<CEntityStaticMesh*> meshes;

    explicit SBenchMeshes(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            auto* mesh = new CEntityStaticMesh(*world.world, context);
            // All meshes share the one geometry, and a reference is taken for each before it is
            // bound.
            geometry.AddRef(false);
            mesh->SetEnabled(true);
            mesh->BindGeometry(&geometry, String("*"));
            mesh->AttachToWorld(*world.world);
            meshes.push_back(mesh);
        }
    }
};

void BM_AddToRenderListPer1000Chunks(benchmark::State& state)
{
    SBenchMeshes bench(1);
    CEntityStaticMesh& mesh = *bench.meshes[0];
    CRenderList list;
    const AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    for (auto _ : state)
    {
        // Emptied each pass, so the list holds the records of one round and does not grow with the
        // iteration count.
        list.Reset();
        // The index is 16 bits wide, so kChunks must stay at or below 65,535: above that c would
        // wrap to 0 and the loop would never end. The same box is passed for each chunk, not the
        // chunk's own bounds.
        for (uint16_t c = 0; c < kChunks; ++c)
            mesh.AddToRenderList(list, c, 1, box);
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChunks);
}
BENCHMARK(BM_AddToRenderListPer1000Chunks);

void BM_OutlineUpdatePer1000Entries(benchmark::State& state)
{
    SBenchMeshes bench(1000);
    // Spreads the meshes over groups 1 to 3 by id, all at full 1.0: id 7 gives 1 + 7 % 3 = 2.
    for (CEntityStaticMesh* mesh : bench.meshes)
        mesh->SetOutlineGroup(1 + mesh->GetId() % 3, 1.0f);
    COutlineSet& outlines = bench.context.GetOutlines();
    for (auto _ : state)
    {
        // In and out again: no entry ever reaches 0.
        outlines.UpdateOutlines(0.0001f);
        benchmark::DoNotOptimize(outlines.GetGroupIntensity(0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_OutlineUpdatePer1000Entries);
} // namespace
