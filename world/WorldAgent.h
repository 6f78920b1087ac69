#pragma once
// Agents as the world sees them. The agents subsystem's CMoveAgent derives
// from IWorldAgent; the world lists agents by id and keeps the moving ones,
// owning none of them. IAgentsManager is the agents manager's face towards
// the world's code (zones, visibility) and grows with the Parts that call it.

#include "core/Vec3.h"

#include <cstdint>

class IWorldAgent
{
public:
    virtual ~IWorldAgent() = default;
    // The agent's id: the key of the world's agent list. It changes only
    // while the agent is out of the list (a rename removes and re-adds it).
    virtual int32_t GetId() const = 0;
    // The moving flag, kept in step with CWorld::SetAgentMoving by the agent.
    virtual bool IsMoving() const = 0;
    virtual Vec3 GetPosition() const = 0;
};

class IAgentsManager
{
public:
    virtual ~IAgentsManager() = default;
    // The moving agents sorted by x ascending (positions as of the manager's
    // last sort); index below GetSortedMovingAgentCount().
    virtual uint32_t GetSortedMovingAgentCount() const { return 0; }
    virtual IWorldAgent* GetSortedMovingAgent(uint32_t index) const { return nullptr; }
    // Index of the first sorted agent whose x is at least x (bisection);
    // the count when there is none.
    virtual uint32_t FindFirstMovingAgentAtX(float x) const { return 0; }
};
