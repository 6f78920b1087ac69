#pragma once

// PathLib::CPathfindManager: the navigation of the loaded level and every
// question asked of it. It owns the level's navigation data (a CNavmesh:
// mesh, waypoint graphs, occluders, meta connections), the optional movable
// navmesh (CTransformableNavmesh) and knows the creature-collision service
// the agents manager registers. Scripts reach it through the QAreaLoader,
// QPhysic, CAgent and CTriggerZone natives; agents through their path data
// (CPathfindData, PathfindData.h).
//
// Files (PathfindManager.cpp, _paths, _nodes, _access):
// - the navigation's lifetime, the area-load bracket, the movable navmesh,
//   occluders, meta connections and the line and location tests;
// - path requests: FindPath, ExtendPath, CanReach, ShortenPath (PullString);
// - waypoint node searches over a graph's node tree;
// - the accessibility queries the scripts ask for an NPC.
//
// Graph selection: every request, search and query uses the navigation's
// GetGraph(data.graphIndex) (min(index, count - 1)); navigation without
// graphs fails them cleanly (false, null, -1).
//
// Failures are results (false, -1, FLT_MAX), never messages: a missing
// ".navmesh" gives the 20 x 20 default square, missing ".waypoints" give
// graphs generated for radius 0.75.
//
// Random numbers: the queries draw from GetGlobalRandom(); the order of the
// draws is part of each query's result.
//
// Threads: none of its own, no lock. Every call comes from the thread that
// runs the world and the scripts (the loading thread during a level load,
// the main thread in play), one at a time.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "navigation/Navmesh.h"
#include "navigation/PathfindData.h"

#include <cfloat>
#include <cstdint>
#include <memory>

class CFileSystem;

namespace PathLib
{
    class CTransformableNavmesh;
    class CWaypointGraph;
    struct CPathNode;
    struct SWaypointBuildParams;

    class CPathfindManager
    {
    public:
        // The creatures as the path finder sees them. The agents manager
        // implements it; constructing one registers it with the manager,
        // destroying it unregisters it. The manager must outlive it.
        class CCreatureCollisions
        {
        public:
            explicit CCreatureCollisions(CPathfindManager& manager);
            virtual ~CCreatureCollisions();
            CCreatureCollisions(const CCreatureCollisions&) = delete;
            CCreatureCollisions& operator=(const CCreatureCollisions&) = delete;

            // No creature other than excludedId's blocks the segment. Asked
            // under test flag 2; the answer changes no result of the manager.
            virtual bool TestLine(const Vec3& from, const Vec3& to, float radius, int32_t excludedId) = 0;
            // No such creature overlaps the disc; asked and used as TestLine.
            virtual bool TestPoint(const Vec3& point, float radius, int32_t excludedId) = 0;
            // Every NPC releases the links of its planned path
            // (CPathfindData::ReleasePathLinks): the graphs are about to be
            // replaced.
            virtual void ReleaseCreatureReservations() = 0;

        private:
            CPathfindManager& m_manager;
        };

        // A caller's own rule in a disc search (GetRandomAccessiblePoint).
        class CNodeAcceptor
        {
        public:
            virtual ~CNodeAcceptor() = default;
            virtual bool Accept(const Vec3& position) = 0;
        };

        // Bit of the test flags: also ask the creature service.
        static constexpr uint32_t CREATURE_TESTS = 2;
        // The search radius of the start and goal node searches.
        static constexpr float kNodeSearchRadius = 20.0f;
        // The pulling buffer of ShortenPath: longer paths stay as they are.
        static constexpr uint32_t kMaxPullPoints = 512;
        // The hidden-ring collection's room: it stops there.
        static constexpr uint32_t kMaxRingNodes = 512;
        // The radius of the default waypoints.
        static constexpr float kDefaultRadius = 0.75f;

