// navtool: makes and inspects ".navmesh" and ".occluder" files through the
// navigation library's own calls.
//   navtool dump FILE.navmesh              counts, vertices, triangles,
//                                          neighbours, normals, bounds
//   navtool dump FILE.occluder             the shapes as read: points
//                                          (counter-clockwise) and boxes
//   navtool occluder OUT x,y ... BOTTOM TOP
//                                          a one-shape ".occluder" file of
//                                          the points as given over the
//                                          height range
//   navtool default OUT.navmesh            the default 20 x 20 square
//   navtool shrink IN.navmesh DIST OUT     the mesh with its border moved
//                                          inward by DIST
//   navtool build IN.obj OUT.navmesh       a mesh from an OBJ file's
//                                          vertices and triangles
//   navtool graph IN OUT                   one waypoint-graph record (as
//                                          inside a ".waypoints" file) read
//                                          and written again; its counts
//   navtool dump FILE.waypoints            the graphs as read: sizes, ids,
//                                          revisions, nodes and links
//   navtool generate IN.navmesh OUT.waypoints [RADIUS ...] [--merge]
//                                          waypoints generated from the mesh,
//                                          one graph per radius (default:
//                                          0.75, as a level without a file
//                                          gets), merged when asked
//   navtool path MESH.navmesh GRAPHS.waypoints x y z x y z [RADIUS]
//                                          the shortened path an agent of
//                                          the radius (default 0.5) on
//                                          graph 0 gets between the points:
//                                          its points and length
// Paths are relative to the current folder. Exit status 0 on success, 1 on
// a failure (said on standard error), 2 on a wrong command line. A build
// with bad triangles says so on standard error and writes
// "navmesh_errors.log" in the current folder.

#include "ObjMesh.h"

#include "core/DynArray.h"
#include "filesystem/FileSystem.h"
#include "navigation/ConvexShape.h"
#include "navigation/Navmesh.h"
#include "navigation/NavmeshShrinker.h"
#include "navigation/PathfindManager.h"
#include "navigation/WaypointGraph.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using PathLib::CNavmesh;

namespace
{
    // Returns the exit status for a wrong command line, so main can end with "return Usage()".
    int Usage()
    {
        std::fprintf(stderr, "usage: navtool dump FILE.navmesh\n"
                             "       navtool dump FILE.occluder\n"
                             "       navtool occluder OUT.occluder x,y [x,y ...] BOTTOM TOP\n"
                             "       navtool default OUT.navmesh\n"
                             "       navtool shrink IN.navmesh DISTANCE OUT.navmesh\n"
                             "       navtool build IN.obj OUT.navmesh\n"
                             "       navtool graph IN OUT\n"
                             "       navtool dump FILE.waypoints\n"
                             "       navtool generate IN.navmesh OUT.waypoints [RADIUS ...] [--merge]\n"
                             "       navtool path MESH.navmesh GRAPHS.waypoints x y z x y z [RADIUS]\n");
        return 2;
    }

    // Returns the failure status, so a caller can report and leave in one statement. The second
    // text is printed in quotes and need not be a path: several callers pass the offending
    // argument.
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
            // Each line starts with a tag and the triangle's own index, so the three loops over
            // triangles can be matched up by that number.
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

    void DumpShapes(const PathLib::CConvexShape& first)
    {
        std::printf("shapes %u\n", first.CountChain());
        uint32_t index = 0;
        // The shapes form a linked list in which each one holds the next; the loop only borrows
        // the pointers, and index counts along to label every output line with its shape.
        for (const PathLib::CConvexShape* shape = &first; shape != nullptr; shape = shape->next.get(), ++index)
        {
            std::printf("shape %u points %u\n", index, shape->points.Count());
            for (uint32_t j = 0; j < shape->points.Count(); ++j)
                std::printf("p %u %u %.9g %.9g\n", index, j, shape->points[j].x, shape->points[j].y);
            const AABB& b = shape->box;
            std::printf("box %u %.9g %.9g %.9g %.9g %.9g %.9g\n", index, b.min.x, b.min.y, b.min.z, b.max.x, b.max.y,
                        b.max.z);
        }
    }

    bool EndsWith(const std::string& text, const char* suffix)
    {
        const size_t length = std::strlen(suffix);
        // The size is tested first because the subtraction would wrap for a text shorter than the
        // suffix. The comparison is case-sensitive, and a text that consists of the suffix alone
        // passes.
        return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
    }

