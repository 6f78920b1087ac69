#pragma once

// What foliage needs of the meshes around it, as small interfaces the
// program fills from its mesh resources (and tests with fakes): the static
// mesh drawn at every instance of a batch, and the area's spawn geometry
// whose triangles receive the instances.

#include "core/AABB.h"
#include "core/String.h"

#include <cstdint>
#include <memory>

class CRenderList;

// One instanced draw of every chunk of a foliage mesh.
struct SFoliageDraw
{
    uint16_t instanceBuffer = 0;  // the instance buffer's geometry handle
    uint32_t firstInstance = 0;
    uint32_t instanceCount = 0;
    // The instanced shader block: 2, or 3 for a dissolving batch, whose
    // instances' fourth row holds the dissolve value instead of a colour
    // (so a chunk without that block draws nothing for it).
    uint8_t shaderVariant = 2;
    AABB bounds = AABB::Empty();  // world box of the gathered leaves
};

// The static mesh a batch draws (the foliage graph's mesh entry owns it).
// Any thread may draw while the foliage lock is held.
class IFoliageMesh
{
public:
    virtual ~IFoliageMesh() = default;
    virtual bool IsLoaded() const = 0;
    // The mesh's local bounding box.
    virtual AABB GetLocalBounds() const = 0;
    // The union of its chunk boxes without the margin materials add.
    virtual AABB GetChunkBounds() const = 0;
    // Records the draw of every chunk for the two opaque passes (0, then 1)
    // into list; chunks without a shader for a pass record nothing.
    virtual void RecordInstancedDraws(CRenderList& list, const SFoliageDraw& draw) const = 0;
    // Rebuilds the mesh's material parameters.
    virtual void RefreshMaterials() {}
};

// The area's spawn geometry read for the CPU.
class IFoliageSpawnGeometry
{
public:
    struct SPart
    {
        String name;
        uint32_t firstChunk = 0;
        uint32_t chunkCount = 0;
    };

    virtual ~IFoliageSpawnGeometry() = default;
    virtual uint32_t GetPartCount() const = 0;
    virtual SPart GetPart(uint32_t index) const = 0;
    virtual uint32_t GetChunkCount() const = 0;
    // The chunk's box without the margin materials add.
    virtual AABB GetChunkBounds(uint32_t chunk) const = 0;
    virtual uint32_t GetChunkTriangleCount(uint32_t chunk) const = 0;
    // The three 32-byte vertices of a triangle (position at 0, colour at
    // 16); false when they cannot be read.
    virtual bool GetTriangle(uint32_t chunk, uint32_t triangle, uint8_t out[3][32]) const = 0;
};

class IFoliageResources
{
public:
    virtual ~IFoliageResources() = default;
    // A mesh entity loading geometry with materialSet, every sub-mesh, at
    // once; never null (test IsLoaded). Owned by the caller until handed
    // to RemoveMesh.
    virtual IFoliageMesh* CreateMesh(const String& geometry, const String& materialSet) = 0;
    // The world's entity removal: the mesh goes.
    virtual void RemoveMesh(IFoliageMesh* mesh) = 0;
    // The spawn geometry at path (the CPU copy); null when it does not load.
    virtual std::unique_ptr<IFoliageSpawnGeometry> LoadSpawnGeometry(const String& path) = 0;
};
