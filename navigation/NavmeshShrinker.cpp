/*
 * Pulls a mesh's border inward in two passes over a working copy of its triangles, then hands the
 * compacted result back to the mesh. The first pass slides border edges; the second cuts the
 * corners that only touch the border. Both take new vertices from one table keyed by start vertex
 * and direction, so triangles on both sides of an edge can receive the same vertex and stay
 * joined. Sliding must finish first, because the cuts reuse its vertices and the links it records
 * between old and moved numbers. The mesh is only read until the size check has passed.
 */
#include "navigation/NavmeshShrinker.h"

#include "core/MathConstants.h"
#include "navigation/Navmesh.h"

#include <cmath>

namespace PathLib
{
    namespace
    {
        // The use count of one directed vertex pair; an edge used by one
        // triangle only is a boundary edge.
        using LineInfo = uint32_t;
        using EdgeTable = TMap<uint32_t, TMap<uint32_t, LineInfo>>;

        // Counts one direction only, so callers count a-b and b-a and a lookup may start from
        // either end. The increment relies on a new entry starting at zero.
        void CountEdge(EdgeTable& edges, uint32_t a, uint32_t b)
        {
            ++edges.Insert(a)->value.Insert(b)->value;
        }

        // A pair missing from the table counts as boundary. The table holds the original vertex
        // numbers, so it has to be asked with those and not with numbers of moved vertices.
        bool IsBoundaryEdge(const EdgeTable& edges, uint32_t a, uint32_t b)
        {
            const auto* row = edges.Find(a);
            const auto* entry = row != nullptr ? row->value.Find(b) : nullptr;
            return entry == nullptr || entry->value < 2;
        }

        // The largest count a uint16_t holds; 65536 would wrap to 0 in the casts of the final
        // Create call.
        constexpr uint32_t kMaxIndexCount = 0xFFFF;
    }

    CNavmeshShrinker::CNavmeshShrinker(CNavmesh& mesh, float distance) : m_mesh(mesh), m_distance(distance)
    {
        // Called from the body and not from an initialiser, since Shrink fills tables that are
        // declared after m_succeeded and must be constructed first.
        m_succeeded = Shrink();
    }

    // Numbering continues from the mesh's vertex count, so a new vertex never takes an original's
    // number. Shrink has to set m_nextVertex before the first call.
    uint32_t CNavmeshShrinker::CreateVertex(const Vec3& position)
    {
        const uint32_t vertex = m_nextVertex++;
        m_positions.Insert(vertex)->value = position;
        return vertex;
    }

    // Both vertices must already have an entry in m_positions. Points no more than kGeomEpsilon
    // apart give the X axis, which avoids a division by nearly zero.
    Vec3 CNavmeshShrinker::Direction(uint32_t from, uint32_t to) const
    {
        Vec3 d = m_positions.Find(to)->value - m_positions.Find(from)->value;
        const float length = d.Length();
        if (length <= kGeomEpsilon)
            return {1.0f, 0.0f, 0.0f};
        return d / length;
    }

    // Null means that no vertex was recorded for the pair. Order matters: the entry for (3, 7)
    // replaces vertex 3, the one for (7, 3) replaces vertex 7.
    const uint32_t* CNavmeshShrinker::FindOffset(uint32_t from, uint32_t toward) const
    {
        const auto* row = m_offsetVertices.Find(from);
        const auto* entry = row != nullptr ? row->value.Find(toward) : nullptr;
        return entry != nullptr ? &entry->value : nullptr;
    }

    void CNavmeshShrinker::RecordOffset(uint32_t from, uint32_t toward, uint32_t vertex)
    {
        m_offsetVertices.Insert(from)->value.Insert(toward)->value = vertex;
    }

    uint32_t CNavmeshShrinker::GetOffsetVertex(uint32_t v, uint32_t w, uint32_t e)
    {
        // Made once, by the first edge that asks; later triangles reuse it,
        // which keeps a shared edge shared.
        if (const uint32_t* known = FindOffset(v, w))
            return *known;
        const Vec3 u = Direction(v, w);
        const float c = Dot(u, Direction(v, e));
        // With angle A between V-W and V-E, a step s along V-W gains s * sin A of distance from
        // V-E, so s is m_distance / sin A. At 90 degrees that is m_distance; at 30 degrees c * c
        // is 0.75, sineSq 0.25 and the step twice m_distance.
        const float sineSq = 1.0f - c * c;
        // Collinear edges at V: no point along V->W lies off the line V-E,
        // so V stays where it is rather than moving to infinity.
        uint32_t vertex = v;
        if (sineSq > kGeomEpsilon)
            vertex = CreateVertex(m_positions.Find(v)->value + u * (m_distance / std::sqrt(sineSq)));
        // Recorded even if V stays put, so that a later request for the pair gets the same answer.
        RecordOffset(v, w, vertex);
        return vertex;
    }

