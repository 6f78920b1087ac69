/*
 * Passes script calls straight to a CAgentsManager and holds no state beyond the reference to it.
 * Agents are not handed out as objects: the three agent getters copy their values into an
 * SScriptAgentView through View and answer false when there is nothing to copy. Zones, in
 * contrast, are returned as the manager's own pointers.
 */
#pragma once
// The script API's agents interface answered by an agents manager: the
// zone registry of "CTriggerZone", the sorted moving agents and the
// creatures of the spatial queries, the physics triggers. manager must
// outlive the adapter.
// Threads: the thread running scripts.

#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "script/api/ScriptAgents.h"

class CScriptAgentsAdapter final : public IScriptAgents
{
public:
    explicit CScriptAgentsAdapter(CAgentsManager& manager) : m_manager(manager) {}

    CAreaTrigger* CreateZone(int32_t type, int32_t scriptId) override { return m_manager.CreateZone(type, scriptId); }
    void DestroyZone(uint32_t id) override { m_manager.DestroyZone(id); }
    CAreaTrigger* GetZoneById(uint32_t id) override { return m_manager.GetZoneById(id); }
    uint32_t GetZoneIdByScriptId(int32_t scriptId) override { return m_manager.GetZoneIdByScriptId(scriptId); }

    uint32_t GetMovingAgentCount() override { return m_manager.GetMovingAgents().Count(); }
    uint32_t LowerBoundX(float x) override { return m_manager.LowerBoundX(x); }
    // The index counts within the moving agents' list and is not an agent id; GetAgent takes the
    // id.
    bool GetMovingAgent(uint32_t index, SScriptAgentView& out) override
    {
        // The bounds test comes first and stops the expression, so the list is never read past its
        // end: with 3 agents, index 3 answers false and leaves out untouched.
        return index < m_manager.GetMovingAgents().Count() && View(*m_manager.GetMovingAgents()[index], out);
    }
    bool GetAgent(uint32_t id, SScriptAgentView& out) override
    {
        // An unknown id and an agent that is not a CMoveAgent both end as null here, so the caller
        // sees the same false for either.
        const auto* agent = dynamic_cast<const CMoveAgent*>(m_manager.FindAgent(id));
        return agent != nullptr && View(*agent, out);
    }
    uint32_t GetCreatureCount() override { return m_manager.GetCreatures().Count(); }
    bool GetCreature(uint32_t index, SScriptAgentView& out) override
    {
        // This indexes the creatures' own list, so an index from the moving agents does not carry
        // over.
        return index < m_manager.GetCreatures().Count() && View(*m_manager.GetCreatures()[index], out);
    }
    int32_t CreatePhysicsTrigger(int32_t owner, const Vec3& position, const Quaternion& rotation,
                                 const Vec3& size) override
    {
        return m_manager.CreatePhysicsTrigger(owner, position, rotation, size);
    }
    void DestroyPhysicsTrigger(int32_t id) override { m_manager.DestroyPhysicsTrigger(id); }

private:
    // It answers true in every case, which lets the getters chain it after their own test with &&.
    // A field added to SScriptAgentView has to be filled here to reach all three getters.
    static bool View(const CMoveAgent& agent, SScriptAgentView& out)
    {
        out.id = uint32_t(agent.GetId());
        out.position = agent.GetPosition();
        out.radius = agent.GetRadius();
        out.height = agent.GetHeight();
        out.verticalOffset = agent.GetVerticalOffset();
        out.collisionFlags = agent.GetCollisionFlags();
        out.behaviorType = agent.GetBehaviorType();
        out.centerOfMass = agent.GetCenterOfMass();
        return true;
    }

    CAgentsManager& m_manager;
};
