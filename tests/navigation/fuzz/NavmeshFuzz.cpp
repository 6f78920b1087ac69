// Arbitrary bytes as a ".navmesh" file, read from an in-memory file and
// built, then asked every kind of query; the same bytes as the OBJ text that
// navtool builds meshes from. Whatever the input: a verdict, no access
// outside the mesh, no endless walk.

#include "tools/navtool/ObjMesh.h"

#include "NavigationFuzzWorld.h"

#include "navigation/BinTree.h"
#include "navigation/NavmeshShrinker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
    using navfuzz::SFuzzWorld;

    void Ask(PathLib::CNavmesh& mesh)
    {
        const AABB& b = mesh.GetBounds();
        if (!(b.min.x <= b.max.x))
            return;
        const Vec3 low = b.min, high = b.max, mid = (b.min + b.max) / 2.0f;
        const Vec3 points[] = {low, mid, {low.x, high.y, mid.z}, {mid.x, low.y, high.z}};
        Vec3 out;
        Vec3 other;
        float height = 0;
        for (const Vec3& p : points)
        {
            for (const Vec3& q : points)
            {
                mesh.TestMeshLine(p, q, 0);
                mesh.TestMeshLineSwept(p, q, 0.5f, 0);
                mesh.GetSegmentBorderDistance(p, q, 2.0f, out, other);
                mesh.GetHeightAlong(q, p, height);
            }
            mesh.TestMeshLocation(p, 0.5f);
            mesh.GetNearestBorder(p, 3.0f, out);
            mesh.GetNearestBorderAhead({0.0f, 1.0f}, p, 3.0f, out);
            mesh.GetNearestEdgePoint(p, 3.0f, out);
            mesh.GetHeight(p, height);
            mesh.FindTriangleBelow(p);
        }
        if (mesh.GetTriangleCount() > 0 && !mesh.GetBinTree()->ContainsTriangle(0))
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzWorld world;
    world.fileSystem.CreateVirtualFile("fuzz.navmesh", data, uint32_t(size));
    PathLib::CNavmesh mesh(&world.fileSystem, &world.silent);
    if (mesh.Read("fuzz.navmesh"))
    {
        Ask(mesh);
        if (mesh.GetTriangleCount() < 16)
        {
            PathLib::CNavmeshShrinker(mesh, 0.25f);
            Ask(mesh);
        }
    }

    SObjMesh obj;
    std::string error;
    if (ReadObjMesh(reinterpret_cast<const char*>(data), size, obj, error))
    {
        mesh.Create(obj.vertices.data(), uint16_t(obj.vertices.size()), obj.triangles.data(),
                    uint16_t(obj.triangles.size()));
        Ask(mesh);
    }
    return 0;
}
