// Skinned decals of CEntitySkinnedMesh: spawning a decal's build job and
// handing the built decals to the decal renderer.
#include "entities/EntitySkinnedMesh.h"

#include "app/IJob.h"
#include "app/JobManager.h"
#include "console/definitions/RendererVars.h"
#include "core/BitSet.h"
#include "core/CrtRandom.h"
#include "physics/ragdoll/Ragdoll.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "script/ScriptSystem.h"
#include "world/DecalManager.h"
#include "world/DecalRenderer.h"
#include "world/DecalState.h"
#include "world/JobSpawnSkinnedDecal.h"
#include "world/World.h"
#include "world/WorldServices.h"

#include <vector>

namespace
{
// The bit of passFlags that stands for the main view; AddRenderItem below hands decals over for
// that pass alone.
constexpr uint32_t kMainView = 1;

// Maps Next() linearly so that 0 gives -1 and 32767 gives 1; 8192 gives about -0.5. Without a
// generator the result is 0.
float RandomSigned(CCrtRandom* random) { return random != nullptr ? float(random->Next()) / 32767.0f * 2.0f - 1.0f : 0.0f; }
} // namespace

// Gathers everything the build job needs, then submits the job and returns the decal's handle, or
// -1 when nothing was spawned. Each refusal comes before AllocRecord or is its own failure, so an
// early return leaves no record taken.
int32_t CEntitySkinnedMesh::SpawnDecal(const CDecalInfo& info, const Vec3& position, const Vec3& direction,
                                       int32_t bone)
{
    const SWorldServices& services = GetWorld().GetServices();
    CDecalManager* decals = services.skinnedDecals;
    if (decals == nullptr || m_mesh == nullptr || !decals->CanSpawn() || !m_mesh->TakesDecals())
        return -1;
    // Every chunk of a mesh that takes decals accepts them: the chunk
    // materials carry no decal switch of their own.
    const uint32_t chunkCount = uint32_t(m_mesh->GetDescription().chunks.size());
    CBitSet chunks(chunkCount);
    bool anyChunk = false;
    for (uint16_t chunk : m_visibleChunks)
        if (chunk < chunkCount)
        {
            // Only chunks visible now are marked, and an index beyond the mesh description is
            // skipped because the set holds chunkCount bits.
            chunks.Set(chunk);
            anyChunk = true;
        }
    if (!anyChunk)
        return -1;
    // Bones are found through the ragdoll, so a mesh without one cannot take a decal. This refusal
    // alone prints the script call stack.
    if (m_ragdoll == nullptr)
    {
        PrintScriptCallStack();
        return -1;
    }

    // The hit bone's animation bones, then those of its children and parent.
    std::vector<int32_t> ragdollBones{bone};
    m_ragdoll->GetBoneNeighbours(bone, ragdollBones);
    std::vector<int32_t> animBones;
    for (int32_t ragdollBone : ragdollBones)
        m_ragdoll->GetAnimBonesOfRagdollBone(ragdollBone, animBones);
    if (animBones.empty())
        return -1;
    SDecal* record = decals->AllocRecord();
    if (record == nullptr)
        return -1;

    SSkinnedDecalSpawn spawn;
    spawn.position = position;
    spawn.normal = direction;
    spawn.up = info.m_randomizeRotation
                   ? Vec3(RandomSigned(services.random), RandomSigned(services.random), RandomSigned(services.random))
                   : Vec3(info.m_upX, info.m_upY, info.m_upZ);
    spawn.sizeX = info.m_sizeX;
    spawn.sizeY = info.m_sizeY;
    spawn.centerX = info.m_centerX;
    spawn.centerY = info.m_centerY;
    spawn.randomHorizontalFlip = info.m_randomHorizontalFlip;
    spawn.useAngleFadeOut = info.m_useAngleFadeOut;
    for (int32_t animBone : animBones)
        spawn.bones.PushBack(uint32_t(animBone));
    // The set is moved, so chunks must not be read after this line.
    spawn.chunks = std::move(chunks);
    // The current skinning matrices (3 x 4, column by column) back to
    // affine row-vector matrices.
    spawn.skinning.Resize(m_boneCount);
    const float* rows = m_matrices.get();
    for (uint32_t i = 0; i < m_boneCount && rows != nullptr; ++i)
    {
        Matrix44& m = spawn.skinning[i];
        // For i = 2, k = 1, r = 3 the source is rows[24 + 4 + 3] = rows[31] and the target
        // m[3][1], the y translation.
        for (int k = 0; k < 3; ++k)
            for (int r = 0; r < 4; ++r)
                m.m[r][k] = rows[12 * i + uint32_t(k) * 4 + uint32_t(r)];
        m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
        m.m[3][3] = 1.0f;
    }
    spawn.seed = services.random != nullptr ? uint32_t(services.random->Next()) : 1u;

    // The job keeps the mesh data alive with its own reference.
    m_mesh->AddRef(false);
    auto* job = new CJobSpawnSkinnedDecal(*record, decals->GetVertexPool(), m_mesh->GetData(),
                                          m_mesh->GetDescription(), std::move(spawn), m_mesh);
    // The record must be complete before Submit: from then on the job may run at the same time as
    // this code, and it holds a reference to the record.
    record->buildJob = job;
    record->state.Init(info, direction, *services.decalTextures);
    GetWorld().GetJobManager().Submit(job, 0, EJG_NONE);
    // Going through uint16_t keeps the handle within 0 to 65535, so a successful spawn never looks
    // like the -1 of a refusal.
    return int32_t(uint16_t(decals->AddDecal(this, record)));
}

void CEntitySkinnedMesh::AddRenderItem(SFrameRenderData& frame, uint16_t item, uint32_t passFlags,
                                       const AABB& bounds)
{
    // The mesh's own draw goes in first and for every pass; the tests below hold back only the
    // decals.
    CEntityMesh::AddRenderItem(frame, item, passFlags, bounds);
    if ((passFlags & kMainView) == 0 || !IsShown() || m_mesh == nullptr || r_draw_decals_skinned.GetInt() == 0)
        return;
    const SWorldServices& services = GetWorld().GetServices();
    // Decals are drawn with this entity's constant buffer, so they follow the same skinning
    // matrices as the mesh.
    if (services.skinnedDecals != nullptr)
        services.skinnedDecals->RenderDecals(frame, this, m_constantBuffer, *services.decalRenderer);
}
