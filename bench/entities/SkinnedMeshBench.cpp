// Skinned meshes: the skinning matrices of 100 meshes of 64 bones (the
// transform update's rebuild, without the upload), and the draw records of
// 1,000 visible chunks that merge into few records.
#include "../world/BenchWorld.h"

#include "entities/EntityContext.h"
#include "entities/EntitySkinnedMesh.h"
#include "render/RenderList.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "world/AnimatedSkeleton.h"
#include "world/WorldAnimation.h"
#include "world/WorldServices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kBones = 64;
constexpr uint32_t kMeshes = 100;
constexpr uint32_t kSkinnedChunks = 1000;

// A skeleton of kBones bones whose model matrices are a fixed chain.
class CBenchSkeleton : public IAnimatedSkeleton
{
public:
    CBenchSkeleton()
    {
        // Each matrix is computed from the bone's index alone, with no product over parents: bone
        // b turns 0.05 * b radians in the x-y plane and sits 0.1 * b up z, so bone 63 has about
        // 3.15 radians and z = 6.3.
        for (uint32_t b = 0; b < kBones; ++b)
        {
            const float angle = 0.05f * float(b);
            Matrix44& m = m_matrices[b];
            m.m[0][0] = std::cos(angle);
            m.m[0][1] = std::sin(angle);
            m.m[1][0] = -std::sin(angle);
            m.m[1][1] = std::cos(angle);
            m.SetTranslation(Vec3(0.0f, 0.0f, 0.1f * float(b)));
        }
    }
    void UpdateAttachmentTransforms() override {}
    uint32_t GetBoneCount() const override { return kBones; }
    void GetModelSpaceMatrices(Matrix44* out, uint32_t count) override
    {
        // Bounded by both counts: a caller asking for more than kBones leaves the rest of its
        // array as it was, and one asking for fewer gets no write past its end.
        for (uint32_t i = 0; i < count && i < kBones; ++i)
            out[i] = m_matrices[i];
    }

private:
    Matrix44 m_matrices[kBones];
};

class CBenchAnimation : public IWorldAnimation
{
public:
    std::unique_ptr<IAnimatedSkeleton> CreateSkeleton(const String&) override
    {
        return std::make_unique<CBenchSkeleton>();
    }
};

// kSkinnedChunks chunks whose index ranges follow each other, one merge key, an
// inverse bind matrix per bone.
class CBenchSkinnedMesh : public CAnimSkinnedMeshRes
{
public:
    CBenchSkinnedMesh() : CAnimSkinnedMeshRes(CPath(String("bench/skinned")))
    {
        m_description.chunks.resize(kSkinnedChunks);
        m_description.chunkMaterials.resize(kSkinnedChunks);
        m_drawRecords.assign(kSkinnedChunks, SChunkDrawRecord());
        // Six indices per chunk make the ranges touch: chunk 0 covers 0 to 5 and chunk 1 starts at
        // 6. The group id c / 50 is an integer division, so chunks 0 to 49 share id 0, chunks 50
        // to 99 id 1, and the 1,000 chunks give 20 groups.
        for (uint32_t c = 0; c < kSkinnedChunks; ++c)
        {
            m_drawRecords[c].startIndex = 6 * c;
            m_drawRecords[c].indexCount = 6;
            m_drawRecords[c].passes[0].renderList = 9;
            m_drawRecords[c].shaders[0][0][0] = 1;
            // Every 50th chunk starts a new record.
            m_drawRecords[c].groupIds[0] = c / 50;
        }
        AccessData().boneMatrices.assign(kBones, Matrix44());
        // A reference that nothing in this class gives back; the object is a plain member of
        // CBenchServices, so its storage ends with that struct.
        AddRef(false);
    }
};

class CBenchServices : public ISkinnedMeshServices
{
public:
    // Ignores the name: every request gets the same resource, with one more reference taken for
    // each call.
    CAnimSkinnedMeshRes* GetSkinnedMesh(const String&) override
    {
        mesh.AddRef(false);
        return &mesh;
    }
    CBenchSkinnedMesh mesh;
};

SWorldServices AnimatedServices(CBenchAnimation& animation)
{
    SWorldServices services;
    services.animation = &animation;
    return services;
}

// Member order matters: the world's initializer takes the address of animation, and the context is
// given that of services, so both are declared earlier and destroyed later than their users.
struct SBenchSkinned
{
    CBenchAnimation animation;
    CBenchServices services;
    // The context outlives the world, whose end deletes the meshes.
    CEntityContext context;
    SBenchWorld world{0, AnimatedServices(animation)};
    std::vector<CEntitySkinnedMesh*> meshes;

    explicit SBenchSkinned(uint32_t count)
    {
        // Set before the loop because each CreateMesh call is handed this context.
        context.SetSkinnedMeshServices(&services);
        for (uint32_t i = 0; i < count; ++i)
            meshes.push_back(CEntitySkinnedMesh::CreateMesh(*world.world, context, String("rig"), String("mesh"),
                                                            String(""), String("")));
    }
};

void BM_SkinningOf100MeshesOf64Bones(benchmark::State& state)
{
    SBenchSkinned bench(kMeshes);
    Matrix44 placement;
    placement.SetTranslation(Vec3(3.0f, 4.0f, 5.0f));
    for (auto _ : state)
    {
        for (CEntitySkinnedMesh* mesh : bench.meshes)
            mesh->UpdateSkinning(placement);
        benchmark::DoNotOptimize(bench.meshes[0]->GetSkinningMatrices()[0]);
    }
    // One iteration covers 100 * 64 = 6,400 bones, so the item rate is bones per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes * kBones);
}
BENCHMARK(BM_SkinningOf100MeshesOf64Bones);

void BM_SubmitChunksMerging1000Chunks(benchmark::State& state)
{
    SBenchSkinned bench(1);
    CEntitySkinnedMesh& mesh = *bench.meshes[0];
    mesh.ShowAllChunks();
    CRenderList list;
    const AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    for (auto _ : state)
    {
        // Starts each iteration from an empty list, so records don't pile up across iterations.
        list.Reset();
        mesh.SubmitChunks(list, 0, box, 1.0f, 1);
        benchmark::DoNotOptimize(list.GetCount());
    }
    // Counts the chunks submitted, not the fewer records they merge into.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinnedChunks);
}
BENCHMARK(BM_SubmitChunksMerging1000Chunks);
} // namespace
