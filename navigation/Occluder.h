#pragma once

// Occluders: obstacles placed on the navigation after its mesh was built.
// Each is a convex polygon in x and y over a height range (its box's z), or
// a group of them; agents must walk around them. They answer the same kinds
// of questions as the mesh (does a segment, a point or a disc pass; where is
// the nearest obstacle point). The occluder grid (OccluderGrid.h) owns and
// numbers them and asks them through these calls.
//
// Kinds: CPersistantOccluder (stays for good), CDynamicOccluder (added and
// removed at run time) and COccludersGroup (the members of a multi-shape
// model). CConvexOccluder is their common polygon part and cannot be made on
// its own (IsPersistent is pure).
//
// Conventions: the tests answer true when the occluder does not block;
// the distance queries answer FLT_MAX and leave their outs untouched when
// nothing lies strictly within the radius. Every polygon test uses x and y
// only; polygon edge i runs from point i - 1 to point i, edge 0 from the
// last point to point 0. An agent at height z occupies z to z + 2.
//
// Threads: one thread at a time, the thread that runs the navigation.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Geometry2D.h"
#include "core/Memory.h"
#include "core/Quaternion.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <memory>

namespace PathLib
{
    class CNavmesh;
    class CConvexShape;
    class CConvexOccluder;
    class COccludersGroup;
    class CWaypointGraph;
    class CNodeSet;
    struct CPathNode;
    struct CPathLink;

    // The box pre-tests shared by the groups and the occluder grid; every
    // comparison includes its ends. Inline and without early exits (one
    // branch on the combined answer): the grid runs one per candidate, and
    // near a query their answers are too mixed for branch prediction.
    struct SOccluderBoxTests
    {
        // The box reaches the x-y range of the segment widened by radius,
        // and its height range meets min(s.z, e.z) to max(s.z, e.z) + 2.
        static bool MeetsSegment(const AABB& box, const Vec3& start, const Vec3& end, float radius)
        {
            const float lowX = std::min(start.x, end.x), highX = std::max(start.x, end.x);
            const float lowY = std::min(start.y, end.y), highY = std::max(start.y, end.y);
            const float lowZ = std::min(start.z, end.z), highZ = std::max(start.z, end.z);
            return (box.min.x <= highX + radius) & (box.max.x >= lowX - radius) & (box.min.y <= highY + radius) &
                   (box.max.y >= lowY - radius) & (box.min.z <= highZ + 2.0f) & (box.max.z >= lowZ);
        }
        // The box reaches point +- radius in x and y and meets p.z to p.z + 2.
        static bool MeetsDisc(const AABB& box, const Vec3& point, float radius)
        {
            return (box.min.x <= point.x + radius) & (box.max.x >= point.x - radius) &
                   (box.min.y <= point.y + radius) & (box.max.y >= point.y - radius) &
                   (box.min.z <= point.z + 2.0f) & (box.max.z >= point.z);
        }
        // The box holds the point on all three axes.
        static bool HoldsPoint(const AABB& box, const Vec3& point)
        {
            return (box.min.x <= point.x) & (point.x <= box.max.x) & (box.min.y <= point.y) &
                   (point.y <= box.max.y) & (box.min.z <= point.z) & (point.z <= box.max.z);
        }
    };

    class COccluder
    {
    public:
        // No range: the occluder is in no cell of the grid.
        static constexpr int32_t kNoCell = -1;

        virtual ~COccluder() = default;
        COccluder(const COccluder&) = delete;
        COccluder& operator=(const COccluder&) = delete;

        // ---- The waypoint graphs (Occluder_graph.cpp). The grid calls
        // these for the graphs the ignore mask does not exclude, while the
        // occluder is in the cells (attach, bake) or just out of them
        // (detach). Base: nothing.

        // A dynamic occluder surrounds itself with nodes of a private set.
        virtual void AttachToGraph(CWaypointGraph& graph);
        // A dynamic occluder drops its set; both convex kinds let the graph
        // re-test the links near the box.
        virtual void DetachFromGraph(CWaypointGraph& graph);
        // A persistent occluder changes the graph for good (generation).
        virtual void ApplyToGraph(CWaypointGraph& graph);

        // The thin segment test; by default TestLineSwept with radius 0.
        virtual bool TestLine(const Vec3& start, const Vec3& end);
        // The segment swept by a disc of the radius.
        virtual bool TestLineSwept(const Vec3& start, const Vec3& end, float radius);
        // The disc of the radius around the point.
        virtual bool TestLocation(const Vec3& point, float radius);
        // The point itself (false when it lies inside).
        virtual bool TestPoint(const Vec3& point);
        // Distance between the segment and the nearest obstacle point within
        // the radius; the closest points in the outs (at start.z).
        virtual float GetSegmentDistance(const Vec3& start, const Vec3& end, float radius, Vec3& outOnSegment,
                                         Vec3& outOnOccluder);
        // Distance from the point to the nearest obstacle point within the
        // radius, that point in out (z: the box's bottom). 0 and out = point
        // inside.
        virtual float GetNearestPoint(const Vec3& point, float radius, Vec3& out);
        // The same over the half-disc ahead along direction (a unit x-y
        // vector, taken unchanged).
        virtual float GetNearestPointAhead(const Vec2& direction, const Vec3& point, float radius, Vec3& out);
        // A free point for a disc of the radius just outside this occluder,
        // near the point, on the navmesh and passing its combined disc test
        // (flags 0); false when none.
        virtual bool FindFreePosition(CNavmesh& navmesh, const Vec3& point, float radius, Vec3& out);
        virtual bool IsPersistent() const = 0;
        virtual CConvexOccluder* AsConvex() { return nullptr; }
        virtual COccludersGroup* AsGroup() { return nullptr; }

