#pragma once
// The agents the leg IK reaches, until the agents subsystem's move agents
// exist: one stand-in agent per entity the program adds (its id the
// entity's id), keeping the entity's place as the agent's position and
// orientation, with the move agent's visual vertical offset, its smoothing
// and its placement (a skinned mesh placed from the simulation has its
// transform node written directly).
//
// Entities are looked up by id at each call: an entity gone from its world
// makes its agent do nothing. Threads: main thread.

#include "animation/AnimationAgents.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"

#include <cstdint>
#include <map>
#include <memory>

class CEntity;
class CWorld;

class CStandInMoveAgent final : public IAnimationAgent
{
public:
    // world: not owned, must outlive the agent.
    CStandInMoveAgent(CWorld& world, uint32_t entity, const Vec3& position, const Quaternion& orientation)
        : m_world(world), m_entity(entity), m_position(position), m_orientation(orientation)
    {
    }

    float GetVisualVerticalOffset() const override { return m_offset; }
    void SetVisualVerticalOffset(float offset) override { m_offset = offset; }
    void SmoothVerticalOffset(float target, float rate, float limit) override;
    void UpdatePlacement(bool fromSimulation) override;
    uint32_t GetPlacements() const { return m_placements; }

private:
    CWorld& m_world;
    uint32_t m_entity;
    Vec3 m_position;
    Quaternion m_orientation;
    float m_offset = 0.0f;
    uint32_t m_placements = 0;
};

class CAnimationAgentsStandIn final : public IAnimationAgents
{
public:
    // The agent of the entity (replacing one of the same id), at the
    // entity's present local place.
    CStandInMoveAgent& AddAgent(CEntity& entity);
    void RemoveAgent(int32_t id) { m_agents.erase(id); }
    IAnimationAgent* GetAgent(int32_t id) override;
    uint32_t GetCount() const { return uint32_t(m_agents.size()); }

private:
    std::map<int32_t, std::unique_ptr<CStandInMoveAgent>> m_agents;
};
