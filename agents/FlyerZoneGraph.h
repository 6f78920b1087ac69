#pragma once
// CFlyerZoneGraph: the flyer zones of each group linked where they overlap,
// numbered into connected components, and searched for routes of crossing
// points (ZoneAstar.h).
//
// Lifecycle per level: zones register while the level loads (AddZone only
// notes that one came); Build at the end of the load groups, links and
// numbers every registered zone; zones created, regrouped or destroyed later
// are added and removed one by one; Clear at the level's shutdown drops
// every link, after which zone destructors no longer touch the graph.
// Search stamps and component ids keep growing for the graph's whole life.
//
// Invariant kept by every operation: a zone's neighbour list names only
// zones that are in the graph and list it back, so no zone keeps a pointer
// to a destroyed one (a zone leaves every list it is in, built or not).
//
// The graph does not own zones; the agents manager owns the one graph of
// the program, tests make their own. Threads: the thread that runs scripts
// and behaviour updates; searches must not overlap.

#include "agents/ZoneAstar.h"
#include "core/DynArray.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>

class CFlyerZone;

// The bits a flyer zone's id carries over its number (the agents manager
// numbers the zones): an id with both set, so at or above this, is a flyer
// zone's.
inline constexpr uint32_t kFlyerZoneIdBits = 0xC0000000u;

class CFlyerZoneGraph : public ZoneAstar::CAstar
{
public:
    struct SGroup
    {
        String name;
        TDynArray<CFlyerZone*> zones;
    };

    // Once per level (again only after Clear): groups every zone of zones
    // (the registry's flyer zones, in registry order) with a non-empty
    // group name, links the overlapping zones of each group, computes the
    // crossings and distances and numbers the components. Nothing when no
    // zone was registered since the last Clear.
    void Build(const TDynArray<CFlyerZone*>& zones);
    // Drops every link and group and every zone's neighbour list; the zones
    // keep their component numbers until the next Build renumbers them.
    void Clear();

    // A zone completed its construction or took a new group name. Before the
    // build it is only noted; after, it joins its group (the empty name is a
    // group then), links to the overlapping zones and merges the components
    // it bridges. A zone already in the graph is not added twice.
    void AddZone(CFlyerZone& zone);
    // A zone is destroyed or about to change its group: it leaves its
    // neighbours' lists (whose crossings are recomputed) and empties its
    // own; after the build it also leaves its group and the node list and
    // splits the components it held together.
    void RemoveZone(CFlyerZone& zone);

    // The first zone of the group, in list order, whose box (bounds
    // included) and polygon hold the point; null for none or no group.
    CFlyerZone* FindZoneContaining(const Vec3& point, const String& group) const;
    // A zone of the group holding the point (distance exactly 0) at once;
    // else the nearest one strictly closer than maxDistanceSq (squared 3D
    // distance to its prism), the first on ties. Zones of another component
    // are skipped unless component is -1. Null for none or no group.
    CFlyerZone* FindNearestZone(const Vec3& point, const String& group, float maxDistanceSq, int32_t component) const;

    // The shortest route of crossings from start (in from) into to; false
    // at once when the zones' components differ. The route is appended to
    // path: {start, from's id}, then each crossing with the id of the zone
    // entered. from == to is a search too: it succeeds only by coming back
    // through a neighbour.
    bool FindPath(CFlyerZone& from, CFlyerZone& to, const Vec3& start, TDynArray<SZonePathPoint>& path);
    // The same to the nearest zone the acceptor accepts (asked at most once
    // per zone; from is not offered first).
    bool FindPathToAccepted(CFlyerZone& from, CAcceptor& acceptor, const Vec3& start,
                            TDynArray<SZonePathPoint>& path);

    bool IsBuilt() const { return m_built; }
    bool IsPending() const { return m_pending; }
    const TDynArray<SGroup>& GetGroups() const { return m_groups; }
    // The group of the name; null when there is none.
    const SGroup* FindGroup(const String& name) const;
    const TDynArray<ZoneAstar::CNode*>& GetNodes() const { return m_nodes; }
    // Links of every node (each crossing counts from both sides).
    uint32_t CountLinks() const;
    // Distinct component numbers among the nodes.
    uint32_t CountComponents() const;

    static CFlyerZone& ZoneOf(ZoneAstar::CNode& node);
    static const CFlyerZone& ZoneOf(const ZoneAstar::CNode& node);

protected:
    uint32_t GetNodeId(const ZoneAstar::CNode& node) const override;

private:
    // Index of the group with the name, or where it would go.
    uint32_t LowerBound(const String& name) const;
    SGroup& FindOrAddGroup(const String& name);
    // Links, crossings and the distance table from the zone's neighbours.
    static void ComputeLinks(CFlyerZone& zone);
    // Gives c to node and everything linked to it that does not have it.
    static void Flood(ZoneAstar::CNode& node, int32_t c);
    static void LinkBothWays(CFlyerZone& a, CFlyerZone& b);

    TDynArray<ZoneAstar::CNode*> m_nodes;
    // Sorted by the interned name's identity.
    TDynArray<SGroup> m_groups;
    bool m_built = false;
    bool m_pending = false;
    int32_t m_nextComponent = 1;
};
