#pragma once
// The agents of the level's animated physics systems, until agent natives
// make them: a physics system's blend tree is made for the agent that has
// the system's id, so each entry of the description's "SystemAgents" ([{
// Id, Position = [x, y, z] }]) gets a stand-in world agent of that id
// standing at the position (it moves nothing and controls no entity). The
// next level, or the end, takes them out of the world.
//
// Threads: main thread (the map command).

#include "program/LevelLoaderStandIn.h"
#include "world/WorldAgent.h"

#include <cstdint>
#include <memory>
#include <vector>

class CWorldService;

class CSystemAgentStandIn final : public IWorldAgent
{
public:
    CSystemAgentStandIn(int32_t id, const Vec3& position) : m_id(id), m_position(position) {}
    int32_t GetId() const override { return m_id; }
    bool IsMoving() const override { return false; }
    Vec3 GetPosition() const override { return m_position; }

private:
    int32_t m_id;
    Vec3 m_position;
};

class CLevelSystemAgents final : public ILevelCreatures
{
public:
    // world: not owned, must outlive this object.
    explicit CLevelSystemAgents(CWorldService& world) : m_world(world) {}
    ~CLevelSystemAgents() override;
    CLevelSystemAgents(const CLevelSystemAgents&) = delete;
    CLevelSystemAgents& operator=(const CLevelSystemAgents&) = delete;

    void ClearLevelCreatures() override;
    // The agents of the description's value; answers how many (a bad
    // entry, or an id the world already has an agent of, is reported and
    // skipped).
    uint32_t MakeLevelCreatures(CWorld& world, const CScriptObject& agents) override;
    uint32_t GetCount() const { return uint32_t(m_agents.size()); }

private:
    CWorldService& m_world;
    CWorld* m_madeIn = nullptr;
    std::vector<std::unique_ptr<CSystemAgentStandIn>> m_agents;
};