        // Navigation on the program's file system whose build warnings go to
        // the error system's boxes.
        CPathfindManager();
        // On the given file system (null: the program's) and warning sink
        // (null: the boxes); neither is owned, both outlive the manager.
        explicit CPathfindManager(CFileSystem* fileSystem, INavmeshWarningSink* warnings = nullptr);
        // Releases the movable navmesh, then the navigation.
        ~CPathfindManager();
        CPathfindManager(const CPathfindManager&) = delete;
        CPathfindManager& operator=(const CPathfindManager&) = delete;

        // ---- Navigation lifetime (PathfindManager.cpp)

        // "<name>.navmesh" (else the default square) and "<name>.waypoints"
        // (else graphs generated for radius 0.75). Empties what was loaded
        // and deletes the movable navmesh first. False, navigation empty and
        // not loaded, when generation fails.
        bool LoadNavigation(const char* name);
        // Deletes the movable navmesh and empties the navigation.
        void UnloadNavigation();
        // The default square when nothing is loaded; else nothing.
        void CreateEmptyNavigationData();
        // The area-load bracket: dynamic occluders and meta connections step
        // out of the graphs (once), and back in with islands numbered.
        void BeginAreaLoad();
        void FinalizeMapLoad();
        // Takes the meta connections out of the graphs.
        void BeginShutdown();

        // The movable navmesh: loaded from "<name>.navmesh" / ".waypoints"
        // (default square, radius-0.75 generation), disabled first when it
        // is enabled. False when the manager could not make it.
        bool LoadTransformableNavmesh(const char* name);
        // Its placement (the rotation normalised); applied at once while
        // enabled.
        void SetTransformableNavmesh(const Vec3& position, const Quaternion& rotation);
        // The level's navigation becomes the moved copy (the creatures drop
        // their reservations first). Nothing when enabled already, or when
        // no loaded mesh is ready (never loaded, or disabled since its load).
        void ActivateTransformableNavmesh();
        // Gives the level its own navigation back: its files read again as
        // LoadNavigation reads them (default square, radius-0.75
        // generation), the dynamic occluders and meta connections attached,
        // islands numbered. Nothing unless enabled.
        void DisableTransformableNavmesh();

        // ---- Obstacles and meta connections

        // Occluders of the named ".occluder" shape chain at the position;
        // a rotation with |x| or |y| of at least 1e-7 tilts them, others
        // turn about z. Ids from the occluder grid; -1 for an unknown shape.
        int32_t CreateOccluder(const char* shapeName, bool persistent, const Vec3& position,
                               const Quaternion& rotation, uint32_t ignoreMask);
        // The box's x-y rectangle moved by the position, its height range
        // moved by position.z.
        int32_t CreateOccluderFromBox(bool persistent, const AABB& box, const Vec3& position, uint32_t ignoreMask);
        // The polygon (put counter-clockwise) over bottom .. top. -1 for
        // fewer than three points.
        int32_t SpawnOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom, float top,
                              uint32_t ignoreMask);
        // Nothing for an unknown id (or -1).
        void RemoveOccluder(int32_t id);
        // A meta connection on every graph of the mask where both ends pass
        // the location test at the graph's radius; its index, or -1 (no
        // graphs, or no graph fits).
        int32_t SpawnMetaConnection(const Vec3& from, const Vec3& to, int32_t scriptId, int16_t flags,
                                    uint32_t graphMask, float cost, int32_t group);
        // Nothing for -1 or an index past the count.
        void DestroyMetaConnection(int32_t index);
        // The nearest applied connection of the graph whose start lies
        // within the radius; its index and ends, or -1 (outs untouched).
        int32_t FindMetaconnection(const Vec3& point, float radius, uint32_t graphIndex, Vec3& outStart,
                                   Vec3& outEnd);

        // ---- Tests (the navigation's combined tests; flags as in
        // Navmesh.h, CREATURE_TESTS also asks the creature service)

