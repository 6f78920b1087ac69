#pragma once
// The area triggers agents interact with.
//
// CTriggerZone keeps the sorted ids of the agents inside its prism and tells
// the scripts when one enters or leaves: "q_TriggerEvents".Event(zone id,
// ETriggerEvent, agent id), at once, in the middle of the update. Each
// agent's own list of zone ids is kept in step: on ZE_LEFT the zone id
// leaves the agent's list before the event, on ZE_ENTERED the event goes
// first. A handler may change zones (this one too) during an update: every
// update works on arrays of its own and publishes the new set before the
// first event.
//
// CMoveableTriggerZone holds its polygon in its own frame and follows a
// position and a heading. CFlyerZone is a passive prism that flyers move
// within, linked by the agents manager's flyer graph to the overlapping
// zones of its group; its line queries continue through those neighbours.
//
// The zones reach agents only through the agents manager given at
// construction, which must outlive them. Threads: main thread (or the
// loading thread while the main thread runs no scripts).

#include "core/Quaternion.h"
#include "core/String.h"
#include "world/Trigger.h"
#include "world/ZoneAstarNode.h"

#include <cstdint>

class IAgentsManager;
class IWorldAgent;

// The script enum "ETriggerEvents".
enum ETriggerEvent : int32_t
{
    ZE_ENTERED = 0,
    ZE_LEFT = 1,
};

// The script enum "ETriggerFlags" (a mask).
enum ETriggerFlags : uint32_t
{
    TRIGGER_DISABLED = 0,
    TRIGGER_DEFAULT = 1,
    TRIGGER_PLAYER_ONLY = 2,
};

// The script enum "ETriggerType": the kind the registry makes.
enum ETriggerType : int32_t
{
    TRIGGER_TYPE_DEFAULT = 0,
    TRIGGER_TYPE_MOVEABLE = 1,
    TRIGGER_TYPE_PASSIVE = 2,
    TRIGGER_TYPE_FLYER = 3,
};

class CTriggerZone : public CAreaTrigger
{
public:
    explicit CTriggerZone(IAgentsManager& agents) : m_agents(agents) {}
    // Removes the zone's id from the zone list of every agent still inside
    // (no events), so a destroyed zone leaves no id behind.
    ~CTriggerZone() override;

    // Stores the flags; every member whose agent still exists and no longer
    // qualifies leaves (ZE_LEFT). Members whose agent is gone stay.
    void SetFlags(uint32_t flags) override;
    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetObjectsInsideCount() const override { return m_objectsInside.Count(); }
    uint32_t GetObjectInside(uint32_t index) const override;
    const TDynArray<uint32_t>& GetObjectsInside() const { return m_objectsInside; }
    // Gathers the qualifying moving agents inside the prism from scratch and
    // reports the difference in ascending id order.
    void UpdateObjectsInside() override;

    // Membership primitives of the agents manager: sorted insert (no
    // duplicate) and removal; neither sends events.
    void AddObjectInside(uint32_t agentId);
    void RemoveObjectInside(uint32_t agentId);
    // Calls "q_TriggerEvents".Event(id, event, agentId); nothing without a
    // started script host or without the object.
    void SendZoneEvent(ETriggerEvent event, uint32_t agentId) const;
    // An agent with these collision flags may be a member.
    bool Admits(uint32_t collisionFlags) const;

protected:
    IAgentsManager& m_agents;

private:
    // The events and the agents' zone lists for one change of the set.
    void Report(const TDynArray<uint32_t>& before, const TDynArray<uint32_t>& after);
    void Leave(uint32_t agentId);
    void Enter(uint32_t agentId);

    uint32_t m_flags = TRIGGER_DEFAULT;
    TDynArray<uint32_t> m_objectsInside;
};

class CMoveableTriggerZone : public CTriggerZone
{
public:
    using CTriggerZone::CTriggerZone;
    using CTrigger::ComputePoint;

    void Init() override;
    void SetHeight(float h) override;
    CMoveableTriggerZone* AsMoveable() override { return this; }

