// Waypoint generation from the navmesh: one node per triangle, links across
// the edges, nodes moved to where the agent fits, long links cut, narrow
// links widened through detours.
//
// Capacities are reserved once from the triangle count, and the node array
// never grows here, so node pointers held during a step stay valid. Links
// may grow (AddLink), which moves them: the steps hold link ids, not
// pointers, across additions.

#include "core/MathConstants.h"
#include "navigation/Navmesh.h"
#include "navigation/WaypointGraph.h"

#include <cmath>

namespace PathLib
{
    namespace
    {
        constexpr float kThird = 0.33333334f;
        // Sizes the reservation made before anything is added: 100 triangles with no extras give
        // room for 400 nodes and 1200 links. Each triangle uses one node for its centre; the rest
        // is for the nodes that cutting and detours add.
        constexpr uint32_t kNodesPerTriangle = 4;
        constexpr uint32_t kLinksPerTriangle = 12;
        constexpr uint32_t kMaxPushes = 12;
        constexpr uint32_t kProbeSteps = 4;
        constexpr float kProbeDiagonal = 1.4142135f;
        // The probing offsets, in probing order; the diagonal ones are 2
        // long, not 1.
        constexpr Vec3 kProbeOffsets[] = {{1, 0, 0},
                                          {0, 1, 0},
                                          {-1, 0, 0},
                                          {0, -1, 0},
                                          {kProbeDiagonal, kProbeDiagonal, 0},
                                          {kProbeDiagonal, -kProbeDiagonal, 0},
                                          {-kProbeDiagonal, kProbeDiagonal, 0},
                                          {-kProbeDiagonal, -kProbeDiagonal, 0}};
        constexpr uint32_t kProbeCount = sizeof kProbeOffsets / sizeof kProbeOffsets[0];
        static_assert(kProbeCount == 8, "eight probing directions");

        // Leaves height out, so a limit tested with it bounds the ground distance alone.
        // SplitLongLinks measures links in three dimensions instead.
        float DistanceSqXY(const Vec3& a, const Vec3& b)
        {
            const float dx = b.x - a.x, dy = b.y - a.y;
            return dx * dx + dy * dy;
        }

        // xy moved by u scaled, where u is from - to normalised when long.
        Vec2 AwayFrom(const Vec3& from, const Vec3& obstacle, float distance)
        {
            Vec2 u(from.x - obstacle.x, from.y - obstacle.y);
            const float length = u.Length();
            // With the two points almost on top of each other there is no usable direction: u
            // stays a tiny vector and the result hardly leaves the starting place.
            if (length > kGeomEpsilon)
                u = u / length;
            return Vec2(from.x, from.y) + u * distance;
        }
    }

    // Walks the navmesh from start towards target and takes the height of the triangle where the
    // walk ends. On false no height was set, so callers give the point up.
    bool CWaypointGraph::WalkHeight(const Vec3& start, Vec3& target) const
    {
        const uint16_t triangle = m_navmesh->WalkToTriangle(target, start);
        if (triangle == CNavmesh::kNoTriangle)
            return false;
        target.z = m_navmesh->GetTriangleHeight(triangle, {target.x, target.y});
        return true;
    }

