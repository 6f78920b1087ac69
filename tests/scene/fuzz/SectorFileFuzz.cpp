// Arbitrary bytes read as a sector file; a refused file must leave the graph
// with its null sector only, and an accepted one must hold its invariants.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileVirtual.h"
#include "scene/graph/SectorGraph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<VirtualFileBytes>(data, data + size);
    CFileReaderContainer reader(new CFileVirtual(bytes));
    CSectorGraph graph;
    if (!graph.ReadFile(reader))
    {
        if (graph.GetSectorCount() != 1 || !graph.GetConnections().Empty())
            std::abort();
        return 0;
    }
    for (uint32_t i = 0; i < graph.GetSectorCount(); ++i)
        if (graph.GetSector(i)->m_index != i)
            std::abort();
    graph.FindSector(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)));
    graph.BuildIntersections();
    return 0;
}
