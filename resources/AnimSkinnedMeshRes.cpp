/*
 * Loads one skinned mesh from its files, requests its buffer from the renderer, and writes the
 * mesh data back for tools. CreateGPU drives the reads: the description comes first because the
 * vertex and decal parsers are handed it, then the CPU copies for decal meshes, then the materials
 * and the buffer request. ReleaseGPU undoes this. The Build methods are the other way to fill the
 * same description and data, which the Save methods write out. The skeleton query is one pointer
 * shared by all meshes.
 */
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/SkinnedMeshConverter.h"

#include "resources/RenderServices.h"
#include "resources/ResourceFileBytes.h"
#include "resources/ResourceServices.h"
#include "resources/SkeletonAssets.h"

#include "filesystem/FileSystem.h"

namespace
{
// Not owned: the object must stay alive for as long as Load can be called.
ISkeletonAssets* g_skeletonAssets = nullptr;
}

void CAnimSkinnedMeshRes::SetSkeletonAssets(ISkeletonAssets* assets)
{
    g_skeletonAssets = assets;
}

bool CAnimSkinnedMeshRes::Load()
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    if (!fileSystem || !fileSystem->FileExists(GetPathText() + ".hkt"))
        return false;
    return g_skeletonAssets && g_skeletonAssets->HasAnimationContainer(GetPathText());
}

bool CAnimSkinnedMeshRes::LoadDescription()
{
    TDynArray<uint8_t> bytes;
    if (!ReadResourceFileBytes(GetPathText() + ".qnsm", bytes))
        return false;
    // All three loaders pass a size one less than the buffer's, so they must change together if
    // ReadResourceFileBytes fills the buffer differently.
    return m_data.ReadDescription(bytes.Data(), bytes.Count() - 1, !TakesDecals(), m_description);
}

bool CAnimSkinnedMeshRes::LoadVertexData()
{
    TDynArray<uint8_t> bytes;
    if (!ReadResourceFileBytes(GetPathText() + ".qns", bytes))
        return false;
    return m_data.ReadVertexData(bytes.Data(), bytes.Count() - 1, m_description);
}

CSkinnedMeshData::EDecalRead CAnimSkinnedMeshRes::LoadDecalData()
{
    TDynArray<uint8_t> bytes;
    if (!ReadResourceFileBytes(GetPathText() + ".qnd", bytes))
        return CSkinnedMeshData::EDecalRead::Failed;
    return m_data.ReadDecalData(bytes.Data(), bytes.Count() - 1, m_description);
}

bool CAnimSkinnedMeshRes::BuildFromScene(const ISkinSceneSource* scene)
{
    return CSkinnedMeshConverter::BuildFromScene(scene, m_description, m_data);
}

void CAnimSkinnedMeshRes::BuildAdjacency()
{
    CSkinnedMeshConverter::BuildAdjacency(m_description, m_data);
}

void CAnimSkinnedMeshRes::BuildBoneTriangleMaps()
{
    CSkinnedMeshConverter::BuildBoneTriangleMaps(m_description, m_data);
}

namespace
{
bool SaveWhole(const String& path, const std::vector<uint8_t>& bytes)
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    return fileSystem != nullptr && fileSystem->SaveBufferAtomically(path, bytes.data(), uint32_t(bytes.size()));
}
} // namespace

bool CAnimSkinnedMeshRes::SaveVertexData()
{
    return SaveWhole(GetPathText() + ".qns", m_data.WriteVertexData());
}

bool CAnimSkinnedMeshRes::SaveDecalData()
{
    return SaveWhole(GetPathText() + ".qnd", m_data.WriteDecalData(m_description));
}

void CAnimSkinnedMeshRes::CreateGPU()
{
    // Cleared first, so that an early return below leaves ReleaseGPU nothing to give back to the
    // renderer.
    m_bufferRequested = false;
    if (!LoadDescription())
        return;
    // Neither result is checked: the materials and the buffer request follow even when one of
    // these files cannot be read.
    if (TakesDecals())
    {
        LoadVertexData();
        LoadDecalData();
    }
    LoadChunkMaterials();
    // CPU-only meshes stop here, with materials loaded but neither a buffer nor draw records.
    if (m_flags & kCpuOnly)
        return;
    if (IRenderServices* renderer = GetResourceServices().renderer)
    {
        renderer->PrepareStreamedSkinnedGeometry(*this, GetPathText() + ".qns", m_description.vertexCount,
                                                 m_description.indexCount);
        m_bufferRequested = true;
    }
    BuildDrawRecords();
}

void CAnimSkinnedMeshRes::ReleaseGPU()
{
    // Gives back only what CreateGPU requested; a CPU-only mesh never sets the flag.
    if (m_bufferRequested)
        if (IRenderServices* renderer = GetResourceServices().renderer)
            renderer->ReleaseGeometryBuffer(m_renderHandle);
    m_bufferRequested = false;
    m_data.FreeGeometry();
    m_data.FreeDecalData();
    m_description.hasSetNames = false;
    m_description.materialSetNames.clear();
    ClearMetadata();
}

void CAnimSkinnedMeshRes::GetInfo(SResourceInfo& info)
{
    CGeometryBaseRes::GetInfo(info);
    if (!TakesDecals())
        info.name = info.name + "(NODECALS)";
    info.hasGpuObject = true;
    // Counts 32 bytes for a vertex and 2 for an index, widened to 64 bits before multiplying so
    // that large counts cannot wrap. 1000 vertices and 3000 indices give 38000 bytes, entered
    // twice (76000) for a decal mesh, which also keeps a CPU copy.
    uint64_t geometry = uint64_t(m_description.vertexCount) * 32 + uint64_t(m_description.indexCount) * 2;
    uint64_t estimate = info.memoryEstimate + geometry * (TakesDecals() ? 2 : 1) + m_data.boneMatrices.size() * 64 +
                        m_data.boundingPoints.size() * 12;
    if (TakesDecals())
    {
        estimate += m_data.adjacency.size() * 16 + m_data.islandCounts.size() * 2;
        for (const SBoneTriangleMap& map : m_data.boneMaps)
        {
            estimate += sizeof(SBoneTriangleMap);
            for (const auto& list : map.lists)
                estimate += list.size() * 4;
        }
    }
    info.memoryEstimate = static_cast<uint32_t>(estimate);
}