    // The order of the passes matters: links need the centre nodes, fitting needs the links (a
    // node may only move where its links stay clear), and the tree is built once the nodes have
    // been moved. Without a navmesh the graph is left cleared, and that counts as success.
    bool CWaypointGraph::BuildFromNavmesh(const SWaypointBuildParams& params)
    {
        Clear();
        if (m_navmesh == nullptr)
            return true;
        const uint32_t triangles = m_navmesh->GetTriangleCount();
        ReserveNodes(params.extraNodes + kNodesPerTriangle * triangles);
        ReserveLinks(params.extraLinks + kLinksPerTriangle * triangles);
        const Vec3* vertices = m_navmesh->GetVertices();
        const CNavmesh::CTriangleVertexes* corners = m_navmesh->GetTriangles();
        for (uint32_t i = 0; i < triangles; ++i)
        {
            const Vec3& a = vertices[corners[i].index[0]];
            const Vec3& b = vertices[corners[i].index[1]];
            const Vec3& c = vertices[corners[i].index[2]];
            AddStaticNode(((a + b) + c) * kThird, 0);
        }
        const CNavmesh::CTriangleNeighbours* neighbours = m_navmesh->GetNeighbours();
        // Node c stands for triangle c, because the nodes were added in triangle order to a
        // cleared graph. The second bound covers an array that took fewer nodes than there are
        // triangles. Requiring d below c visits a shared edge from its higher triangle only, so
        // two neighbours get one link, not two.
        for (uint32_t c = 0; c < triangles && c < m_nodes.Count(); ++c)
        {
            for (uint16_t d : neighbours[c].index)
            {
                // A missing neighbour (0xFFFF) is never below c.
                if (d >= c)
                    continue;
                // Tested with no width: a link too narrow for the agent is still made, with no
                // flags, and RefineLinks may widen it later.
                if (m_navmesh->TestLine(m_nodes[c].position, m_nodes[d].position, 0.0f, LayerFlag()))
                    AddLink(&m_nodes[c], &m_nodes[d], 0);
            }
        }
        FitNodes();
        RebuildTree();
        SplitLongLinks();
        ++m_changeStamp;
        return true;
    }

    // Only answers whether the move is possible and leaves the node where it is. The straight way
    // to target must be clear, and so must the line from target to the far end of each link.
    // origin replaces the node's own position as the start, which MergeNodes uses to test members
    // from where they first stood.
    bool CWaypointGraph::CanMoveNodeTo(CPathNode* node, const Vec3& target, const Vec3* origin)
    {
        const Vec3 from = origin != nullptr ? *origin : node->position;
        if (DistanceSqXY(from, target) > kMaxLinkLength * kMaxLinkLength)
            return false;
        const uint32_t flags = LayerFlag();
        // Wide nodes and links are tested at the agent's radius and the others as bare lines, so a
        // move can't make a wide link narrow, while a narrow one need only stay unblocked.
        const float nodeRadius = (node->flags & GraphFlags::WIDE) ? m_agentRadius : 0.0f;
        if (!m_navmesh->TestLine(from, target, nodeRadius, flags))
            return false;
        for (const CPathLink* link : node->links)
        {
            const float radius = (link->flags & GraphFlags::WIDE) ? m_agentRadius : 0.0f;
            if (!m_navmesh->TestLine(link->Other(node)->position, target, radius, flags))
                return false;
        }
        return true;
    }