    // The step is m_distance along the edge itself, whatever the angle. A vertex that a slide
    // recorded for the same pair is taken over, so the cut meets the neighbour's moved edge.
    uint32_t CNavmeshShrinker::GetCornerVertex(uint32_t v, uint32_t p)
    {
        if (const uint32_t* known = FindOffset(v, p))
            return *known;
        // The triangle across the edge may know the far end under another number, because a slide
        // moved it in one of the two. Without this search each side would make its own vertex and
        // the edge would no longer be shared.
        for (uint32_t copy : m_copies.Insert(p)->value)
        {
            if (const uint32_t* known = FindOffset(v, copy))
                return *known;
        }
        const uint32_t vertex = CreateVertex(m_positions.Find(v)->value + Direction(v, p) * m_distance);
        RecordOffset(v, p, vertex);
        return vertex;
    }

    // Linked both ways, since GetCornerVertex may be asked with either number.
    void CNavmeshShrinker::NoteCopy(uint32_t original, uint32_t moved)
    {
        if (original == moved)
            return;
        m_copies.Insert(original)->value.Insert(moved);
        m_copies.Insert(moved)->value.Insert(original);
    }

    // Edge 0 joins corners 0 and 1, edge 1 corners 1 and 2, edge 2 corners 0 and 2. If several
    // edges of a triangle are on the boundary, each call starts from the corners the previous one
    // left.
    void CNavmeshShrinker::ShrinkEdge(uint32_t triangle, int edge)
    {
        // The edge's two ends slide along the triangle's other two edges
        // toward the opposite corner.
        STriangle& t = m_triangles[triangle];
        const STriangle before = t;
        const uint32_t a = before.index[0];
        const uint32_t b = before.index[1];
        const uint32_t c = before.index[2];
        if (edge == 0)
        {
            t.index[0] = GetOffsetVertex(a, c, b);
            t.index[1] = GetOffsetVertex(b, c, a);
        }
        else if (edge == 1)
        {
            t.index[1] = GetOffsetVertex(b, a, c);
            t.index[2] = GetOffsetVertex(c, a, b);
        }
        else
        {
            t.index[0] = GetOffsetVertex(a, b, c);
            t.index[2] = GetOffsetVertex(c, b, a);
        }
        for (int k = 0; k < 3; ++k)
            NoteCopy(before.index[k], t.index[k]);
    }

    bool CNavmeshShrinker::Shrink()
    {
        const uint32_t vertexCount = m_mesh.GetVertexCount();
        const uint32_t triangleCount = m_mesh.GetTriangleCount();
        const CNavmesh::CTriangleVertexes* meshTriangles = m_mesh.GetTriangles();
        m_triangles.resize(triangleCount);
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            for (int k = 0; k < 3; ++k)
                m_triangles[t].index[k] = meshTriangles[t].index[k];
        }

        EdgeTable edges;
        for (const STriangle& t : m_triangles)
        {
            const uint32_t a = t.index[0], b = t.index[1], c = t.index[2];
            CountEdge(edges, a, b);
            CountEdge(edges, b, a);
            CountEdge(edges, a, c);
            CountEdge(edges, c, a);
            CountEdge(edges, b, c);
            CountEdge(edges, c, b);
        }
        for (const auto& row : edges)
        {
            for (const auto& entry : row.value)
            {
                if (entry.value < 2)
                {
                    m_boundaryVertices.Insert(row.key);
                    m_boundaryVertices.Insert(entry.key);
                }
            }
        }

        m_nextVertex = vertexCount;
        m_nextTriangle = triangleCount;
        const Vec3* vertices = m_mesh.GetVertices();
        for (uint32_t i = 0; i < vertexCount; ++i)
            m_positions.Insert(i)->value = vertices[i];