        // Given by the grid when the occluder is added (from 1).
        uint32_t id = 0;
        // Extent on all three axes; the height range is box.min.z to
        // box.max.z.
        AABB box = AABB::Empty();
        // Bit k set: the occluder takes no part in the tests made for
        // waypoint graph k (flags bit 8 + k) and does not change graph k.
        uint32_t ignoreMask = 0;
        // First column, first row, last column, last row of the grid cells it
        // was entered in; kNoCell when in none. Kept by the grid.
        int32_t cellRange[4] = {kNoCell, kNoCell, kNoCell, kNoCell};

    protected:
        COccluder() = default;
    };

    // A convex polygon, counter-clockwise seen from above (SetPolygon takes
    // the points as they come), over the box's height range.
    class CConvexOccluder : public COccluder
    {
    public:
        bool TestLine(const Vec3& start, const Vec3& end) override;
        bool TestLineSwept(const Vec3& start, const Vec3& end, float radius) override;
        bool TestLocation(const Vec3& point, float radius) override;
        bool TestPoint(const Vec3& point) override;
        float GetSegmentDistance(const Vec3& start, const Vec3& end, float radius, Vec3& outOnSegment,
                                 Vec3& outOnOccluder) override;
        float GetNearestPoint(const Vec3& point, float radius, Vec3& out) override;
        float GetNearestPointAhead(const Vec2& direction, const Vec3& point, float radius, Vec3& out) override;
        bool FindFreePosition(CNavmesh& navmesh, const Vec3& point, float radius, Vec3& out) override;
        CConvexOccluder* AsConvex() override { return this; }

        // Box z becomes bottom to top; the polygon a copy of the points; box
        // x and y grow to take in every point (not cleared first).
        void SetPolygon(const Vec2* points, uint32_t count, float bottom, float top);
        // The shape's points turned by yaw (radians, about z) and moved by
        // position; the height range is the shape's moved by position.z.
        void SetFromShape(const CConvexShape& shape, const Vec3& position, float yaw);
        // The shape's points at its bottom and top z, rotated in 3-D and
        // moved; the box takes in all of them and the polygon is the convex
        // hull of their x and y. Returns RemoveDuplicatePoints' answer on it.
        bool SetFromShapeRotated(const CConvexShape& shape, const Vec3& position, const Quaternion& rotation);

        const Polygon2D& GetPolygon() const { return m_polygon; }

        // Re-tests the graph's links near the box (links it had blocked may
        // pass again).
        void DetachFromGraph(CWaypointGraph& graph) override;

        // ---- What the occluder does to a graph of agent radius a and index
        // k (tests with the flags 0x100 << k and radius a)

        // Blocks the nodes and links it covers, then places nodes around the
        // polygon at a + 0.05 from its edges where the navmesh holds the
        // agent, and links each to its ring neighbour and to the nearest
        // reachable graph nodes (at most four links each). Nothing when no
        // navmesh lies under the box.
        void UpdateWaypoints(CWaypointGraph& graph);
        // The navmesh height under the box's centre, else under its corners
        // (within the box's height range); false when there is none.
        bool FindReferencePoint(CWaypointGraph& graph, float& height) const;
        // Hands each node it covers to OnNodeBlocked (and, unless that
        // removed the node, its links to OnLinkBlocked), and each link of
        // the other nodes near it that the agent can no longer pass to
        // OnLinkBlocked.
        void BlockWaypoints(CWaypointGraph& graph);
        // The kinds' answers (base: nothing, null).
        virtual void OnLinkBlocked(CWaypointGraph& graph, CPathLink* link);
        virtual void OnNodeBlocked(CWaypointGraph& graph, CPathNode* node);
        virtual CPathNode* CreateNode(CWaypointGraph& graph, const Vec3& position, uint32_t flags);
        virtual CPathLink* CreateLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags);

    protected:
        CConvexOccluder() = default;

    private:
        // The segment crosses an edge (thin test, edges pre-filtered).
        bool SegmentCrossesPolygon(const Vec2& start, const Vec2& end) const;
        bool Inside(const Vec2& point) const;