    // Adds a vertex given in the zone's own frame; the first one (or one
    // farther out than any before) makes the local box the square that holds
    // the polygon at every heading.
    void ComputePoint(const Vec3& localPoint);
    // Each moves the world polygon and box and updates the members once,
    // only when something changed (exact comparison; a rotation is reduced
    // to its heading, and q and -q are the same).
    void SetPosition(const Vec3& position);
    void SetOrientation(const Quaternion& rotation);
    void SetTransformation(const Vec3& position, const Quaternion& rotation);

    const Vec3& GetPosition() const { return m_position; }
    const Quaternion& GetRotation() const { return m_rotation; }
    const AABB& GetLocalBounds() const { return m_localBounds; }
    const TDynArray<Vec2>& GetLocalPoints() const { return m_localPoints; }

private:
    // Stores the heading of rotation; false when it equals the stored one.
    bool StoreHeading(const Quaternion& rotation);
    void PlaceWorldBox();
    void RecomputeWorldPolygon();

    Vec3 m_position{0.0f, 0.0f, 0.0f};
    Quaternion m_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    TDynArray<Vec2> m_localPoints;
    AABB m_localBounds = AABB::Empty();
};

// The rotation about the vertical axis nearest q: (cos h/2, 0, 0, sin h/2);
// heading 0 for a rotation pitched by 90 degrees, where no heading exists.
Quaternion ReduceToHeading(const Quaternion& q);

// What a flyer zone knows of a flyer assigned to it (the flyer behaviour).
class IFlyerZoneMember
{
public:
    virtual ~IFlyerZoneMember() = default;
    virtual Vec3 GetAgentPosition() const = 0;
    // The member's index in its zone's member array, kept by the zone.
    uint16_t zoneMemberIndex = 0;
};

class CFlyerZone : public CPassiveTrigger, public ZoneAstar::CNode
{
public:
    explicit CFlyerZone(IAgentsManager& agents) : m_agents(agents) {}
    // Leaves the flyer graph when registered.
    ~CFlyerZone() override;

    // The centroid, then joins the flyer graph.
    void PostConstruction() override;
    // Re-registers under the new group when registered.
    void SetGroupId(const String& name) override;
    // Continue through the neighbours where the segment leaves this zone
    // (the start is not tested); a chain visits each zone at most once.
    bool IsLineInside(const Vec3& a, const Vec3& b) const override;
    Vec3 TraceLineInside(const Vec3& a, const Vec3& b) const override;

    // Called by the flyer graph.
    void AddNeighbour(CFlyerZone* zone) { m_neighbours.PushBack(zone); }
    void RemoveNeighbour(CFlyerZone* zone);
    void ClearNeighbours() { m_neighbours.Clear(); }
    const TDynArray<CFlyerZone*>& GetNeighbours() const { return m_neighbours; }
    // Members: AddMember gives the member its index; RemoveMember moves the
    // last member into the freed index.
    void AddMember(IFlyerZoneMember* member);
    void RemoveMember(IFlyerZoneMember* member);
    const TDynArray<IFlyerZoneMember*>& GetMembers() const { return m_members; }
    // The mean position of the members, recomputed only when gameTime is
    // later than the last computation.
    Vec3 GetMembersCentroid(float gameTime);

    const String& GetGroupName() const { return m_groupName; }
    const Vec3& GetCentroid() const { return m_centroid; }
    bool IsRegistered() const { return m_registered; }

private:
    // Follows the chain from the first exit point; true when some zone of
    // it holds the rest of the segment, else end is the last exit point.
    bool TraceChain(const Vec3& a, const Vec3& b, Vec3& end) const;

    IAgentsManager& m_agents;
    String m_groupName;
    Vec3 m_centroid{0.0f, 0.0f, 0.0f};
    TDynArray<IFlyerZoneMember*> m_members;
    TDynArray<CFlyerZone*> m_neighbours;
    bool m_registered = false;
    Vec3 m_membersCentroid{0.0f, 0.0f, 0.0f};
    float m_membersCentroidTime = -1.0f;
};
