// What occluders do to the waypoint graphs: blocking the nodes and links
// they cover, surrounding themselves with nodes at the agent's radius, and
// the kinds' answers (a persistent occluder changes the graph for good, a
// dynamic one keeps its nodes and links in a private node set per graph).

#include "core/MathConstants.h"
#include "navigation/Navmesh.h"
#include "navigation/Occluder.h"
#include "navigation/WaypointGraph.h"

#include <cmath>

namespace PathLib
{
    namespace
    {
        // Nodes within this distance of the box (x and y) are looked at.
        constexpr float kReach = 10.0f;
        // Links each new node gets: its ring neighbour and the nearest others.
        constexpr uint32_t kLinksPerNode = 4;

        // Leaves a vector no longer than kGeomEpsilon as it is, so two corners on the same spot
        // cause no division by zero.
        Vec2 UnitIfLong(const Vec2& v)
        {
            const float length = v.Length();
            return length > kGeomEpsilon ? v / length : v;
        }

        // The graph nodes as a binary heap whose top is the nearest to the
        // point in x and y (a parent is never farther than its children).
        class CNearestNodeHeap
        {
        public:
            CNearestNodeHeap(TGraphArray<CPathNode*>& nodes, const Vec3& point) : m_nodes(nodes), m_point(point)
            {
                // Heapifies the caller's array in place, so its order changes and it must outlive
                // the heap. Parents are sifted from the last one back to the root: with 5 nodes,
                // index 1 and then 0.
                m_count = nodes.Count();
                for (uint32_t i = m_count / 2; i-- > 0;)
                    SiftDown(i);
            }
            bool Empty() const { return m_count == 0; }
            // The nearest: swapped with the last, the new top sifted down
            // among the rest.
            CPathNode* Pop()
            {
                // Must not be reached with an empty heap, as m_count - 1 would wrap. Popped nodes
                // stay in the array behind the shrunken heap.
                std::swap(m_nodes[0], m_nodes[m_count - 1]);
                --m_count;
                SiftDown(0);
                return m_nodes[m_count];
            }

        private:
            float Distance(uint32_t i) const
            {
                const float dx = m_nodes[i]->position.x - m_point.x;
                const float dy = m_nodes[i]->position.y - m_point.y;
                return dx * dx + dy * dy;
            }
            void SiftDown(uint32_t i)
            {
                for (;;)
                {
                    const uint32_t left = 2 * i + 1;
                    if (left >= m_count)
                        return;
                    uint32_t nearer = left;
                    // The left child wins a tie.
                    if (left + 1 < m_count && Distance(left + 1) < Distance(left))
                        nearer = left + 1;
                    if (!(Distance(nearer) < Distance(i)))
                        return;
                    std::swap(m_nodes[i], m_nodes[nearer]);
                    i = nearer;
                }
            }

            TGraphArray<CPathNode*>& m_nodes;
            Vec3 m_point;
            uint32_t m_count;
        };

        bool Listed(const TGraphArray<CPathNode*>& nodes, const CPathNode* node)
        {
            for (const CPathNode* n : nodes)
            {
                if (n == node)
                    return true;
            }
            return false;
        }
    }

    // ---- Base answers

    void COccluder::AttachToGraph(CWaypointGraph&) {}
    void COccluder::DetachFromGraph(CWaypointGraph&) {}
    void COccluder::ApplyToGraph(CWaypointGraph&) {}

    void CConvexOccluder::OnLinkBlocked(CWaypointGraph&, CPathLink*) {}
    void CConvexOccluder::OnNodeBlocked(CWaypointGraph&, CPathNode*) {}
    CPathNode* CConvexOccluder::CreateNode(CWaypointGraph&, const Vec3&, uint32_t) { return nullptr; }
    CPathLink* CConvexOccluder::CreateLink(CWaypointGraph&, CPathNode*, CPathNode*, uint32_t) { return nullptr; }

    void CConvexOccluder::DetachFromGraph(CWaypointGraph& graph)
    {
        Vec3 low = box.min, high = box.max;
        graph.UpdateLinksInBox(low, high);
    }

    // ---- Updating the waypoints