        bool TestLine(const Vec3& from, const Vec3& to, float radius, uint32_t testFlags, int32_t excludedId);
        bool TestLocation(const Vec3& point, float radius, uint32_t testFlags, int32_t excludedId);
        // The nearest obstacle's distance within the radius and its point.
        float GetClearance(const Vec3& point, float radius, Vec3& outObstacle, uint32_t testFlags);
        // A free place for the radius near the point (out untouched on false).
        bool FindFreePosition(const Vec3& point, float radius, float maxDistance, Vec3& out, uint32_t testFlags);

        CNavmesh& GetNavmesh() { return *m_navmesh; }
        const CNavmesh& GetNavmesh() const { return *m_navmesh; }
        // The game clock (seconds), copied once a frame after the frame clock.
        void SetGameTime(float seconds) { m_gameTime = seconds; }
        float GetGameTime() const { return m_gameTime; }

        // ---- Operations no part of the program calls

        // Writes the graphs to path (null: "<area>.waypoints"). False when
        // nothing is loaded, or the path is absolute or has a ".." component.
        bool SaveWaypoints(const char* path);
        // Graphs for the radii (sorted; none: [0.75]), merged when asked,
        // islands numbered. False when generation fails.
        bool GenerateWaypoints(const SWaypointBuildParams& params);
        // "<name>.waypoints" (null: the area's) again, or generated.
        bool ReloadWaypoints(const char* name);
        // Graphs and occluders go; not loaded.
        void ClearWaypoints();
        // Merge 1, the graphs' radii (count kept; none: [0.75]), reserves 0.
        void GetBuildParams(SWaypointBuildParams& out) const;
        // One-based index of the first graph whose radius is not below r;
        // the graph count when none is.
        uint32_t GetGraphIndexForRadius(float radius) const;
        // A uniformly drawn node's position in the last graph; (0, 0, 0)
        // without nodes.
        void GetRandomNodePosition(Vec3& out) const;

        // ---- Path requests (PathfindManager_paths.cpp)

        // Plans data.start -> data.goal: path, and links and custom link when
        // the path has custom links or a weight. Calls OnOutOfNavGraph when
        // no start node exists.
        bool FindPath(CPathfindData& data);
        // Keeps or adapts the path to the moved goal; false: search again.
        bool ExtendPath(CPathfindData& data);
        // The point to is reachable from from (within maxDistance of it when
        // that is not negative); out (may be null) the nearest point reached.
        bool CanReach(CPathfindData& data, const Vec3& from, const Vec3& to, float maxDistance, Vec3* out);
        // Drops the points the path can skip (3 to 512 points; up to a
        // pending custom link only).
        void ShortenPath(CPathfindData& data);
        // The string-pulled points of count (at most kMaxPullPoints) into out
        // (room for count); the number written. out[0] = points[0], the last
        // output is the last point, every output is an input.
        uint32_t PullString(CPathfindData& data, const Vec3* points, uint32_t count, Vec3* out);

        // ---- Node searches (PathfindManager_nodes.cpp)

        // The nearest usable node within 20 units that the point sees (of
        // the island when it is above 0); null when none.
        CPathNode* FindReachableNode(const Vec3& point, CPathfindData& data, int16_t island);
        // The nearest node of the island within limit (negative: any
        // distance); null when none.
        CPathNode* FindIslandNode(const Vec3& point, CPathfindData& data, int16_t island, float limit);
        // The farthest point seen from origin between reachable and target:
        // halves the span until its squared length is at most stopSquared
        // (the navigation's combined line test).
        static Vec3 LineBisection(CNavmesh& navmesh, Vec3 reachable, Vec3 target, const Vec3& origin, float radius,
                                  uint32_t testFlags, float stopSquared);

        // ---- Accessibility queries (PathfindManager_access.cpp). The agent
        // at P with its data; true with a point, or false.

