// Arbitrary bytes as a whole ".waypoints" file read through the navigation
// object. Accepted graphs are validated on the default mesh, take a dynamic
// occluder and a meta connection (added, applied, removed), are numbered
// into islands, searched, and written back as records. Whatever the input: a
// verdict, no access outside the records, no endless search.

#include "NavigationFuzzWorld.h"

#include "filesystem/FileWriterContainer.h"
#include "navigation/MetaConnectionList.h"
#include "navigation/Occluder.h"
#include "navigation/WaypointGraph.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static navfuzz::SFuzzWorld world;
    PathLib::CNavmesh mesh(&world.fileSystem, &world.silent);
    mesh.UseDefaultNavmesh();
    world.fileSystem.CreateVirtualFile("fuzz.waypoints", data, uint32_t(size));
    if (!mesh.ReadWaypoints("fuzz"))
        return 0;

    for (uint32_t g = 0; g < mesh.GetGraphCount(); ++g)
        mesh.GetGraphAt(g)->Validate();
    auto occluder = std::make_unique<PathLib::CDynamicOccluder>();
    const Vec2 square[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    occluder->SetPolygon(square, 4, -1.0f, 2.0f);
    const int32_t id = mesh.GetOccluderGrid().AddOccluder(std::move(occluder));
    PathLib::SMetaConnection connection;
    connection.start = {-5, -5, 0};
    connection.end = {5, 5, 0};
    connection.graphMask = 0xF;
    connection.actionId = 3;
    connection.flags = PathLib::APPLY_ON_PATHFIND | PathLib::APPLY_ON_PATHFOLLOW;
    mesh.GetMetaConnections().AddConnection(connection);
    mesh.ResumeDynamicOccluders();
    mesh.ComputeIslands();

    for (uint32_t g = 0; g < mesh.GetGraphCount(); ++g)
    {
        PathLib::CWaypointGraph& graph = *mesh.GetGraphAt(g);
        const uint32_t n = graph.NodeCount();
        for (uint32_t k = 0; k < 8 && n > 0; ++k)
        {
            PathLib::SPathRequest request{&graph.Node(k * 7919 % n), PathLib::GraphFlags::WIDE, 0x89,
                                          &graph.Node((k * 104729 + 3) % n), {}};
            graph.Searcher().FindPath(request);
        }
    }
    mesh.SuspendDynamicOccluders();
    mesh.GetOccluderGrid().RemoveOccluder(id);
    for (uint32_t g = 0; g < mesh.GetGraphCount(); ++g)
    {
        PathLib::CWaypointGraph& graph = *mesh.GetGraphAt(g);
        graph.UpdateIslands();
        world.fileSystem.CreateVirtualFile("fuzz.out", nullptr, 0);
        FileWriterPtr writer = world.fileSystem.OpenWrite("fuzz.out");
        graph.Write(*writer);
    }
    return 0;
}