    bool CConvexOccluder::FindReferencePoint(CWaypointGraph& graph, float& height) const
    {
        const CNavmesh* navmesh = graph.Navmesh();
        if (navmesh == nullptr)
            return false;
        // The first point with a mesh height inside the box's z range wins; the corners help when
        // the centre lies off the mesh. If all five miss, UpdateWaypoints leaves the graph
        // untouched.
        const Vec2 points[5] = {{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f},
                                {box.min.x, box.min.y},
                                {box.max.x, box.max.y},
                                {box.min.x, box.max.y},
                                {box.max.x, box.min.y}};
        for (const Vec2& p : points)
        {
            if (navmesh->GetHeightAt(p, box.min.z, box.max.z, height))
                return true;
        }
        return false;
    }

    void CConvexOccluder::BlockWaypoints(CWaypointGraph& graph)
    {
        if (graph.Tree() == nullptr)
            return;
        const float a = graph.AgentRadius();
        TGraphArray<CPathNode*> nodes;
        // Nodes up to 2 units above the box are fetched although they count as clear below,
        // because a link from one may still lead down into the occluder's height range.
        graph.Tree()->QueryBox({box.min.x - kReach, box.min.y - kReach, box.min.z - 2.0f},
                               {box.max.x + kReach, box.max.y + kReach, box.max.z + 2.0f}, nodes);
        TGraphArray<CPathLink*> links;
        TGraphArray<CPathLink*> blocked;
        for (CPathNode* n : nodes)
        {
            // Only a node that no bound of the widened box excludes pays for TestLocation. In
            // height the agent's 2 units count: with the box's bottom at 4, a node at 2.5 is not
            // excluded, since an agent there reaches 4.5.
            const Vec3& p = n->position;
            const bool clear = p.x < box.min.x - a || p.x > box.max.x + a || p.y < box.min.y - a ||
                               p.y > box.max.y + a || p.z < box.min.z - 2.0f || p.z > box.max.z ||
                               TestLocation(p, a);
            // Links the graph never re-tests keep their marks: a mark cleared
            // here would not come back when the occluder goes.
            auto retestable = [](const CPathLink* link) { return (link->flags & GraphFlags::NOT_RETESTED) == 0; };
            // A copy, taken before the hooks run: the persistent kind detaches links in its hooks,
            // which would change the node's own list during the loops below.
            links = n->links;
            if (!clear)
            {
                OnNodeBlocked(graph, n);
                if (n->flags & GraphFlags::REMOVED)
                    continue;
                for (CPathLink* link : links)
                {
                    if (retestable(link))
                        OnLinkBlocked(graph, link);
                }
                continue;
            }
            blocked.Clear();
            for (CPathLink* link : links)
            {
                const CPathNode* m = link->Other(n);
                if (m == nullptr || !retestable(link))
                    continue;
                const Vec3& q = m->position;
                // Compares intervals, not ends: a link from x 0 to 20 reaches a box from 8 to 12
                // although neither end is near it. Only links overlapping in x, y and height get
                // the costlier swept test.
                const bool reaches = std::fmin(p.x, q.x) <= box.max.x + a && std::fmax(p.x, q.x) >= box.min.x - a &&
                                     std::fmin(p.y, q.y) <= box.max.y + a && std::fmax(p.y, q.y) >= box.min.y - a;
                const bool inHeight = std::fmin(p.z, q.z) <= box.max.z && std::fmax(p.z, q.z) >= box.min.z - 2.0f;
                if (reaches && inHeight && !TestLineSwept(p, q, a))
                    blocked.PushBack(link);
            }
            // A link with both ends among the fetched nodes can come up once from each, so the
            // hooks must bear a second call for it.
            for (CPathLink* link : blocked)
                OnLinkBlocked(graph, link);
        }
    }

