// navtool: makes and inspects ".navmesh" files through the navigation
// library's own calls.
//   navtool dump FILE.navmesh              counts, vertices, triangles,
//                                          neighbours, normals, bounds
//   navtool default OUT.navmesh            the default 20 x 20 square
//   navtool shrink IN.navmesh DIST OUT     the mesh with its border moved
//                                          inward by DIST
//   navtool build IN.obj OUT.navmesh       a mesh from an OBJ file's
//                                          vertices and triangles
// Paths are relative to the current folder. Exit status 0 on success, 1 on
// a failure (said on standard error), 2 on a wrong command line. A build
// with bad triangles says so on standard error and writes
// "navmesh_errors.log" in the current folder.

#include "ObjMesh.h"

#include "core/DynArray.h"
#include "filesystem/FileSystem.h"
#include "navigation/Navmesh.h"
#include "navigation/NavmeshShrinker.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using PathLib::CNavmesh;

namespace
{
    int Usage()
    {
        std::fprintf(stderr, "usage: navtool dump FILE.navmesh\n"
                             "       navtool default OUT.navmesh\n"
                             "       navtool shrink IN.navmesh DISTANCE OUT.navmesh\n"
                             "       navtool build IN.obj OUT.navmesh\n");
        return 2;
    }

    int Fail(const char* what, const char* path)
    {
        std::fprintf(stderr, "navtool: %s \"%s\"\n", what, path);
        return 1;
    }

    // Floats with nine significant digits read back to the same value.
    void Dump(const CNavmesh& mesh)
    {
        const Vec3* vertices = mesh.GetVertices();
        const CNavmesh::CTriangleVertexes* triangles = mesh.GetTriangles();
        const CNavmesh::CTriangleNeighbours* neighbours = mesh.GetNeighbours();
        const Vec3* normals = mesh.GetPlaneNormals();
        std::printf("vertices %u\n", unsigned(mesh.GetVertexCount()));
        std::printf("triangles %u\n", unsigned(mesh.GetTriangleCount()));
        for (uint32_t i = 0; i < mesh.GetVertexCount(); ++i)
            std::printf("v %u %.9g %.9g %.9g\n", i, vertices[i].x, vertices[i].y, vertices[i].z);
        for (uint32_t i = 0; i < mesh.GetTriangleCount(); ++i)
        {
            std::printf("t %u %u %u %u\n", i, unsigned(triangles[i].index[0]), unsigned(triangles[i].index[1]),
                        unsigned(triangles[i].index[2]));
        }
        for (uint32_t i = 0; i < mesh.GetTriangleCount(); ++i)
        {
            std::printf("n %u %u %u %u\n", i, unsigned(neighbours[i].index[0]), unsigned(neighbours[i].index[1]),
                        unsigned(neighbours[i].index[2]));
        }
        for (uint32_t i = 0; i < mesh.GetTriangleCount(); ++i)
            std::printf("normal %u %.9g %.9g %.9g\n", i, normals[i].x, normals[i].y, normals[i].z);
        const AABB& b = mesh.GetBounds();
        std::printf("bounds %.9g %.9g %.9g %.9g %.9g %.9g\n", b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z);
    }

    int Write(const CNavmesh& mesh, const char* path)
    {
        return mesh.Write(path) ? 0 : Fail("cannot write", path);
    }

    int BuildFromObj(CFileSystem& fileSystem, CNavmesh& mesh, const char* objPath, const char* outPath)
    {
        TDynArray<uint8_t> text;
        if (!fileSystem.ReadFileToArray(objPath, text))
            return Fail("cannot read", objPath);
        SObjMesh obj;
        std::string error;
        // The array ends with the terminator the reader added.
        if (!ReadObjMesh(reinterpret_cast<const char*>(text.Data()), text.Count() - 1, obj, error))
        {
            std::fprintf(stderr, "navtool: \"%s\" %s\n", objPath, error.c_str());
            return 1;
        }
        mesh.Create(obj.vertices.data(), uint16_t(obj.vertices.size()), obj.triangles.data(),
                    uint16_t(obj.triangles.size()));
        return Write(mesh, outPath);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    CFileSystem fileSystem(CFileSystem::GetCurrentFolder());
    CNavmesh mesh(&fileSystem);

    if (command == "dump" && argc == 3)
    {
        if (!mesh.Read(argv[2]))
            return Fail("cannot read", argv[2]);
        Dump(mesh);
        return 0;
    }
    if (command == "default" && argc == 3)
    {
        mesh.CreateDefault();
        return Write(mesh, argv[2]);
    }
    if (command == "shrink" && argc == 5)
    {
        char* end = nullptr;
        errno = 0;
        const float distance = std::strtof(argv[3], &end);
        if (end == argv[3] || *end != '\0' || errno != 0 || !std::isfinite(distance))
            return Fail("the distance is not a number:", argv[3]);
        if (!mesh.Read(argv[2]))
            return Fail("cannot read", argv[2]);
        if (!PathLib::CNavmeshShrinker(mesh, distance).Succeeded())
            return Fail("the shrunk mesh would need more than 65535 vertices or triangles:", argv[2]);
        return Write(mesh, argv[4]);
    }
    if (command == "build" && argc == 4)
        return BuildFromObj(fileSystem, mesh, argv[2], argv[3]);
    return Usage();
}
