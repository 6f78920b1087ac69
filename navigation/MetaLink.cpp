// Meta links: the node set that joins one meta connection into one waypoint
// graph, its links, and the hooks of the custom link.

#include "navigation/MetaLink.h"

#include "navigation/MetaConnectionList.h"
#include "navigation/Navmesh.h"
#include "navigation/PathfindData.h"
#include "navigation/WaypointGraph.h"

namespace PathLib
{
    namespace
    {
        // Each end of a connection is hooked to at most this many graph nodes.
        constexpr uint32_t kConnectLimit = 4;
    }

    bool CMetaLink::Reserve(CPathfindData* pathData)
    {
        pathData->flags |= PRF_KEEP_PATH | PRF_CUSTOM_LINK_PENDING;
        if (list != nullptr && metaConnection >= 0)
            list->DisableGroup(uint32_t(metaConnection));
        return true;
    }

    bool CMetaLink::Release(CPathfindData*)
    {
        if (list != nullptr && metaConnection >= 0)
            list->EnableGroup(uint32_t(metaConnection));
        return true;
    }

    bool CMetaLink::Traverse(CPathfindData* pathData)
    {
        pathData->customLinkId = CPathfindData::kNoLink;
        pathData->metaconnectionId = metaConnection;
        if (list != nullptr && metaConnection >= 0 && uint32_t(metaConnection) < list->Count())
            list->Record(uint32_t(metaConnection)).FireAction(pathData);
        return true;
    }

    namespace
    {
        // The fields both link kinds share: the id the link is going to
        // have, the flags, the cost (its length when negative), the ends.
        void InitConnectionLink(CPathLink& link, const CNodeSet& set, CPathNode* a, CPathNode* b, uint32_t flags,
                                float cost)
        {
            link.id = (uint32_t(set.SetId()) << 16) | (set.Links().Count() & 0xFFFF);
            link.flags = flags;
            link.cost = cost >= 0.0f ? cost : (a->position - b->position).Length();
            link.extraCost = 0.0f;
            link.a = a;
            link.b = b;
        }
    }

    CPathLink* CMetalinkNodeSet::CreatePlainLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags,
                                                 float cost)
    {
        CPathLink* link = new CPathLink;
        InitConnectionLink(*link, *this, a, b, flags | GraphFlags::NODE_SET | GraphFlags::META_CONNECTION, cost);
        // Only a lists it: the connection is taken from its start to its end.
        AttachOneWayLink(graph, a, b, link);
        return link;
    }

    CMetaLink* CMetalinkNodeSet::CreateMetaLink(CWaypointGraph& graph, CPathNode* a, CPathNode* b, uint32_t flags,
                                                float cost)
    {
        CMetaLink* link = new CMetaLink;
        InitConnectionLink(*link, *this, a, b,
                           flags | GraphFlags::NODE_SET | GraphFlags::META_CONNECTION | GraphFlags::META_LINK |
                               GraphFlags::CUSTOM,
                           cost);
        AttachOneWayLink(graph, a, b, link);
        return link;
    }

    CMetalinkNodeSet* CNavmesh::CreateMetaLinkNodeSet(CWaypointGraph& graph, uint32_t index)
    {
        const SMetaConnection& record = m_metaConnections.Record(index);
        auto* set = new CMetalinkNodeSet;
        set->metaConnectionIndex = index;
        set->Register(graph);
        const bool custom = record.actionId != -1;
        const uint32_t flags = custom ? GraphFlags::WIDE | GraphFlags::CUSTOM : GraphFlags::WIDE;
        CPathNode* start = set->AddNode(graph, record.start, flags);
        CPathNode* end = set->AddNode(graph, record.end, flags);
        if (custom)
        {
            CMetaLink* link = set->CreateMetaLink(graph, start, end, flags, record.cost);
            link->list = &m_metaConnections;
            link->metaConnection = int32_t(index);
            set->metaLink = link;
        }
        else
            set->CreatePlainLink(graph, start, end, flags, record.cost);
        set->ConnectNode(*this, graph, start, kConnectLimit);
        set->ConnectNode(*this, graph, end, kConnectLimit);
        graph.UpdateNodeLinks(start);
        graph.UpdateNodeLinks(end);
        graph.UpdateIslands();
        return set;
    }
}