    void CConvexOccluder::UpdateWaypoints(CWaypointGraph& graph)
    {
        CNavmesh* navmesh = graph.Navmesh();
        float reference = 0.0f;
        if (navmesh == nullptr || !FindReferencePoint(graph, reference))
            return;
        BlockWaypoints(graph);

        const float a = graph.AgentRadius();
        const uint32_t flags = graph.LayerFlag();
        // The extra 0.05 keeps new nodes off the exact edge of the tests made at the agent's
        // radius.
        const float t = a + 0.05f;
        TGraphArray<CPathNode*> made;
        auto candidate = [&](const Vec2& xy) {
            Vec3 p(xy.x, xy.y, reference);
            float height = 0.0f;
            // A spot without a mesh height, or one where the agent does not fit, gets no node, so
            // a corner may add nothing. The nodes made stay in corner order, which the ring links
            // below rely on.
            if (!navmesh->GetHeight(p, height))
                return;
            p.z = height;
            if (!navmesh->TestPoint(p, a, flags))
                return;
            if (CPathNode* node = CreateNode(graph, p, 0))
                made.PushBack(node);
        };
        const Polygon2D& polygon = GetPolygon();
        const uint32_t count = polygon.Count();
        for (uint32_t i = 0; i < count; ++i)
        {
            const Vec2& p = polygon[i];
            const Vec2& before = polygon[(i + count - 1) % count];
            const Vec2& after = polygon[(i + 1) % count];
            // Both unit vectors point at the corner, from its two neighbours. That makes o the
            // negated cosine of the inner angle and s the sine of half of it: a square corner
            // gives o = 0 and s = 0.707, a straight one o = 1 and s = 1.
            const Vec2 u = UnitIfLong(p - before);
            const Vec2 w = UnitIfLong(p - after);
            const float o = -Dot(u, w);
            const float s = std::sqrt((o + 1.0f) / 2.0f);
            // The tolerance keeps a square corner in this branch despite rounding. Its node goes t
            // / 0.707 = 1.414 t along the diagonal, which is t from each edge line.
            if (o >= -kGeomEpsilon)
            {
                // An inner angle of 90 degrees or more: one node on the outer
                // bisector, t away from both edge lines.
                const Vec2 sum = u + w;
                // A straight corner has opposite unit vectors and so no bisector; it gets no node.
                if (sum.x != 0.0f || sum.y != 0.0f)
                    candidate(p + UnitIfLong(sum) * (t / s));
            }
            else
            {
                // Sharper: one node t outside each edge, pushed past the
                // corner along it.
                const float m = (1.0f - s) * t / std::sqrt(1.0f - s * s);
                // The push m puts the line between the two nodes exactly t from the corner, so
                // their ring link clears it. At 60 degrees s is 0.5 and m is 0.5 t / 0.866 = 0.577
                // t; along the bisector that makes 0.5 t + 0.866 * 0.577 t = t. The side offsets
                // point outward only for counter-clockwise corners. With s below 0.71 here, the
                // divisor cannot be zero.
                candidate(p + Vec2(u.y, -u.x) * t + u * m);
                candidate(p + Vec2(-w.y, w.x) * t + w * m);
            }
        }

        TGraphArray<CPathNode*> near;
        for (uint32_t i = 0; i < made.Count(); ++i)
        {
            CPathNode* b = made[i];
            bool linked = false;
            if (made.Count() >= 2)
            {
                CPathNode* c = made[(i + 1) % made.Count()];
                // With just two nodes, the second one's ring neighbour is the first, and their
                // link may already exist.
                if (b->FindLinkTo(c) != nullptr)
                    linked = true;
                else if (navmesh->TestLine(b->position, c->position, a, flags))
                {
                    CreateLink(graph, b, c, GraphFlags::WIDE);
                    linked = true;
                }
            }
            near.Clear();
            const Vec3 reach{kReach, kReach, kReach};
            graph.Tree()->QueryBox(b->position - reach, b->position + reach, near);
            CNearestNodeHeap heap(near, b->position);
            // The ring link takes one of the four places, leaving three. Only lines that pass the
            // test use up a place; the loop ends early when the candidates run out.
            for (uint32_t links = linked ? 1 : 0; links < kLinksPerNode && !heap.Empty();)
            {
                CPathNode* q = heap.Pop();
                // Drops the node itself, which its own box query can return, and the other new
                // nodes, which are left to the ring links.
                if (Listed(made, q))
                    continue;
                if (navmesh->TestLine(b->position, q->position, a, flags))
                {
                    CreateLink(graph, b, q, GraphFlags::WIDE);
                    ++links;
                }
            }
        }
        for (CPathNode* node : made)
            graph.UpdateNodeLinks(node);
    }

