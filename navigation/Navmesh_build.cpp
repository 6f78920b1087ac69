// The build: welding, neighbour links, plane normals with the check for bad
// triangles, bounds, bin tree and visit data, in that order.

#include "navigation/Navmesh.h"

#include "app/ErrorSystem.h"
#include "core/AVLtree.h"
#include "filesystem/FileSystem.h"
#include "navigation/BinTree.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace PathLib
{
    namespace
    {
        // The exact bits of a position: equal keys mean bitwise equal
        // positions, so 0.0 and -0.0 stay apart and no two positions share a
        // key.
        struct SWeldKey
        {
            uint32_t x;
            uint32_t y;
            uint32_t z;

            explicit SWeldKey(const Vec3& p)
            {
                std::memcpy(&x, &p.x, 4);
                std::memcpy(&y, &p.y, 4);
                std::memcpy(&z, &p.z, 4);
            }
            bool operator<(const SWeldKey& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
        };

        constexpr size_t kLogLineSize = 512;
    }

    void CNavmesh::Build()
    {
        Weld();
        LinkNeighbours();
        ComputeNormalsAndCheck();
        ComputeBounds();
        m_binTree = BuildBinTree();
        ResetVisitData();
        EndBuildLog();
    }

    void CNavmesh::Weld()
    {
        // Each vertex maps to the first vertex of its position; the later ones
        // stay in the array, unreferenced.
        const uint32_t vertexCount = m_vertices.Count();
        TDynArray<uint16_t> kept;
        kept.Resize(vertexCount);
        TMap<SWeldKey, uint16_t> firstByPosition;
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            const Vec3& p = m_vertices[i];
            kept[i] = uint16_t(i);
            auto entry = firstByPosition.Insert(SWeldKey(p));
            if (!entry.existed)
                entry->value = uint16_t(i);
            else if (m_vertices[entry->value] == p)  // NaN is never welded
                kept[i] = entry->value;
        }
        for (CTriangleVertexes& triangle : m_triangles)
        {
            for (uint16_t& corner : triangle.index)
                corner = kept[corner];
        }
    }

    void CNavmesh::LinkNeighbours()
    {
        const uint32_t triangleCount = m_triangles.Count();
        m_neighbours.Clear();
        m_neighbours.Resize(triangleCount);
        for (CTriangleNeighbours& links : m_neighbours)
            links = {{kNoTriangle, kNoTriangle, kNoTriangle}};

        // An edge met again links both triangles; the map keeps the first
        // owner, so a third triangle on the edge links to it again and takes
        // over its link.
        TMap<uint32_t, uint16_t> ownerByEdge;
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            const CTriangleVertexes& triangle = m_triangles[t];
            for (int j = 0; j < 3; ++j)
            {
                const uint16_t a = triangle.index[j];
                const uint16_t b = triangle.index[(j + 1) % 3];
                auto entry = ownerByEdge.Insert(MakeEdgeKey(a, b));
                if (!entry.existed)
                {
                    entry->value = uint16_t(t);
                    continue;
                }
                const uint16_t u = entry->value;
                m_neighbours[t].index[j] = u;
                const CTriangleVertexes& other = m_triangles[u];
                for (int l = 0; l < 3; ++l)
                {
                    const uint16_t c = other.index[l];
                    const uint16_t d = other.index[(l + 1) % 3];
                    if ((c == a && d == b) || (c == b && d == a))
                    {
                        m_neighbours[u].index[l] = uint16_t(t);
                        break;
                    }
                }
            }
        }
    }

    void CNavmesh::ComputeNormalsAndCheck()
    {
        const uint32_t triangleCount = m_triangles.Count();
        m_normals.Clear();
        m_normals.Resize(triangleCount);
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            const Vec3& a = m_vertices[m_triangles[t].index[0]];
            const Vec3& b = m_vertices[m_triangles[t].index[1]];
            const Vec3& c = m_vertices[m_triangles[t].index[2]];
            Vec3 n = Cross(b - a, c - a);
            const float length = n.Length();
            if (length > kGeomEpsilon)
                n = Vec3(n.x / length, n.y / length, n.z / length);
            // Corners so far apart that the product overflows leave no plane
            // either: the triangle is degenerate, so no search takes a point
            // as lying on it.
            if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
                n = Vec3(0.0f, 0.0f, 0.0f);
            m_normals[t] = n;
            // Bad triangles stay in the mesh; both lines can come for one.
            if (std::fabs(n.z) < kFlatEpsilon)
            {
                LogBuildError("HORIZ %d; %f, %f, %f; %f, %f, %f; %f, %f, %f\n", int(t), a.x, a.y, a.z, b.x, b.y, b.z,
                              c.x, c.y, c.z);
            }
            if (n.z < 0.0f)
            {
                LogBuildError("DOWN %d; %f, %f, %f; %f, %f, %f; %f, %f, %f\n", int(t), a.x, a.y, a.z, b.x, b.y, b.z,
                              c.x, c.y, c.z);
            }
        }
    }

    void CNavmesh::ComputeBounds()
    {
        m_bounds = AABB::Empty();
        for (const Vec3& p : m_vertices)
            m_bounds.AddPoint(p);
    }

    void CNavmesh::LogBuildError(const char* format, ...)
    {
        char line[kLogLineSize];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);

        // One box for the first bad triangle of a build; the rest are
        // counted and summed up in one box when the build ends, so a broken
        // mesh cannot stall a load behind thousands of boxes. Every line goes
        // to the log.
        if (m_buildErrorCount++ == 0)
        {
            char box[kLogLineSize];
            std::snprintf(box, sizeof(box), "NAVMESH ERROR!\n%.496s", line);
            ShowBuildWarning(box);
            // Opening the log replaces the one of an earlier build.
            if (CFileSystem* fileSystem = FileSystem())
                m_buildLog = fileSystem->OpenWrite(kErrorLogName);
        }
        if (m_buildLog && m_buildLog->IsOpen())
            m_buildLog->Printf("%s", line);
    }

    void CNavmesh::ShowBuildWarning(const char* text) { ShowWarningAt(__FILE__, __LINE__, text); }

    void CNavmesh::ShowWarningAt(const char* source, int line, const char* text)
    {
        if (m_warnings != nullptr)
            m_warnings->ShowWarning(text);
        else
            ReportWarningAt(source, line, text);
    }

    void CNavmesh::EndBuildLog()
    {
        if (m_buildErrorCount > 1)
        {
            char box[kLogLineSize];
            std::snprintf(box, sizeof(box), "NAVMESH ERROR!\n... and %u more, see the log", m_buildErrorCount - 1);
            ShowBuildWarning(box);
        }
        m_buildErrorCount = 0;
        m_buildLog = FileWriterPtr();
    }
}
