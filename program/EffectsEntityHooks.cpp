/*
 * Carries the effect renderers' requests to the world that is current at the time of the call.
 * Each method asks for the world afresh and stores no pointer to it, so a level change needs no
 * notice here. With no world the calls do nothing or answer neutral values. Entity ids arrive
 * signed, and 0 or less finds nothing.
 */
#include "program/EffectsEntityHooks.h"

#include "entities/EntityParticleEmitter.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"

void CEffectsEntityHooks::SetEmittersPaused(int32_t entity, bool paused)
{
    CWorld* world = m_world ? m_world() : nullptr;
    CEntity* owner = world != nullptr && entity > 0 ? world->GetEntity(uint32_t(entity)) : nullptr;
    if (owner == nullptr)
        return;
    if (CEntityParticleEmitter* emitter = CEntityParticleEmitter::GetById(*world, owner->GetId()))
        emitter->SetPaused(paused);
    const uint32_t node = owner->GetTransformNode();
    if (node == CEntity::NO_NODE)
        return;
    CTransformManager& transforms = world->GetTransformManager();
    // Goes one level deep: a child's own children are not visited. 0xFFFFFFFF ends the chain of
    // siblings.
    for (uint32_t child = transforms.GetFirstChild(node); child != 0xFFFFFFFFu; child = transforms.GetNextSibling(child))
    {
        CEntity* entityOfChild = transforms.GetOwner(child);
        if (entityOfChild != nullptr && (entityOfChild->GetTypeFlags() & TYPE_PARTICLE_EMITTER) != 0)
            static_cast<CEntityParticleEmitter*>(entityOfChild)->SetPaused(paused);
    }
}

void CEffectsEntityHooks::SetEntityPosition(int32_t entity, const Vec3& position)
{
    CWorld* world = m_world ? m_world() : nullptr;
    CEntity* owner = world != nullptr && entity > 0 ? world->GetEntity(uint32_t(entity)) : nullptr;
    // The position is set as a local one, and an entity that is not attached stays where it is.
    if (owner != nullptr && owner->IsAttached())
        owner->SetLocalPosition(position);
}

uint32_t CEffectsEntityHooks::GetLightsForBounds(uint32_t listIndex, uint8_t block[240], const AABB& box,
                                                 uint32_t renderLayer)
{
    CWorld* world = m_world ? m_world() : nullptr;
    // Without a world the result stays 0 and block is not written.
    uint32_t flags = 0;
    if (world != nullptr)
        world->GetLightsForBounds(listIndex, flags, block, box, int32_t(renderLayer));
    return flags;
}

void CEffectsEntityHooks::GetParticleLighting(uint32_t listIndex, const AABB& box, uint32_t renderLayer, Vec4& add,
                                              Vec4& mult)
{
    CWorld* world = m_world ? m_world() : nullptr;
    if (world == nullptr)
    {
        // The neutral pair: a colour times 1 plus 0 stays as it was.
        add = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        mult = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    world->GetLightColorsForBounds(listIndex, box, int32_t(renderLayer), add, mult);
}

uint32_t CEffectsEntityHooks::GetAreaBodyCount()
{
    CWorld* world = m_world ? m_world() : nullptr;
    return world != nullptr ? world->GetAreaGeometry().Count() : 0;
}

bool CEffectsEntityHooks::GetAreaBodyBox(uint32_t index, AABB& box)
{
    CWorld* world = m_world ? m_world() : nullptr;
    // The count and the box are separate calls that each fetch the world, so the index is tested
    // against the present count.
    if (world == nullptr || index >= world->GetAreaGeometry().Count())
        return false;
    IWorldStaticMesh* mesh = world->GetAreaGeometry()[index];
    const IPhysicsBody* body = mesh != nullptr ? mesh->GetPhysicsObject() : nullptr;
    return body != nullptr && body->GetWorldBounds(box);
}