        bool IsOnNavgraph(CPathfindData& data, const Vec3& position);
        bool GetClosestPathPoint(CPathfindData& data, const Vec3& position, float distance, Vec3& out);
        bool GetClosestAccessiblePosition(CPathfindData& data, const Vec3& position, const Vec3& target, float limit,
                                          Vec3& out, bool nodeOnly);
        bool GetClosestAccessibleRandomizedPosition(CPathfindData& data, const Vec3& position, Vec3 target,
                                                    float limit, float jitter, float nudge, Vec3& out);
        bool GetRandomAccessiblePoint(CPathfindData& data, const Vec3& position, const Vec3& centre, float range,
                                      Vec3& out, CNodeAcceptor* acceptor);
        bool GetRandomPointNotVisibleFrom(CPathfindData& data, const Vec3& position, const Vec3& from, float inner,
                                          float outer, Vec3& out);
        // Out's height is T's when the height walk fails; s is clamped to
        // [0, 1], P = T takes the direction (0, 1).
        bool GetPointAroundPerimeter(CPathfindData& data, const Vec3& position, float spacing, const Vec3& target,
                                     float radius, Vec3& out, float limit);

        // ---- State

        bool IsLoaded() const { return m_loaded; }
        const String& GetAreaName() const { return m_areaName; }
        // Null until first loaded, and after every load and unload.
        CTransformableNavmesh* GetTransformableNavmesh() const { return m_transformable.get(); }
        CCreatureCollisions* GetCreatureCollisions() const { return m_creatureCollisions; }

    private:
        friend class CCreatureCollisions;

        // The graph of the data's index; null without graphs.
        CWaypointGraph* GraphOf(const CPathfindData& data) const;
        // The start node of an agent at the point: the reachable search
        // within 20 units; null without graph or node.
        CPathNode* FindStartNode(const Vec3& point, CPathfindData& data);
        // The start node of an agent standing at the point: null when the
        // point fails the data's location test (creature id -1) or has none.
        CPathNode* FindStandingStartNode(CPathfindData& data, const Vec3& position);
        // The request's test of the point, with the creature question.
        bool TestDataLocation(CPathfindData& data, const Vec3& point, int32_t excludedId);
        // Deletes the movable navmesh; when it was enabled the level's mesh
        // (which shares its tree) is emptied first.
        void DeleteTransformable();
        void CreateDefaultParams(SWaypointBuildParams& params) const;
        // "<name>.navmesh" (else the default square) and "<name>.waypoints"
        // (else graphs generated for radius 0.75) into the emptied
        // navigation; false when generation fails.
        bool ReadAreaNavigation(const char* name);
        int32_t AddConvexOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom, float top,
                                  uint32_t ignoreMask, bool counterClockwise);
        // The nearest node of the island around target within reach + 10;
        // a node farther than reach must see the point at distance reach
        // from target towards it.
        CPathNode* FindIslandNodeWithinReach(const Vec3& target, CPathfindData& data, int16_t island, float reach);
        // The hidden-ring collection of GetRandomPointNotVisibleFrom: at most
        // kMaxRingNodes nodes into out; the count.
        uint32_t CollectHiddenRing(CWaypointGraph& graph, int16_t island, const Vec3& centre, const Vec3& agent,
                                   float inner, float outer, CPathNode** out);
        // ReachTowards of the perimeter query: the remaining squared distance
        // (FLT_MAX when no node) and the reached point.
        float ReachTowards(CPathfindData& data, const Vec3& point, int16_t island, float limit, Vec3& reached);
        // The perimeter query's step 3: the first of the two candidates
        // with a reachable node.
        bool PlaceOnPerimeter(CPathfindData& data, const Vec3& candidate, int16_t island, Vec3& out);

        std::unique_ptr<CNavmesh> m_navmesh;
        CCreatureCollisions* m_creatureCollisions = nullptr;
        std::unique_ptr<CTransformableNavmesh> m_transformable;
        String m_areaName;
        bool m_loaded = false;
        float m_gameTime = 0.0f;
        CFileSystem* m_fileSystem;
        INavmeshWarningSink* m_warnings;
    };
}
