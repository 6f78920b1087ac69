/*
 * Adapts geometry resources to the two forms foliage uses: a batch mesh that turns stored chunk
 * draw records into instanced draws, and a spawn geometry that hands out parts, boxes and
 * triangles. Each wrapper takes over the reference obtained from the resource manager and releases
 * it in its destructor. A batch mesh may lack its resource and then draws nothing. A spawn wrapper
 * is made only once metadata and CPU data are present, so its methods use the resource unchecked.
 */
#include "scene/foliage/FoliageGeometrySource.h"

#include "render/RenderList.h"

#include <cstring>

AABB FoliageStoredBounds(const CGeometryRes& resource)
{
    AABB box = AABB::Empty();
    for (const SGeometryMesh& mesh : resource.GetMeshes())
    {
        box.AddPoint(mesh.bounds.min);
        box.AddPoint(mesh.bounds.max);
    }
    // An empty box starts inverted, so a minimum above the maximum means no part added a point.
    // With no chunks either, the box returned is still empty.
    if (box.min.x > box.max.x)
        for (const SGeometryChunk& chunk : resource.GetDescription().chunks)
        {
            box.AddPoint(chunk.bounds.min);
            box.AddPoint(chunk.bounds.max);
        }
    return box;
}

namespace
{
class CFoliageStaticMesh : public IFoliageMesh
{
public:
    // Takes over the caller's reference to resource, which may be null. A material set name that
    // is not found leaves m_set at 0, the first set; if a name occurs twice, the last one wins.
    // The box is computed only here.
    CFoliageStaticMesh(CGeometryRes* resource, const String& materialSet, CFoliageGeometrySource::FindShaderFn find,
                       void* owner)
        : m_resource(resource), m_find(find), m_owner(owner)
    {
        if (m_resource == nullptr)
            return;
        const SGeometryDescription& description = m_resource->GetDescription();
        for (uint32_t i = 0; i < description.materialSetNames.size(); ++i)
            if (description.materialSetNames[i] == materialSet)
                m_set = i;
        m_bounds = FoliageStoredBounds(*m_resource);
    }
    ~CFoliageStaticMesh() override
    {
        if (m_resource != nullptr)
            m_resource->Release();
    }

    bool IsLoaded() const override
    {
        return m_resource != nullptr && m_resource->IsMetadataLoaded() && m_resource->GetChunkCount() > 0;
    }
    AABB GetLocalBounds() const override { return m_bounds; }
    AABB GetChunkBounds() const override { return m_bounds; }

    void RecordInstancedDraws(CRenderList& list, const SFoliageDraw& draw) const override
    {
        if (!IsLoaded())
            return;
        const std::vector<SChunkDrawRecord>& records = m_resource->GetDrawRecords();
        const uint32_t chunks = m_resource->GetChunkCount();
        for (uint32_t chunk = 0; chunk < chunks; ++chunk)
        {
            // Records lie set by set, one per chunk: with 3 chunks, chunk 2 of set 1 is at 1 * 3 +
            // 2 = 5. Later chunks have higher indices, so the first one past the end stops the
            // loop.
            const uint32_t index = m_set * chunks + chunk;
            if (index >= records.size())
                break;
            const SChunkDrawRecord& source = records[index];
            for (uint32_t pass = 0; pass < 2; ++pass)
            {
                // The batch's variant only (see IFoliageMesh).
                const uint16_t program = source.shaders[draw.shaderVariant & 3][pass][0];
                // A pass without a program or a render list is left out, so a chunk adds between
                // zero and two records.
                if (program == 0 || source.passes[pass].renderList == 0)
                    continue;
                SDrawRecord* record = list.AddItem();
                // The box is the one around the batch's gathered instances, not the chunk's own,
                // so all chunks of a draw share it. Twelve bytes are its three floats.
                std::memcpy(record->boundsMin, &draw.bounds.min, 12);
                std::memcpy(record->boundsMax, &draw.bounds.max, 12);
                record->bucket = uint32_t(source.passes[pass].renderList);
                record->baseVertex = int32_t(source.baseVertex);
                record->startIndex = source.startIndex;
                record->count = source.indexCount;
                // Selects this batch's part of the shared instance buffer: first 300 with count 40
                // covers records 300 to 339.
                record->startInstance = draw.firstInstance;
                record->instanceCount = draw.instanceCount;
                record->passMask = 1u << pass;
                record->geometry = m_resource->GetRenderHandle();
                record->instanceGeometry = draw.instanceBuffer;
                record->shaderProgram = program;
                std::memcpy(record->pixelTextures, source.textures, sizeof source.textures);
                record->blendState = source.passes[pass].blendCode;
                record->depthStencilState = source.passes[pass].depthCode;
                record->rasterizerState = source.passes[pass].rasterCode;
                // Comes after shaderProgram is set, because the program is looked up through the
                // record.
                WriteConstants(list, *record, chunk);
            }
        }
    }

private:
    // The chunk material's own parameters (its colouring, UV scrolls, ...)
    // as a static mesh of the same material writes them; the world rows
    // come from the instances.
    void WriteConstants(CRenderList& list, SDrawRecord& record, uint32_t chunk) const
    {
        const SShaderProgram* program = m_find != nullptr ? m_find(m_owner, record.shaderProgram) : nullptr;
        record.constantBlock = list.BeginShaderConstants(program);
        const std::vector<SChunkMaterial>& materials = m_resource->GetDescription().chunkMaterials;
        // Materials use the same set-by-set order as the draw records. An index past the end
        // writes no overrides, but the block opened above is still closed.
        const size_t index = size_t(m_set) * m_resource->GetChunkCount() + chunk;
        if (index < materials.size())
            for (const SMaterialParamOverride& param : materials[index].inputs.params)
                list.SetObjectConstant(param.index, &param.value);
        list.EndShaderConstants();
    }