    // Tries two ways to give a node room for the agent: a chain of pushes away from the nearest
    // obstacle, then fixed probes around the origin. The node moves only once a fitting place is
    // found, so a failed attempt leaves it at its triangle's centre.
    void CWaypointGraph::FitNodes()
    {
        const uint32_t flags = LayerFlag();
        for (CPathNode& node : m_nodes)
        {
            const Vec3 origin = node.position;
            if (m_navmesh->TestPoint(origin, m_agentRadius, flags))
            {
                node.flags |= GraphFlags::WIDE;
                continue;
            }

            // Pushing away from the nearest obstacle.
            bool placed = false;
            Vec3 p = origin;
            // Repeated because a push away from one wall can bring the point too close to another,
            // as in a corner.
            for (uint32_t push = 0; push < kMaxPushes; ++push)
            {
                Vec3 obstacle;
                const float d = m_navmesh->FindNearestPoint(p, m_agentRadius, obstacle, 0);
                // The point failed the test, yet no obstacle lies within the radius, so there is
                // nothing to push away from.
                if (d > m_agentRadius)
                    break;
                // Moves by the missing clearance plus a small margin: with radius 0.4 and an
                // obstacle at 0.1, the push is 0.35 and ends 0.45 from that obstacle.
                const Vec2 xy = AwayFrom(p, obstacle, m_agentRadius - d + 0.05f);
                Vec3 t(xy.x, xy.y, p.z);
                // The move is checked from origin, not from p: the node will go there in one step,
                // and the length limit then holds for the whole chain of pushes.
                if (!WalkHeight(p, t) || !CanMoveNodeTo(&node, t, &origin))
                    break;
                if (m_navmesh->TestPoint(t, m_agentRadius, flags))
                {
                    MoveNode(&node, t);
                    placed = true;
                    break;
                }
                p = t;
            }
            if (placed)
                continue;

            // Probing around the starting place.
            bool open[kProbeCount];
            for (bool& o : open)
                o = true;
            // Distance is the outer loop, so all open directions are tried close by before any is
            // tried farther out, and the node moves little.
            for (uint32_t k = 0; k < kProbeSteps && !placed; ++k)
            {
                // With radius 0.4 the first step is about 0.14: straight probes land that far
                // away, and diagonal ones, twice as long, about 0.28. The fourth step reaches
                // about 0.57 and 1.13.
                const float l = float(k + 1) * 0.25f * m_agentRadius * kProbeDiagonal;
                for (uint32_t o = 0; o < kProbeCount && !placed; ++o)
                {
                    if (!open[o])
                        continue;
                    const Vec3 u = origin + kProbeOffsets[o] * l;
                    if (DistanceSqXY(origin, u) > kMaxLinkLength * kMaxLinkLength ||
                        !CanMoveNodeTo(&node, u, &origin))
                    {
                        // A longer step this way would cross the same blocked stretch, so the
                        // direction is closed. A place that is reachable but too tight keeps it
                        // open, since there may be room farther on.
                        open[o] = false;
                        continue;
                    }
                    if (!m_navmesh->TestPoint(u, m_agentRadius, flags))
                        continue;
                    MoveNode(&node, u);
                    placed = true;
                }
            }
        }
    }

    // Cuts links over the length limit into chains of shorter ones and refreshes each node's wide
    // mark from its present position. Nodes added here lie past the starting count and are not
    // visited.
    void CWaypointGraph::SplitLongLinks()
    {
        const uint32_t flags = LayerFlag();
        const uint32_t present = m_nodes.Count();
        TGraphArray<uint32_t> ids;
        for (uint32_t i = 0; i < present; ++i)
        {
            CPathNode* n = &m_nodes[i];
            uint32_t fit = n->flags & ~GraphFlags::WIDE;
            if (m_navmesh->TestPoint(n->position, m_agentRadius, flags))
                fit |= GraphFlags::WIDE;
            // The ids are copied first because adding and relinking change the node's link list
            // during the loop.
            ids.Clear();
            for (const CPathLink* link : n->links)
                ids.PushBack(link->id);
            for (uint32_t id : ids)
            {
                CPathLink* link = FindLink(id);
                if (link == nullptr || link->a == nullptr || link->b == nullptr)
                    continue;
                CPathNode* a = link->a;
                CPathNode* b = link->b;
                const uint32_t linkFlags = link->flags;
                const float lengthSq = (b->position - a->position).LengthSq();
                if (lengthSq <= kMaxLinkLength * kMaxLinkLength)
                    continue;
                // Pieces are at most 10 long: a link of 25 gives ceil(2.5) = 3 pieces, with new
                // nodes at one third and two thirds.
                const uint32_t pieces = uint32_t(std::ceil(std::sqrt(lengthSq) * 0.1f));
                CPathNode* s = a;
                for (uint32_t e = 1; e < pieces; ++e)
                {
                    const float f = (1.0f / float(pieces)) * float(e);
                    // x and y lie on the straight line from a to b, while the height starts from
                    // the previous node and is then walked, so the chain follows the ground.
                    Vec3 point(a->position.x + f * (b->position.x - a->position.x),
                               a->position.y + f * (b->position.y - a->position.y), s->position.z);
                    // If the walk fails or no node can be added, the chain ends early and the rest
                    // stays one link from s to b.
                    if (!WalkHeight(s->position, point))
                        break;
                    CPathNode* m = AddNode(point, linkFlags);
                    if (m == nullptr)
                        break;
                    AddLink(m, s, linkFlags);
                    s = m;
                }
                // The original link becomes the last piece and keeps its id. It is looked up again
                // because AddLink may have moved it.
                RelinkLink(FindLink(id), s, b, linkFlags);
            }
            // Written last, so this value stands whatever the calls above did to the node's marks.
            n->flags = fit;
        }
    }

