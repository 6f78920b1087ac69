/*
 * Builds the fixed body of one level mesh, marks it with its owner for contact reports and gives
 * it a moving surface when the owner is a static mesh.
 */
#include "physics/objects/AreaPhysics.h"

#include "physics/PhysicsConversions.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

#include <memory>

CPhysicsObjectStatic* CreateAreaPhysicsObject(const SPhysicsObjectResources& resources, const String& meshPath,
                                              CEntity& owner)
{
    auto object = std::make_unique<CPhysicsObjectStatic>();
    if (!object->Create(resources, meshPath, kit::Vector4(), kit::Quaternion()))
        return nullptr;
    // The owner fields are set before InitSurfaceVelocity, which does nothing without an entity
    // owner.
    object->info.owner = &owner;
    object->info.ownerKind = POK_ENTITY;
    object->info.category = PRC_AREA_GEOMETRY;
    if (IWorldStaticMesh* mesh = owner.GetWorld().GetServices().entityKinds->AsStaticMesh(owner))
        object->InitSurfaceVelocity(Vec3ToHk(mesh->GetMaterialSurfaceVelocity()));
    return object.release();
}
