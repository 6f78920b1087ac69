#pragma once
// ZoneAstar::CAstar: the shortest-route search over the crossing points of
// overlapping flyer zones (world/ZoneAstarNode.h holds the per-zone records).
//
// A route is start point -> crossing -> crossing -> ...; its length is the
// sum of the straight segments, taken from each node's precomputed distance
// table, so a search only adds floats. There is no heuristic: the first goal
// taken from the open list ends a shortest route.
//
// Per-search state lives on the links and nodes and is valid only while its
// stamp is the current search's, so nothing is cleared between searches.
// Stale open-list entries are skipped by comparing their cost with the
// link's (no decrease-key). The nodes' search fields are shared by every
// search on them: searches must not overlap (one thread, no reentrance).

#include "core/DynArray.h"
#include "core/Vec3.h"
#include "world/ZoneAstarNode.h"

#include <cstdint>

// One point of a route: the start point with the start zone's id, then each
// crossing point with the id of the zone being entered.
struct SZonePathPoint
{
    Vec3 point{0.0f, 0.0f, 0.0f};
    uint32_t zoneId = 0;
};

namespace ZoneAstar
{
// The crossing from `via` into `to` is reachable with route length `cost`.
struct SOpenEntry
{
    CNode* to;
    CNode* via;
    float cost;
};

class CAstar
{
public:
    // The goal test of an open-ended search.
    class CAcceptor
    {
    public:
        virtual ~CAcceptor() = default;
        // True when the node is an acceptable goal. Asked at most once per
        // node and search.
        virtual bool Accept(CNode& node) = 0;
    };

    CAstar() = default;
    virtual ~CAstar() = default;
    CAstar(const CAstar&) = delete;
    CAstar& operator=(const CAstar&) = delete;

    // Searches run so far (the stamp of the last one).
    int32_t GetSearchCount() const { return m_stamp; }

protected:
    // One search from start (entered at startPoint) under a fresh stamp, to
    // the fixed goal, or with goal null to the first node acceptor accepts.
    // The start is not a goal at once: it counts only when reached again
    // through a neighbour. On success the route is appended to path.
    bool Search(CNode& start, const Vec3& startPoint, CNode* goal, CAcceptor* acceptor,
                TDynArray<SZonePathPoint>& path);
    // The zone id a node stands for, for the written route.
    virtual uint32_t GetNodeId(const CNode& node) const = 0;

private:
    // Binary min-heap on cost: a push rises while its cost is not greater
    // than its parent's; a pop moves the last entry to the root and sinks
    // it towards the smaller child (the left one on ties) while that child
    // is cheaper.
    void Push(const SOpenEntry& entry);
    void Pop();
    void WritePath(CNode& start, const Vec3& startPoint, CNode* goal, CNode* via, TDynArray<SZonePathPoint>& path);
    static SZoneLink* FindLink(CNode& in, const CNode* to);

    int32_t m_stamp = 0;
    TDynArray<SOpenEntry> m_open;
    // One expansion's pushes, collected before they go on the heap.
    TDynArray<SOpenEntry> m_expansion;
};
} // namespace ZoneAstar
