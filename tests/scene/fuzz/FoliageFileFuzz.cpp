// Arbitrary bytes read as a foliage file's body after its graph: the data
// version, the storage count and the storages. Every storage read must keep
// its indices inside its arrays, which the gathering relies on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzRegistry.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileVirtual.h"
#include "scene/foliage/QuadTree.h"
#include "scene/graph/FoliageGraph.h"
#include "scene/reflection/ObjectSerializerBinaryFile.h"

namespace
{
void CheckInside(const CQuadTree& tree)
{
    for (int32_t cell : tree.m_cells)
        if (cell != -1 && uint32_t(cell) + CQuadTree::kLeavesPerCell > tree.m_leaves.Count())
            std::abort();
    for (const CQuadTree::SLeaf& leaf : tree.m_leaves)
    {
        if (leaf.first0 >= 0 && uint32_t(leaf.last0) >= tree.m_instances.Count())
            std::abort();
        if (leaf.first1 >= 0 && uint32_t(leaf.last1) >= tree.m_reduced.Count())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CRTTIRegistry* registry = &FuzzRegistry();
    auto bytes = std::make_shared<VirtualFileBytes>(data, data + size);
    CObjectSerializerBinaryFile reader(FileReaderPtr(new CFileReaderContainer(new CFileVirtual(bytes))),
                                       String("fuzz"));
    if (!reader.IsValid())
        return 0;
    (void)reader.ReadString();
    CFoliageGraph graph;
    graph.SetRegistry(registry);
    graph.Read(reader);
    for (const CQuadTree* storage : graph.m_storages)
        CheckInside(*storage);
    return 0;
}