    CGeometryRes* m_resource;
    CFoliageGeometrySource::FindShaderFn m_find;
    void* m_owner;
    uint32_t m_set = 0;
    AABB m_bounds = AABB::Empty();
};

class CFoliageSpawnMesh : public IFoliageSpawnGeometry
{
public:
    explicit CFoliageSpawnMesh(CGeometryRes* resource) : m_resource(resource) {}
    ~CFoliageSpawnMesh() override { m_resource->Release(); }

    uint32_t GetPartCount() const override { return uint32_t(m_resource->GetMeshes().size()); }
    SPart GetPart(uint32_t index) const override
    {
        // index must be below GetPartCount; it is not checked.
        const SGeometryMesh& mesh = m_resource->GetMeshes()[index];
        return {mesh.name, mesh.firstChunk, mesh.chunkCount};
    }
    uint32_t GetChunkCount() const override { return m_resource->GetChunkCount(); }
    AABB GetChunkBounds(uint32_t chunk) const override
    {
        // The stored part box of the part holding the chunk: chunk boxes
        // carry their materials' margins once loaded.
        for (const SGeometryMesh& mesh : m_resource->GetMeshes())
            if (chunk >= mesh.firstChunk && chunk < mesh.firstChunk + mesh.chunkCount && mesh.chunkCount == 1)
                return mesh.bounds;
        // Reached for a chunk that shares its part with others: that part's box spans all of them
        // and would be too large for one. In a part of chunks 4 to 6, chunk 5 therefore gets its
        // own box. chunk must be below GetChunkCount.
        return m_resource->GetDescription().chunks[chunk].bounds;
    }
    uint32_t GetChunkTriangleCount(uint32_t chunk) const override { return m_resource->GetChunkTriangleCount(chunk); }
    bool GetTriangle(uint32_t chunk, uint32_t triangle, uint8_t out[3][32]) const override
    {
        return m_resource->GetTriangle(chunk, triangle, out);
    }

private:
    CGeometryRes* m_resource;
};
} // namespace

// Does not return null for an empty path or a resource that cannot be had: the caller then gets a
// mesh that reports itself as not loaded. It is counted as well, so it must go back through
// RemoveMesh like the others.
IFoliageMesh* CFoliageGeometrySource::CreateMesh(const String& geometry, const String& materialSet)
{
    ++m_meshCount;
    CGeometryRes* resource = geometry.IsEmpty() ? nullptr : m_geometries.Get(CPath(geometry));
    return new CFoliageStaticMesh(resource, materialSet, m_find, m_owner);
}

// Null is accepted and leaves the count alone. Pass only meshes from CreateMesh, each once, since
// the mesh is deleted here and its resource reference goes with it.
void CFoliageGeometrySource::RemoveMesh(IFoliageMesh* mesh)
{
    if (mesh != nullptr)
        --m_meshCount;
    delete mesh;
}

std::unique_ptr<IFoliageSpawnGeometry> CFoliageGeometrySource::LoadSpawnGeometry(const String& path)
{
    CGeometryRes* resource = m_geometries.Get(CPath(path));
    if (resource == nullptr)
        return nullptr;
    // No wrapper exists yet to release the reference, so this failure path has to do it. On
    // success the reference passes to the returned object.
    if (!resource->IsMetadataLoaded() || resource->GetCpuData().Empty())
    {
        resource->Release();
        return nullptr;
    }
    return std::make_unique<CFoliageSpawnMesh>(resource);
}
