/*
 * Keeps the list of meta connections and publishes it in two forms: start points in a kd-tree for
 * radius searches, and link node sets in the navmesh's graphs. Apply creates both from the records
 * and Unapply takes them down; while applied, AddConnection and RemoveConnection keep them in step
 * with the records. A record's index is its identity across the tree, the group table and the node
 * sets, so removal blanks a record in place instead of shifting later ones. Group calls find their
 * members through a table sorted by key.
 */
#include "navigation/MetaConnectionList.h"

#include "navigation/MetaLink.h"
#include "navigation/Navmesh.h"
#include "navigation/PathfindData.h"
#include "navigation/WaypointGraph.h"

#include <algorithm>

namespace PathLib
{
    // ---- Records

    void SMetaConnection::FireAction(CPathfindData* pathData) const
    {
        if (actionId != -1 && pathData != nullptr)
            pathData->RunExternalScript(actionId);
    }

    // Sets state rather than counting, so one EnableRecord undoes several calls. The disabled mark
    // is kept even when no link exists yet, which lets Apply switch the link off once it is
    // created.
    void SMetaConnection::DisableRecord()
    {
        disabled = 1;
        if ((flags & APPLY_ON_PATHFIND) == 0)
            return;
        for (CMetalinkNodeSet* set : metaLinks)
        {
            if (set != nullptr && set->metaLink != nullptr)
                set->metaLink->flags |= GraphFlags::META_OFF;
        }
    }

    void SMetaConnection::EnableRecord()
    {
        disabled = 0;
        if ((flags & APPLY_ON_PATHFIND) == 0)
            return;
        for (CMetalinkNodeSet* set : metaLinks)
        {
            if (set != nullptr && set->metaLink != nullptr)
                set->metaLink->flags &= ~GraphFlags::META_OFF;
        }
    }

    // Needs the graphs still registered in the owner to unregister from them; where GetGraphAt
    // gives null, the set is only deleted. Nulling each slot makes a repeated call harmless.
    void SMetaConnection::DestroyMetaLinks(CNavmesh& owner)
    {
        for (uint32_t i = 0; i < kMaxGraphs; ++i)
        {
            if (metaLinks[i] == nullptr)
                continue;
            if (CWaypointGraph* graph = owner.GetGraphAt(i))
                metaLinks[i]->Unregister(*graph);
            delete metaLinks[i];
            metaLinks[i] = nullptr;
        }
    }

    // ---- The list

    CMetaConnectionList::CMetaConnectionList(CNavmesh& owner) : m_owner(owner) {}

    CMetaConnectionList::~CMetaConnectionList() { ClearAll(); }

    void CMetaConnectionList::CreateMetaLinks(uint32_t index)
    {
        const uint32_t graphs = m_owner.GetGraphCount();
        for (uint32_t i = 0; i < graphs; ++i)
        {
            // Bit i of the mask selects graph i: a mask of 5 gives sets in graphs 0 and 2 only.
            if ((m_records[index].graphMask & (1u << i)) == 0)
                continue;
            CMetalinkNodeSet* set = m_owner.CreateMetaLinkNodeSet(*m_owner.GetGraphAt(i), index);
            m_records[index].metaLinks[i] = set;
        }
    }

    uint32_t CMetaConnectionList::AddConnection(const SMetaConnection& record)
    {
        const uint32_t index = m_records.Count();
        SMetaConnection& added = m_records.PushBack(record);
        added.disabled = 0;
        // The copied record may carry pointers to sets another record owns; keeping them would let
        // DestroyMetaLinks delete the same set twice.
        for (CMetalinkNodeSet*& set : added.metaLinks)
            set = nullptr;
        if (added.groupKey != -1)
        {
            // Inserting after equal keys keeps the table sorted and a group's members in order of
            // addition: with keys 3, 5, 5, 8, a new 5 goes to position 3.
            const SGroupEntry* at = std::upper_bound(m_groups.begin(), m_groups.end(), added.groupKey,
                                                     [](int32_t key, const SGroupEntry& e) { return key < e.key; });
            m_groups.Insert(uint32_t(at - m_groups.begin()), {added.groupKey, index});
        }
        if (!m_applied)
            return index;
        if (added.flags & APPLY_ON_PATHFOLLOW)
            m_startPoints.Insert({added.start.x, added.start.y, added.start.z, index});
        if (added.flags & APPLY_ON_PATHFIND)
            CreateMetaLinks(index);
        return index;
    }