        Polygon2D m_polygon;
    };

    // An obstacle that stays: baked into the waypoint graphs when they are
    // made, stored with them.
    class CPersistantOccluder final : public CConvexOccluder
    {
    public:
        CPersistantOccluder() = default;
        bool IsPersistent() const override { return true; }
        void ApplyToGraph(CWaypointGraph& graph) override;
        // Re-tested; taken out of the graph (removed) when the agent no
        // longer fits along it.
        void OnLinkBlocked(CWaypointGraph& graph, CPathLink* link) override;
        // Its links detached, the node removed.
        void OnNodeBlocked(CWaypointGraph& graph, CPathNode* node) override;
        // Static records; null when the graph's reserve is full.
        CPathNode* CreateNode(CWaypointGraph& graph, const Vec3& position, uint32_t flags) override;
        CPathLink* CreateLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags) override;
    };

    // An obstacle added and removed at run time.
    // Its nodes and links live in one private node set per graph, so that
    // removing it restores the graph.
    class CDynamicOccluder final : public CConvexOccluder
    {
    public:
        CDynamicOccluder();
        // Deletes the private sets (unregistering any still registered).
        ~CDynamicOccluder() override;
        bool IsPersistent() const override { return false; }
        // A new private set for the graph's index, the waypoints updated,
        // islands renumbered. A set still registered with the graph stays
        // (already attached); one the graph forgot (cleared or rebuilt) is
        // replaced.
        void AttachToGraph(CWaypointGraph& graph) override;
        // The set unregistered and deleted, the links near the box re-tested
        // and islands renumbered; nothing without a set.
        void DetachFromGraph(CWaypointGraph& graph) override;
        // Re-tested only: it comes back when re-tested after removal.
        void OnLinkBlocked(CWaypointGraph& graph, CPathLink* link) override;
        CPathNode* CreateNode(CWaypointGraph& graph, const Vec3& position, uint32_t flags) override;
        CPathLink* CreateLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags) override;

        // The private set for graph index k; null when none.
        CNodeSet* GetNodeSet(uint32_t k) const { return m_sets[k].get(); }

    private:
        std::unique_ptr<CNodeSet> m_sets[4];
    };

    // The occluders of a model of several shapes, asked in member order; a
    // member is asked only when its box passes the pre-test of the question
    // (SOccluderBoxTests). Owns its members.
    class COccludersGroup final : public COccluder
    {
    public:
        explicit COccludersGroup(bool persistent);
        ~COccludersGroup() override;

        bool TestLine(const Vec3& start, const Vec3& end) override;
        bool TestLineSwept(const Vec3& start, const Vec3& end, float radius) override;
        bool TestLocation(const Vec3& point, float radius) override;
        bool TestPoint(const Vec3& point) override;
        float GetSegmentDistance(const Vec3& start, const Vec3& end, float radius, Vec3& outOnSegment,
                                 Vec3& outOnOccluder) override;
        float GetNearestPoint(const Vec3& point, float radius, Vec3& out) override;
        float GetNearestPointAhead(const Vec2& direction, const Vec3& point, float radius, Vec3& out) override;
        // The first member that holds the point in its box and inside its
        // polygon finds it; true with out unchanged when none holds it.
        bool FindFreePosition(CNavmesh& navmesh, const Vec3& point, float radius, Vec3& out) override;
        bool IsPersistent() const override { return m_persistent; }
        COccludersGroup* AsGroup() override { return this; }
        // Each member in order.
        void AttachToGraph(CWaypointGraph& graph) override;
        void DetachFromGraph(CWaypointGraph& graph) override;
        void ApplyToGraph(CWaypointGraph& graph) override;

        // Takes the member (not null) and grows the box by its box.
        void AddOccluder(std::unique_ptr<COccluder> member);
        uint32_t GetMemberCount() const { return m_members.Count(); }
        COccluder* GetMember(uint32_t index) const { return m_members[index]; }

    private:
        // Owned; deleted with the group.
        TDynArray<COccluder*> m_members;
        bool m_persistent;
    };

    // One occluder of the kind asked (persistent or dynamic) per shape of the
    // chain: the occluder itself for a one-shape chain, else a group holding
    // them in chain order. The mask goes to each and to the group.
    std::unique_ptr<COccluder> CreateShapeOccluders(bool persistent, const CConvexShape& chain,
                                                    const Vec3& position, float yaw, uint32_t ignoreMask);
    // The same with SetFromShapeRotated.
    std::unique_ptr<COccluder> CreateShapeOccludersRotated(bool persistent, const CConvexShape& chain,
                                                           const Vec3& position, const Quaternion& rotation,
                                                           uint32_t ignoreMask);
    // One convex occluder of the kind from one shape (the chain's rest is
    // not looked at), with the mask.
    std::unique_ptr<CConvexOccluder> CreateConvexOccluder(bool persistent, const CConvexShape& shape,
                                                          const Vec3& position, float yaw, uint32_t ignoreMask);
    std::unique_ptr<CConvexOccluder> CreateConvexOccluderRotated(bool persistent, const CConvexShape& shape,
                                                                 const Vec3& position, const Quaternion& rotation,
                                                                 uint32_t ignoreMask);
}
