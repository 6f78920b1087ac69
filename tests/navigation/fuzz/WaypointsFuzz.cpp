// Arbitrary bytes as one graph record of a ".waypoints" file. An accepted
// graph is validated on the default mesh, numbered into islands, searched,
// re-tested in a box, compacted and written back. Whatever the input: a
// verdict, no access outside the records, no endless search.

#include "NavigationFuzzWorld.h"

#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"
#include "navigation/WaypointGraph.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static navfuzz::SFuzzWorld world;
    static PathLib::CNavmesh mesh(&world.fileSystem, &world.silent);
    if (mesh.GetTriangleCount() == 0)
        mesh.CreateDefault();
    world.fileSystem.CreateVirtualFile("fuzz.graph", data, uint32_t(size));
    PathLib::CWaypointGraph graph(&mesh, 1, 1, 0.5f);
    {
        FileReaderPtr reader = world.fileSystem.OpenRead("fuzz.graph");
        if (!graph.Read(*reader))
            return 0;
    }
    graph.Validate();
    graph.ComputeIslands();
    const uint32_t n = graph.NodeCount();
    for (uint32_t k = 0; k < 8 && n > 0; ++k)
    {
        PathLib::SPathRequest request{&graph.Node(k * 7919 % n), PathLib::GraphFlags::WIDE, 0x89,
                                      &graph.Node((k * 104729 + 3) % n), {}};
        graph.Searcher().FindPath(request);
    }
    Vec3 lo(-3, -3, -1), hi(3, 3, 1);
    graph.UpdateLinksInBox(lo, hi);
    graph.UpdateIslands();
    {
        world.fileSystem.CreateVirtualFile("fuzz.out", nullptr, 0);
        FileWriterPtr writer = world.fileSystem.OpenWrite("fuzz.out");
        graph.Write(*writer);
    }
    graph.Compact();
    if (graph.NodeCount() > 1)
    {
        PathLib::CPathNode* goals[] = {&graph.Node(0), &graph.Node(graph.NodeCount() - 1)};
        PathLib::SMultiGoalRequest request(goals, 2);
        graph.Searcher().FindPathToAll(request);
    }
    return 0;
}
