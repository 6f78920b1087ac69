#pragma once

// PathLib::CMetaConnectionList: the meta connections of one navigation
// object: scripted connections between two points that agents may use
// although the navmesh does not join them. A connection with
// APPLY_ON_PATHFIND enters every waypoint graph of its graph mask as a
// meta-link node set (CNavmesh::CreateMetaLinkNodeSet); one with
// APPLY_ON_PATHFOLLOW puts its start into a point tree that path following
// searches. A connection with an action id has a custom link (CMetaLink)
// whose hooks disable the connection's group while an agent uses it.
//
// Records keep their index for the list's life: a removed record stays as an
// inert one (no flags, no mask, no group) until ClearAll, and new records are
// appended. The list is applied (node sets and tree exist) or not; records
// added while it is not applied enter the graphs at the next Apply.
//
// Threads: one thread at a time, the one that runs the navigation.

#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Vec3.h"
#include "navigation/KdTree.h"

#include <cstdint>

namespace PathLib
{
    class CNavmesh;
    class CMetalinkNodeSet;
    class CPathfindData;

    // Bits of SMetaConnection::flags (the script enumeration
    // EMetaconnectionFlags).
    enum EMetaconnectionFlags : int16_t
    {
        APPLY_ON_PATHFIND = 1,
        APPLY_ON_PATHFOLLOW = 2,
    };

    struct SMetaConnection
    {
        static constexpr uint32_t kMaxGraphs = 4;

        Vec3 start;
        Vec3 end;
        // Bit i: the graph of index i carries the connection.
        uint32_t graphMask = 0;
        // -1: none; else handed to the agent that takes the connection.
        int32_t actionId = -1;
        // EMetaconnectionFlags.
        int16_t flags = 0;
        // 1 while the connection's group is disabled.
        uint8_t disabled = 0;
        // Below 0: the link takes its length.
        float cost = -1.0f;
        // Slot i: the node set in the graph of index i (owned), or null.
        CMetalinkNodeSet* metaLinks[kMaxGraphs] = {};
        // -1: no group.
        int32_t groupKey = -1;

        // Hands the action id to the path data's RunExternalScript; nothing
        // without one.
        void FireAction(CPathfindData* pathData) const;
        // Disabled; the custom links of its node sets get the disabled bit.
        void DisableRecord();
        // Enabled; the bit is cleared again.
        void EnableRecord();
        // Detaches every node set from the owner's graph of its slot and
        // destroys it.
        void DestroyMetaLinks(CNavmesh& owner);
    };

    class CMetaConnectionList
    {
    public:
        static constexpr int32_t kNotFound = -1;

        // No records, not applied. The owner must outlive the list.
        explicit CMetaConnectionList(CNavmesh& owner);
        // ClearAll.
        ~CMetaConnectionList();
        CMetaConnectionList(const CMetaConnectionList&) = delete;
        CMetaConnectionList& operator=(const CMetaConnectionList&) = delete;

        // Appends a copy (enabled, without node sets) and returns its index;
        // while applied it enters the tree and the graphs at once.
        uint32_t AddConnection(const SMetaConnection& record);
        // Takes the record out of the tree, the graphs and its group, enables
        // it and makes it inert; its index stays taken. Nothing for an index
        // at or past the count.
        void RemoveConnection(uint32_t index);
        // Creates the node sets and the start-point tree of every record;
        // nothing when applied. A disabled record's custom links start
        // disabled.
        void Apply();
        // Destroys them; the records stay.
        void Unapply();
        // Unapply, then no records and no groups.
        void ClearAll();
        // The record's group (or the record alone, without group) disabled or
        // enabled. Nothing for -1 or an index at or past the count (path data
        // may release a connection after ClearAll).
        void DisableGroup(uint32_t index);
        void EnableGroup(uint32_t index);
        // The record whose start lies nearest the point, strictly within the
        // radius (3-D), sharing a graph with the mask and not disabled;
        // kNotFound when none or not applied.
        int32_t FindNearestConnection(const Vec3& point, float radius, uint32_t graphMask) const;

        uint32_t Count() const { return m_records.Count(); }
        SMetaConnection& Record(uint32_t index) { return m_records[index]; }
        const SMetaConnection& Record(uint32_t index) const { return m_records[index]; }
        bool IsApplied() const { return m_applied; }

    private:
        struct SGroupEntry
        {
            int32_t key;
            uint32_t index;
        };
        template <typename T>
        using TPathArray = TDynArray<T, TaggedAllocator<MEMTAG_PATH>>;

        // Creates the record's node sets in the owner's graphs of its mask.
        void CreateMetaLinks(uint32_t index);
        template <typename Action>
        void ForGroup(uint32_t index, Action&& action);

        TPathArray<SMetaConnection> m_records;
        TKdTree<SKdPoint> m_startPoints;
        bool m_applied = false;
        CNavmesh& m_owner;
        // Sorted by key; one entry per record with a group.
        TPathArray<SGroupEntry> m_groups;
    };
}
