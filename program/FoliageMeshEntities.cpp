/*
 * Wraps static-mesh entities so that foliage can draw them as instanced batches. Creating a mesh
 * makes an entity in the current world, loads it and returns a wrapper that caches its bounds and
 * fills its chunk parameters; drawing then submits each chunk through that entity. The wrapper
 * does not own the entity, so removal deals with the two separately.
 */
#include "program/FoliageMeshEntities.h"

#include "entities/EntityStaticMesh.h"
#include "entities/MeshDrawCodes.h"
#include "program/WorldService.h"
#include "world/World.h"

namespace
{
class CFoliageEntityMesh : public IFoliageMesh
{
public:
    // mesh: null when there was no world.
    explicit CFoliageEntityMesh(CEntityStaticMesh* mesh) : m_mesh(mesh)
    {
        if (m_mesh == nullptr || m_mesh->GetGeometry() == nullptr)
            return;
        // Read once, as both bounds getters return this box; a mesh without geometry keeps the
        // empty one.
        m_bounds = FoliageStoredBounds(*m_mesh->GetGeometry());
        // Never registered for drawing, so its blocks are filled here, before
        // any gathering job reads them.
        for (uint32_t chunk = 0; chunk < m_mesh->GetChunkParamCount(); ++chunk)
            m_mesh->EnsureChunkParams(chunk);
    }

    CEntityStaticMesh* GetEntity() const { return m_mesh; }
    bool IsLoaded() const override { return m_mesh != nullptr && m_mesh->GetGeometry() != nullptr; }
    AABB GetLocalBounds() const override { return m_bounds; }
    AABB GetChunkBounds() const override { return m_bounds; }

    void RecordInstancedDraws(CRenderList& list, const SFoliageDraw& draw) const override
    {
        if (!IsLoaded())
            return;
        const uint32_t chunks = m_mesh->GetGeometry()->GetChunkCount();
        // Each chunk is submitted once per pass, so 3 chunks give 6 submissions, all with the same
        // instance range.
        for (uint32_t chunk = 0; chunk < chunks; ++chunk)
            for (uint32_t pass : {MeshDraw::kMainPass, MeshDraw::kSecondPass})
                m_mesh->SubmitInstancedChunk(list, pass, draw.firstInstance, draw.instanceCount, draw.instanceBuffer,
                                             chunk, draw.shaderVariant, draw.bounds);
    }

    void RefreshMaterials() override
    {
        if (IsLoaded())
            m_mesh->RefreshChunkParams();
    }

private:
    CEntityStaticMesh* m_mesh;
    AABB m_bounds = AABB::Empty();
};
} // namespace

IFoliageMesh* CFoliageMeshEntities::CreateMesh(const String& geometry, const String& materialSet)
{
    // Counted before the world is checked, because a wrapper without an entity is also returned
    // and RemoveMesh will count it down.
    ++m_meshCount;
    CWorld* world = m_world.GetWorld();
    if (world == nullptr)
        return new CFoliageEntityMesh(nullptr);
    auto* mesh = new CEntityStaticMesh(*world, m_context);
    // A mesh that does not load stays an empty entity: the entry is kept
    // and no batch draws it.
    if (!geometry.IsEmpty())
        mesh->LoadStaticMesh(geometry, String("*"), materialSet, true);
    return new CFoliageEntityMesh(mesh);
}

void CFoliageMeshEntities::RemoveMesh(IFoliageMesh* mesh)
{
    if (mesh == nullptr)
        return;
    --m_meshCount;
    // The cast holds only for meshes that CreateMesh made.
    CEntityStaticMesh* entity = static_cast<CFoliageEntityMesh*>(mesh)->GetEntity();
    CWorld* world = m_world.GetWorld();
    if (entity != nullptr && world != nullptr && world->GetEntity(entity->GetId()) == entity)
        world->RemoveEntity(*entity);
    // Deletes just the wrapper, which has no destructor that would touch the entity.
    delete mesh;
}
