// The tests the navigation asks above the mesh: the mesh's own answer
// combined with the occluders', and the search for a safe standing point.

#include "navigation/Navmesh.h"

#include "navigation/BinTree.h"

#include <cmath>

namespace PathLib
{
    namespace
    {
        // The low eight bits are dropped and the rest becomes the mask for the occluder calls:
        // flags of 0x0500 give mask 5.
        uint32_t GridMask(uint32_t flags) { return flags >> 8; }
        bool UsesOccluders(uint32_t flags) { return (flags & CNavmesh::IGNORE_OCCLUDERS) == 0; }

        // Where FindSafeLocation pushes a point: this far beyond the
        // clearance it needs.
        constexpr float kClearanceMargin = 0.01f;
        // Five tests of a position, with at most four pushes between them.
        constexpr int kSafeLocationTries = 5;
    }

    // A radius of exactly zero takes the thin line tests, any other value the swept ones. The
    // occluders are asked only after the mesh has let the line pass.
    bool CNavmesh::TestLine(const Vec3& start, const Vec3& end, float radius, uint32_t flags)
    {
        if (radius == 0.0f)
        {
            return TestMeshLine(start, end, flags) &&
                   (!UsesOccluders(flags) || m_occluders.TestSegment(start, end, GridMask(flags)));
        }
        return TestMeshLineSwept(start, end, radius, flags) &&
               (!UsesOccluders(flags) || m_occluders.TestSweptSegment(start, end, radius, GridMask(flags)));
    }

    bool CNavmesh::TestPoint(const Vec3& point, float radius, uint32_t flags)
    {
        return TestMeshLocation(point, radius) &&
               (!UsesOccluders(flags) || m_occluders.TestCircle(point, radius, GridMask(flags)));
    }

    // Asks only for a triangle below the point and takes no clearance into account, unlike
    // TestPoint, which tests a disc of the given radius.
    bool CNavmesh::TestPointOnMesh(const Vec3& point, uint32_t flags)
    {
        return FindTriangleBelow(point) != kNoTriangle &&
               (!UsesOccluders(flags) || m_occluders.TestPoint(point, GridMask(flags)));
    }

    // The smaller distance wins and a tie goes to the mesh. This needs the value for nothing found
    // to be greater than any real distance. The occluders are selected by the grid mask alone
    // here; IGNORE_OCCLUDERS is not read.
    float CNavmesh::FindNearestPoint(const Vec3& point, float radius, Vec3& out, uint32_t flags)
    {
        const float onMesh = GetNearestBorder(point, radius, out);
        // Kept apart from out, which already holds the mesh's point and must survive if the mesh
        // is nearer.
        Vec3 onOccluder;
        const float occluder = m_occluders.FindNearestPoint(point, radius, onOccluder, GridMask(flags));
        if (occluder < onMesh)
        {
            out = onOccluder;
            return occluder;
        }
        return onMesh;
    }

    float CNavmesh::FindNearestPointDirected(const Vec2& direction, const Vec3& point, float radius, Vec3& out,
                                             uint32_t flags)
    {
        // Merged as in FindNearestPoint, with both searches given the same direction.
        const float onMesh = GetNearestBorderAhead(direction, point, radius, out);
        Vec3 onOccluder;
        const float occluder =
            m_occluders.FindNearestPointInDirection(direction, point, radius, onOccluder, GridMask(flags));
        if (occluder < onMesh)
        {
            out = onOccluder;
            return occluder;
        }
        return onMesh;
    }

    float CNavmesh::FindNearestToSegment(const Vec3& start, const Vec3& end, float radius, Vec3& outOnObstacle,
                                         Vec3& outOnSegment, uint32_t flags)
    {
        // The mesh call takes the segment point before the obstacle point, the reverse of this
        // method's own parameters.
        const float onMesh = GetSegmentBorderDistance(start, end, radius, outOnSegment, outOnObstacle);
        Vec3 segmentPoint, occluderPoint;
        const float occluder =
            m_occluders.FindNearestToSegment(start, end, radius, segmentPoint, occluderPoint, GridMask(flags));
        if (occluder < onMesh)
        {
            // Both points are replaced together, so they belong to the same obstacle as the
            // returned distance.
            outOnObstacle = occluderPoint;
            outOnSegment = segmentPoint;
            return occluder;
        }
        return onMesh;
    }

