#pragma once
// The sample level's move agents, until the level's scripts make agents:
// made once the level's entities exist (the map stand-in's last step) and
// removed first at the next load and at the end.
//
// - The sample prop (the level's first machine): a STATIC_ANIMABLE agent
//   controlling the machine's skinned mesh, its blend-tree controller
//   spawned from the machine's "BlendTree"; its "open" plays by name at a
//   fixed frame after the spawn.
// - One of the level's crates (the first): a PHYSICAL agent on the crate's
//   entity, filed in the map-object grid, under the crate's owner id.
// - The player: a PLAYER_CREATURE agent at the description's "SpawnPoint"
//   ({ Position = [x, y, z], Heading = degrees about z }), made the agent
//   the input controls.
//
// Each kind is made by a function of its own, called from MakeLevelAgents;
// further kinds add their own functions (and files) and are called there.
//
// An agent lets go of its entity before it is destroyed: the entities stay
// their makers' (the machines, the physics objects).
//
// Report lines (CORV_REPORT): "player: position (x, y, z), speed S m/s,
// supported yes|no, landings N, controlled yes|no", "prop: kind K, grid
// cells 0, opened yes|no" (a prop is in no grid), "crate: kind K, grid
// cells C" and the flyers' line (SampleFlyer.h).
//
// Threads: main thread (the map command, the frame, the report).

#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "program/LevelLoaderStandIn.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAgentsManager;
class CEntity;
class CInputBindings;
class CLevelMachines;
class CLevelPhysicsObjects;
class CMoveAgent;
class CReportWriter;
class CWorldService;

class CSampleAgents final : public ILevelAgents
{
public:
    // The frame, counted from the prop's spawn, at which it plays "open".
    static constexpr uint32_t kPropOpenFrame = 75;
    // The first id the player may take (above the entities', the physics
    // objects' and the description's system agents' ids); the first one no
    // agent of the world has is taken.
    static constexpr uint32_t kFirstPlayerId = 300000;

    // None is owned; each must outlive this object.
    // The machines' first (the prop) is driven by its agent from now on.
    CSampleAgents(CAgentsManager& manager, CWorldService& world, CLevelMachines& machines,
                  CLevelPhysicsObjects& objects, CInputBindings& input);
    ~CSampleAgents() override;
    CSampleAgents(const CSampleAgents&) = delete;
    CSampleAgents& operator=(const CSampleAgents&) = delete;

    void ClearLevelAgents() override;
    uint32_t MakeLevelAgents(CWorld& world, const CScriptObject& level) override;

    // The prop's schedule (once a frame).
    void OnFrame();
    void Report(CReportWriter& out) const;

    CMoveAgent* GetPlayer() const { return Find(m_playerId); }
    CMoveAgent* GetProp() const { return Find(m_propId); }
    CMoveAgent* GetCrate() const { return Find(m_crateId); }
    CMoveAgent* GetFlyer() const { return Find(m_flyerId); }

private:
    CWorld* LiveWorld() const;
    CMoveAgent* Find(uint32_t id) const;
    // A new agent of the type at the place, controlling entity (may be
    // null), in the world; null when the factory makes none.
    CMoveAgent* Add(CWorld& world, uint32_t id, int32_t type, const Vec3& position, const Quaternion& orientation,
                    CEntity* entity);

    void MakeProp(CWorld& world);
    void MakeCrate(CWorld& world);
    void MakePlayer(CWorld& world, const CScriptObject& level);
    // The flyer of SampleFlyer.h.
    void MakeFlyer(CWorld& world, const CScriptObject& level);

    CAgentsManager& m_manager;
    CWorldService& m_world;
    CLevelMachines& m_machines;
    CLevelPhysicsObjects& m_objects;
    CInputBindings& m_input;
    CWorld* m_madeIn = nullptr;
    std::vector<std::unique_ptr<CMoveAgent>> m_agents;
    uint32_t m_propId = 0;
    uint32_t m_crateId = 0;
    uint32_t m_playerId = 0;
    uint32_t m_flyerId = 0;
    uint32_t m_propFrames = 0;
    bool m_propOpened = false;
};
