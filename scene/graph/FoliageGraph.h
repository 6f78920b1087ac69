#pragma once

// Foliage definitions: the rules that scatter meshes over an area. Each
// element says which mesh to place on which part of the spawn geometry, how
// densely, scaled and aligned, how it fades and up to which distances it is
// drawn; the graph names the spawn geometry and the random seed.
//
// From its elements the graph derives its mesh entries (one mesh per
// distinct geometry and material set) and draw batches (one per distinct
// mesh, fade mode and ranges), sorted largest mesh first. Each batch owns
// one instance storage (CQuadTree) and is one instanced draw per frame.
// The batch order is part of stored files: storage i belongs to batch i.
//
// Threads: the graph is changed under the foliage manager's lock, which the
// gathering job holds while it reads.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Vec3.h"
#include "scene/foliage/SpawnRaster.h"
#include "scene/graph/Graph.h"
#include "scene/graph/GraphItem.h"

#include <filesystem>

class CQuadTree;
class IFoliageMesh;
class IFoliageResources;

// How an instance fades out towards the end of its range.
enum class EFoliageScaling : int32_t
{
    None = 0,
    ScaleZ = 1,
    ScaleXY = 2,
    Dissolve = 3,
};

class CFoliageElementBase : public CGraphBlock
{
};

class CFoliageElement : public CFoliageElementBase
{
    CORV_REFLECTED_CLASS(CFoliageElement)
public:
    // "Geometry: " and the geometry path.
    String GetCaption() const override;
    // Elements on one spawn part share a dark opaque colour.
    uint32_t GetColor() const override;
    bool CanDelete() const override { return true; }
    // A "scaleWithDistanceMode" stored as a plain value of another type of
    // at least four bytes keeps its first four bytes as the mode; strings,
    // enum names and shorter values leave the mode as it is.
    void ConvertProperty(const SPropertyDescription& property, const String& storedType, const void* data,
                         uint32_t size) override;
    // Every property value of other (not the batch index, not the position).
    void CopyFrom(const CFoliageElement& other);

    String m_spawnMesh{"*"};
    String m_geometry;
    String m_materialSet;
    bool m_alignWithNormal = false;
    Vec3 m_scaleMin{1.0f, 1.0f, 1.0f};
    Vec3 m_scaleMax{1.0f, 1.0f, 1.0f};
    EFoliageScaling m_scaleWithDistanceMode = EFoliageScaling::Dissolve;
    float m_densityMin = 1.0f;
    float m_densityMax = 1.0f;
    float m_rangeLOD0 = 10.0f;
    float m_rangeLOD1 = 13.0f;
    // Run-time: the element's batch after sorting; -1 without one.
    int32_t m_batchIndex = -1;
};

// One distinct (geometry, material set) pair and the mesh drawn for it.
struct SFoliageMesh
{
    String geometry;
    String materialSet;
    IFoliageMesh* mesh = nullptr;  // owned through the resources
    // Largest extent of the mesh's box at the creating element's largest
    // scale; 0 when the mesh did not load.
    float size = 0.0f;
};

struct SFoliageBatch
{
    int32_t mesh = 0;
    int32_t mode = 0;
    float rangeLOD0 = 0.0f;
    float rangeLOD1 = 0.0f;
    uint8_t shaderVariant = 2;  // 3 for Dissolve
    float size = 0.0f;          // the sort key
    int32_t order = 0;          // index before sorting
};

// Generation's debug switch: with a folder, each spawn part's raster
// weights are written there as "vegetation_NAME.tga" (NAME reduced to
// [A-Za-z0-9_-]; "*" as "star").
struct SFoliageGenerateOptions
{
    std::filesystem::path debugImageFolder;
};

class CFoliageGraph : public CGraph
{
    CORV_REFLECTED_CLASS(CFoliageGraph)
public:
    static constexpr uint32_t kDataVersion = 14;

    CFoliageGraph() = default;
    ~CFoliageGraph() override;

    // Where mesh entries and spawn geometry come from (not owned; null:
    // no mesh loads, nothing generates).
    void SetResources(IFoliageResources* resources) { m_resources = resources; }
    // The file name readers name in their reports.
    void SetFileName(const String& name) { m_fileName = name; }

    // Mesh entries and batches anew from the elements; every element's
    // batch index set. The storages are left alone.
    void BuildBatches();
    void ClearMeshes();
    void ClearStorages();
    void RefreshMaterials();
    // Regenerates every batch's instances from the spawn geometry; false
    // (the graph as it was) when the spawn geometry does not load. The
    // caller holds the foliage lock.
    bool Generate(const SFoliageGenerateOptions& options = {});
    // The batch order: by size, largest first, by the stored files' heap
    // sort (which fixes the order of equal sizes).
    static void SortBatches(TDynArray<SFoliageBatch>& batches);

    // Properties and elements, then the data version, the storage count and
    // every storage.
    void Write(IObjectSerializer& serializer) const override;
    // Elements always; storages only with the current data version. A
    // damaged storage is reported once and stays empty; the next still
    // loads.
    void Read(IObjectSerializer& serializer) override;

    // Storages matching the batches one to one: what drawing needs.
    bool IsDrawable() const { return !m_batches.Empty() && m_storages.Count() == m_batches.Count(); }
    uint32_t GetInstanceCount() const;

    String m_spawnGeometry;
    int32_t m_seed = 0x12345678;
    TDynArray<CQuadTree*> m_storages;  // owned; one per batch
    TDynArray<SFoliageMesh> m_meshes;
    TDynArray<SFoliageBatch> m_batches;

private:
    CSpawnRaster RasterizeSpawnArea(const class IFoliageSpawnGeometry& geometry, const String& name, AABB& bounds,
                                    const SFoliageGenerateOptions& options) const;
    void SpawnElement(const CFoliageElement& element, int32_t& counter, const CSpawnRaster& raster,
                      CQuadTree& storage) const;

    IFoliageResources* m_resources = nullptr;
    String m_fileName;
};
