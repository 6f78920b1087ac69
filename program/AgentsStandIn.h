#pragma once
// The agents manager until the agents subsystem exists: it answers no
// agents and holds the physics-trigger registry, whose queued reports it
// delivers before each physics step, as the agents manager will.
//
// Threads: main thread.

#include "physics/PhysicsTrigger.h"
#include "world/WorldAgent.h"

class CAgentsStandIn final : public IAgentsManager
{
public:
    CPhysicsTriggers& GetPhysicsTriggers() { return m_triggers; }
    void PrePhysicsStep() override { m_triggers.DispatchAll(); }

private:
    CPhysicsTriggers m_triggers;
};
