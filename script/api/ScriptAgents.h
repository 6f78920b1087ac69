#pragma once
// What the script API's agent rows ask of the agents subsystem, which
// stands above the script host: the zone registry (the class functions of
// "CTriggerZone"; zone wrappers hold the zone id and find the zone here at
// every use), the moving agents sorted by x and the creatures that the
// spatial queries sweep, and the physics triggers. The defaults answer "no
// such zone", no agents, no trigger; the agents subsystem's adapter answers
// from its manager.
//
// Threads: the thread running scripts.

#include <cstdint>

#include "core/Quaternion.h"
#include "core/Vec3.h"

class CAreaTrigger;

// What the sweeps read of an agent, copied out of the agent.
struct SScriptAgentView
{
    uint32_t id = 0;
    Vec3 position;
    float radius = 0.0f;
    float height = 0.0f;
    // The bottom of the body relative to the position.
    float verticalOffset = 0.0f;
    uint32_t collisionFlags = 0;
    // The movement behaviour's type word (its value-1 bit: player, NPC and
    // flyer behaviours).
    int32_t behaviorType = 0;
    // Where a push on the agent is aimed.
    Vec3 centerOfMass;
};

class IScriptAgents
{
public:
    virtual ~IScriptAgents() = default;
    // A new zone of the ETriggerType; null when none can be made.
    virtual CAreaTrigger* CreateZone(int32_t type, int32_t scriptId) { return nullptr; }
    // Nothing for an unknown id.
    virtual void DestroyZone(uint32_t id) {}
    virtual CAreaTrigger* GetZoneById(uint32_t id) { return nullptr; }
    // 0xFFFFFFFF when no zone has the script id.
    virtual uint32_t GetZoneIdByScriptId(int32_t scriptId) { return 0xFFFFFFFFu; }

    // The moving agents by their x key ascending: the count, the first
    // index whose key is not below x (the count for none), and one agent
    // (false for an index outside).
    virtual uint32_t GetMovingAgentCount() { return 0; }
    virtual uint32_t LowerBoundX(float x) { return 0; }
    virtual bool GetMovingAgent(uint32_t index, SScriptAgentView& out) { return false; }
    // The agent with that id (any, moving or not); false for none.
    virtual bool GetAgent(uint32_t id, SScriptAgentView& out) { return false; }
    // The creatures in the manager's list order.
    virtual uint32_t GetCreatureCount() { return 0; }
    virtual bool GetCreature(uint32_t index, SScriptAgentView& out) { return false; }
    // A box trigger in the physics world reporting entering bodies to the
    // owner's agent events: its id (-1 when none can be made).
    virtual int32_t CreatePhysicsTrigger(int32_t owner, const Vec3& position, const Quaternion& rotation,
                                         const Vec3& size)
    {
        return -1;
    }
    // Nothing for an unknown id.
    virtual void DestroyPhysicsTrigger(int32_t id) {}
};
