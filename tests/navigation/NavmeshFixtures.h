#pragma once

// Meshes and doubles shared by the navigation tests: grid meshes with holes,
// jitter and heights; a navmesh on a file system of its own in a temporary
// folder whose build warnings are recorded.

#include "core/TempFolder.h"
#include "filesystem/FileSystem.h"
#include "navigation/Navmesh.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace navtest
{
    using PathLib::CNavmesh;
    using Triangle = CNavmesh::CTriangleVertexes;

    // The mesh's answers for "no endpoint" and "nothing found", short enough
    // for the query tests' tables.
    constexpr uint32_t kNoEndpoint = CNavmesh::NO_ENDPOINT;
    constexpr float kNone = CNavmesh::kNothingFound;

    struct SMeshData
    {
        std::vector<Vec3> vertices;
        std::vector<Triangle> triangles;

        void Fill(CNavmesh& mesh) const
        {
            mesh.Create(vertices.data(), uint16_t(vertices.size()), triangles.data(), uint16_t(triangles.size()));
        }
    };

    // A grid of width x height quads of the given size from origin, each split
    // into two upward triangles along the diagonal from its low corner;
    // quads for which hole(i, j) is true are left out. Vertex (i, j) is number
    // j * (width + 1) + i, at the grid point moved by offset(i, j).
    struct SGridLayout
    {
        int width = 1;
        int height = 1;
        float size = 1.0f;
        Vec2 origin;
        std::function<bool(int, int)> hole;
        std::function<Vec3(int, int)> offset;
    };

    inline SMeshData MakeGrid(const SGridLayout& layout)
    {
        SMeshData mesh;
        for (int j = 0; j <= layout.height; ++j)
        {
            for (int i = 0; i <= layout.width; ++i)
            {
                Vec3 p(layout.origin.x + i * layout.size, layout.origin.y + j * layout.size, 0.0f);
                if (layout.offset)
                    p += layout.offset(i, j);
                mesh.vertices.push_back(p);
            }
        }
        auto at = [&](int i, int j) { return uint16_t(j * (layout.width + 1) + i); };
        for (int j = 0; j < layout.height; ++j)
        {
            for (int i = 0; i < layout.width; ++i)
            {
                if (layout.hole && layout.hole(i, j))
                    continue;
                mesh.triangles.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1)}});
                mesh.triangles.push_back({{at(i, j), at(i + 1, j + 1), at(i, j + 1)}});
            }
        }
        return mesh;
    }

    // A flat grid with jittered inner points (never enough to fold a
    // triangle) and about holeRate of its quads left out.
    inline SMeshData MakeRandomGrid(std::mt19937& random, int width, int height, float holeRate)
    {
        std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<bool> holes(size_t(width * height));
        for (size_t k = 0; k < holes.size(); ++k)
            holes[k] = unit(random) < holeRate;
        std::vector<Vec3> offsets(size_t((width + 1) * (height + 1)));
        for (Vec3& o : offsets)
            o = Vec3(jitter(random), jitter(random), 0.0f);
        SGridLayout layout;
        layout.width = width;
        layout.height = height;
        layout.hole = [&](int i, int j) { return bool(holes[size_t(j * width + i)]); };
        layout.offset = [&](int i, int j) { return offsets[size_t(j * (width + 1) + i)]; };
        return MakeGrid(layout);
    }

    // Records the build's warning boxes.
    class CRecordingWarnings : public PathLib::INavmeshWarningSink
    {
    public:
        void ShowWarning(const char* text) override { boxes.emplace_back(text); }
        std::vector<std::string> boxes;
    };

    // A navmesh on a file system rooted in a fresh temporary folder.
    struct CNavFixture
    {
        CTempFolder folder;
        CFileSystem fileSystem{folder.Path().string().c_str()};
        CRecordingWarnings warnings;
        CNavmesh mesh{&fileSystem, &warnings};
    };

    // The 2-D distance from p to segment a-b, in double precision: the
    // oracles' own arithmetic.
    inline double SegmentDistance(const Vec2& p, const Vec3& a, const Vec3& b)
    {
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double lengthSq = dx * dx + dy * dy;
        double t = lengthSq > 0.0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / lengthSq : 0.0;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const double cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
        return std::sqrt(cx * cx + cy * cy);
    }

    // Every edge of the built mesh as its two corners, with whether it is a
    // border edge.
    struct SEdge
    {
        Vec3 a;
        Vec3 b;
        bool border;
        uint16_t triangle;
    };

    inline std::vector<SEdge> Edges(const CNavmesh& mesh)
    {
        std::vector<SEdge> edges;
        for (uint16_t t = 0; t < mesh.GetTriangleCount(); ++t)
        {
            for (int j = 0; j < 3; ++j)
            {
                edges.push_back({mesh.GetVertices()[mesh.GetTriangles()[t].index[j]],
                                 mesh.GetVertices()[mesh.GetTriangles()[t].index[(j + 1) % 3]],
                                 mesh.GetNeighbours()[t].index[j] == CNavmesh::kNoTriangle, t});
            }
        }
        return edges;
    }
}
