#pragma once
// Path finding in the running program: the one path-finding manager, made at
// start-up. It answers the world's path-finding operations (the navigation
// data for the map-object grid, occluders spawned by trigger zones, the
// game clock once a frame) and loads the level's navigation for the map
// stand-in, bracketed as a level load brackets it (BeginAreaLoad,
// LoadNavigation, FinalizeMapLoad). After each load it asks for the
// level's probe path (FindPath, then ShortenPath) the way an NPC's request
// does and keeps the result for the report, until a debug script run by
// the navigation natives does this.
//
// Report lines: the level's navigation (triangles, graphs, nodes, links,
// islands, occluders, meta connections), the game clock it was given last
// and the probe path (points,
// length, segments that pass the line test, the points).
//
// Threads: the thread that runs the world and the scripts (the main thread
// here), one call at a time.

#include "navigation/PathfindManager.h"
#include "program/LevelLoaderStandIn.h"
#include "world/WorldServices.h"

#include <string>
#include <vector>

class CReportWriter;

class CNavigationService final : public IWorldPathfinding, public ILevelNavigation
{
public:
    CNavigationService() = default;
    CNavigationService(const CNavigationService&) = delete;
    CNavigationService& operator=(const CNavigationService&) = delete;

    PathLib::CNavmesh* GetNavmesh() override { return &m_manager.GetNavmesh(); }
    int32_t SpawnOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom, float top,
                          uint32_t flags) override;
    void SetGameTime(float seconds) override { m_manager.SetGameTime(seconds); }

    void LoadLevelNavigation(const char* baseName) override;
    void ProbePath(const Vec3& from, const Vec3& to) override;

    PathLib::CPathfindManager& GetManager() { return m_manager; }
    void Report(CReportWriter& out) const;

private:
    struct SProbe
    {
        bool asked = false;
        bool found = false;
        Vec3 from;
        Vec3 to;
        std::vector<Vec3> points;
        uint32_t clearSegments = 0;
    };

    PathLib::CPathfindManager m_manager;
    bool m_loadFailed = false;
    SProbe m_probe;
};