    // ---- Persistent occluders

    void CPersistantOccluder::ApplyToGraph(CWaypointGraph& graph) { UpdateWaypoints(graph); }

    void CPersistantOccluder::OnLinkBlocked(CWaypointGraph& graph, CPathLink* link)
    {
        // Relies on UpdateLink renewing the WIDE flag: a link still wide enough stays, any other
        // leaves the graph for good.
        graph.UpdateLink(link);
        if ((link->flags & GraphFlags::WIDE) == 0)
        {
            link->Detach();
            link->flags |= GraphFlags::REMOVED;
        }
    }

    void CPersistantOccluder::OnNodeBlocked(CWaypointGraph&, CPathNode* node)
    {
        node->DetachLinks();
        node->MarkRemoved();
    }

    CPathNode* CPersistantOccluder::CreateNode(CWaypointGraph& graph, const Vec3& position, uint32_t flags)
    {
        return graph.AddStaticNode(position, flags);
    }

    CPathLink* CPersistantOccluder::CreateLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags)
    {
        return graph.AddStaticLink(a, b, flags);
    }

    // ---- Dynamic occluders

    CDynamicOccluder::CDynamicOccluder() = default;
    CDynamicOccluder::~CDynamicOccluder() = default;

    void CDynamicOccluder::AttachToGraph(CWaypointGraph& graph)
    {
        const uint32_t k = graph.SetIndex();
        if (k >= 4)
            return;
        // Attaching twice to the same graph does nothing; a set left from another graph in this
        // slot is replaced.
        if (m_sets[k] && m_sets[k]->Graph() == &graph)
            return;
        // The set must be in place before UpdateWaypoints, because CreateNode and CreateLink look
        // it up and answer null without it. The islands are updated last, when the links are
        // final.
        m_sets[k] = std::make_unique<CNodeSet>();
        m_sets[k]->Register(graph);
        UpdateWaypoints(graph);
        graph.UpdateIslands();
    }

    void CDynamicOccluder::DetachFromGraph(CWaypointGraph& graph)
    {
        const uint32_t k = graph.SetIndex();
        if (k >= 4 || !m_sets[k])
            return;
        // The occluder's own nodes go first, then the base class has the links in the box updated,
        // and the islands follow from the result.
        m_sets[k]->Unregister(graph);
        m_sets[k].reset();
        CConvexOccluder::DetachFromGraph(graph);
        graph.UpdateIslands();
    }

    // Does not detach the link, unlike the persistent kind, so it is still there to be updated
    // when the occluder leaves.
    void CDynamicOccluder::OnLinkBlocked(CWaypointGraph& graph, CPathLink* link) { graph.UpdateLink(link); }

    CPathNode* CDynamicOccluder::CreateNode(CWaypointGraph& graph, const Vec3& position, uint32_t flags)
    {
        CNodeSet* set = graph.SetIndex() < 4 ? m_sets[graph.SetIndex()].get() : nullptr;
        return set != nullptr ? set->AddNode(graph, position, flags) : nullptr;
    }

    CPathLink* CDynamicOccluder::CreateLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags)
    {
        // The link is made in the set even when one end is a node of the graph, so it goes with
        // the occluder.
        CNodeSet* set = graph.SetIndex() < 4 ? m_sets[graph.SetIndex()].get() : nullptr;
        return set != nullptr ? set->CreateLink(graph, a, b, flags, -1.0f) : nullptr;
    }

    // ---- Groups

    void COccludersGroup::AttachToGraph(CWaypointGraph& graph)
    {
        for (COccluder* member : m_members)
            member->AttachToGraph(graph);
    }

    void COccludersGroup::DetachFromGraph(CWaypointGraph& graph)
    {
        // A dynamic member updates the islands itself on each detach, so a group repeats that work
        // for every such member.
        for (COccluder* member : m_members)
            member->DetachFromGraph(graph);
    }

    void COccludersGroup::ApplyToGraph(CWaypointGraph& graph)
    {
        for (COccluder* member : m_members)
            member->ApplyToGraph(graph);
    }
}
