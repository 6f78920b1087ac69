#pragma once
// The scene entities' stand-in for the tests of the subsystems below them
// (the world's and the physics systems', whose fakes build on it): the
// world's area loader, the level's loose objects and the physics system
// controllers get their static meshes from CEntityKindsStandIn (meshes that hold their geometry and
// bodies and draw nothing, world/AreaMeshStandIn.h), and the controllers'
// skeleton bindings their proxies (world/ProxyStandIn.h).
//
// Threads: as the world calls its entity kinds (main thread, or the loading
// thread while the main thread does no world work).

#include "world/AreaMeshStandIn.h"
#include "world/ProxyStandIn.h"
#include "world/WorldEntityKinds.h"

class CEntityKindsStandIn : public IWorldEntityKinds
{
public:
    IWorldStaticMesh* NewStaticMesh(CWorld& world) override { return new CAreaMeshStandIn(world); }
    IWorldStaticMesh* AsStaticMesh(CEntity& entity) override { return dynamic_cast<CAreaMeshStandIn*>(&entity); }
    CEntity* NewProxy(CWorld& world, IPhysicsSystemController* controller) override
    {
        return new CProxyStandIn(world, controller);
    }
    IPhysicsSystemController* GetProxyController(CEntity& proxy) override
    {
        auto* standIn = dynamic_cast<CProxyStandIn*>(&proxy);
        return standIn != nullptr ? standIn->GetController() : nullptr;
    }
    bool IsShown(CEntity& entity) override
    {
        auto* mesh = dynamic_cast<CAreaMeshStandIn*>(&entity);
        return mesh == nullptr || mesh->IsShown();
    }
};
