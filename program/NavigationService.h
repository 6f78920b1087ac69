#pragma once
// Path finding in the running program: the one path-finding manager, made at
// start-up. It answers the world's path-finding operations (the navigation
// data for the map-object grid, occluders spawned by trigger zones, the
// game clock once a frame) and the script API's navigation: the level
// scripts' area-load bracket and navigation (QAreaLoader) and the
// navigation queries of QPhysic, whose creature tests go to the creature
// service the agents manager registered with the manager.
//
// Report lines: the level's navigation (triangles, graphs, nodes, links,
// islands, occluders, meta connections) and the game clock it was given
// last.
//
// Threads: the thread that runs the world and the scripts (the main thread
// here), one call at a time.

#include "navigation/PathfindManager.h"
#include "script/api/ScriptApiState.h"
#include "world/WorldServices.h"


class CReportWriter;

class CNavigationService final : public IWorldPathfinding, public IScriptNavigation
{
public:
    CNavigationService() = default;
    CNavigationService(const CNavigationService&) = delete;
    CNavigationService& operator=(const CNavigationService&) = delete;

    PathLib::CNavmesh* GetNavmesh() override { return &m_manager.GetNavmesh(); }
    int32_t SpawnOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom, float top,
                          uint32_t flags) override;
    void SetGameTime(float seconds) override { m_manager.SetGameTime(seconds); }

    // IScriptNavigation: the level's navigation.
    void LoadNavigation(const String& name) override;
    void UnloadNavigation() override { m_manager.UnloadNavigation(); }
    void BeginAreaLoad() override { m_manager.BeginAreaLoad(); }
    void FinalizeMapLoad() override { m_manager.FinalizeMapLoad(); }
    void BeginShutdown() override { m_manager.BeginShutdown(); }
    void CreateEmptyNavigationData() override;
    void LoadTransformableNavmesh(const String& name) override { m_manager.LoadTransformableNavmesh(name.GetText()); }
    void SetTransformableNavmesh(const Vec3& position, const Quaternion& rotation) override
    {
        m_manager.SetTransformableNavmesh(position, rotation);
    }
    void UpdateTransformableNavmesh() override { m_manager.ActivateTransformableNavmesh(); }
    void DisableTransformableNavmesh() override { m_manager.DisableTransformableNavmesh(); }
    bool GetBounds(AABB& box) override;

    // IScriptNavigation: the queries.
    bool TestLine(const Vec3& from, const Vec3& to, float radius, uint32_t flags, int32_t excludedId) override
    {
        return m_manager.TestLine(from, to, radius, flags, excludedId);
    }
    bool TestLocation(const Vec3& point, float radius, uint32_t flags, int32_t excludedId) override
    {
        return m_manager.TestLocation(point, radius, flags, excludedId);
    }
    bool TestCreatureLine(const Vec3& from, const Vec3& to, float radius, int32_t excludedId) override;
    bool TestCreaturePoint(const Vec3& point, float radius, int32_t excludedId) override;
    bool GetHeightAt(const Vec3& point, float bottom, float top, float& height) override
    {
        return m_manager.GetNavmesh().GetHeightAt(Vec2(point.x, point.y), bottom, top, height);
    }
    bool GetHeight(const Vec3& point, float& height) override { return m_manager.GetNavmesh().GetHeight(point, height); }
    bool GetHeightAlong(const Vec3& target, const Vec3& start, float& height) override
    {
        return m_manager.GetNavmesh().GetHeightAlong(target, start, height);
    }
    int32_t SpawnMetaConnection(const Vec3& from, const Vec3& to, int32_t scriptId, int16_t flags, uint32_t graphMask,
                                float cost, int32_t group) override
    {
        return m_manager.SpawnMetaConnection(from, to, scriptId, flags, graphMask, cost, group);
    }
    void DestroyMetaConnection(int32_t id) override { m_manager.DestroyMetaConnection(id); }

    PathLib::CPathfindManager& GetManager() { return m_manager; }
    void Report(CReportWriter& out) const;

private:
    PathLib::CPathfindManager m_manager;
    bool m_loadFailed = false;
};
