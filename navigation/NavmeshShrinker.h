#pragma once

// Offline shrinking of a navigation mesh: the outer boundary moves inward by
// a fixed distance. Boundary edges (used by one triangle) slide parallel to
// themselves along the triangle's other two edges; a triangle that touches
// the boundary with a corner only gets that corner cut off (it becomes a fan
// of three to five triangles); vertices no triangle uses are dropped; the
// mesh is then rebuilt (welding, neighbours, planes, bin tree).
//
// Serves navtool and the tests; nothing in the game calls it. The result is
// not checked: a distance larger than a triangle's height folds triangles,
// which the build reports like any bad triangle. One thread at a time.

#include "core/AVLtree.h"
#include "core/Vec3.h"

#include <cstdint>
#include <vector>

namespace PathLib
{
    class CNavmesh;

    class CNavmeshShrinker
    {
    public:
        // Shrinks the mesh (which must be built, or at least hold its
        // vertices and triangles) by distance at once. When the result would
        // need more than 65535 vertices or triangles the mesh is left as it
        // was and Succeeded() answers false.
        CNavmeshShrinker(CNavmesh& mesh, float distance);

        bool Succeeded() const { return m_succeeded; }

    private:
        struct STriangle
        {
            uint32_t index[3];
        };

        bool Shrink();
        uint32_t CreateVertex(const Vec3& position);
        Vec3 Direction(uint32_t from, uint32_t to) const;
        const uint32_t* FindOffset(uint32_t from, uint32_t toward) const;
        void RecordOffset(uint32_t from, uint32_t toward, uint32_t vertex);
        // V's replacement when V slides toward W, away from the edge V-E.
        uint32_t GetOffsetVertex(uint32_t v, uint32_t w, uint32_t e);
        // The point that cuts corner V on its edge toward P.
        uint32_t GetCornerVertex(uint32_t v, uint32_t p);
        void ShrinkEdge(uint32_t triangle, int edge);
        void NoteCopy(uint32_t original, uint32_t moved);

        CNavmesh& m_mesh;
        float m_distance;
        bool m_succeeded = false;

        // Vertex and triangle numbers run past 16 bits while the shrinker
        // works; only the compacted result must fit.
        uint32_t m_nextVertex = 0;
        TMap<uint32_t, Vec3> m_positions;
        TMap<uint32_t, TMap<uint32_t, uint32_t>> m_offsetVertices;
        uint32_t m_nextTriangle = 0;
        TMap<uint32_t, STriangle> m_newTriangles;
        TSet<uint32_t> m_replacedTriangles;
        TMap<uint32_t, TSet<uint32_t>> m_copies;
        TSet<uint32_t> m_boundaryVertices;
        // The mesh's triangles as the shrinker changes them.
        std::vector<STriangle> m_triangles;
    };
}