        // Boundary edges move; corners that touch the boundary with their tip
        // only are listed for cutting. Everything is judged on the triangle
        // as it was before it changed.
        TMap<uint32_t, std::vector<int>> cornersToCut;
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            const uint32_t a = m_triangles[t].index[0], b = m_triangles[t].index[1], c = m_triangles[t].index[2];
            const bool boundaryA = m_boundaryVertices.Contains(a);
            const bool boundaryB = m_boundaryVertices.Contains(b);
            const bool boundaryC = m_boundaryVertices.Contains(c);
            const bool edge0 = IsBoundaryEdge(edges, a, b);
            const bool edge1 = IsBoundaryEdge(edges, b, c);
            const bool edge2 = IsBoundaryEdge(edges, a, c);
            if (edge0)
                ShrinkEdge(t, 0);
            if (edge1)
                ShrinkEdge(t, 1);
            if (edge2)
                ShrinkEdge(t, 2);
            // A corner is cut only if both edges meeting in it are interior; otherwise a slide has
            // already dealt with it. With edge 0 on the boundary, corners 0 and 1 drop out and
            // only corner 2 can qualify.
            if (boundaryA && !edge0 && !edge2)
                cornersToCut.Insert(t)->value.push_back(0);
            if (boundaryB && !edge0 && !edge1)
                cornersToCut.Insert(t)->value.push_back(1);
            if (boundaryC && !edge1 && !edge2)
                cornersToCut.Insert(t)->value.push_back(2);
        }

        // A cut corner becomes two vertices on its two edges; the polygon
        // walks the corners in order and is fanned from its first vertex.
        for (const auto& entry : cornersToCut)
        {
            const uint32_t t = entry.key;
            const STriangle current = m_triangles[t];
            uint32_t cut[3][2] = {};
            bool isCut[3] = {false, false, false};
            for (int k : entry.value)
            {
                const uint32_t v = current.index[k];
                const uint32_t p = current.index[(k + 1) % 3];
                const uint32_t q = current.index[(k + 2) % 3];
                isCut[k] = true;
                // First the point toward the previous corner, then the one toward the next. The
                // polygon arrives along one edge and leaves along the other, which keeps the
                // triangle's winding.
                cut[k][0] = GetCornerVertex(v, q);
                cut[k][1] = GetCornerVertex(v, p);
            }
            std::vector<uint32_t> polygon;
            for (int k = 0; k < 3; ++k)
            {
                if (isCut[k])
                {
                    polygon.push_back(cut[k][0]);
                    polygon.push_back(cut[k][1]);
                }
                else
                {
                    polygon.push_back(current.index[k]);
                }
            }
            if (polygon.size() <= 3)
                continue;
            // A polygon of n points gives n - 2 triangles: one cut corner makes four points and
            // the triangles 0-1-2 and 0-2-3, three cut corners make six points and four triangles.
            for (size_t i = 1; i + 1 < polygon.size(); ++i)
                m_newTriangles.Insert(m_nextTriangle++)->value = {{polygon[0], polygon[i], polygon[i + 1]}};
            m_replacedTriangles.Insert(t);
        }

        // Untouched and slid triangles come first, then the fans, so a triangle's number may
        // differ from the one it had before.
        std::vector<STriangle> result;
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            if (!m_replacedTriangles.Contains(t))
                result.push_back(m_triangles[t]);
        }
        for (const auto& entry : m_newTriangles)
            result.push_back(entry.value);

        // Compaction: the used vertices keep their order and are numbered
        // from 0.
        TSet<uint32_t> used;
        for (const STriangle& t : result)
        {
            for (uint32_t v : t.index)
                used.Insert(v);
        }
        if (result.size() > kMaxIndexCount || used.Count() > kMaxIndexCount)
            return false;
        TMap<uint32_t, uint16_t> renumbered;
        std::vector<Vec3> compacted;
        // If vertices 0, 2 and 5 are used, they become 0, 1 and 2.
        for (const auto& entry : m_positions)
        {
            if (!used.Contains(entry.key))
                continue;
            renumbered.Insert(entry.key)->value = uint16_t(compacted.size());
            compacted.push_back(entry.value);
        }
        std::vector<CNavmesh::CTriangleVertexes> triangles(result.size());
        for (size_t t = 0; t < result.size(); ++t)
        {
            for (int k = 0; k < 3; ++k)
                triangles[t].index[k] = renumbered.Find(result[t].index[k])->value;
        }
        m_mesh.Create(compacted.data(), uint16_t(compacted.size()), triangles.data(), uint16_t(triangles.size()));
        return true;
    }
}