    // A whole argument as a finite float; the rest of the text must be
    // empty or start at the separator.
    bool ParseNumber(const char* text, char separator, float& value, const char** rest)
    {
        char* end = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so a value left by
        // an earlier call would otherwise be taken for a failure.
        errno = 0;
        value = std::strtof(text, &end);
        // Refuses text with no number at its start, a value out of range, "inf" and "nan" (which
        // strtof itself accepts), and anything but the separator after the number. With '\0' as
        // the separator the number must reach the end of the text, so "2.5m" fails. value has been
        // overwritten even when the result is false.
        if (end == text || errno != 0 || !std::isfinite(value) || *end != separator)
            return false;
        // Points at the separator itself, not behind it: for "3,4" with ',' the value is 3 and
        // rest is ",4".
        if (rest != nullptr)
            *rest = end;
        return true;
    }

    int DumpOccluder(CFileSystem& fileSystem, const std::string& path)
    {
        // ReadOccluderShapes is given the path without its extension. main has already checked
        // that the suffix is there, so the subtraction cannot wrap.
        const std::string base = path.substr(0, path.size() - std::strlen(".occluder"));
        const std::unique_ptr<PathLib::CConvexShape> chain = PathLib::ReadOccluderShapes(fileSystem, base.c_str());
        if (!chain)
            return Fail("cannot read", path.c_str());
        DumpShapes(*chain);
        return 0;
    }

    int WriteOccluder(CFileSystem& fileSystem, int count, char** args)
    {
        // args: OUT, the points, bottom, top.
        TDynArray<Vec2> points;
        // The last two arguments are the height range, everything between OUT and them is a point.
        // For "OUT 0,0 4,0 4,3 0 2.5" count is 6, so i runs from 1 to 3, the bottom is args[4] and
        // the top args[5]. main asks for at least one point.
        for (int i = 1; i < count - 2; ++i)
        {
            Vec2 p;
            const char* rest = nullptr;
            // rest + 1 steps over the comma. The second call runs only if the first succeeded, so
            // rest is set by then.
            if (!ParseNumber(args[i], ',', p.x, &rest) || !ParseNumber(rest + 1, '\0', p.y, nullptr))
                return Fail("a point is not x,y:", args[i]);
            points.PushBack(p);
        }
        float bottom = 0, top = 0;
        if (!ParseNumber(args[count - 2], '\0', bottom, nullptr))
            return Fail("the bottom is not a number:", args[count - 2]);
        if (!ParseNumber(args[count - 1], '\0', top, nullptr))
            return Fail("the top is not a number:", args[count - 1]);
        // Checked before the shape is built, so too long a list ends with a message and no output
        // file.
        if (points.Count() > 0xFFFF)
            return Fail("more than 65535 points for", args[0]);
        PathLib::CConvexShape shape;
        shape.SetPoints(points.Data(), points.Count(), bottom, top);
        // The output path is used as given, extension included, unlike the path for reading in
        // DumpOccluder.
        return PathLib::WriteOccluderShapes(fileSystem, shape, args[0]) ? 0 : Fail("cannot write", args[0]);
    }

    // Shared last step of the commands that produce a mesh: turns the result of the write into the
    // exit status.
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
        // The mesh is built from the parsed arrays only after the whole OBJ text was accepted; a
        // parse error returns above and leaves no output file.
        mesh.Create(obj.vertices.data(), uint16_t(obj.vertices.size()), obj.triangles.data(),
                    uint16_t(obj.triangles.size()));
        return Write(mesh, outPath);
    }
}

namespace
{
    // The path must end with the extension, which callers check with EndsWith first; only the
    // length is used here. "maps/a.navmesh" becomes "maps/a".
    std::string WithoutExtension(const std::string& path, const char* extension)
    {
        return path.substr(0, path.size() - std::strlen(extension));
    }

    int DumpWaypoints(CNavmesh& mesh, const std::string& path)
    {
        // The mesh serves only as the holder of the graphs here; no triangles are loaded into it
        // for this command.
        if (!mesh.ReadWaypoints(WithoutExtension(path, ".waypoints").c_str()))
            return Fail("cannot read", path.c_str());
        std::printf("graphs %u\n", mesh.GetGraphCount());
        for (uint32_t g = 0; g < mesh.GetGraphCount(); ++g)
        {
            const PathLib::CWaypointGraph& graph = *mesh.GetGraphAt(g);
            std::printf("graph %u size %.9g id %u nodes %u links %u revision %d\n", g, graph.AgentRadius(),
                        graph.Serial(), graph.NodeCount(), graph.LinkCount(), graph.ChangeStamp());
            for (uint32_t i = 0; i < graph.NodeCount(); ++i)
            {
                const PathLib::CPathNode& node = graph.Node(i);
                std::printf("node %u %u %u %.9g %.9g %.9g", g, i, node.flags, node.position.x, node.position.y,
                            node.position.z);
                // A node's line ends with the ids of its links, while a link's line below ends
                // with the ids of its two nodes, so both directions of the connection can be
                // compared in the output.
                for (const PathLib::CPathLink* link : node.links)
                    std::printf(" %u", link->id);
                std::printf("\n");
            }
            for (uint32_t j = 0; j < graph.LinkCount(); ++j)
            {
                const PathLib::CPathLink& link = graph.Link(j);
                std::printf("link %u %u %u %.9g %u %u\n", g, j, link.flags, link.cost, link.a->id, link.b->id);
            }
        }
        return 0;
    }