    void CMetaConnectionList::RemoveConnection(uint32_t index)
    {
        if (index >= m_records.Count())
            return;
        SMetaConnection& record = m_records[index];
        if (m_applied)
        {
            // The tree is descended by coordinates and matched by index, so the record's start
            // must still be the one it was inserted with.
            if (record.flags & APPLY_ON_PATHFOLLOW)
                m_startPoints.Remove({record.start.x, record.start.y, record.start.z, index});
            if (record.flags & APPLY_ON_PATHFIND)
                record.DestroyMetaLinks(m_owner);
        }
        if (record.groupKey != -1)
        {
            for (uint32_t i = 0; i < m_groups.Count(); ++i)
            {
                if (m_groups[i].key == record.groupKey && m_groups[i].index == index)
                {
                    m_groups.RemoveAt(i);
                    break;
                }
            }
        }
        // The links are already gone here, so this only resets the disabled mark.
        if (record.disabled)
            record.EnableRecord();
        // Blanked last, because the steps above still read the flags and the key. A second removal
        // of the same index then finds nothing to undo.
        record.groupKey = -1;
        record.actionId = -1;
        record.graphMask = 0;
        record.flags = 0;
    }

    void CMetaConnectionList::Apply()
    {
        // Running twice would overwrite the metaLinks pointers and leak the sets they own.
        if (m_applied)
            return;
        // Points are gathered first so the tree is built balanced in one go; single inserts never
        // rebalance it.
        TPathArray<SKdPoint> starts;
        const bool hasGraphs = m_owner.GetGraphCount() > 0;
        for (uint32_t index = 0; index < m_records.Count(); ++index)
        {
            SMetaConnection& record = m_records[index];
            if (record.flags & APPLY_ON_PATHFOLLOW)
                starts.PushBack({record.start.x, record.start.y, record.start.z, index});
            if ((record.flags & APPLY_ON_PATHFIND) && hasGraphs)
            {
                CreateMetaLinks(index);
                // Another agent holds this connection: its re-created link
                // starts disabled, as DisableRecord would leave it.
                if (record.disabled)
                    record.DisableRecord();
            }
        }
        if (!starts.Empty())
            m_startPoints.Build(starts.Data(), starts.Count());
        m_applied = true;
    }

    // Also harmless when nothing is applied, since null slots are skipped. Disabled marks survive,
    // so the next Apply restores them.
    void CMetaConnectionList::Unapply()
    {
        for (SMetaConnection& record : m_records)
        {
            if (record.flags & APPLY_ON_PATHFIND)
                record.DestroyMetaLinks(m_owner);
        }
        m_startPoints.Destroy();
        m_applied = false;
    }

    void CMetaConnectionList::ClearAll()
    {
        // Must come before the records are cleared, as they hold the pointers through which the
        // node sets are deleted.
        Unapply();
        // Node sets of records made inert while applied are gone already;
        // none is left to leak here.
        m_records.Clear();
        m_groups.Clear();
    }

    // Runs the action on each record sharing the key of the one at index, or on that record alone
    // when its key is -1. The action must not add or remove connections, because the loop holds a
    // pointer into the group table.
    template <typename Action>
    void CMetaConnectionList::ForGroup(uint32_t index, Action&& action)
    {
        if (index >= m_records.Count())
            return;
        const int32_t key = m_records[index].groupKey;
        if (key == -1)
        {
            action(m_records[index]);
            return;
        }
        const SGroupEntry* first = std::lower_bound(m_groups.begin(), m_groups.end(), key,
                                                    [](const SGroupEntry& e, int32_t k) { return e.key < k; });
        for (const SGroupEntry* entry = first; entry != m_groups.end() && entry->key == key; ++entry)
            action(m_records[entry->index]);
    }

    void CMetaConnectionList::DisableGroup(uint32_t index)
    {
        ForGroup(index, [](SMetaConnection& record) { record.DisableRecord(); });
    }

    void CMetaConnectionList::EnableGroup(uint32_t index)
    {
        ForGroup(index, [](SMetaConnection& record) { record.EnableRecord(); });
    }

    int32_t CMetaConnectionList::FindNearestConnection(const Vec3& point, float radius, uint32_t graphMask) const
    {
        // Disabled records stay in the tree and are rejected here, so switching them needs no tree
        // update. A rejected point does not shrink the search radius, so a farther usable one can
        // still win. Before Apply the tree is empty and the answer is kNotFound.
        const uint32_t found = m_startPoints.FindNearest(point, radius, [&](const SKdPoint& item) {
            const SMetaConnection& record = m_records[item.index];
            return (record.graphMask & graphMask) != 0 && record.disabled == 0;
        });
        return found == TKdTree<SKdPoint>::kNone ? kNotFound : int32_t(found);
    }
}
