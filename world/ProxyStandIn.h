#pragma once
// CProxyStandIn: the proxy entity (TYPE_PROXY) until the scene entities
// exist: it draws nothing and points at the physics system controller that
// made it, whose skeleton hangs from its transform node. Registered with
// its world at construction, owned by it like every entity.
//
// Threads: main thread.

#include "world/Entity.h"

class IPhysicsSystemController;

class CProxyStandIn final : public CEntity
{
public:
    // controller is not owned and outlives the proxy's use (its controller
    // removes the proxy).
    CProxyStandIn(CWorld& world, IPhysicsSystemController* controller) : CEntity(world, TYPE_PROXY), m_controller(controller)
    {
    }
    IPhysicsSystemController* GetController() const { return m_controller; }

private:
    IPhysicsSystemController* m_controller;
};
