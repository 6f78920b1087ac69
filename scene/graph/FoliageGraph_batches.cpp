// The foliage graph's run-time lists: mesh entries, draw batches in their
// stored order, and the storages that belong to them.
#include "scene/graph/FoliageGraph.h"

#include "scene/foliage/FoliageResources.h"
#include "scene/foliage/QuadTree.h"

#include <algorithm>
#include <utility>

// ClearMeshes hands the meshes back through m_resources, so resources that were set must outlive
// the graph.
CFoliageGraph::~CFoliageGraph()
{
    ClearMeshes();
    ClearStorages();
}

// A property added to DeclareProperties needs a line here too, or copies lose it. The batch index
// is not copied, so after a change of geometry, material set, mode or ranges it is out of date
// until BuildBatches runs.
void CFoliageElement::CopyFrom(const CFoliageElement& other)
{
    m_spawnMesh = other.m_spawnMesh;
    m_geometry = other.m_geometry;
    m_materialSet = other.m_materialSet;
    m_alignWithNormal = other.m_alignWithNormal;
    m_scaleMin = other.m_scaleMin;
    m_scaleMax = other.m_scaleMax;
    m_scaleWithDistanceMode = other.m_scaleWithDistanceMode;
    m_densityMin = other.m_densityMin;
    m_densityMax = other.m_densityMax;
    m_rangeLOD0 = other.m_rangeLOD0;
    m_rangeLOD1 = other.m_rangeLOD1;
}

// Batches refer to meshes by index and so are emptied with them. The elements keep their old batch
// indices until BuildBatches sets them again.
void CFoliageGraph::ClearMeshes()
{
    for (SFoliageMesh& entry : m_meshes)
        if (entry.mesh != nullptr && m_resources != nullptr)
            m_resources->RemoveMesh(entry.mesh);
    m_meshes.Clear();
    m_batches.Clear();
}

void CFoliageGraph::ClearStorages()
{
    for (CQuadTree* storage : m_storages)
        delete storage;
    m_storages.Clear();
}

void CFoliageGraph::RefreshMaterials()
{
    for (SFoliageMesh& entry : m_meshes)
        if (entry.mesh != nullptr)
            entry.mesh->RefreshMaterials();
}

uint32_t CFoliageGraph::GetInstanceCount() const
{
    uint32_t count = 0;
    for (const CQuadTree* storage : m_storages)
        count += storage->m_instances.Count();
    return count;
}

