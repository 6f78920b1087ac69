/*
 * Handles the mesh's lifetime, its creation from arrays, and the visit stamps that flood queries
 * share. Creation frees the old mesh, copies the arrays and runs the build. A query takes its
 * generation from BeginVisit, so old stamps stop matching without being cleared each time.
 */
#include "navigation/Navmesh.h"

#include "filesystem/FileSystem.h"
#include "navigation/BinTree.h"
#include "navigation/WaypointGraph.h"

namespace PathLib
{
    CNavmesh::CNavmesh() : CNavmesh(nullptr, nullptr) {}

    CNavmesh::CNavmesh(CFileSystem* fileSystem, INavmeshWarningSink* warnings)
        : m_fileSystem(fileSystem), m_warnings(warnings)
    {
    }

    CNavmesh::~CNavmesh()
    {
        // Graphs first: the node sets of meta connections and dynamic
        // occluders are then forgotten by them and only deleted.
        DestroyGraphs();
        m_metaConnections.ClearAll();
        m_occluders.ClearOccluders();
    }

    CFileSystem* CNavmesh::FileSystem() const
    {
        // Looked up on each call, so the global file system need not exist when the mesh is
        // constructed.
        return m_fileSystem != nullptr ? m_fileSystem : GetFileSystem();
    }

    void CNavmesh::FreeMesh()
    {
        m_vertices = {};
        m_triangles = {};
        m_neighbours = {};
        m_normals = {};
        m_binTree.reset();
        m_visitStamps = {};
    }

    void CNavmesh::Create(const Vec3* vertices, uint16_t vertexCount, const CTriangleVertexes* triangles,
                          uint16_t triangleCount)
    {
        // The old arrays go before the copy, so the arguments must not point into this mesh's own
        // arrays.
        FreeMesh();
        m_vertices.Assign(vertices, vertexCount);
        m_triangles.Assign(triangles, triangleCount);
        Build();
    }

    void CNavmesh::CreateDefault()
    {
        static constexpr Vec3 kCorners[4] = {{-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}};
        // Both triangles wind counter-clockwise seen from above and share the diagonal 0-2.
        static constexpr CTriangleVertexes kTriangles[2] = {{{0, 2, 1}}, {{0, 3, 2}}};
        Create(kCorners, 4, kTriangles, 2);
    }

    uint32_t CNavmesh::MakeEdgeKey(uint16_t a, uint16_t b)
    {
        // Both directions give one key: (7, 3) and (3, 7) yield 0x00030007.
        return a < b ? (uint32_t(a) << 16) | b : (uint32_t(b) << 16) | a;
    }

    void CNavmesh::ResetVisitData()
    {
        m_visitGeneration = 1;
        m_visitStamps.Clear();
        m_visitStamps.Resize(m_triangles.Count());
    }

    // With steps 2, generation 65533 returns 65534 and leaves 65535 for the second step; 65534
    // zeroes the stamps and returns 1.
    uint16_t CNavmesh::BeginVisit(uint16_t steps)
    {
        // A stamp left from 65536 queries ago must never read as "reached":
        // before the generation would wrap, every stamp goes back to 0.
        if (m_visitGeneration > uint16_t(0xFFFF - steps))
        {
            for (uint16_t& stamp : m_visitStamps)
                stamp = 0;
            m_visitGeneration = 0;
        }
        return ++m_visitGeneration;
    }
}
