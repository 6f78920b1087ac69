#pragma once
// CAgentsManager: the registries that agents, zones and scripts share, and
// the path finder's creature collisions.
//
// - The moving agents: every agent with a bit of kMovingAgentFlags, sorted
//   by the x of its sort key (the point it was last filed under), ties by
//   address, so range tests scan only an x slice (TestPoint, TestLine,
//   LowerBoundX).
// - The zone registry: DEFAULT and MOVEABLE zones are active (creature
//   membership with ENTERED and LEFT events), PASSIVE triggers and FLYER
//   zones passive (geometry only). Ids n, n | 0x80000000 and n | 0xC0000000
//   share one counter from 1; the manager deletes no zone on its own.
// - Zone membership of creatures, updated whenever a filed creature moves.
//   The events go to the scripts after every list is updated, each built
//   from the zone id at delivery: a zone a handler destroyed gets no later
//   event.
// - The registered creatures, with the visibility between creatures that
//   see everything and the scripts' notices of new and deleted creatures.
// - The flyer-zone graph of the flyer zones (FlyerZoneGraph.h), built and
//   cleared with the level's load and shutdown.
// - Physics triggers by id (never reused), physics-system controllers by
//   id, and the map-object grid.
//
// The world tick calls TickBeforePhysics (triggers' reports in id order,
// then the controllers' skeleton steps) and TickAfterPhysics (expiries,
// then the grid) through PrePhysicsStep and PostPhysicsStep.
//
// Tests may create as many managers as they like; the program makes one.
// environment must outlive the manager; agents file and unfile themselves
// and must be destroyed before it. Threads: main thread, or the loading
// thread during a load; nothing locks.

#include "agents/BehaviorFactory.h"
#include "agents/FlyerZoneGraph.h"
#include "core/DynArray.h"
#include "core/IdSortedArray.h"
#include "core/Quaternion.h"
#include "core/Random.h"
#include "core/Vec3.h"
#include "navigation/PathfindManager.h"
#include "physics/PhysicsTrigger.h"
#include "world/MapObjectGrid.h"
#include "world/TriggerZone.h"
#include "world/WorldAgent.h"

#include <cstdint>

class CMoveAgent;
class IAgentsEnvironment;
class IWorldDrawing;

class CAgentsManager : public PathLib::CPathfindManager::CCreatureCollisions, public IAgentsManager
{
public:
    // Registers as pathfinder's creature collisions (until destroyed).
    CAgentsManager(IAgentsEnvironment& environment, PathLib::CPathfindManager& pathfinder);
    // Frees the arrays and destroys the zones and physics triggers still
    // registered (agents must be gone already).
    ~CAgentsManager() override;

    IAgentsEnvironment& GetEnvironment() const { return m_environment; }
    CBehaviorFactory& GetFactory() { return m_factory; }
    // The path finder the manager answers creature collisions for.
    PathLib::CPathfindManager& GetPathfinder() const { return m_pathfinder; }
    // The generator of the voices' animation-sound draws.
    CMersenneTwister& GetRandom() { return m_random; }

    // ---- Creature collisions (the path finder's interface)

    bool TestLine(const Vec3& a, const Vec3& b, float radius, int32_t excludeId) override;
    bool TestPoint(const Vec3& point, float radius, int32_t excludeId) override;
    // Every registered NPC gives back the links of its planned path.
    void ReleaseCreatureReservations() override;

    // ---- Moving agents

    // Index of the first agent whose sort key x is not below x.
    uint32_t LowerBoundX(float x) const;
    void InsertMovingAgent(CMoveAgent& agent);
    // Removes the agent when the search by its sort key finds it.
    void RemoveMovingAgent(CMoveAgent& agent);
    // The point an agent at position is filed under: raised a little so that
    // an agent standing on a zone's floor is inside it.
    static Vec3 SortKeyOf(const Vec3& position) { return Vec3(position.x, position.y, position.z + 0.05f); }
    // Re-files the agent at SortKeyOf(position) and, for creatures, updates
    // its zones and sends the events.
    void UpdateAgentPosition(CMoveAgent& agent, const Vec3& position, bool fromSimulation);
    const TDynArray<CMoveAgent*>& GetMovingAgents() const { return m_movingAgents; }

    // ---- Creatures

    void RegisterCreature(CMoveAgent& agent);
    // Only registered creatures are unregistered.
    void UnregisterCreature(CMoveAgent& agent);
    void RevealAllCreaturesTo(CMoveAgent& agent);
    const TDynArray<CMoveAgent*>& GetCreatures() const { return m_creatures; }

    // ---- Zones

