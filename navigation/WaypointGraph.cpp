/*
 * Keeps a waypoint graph in two parts: static nodes and links lie in arrays where the id is the
 * index, while node sets add records allocated one by one, with the set number in the upper 16
 * bits of the id. Links name their ends by pointer and nodes list their links by pointer, so
 * ReserveNodes, ReserveLinks and Compact must re-point whatever refers into an array they move. A
 * set needs its number from Register before it adds nodes, and Unregister unhooks it before its
 * records are deleted. Edits collect the nodes they touch in a dirty list for a later island
 * update.
 */
#include "navigation/WaypointGraph.h"

#include "app/ErrorSystem.h"
#include "navigation/Navmesh.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace PathLib
{
    namespace
    {
        // Re-points p when it lies in the old array [oldBase, oldBase +
        // count): the same index in newBase, or null when the remap drops
        // it. Addresses are compared as integers (the old block may be gone).
        template <typename T, typename Remap>
        void Repoint(T*& p, uintptr_t oldBase, uint32_t count, T* newBase, Remap&& remap)
        {
            // An address of oldBase + 3 * sizeof(T) gives index 3; if remap(3) is 1, p becomes
            // newBase + 1. Pointers outside the old block, such as those to a set's records, are
            // left alone.
            const uintptr_t address = reinterpret_cast<uintptr_t>(p);
            if (p == nullptr || address < oldBase || address >= oldBase + uintptr_t(count) * sizeof(T))
                return;
            const uint32_t index = uint32_t((address - oldBase) / sizeof(T));
            const uint32_t target = remap(index);
            p = target == UINT32_MAX ? nullptr : newBase + target;
        }

        // For arrays that only grow: an element keeps its index and changes its address alone.
        constexpr auto kSameIndex = [](uint32_t index) { return index; };
    }

    // ---- Records

    void CPathNode::RemoveLink(const CPathLink* link)
    {
        // Takes out the first match only, so a link listed twice keeps its other entry. A link not
        // in the list changes nothing.
        for (uint32_t i = 0; i < links.Count(); ++i)
            if (links[i] == link)
            {
                links.RemoveAt(i);
                return;
            }
    }

    CPathLink* CPathNode::FindLinkTo(const CPathNode* other) const
    {
        // A one-way link is found from its first end alone, since the second end's list does not
        // hold it.
        for (CPathLink* link : links)
            if (link->Other(this) == other)
                return link;
        return nullptr;
    }

    void CPathNode::MarkRemoved()
    {
        // Sets flags and nothing more: lists, ends and records stay as they are, and for static
        // elements Compact does the actual removal later.
        flags |= GraphFlags::REMOVED;
        for (CPathLink* link : links)
            link->flags |= GraphFlags::REMOVED;
    }

    void CPathNode::DetachLinks()
    {
        // The other ends drop their entries at once, while this node's own list is left whole
        // until the loop over it is done. That is why a link back to this node skips RemoveLink.
        // The link records are not freed; they stay with the array or set that holds them.
        for (CPathLink* link : links)
        {
            link->flags |= GraphFlags::REMOVED;
            if (CPathNode* other = link->Other(this); other != nullptr && other != this)
                other->RemoveLink(link);
            link->a = nullptr;
            link->b = nullptr;
        }
        links.Clear();
    }

    void CPathLink::Connect(CPathNode* first, CPathNode* second)
    {
        // Sets the ends and the cost but enters the link in no list; callers do that. The cost is
        // the straight distance in space: (0, 0, 0) to (3, 4, 0) costs 5.
        a = first;
        b = second;
        cost = (first->position - second->position).Length();
    }

    void CPathLink::Detach()
    {
        if (a == nullptr || b == nullptr)
            return;
        // Both lists are cleared before the ends are forgotten. For a one-way link the second call
        // finds no entry and does nothing.
        a->RemoveLink(this);
        b->RemoveLink(this);
        a = nullptr;
        b = nullptr;
    }

    // These versions refuse all three requests and leave the search data untouched.
    bool CCustomLink::Reserve(CPathfindData*) { return false; }
    bool CCustomLink::Release(CPathfindData*) { return false; }
    bool CCustomLink::Traverse(CPathfindData*) { return false; }

    void DeleteLink(CPathLink* link)
    {
        // A custom link is deleted through its own type, so that its own destructor runs.
        if (CCustomLink* custom = AsCustomLink(link))
            delete custom;
        else
            delete link;
    }

    // ---- The graph

    CWaypointGraph::CWaypointGraph(CNavmesh* navmesh, uint32_t setIndex, uint32_t serial, float agentRadius)
        : m_navmesh(navmesh), m_searcher(std::make_unique<CAStarPathfinder>(this)), m_setIndex(setIndex),
          m_serial(serial), m_agentRadius(agentRadius)
    {
    }

    CWaypointGraph::~CWaypointGraph()
    {
        // The sets belong to their makers, who may delete them later: they
        // must not reach back into this graph then.
        for (SSetEntry& entry : m_sets)
            entry.set->m_graph = nullptr;
    }

    void CWaypointGraph::Clear()
    {
        // The tree goes before the nodes its items point to. The sets lose their records but live
        // on unregistered: with m_graph null, their destructors skip Unregister.
        m_tree.reset();
        m_nodes = {};
        m_links = {};
        for (SSetEntry& entry : m_sets)
        {
            entry.set->Clear();
            entry.set->m_graph = nullptr;
        }
        m_sets = {};
        m_dirty.Clear();
    }

    CNodeSet* CWaypointGraph::FindSet(uint32_t setId) const
    {
        const uint32_t at = SetLowerBound(setId);
        return at < m_sets.Count() && m_sets[at].setId == setId ? m_sets[at].set : nullptr;
    }

    uint32_t CWaypointGraph::SetLowerBound(uint32_t setId) const
    {
        // m_sets is sorted by setId. With ids 2, 5 and 9, a search for 5 gives 1, for 6 gives 2
        // and for 12 gives 3, the count; callers therefore check both the bound and the id.
        return uint32_t(std::lower_bound(m_sets.begin(), m_sets.end(), setId,
                                         [](const SSetEntry& e, uint32_t id) { return e.setId < id; }) -
                        m_sets.begin());
    }

    void CWaypointGraph::InsertSet(uint32_t setId, CNodeSet* set)
    {
        // An equal id would go behind those present, so FindSet and RemoveSet would keep meeting
        // the oldest. Register picks free ids, so it does not cause this.
        uint32_t at = SetLowerBound(setId);
        while (at < m_sets.Count() && m_sets[at].setId == setId)
            ++at;
        m_sets.Insert(at, {setId, set});
    }

    void CWaypointGraph::RemoveSet(uint32_t setId)
    {
        const uint32_t at = SetLowerBound(setId);
        if (at < m_sets.Count() && m_sets[at].setId == setId)
            m_sets.RemoveAt(at);
    }

    CPathNode* CWaypointGraph::FindNode(uint32_t id)
    {
        // The id 5 is static node 5, while 0x00030005 is node 5 of set 3. An unknown set or an
        // index past the end gives null.
        if (id < 0x10000)
            return id < m_nodes.Count() ? &m_nodes[id] : nullptr;
        const CNodeSet* set = FindSet(id >> 16);
        const uint32_t index = id & 0xFFFF;
        return set && index < set->m_nodes.Count() ? set->m_nodes[index] : nullptr;
    }

    CPathLink* CWaypointGraph::FindLink(uint32_t id)
    {
        if (id < 0x10000)
            return id < m_links.Count() ? &m_links[id] : nullptr;
        const CNodeSet* set = FindSet(id >> 16);
        const uint32_t index = id & 0xFFFF;
        return set && index < set->m_links.Count() ? set->m_links[index] : nullptr;
    }

    void CWaypointGraph::InsertIntoTree(CPathNode* node)
    {
        if (m_tree)
            m_tree->Insert(node);
    }

    CPathNode* CWaypointGraph::AddNode(const Vec3& position, uint32_t flags)
    {
        // Differs from AddStaticNode only in marking the new node for the next island update.
        CPathNode* node = AddStaticNode(position, flags);
        if (node)
            MarkDirty(node);
        return node;
    }

    CPathNode* CWaypointGraph::AddStaticNode(const Vec3& position, uint32_t flags)
    {
        // A full array gives null instead of growing, because growth would move the nodes while
        // links, tree and dirty list still point to the old block. Room is made beforehand with
        // ReserveNodes, which re-points them. kMaxStaticElements caps the count even where
        // capacity is left.
        if (m_nodes.Count() == m_nodes.Capacity() || m_nodes.Count() >= kMaxStaticElements)
            return nullptr;
        CPathNode record;
        record.id = m_nodes.Count();
        record.flags = flags;
        record.position = position;
        // The tree must be given the address inside the array, not that of the local record, which
        // ends with this call.
        CPathNode* node = &m_nodes.PushBack(record);
        InsertIntoTree(node);
        return node;
    }

    CPathLink* CWaypointGraph::AddStaticLink(CPathNode* a, CPathNode* b, uint32_t flags)
    {
        if (m_links.Count() == m_links.Capacity() || m_links.Count() >= kMaxStaticElements)
            return nullptr;
        CPathLink record;
        record.id = m_links.Count();
        record.flags = flags;
        CPathLink* link = &m_links.PushBack(record);
        // Connected after it is stored, since both nodes' lists take the address of the array
        // element. As with nodes, a full array gives null, and room comes from ReserveLinks.
        link->Connect(a, b);
        a->AddLink(link);
        b->AddLink(link);
        return link;
    }

    CPathLink* CWaypointGraph::AddLink(CPathNode* a, CPathNode* b, uint32_t flags)
    {
        if (m_links.Count() == m_links.Capacity())
        {
            ReportOutOfLinks();
            // Twice the node count alone may leave no free slot.
            const uint32_t twiceNodes = m_nodes.Count() * 2;
            const uint32_t twiceCapacity = m_links.Capacity() * 2 + 2;
            // With 10 nodes and all 30 slots used, the candidates are 20 and 62, so 62 is
            // reserved; from an empty start it is at least 2. Only links move here: a and b stay
            // valid, but a static link pointer obtained before this call may not. AddStaticLink
            // can still return null at kMaxStaticElements.
            ReserveLinks(twiceNodes > twiceCapacity ? twiceNodes : twiceCapacity);
        }
        CPathLink* link = AddStaticLink(a, b, flags);
        if (link)
        {
            MarkDirty(a);
            MarkDirty(b);
        }
        return link;
    }

    void CWaypointGraph::ReportOutOfLinks()
    {
        if (m_generating)
        {
            // A box only while generation runs: a user sits in front of the
            // tool then. In play the array grows without stopping the game.
            char text[512];
            std::snprintf(text, sizeof text, "%s", kOutOfLinksText);
            if (m_navmesh)
                m_navmesh->ShowWarningAt(kOutOfLinksSource, kOutOfLinksLine, text);
            else
                ReportWarningAt(kOutOfLinksSource, kOutOfLinksLine, text);
        }
        else if (m_lineSink)
            m_lineSink->WriteLine(kOutOfLinksText);
        else
            std::fputs(kOutOfLinksText, stderr);
    }

    void CWaypointGraph::RelinkLink(CPathLink* link, CPathNode* a, CPathNode* b, uint32_t flags)
    {
        // Detach has to come first: once Connect overwrites the ends, the old nodes could no
        // longer be found and would keep entries for a link that has left them. The record keeps
        // its id and address.
        link->Detach();
        link->flags = flags;
        link->Connect(a, b);
        a->AddLink(link);
        b->AddLink(link);
        MarkDirty(a);
        MarkDirty(b);
    }

    void CWaypointGraph::ReserveNodes(uint32_t n)
    {
        if (m_nodes.Capacity() >= n)
            return;
        // The base is noted before Reserve, which may free the old block. Node pointers held
        // outside the graph are not re-pointed and have to be fetched again by id.
        const uintptr_t oldBase = reinterpret_cast<uintptr_t>(m_nodes.Data());
        const uint32_t count = m_nodes.Count();
        m_nodes.Reserve(n);
        // Every link that can name a static node: static links and the sets'
        // (a one-way link names its second end without standing in its list).
        ForEachLink([&](CPathLink& link) {
            Repoint(link.a, oldBase, count, m_nodes.Data(), kSameIndex);
            Repoint(link.b, oldBase, count, m_nodes.Data(), kSameIndex);
        });
        // Ids do not change, so the list stays in order and needs new addresses only.
        for (CPathNode*& dirty : m_dirty)
            Repoint(dirty, oldBase, count, m_nodes.Data(), kSameIndex);
        // Positions are unchanged too, so the tree's structure still fits and its items are
        // patched in place rather than rebuilt.
        if (m_tree)
            m_tree->ForEachItem(
                [&](CPathNode*& item) { Repoint(item, oldBase, count, m_nodes.Data(), kSameIndex); });
    }

    void CWaypointGraph::ReserveLinks(uint32_t n)
    {
        if (m_links.Capacity() >= n)
            return;
        const uintptr_t oldBase = reinterpret_cast<uintptr_t>(m_links.Data());
        const uint32_t count = m_links.Count();
        m_links.Reserve(n);
        // Static links are pointed to from the nodes' lists. Entries for a set's links lie outside
        // the old block, and Repoint passes over them.
        ForEachNode([&](CPathNode& node) {
            for (CPathLink*& entry : node.links)
                Repoint(entry, oldBase, count, m_links.Data(), kSameIndex);
        });
    }

    // Drops the static nodes and links flagged REMOVED, closes the gaps and renumbers. The order
    // matters: links of dropped nodes are flagged first, then links are packed, then nodes, and
    // the tree is rebuilt last. Kept elements hold their relative order, but their ids and
    // addresses can change, so those kept by callers are stale afterwards.
    void CWaypointGraph::Compact()
    {
        // A link cannot outlive a dropped end: it goes too.
        auto dropped = [&](const CPathNode* end) {
            // The id test leaves out set nodes: only the static arrays are packed here.
            return end != nullptr && end->id < 0x10000 && (end->flags & GraphFlags::REMOVED);
        };
        for (CPathLink& link : m_links)
            if (dropped(link.a) || dropped(link.b))
                link.flags |= GraphFlags::REMOVED;
        for (const SSetEntry& entry : m_sets)
            for (CPathLink* link : entry.set->m_links)
                if (dropped(link->a) || dropped(link->b))
                {
                    // A set's links are not in m_links, so the packing below does not reach them.
                    // They are unhooked here, while the dropped node can still be followed. The
                    // record stays in its set, whose other links thus keep their index and id.
                    link->flags |= GraphFlags::REMOVED;
                    if (link->a)
                        link->a->RemoveLink(link);
                    if (link->b && link->b != link->a)
                        link->b->RemoveLink(link);
                    link->a = link->b = nullptr;
                }

        // Links: take the removed ones out of their ends' lists, then move
        // the kept ones down and re-point every list entry.
        TGraphArray<uint32_t> remap;
        remap.Resize(m_links.Count());
        // With links 0 to 4 of which 1 and 3 are removed, remap becomes 0, none, 1, none, 2 (none
        // being UINT32_MAX) and kept ends at 3.
        uint32_t kept = 0;
        for (uint32_t j = 0; j < m_links.Count(); ++j)
        {
            CPathLink& link = m_links[j];
            if (link.flags & GraphFlags::REMOVED)
            {
                if (link.a)
                    link.a->RemoveLink(&link);
                if (link.b && link.b != link.a)
                    link.b->RemoveLink(&link);
                link.a = link.b = nullptr;
                remap[j] = UINT32_MAX;
            }
            else
                remap[j] = kept++;
        }
        const uintptr_t linkBase = reinterpret_cast<uintptr_t>(m_links.Data());
        const uint32_t linkCount = m_links.Count();
        // The block itself stays where it is, so old and new base are equal and only indices
        // change. Entries are set to the slot each link is about to take, before the records move.
        ForEachNode([&](CPathNode& node) {
            for (uint32_t e = 0; e < node.links.Count();)
            {
                Repoint(node.links[e], linkBase, linkCount, m_links.Data(), [&](uint32_t i) { return remap[i]; });
                // A removed link listed twice keeps its second entry.
                if (node.links[e] == nullptr)
                    node.links.RemoveAt(e);
                else
                    ++e;
            }
        });
        // Going upwards is safe for the data because remap[j] is at most j: the slot written to
        // has been dropped or moved already. In the example 2 goes to 1, then 4 to 2.
        for (uint32_t j = 0; j < linkCount; ++j)
            if (remap[j] != UINT32_MAX && remap[j] != j)
                m_links[remap[j]] = m_links[j];
        m_links.Resize(kept);
        // FindLink uses a static id as the index, so the ids must match the new slots.
        for (uint32_t j = 0; j < kept; ++j)
            m_links[j].id = j;

        // Nodes: the same, re-pointing link ends and the dirty list.
        remap.Resize(m_nodes.Count());
        kept = 0;
        for (uint32_t i = 0; i < m_nodes.Count(); ++i)
            remap[i] = (m_nodes[i].flags & GraphFlags::REMOVED) ? UINT32_MAX : kept++;
        // With no node dropped, node addresses, ids and the tree all still hold.
        if (kept == m_nodes.Count())
            return;
        const uintptr_t nodeBase = reinterpret_cast<uintptr_t>(m_nodes.Data());
        const uint32_t nodeCount = m_nodes.Count();
        auto byRemap = [&](uint32_t i) { return remap[i]; };
        // Done while the nodes still stand in their old slots, whose indices remap translates.
        ForEachLink([&](CPathLink& link) {
            Repoint(link.a, nodeBase, nodeCount, m_nodes.Data(), byRemap);
            Repoint(link.b, nodeBase, nodeCount, m_nodes.Data(), byRemap);
        });
        // Packing keeps the relative order and set ids lie above all static ones, so the list
        // remains sorted after the renumbering. The index advances only when nothing was removed,
        // or the entry moving into the gap would be skipped.
        for (uint32_t i = 0; i < m_dirty.Count();)
        {
            Repoint(m_dirty[i], nodeBase, nodeCount, m_nodes.Data(), byRemap);
            if (m_dirty[i] == nullptr)
                m_dirty.RemoveAt(i);
            else
                ++i;
        }
        // Upwards again, for the same reason as with the links; the move carries a node's list of
        // links along to its new slot.
        for (uint32_t i = 0; i < nodeCount; ++i)
            if (remap[i] != UINT32_MAX && remap[i] != i)
                m_nodes[remap[i]] = std::move(m_nodes[i]);
        m_nodes.Resize(kept);
        for (uint32_t i = 0; i < kept; ++i)
            m_nodes[i].id = i;
        if (m_tree)
        {
            // The old tree's items point to slots that may now hold another node or none, so it is
            // discarded rather than patched. A graph without a tree is left without one.
            m_tree.reset();
            RebuildTree();
        }
    }

    void CWaypointGraph::RebuildTree()
    {
        if (!m_tree)
            m_tree = std::make_unique<CKdTree>();
        // The tree works with pointers into m_nodes, so that array must not be moved afterwards
        // without re-pointing or rebuilding, as ReserveNodes and Compact do.
        TGraphArray<CPathNode*> nodes;
        nodes.Reserve(m_nodes.Count());
        for (CPathNode& node : m_nodes)
            nodes.PushBack(&node);
        m_tree->Build(nodes.Data(), nodes.Count());
    }

    void CWaypointGraph::MoveNode(CPathNode* node, const Vec3& position)
    {
        if (m_tree)
        {
            // The node leaves the tree under its old position and returns under the new one, so no
            // item changes place while the tree holds it.
            m_tree->Remove(node);
            node->position = position;
            m_tree->Insert(node);
        }
        else
            node->position = position;
    }

    void CWaypointGraph::CopyTransformed(const CWaypointGraph& source, const Matrix44& matrix)
    {
        m_nodes = {};
        m_links = {};
        m_dirty.Clear();
        // Both arrays get their full size before any pointer is taken, so the addresses FindLink
        // and FindNode return below stay put. The source's pointers cannot be copied, as they lead
        // into its own arrays; each is translated through its id.
        m_nodes.Resize(source.m_nodes.Count());
        m_links.Resize(source.m_links.Count());
        for (uint32_t i = 0; i < m_nodes.Count(); ++i)
        {
            const CPathNode& from = source.m_nodes[i];
            CPathNode& to = m_nodes[i];
            to.flags = from.flags;
            to.id = from.id;
            to.position = matrix.TransformPoint(from.position);
            to.island = from.island;
            to.links.Reserve(from.links.Count());
            // A set's link would resolve to another set in this graph.
            for (const CPathLink* link : from.links)
                if (link->id < 0x10000)
                    if (CPathLink* mine = FindLink(link->id))
                        to.links.PushBack(mine);
        }
        for (uint32_t j = 0; j < m_links.Count(); ++j)
        {
            const CPathLink& from = source.m_links[j];
            CPathLink& to = m_links[j];
            to.flags = from.flags;
            to.id = from.id;
            // A placement only turns and shifts, so lengths and costs carry over. The extra cost
            // is not taken from the source but starts at zero.
            to.cost = from.cost;
            to.extraCost = 0.0f;
            // An end in one of the source's sets becomes null, as only static records are copied.
            to.a = from.a && from.a->id < 0x10000 ? FindNode(from.a->id) : nullptr;
            to.b = from.b && from.b->id < 0x10000 ? FindNode(from.b->id) : nullptr;
        }
        m_tree.reset();
        RebuildTree();
        ++m_changeStamp;
    }

    void CWaypointGraph::Transform(const CWaypointGraph& source, const Matrix44& matrix)
    {
        // Positions are computed from the source each time, not from the present ones, so rounding
        // does not build up over many moves. The smaller count keeps both arrays in range. Links,
        // costs and flags stay as they are.
        const uint32_t count = m_nodes.Count() < source.m_nodes.Count() ? m_nodes.Count() : source.m_nodes.Count();
        for (uint32_t i = 0; i < count; ++i)
            m_nodes[i].position = matrix.TransformPoint(source.m_nodes[i].position);
        // Every copied position may have changed, so the tree is built anew instead of moving
        // nodes one by one.
        m_tree.reset();
        RebuildTree();
        ++m_changeStamp;
    }

    bool CWaypointGraph::Validate()
    {
        const uint32_t flags = LayerFlag() | CNavmesh::IGNORE_OCCLUDERS;
        for (CPathLink& link : m_links)
        {
            if (link.a == nullptr || link.b == nullptr || link.a == link.b)
                return false;
            // FindLinkTo returns the first match, so this fails for a link absent from either list
            // and also for the later of two links joining the same nodes.
            if (link.a->FindLinkTo(link.b) != &link || link.b->FindLinkTo(link.a) != &link)
                return false;
            // Without a navmesh the geometric tests are skipped and the structure alone decides.
            if (m_navmesh && !m_navmesh->TestLine(link.a->position, link.b->position, 0.0f, flags))
                return false;
        }
        for (CPathNode& node : m_nodes)
        {
            if (m_navmesh && !m_navmesh->TestPoint(node.position, 0.0f, flags))
                return false;
            // The reverse check: a listed link, a set's included, must name this node as one of
            // its ends.
            for (const CPathLink* link : node.links)
                if (link->a != &node && link->b != &node)
                    return false;
        }
        return true;
    }

    void CWaypointGraph::UnmarkDirty(CPathNode* node)
    {
        // The id finds the place and the pointer confirms it; a node that is not listed changes
        // nothing.
        const uint32_t at = DirtyLowerBound(node->id);
        if (at < m_dirty.Count() && m_dirty[at] == node)
            m_dirty.RemoveAt(at);
    }

    uint32_t CWaypointGraph::DirtyLowerBound(uint32_t id) const
    {
        // m_dirty is in ascending id order, static nodes before set nodes. An id must not change
        // while its node is listed, unless the order survives, as it does in Compact.
        return uint32_t(std::lower_bound(m_dirty.begin(), m_dirty.end(), id,
                                         [](const CPathNode* n, uint32_t value) { return n->id < value; }) -
                        m_dirty.begin());
    }

    void CWaypointGraph::MarkDirty(CPathNode* node)
    {
        // With tracking off, edits leave no trace in the list. With it on, a node is listed once
        // however often it is touched.
        if (!m_islandTracking)
            return;
        const uint32_t at = DirtyLowerBound(node->id);
        if (at < m_dirty.Count() && m_dirty[at] == node)
            return;
        m_dirty.Insert(at, node);
    }

    // ---- Node sets

    CNodeSet::~CNodeSet()
    {
        // Unregister walks the nodes and links that Clear deletes, so it must come first. m_graph
        // is null if the set never registered, was unregistered, or outlived its graph.
        if (m_graph != nullptr)
            Unregister(*m_graph);
        Clear();
    }

    void CNodeSet::Clear()
    {
        // Frees the records without unhooking them from nodes elsewhere. Unregister has to have
        // done that, or those nodes must be gone already, as in the graph's Clear.
        for (CPathNode* node : m_nodes)
            delete node;
        for (CPathLink* link : m_links)
            DeleteLink(link);
        m_nodes = {};
        m_links = {};
    }

    void CNodeSet::Register(CWaypointGraph& graph)
    {
        // 0 would make the set's ids read as static ones, 0xFFFF is the
        // unregistered mark, and an id still registered would hide a set.
        for (uint32_t tries = 0; tries < 0x10000; ++tries)
        {
            // The id is 16 bits wide, so 0x10000 tries pass through each value once. After 0xFFFE,
            // the values 0xFFFF and 0 are skipped and 1 is tested next. Counting on from the last
            // id means a freed one is not handed out again until the counter comes round.
            ++graph.m_lastSetId;
            const uint16_t id = graph.m_lastSetId;
            if (id != 0 && id != kUnregistered && graph.FindSet(id) == nullptr)
            {
                m_setId = id;
                m_graph = &graph;
                graph.InsertSet(id, this);
                graph.BumpChangeStamp();
                return;
            }
        }
        FatalError("Out of waypoint node-set ids");
    }

    void CNodeSet::Unregister(CWaypointGraph& graph)
    {
        // A set that is not registered, or belongs to another graph, is left as it is.
        if (m_graph != &graph)
            return;
        m_graph = nullptr;
        for (CPathNode* node : m_nodes)
        {
            // The nodes the set joined may now lie apart: their islands are
            // renumbered at the next update.
            for (CPathLink* link : node->links)
            {
                // Must run before DetachLinks, which clears the ends that lead to the neighbours.
                // Nodes of this set are skipped, since they are leaving the graph.
                CPathNode* other = link->Other(node);
                if (other != nullptr && (other->id >> 16) != m_setId)
                    graph.MarkDirty(other);
            }
            node->DetachLinks();
            // The tree and the dirty list give up the node here, so that Clear can delete it later
            // without leaving them a dangling pointer.
            if (graph.m_tree)
                graph.m_tree->Remove(node);
            graph.UnmarkDirty(node);
        }
        graph.RemoveSet(m_setId);
        graph.BumpChangeStamp();
    }

    CPathNode* CNodeSet::AddNode(CWaypointGraph& graph, const Vec3& position, uint32_t flags)
    {
        CPathNode* node = new CPathNode;
        // Node 5 of set 3 gets 0x00030005. The index is the count before PushBack and so the
        // node's place in m_nodes, which FindNode relies on; the mask keeps it out of the set
        // number.
        node->id = (uint32_t(m_setId) << 16) | (m_nodes.Count() & 0xFFFF);
        node->flags = flags | GraphFlags::NODE_SET;
        node->position = position;
        m_nodes.PushBack(node);
        graph.InsertIntoTree(node);
        graph.MarkDirty(node);
        return node;
    }

    CPathLink* CNodeSet::CreateLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags, float cost)
    {
        CPathLink* link = new CPathLink;
        link->id = (uint32_t(m_setId) << 16) | (m_links.Count() & 0xFFFF);
        link->flags = flags | GraphFlags::NODE_SET;
        link->a = a;
        link->b = b;
        // A negative cost asks for the straight distance between the ends. Zero and above are
        // taken as given, so 0 makes a free link.
        link->cost = cost >= 0.0f ? cost : (a->position - b->position).Length();
        AttachLink(graph, a, b, link);
        return link;
    }

    void CNodeSet::AttachLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, CPathLink* link)
    {
        // Ends, id and cost must already be set; this enters the link in both lists. The set then
        // owns it and Clear deletes it, so it must have been allocated with new and belong to no
        // other set.
        a->AddLink(link);
        b->AddLink(link);
        m_links.PushBack(link);
        graph.MarkDirty(a);
        graph.MarkDirty(b);
    }

    void CNodeSet::AttachOneWayLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, CPathLink* link)
    {
        // Only a lists the link, so it cannot be found from b, although link->b names that node.
        // Both are still marked, as either one's island may be affected. Ownership passes to the
        // set as in AttachLink.
        a->AddLink(link);
        m_links.PushBack(link);
        graph.MarkDirty(a);
        graph.MarkDirty(b);
    }
}
