#include "physics/objects/AreaPhysics.h"

#include <memory>

CPhysicsObjectStatic* CreateAreaPhysicsObject(const SPhysicsObjectResources& resources, const String& meshPath,
                                              CEntity& owner)
{
    auto object = std::make_unique<CPhysicsObjectStatic>();
    if (!object->Create(resources, meshPath, kit::Vector4(), kit::Quaternion()))
        return nullptr;
    object->info.owner = &owner;
    object->info.ownerKind = POK_ENTITY;
    object->info.category = PRC_AREA_GEOMETRY;
    return object.release();
}
