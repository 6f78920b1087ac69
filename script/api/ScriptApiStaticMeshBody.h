#pragma once

// The physics body the controller natives act on for a static mesh entity
// (both TYPE_MESH and TYPE_STATICMESH, as the world's entity kinds tell);
// null for a null entity, any other entity, or a mesh without a body.

#include "physics/controller/PhysicsSystemController.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

namespace ScriptApiNatives
{
inline CPhysicsObject* StaticMeshBody(CEntity* entity)
{
    if (entity == nullptr || entity->GetWorld().GetServices().entityKinds == nullptr)
        return nullptr;
    IWorldStaticMesh* mesh = entity->GetWorld().GetServices().entityKinds->AsStaticMesh(*entity);
    return mesh != nullptr ? CPhysicsSystemController::BodyOf(*mesh) : nullptr;
}
} // namespace ScriptApiNatives
