#pragma once
// Foliage's batch meshes as static-mesh entities of the world: each mesh
// entry of a foliage graph is a CEntityStaticMesh made in the world's
// registry and never attached, loaded with the element's geometry, its
// material set and every sub-mesh, so its material set and its per-object
// parameters apply to the instanced draws as to any static mesh's. The
// world's entity removal takes it when the graph lets it go. The spawn
// geometry still comes from the geometry resources' CPU copy.
//
// Threads: meshes are made and removed under the foliage lock, on the
// thread that loads areas (the world exists then: foliage is shut down
// before the world goes); the gathering job draws them under that lock.

#include "scene/foliage/FoliageGeometrySource.h"

class CEntityContext;
class CWorldService;

class CFoliageMeshEntities : public IFoliageResources
{
public:
    // None owned; all outlive this object and every mesh it made.
    CFoliageMeshEntities(const CWorldService& world, CEntityContext& context, CFoliageGeometrySource& spawn)
        : m_world(world), m_context(context), m_spawn(spawn)
    {
    }

    // Without a world the mesh does not load (IsLoaded false).
    IFoliageMesh* CreateMesh(const String& geometry, const String& materialSet) override;
    // The entity goes through the world's entity removal while it is still
    // the world's; then the mesh.
    void RemoveMesh(IFoliageMesh* mesh) override;
    std::unique_ptr<IFoliageSpawnGeometry> LoadSpawnGeometry(const String& path) override
    {
        return m_spawn.LoadSpawnGeometry(path);
    }

    // Meshes made and not yet removed.
    uint32_t GetMeshCount() const { return m_meshCount; }

private:
    const CWorldService& m_world;
    CEntityContext& m_context;
    CFoliageGeometrySource& m_spawn;
    uint32_t m_meshCount = 0;
};
