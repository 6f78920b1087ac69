#pragma once
// CPhysicalBehavior: a prop whose rigid body moves it (the body moves the
// entity; the agent follows the entity). While the agent controls an entity
// and is in the world, the behaviour stands for it in the agents manager's
// map-object grid, under the entity's physics position (its centre of
// mass) and its bounds. Twice a second, staggered by a random first delay,
// it re-reads the position: when the grid moved it, the agent takes the
// new position (and is re-filed when it is in the moving agents' list).
//
// Registration is kept exactly once: attaching again (a new entity, the
// same world) takes the old entry out first, and an agent without an entity
// is in no cell. The destructor takes the entry out too, so the grid never
// holds a destroyed behaviour.
//
// Owned by its agent; the grid, clocks and world come through the agents
// manager and its environment; random delays from the program's generator.
// Threads: as the agent.

#include "agents/MovementBehavior.h"
#include "world/MapObjectGrid.h"

class CMapObjectGrid;

class CPhysicalBehavior : public CMovementBehavior, public CEntityMapObject
{
public:
    // The interval of the position checks, seconds.
    static constexpr float kCheckInterval = 0.5f;

    CPhysicalBehavior(CMoveAgent& agent, int32_t type);
    // Leaves the grid when still in it.
    ~CPhysicalBehavior() override;

    void Update() override {}
    // With a controlled entity: the first check within half a second, the
    // entry in the grid (taken out first when there was one) and the agent
    // at the entry's position. Without one: out of the grid.
    void AttachToWorld(CWorld* world) override;
    void DetachFromWorld(CWorld* world) override;
    // Attaches again for the new entity (null: leaves the grid).
    void OnEntityControlled(CEntity* entity) override;
    // The position check when its time came.
    void PostPhysicsUpdate() override;

    // ---- CEntityMapObject

    // The entity's physics position; (0, 0, 0) without an entity.
    Vec3 GetPosition() override;
    CEntity* GetEntity() override;

    bool IsInGrid() const { return m_inGrid; }
    float GetNextCheckTime() const { return m_nextCheckTime; }

private:
    CMapObjectGrid& Grid() const;
    void LeaveGrid();

    float m_nextCheckTime = 0.0f;
    bool m_inGrid = false;
};
