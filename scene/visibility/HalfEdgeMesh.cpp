/*
 * Stores occluder faces as closed loops of half-edges over shared vertices, and cuts faces by
 * planes without losing track of which edges coincide. Faces are built by adding vertices, then a
 * loop's half-edges in a row, then the face itself. SplitFace classifies a face, checks room and
 * the shape of the cut, and only then changes the arrays, so a refused face leaves the mesh as it
 * was. GetFacePolygon turns a loop into a polygon and uses the twins to flag edges already handed
 * out.
 */
#include "scene/visibility/HalfEdgeMesh.h"

#include "scene/visibility/VisibilityConstants.h"

#include <cmath>

// The dummy takes index 0, so real half-edges start at 1; AddHalfEdge relies on this for the first
// face.
void CHalfEdgeMesh::Clear()
{
    m_vertices.Clear();
    m_halfEdges.Clear();
    m_faces.Clear();
    m_halfEdges.PushBack(SHalfEdge{});
}

// Sums in 32 bits, before anything is added, so the later casts to uint16_t cannot wrap.
bool CHalfEdgeMesh::HasRoomFor(uint32_t vertices, uint32_t halfEdges, uint32_t faces) const
{
    return m_vertices.Count() + vertices <= kVisIndexLimit && m_halfEdges.Count() + halfEdges <= kVisIndexLimit &&
           m_faces.Count() + faces <= kVisIndexLimit;
}

// Searches the whole list, so the cost grows with the mesh. Sharing indices matters because
// AddHalfEdge recognises a common edge by its vertex indices, not by positions.
uint16_t CHalfEdgeMesh::AddVertex(const Vec3& point)
{
    for (uint32_t i = 0; i < m_vertices.Count(); ++i)
        if (m_vertices[i] == point)
            return uint16_t(i);
    m_vertices.PushBack(point);
    return uint16_t(m_vertices.Count() - 1);
}

// Each new edge points back to first and the one before it is redirected to the new edge, so the
// loop is closed after every call. Adding 1, 2, 3 with first = 1 gives 1 to 2 to 3 to 1. A face's
// edges must therefore be added without others in between.
uint16_t CHalfEdgeMesh::AddHalfEdge(uint16_t from, uint16_t to, uint16_t first)
{
    const uint16_t n = uint16_t(m_halfEdges.Count());
    SHalfEdge edge;
    edge.next = first;
    edge.from = from;
    edge.to = to;
    m_halfEdges.PushBack(edge);
    if (first != 1)
    {
        // Searches backwards from the edge before this face. Either direction matches, so
        // neighbours need not have opposite winding; the search ends at the first match even if
        // that is paired, which leaves a third edge there without a twin.
        for (uint32_t h = uint32_t(first) - 1; h >= 1; --h)
        {
            SHalfEdge& other = m_halfEdges[h];
            if ((other.from == to && other.to == from) || (other.from == from && other.to == to))
            {
                if (other.twin == 0)
                {
                    other.twin = n;
                    m_halfEdges[n].twin = uint16_t(h);
                }
                break;
            }
        }
    }
    if (n != first)
        m_halfEdges[n - 1].next = n;
    return n;
}

void CHalfEdgeMesh::GetFacePolygon(uint16_t face, COccluderPolygon& polygon, CBitSet& visited) const
{
    polygon.Clear();
    const uint16_t first = m_faces[face];
    uint16_t h = first;
    // A loop is never longer than the half-edge array; the bound only
    // guards against a broken loop.
    for (uint32_t steps = 0; steps < m_halfEdges.Count(); ++steps)
    {
        const SHalfEdge& edge = m_halfEdges[h];
        // Edges without a twin set bit 0 below; unless it is cleared, the next such edge would
        // look already seen.
        visited.Unset(0);
        const bool seen = visited.Test(h) || visited.Test(edge.twin);
        visited.Set(h);
        visited.Set(edge.twin);
        polygon.AddVertex(m_vertices[edge.from], seen);
        h = edge.next;
        if (h == first)
            break;
    }
}

int32_t CHalfEdgeMesh::SideOf(uint16_t vertex, const Vec4& plane, float epsilon) const
{
    const float d = PlaneDistance(plane, m_vertices[vertex]);
    return d > epsilon ? 1 : (d >= -epsilon ? 0 : -1);
}

