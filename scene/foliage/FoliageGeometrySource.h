#pragma once

// Foliage's meshes taken from the geometry resources: the spawn geometry as
// the resource's CPU copy ("(cpu)"), and the batch meshes as plain mesh
// resources whose chunk draw records make the instanced draws with their
// materials' own parameters. Tools that generate foliage without a world
// use it; the program draws foliage through static-mesh entities
// (program/FoliageMeshEntities.h) and takes only the spawn geometry here.
//
// Threads: meshes and spawn geometry are made and released under the
// foliage lock; drawing reads the resource's draw records only.

#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "scene/foliage/FoliageResources.h"

struct SShaderProgram;

// The union of a mesh resource's parts as stored (chunk boxes grow by their
// materials' margins once loaded; the parts keep the stored boxes), or of
// its stored chunk boxes when it has no parts: a foliage mesh's box.
AABB FoliageStoredBounds(const CGeometryRes& resource);

class CFoliageGeometrySource : public IFoliageResources
{
public:
    // The program of a shader handle (its constant table), null when
    // unknown; owner is passed back.
    using FindShaderFn = const SShaderProgram* (*)(void* owner, uint16_t handle);

    // geometries: not owned, outlives the source and every mesh made.
    // find: where the meshes' draws look up their programs to write their
    // chunk materials' parameters; without one (tools) the draws carry no
    // constants and the renderer gives them the defaults.
    explicit CFoliageGeometrySource(CResourceManager<CGeometryRes>& geometries, FindShaderFn find = nullptr,
                                    void* owner = nullptr)
        : m_geometries(geometries), m_find(find), m_owner(owner)
    {
    }

    IFoliageMesh* CreateMesh(const String& geometry, const String& materialSet) override;
    void RemoveMesh(IFoliageMesh* mesh) override;
    std::unique_ptr<IFoliageSpawnGeometry> LoadSpawnGeometry(const String& path) override;

    // Meshes made and not yet removed.
    uint32_t GetMeshCount() const { return m_meshCount; }

private:
    CResourceManager<CGeometryRes>& m_geometries;
    FindShaderFn m_find = nullptr;
    void* m_owner = nullptr;
    uint32_t m_meshCount = 0;
};
