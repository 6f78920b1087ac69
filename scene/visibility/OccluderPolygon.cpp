/*
 * Builds small convex polygons vertex by vertex, derives their plane and cuts them in two by
 * another plane. The edge bits travel with the vertices, so Split can mark the edges it creates
 * while the old ones keep their flags.
 */
#include "scene/visibility/OccluderPolygon.h"

#include "scene/visibility/VisibilityConstants.h"

#include <cmath>

void COccluderPolygon::AddVertex(const Vec3& point, bool flag)
{
    if (m_count >= kMaxVertices)
        return;
    m_vertices[m_count] = point;
    const uint16_t bit = uint16_t(1u << m_count);
    // The bit is also cleared explicitly because Clear leaves old bits behind.
    m_edgeBits = flag ? uint16_t(m_edgeBits | bit) : uint16_t(m_edgeBits & ~bit);
    ++m_count;
}

bool COccluderPolygon::IsFinite() const
{
    for (uint32_t i = 0; i < m_count; ++i)
        if (!std::isfinite(m_vertices[i].x) || !std::isfinite(m_vertices[i].y) || !std::isfinite(m_vertices[i].z))
            return false;
    return true;
}

bool COccluderPolygon::ComputePlane(Vec4& plane) const
{
    if (m_count < 3)
        return false;
    const Vec3& p0 = m_vertices[0];
    // Later vertices are tried so that a collinear start does not matter: (0,0,0), (1,0,0),
    // (2,0,0), (0,1,0) fails at i = 2 and gives the normal (0, 0, 1) at i = 3.
    for (uint32_t i = 2; i < m_count; ++i)
    {
        Vec3 n = Cross(m_vertices[1] - p0, m_vertices[i] - p0);
        const float length = n.Length();
        if (length > kOccluderPlaneMinLength)
        {
            n = n / length;
            plane = Vec4(n, -Dot(n, p0));
            return true;
        }
    }
    return false;
}

int32_t COccluderPolygon::Split(const Vec4& plane, float epsilon, COccluderPolygon& front,
                                COccluderPolygon& back) const
{
    // The outputs must not be this polygon itself, as emptying them would erase the input.
    front.Clear();
    back.Clear();
    if (m_count == 0)
    {
        back = *this;
        return PLANE_BACK;
    }
    float distance[kMaxVertices];
    int32_t side[kMaxVertices]; // 1 front, 0 on, -1 behind
    bool anyFront = false, anyBehind = false;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        distance[i] = PlaneDistance(plane, m_vertices[i]);
        side[i] = distance[i] > epsilon ? 1 : (distance[i] >= -epsilon ? 0 : -1);
        anyFront = anyFront || side[i] > 0;
        anyBehind = anyBehind || side[i] < 0;
    }
    if (!anyFront)
    {
        back = *this;
        return PLANE_BACK;
    }
    if (!anyBehind)
    {
        front = *this;
        return PLANE_FRONT;
    }
    for (uint32_t i = 0; i < m_count; ++i)
    {
        const uint32_t j = i + 1 < m_count ? i + 1 : 0;
        const Vec3& p = m_vertices[i];
        const bool bit = IsEdgeFlagged(i);
        const int32_t s = side[i];
        const int32_t next = side[j];
        if (s > 0)
            front.AddVertex(p, bit);
        else if (s < 0)
            back.AddVertex(p, bit);
        else if (next > 0)
        {
            // A vertex on the plane goes to both outputs. Here the outline moves on to the front,
            // so the back's next edge runs along the cut and is flagged.
            front.AddVertex(p, bit);
            back.AddVertex(p, true);
        }
        else
        {
            front.AddVertex(p, next < 0 ? true : bit);
            back.AddVertex(p, bit);
        }
        if (s * next < 0)
        {
            // Distances 3 and -1 give 3 / (3 + 1) = 0.75 of the way. Signs are strictly opposite
            // here, so the divisor is not zero.
            const Vec3 x = p + (m_vertices[j] - p) * (distance[i] / (distance[i] - distance[j]));
            const bool entering = s < 0;
            front.AddVertex(x, entering ? bit : true);
            back.AddVertex(x, entering ? true : bit);
        }
    }
    return PLANE_SPLIT;
}