    // On success points holds only the places between from and to, in walking order; none means
    // the straight line is clear. On failure it may hold part of a route, which the caller must
    // drop.
    bool CWaypointGraph::FindClearRoute(const Vec3& from, const Vec3& to, TGraphArray<Vec3>& points)
    {
        return FindClearRouteFrom(from, to, points, 0);
    }

    // Finds the obstacle nearest to the segment, sets a point t beside it with enough room, then
    // solves from–t and t–to the same way. Appending t between the two calls keeps the points in
    // order.
    bool CWaypointGraph::FindClearRouteFrom(const Vec3& from, const Vec3& to, TGraphArray<Vec3>& points,
                                            uint32_t depth)
    {
        Vec3 onSegment, obstacle;
        const float d = m_navmesh->FindNearestToSegment(from, to, m_agentRadius, obstacle, onSegment, 0);
        if (d == CNavmesh::kNothingFound)
            return true;
        // Each level of a successful chain adds a point of its own, so a
        // chain deeper than the point limit fails at its last append anyway:
        // failing here keeps the recursion bounded.
        if (d < kGeomEpsilon || depth >= kMaxRoutePoints)
            return false;
        float height = 0.0f;
        if (m_navmesh->GetHeight(onSegment, height))
            onSegment.z = height;
        else if (!WalkHeight(from, onSegment))
            return false;
        // With radius 0.4 and an obstacle 0.1 from the segment, the point moves 0.31 away and ends
        // 0.41 from the obstacle.
        const Vec2 xy = AwayFrom(onSegment, obstacle, m_agentRadius - d + 0.01f);
        Vec3 t(xy.x, xy.y, onSegment.z);
        if (m_navmesh->GetHeight(t, height))
            t.z = height;
        else if (!WalkHeight(onSegment, t))
            return false;
        if (!m_navmesh->TestPoint(t, m_agentRadius, LayerFlag()))
            return false;
        if (!FindClearRouteFrom(from, t, points, depth + 1))
            return false;
        if (points.Count() >= kMaxRoutePoints)
            return false;
        points.PushBack(t);
        return FindClearRouteFrom(t, to, points, depth + 1);
    }

    void CWaypointGraph::RefineLinks()
    {
        const uint32_t flags = LayerFlag();
        // Links added below lie past this count; they are wide already and need no visit.
        const uint32_t present = m_links.Count();
        bool refined = false;
        TGraphArray<Vec3> route;
        auto fits = [&](const CPathNode* node) {
            return (node->flags & GraphFlags::WIDE) || m_navmesh->TestPoint(node->position, m_agentRadius, flags);
        };
        for (uint32_t j = 0; j < present; ++j)
        {
            CPathLink* link = &m_links[j];
            if ((link->flags & GraphFlags::WIDE) || link->a == nullptr || link->b == nullptr)
                continue;
            CPathNode* a = link->a;
            CPathNode* b = link->b;
            if (!fits(a) || !fits(b))
                continue;
            route.Clear();
            if (!FindClearRoute(a->position, b->position, route))
                continue;
            // The ends are marked only after a route was found, so a failed search changes
            // nothing.
            a->flags |= GraphFlags::WIDE;
            b->flags |= GraphFlags::WIDE;
            CPathNode* p = a;
            for (const Vec3& point : route)
            {
                CPathNode* m = AddNode(point, GraphFlags::WIDE);
                if (m == nullptr)
                    break;
                AddLink(p, m, GraphFlags::WIDE);
                p = m;
            }
            // Indexed anew because AddLink may have moved the array, leaving link stale. With an
            // empty route p is still a, and the link just becomes wide.
            RelinkLink(&m_links[j], p, b, GraphFlags::WIDE);
            refined = true;
        }
        if (refined)
        {
            Compact();
            ++m_changeStamp;
        }
    }
}
