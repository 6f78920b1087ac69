/*
 * Moves an agent's path state along and gives back what its path holds on the waypoint graph.
 * Completion and destruction both end in ReleasePathLinks; the base hooks for reset, failure and
 * blocking leave the link records in place. The release looks ids up through navigation and
 * graphIndex, so these must still name the graph the ids came from.
 */
#include "navigation/PathfindData.h"

#include "navigation/MetaConnectionList.h"
#include "navigation/Navmesh.h"
#include "navigation/WaypointGraph.h"

namespace PathLib
{
    CPathfindData::~CPathfindData()
    {
        if (metaconnectionId != kNone && navigation != nullptr)
            navigation->GetMetaConnections().EnableGroup(uint32_t(metaconnectionId));
        metaconnectionId = kNone;
        ReleasePathLinks();
    }

    void CPathfindData::RunExternalScript(int) {}

    void CPathfindData::OnPathCompleted()
    {
        state = PATH_IDLE;
        path.Clear();
        ReleasePathLinks();
    }

    void CPathfindData::OnPathBlocked() { state = PATH_BLOCKED; }
    void CPathfindData::OnPathSearchStarted() { state = PATH_SEARCHING; }

    void CPathfindData::OnPathFound()
    {
        state = PATH_FOLLOWING;
        pathIndex = 0;
    }

    void CPathfindData::OnPathFailed() { state = PATH_FAILED; }
    void CPathfindData::OnPathReset() { state = PATH_IDLE; }
    void CPathfindData::OnPathHeld() { state = PATH_HELD; }
    void CPathfindData::OnOutOfNavGraph() {}

    void CPathfindData::ReleasePathLinks()
    {
        if (pathLinks.Empty() && customLinkId == kNoLink)
            return;
        CWaypointGraph* graph = navigation != nullptr ? navigation->GetGraph(graphIndex) : nullptr;
        if (customLinkId != kNoLink && graph != nullptr)
        {
            if (CCustomLink* custom = AsCustomLink(graph->FindLink(customLinkId)))
                custom->Release(this);
        }
        // Cleared even without a graph, so a repeated call finds nothing to release.
        customLinkId = kNoLink;
        if (graph != nullptr)
        {
            for (uint32_t id : pathLinks)
            {
                // pathWeight must still be the value the link was loaded with: a cost of 10 at
                // weight 0.5 takes off 5.
                if (CPathLink* link = graph->FindLink(id))
                    link->extraCost -= link->cost * pathWeight;
            }
        }
        pathLinks.Clear();
    }
}
