#pragma once

// PathLib::CWaypointGraph: the search graph of one agent size on one
// navigation mesh. Static nodes and links (from a ".waypoints" record or
// from generation) are held by value in two arrays and addressed by id =
// index; node sets registered at run time (dynamic occluders, meta
// connections) add nodes and links of their own, addressed by (set id << 16)
// | index. A node tree over positions answers spatial questions; the
// searcher walks nodes and links; islands number the connected components
// and, once numbered, are kept up to date around touched ("dirty") nodes.
//
// Growth moves static records: the growth operations re-point every list
// entry and link end that referred to a moved record. Pointers to static
// records held elsewhere are valid until the next growth, Compact, Read or
// CopyTransformed.
//
// Ownership: the graph owns its records, their lists, the tree, the
// searcher, the dirty list and the set list's entries; a node set belongs
// to whoever made it and owns its own nodes and links.
//
// Threads: none; one thread uses a graph, its tree and its sets at a time
// (the navigation thread).

#include "core/Matrix44.h"
#include "navigation/AStarPathfinder.h"
#include "navigation/PathGraphRecords.h"

#include <cstdint>
#include <memory>

class CFileReaderContainer;
class CFileWriterContainer;

namespace PathLib
{
    class CNavmesh;
    class CWaypointGraph;
    class CMetaLink;

    // Nodes and links a registered owner adds to a graph. Not copyable; the
    // set owns its elements (deleted by Clear and the destructor).
    class CNodeSet
    {
    public:
        static constexpr uint16_t kUnregistered = 0xFFFF;

        CNodeSet() = default;
        // Unregisters the set from the graph that still lists it, then
        // deletes its elements.
        virtual ~CNodeSet();
        CNodeSet(const CNodeSet&) = delete;
        CNodeSet& operator=(const CNodeSet&) = delete;

