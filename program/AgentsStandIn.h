#pragma once
// The agents manager until the agents subsystem exists: it answers no
// agents; it holds the physics-trigger registry, whose queued reports it
// delivers before each physics step, the registry of physics system
// controllers, whose skeleton bindings it steps before the physics step and
// whose expired pieces it removes after it, and the map-object grid, which
// it refreshes after that, as the agents manager will; and it runs the
// level's stand-in characters around each step, as their movement
// behaviours will. The work the level's post-physics scripts will do until
// they can (SetLevelScriptWork) runs last.
//
// Threads: main thread.

#include "core/IdSortedArray.h"
#include "physics/PhysicsTrigger.h"
#include "program/LevelCharacters.h"
#include "world/MapObjectGrid.h"
#include "world/WorldAgent.h"
#include "world/WorldPhysics.h"

#include <functional>

class CAgentsStandIn final : public IAgentsManager
{
public:
    // gameTime: the game clock the grid's refresh reads.
    explicit CAgentsStandIn(std::function<float()> gameTime) : m_gameTime(std::move(gameTime)) {}

    CPhysicsTriggers& GetPhysicsTriggers() { return m_triggers; }
    TIdSortedArray<IPhysicsSystemController*>* GetPhysicsSystemControllers() override { return &m_controllers; }
    CMapObjectGrid* GetMapObjectGrid() override { return &m_grid; }
    // Runs after the controllers' upkeep every tick (empty: nothing).
    void SetLevelScriptWork(std::function<void()> work) { m_levelScriptWork = std::move(work); }
    // Not owned; null: none. Must outlive the stand-in's steps.
    void SetLevelCharacters(CLevelCharacters* characters) { m_characters = characters; }

    void PrePhysicsStep() override
    {
        m_triggers.DispatchAll();
        // By index: a step may change the registry (it then skips one).
        for (uint32_t i = 0; i < m_controllers.Count(); ++i)
            m_controllers[i].value->StepSkeletonBinding();
        if (m_characters != nullptr)
            m_characters->BeforePhysicsStep();
    }
    void PostPhysicsStep() override
    {
        if (m_characters != nullptr)
            m_characters->AfterPhysicsStep();
        for (uint32_t i = 0; i < m_controllers.Count(); ++i)
            m_controllers[i].value->ProcessExpiredEntities();
        m_grid.UpdateObjects(m_gameTime());
        if (m_levelScriptWork)
            m_levelScriptWork();
    }

private:
    std::function<float()> m_gameTime;
    CPhysicsTriggers m_triggers;
    TIdSortedArray<IPhysicsSystemController*> m_controllers;
    CMapObjectGrid m_grid;
    std::function<void()> m_levelScriptWork;
    CLevelCharacters* m_characters = nullptr;
};