    int Generate(CNavmesh& mesh, int count, char** args)
    {
        // args: IN.navmesh, OUT.waypoints, radii and --merge.
        const std::string in = args[0];
        if (!EndsWith(in, ".navmesh"))
            return Fail("not a \".navmesh\" file:", args[0]);
        PathLib::SWaypointBuildParams params;
        // Radii and "--merge" may come in any order, and the radii keep the order in which they
        // were typed: "0.5 --merge 1" gives the radii 0.5 and 1 with merging on.
        for (int i = 2; i < count; ++i)
        {
            float radius = 0;
            if (std::strcmp(args[i], "--merge") == 0)
                params.merge = 1;
            else if (ParseNumber(args[i], '\0', radius, nullptr) && radius >= 0.0f)
                params.radii.PushBack(radius);
            else
                return Fail("a radius is not a number of 0 or more:", args[i]);
        }
        // Filled in after the loop, so "--merge" without a radius still gets the default.
        if (params.radii.Empty())
            params.radii.PushBack(0.75f);
        if (params.radii.Count() > CNavmesh::kMaxGraphs)
            return Fail("more than four radii for", args[1]);
        // The mesh is loaded only once all arguments have been accepted. LoadNavmesh is given the
        // path without its extension, whereas Read in main gets the full file name.
        if (!mesh.LoadNavmesh(WithoutExtension(in, ".navmesh").c_str()))
            return Fail("cannot read", args[0]);
        if (!mesh.GenerateWaypoints(params))
            return Fail("cannot generate waypoints from", args[0]);
        // Merging follows generation and precedes the listing, so the counts printed below are
        // those of the graphs that get written.
        if (params.merge)
            mesh.MergeWaypoints();
        for (uint32_t g = 0; g < mesh.GetGraphCount(); ++g)
        {
            const PathLib::CWaypointGraph& graph = *mesh.GetGraphAt(g);
            std::printf("graph %u size %.9g nodes %u links %u\n", g, graph.AgentRadius(), graph.NodeCount(),
                        graph.LinkCount());
        }
        // The output name goes in whole, while DumpWaypoints and FindPath strip ".waypoints"
        // before reading.
        return mesh.WriteWaypoints(args[1]) ? 0 : Fail("cannot write", args[1]);
    }

    // args: MESH, GRAPHS, six coordinates and the optional radius.
    int FindPath(CFileSystem& fileSystem, int count, char** args)
    {
        const std::string meshPath = args[0], graphsPath = args[1];
        if (!EndsWith(meshPath, ".navmesh") || !EndsWith(graphsPath, ".waypoints"))
            return Fail("expected a \".navmesh\" and a \".waypoints\" file, not", (meshPath + " " + graphsPath).c_str());
        // Start, goal and radius in command-line order, with the default radius already in the
        // last slot. main lets through only 8 or 9 arguments, so i - 2 reaches at most 6; with 8
        // the loop stops at slot 5 and 0.5 remains.
        float values[7] = {0, 0, 0, 0, 0, 0, 0.5f};
        for (int i = 2; i < count; ++i)
        {
            if (!ParseNumber(args[i], '\0', values[i - 2], nullptr))
                return Fail("not a number:", args[i]);
        }
        // The default is positive, so a negative value must have come from the command line and
        // args[8] exists.
        if (values[6] < 0.0f)
            return Fail("the radius is below 0:", args[8]);
        // The search works on the manager's own mesh, not on the one main creates, so both files
        // are loaded into that one.
        PathLib::CPathfindManager manager(&fileSystem);
        PathLib::CNavmesh& navmesh = manager.GetNavmesh();
        if (!navmesh.LoadNavmesh(WithoutExtension(meshPath, ".navmesh").c_str()))
            return Fail("cannot read", meshPath.c_str());
        // A file that reads well but holds no graph is refused too, since the search needs a graph
        // to run on.
        if (!navmesh.ReadWaypoints(WithoutExtension(graphsPath, ".waypoints").c_str()) || navmesh.GetGraphCount() == 0)
            return Fail("cannot read", graphsPath.c_str());
        // Runs after the mesh and its graphs are in place and before the search.
        navmesh.ComputeIslands();
        PathLib::CPathfindData data;
        data.Bind(manager);
        data.SetGraphIndex(1);
        data.radius = values[6];
        data.start = Vec3(values[0], values[1], values[2]);
        data.goal = Vec3(values[3], values[4], values[5]);
        // Finding no path is reported on standard output as a result of the query, yet the exit
        // status is 1 as for a failure.
        if (!manager.FindPath(data))
        {
            std::printf("no path\n");
            return 1;
        }
        // Works on the path FindPath left in data, so the points and the length printed below
        // describe the shortened path.
        manager.ShortenPath(data);
        float length = 0.0f;
        // Adds up the straight pieces between neighbouring points: (0,0,0), (3,0,0), (3,4,0) give
        // 3 + 4 = 7. Starting at 1 makes a path with fewer than two points come out as 0.
        for (uint32_t i = 1; i < data.path.Count(); ++i)
            length += (data.path[i] - data.path[i - 1]).Length();
        std::printf("points %u length %.9g\n", data.path.Count(), length);
        for (const Vec3& p : data.path)
            std::printf("p %.9g %.9g %.9g\n", p.x, p.y, p.z);
        return 0;
    }