// Works in two passes. The first finds or creates each element's mesh entry and batch and notes
// the batch's index before sorting; the second, after SortBatches, turns that into the final
// index. Storages still follow the previous batch order afterwards, which is why Generate replaces
// them.
void CFoliageGraph::BuildBatches()
{
    ClearMeshes();
    for (CGraphItem* block : m_blocks)
    {
        auto* element = dynamic_cast<CFoliageElement*>(block);
        if (element == nullptr)
            continue;
        uint32_t entry = 0;
        while (entry < m_meshes.Count() &&
               !(m_meshes[entry].geometry == element->m_geometry && m_meshes[entry].materialSet == element->m_materialSet))
            ++entry;
        if (entry == m_meshes.Count())
        {
            SFoliageMesh created;
            created.geometry = element->m_geometry;
            created.materialSet = element->m_materialSet;
            created.mesh = m_resources != nullptr ? m_resources->CreateMesh(element->m_geometry, element->m_materialSet)
                                                  : nullptr;
            if (created.mesh != nullptr && created.mesh->IsLoaded())
            {
                // Only the element that creates the entry sets its size; later ones sharing the
                // pair do not change it, so block order can affect the sort. A box of 2 x 1 x 4 at
                // scale (1, 1, 1.5) gives 6.
                const AABB box = created.mesh->GetLocalBounds();
                const Vec3& s = element->m_scaleMax;
                created.size = std::max({(box.max.x - box.min.x) * s.x, (box.max.y - box.min.y) * s.y,
                                         (box.max.z - box.min.z) * s.z});
            }
            m_meshes.PushBack(created);
        }
        const SFoliageMesh& mesh = m_meshes[entry];
        // The entry of a mesh that did not load stays in the list, so further elements with the
        // same pair find it and do not ask for the mesh again. No batch is made for it.
        if (mesh.mesh == nullptr || !mesh.mesh->IsLoaded())
        {
            element->m_batchIndex = -1;
            continue;
        }
        SFoliageBatch key;
        key.mesh = int32_t(entry);
        key.mode = int32_t(element->m_scaleWithDistanceMode);
        key.rangeLOD0 = element->m_rangeLOD0;
        key.rangeLOD1 = element->m_rangeLOD1;
        key.shaderVariant = element->m_scaleWithDistanceMode == EFoliageScaling::Dissolve ? 3 : 2;
        uint32_t batch = 0;
        // Ranges are compared exactly: 10 and 10.001 make two batches, and so two draws.
        while (batch < m_batches.Count() &&
               !(m_batches[batch].mesh == key.mesh && m_batches[batch].mode == key.mode &&
                 m_batches[batch].rangeLOD0 == key.rangeLOD0 && m_batches[batch].rangeLOD1 == key.rangeLOD1 &&
                 m_batches[batch].shaderVariant == key.shaderVariant))
            ++batch;
        if (batch == m_batches.Count())
        {
            key.size = mesh.size;
            key.order = int32_t(batch);
            m_batches.PushBack(key);
        }
        // This is an index before sorting. It must not be used for m_storages until the second
        // pass has replaced it.
        element->m_batchIndex = m_batches[batch].order;
    }
    SortBatches(m_batches);
    for (CGraphItem* block : m_blocks)
    {
        auto* element = dynamic_cast<CFoliageElement*>(block);
        if (element == nullptr || element->m_batchIndex == -1)
            continue;
        // If the batch created first ends up third, its elements go from 0 to 2. The break is
        // needed because m_batchIndex, just overwritten, could match the order of a later batch.
        for (uint32_t i = 0; i < m_batches.Count(); ++i)
            if (m_batches[i].order == element->m_batchIndex)
            {
                element->m_batchIndex = int32_t(i);
                break;
            }
    }
}

// A library sort would not do here, as it may place equal sizes differently and pair stored
// storages with the wrong batches. The comparisons below are therefore part of the file format.
void CFoliageGraph::SortBatches(TDynArray<SFoliageBatch>& batches)
{
    const uint32_t n = batches.Count();
    auto size = [&batches](uint32_t i) { return batches[i].size; };
    // A heap with the largest size at the root, built by sifting up.
    for (uint32_t i = 1; i < n; ++i)
        for (uint32_t child = i; child > 0;)
        {
            const uint32_t parent = (child - 1) / 2;
            // An equal child moves up as well. Two batches A and B of one size become B, A in the
            // heap, A, B after extraction, and B, A after the final reverse.
            if (!(size(child) >= size(parent)))
                break;
            std::swap(batches[child], batches[parent]);
            child = parent;
        }
    // Each round moves the largest remaining batch behind the shrinking heap and sifts the new
    // root down.
    for (uint32_t end = n; end >= 2; --end)
    {
        std::swap(batches[0], batches[end - 1]);
        const uint32_t count = end - 1;
        for (uint32_t node = 0;;)
        {
            const uint32_t left = 2 * node + 1;
            const uint32_t right = left + 1;
            uint32_t next = node;
            if (right < count)
            {
                // A node stays above an equal child, and of two equal larger children the left one
                // rises.
                if (size(node) < size(left))
                    next = size(left) >= size(right) ? left : right;
                else if (size(node) < size(right))
                    next = right;
            }
            else if (left < count && size(node) < size(left))
                next = left;
            if (next == node)
                break;
            std::swap(batches[node], batches[next]);
            node = next;
        }
    }
    // Extraction leaves the smallest first: sizes 1, 3, 2 are now 1, 2, 3 and become 3, 2, 1.
    std::reverse(batches.begin(), batches.end());
}
