#pragma once
// CFlyerPathfinder: a flyer's planned route through the zones of its group
// and the following of it.
//
// A route comes from the flyer-zone graph: the start point, then the
// crossing into each zone up to the goal zone. While following, the flyer
// flies to a waypoint: the farthest point in clear line (inside the zones)
// on the leg it is on. Every 0.5 s, or earlier once within 0.5 of the
// waypoint, it looks ahead for later route points in clear line and skips
// to them, or steps back to the last one it can still see; a route with no
// point in sight is lost. A failed FindPathTo holds further searches off for
// one second of game time.
//
// The goal zone is kept by id and looked up at each use, so a zone destroyed
// during the flight only ends the route. Threads: the behaviour's.

#include "agents/FlyerZoneGraph.h"
#include "agents/ZoneAstar.h"
#include "core/DynArray.h"
#include "core/Vec3.h"

#include <cstdint>

class CFlyerWishes;
class CFlyerZone;
class CFlyerZoneGraph;

class CFlyerPathfinder
{
public:
    // What the route needs of its flyer.
    class COwner
    {
    public:
        virtual ~COwner() = default;
        virtual float GetGameTime() = 0;
        virtual Vec3 GetAgentPosition() const = 0;
        virtual CFlyerZoneGraph& GetFlyerGraph() = 0;
        // The flyer zone of the id; null when there is none.
        virtual CFlyerZone* GetFlyerZoneById(uint32_t id) = 0;
        // The flyer joins the zone's member list (leaving its old zone).
        virtual void EnterZone(CFlyerZone& zone) = 0;
    };

    // A route from from to to; false while a failed search's second lasts,
    // or when there is none (the second starts then).
    bool FindPathTo(COwner& owner, CFlyerZone& from, CFlyerZone& to);
    // A route from from to the nearest zone acceptor accepts (no retry
    // delay); its last zone becomes the goal.
    bool FindPathToAccepted(COwner& owner, CFlyerZone& from, ZoneAstar::CAstar::CAcceptor& acceptor);
    // One frame of following with the wishes' zone as the zone of the
    // frame: true while the route goes on; false when it ended, with
    // IsReached telling whether in its goal zone (then entered and made the
    // wishes' zone) or lost.
    bool Follow(COwner& owner, CFlyerWishes& wishes);

    // The route's goal zone; null without one or when it no longer exists.
    CFlyerZone* GetGoalZone(COwner& owner) const;
    bool IsReached() const { return m_reached; }
    int32_t GetPathIndex() const { return m_pathIndex; }
    const Vec3& GetWaypoint() const { return m_waypoint; }
    const TDynArray<SZonePathPoint>& GetPath() const { return m_path; }
    float GetRetryTime() const { return m_retryTime; }

private:
    void ClearRoute();
    // Re-examines the route point being flown to and the waypoint; false
    // when the route is lost.
    bool Advance(COwner& owner, const CFlyerZone* zone);

    // 0: none (ids of flyer zones never are).
    uint32_t m_goalZoneId = 0;
    float m_retryTime = 0.0f;
    float m_nextCheck = 0.0f;
    int32_t m_pathIndex = 0;
    Vec3 m_waypoint{0.0f, 0.0f, 0.0f};
    bool m_reached = false;
    TDynArray<SZonePathPoint> m_path;
};
