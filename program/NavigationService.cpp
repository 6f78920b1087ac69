#include "program/NavigationService.h"

#include "navigation/WaypointGraph.h"
#include "program/ProgramReport.h"

#include <cmath>
#include <set>

int32_t CNavigationService::SpawnOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom, float top,
                                          uint32_t flags)
{
    return m_manager.SpawnOccluder(persistent, points, count, bottom, top, flags);
}

void CNavigationService::LoadLevelNavigation(const char* baseName)
{
    m_probe = SProbe();
    m_manager.BeginAreaLoad();
    if (baseName != nullptr)
    {
        m_loadFailed = !m_manager.LoadNavigation(baseName);
    }
    else
    {
        m_manager.UnloadNavigation();
        m_manager.CreateEmptyNavigationData();
        m_loadFailed = false;
    }
    m_manager.FinalizeMapLoad();
}

void CNavigationService::ProbePath(const Vec3& from, const Vec3& to)
{
    // The request order of an NPC's steering: search started, start put on
    // the mesh, old links released, the search, then shortening.
    PathLib::CPathfindData data;
    data.Bind(m_manager);
    data.SetGraphIndex(1);
    m_probe = SProbe();
    m_probe.asked = true;
    m_probe.from = from;
    m_probe.to = to;
    data.OnPathSearchStarted();
    data.start = from;
    float height = 0.0f;
    if (m_manager.GetNavmesh().GetHeight(from, height))
        data.start.z = height;
    data.goal = to;
    data.ReleasePathLinks();
    if (!m_manager.FindPath(data))
    {
        data.OnPathFailed();
        return;
    }
    data.OnPathFound();
    m_manager.ShortenPath(data);
    m_probe.found = true;
    for (uint32_t i = 0; i < data.path.Count(); ++i)
    {
        m_probe.points.push_back(data.path[i]);
        if (i > 0 && m_manager.TestLine(data.path[i - 1], data.path[i], data.radius, data.testFlags, -1))
            ++m_probe.clearSegments;
    }
}

void CNavigationService::Report(CReportWriter& out) const
{
    const PathLib::CNavmesh& navmesh = m_manager.GetNavmesh();
    uint32_t nodes = 0, links = 0;
    std::set<std::pair<uint32_t, int16_t>> islands;
    for (uint32_t g = 0; g < navmesh.GetGraphCount(); ++g)
    {
        const PathLib::CWaypointGraph& graph = *navmesh.GetGraphAt(g);
        nodes += graph.NodeCount();
        links += graph.LinkCount();
        for (uint32_t i = 0; i < graph.NodeCount(); ++i)
        {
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
    if (!m_probe.asked)
        return;
    if (!m_probe.found)
    {
        out.Line("probe from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f): no path", m_probe.from.x, m_probe.from.y,
                 m_probe.from.z, m_probe.to.x, m_probe.to.y, m_probe.to.z);
        return;
    }
    float length = 0.0f;
    std::string points;
    char text[96];
    for (size_t i = 0; i < m_probe.points.size(); ++i)
    {
        const Vec3& p = m_probe.points[i];
        if (i > 0)
            length += (p - m_probe.points[i - 1]).Length();
        std::snprintf(text, sizeof text, "%s(%.2f, %.2f, %.2f)", i > 0 ? " " : "", p.x, p.y, p.z);
        points += text;
    }
    out.Line("probe from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f): %zu points, length %.2f, segments clear %u of "
             "%zu",
             m_probe.from.x, m_probe.from.y, m_probe.from.z, m_probe.to.x, m_probe.to.y, m_probe.to.z,
             m_probe.points.size(), length, m_probe.clearSegments, m_probe.points.size() - 1);
    out.Line("probe path %s", points.c_str());
}
