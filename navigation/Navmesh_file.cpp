// The ".navmesh" file: little-endian and packed, no header beyond the
// version.
//   offset        size  field
//   0             4     version, i32, 1
//   4             2     vertex count V, u16
//   6             12 V  vertices, x, y, z as f32 each
//   6 + 12 V      2     triangle count T, u16
//   8 + 12 V      6 T   triangles, three u16 vertex indices (corner 0, 1, 2)
// Bytes after the last triangle are not read. Neighbours, normals, bounds
// and the bin tree are never stored: the build recomputes them.

#include "navigation/Navmesh.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"

#include <cmath>
#include <utility>

namespace PathLib
{
    static_assert(sizeof(Vec3) == 12 && sizeof(CNavmesh::CTriangleVertexes) == 6,
                  "vertex and triangle records are read and written whole");

    bool CNavmesh::Read(const String& fileName)
    {
        CFileSystem* fileSystem = FileSystem();
        if (fileSystem == nullptr)
            return false;
        FileReaderPtr reader = fileSystem->OpenRead(fileName, true);
        // A level without navigation is normal: the caller uses the default
        // square, and nothing is said.
        if (!reader->IsOpen())
            return false;

        const char* name = fileName.c_str();
        const uint32_t fileSize = reader->GetSize();
        auto tooShort = [&](uint32_t needed) {
            ReportRefusedFile("Navigation mesh", name, "the file ends early (%u bytes, %u needed)", fileSize,
                              needed);
            return false;
        };

        int32_t version = 0;
        if (reader->ReadInt32(version) != 4)
            return tooShort(4);
        if (version != kFileVersion)
        {
            ReportRefusedFile("Navigation mesh", name, "version %d, not 1", version);
            return false;
        }

        uint16_t vertexCount = 0;
        if (reader->ReadInt16(vertexCount) != 2)
            return tooShort(8);
        // Counts are checked against the file's size before anything is
        // allocated for them.
        const uint32_t vertexBytes = 12u * vertexCount;
        if (fileSize < 8 + vertexBytes)
            return tooShort(8 + vertexBytes);
        TPathArray<Vec3> vertices;
        vertices.Resize(vertexCount);
        if (reader->Read(vertices.Data(), vertexBytes) != vertexBytes)
            return tooShort(8 + vertexBytes);

        // Positions that are not a number or infinite stay in the vertex
        // array as the file has them; the triangles on them are left out
        // below, since every search and the waypoints made from the mesh
        // would carry their corners on.
        TDynArray<bool> finite;
        finite.Resize(vertexCount);
        uint32_t nonFinite = 0;
        uint32_t firstNonFinite = 0;
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const Vec3& p = vertices[v];
            finite[v] = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
            if (!finite[v] && nonFinite++ == 0)
                firstNonFinite = v;
        }

        uint16_t triangleCount = 0;
        if (reader->ReadInt16(triangleCount) != 2)
            return tooShort(8 + vertexBytes);
        const uint32_t triangleBytes = 6u * triangleCount;
        if (fileSize < 8 + vertexBytes + triangleBytes)
            return tooShort(8 + vertexBytes + triangleBytes);
        TPathArray<CTriangleVertexes> triangles;
        triangles.Resize(triangleCount);
        if (reader->Read(triangles.Data(), triangleBytes) != triangleBytes)
            return tooShort(8 + vertexBytes + triangleBytes);

        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            const uint16_t* corner = triangles[t].index;
            for (int c = 0; c < 3; ++c)
            {
                if (corner[c] >= vertexCount)
                {
                    ReportRefusedFile("Navigation mesh", name, "triangle %u names vertex %u of %u", t,
                                      unsigned(corner[c]), unsigned(vertexCount));
                    return false;
                }
            }
        }

        if (nonFinite > 0)
        {
            uint32_t kept = 0;
            for (uint32_t t = 0; t < triangleCount; ++t)
            {
                const uint16_t* corner = triangles[t].index;
                if (finite[corner[0]] && finite[corner[1]] && finite[corner[2]])
                    triangles[kept++] = triangles[t];
            }
            ReportDamagedFile("Navigation mesh", name,
                              "%u vertices are not finite positions (the first is vertex %u); %u of the %u "
                              "triangles are on them and are left out",
                              nonFinite, firstNonFinite, triangleCount - kept, unsigned(triangleCount));
            triangles.Resize(kept);
        }

        FreeMesh();
        m_vertices = std::move(vertices);
        m_triangles = std::move(triangles);
        Build();
        return true;
    }

    bool CNavmesh::Write(const String& fileName) const
    {
        CFileSystem* fileSystem = FileSystem();
        if (fileSystem == nullptr)
            return false;
        FileWriterPtr writer = fileSystem->OpenWrite(fileName);
        if (!writer->IsOpen())
            return false;
        const uint16_t vertexCount = GetVertexCount();
        const uint16_t triangleCount = GetTriangleCount();
        const uint32_t vertexBytes = 12u * vertexCount;
        const uint32_t triangleBytes = 6u * triangleCount;
        return writer->WriteInt32(kFileVersion) == 4 && writer->WriteInt16(vertexCount) == 2 &&
               (vertexBytes == 0 || writer->Write(m_vertices.Data(), vertexBytes) == vertexBytes) &&
               writer->WriteInt16(triangleCount) == 2 &&
               (triangleBytes == 0 || writer->Write(m_triangles.Data(), triangleBytes) == triangleBytes);
    }
}
