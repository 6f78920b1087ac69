#pragma once
// CEntityProxy: the entity that stands for a physics-system controller's
// animated skeleton; the skeleton's attachments hang under its node. It
// draws nothing and owns no scene object. The controller that made it owns
// it through the world and outlives it.
//
// Threads: main thread.

#include "world/Entity.h"

class IAgentVoicePlayer;
class IPhysicsSystemController;

class CEntityProxy : public CEntity
{
public:
    // The only owner kind that is made.
    static constexpr uint32_t OWNER_PHYSICS_CONTROLLER = 0;

    // owner: not owned; null leaves the proxy without owner.
    CEntityProxy(CWorld& world, IPhysicsSystemController* owner)
        : CEntity(world, TYPE_PROXY), m_owner(owner)
    {
    }

    // The controller; null for another owner kind.
    IPhysicsSystemController* GetOwner() const
    {
        return m_ownerKind == OWNER_PHYSICS_CONTROLLER ? m_owner : nullptr;
    }
    uint32_t GetOwnerKind() const { return m_ownerKind; }
    // The voice player of animation events. No agent voice player kind
    // exists in the program yet: null.
    IAgentVoicePlayer* GetVoicePlayer() { return nullptr; }

private:
    uint32_t m_ownerKind = OWNER_PHYSICS_CONTROLLER;
    IPhysicsSystemController* m_owner;
};
