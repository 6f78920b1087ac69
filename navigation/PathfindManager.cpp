// The path-finding manager: the navigation's lifetime, the area-load
// bracket, the movable navmesh, occluders, meta connections, the tests and
// the waypoint operations without a caller in the game.

#include "navigation/PathfindManager.h"

#include "core/Random.h"
#include "filesystem/FileSystem.h"
#include "navigation/ConvexShape.h"
#include "navigation/Occluder.h"
#include "navigation/TransformableNavmesh.h"
#include "navigation/WaypointGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PathLib
{
    // ---- The creature service

    CPathfindManager::CCreatureCollisions::CCreatureCollisions(CPathfindManager& manager) : m_manager(manager)
    {
        // The service constructed last is the one in use.
        m_manager.m_creatureCollisions = this;
    }

    CPathfindManager::CCreatureCollisions::~CCreatureCollisions()
    {
        // If B was constructed after A, destroying A must leave B registered, hence the
        // comparison.
        if (m_manager.m_creatureCollisions == this)
            m_manager.m_creatureCollisions = nullptr;
    }

    // ---- Construction

    CPathfindManager::CPathfindManager() : CPathfindManager(nullptr, nullptr) {}

    // The file system and the sink are also kept in members, because LoadTransformableNavmesh
    // hands them to the movable navmesh it creates later.
    CPathfindManager::CPathfindManager(CFileSystem* fileSystem, INavmeshWarningSink* warnings)
        : m_navmesh(std::make_unique<CNavmesh>(fileSystem, warnings)), m_fileSystem(fileSystem), m_warnings(warnings)
    {
    }

    CPathfindManager::~CPathfindManager()
    {
        // The movable mesh goes while m_navmesh still exists, since DeleteTransformable may have
        // to clear the level's copy.
        DeleteTransformable();
        m_navmesh.reset();
    }

    void CPathfindManager::DeleteTransformable()
    {
        if (!m_transformable)
            return;
        // The level's copy refers to the movable mesh's data: it goes first.
        if (m_transformable->IsEnabled())
            m_navmesh->Clear();
        // When the movable mesh was enabled, the level is empty from here on. The callers load,
        // clear or destroy the level's navigation next.
        m_transformable->Release();
        m_transformable.reset();
    }

    void CPathfindManager::CreateDefaultParams(SWaypointBuildParams& params) const
    {
        params.merge = 1;
        // Emptied first, so reused parameters end up with exactly one radius.
        params.radii.Clear();
        params.radii.PushBack(kDefaultRadius);
        params.extraNodes = 0;
        params.extraLinks = 0;
    }

    // ---- Navigation lifetime

    bool CPathfindManager::LoadNavigation(const char* name)
    {
        // A null name is refused before anything is dropped, so the current navigation survives
        // the call.
        if (name == nullptr)
            return false;
        DeleteTransformable();
        if (m_loaded)
        {
            m_navmesh->Clear();
            m_loaded = false;
        }
        // Skipping an equal name also keeps name valid when it points into m_areaName's own text;
        // assigning could free the buffer that ReadAreaNavigation still needs.
        if (std::strcmp(m_areaName.GetText(), name) != 0)
            m_areaName = String(name);
        if (!ReadAreaNavigation(name))
        {
            // A failed read may leave a mesh without graphs, so everything is emptied. m_loaded is
            // already false, but the area name stays the new one.
            m_navmesh->Clear();
            return false;
        }
        m_loaded = true;
        return true;
    }

    bool CPathfindManager::ReadAreaNavigation(const char* name)
    {
        // The mesh comes first because generated waypoints are built on it. A missing file on
        // either side is no failure; only the generation can make this return false.
        if (!m_navmesh->LoadNavmesh(name))
            m_navmesh->UseDefaultNavmesh();
        if (m_navmesh->ReadWaypoints(name))
            return true;
        SWaypointBuildParams params;
        CreateDefaultParams(params);
        return m_navmesh->GenerateWaypoints(params);
    }

    void CPathfindManager::UnloadNavigation()
    {
        DeleteTransformable();
        m_navmesh->Clear();
        // The area name is kept, so ReloadWaypoints with a null name still refers to the last
        // area.
        m_loaded = false;
    }

    void CPathfindManager::CreateEmptyNavigationData()
    {
        if (m_loaded)
            return;
        // Only the square is set up: no waypoints are read or generated here.
        m_navmesh->UseDefaultNavmesh();
        m_loaded = true;
    }

    void CPathfindManager::BeginAreaLoad() { m_navmesh->SuspendDynamicOccluders(); }

    void CPathfindManager::FinalizeMapLoad()
    {
        // Islands are numbered last, because the occluders put back can cut graph connections and
        // so change which nodes belong together.
        m_navmesh->ResumeDynamicOccluders();
        m_navmesh->ComputeIslands();
    }

    void CPathfindManager::BeginShutdown() { m_navmesh->GetMetaConnections().Unapply(); }

    // ---- The movable navmesh

    bool CPathfindManager::LoadTransformableNavmesh(const char* name)
    {
        if (name == nullptr)
            return false;
        // Reloading the data the level's copy refers to would pull it from
        // under the level: the level gets its own navigation back first.
        DisableTransformableNavmesh();
        // The object is reused by later loads. It also stays when Load fails, so a non-null
        // GetTransformableNavmesh does not prove that a mesh was loaded.
        if (!m_transformable)
            m_transformable = std::make_unique<CTransformableNavmesh>(m_fileSystem, m_warnings);
        return m_transformable->Load(name) != nullptr;
    }

    void CPathfindManager::SetTransformableNavmesh(const Vec3& position, const Quaternion& rotation)
    {
        // Without a movable navmesh the placement is dropped, not remembered, so
        // LoadTransformableNavmesh has to come before this call.
        if (m_transformable)
            m_transformable->SetPlacement(position, rotation, *m_navmesh);
    }

    void CPathfindManager::ActivateTransformableNavmesh()
    {
        if (!m_transformable)
            return;
        // The lambda looks up the service when it runs, not when it is made. Agents hold links of
        // the graphs being replaced, which is why their reservations have to go; without a service
        // there is nothing to release.
        m_transformable->Enable(*m_navmesh, [this] {
            if (m_creatureCollisions != nullptr)
                m_creatureCollisions->ReleaseCreatureReservations();
        });
    }

    void CPathfindManager::DisableTransformableNavmesh()
    {
        if (!m_transformable || !m_transformable->IsEnabled())
            return;
        m_transformable->Disable();
        CNavmesh& navmesh = *m_navmesh;
        // Obstacles come off while the graphs they are attached to still exist; then the graphs,
        // the grid's cells and the mesh go, leaving the emptied navigation that ReadAreaNavigation
        // expects.
        navmesh.DetachObstacles();
        navmesh.DestroyGraphs();
        navmesh.GetOccluderGrid().ReleaseCells(false);
        // Drops the level's share of the movable mesh's tree.
        navmesh.FreeMesh();
        // The area's navigation as its load made it: an area without files
        // gets the default square and generated graphs back. Should the
        // generation fail, the graphs stay empty and queries fail cleanly.
        ReadAreaNavigation(m_areaName.GetText());
        // The occluders outlived the old graphs and have to be attached to the new ones before
        // islands are numbered.
        navmesh.AttachOccluders(false);
        navmesh.ComputeIslands();
    }

    // ---- Occluders

    int32_t CPathfindManager::CreateOccluder(const char* shapeName, bool persistent, const Vec3& position,
                                             const Quaternion& rotation, uint32_t ignoreMask)
    {
        if (shapeName == nullptr)
            return COccluderGrid::kNoOccluder;
        COccluderGrid& grid = m_navmesh->GetOccluderGrid();
        const CConvexShape* shape = grid.GetShape(shapeName);
        if (shape == nullptr)
            return COccluderGrid::kNoOccluder;
        Quaternion unit = rotation;
        // The exact comparison only saves work for a rotation that is already unit length; one
        // that is slightly off gets normalised.
        if (unit.LengthSq() != 1.0f)
            unit.Normalise();
        std::unique_ptr<COccluder> occluder;
        // Both placements take the normalised rotation: an unnormalised one
        // would scale a tilted occluder.
        if (std::fabs(rotation.x) >= 1e-7f || std::fabs(rotation.y) >= 1e-7f)
            occluder = CreateShapeOccludersRotated(persistent, *shape, position, unit, ignoreMask);
        else
        {
            // The turn about z, negated. A quarter turn has z = w = 0.7071, so the arguments are
            // about 1 and 0, atan2 gives pi/2 and angle is -pi/2.
            const float angle = -std::atan2(2.0f * (unit.x * unit.y + unit.z * unit.w),
                                            1.0f - 2.0f * (unit.z * unit.z + unit.x * unit.x));
            occluder = CreateShapeOccluders(persistent, *shape, position, angle, ignoreMask);
        }
        // The grid takes ownership of the occluder; the caller keeps only the id, which
        // RemoveOccluder needs.
        return occluder ? grid.AddOccluder(std::move(occluder)) : COccluderGrid::kNoOccluder;
    }

    int32_t CPathfindManager::AddConvexOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom,
                                                float top, uint32_t ignoreMask, bool counterClockwise)
    {
        if (points == nullptr || count < 3)
            return COccluderGrid::kNoOccluder;
        // Works on a copy, so putting the points counter-clockwise leaves the caller's array as it
        // is.
        CConvexShape outline;
        outline.SetPoints(points, count, bottom, top);
        if (counterClockwise)
            outline.EnsureCounterClockwise();
        std::unique_ptr<CConvexOccluder> occluder;
        if (persistent)
            occluder = std::make_unique<CPersistantOccluder>();
        else
            occluder = std::make_unique<CDynamicOccluder>();
        occluder->SetPolygon(outline.points.Data(), outline.points.Count(), bottom, top);
        // Set before AddOccluder, because the occluder is moved into the grid there and the local
        // pointer is empty afterwards.
        occluder->ignoreMask = ignoreMask;
        return m_navmesh->GetOccluderGrid().AddOccluder(std::move(occluder));
    }

    int32_t CPathfindManager::CreateOccluderFromBox(bool persistent, const AABB& box, const Vec3& position,
                                                    uint32_t ignoreMask)
    {
        // The corners run counter-clockwise as long as min is not above max, so no reordering is
        // asked for. A box from (-1, -1, 0) to (1, 1, 2) at (10, 5, 3) gives (9, 4), (11, 4), (11,
        // 6), (9, 6) over heights 3 to 5.
        const Vec2 corners[4] = {{box.min.x + position.x, box.min.y + position.y},
                                 {box.max.x + position.x, box.min.y + position.y},
                                 {box.max.x + position.x, box.max.y + position.y},
                                 {box.min.x + position.x, box.max.y + position.y}};
        return AddConvexOccluder(persistent, corners, 4, box.min.z + position.z, box.max.z + position.z, ignoreMask,
                                 false);
    }

    int32_t CPathfindManager::SpawnOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom,
                                            float top, uint32_t ignoreMask)
    {
        // The caller's points may run either way, so the winding is corrected here, unlike for a
        // box.
        return AddConvexOccluder(persistent, points, count, bottom, top, ignoreMask, true);
    }

    void CPathfindManager::RemoveOccluder(int32_t id)
    {
        if (id == COccluderGrid::kNoOccluder)
            return;
        // The grid takes it off the graphs; it is destroyed here.
        m_navmesh->GetOccluderGrid().RemoveOccluder(id);
    }

    // ---- Meta connections

    int32_t CPathfindManager::SpawnMetaConnection(const Vec3& from, const Vec3& to, int32_t scriptId, int16_t flags,
                                                  uint32_t graphMask, float cost, int32_t group)
    {
        CNavmesh& navmesh = *m_navmesh;
        if (navmesh.GetGraphCount() == 0)
            return -1;
        uint32_t fits = 0;
        for (uint32_t i = 0; i < navmesh.GetGraphCount(); ++i)
        {
            if ((graphMask & (1u << i)) == 0)
                continue;
            const float radius = navmesh.GetGraphAt(i)->AgentRadius();
            // Each graph is tested with its own radius, so an end close to a wall may suit a small
            // agent's graph and not a large one's. Only the two ends are tested, not the line
            // between them.
            if (navmesh.TestPoint(from, radius, 0) && navmesh.TestPoint(to, radius, 0))
                fits |= 1u << i;
        }
        if (fits == 0)
            return -1;
        SMetaConnection record;
        record.start = from;
        record.end = to;
        // The record gets the graphs that passed, not the mask asked for: with mask 5 and only
        // graph 0 fitting, it holds 1.
        record.graphMask = fits;
        record.actionId = scriptId;
        record.flags = flags;
        record.cost = cost;
        record.groupKey = group;
        return int32_t(navmesh.GetMetaConnections().AddConnection(record));
    }

    void CPathfindManager::DestroyMetaConnection(int32_t index)
    {
        // The sign is checked before the cast, which would turn -1 into a huge index.
        if (index >= 0)
            m_navmesh->GetMetaConnections().RemoveConnection(uint32_t(index));
    }

    int32_t CPathfindManager::FindMetaconnection(const Vec3& point, float radius, uint32_t graphIndex,
                                                 Vec3& outStart, Vec3& outEnd)
    {
        CMetaConnectionList& list = m_navmesh->GetMetaConnections();
        // Shifting by 32 or more is undefined, so such an index gives an empty mask instead. The
        // index is zero-based here, unlike the result of GetGraphIndexForRadius.
        const uint32_t mask = graphIndex < 32 ? 1u << graphIndex : 0u;
        const int32_t index = list.FindNearestConnection(point, radius, mask);
        if (index < 0)
            return -1;
        outStart = list.Record(uint32_t(index)).start;
        outEnd = list.Record(uint32_t(index)).end;
        return index;
    }

    // ---- Tests

    bool CPathfindManager::TestLine(const Vec3& from, const Vec3& to, float radius, uint32_t testFlags,
                                    int32_t excludedId)
    {
        // The service's answer is dropped on purpose of the contract in the header: the result
        // comes from the navigation alone. The call still matters for whatever the service does
        // when asked.
        if ((testFlags & CREATURE_TESTS) != 0 && m_creatureCollisions != nullptr)
            m_creatureCollisions->TestLine(from, to, radius, excludedId);
        return m_navmesh->TestLine(from, to, radius, testFlags);
    }

    bool CPathfindManager::TestLocation(const Vec3& point, float radius, uint32_t testFlags, int32_t excludedId)
    {
        if ((testFlags & CREATURE_TESTS) != 0 && m_creatureCollisions != nullptr)
            m_creatureCollisions->TestPoint(point, radius, excludedId);
        return m_navmesh->TestPoint(point, radius, testFlags);
    }

    float CPathfindManager::GetClearance(const Vec3& point, float radius, Vec3& outObstacle, uint32_t testFlags)
    {
        // Goes straight to the navigation: the creature service is not asked here, even with
        // CREATURE_TESTS set. The same holds for FindFreePosition.
        return m_navmesh->FindNearestPoint(point, radius, outObstacle, testFlags);
    }

    bool CPathfindManager::FindFreePosition(const Vec3& point, float radius, float maxDistance, Vec3& out,
                                            uint32_t testFlags)
    {
        return m_navmesh->FindSafeLocation(point, radius, maxDistance, out, testFlags);
    }

    // ---- Operations without a caller

    bool CPathfindManager::SaveWaypoints(const char* path)
    {
        if (!m_loaded)
            return false;
        // With area "harbour" and a null path this is "harbour.waypoints". The default name goes
        // through the same path check as a given one.
        String target = path != nullptr ? String(path) : String::Format("%s.waypoints", m_areaName.GetText());
        // The caller names where to write: never outside the data folder.
        if (CFileSystem::IsAbsolutePath(target) || !CFileSystem::IsConfinedPath(target.GetText()))
            return false;
        // Occluders are taken off around the write, so the file describes the graphs without them.
        // They are attached again whether or not the write succeeded.
        m_navmesh->DetachOccluders(false);
        const bool written = m_navmesh->WriteWaypoints(target.GetText());
        m_navmesh->AttachOccluders(false);
        return written;
    }

    bool CPathfindManager::GenerateWaypoints(const SWaypointBuildParams& given)
    {
        // A copy, because the radii are sorted below and the caller's parameters are const.
        SWaypointBuildParams params;
        params.merge = given.merge;
        params.extraNodes = given.extraNodes;
        params.extraLinks = given.extraLinks;
        for (float radius : given.radii)
            params.radii.PushBack(radius);
        if (params.radii.Empty())
            params.radii.PushBack(kDefaultRadius);
        // Ascending order matters to other methods: GetGraphIndexForRadius takes the first graph
        // that is large enough, and GetRandomNodePosition uses the last graph, the one with the
        // largest radius.
        std::sort(params.radii.begin(), params.radii.end());
        CNavmesh& navmesh = *m_navmesh;
        if (m_loaded)
        {
            // The old graphs are about to be replaced, so obstacles come off first. Generating and
            // merging then work on graphs without them, and the occluders are attached to the
            // finished result.
            navmesh.DetachObstacles();
            if (!navmesh.GenerateWaypoints(params))
                return false;
            if (params.merge && !navmesh.MergeWaypoints())
                return false;
            navmesh.AttachOccluders(false);
        }
        else
        {
            // Nothing has been loaded, so the grid may have no cells yet; there are no old graphs
            // to detach from.
            navmesh.GetOccluderGrid().EnsureCells();
            if (!navmesh.GenerateWaypoints(params))
                return false;
            m_loaded = true;
            if (params.merge && !navmesh.MergeWaypoints())
                return false;
        }
        navmesh.ComputeIslands();
        return true;
    }

    bool CPathfindManager::ReloadWaypoints(const char* name)
    {
        // Another name is used for this read only; m_areaName is not changed.
        const String base = name != nullptr ? String(name) : m_areaName;
        CNavmesh& navmesh = *m_navmesh;
        SWaypointBuildParams params;
        CreateDefaultParams(params);
        if (m_loaded)
        {
            navmesh.DetachObstacles();
            navmesh.DestroyGraphs();
            // Generation runs only when the file cannot be read, so the call fails only when both
            // do.
            if (!navmesh.ReadWaypoints(base.GetText()) && !navmesh.GenerateWaypoints(params))
                return false;
            navmesh.AttachObstacles();
            navmesh.ComputeIslands();
            return true;
        }
        if (!navmesh.ReadWaypoints(base.GetText()) && !navmesh.GenerateWaypoints(params))
            return false;
        m_loaded = true;
        return true;
    }

    void CPathfindManager::ClearWaypoints()
    {
        m_navmesh->ClearWaypointsAndOccluders();
        m_loaded = false;
    }

    void CPathfindManager::GetBuildParams(SWaypointBuildParams& out) const
    {
        out.merge = 1;
        out.extraNodes = 0;
        out.extraLinks = 0;
        const uint32_t count = m_navmesh->GetGraphCount();
        // Read before Resize, which may cut off the caller's last radius. It stands in for a null
        // graph: if the caller passed 0.5 and 1.0, such a graph gets 1.0.
        const float fill = out.radii.Empty() ? kDefaultRadius : out.radii.Back();
        out.radii.Resize(count);
        for (uint32_t i = 0; i < count; ++i)
            out.radii[i] = m_navmesh->GetGraphAt(i) != nullptr ? m_navmesh->GetGraphAt(i)->AgentRadius() : fill;
    }

    uint32_t CPathfindManager::GetGraphIndexForRadius(float radius) const
    {
        const uint32_t count = m_navmesh->GetGraphCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            // With radii 0.5, 0.75 and 1.5, asking for 0.75 gives 2 and asking for 2.0 gives 3,
            // the largest there is. Without graphs the result is 0, which SetGraphIndex ignores.
            if (!(m_navmesh->GetGraphAt(i)->AgentRadius() < radius))
                return i + 1;
        }
        return count;
    }

    void CPathfindManager::GetRandomNodePosition(Vec3& out) const
    {
        const uint32_t count = m_navmesh->GetGraphCount();
        // The count is checked first because count - 1 would wrap at zero.
        const CWaypointGraph* graph = count > 0 ? m_navmesh->GetGraphAt(count - 1) : nullptr;
        if (graph == nullptr || graph->NodeCount() == 0)
        {
            // Returns before the draw, so a level without nodes leaves the shared random sequence
            // where it was.
            out = Vec3(0.0f, 0.0f, 0.0f);
            return;
        }
        const int32_t index = GetGlobalRandom().RandomRange(0, int32_t(graph->NodeCount()) - 1);
        out = graph->Node(uint32_t(index)).position;
    }

    // ---- Shared by the requests and queries

    CWaypointGraph* CPathfindManager::GraphOf(const CPathfindData& data) const
    {
        return m_navmesh->GetGraph(data.graphIndex);
    }

    bool CPathfindManager::TestDataLocation(CPathfindData& data, const Vec3& point, int32_t excludedId)
    {
        // The excluded creature is a parameter instead of data.ownerId, so a caller can pass -1
        // and leave nobody out.
        return TestLocation(point, data.radius, data.testFlags, excludedId);
    }
}
