#pragma once
// The agents manager until the agents subsystem exists: it answers no
// agents and holds the physics-trigger registry, whose queued reports it
// delivers before each physics step, as the agents manager will; and it
// runs the level's stand-in characters around each step, as their movement
// behaviours will.
//
// Threads: main thread.

#include "physics/PhysicsTrigger.h"
#include "program/LevelCharacters.h"
#include "world/WorldAgent.h"

class CAgentsStandIn final : public IAgentsManager
{
public:
    CPhysicsTriggers& GetPhysicsTriggers() { return m_triggers; }
    // Not owned; null: none. Must outlive the stand-in's steps.
    void SetLevelCharacters(CLevelCharacters* characters) { m_characters = characters; }
    void PrePhysicsStep() override
    {
        m_triggers.DispatchAll();
        if (m_characters != nullptr)
            m_characters->BeforePhysicsStep();
    }
    void PostPhysicsStep() override
    {
        if (m_characters != nullptr)
            m_characters->AfterPhysicsStep();
    }

private:
    CPhysicsTriggers m_triggers;
    CLevelCharacters* m_characters = nullptr;
};