    // Makes the zone of the kind (ETriggerType; other values make a flyer
    // zone) with the next id; the manager owns it.
    CAreaTrigger* CreateZone(int32_t type, int32_t scriptId);
    // Nothing for an unknown id.
    void DestroyZone(uint32_t id);
    CAreaTrigger* GetZoneById(uint32_t id) const;
    // The first passive, then active, zone of the script id; 0xFFFFFFFF
    // for none.
    uint32_t GetZoneIdByScriptId(int32_t scriptId) const;
    uint32_t GetActiveZoneCount() const { return m_activeZones.Count(); }
    uint32_t GetPassiveZoneCount() const { return m_passiveZones.Count(); }
    // Zones by ETriggerType (0..3).
    uint32_t CountZones(int32_t type) const;
    // The debug view of the active zones: those with flags in translucent
    // blue (kZoneWithFlagsColour), the others in translucent red. Answers
    // how many were drawn.
    uint32_t DrawZones(IWorldDrawing& drawing) const;
    // Every zone, active ones first, in id order within each list.
    template <typename F>
    void ForEachZone(F&& f) const
    {
        for (const SZoneEntry& entry : m_activeZones)
            f(static_cast<const CAreaTrigger&>(*entry.zone));
        for (const SZoneEntry& entry : m_passiveZones)
            f(static_cast<const CAreaTrigger&>(*entry.zone));
    }
    static constexpr uint32_t kZoneWithFlagsColour = 0x550000FF;
    static constexpr uint32_t kZoneWithoutFlagsColour = 0x55DD1111;
    // Membership events delivered so far.
    uint64_t GetZoneEventCount() const { return m_zoneEvents; }

    // ---- The flyer-zone graph (one per manager)

    CFlyerZoneGraph& GetFlyerGraph() { return m_flyerGraph; }
    // The level's load is complete: builds the graph from the registered
    // flyer zones (registry order). The level's shutdown: clears it.
    void BuildFlyerGraph();
    void ClearFlyerGraph() { m_flyerGraph.Clear(); }

    // ---- Physics triggers and controllers

    // A trigger in the environment's physics world; its id, or -1 when
    // there is no physics world.
    int32_t CreatePhysicsTrigger(int32_t owner, const Vec3& position, const Quaternion& rotation, const Vec3& size);
    void DestroyPhysicsTrigger(int32_t id);
    CPhysicsTriggers& GetPhysicsTriggers() { return m_physicsTriggers; }
    // Applies pin to the controller of the id and answers its previous
    // state; false when there is none.
    bool PinPhysicsSystem(int32_t id, bool pin);

    void TickBeforePhysics();
    void TickAfterPhysics();

    // ---- IAgentsManager

    uint32_t GetSortedMovingAgentCount() const override { return m_movingAgents.Count(); }
    IWorldAgent* GetSortedMovingAgent(uint32_t index) const override;
    uint32_t FindFirstMovingAgentAtX(float x) const override { return LowerBoundX(x); }
    IWorldAgent* FindAgent(uint32_t id) const override;
    void RegisterFlyerZone(CFlyerZone& zone) override { m_flyerGraph.AddZone(zone); }
    void UnregisterFlyerZone(CFlyerZone& zone) override { m_flyerGraph.RemoveZone(zone); }
    TIdSortedArray<IPhysicsSystemController*>* GetPhysicsSystemControllers() override { return &m_physicsSystems; }
    CMapObjectGrid* GetMapObjectGrid() override { return &m_mapObjectGrid; }
    void PrePhysicsStep() override { TickBeforePhysics(); }
    void PostPhysicsStep() override { TickAfterPhysics(); }

private:
    struct SZoneEntry
    {
        uint32_t key;
        CAreaTrigger* zone;
    };
    struct SQueuedEvent
    {
        uint32_t zoneId;
        ETriggerEvent event;
    };

    // The index of the agent in the moving list (searching by its sort
    // key), or the count when it is not there.
    uint32_t FindMovingAgent(const CMoveAgent& agent) const;
    void Resort(CMoveAgent& agent, const Vec3& key);
    CTriggerZone* FindActiveZone(uint32_t id) const;
    static const SZoneEntry* Find(const TDynArray<SZoneEntry>& zones, uint32_t key);

    IAgentsEnvironment& m_environment;
    PathLib::CPathfindManager& m_pathfinder;
    CBehaviorFactory m_factory;
    CMersenneTwister m_random;
    TDynArray<CMoveAgent*> m_movingAgents;
    TDynArray<CMoveAgent*> m_creatures;
    int32_t m_nextZoneId = 0;
    TDynArray<SZoneEntry> m_activeZones;
    TDynArray<SZoneEntry> m_passiveZones;
    TIdSortedArray<IPhysicsSystemController*> m_physicsSystems;
    CMapObjectGrid m_mapObjectGrid;
    CPhysicsTriggers m_physicsTriggers;
    uint64_t m_zoneEvents = 0;
    CFlyerZoneGraph m_flyerGraph;
};