    // Position changes only on success; FindSafeLocation relies on that when it goes on to look
    // below the same point.
    bool CNavmesh::MoveOntoNavmesh(Vec3& position, float radius, float searchDistance)
    {
        Vec3 edgePoint;
        const float distance = GetNearestEdgePoint(position, searchDistance, edgePoint);
        if (distance == kNothingFound)
            return false;
        // The direction is taken in the XY plane only. If the edge point has the same x and y, it
        // stays zero and both candidates below equal the position.
        Vec2 toward(edgePoint.x - position.x, edgePoint.y - position.y);
        const float length = toward.Length();
        if (length > 0.0f)
            toward = toward / length;
        // Past the edge by the clearance, else just over it.
        for (float step : {distance + radius + kClearanceMargin, distance + 0.1f})
        {
            // With distance 2 and radius 0.5 the steps are 2.51 and then 2.1. The old z is kept
            // for the search, and the triangle found supplies the final height.
            const Vec3 candidate(position.x + toward.x * step, position.y + toward.y * step, position.z);
            const uint16_t triangle = FindTriangleBelow(candidate);
            if (triangle != kNoTriangle)
            {
                position = Vec3(candidate.x, candidate.y, GetTriangleHeight(triangle, {candidate.x, candidate.y}));
                return true;
            }
        }
        return false;
    }

    // Gets the point onto the mesh, then out of an occluder, then pushes it away from whatever is
    // too near until its disc fits. Out is written only on success.
    bool CNavmesh::FindSafeLocation(const Vec3& point, float radius, float searchDistance, Vec3& out, uint32_t flags)
    {
        const uint32_t mask = GridMask(flags);
        Vec3 position = point;

        // On the mesh: snapped to a triangle within a unit, else moved onto
        // it, else dropped onto the highest triangle below.
        float height = 0.0f;
        if (GetHeight(position, height))
        {
            position.z = height;
        }
        else if (!MoveOntoNavmesh(position, radius, searchDistance))
        {
            const uint16_t below = FindTriangleBelow(position);
            if (below == kNoTriangle)
                return false;
            position.z = GetTriangleHeight(below, {position.x, position.y});
        }

        // Out of the occluder it stands in.
        if (!m_occluders.TestCircle(position, 0.0f, mask))
        {
            // Tested with radius zero, so this step is for a position that is itself inside an
            // occluder; one merely too close is left to the loop below.
            Vec3 exit = position;
            if (!m_occluders.FindExitPoint(position, radius, exit, mask))
                return false;
            position = exit;
        }

        // A push away from one obstacle can bring the position too near another, so each new
        // position is tested afresh. In a gap narrower than the disc the pushes would never end
        // without the limit on attempts.
        for (int attempt = 1;; ++attempt)
        {
            if (TestMeshLocation(position, radius) &&
                (!UsesOccluders(flags) || m_occluders.TestCircle(position, radius, mask)))
            {
                out = position;
                return true;
            }
            Vec3 obstacle;
            // The nearer of border and occluder decides the push, so one attempt moves away from
            // one obstacle only.
            float distance = GetNearestBorder(position, radius, obstacle);
            Vec3 onOccluder;
            const float occluder = m_occluders.FindNearestPoint(position, radius, onOccluder, mask);
            if (occluder < distance)
            {
                distance = occluder;
                obstacle = onOccluder;
            }
            // Standing on an obstacle gives no direction to move in; a disc
            // that fails with nothing within its radius (rounding at the
            // limit) has none either.
            if (distance == 0.0f || distance == kNothingFound || attempt == kSafeLocationTries)
                return false;
            // Scales the offset from the obstacle so that its length becomes radius plus margin.
            // With radius 0.5 and distance 0.2, f is 0.31 / 0.2 = 1.55; the position moves 0.31
            // further and ends 0.51 away, if both are at the same height. The z value stays as it
            // is.
            const float f = (radius + kClearanceMargin - distance) / distance;
            position.x += (position.x - obstacle.x) * f;
            position.y += (position.y - obstacle.y) * f;
        }
    }
}