        // Takes the graph's next free set id (never 0, never one still
        // registered) and enters the set into the graph's list.
        void Register(CWaypointGraph& graph);
        // Detaches every node's links, takes the nodes out of the tree and
        // the set out of the list. The set keeps its elements. Nothing when
        // the set is not registered with that graph (a graph cleared or
        // destroyed forgets its sets first).
        void Unregister(CWaypointGraph& graph);
        // A node of the set (flags | NODE_SET), in the tree when the graph
        // has one, dirty when the graph tracks islands. The set must be
        // registered.
        CPathNode* AddNode(CWaypointGraph& graph, const Vec3& position, uint32_t flags);
        // A two-way link of the set (flags | NODE_SET); cost below 0 takes
        // the 3-D distance of the ends.
        CPathLink* CreateLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags, float cost);
        // Appends the link (made by the caller, owned by the set from now)
        // to both ends' lists and to the set.
        void AttachLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, CPathLink* link);
        // The same into a's list only: usable from a to b.
        void AttachOneWayLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, CPathLink* link);
        // Deletes every node and link (custom links through their
        // destructor).
        void Clear();

        uint16_t SetId() const { return m_setId; }
        // The graph that lists the set; null while unregistered.
        CWaypointGraph* Graph() const { return m_graph; }
        const TGraphArray<CPathNode*>& Nodes() const { return m_nodes; }
        const TGraphArray<CPathLink*>& Links() const { return m_links; }

    private:
        friend class CWaypointGraph;
        TGraphArray<CPathNode*> m_nodes;
        TGraphArray<CPathLink*> m_links;
        uint16_t m_setId = kUnregistered;
        CWaypointGraph* m_graph = nullptr;
    };

    // The node set of one meta connection: its two nodes, the one-way link
    // between them and the links that hook them into the graph.
    class CMetalinkNodeSet : public CNodeSet
    {
    public:
        // Nodes within this distance on every axis are candidates.
        static constexpr float kConnectReach = 10.0f;

        // Links the node to at most limit candidates within reach in the
        // tree's query order that the navmesh line test (the graph's agent
        // radius, flags 0) lets through; nodes of this set are skipped.
        // Returns the number of links made.
        uint32_t ConnectNode(CNavmesh& navmesh, CWaypointGraph& graph, CPathNode* node, uint32_t limit);
        // The connection link from a to b, listed by a only (taken from the
        // start to the end, never back): flags | 0x30, cost c when c >= 0,
        // else the 3-D distance of the ends. The set must be registered.
        CPathLink* CreatePlainLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags, float cost);
        // The same as a CMetaLink (flags | 0x130, and CUSTOM), meta
        // connection -1 until the caller sets it.
        CMetaLink* CreateMetaLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags, float cost);

        // Null for a connection without custom link; not owned here (the
        // link is among the set's links).
        CMetaLink* metaLink = nullptr;
        // Index of the connection in the navmesh's table.
        uint32_t metaConnectionIndex = 0;
    };

    // Receives the growth warning's line outside generation (standard error
    // by default); tests record it.
    class IGraphLineSink
    {
    public:
        virtual ~IGraphLineSink() = default;
        virtual void WriteLine(const char* text) = 0;
    };

    // What waypoint generation is asked for: one graph per radius, in graph
    // order, with node and link slots reserved beyond four nodes and twelve
    // links per triangle.
    struct SWaypointBuildParams
    {
        // Nonzero: the caller merges nodes after building.
        uint8_t merge = 0;
        TDynArray<float> radii;
        uint32_t extraNodes = 0;
        uint32_t extraLinks = 0;
    };

    class CWaypointGraph
    {
    public:
        struct SSetEntry
        {
            uint32_t setId;
            CNodeSet* set;
        };

        // Record limits: ids and counts are 16-bit, a node's link count 8.
        static constexpr uint32_t kMaxStaticElements = 0xFFFF;
        static constexpr uint32_t kMaxRecordLinksPerNode = 0xFF;
        // The growth warning's text, source and line.
        static constexpr const char* kOutOfLinksText = "OUT OF LINKS ARRAY!\n";
        static constexpr const char* kOutOfLinksSource = "astarpathfinding";
        static constexpr int kOutOfLinksLine = 1639;

        // navmesh: the owner (not owned); asked by Validate and the link
        // re-tests, and shows the growth warning. setIndex: the graph's slot
        // 0..3 (its occluder layer bit is 0x100 << setIndex).
        CWaypointGraph(CNavmesh* navmesh, uint32_t setIndex, uint32_t serial, float agentRadius);
        ~CWaypointGraph();
        CWaypointGraph(const CWaypointGraph&) = delete;
        CWaypointGraph& operator=(const CWaypointGraph&) = delete;

        // ---- Records (WaypointGraph_file.cpp)

        // Fills this newly constructed graph from one graph record. False,
        // leaving the graph empty, when the record is cut short or names a
        // link id at or past its link count, a node id at or past its node
        // count, a link cost that is negative or not finite, or a node that
        // lists a link twice or one of which it is no end, or a node position
        // that is not finite. Island tracking off; tree rebuilt.
        bool Read(CFileReaderContainer& reader);
        // Writes one graph record. False, writing nothing, when the record
        // cannot hold the graph (more than 65535 nodes or links, a node with
        // more than 255 links, a set's link in a static node's list); false
        // when a write falls short.
        bool Write(CFileWriterContainer& writer) const;
        // Whether Write can express the graph.
        bool CanWrite() const;

        // ---- Edits (WaypointGraph.cpp)

        // Deletes the tree, frees nodes and links, empties every registered
        // set and the set list (the sets themselves survive).
        void Clear();
        // Static record by id; set element by (set id << 16) | index. Null
        // for an id past the count or of a set that is not registered.
        CPathNode* FindNode(uint32_t id);
        CPathLink* FindLink(uint32_t id);
        // A static node; null when the node array is full (it never grows
        // here). In the tree when there is one; dirty when tracking.
        CPathNode* AddNode(const Vec3& position, uint32_t flags);
        // A static link between the nodes; a full array grows (see the
        // README: the warning, and twice the capacity plus two at least).
        CPathLink* AddLink(CPathNode* a, CPathNode* b, uint32_t flags);
        // Moves the link to new ends with new flags and cost = distance.
        void RelinkLink(CPathLink* link, CPathNode* a, CPathNode* b, uint32_t flags);
        // As AddNode / a plain link append, never dirty; null when full.
        // AddStaticNode needs the tree.
        CPathNode* AddStaticNode(const Vec3& position, uint32_t flags);
        CPathLink* AddStaticLink(CPathNode* a, CPathNode* b, uint32_t flags);
        // Capacity for n records; moves them and re-points what refers to
        // them. Nothing when the capacity suffices.
        void ReserveNodes(uint32_t n);
        void ReserveLinks(uint32_t n);
        void GrowNodes() { ReserveNodes(m_nodes.Count() * 2); }
        void GrowLinks() { ReserveLinks(m_nodes.Count() * 2); }
        // Drops removed links and nodes, renumbers the rest in order and
        // rebuilds the tree when a node went.
        void Compact();
        // Builds the tree over the static nodes in index order (set nodes
        // are left out).
        void RebuildTree();
        void DeleteTree() { m_tree.reset(); }
        void MoveNode(CPathNode* node, const Vec3& position);
        // Replaces the static records by the source's with positions moved
        // by the matrix (row vectors); set elements are not copied, and list
        // entries that name a set's link are left out.
        void CopyTransformed(const CWaypointGraph& source, const Matrix44& matrix);
        // Positions = the source's moved by the matrix; costs unchanged. The
        // graphs must have the same node count.
        void Transform(const CWaypointGraph& source, const Matrix44& matrix);
        // Every static link joins two different nodes, is the first link
        // between them in both lists and passes the thin line test; every
        // static node stands on the mesh and lists only its own links.
        bool Validate();

        // ---- Generation from the navmesh (WaypointGraph_generate.cpp,
        // WaypointGraph_merge.cpp). Every navmesh test passes LayerFlag()
        // unless said otherwise; the node array never grows here (steps that
        // add nodes stop quietly when it is full), links grow through
        // AddLink.

        // Clears the graph and reserves the slots, one node per triangle at
        // its centroid, links between neighbouring triangles whose nodes see
        // each other, then FitNodes, RebuildTree, SplitLongLinks and a change
        // stamp step. True (an empty mesh gives an empty graph).
        bool BuildFromNavmesh(const SWaypointBuildParams& params);
        // Marks WIDE where the agent fits; moves the other nodes where it
        // would (pushing away from the nearest obstacle, then probing eight
        // directions at four distances), without marking them.
        void FitNodes();
        // Refreshes the nodes' WIDE marks and cuts the links longer than 10
        // into pieces at most 10 long through new nodes (those present at
        // the start are visited).
        void SplitLongLinks();
        // Makes narrow links wide where a detour one radius away from the
        // border exists, through new nodes on it; then Compact and a change
        // stamp step when any was.
        void RefineLinks();
        // Detour points from P to Q (appended to points in order) keeping the
        // segments one radius away from every obstacle; false when there is
        // none or it needs more than kMaxRoutePoints points.
        bool FindClearRoute(const Vec3& from, const Vec3& to, TGraphArray<Vec3>& points);
        // Merges close nodes that see each other into one at their mean
        // (projected onto the mesh), then compacts, recomputes costs,
        // rebuilds the tree and cuts long links again.
        void MergeNodes();
        // The node may stand at the target: within 10 in x-y of the origin
        // (the node's position when null), the origin and every neighbour
        // see it.
        bool CanMoveNodeTo(CPathNode* node, const Vec3& target, const Vec3* origin = nullptr);

        static constexpr uint32_t kMaxRoutePoints = 128;
        static constexpr float kMaxLinkLength = 10.0f;

        // ---- Islands and run-time updates (WaypointGraph_islands.cpp)

        // Numbers every static node once and switches tracking on; nothing
        // when tracking is on.
        void ComputeIslands();
        // Renumbers around the dirty nodes; empties the dirty list.
        void UpdateIslands();
        // Re-tests the wide mark of links crossing the box (grown by 10 in x
        // and y, 2 in z, for the query). The box is changed in place: x and
        // y grown by the agent radius, min z lowered by 2.
        void UpdateLinksInBox(Vec3& boxMin, Vec3& boxMax);
        // Re-tests one link's wide mark.
        void UpdateLink(CPathLink* link);
        // Re-tests the node's links; the node's wide mark becomes theirs.
        void UpdateNodeLinks(CPathNode* node);
        // Enters the node into the dirty list (ascending ids, no twice).
        void MarkDirty(CPathNode* node);

        // ---- State

        CNavmesh* Navmesh() const { return m_navmesh; }
        CKdTree* Tree() const { return m_tree.get(); }
        CAStarPathfinder& Searcher() { return *m_searcher; }
        uint32_t SetIndex() const { return m_setIndex; }
        uint32_t Serial() const { return m_serial; }
        float AgentRadius() const { return m_agentRadius; }
        int32_t ChangeStamp() const { return m_changeStamp; }
        void BumpChangeStamp() { ++m_changeStamp; }
        uint16_t LastSetId() const { return m_lastSetId; }
        int16_t LastIsland() const { return m_lastIsland; }
        bool TracksIslands() const { return m_islandTracking; }
        uint32_t NodeCount() const { return m_nodes.Count(); }
        uint32_t LinkCount() const { return m_links.Count(); }
        uint32_t NodeCapacity() const { return m_nodes.Capacity(); }
        uint32_t LinkCapacity() const { return m_links.Capacity(); }
        CPathNode& Node(uint32_t index) { return m_nodes[index]; }
        CPathLink& Link(uint32_t index) { return m_links[index]; }
        const CPathNode& Node(uint32_t index) const { return m_nodes[index]; }
        const CPathLink& Link(uint32_t index) const { return m_links[index]; }
        const TGraphArray<SSetEntry>& NodeSets() const { return m_sets; }
        const TGraphArray<CPathNode*>& DirtyNodes() const { return m_dirty; }
        // The occluder-layer bit of this graph's navmesh tests.
        uint32_t LayerFlag() const { return 0x100u << m_setIndex; }

        // Generation sets this while it runs: the growth warning is then a
        // box; otherwise its line goes to the line sink and play goes on.
        void SetGenerating(bool generating) { m_generating = generating; }
        // Null: standard error. Not owned.
        void SetLineSink(IGraphLineSink* sink) { m_lineSink = sink; }
        // Test hook: sets the island counter, to reach its limit.
        void SetLastIslandForTests(int16_t island) { m_lastIsland = island; }
        // Test hook: sets the set-id counter, to reach its wrap.
        void SetLastSetIdForTests(uint16_t id) { m_lastSetId = id; }

    private:
        friend class CNodeSet;

        // The set entry for the id, null when none.
        CNodeSet* FindSet(uint32_t setId) const;
        uint32_t SetLowerBound(uint32_t setId) const;
        void InsertSet(uint32_t setId, CNodeSet* set);
        void RemoveSet(uint32_t setId);
        void UnmarkDirty(CPathNode* node);
        uint32_t DirtyLowerBound(uint32_t id) const;
        // Every static and set node / link.
        template <typename F>
        void ForEachNode(F&& f)
        {
            for (CPathNode& node : m_nodes)
                f(node);
            for (const SSetEntry& entry : m_sets)
                for (CPathNode* node : entry.set->m_nodes)
                    f(*node);
        }
        template <typename F>
        void ForEachLink(F&& f)
        {
            for (CPathLink& link : m_links)
                f(link);
            for (const SSetEntry& entry : m_sets)
                for (CPathLink* link : entry.set->m_links)
                    f(*link);
        }
        // The next island number; when the counter would pass 32767 every
        // island is numbered afresh first (see the README).
        int16_t NextIsland();
        void RenumberAllIslands();
        void FloodFrom(CPathNode* node);
        // The wide mark of the link from the navmesh line test; true when
        // it changed.
        bool RetestLink(CPathLink* link);
        void ReportOutOfLinks();
        void InsertIntoTree(CPathNode* node);
        bool FindClearRouteFrom(const Vec3& from, const Vec3& to, TGraphArray<Vec3>& points, uint32_t depth);
        // A node at the walk's end: the height of the triangle reached by
        // walking straight from start to target's x-y; false off the mesh.
        bool WalkHeight(const Vec3& start, Vec3& target) const;

        TGraphArray<CPathNode> m_nodes;
        TGraphArray<CPathLink> m_links;
        CNavmesh* m_navmesh;
        std::unique_ptr<CKdTree> m_tree;
        std::unique_ptr<CAStarPathfinder> m_searcher;
        uint32_t m_setIndex;
        uint32_t m_serial;
        int32_t m_changeStamp = 0;
        uint16_t m_lastSetId = 0;
        TGraphArray<SSetEntry> m_sets;
        float m_agentRadius;
        int16_t m_lastIsland = 1;
        bool m_islandTracking = false;
        TGraphArray<CPathNode*> m_dirty;
        bool m_generating = false;
        IGraphLineSink* m_lineSink = nullptr;
    };
}
