// Arbitrary bytes as a ".occluder" file, read from an in-memory file; a
// chain that is accepted is placed on a small mesh (by a yaw and by a tilt)
// and asked every kind of question through the grid and the mesh's combined
// tests. Whatever the input: a verdict, no access outside the shapes, no
// endless loop.

#include "NavigationFuzzWorld.h"

#include "navigation/ConvexShape.h"
#include "navigation/Occluder.h"

#include <cstddef>
#include <cstdint>

namespace
{
    using navfuzz::SFuzzWorld;

    void Ask(PathLib::CNavmesh& mesh)
    {
        const Vec3 points[] = {{0, 0, 0}, {3, -2, 0.5f}, {-9, 9, 0}, {1, 1, 2.5f}, {12, 0, 0}};
        Vec3 out, other;
        for (const Vec3& p : points)
        {
            for (const Vec3& q : points)
            {
                mesh.TestLine(p, q, 0.0f, 0);
                mesh.TestLine(p, q, 0.75f, 0);
                mesh.FindNearestToSegment(p, q, 2.0f, out, other, 0);
            }
            mesh.TestPoint(p, 0.5f, 0);
            mesh.TestPointOnMesh(p, 0);
            mesh.FindNearestPoint(p, 3.0f, out, 0);
            mesh.FindNearestPointDirected({0.6f, 0.8f}, p, 3.0f, out, 0);
            mesh.FindSafeLocation(p, 0.5f, 1.5f, out, 0);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzWorld world;
    world.fileSystem.CreateVirtualFile("fuzz.occluder", data, uint32_t(size));
    std::unique_ptr<PathLib::CConvexShape> chain = PathLib::ReadOccluderShapes(world.fileSystem, "fuzz");
    if (!chain)
        return 0;
    PathLib::CNavmesh mesh(&world.fileSystem, &world.silent);
    mesh.CreateDefault();
    PathLib::COccluderGrid& grid = mesh.GetOccluderGrid();
    grid.EnsureCells();
    grid.AddOccluder(PathLib::CreateShapeOccluders(false, *chain, {1, 1, 0}, 0.5f, 0));
    grid.AddOccluder(
        PathLib::CreateShapeOccludersRotated(true, *chain, {-2, 3, 0}, Quaternion(0.9f, 0.3f, 0.1f, 0.3f), 0));
    Ask(mesh);
    grid.RemoveOccluder(1);
    Ask(mesh);
    return 0;
}