// Vertices within epsilon count for neither side, so a face touching the plane from the front
// stays front, while one lying in the plane is reported as back.
int32_t CHalfEdgeMesh::ClassifyFace(uint16_t face, const Vec4& plane, float epsilon) const
{
    bool anyFront = false, anyBehind = false;
    const uint16_t first = m_faces[face];
    uint16_t h = first;
    for (uint32_t steps = 0; steps < m_halfEdges.Count(); ++steps)
    {
        const int32_t side = SideOf(m_halfEdges[h].from, plane, epsilon);
        anyFront = anyFront || side > 0;
        anyBehind = anyBehind || side < 0;
        h = m_halfEdges[h].next;
        if (h == first)
            break;
    }
    if (!anyFront)
        return PLANE_BACK;
    return anyBehind ? PLANE_SPLIT : PLANE_FRONT;
}

// h keeps its index and becomes the first half, so links into it stay valid; the second half is
// appended. The twin receives the same vertex, which keeps the neighbouring face joined along both
// halves. The caller must have checked for room.
void CHalfEdgeMesh::SplitEdge(uint16_t h, uint16_t vertex)
{
    const uint16_t h2 = uint16_t(m_halfEdges.Count());
    SHalfEdge second;
    second.from = vertex;
    second.to = m_halfEdges[h].to;
    second.next = m_halfEdges[h].next;
    m_halfEdges.PushBack(second);
    const uint16_t a = m_halfEdges[h].from;
    m_halfEdges[h].to = vertex;
    m_halfEdges[h].next = h2;
    const uint16_t t = m_halfEdges[h].twin;
    if (t == 0)
        return;
    // Has to be read before the twin's end is moved to the new vertex.
    const bool opposite = m_halfEdges[t].to == a;
    const uint16_t t2 = uint16_t(m_halfEdges.Count());
    SHalfEdge twinSecond;
    twinSecond.from = vertex;
    twinSecond.to = m_halfEdges[t].to;
    twinSecond.next = m_halfEdges[t].next;
    m_halfEdges.PushBack(twinSecond);
    m_halfEdges[t].to = vertex;
    m_halfEdges[t].next = t2;
    if (opposite)
    {
        // h = A..V lies against t2 = V..A, h2 = V..B against t = B..V.
        m_halfEdges[h].twin = t2;
        m_halfEdges[t2].twin = h;
        m_halfEdges[h2].twin = t;
        m_halfEdges[t].twin = h2;
    }
    else
    {
        // Twins running the same way keep their first halves paired, so just the second halves
        // need linking.
        m_halfEdges[h2].twin = t2;
        m_halfEdges[t2].twin = h2;
    }
}

// The ends have distances of opposite sign, so the divisor is not zero. With 3 and -1 the point
// lies 3 / 4 of the way from the start.
Vec3 CHalfEdgeMesh::CutPoint(uint16_t h, const Vec4& plane) const
{
    const Vec3& p = m_vertices[m_halfEdges[h].from];
    const Vec3& q = m_vertices[m_halfEdges[h].to];
    const float dp = PlaneDistance(plane, p);
    const float dq = PlaneDistance(plane, q);
    return p + (q - p) * (dp / (dp - dq));
}

// Signs +, +, -, - round a loop give one of each count and pass. With +, 0, +, - the front run
// ends twice, so the face is refused.
bool CHalfEdgeMesh::CutIsClean(uint16_t face, const Vec4& plane, float epsilon) const
{
    // The edges where the front run and the back run end and start: the
    // four the split joins, each found exactly once when the runs are single
    // and no vertex on the plane lies inside one.
    uint32_t frontEnds = 0, frontStarts = 0, backEnds = 0, backStarts = 0;
    bool offPlane = false;
    const uint16_t first = m_faces[face];
    uint16_t h = first;
    for (uint32_t steps = 0; steps < m_halfEdges.Count(); ++steps)
    {
        const int32_t s = SideOf(m_halfEdges[h].from, plane, epsilon);
        const int32_t t = SideOf(m_halfEdges[h].to, plane, epsilon);
        frontEnds += s > 0 && t <= 0;
        frontStarts += s <= 0 && t > 0;
        backEnds += s < 0 && t >= 0;
        backStarts += s >= 0 && t < 0;
        // Written as a negated comparison so that a cut point that is not a number also counts as
        // off the plane.
        if (s * t < 0 && !(std::fabs(PlaneDistance(plane, CutPoint(h, plane))) <= epsilon))
            offPlane = true;
        h = m_halfEdges[h].next;
        if (h == first)
            break;
    }
    return frontEnds == 1 && frontStarts == 1 && backEnds == 1 && backStarts == 1 && !offPlane;
}

