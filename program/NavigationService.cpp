/*
 * Forwards navigation calls to the path-finding manager and settles a few cases itself. It
 * remembers whether the last load failed, refuses bounds while nothing is loaded, and answers
 * creature tests when no creature collisions are registered. Report walks the navmesh's graphs to
 * total their nodes, links and islands.
 */
#include "program/NavigationService.h"

#include "navigation/WaypointGraph.h"
#include "program/ProgramReport.h"

#include <set>

int32_t CNavigationService::SpawnOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom, float top,
                                          uint32_t flags)
{
    return m_manager.SpawnOccluder(persistent, points, count, bottom, top, flags);
}

void CNavigationService::LoadNavigation(const String& name)
{
    // Each load overwrites the flag, so a success clears an earlier failure; UnloadNavigation
    // leaves it as it was.
    m_loadFailed = !m_manager.LoadNavigation(name.GetText());
}

void CNavigationService::CreateEmptyNavigationData()
{
    m_manager.CreateEmptyNavigationData();
    m_loadFailed = false;
}

bool CNavigationService::GetBounds(AABB& box)
{
    // On false the caller's box is left untouched.
    if (!m_manager.IsLoaded())
        return false;
    box = m_manager.GetNavmesh().GetBounds();
    return true;
}

bool CNavigationService::TestCreatureLine(const Vec3& from, const Vec3& to, float radius, int32_t excludedId)
{
    PathLib::CPathfindManager::CCreatureCollisions* creatures = m_manager.GetCreatureCollisions();
    // With no creature collisions registered the answer is true, and no test runs.
    return creatures == nullptr || creatures->TestLine(from, to, radius, excludedId);
}

bool CNavigationService::TestCreaturePoint(const Vec3& point, float radius, int32_t excludedId)
{
    PathLib::CPathfindManager::CCreatureCollisions* creatures = m_manager.GetCreatureCollisions();
    return creatures == nullptr || creatures->TestPoint(point, radius, excludedId);
}

void CNavigationService::Report(CReportWriter& out) const
{
    const PathLib::CNavmesh& navmesh = m_manager.GetNavmesh();
    uint32_t nodes = 0, links = 0;
    // Islands are keyed by graph and number together, so island 1 of graph 0 and island 1 of graph
    // 1 count as two.
    std::set<std::pair<uint32_t, int16_t>> islands;
    for (uint32_t g = 0; g < navmesh.GetGraphCount(); ++g)
    {
        const PathLib::CWaypointGraph& graph = *navmesh.GetGraphAt(g);
        nodes += graph.NodeCount();
        links += graph.LinkCount();
        for (uint32_t i = 0; i < graph.NodeCount(); ++i)
        {
            // Nodes whose island number is zero or negative add to the node total but to no
            // island.
            if (graph.Node(i).island > 0)
                islands.insert({g, graph.Node(i).island});
        }
    }
    out.Line("level \"%s\": loaded %s%s, triangles %u, graphs %u, nodes %u, links %u, islands %zu, occluders %u, "
             "meta connections %u",
             m_manager.GetAreaName().GetText(), m_manager.IsLoaded() ? "yes" : "no", m_loadFailed ? " (failed)" : "",
             unsigned(navmesh.GetTriangleCount()), navmesh.GetGraphCount(), nodes, links, islands.size(),
             navmesh.GetOccluderGrid().GetOccluderCount(), navmesh.GetMetaConnections().Count());
    out.Line("game time %.2f s", m_manager.GetGameTime());
}
