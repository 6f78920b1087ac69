#pragma once

// PathLib::CPathfindData: what one agent that walks by path finding carries:
// its request (start, goal, masks, radius, flags), the planned path, the ids
// of the waypoint links it uses and the state of following it. Progress is
// told through nine virtual hooks whose base behaviour only moves the state;
// the steering agent overrides them to send agent events to the scripts.
//
// Custom links (the meta links of meta connections) act on these fields when
// a path is planned over one, when the agent reaches it and when the path is
// released (MetaLink.h). The manager's planning and following operations
// fill the rest.
//
// Threads: one thread at a time, the one that runs the navigation.

#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Vec3.h"

#include <cstdint>

namespace PathLib
{
    class CNavmesh;
    class CPathfindManager;

    enum EPathState : int32_t
    {
        PATH_IDLE = 0,
        PATH_SEARCHING = 1,
        PATH_FAILED = 2,
        PATH_FOLLOWING = 3,
        PATH_BLOCKED = 4,
        PATH_HELD = 5,
    };

    // Bits of CPathfindData::flags.
    enum EPathRequestFlags : uint32_t
    {
        // The path ends at a substitute for the goal.
        PRF_SUBSTITUTE_GOAL = 0x01,
        // A substitute goal may be used (the move flag "ALLOW_INEXECT").
        PRF_ALLOW_SUBSTITUTE = 0x02,
        // The substitute lies within substituteRange.
        PRF_LIMIT_SUBSTITUTE = 0x04,
        // Arrival counts once the goal is in sight (the move flag "LINE_TEST").
        PRF_ARRIVE_IN_SIGHT = 0x08,
        // A moved goal keeps the path (set by a meta link planned over).
        PRF_KEEP_PATH = 0x10,
        // The recorded custom link is not reached yet.
        PRF_CUSTOM_LINK_PENDING = 0x20,
        // The steering target is the path's last point.
        PRF_FINAL_POINT = 0x80,
    };

    class CPathfindData
    {
    public:
        static constexpr uint32_t kNoLink = 0xFFFF;
        static constexpr int32_t kNone = -1;

        CPathfindData() = default;
        // Releases the held meta connection (its group is enabled again) and
        // the path's links, through the navigation it plans on.
        virtual ~CPathfindData();
        CPathfindData(const CPathfindData&) = delete;
        CPathfindData& operator=(const CPathfindData&) = delete;

        // ---- The nine hooks, base behaviour

        // The agent starts over a meta connection with this action id. Base:
        // nothing.
        virtual void RunExternalScript(int scriptId);
        // Base: idle, path emptied, links released.
        virtual void OnPathCompleted();
        // Base: blocked.
        virtual void OnPathBlocked();
        // Base: searching.
        virtual void OnPathSearchStarted();
        // Base: following from path point 0.
        virtual void OnPathFound();
        // Base: failed.
        virtual void OnPathFailed();
        // Base: idle, the path kept.
        virtual void OnPathReset();
        // Base: held.
        virtual void OnPathHeld();
        // No start node was found. Base: nothing.
        virtual void OnOutOfNavGraph();

        // Plans on the manager's navigation from now on (the manager must
        // outlive the data). FindPath binds a data it is given too.
        void Bind(CPathfindManager& manager);

        // Where to steer from the agent's position: true with the target (the
        // agent's own position off the mesh), false (OnPathBlocked) when the
        // agent sees none of the current and three previous points. Arrival
        // at the last point calls OnPathCompleted once. False without a path.
        bool FollowPath(const Vec3& position, Vec3& target);
        // -1 when the target cannot be reached (within maxDistance of it when
        // that is not negative); 0 when it is reached itself; else the
        // horizontal distance left from the nearest point reached. -1 when
        // unbound.
        float CheckTargetReachable(const Vec3& position, const Vec3& target, float maxDistance);
        // Holds the meta connection (the one held before is released) and
        // runs its script.
        void UseMetaconnection(int32_t index);
        // The held connection is released.
        void OnExternalScriptCompleted();
        void EnableMetaconnections();
        void DisableMetaconnections();
        void ClearCustomLink() { customLinkId = kNoLink; }
        // Starts the pending custom link when index is its path index.
        void OnCustomLinkReached(int32_t index);
        // One-based graph (agent size) index; adds its occluder layer bit to
        // the test flags (earlier bits stay). 0 changes nothing.
        void SetGraphIndex(uint32_t oneBased);

        // The navigation's tests with this data's flags and owner (false or
        // FLT_MAX when unbound). TestLine adds NO_ENDPOINT unless strict.
        bool TestLine(const Vec3& from, const Vec3& to, float testRadius, bool strict);
        bool TestLocation(const Vec3& point, float testRadius);
        float GetClearance(const Vec3& point, float testRadius, Vec3& outObstacle);
        // The nearest obstacle in the half-disc towards ahead.
        float GetClearanceAhead(const Vec3& point, const Vec3& ahead, float testRadius, Vec3& outObstacle);
        bool FindFreePosition(const Vec3& point, float testRadius, float maxDistance, Vec3& out);
        // A triangle lies under the point.
        bool IsOnNavmesh(const Vec3& point) const;

        // Takes the path weight off the links of the path and releases the
        // recorded custom link (its Release), in the graph of
        // graphIndex of the navigation; without navigation only the records
        // are cleared. Nothing when neither is recorded.
        void ReleasePathLinks();

        // ---- The request, the path and the following state

        Vec3 start;
        Vec3 goal;
        // The path point being approached.
        uint32_t pathIndex = 0;
        // start, the positions of the waypoint nodes, the goal (or substitute).
        TDynArray<Vec3, TaggedAllocator<MEMTAG_PATH>> path;
        // Flags a node or link must all have (4: the agent fits).
        uint32_t includeMask = 4;
        // Flags it must all lack: removed, excluded, disabled meta link, meta
        // link.
        uint32_t excludeMask = 0x189;
        float radius = 0.5f;
        EPathState state = PATH_IDLE;
        // EPathRequestFlags.
        uint32_t flags = 0;
        uint8_t metaconnectionsEnabled = 0;
        float arriveDistance = 0.0f;
        float substituteRange = 0.0f;
        // Zero-based; selection clamps it to the last graph.
        uint32_t graphIndex = 0;
        uint32_t testFlags = 0;
        int32_t ownerId = kNone;
        // Ids of the links between consecutive path nodes.
        TDynArray<uint32_t, TaggedAllocator<MEMTAG_PATH>> pathLinks;
        float pathWeight = 0.0f;
        // Path index at which the pending custom link starts.
        int32_t customLinkIndex = kNone;
        // The reserved custom link not yet traversed.
        uint32_t customLinkId = kNoLink;
        // The meta connection this agent holds.
        int32_t metaconnectionId = kNone;

        // The navigation the path is planned on and its manager (not owned;
        // null: none). Set by Bind and FindPath; they must outlive the data
        // or be reset first.
        CNavmesh* navigation = nullptr;
        CPathfindManager* manager = nullptr;

    private:
        // Starts the pending custom link (flag cleared, Traverse).
        void StartCustomLink();
    };
}