    // One graph record, which must fill the file exactly, written back.
    int CopyGraph(CFileSystem& fileSystem, CNavmesh& mesh, const char* inPath, const char* outPath)
    {
        // The zeros are only starting values; the content comes from Read below.
        PathLib::CWaypointGraph graph(&mesh, 0, 0, 0.0f);
        {
            // The reader lives in a block of its own, so it is gone before the writer opens and IN
            // and OUT may name the same file.
            FileReaderPtr reader = fileSystem.OpenRead(inPath, true);
            if (!reader->IsOpen())
                return Fail("cannot read", inPath);
            uint8_t extra = 0;
            // After the record, one more byte is asked for. Getting it means that the file goes
            // on, and it is refused as not being a single record.
            if (!graph.Read(*reader) || reader->Read(&extra, 1) != 0)
                return Fail("not one waypoint-graph record:", inPath);
        }
        std::printf("nodes %u links %u stamp %d\n", graph.NodeCount(), graph.LinkCount(), graph.ChangeStamp());
        // Opened only after the input was read and accepted, so a bad input file does not touch
        // the output.
        FileWriterPtr writer = fileSystem.OpenWrite(outPath);
        if (!writer->IsOpen() || !graph.Write(*writer))
            return Fail("cannot write", outPath);
        return 0;
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    // Rooted at the current folder, which is what makes the paths on the command line relative to
    // it.
    CFileSystem fileSystem(CFileSystem::GetCurrentFolder());
    CNavmesh mesh(&fileSystem);

    // The two "dump" forms with a known extension must be tested before the plain "dump" further
    // down, which treats whatever file is left as a navmesh.
    if (command == "dump" && argc == 3 && EndsWith(argv[2], ".occluder"))
        return DumpOccluder(fileSystem, argv[2]);
    if (command == "dump" && argc == 3 && EndsWith(argv[2], ".waypoints"))
        return DumpWaypoints(mesh, argv[2]);
    // The helpers get the arguments after the command, so args[0] is argv[2] and count is argc -
    // 2. Ten arguments are the program, the command, two files and six coordinates; the eleventh
    // is the radius.
    if (command == "path" && (argc == 10 || argc == 11))
        return FindPath(fileSystem, argc - 2, argv + 2);
    if (command == "generate" && argc >= 4)
        return Generate(mesh, argc - 2, argv + 2);
    // Six is the smallest complete call: program, command, OUT, one point, bottom and top.
    if (command == "occluder" && argc >= 6)
        return WriteOccluder(fileSystem, argc - 2, argv + 2);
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
        float distance = 0;
        if (!ParseNumber(argv[3], '\0', distance, nullptr))
            return Fail("the distance is not a number:", argv[3]);
        if (!mesh.Read(argv[2]))
            return Fail("cannot read", argv[2]);
        // The shrinker does its work in the constructor and changes mesh itself, so the temporary
        // can go at once and the same mesh is written below. On failure the function returns
        // before the write, and no output file is made.
        if (!PathLib::CNavmeshShrinker(mesh, distance).Succeeded())
            return Fail("the shrunk mesh would need more than 65535 vertices or triangles:", argv[2]);
        return Write(mesh, argv[4]);
    }
    if (command == "build" && argc == 4)
        return BuildFromObj(fileSystem, mesh, argv[2], argv[3]);
    if (command == "graph" && argc == 4)
        return CopyGraph(fileSystem, mesh, argv[2], argv[3]);
    // Also reached by a known command with the wrong number of arguments, because each test above
    // checks the name and argc together.
    return Usage();
}