// Walks the loop once to find where the front and back runs start and end, cutting the edges that
// cross, then closes both runs with a new pair of twins. Only the output for a side that has a
// piece is written; a refusal for lack of room writes neither.
int32_t CHalfEdgeMesh::SplitFace(uint16_t face, const Vec4& plane, float epsilon, uint16_t& front, uint16_t& back)
{
    const int32_t classification = ClassifyFace(face, plane, epsilon);
    if (classification == PLANE_BACK)
    {
        back = face;
        return PLANE_BACK;
    }
    if (classification == PLANE_FRONT)
    {
        front = face;
        return PLANE_FRONT;
    }
    // Two edge splits (with their twins), the closing pair, one new face.
    if (!HasRoomFor(2, 6, 1))
        return 0;
    // A loop with more runs, or a cut point off the plane, would leave a
    // piece on both sides (when the point rounds onto a vertex, the very
    // piece that was cut): cutting it again would never end.
    if (!CutIsClean(face, plane, epsilon))
    {
        back = face;
        return PLANE_BACK;
    }
    uint16_t lastFront = 0, firstFront = 0, lastBack = 0, firstBack = 0;
    const uint16_t first = m_faces[face];
    uint16_t h = first;
    for (uint32_t steps = 0; steps < m_halfEdges.Count(); ++steps)
    {
        const uint16_t fromVertex = m_halfEdges[h].from;
        const uint16_t toVertex = m_halfEdges[h].to;
        const int32_t s = SideOf(fromVertex, plane, epsilon);
        const int32_t t = SideOf(toVertex, plane, epsilon);
        uint16_t next = m_halfEdges[h].next;
        if (s * t < 0)
        {
            // Both halves are settled here, so the walk goes on after h2. first stays a valid end
            // mark because SplitEdge keeps the index of the edge it cuts.
            SplitEdge(h, AddVertex(CutPoint(h, plane)));
            const uint16_t h2 = m_halfEdges[h].next;
            if (s < 0)
            {
                lastBack = h;
                firstFront = h2;
            }
            else
            {
                lastFront = h;
                firstBack = h2;
            }
            next = m_halfEdges[h2].next;
        }
        else if (s > 0 && t == 0)
            lastFront = h;
        else if (s < 0 && t == 0)
            lastBack = h;
        else if (s == 0 && t > 0)
            firstFront = h;
        else if (s == 0 && t < 0)
            firstBack = h;
        h = next;
        if (h == first)
            break;
    }
    const uint16_t exitPoint = m_halfEdges[lastFront].to;
    const uint16_t entryPoint = m_halfEdges[firstFront].from;
    // For a square of half-edges 1 to 4 without twins, cut across 2 and 4, the new halves are 5
    // and 6, and this pair is 7 and 8. The front loop becomes 7, 6, 1, 2 and the back loop 8, 5,
    // 3, 4.
    const uint16_t frontEdge = uint16_t(m_halfEdges.Count());
    const uint16_t backEdge = uint16_t(frontEdge + 1);
    m_halfEdges.PushBack(SHalfEdge{firstFront, backEdge, exitPoint, entryPoint});
    m_halfEdges.PushBack(SHalfEdge{firstBack, frontEdge, entryPoint, exitPoint});
    m_halfEdges[lastFront].next = frontEdge;
    m_halfEdges[lastBack].next = backEdge;
    // The old first half-edge may now belong to the back piece, so the face restarts at an edge
    // sure to be in front.
    m_faces[face] = frontEdge;
    front = face;
    back = uint16_t(m_faces.Count());
    m_faces.PushBack(backEdge);
    return PLANE_SPLIT;
}
