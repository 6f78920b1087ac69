#pragma once
// CEntityProxy: the entity that stands for a physics-system controller's
// animated skeleton; the skeleton's attachments hang under its node, and
// entities parented to one of the proxy's attachments find it through the
// controller's skeleton. It draws nothing and owns no scene object. The
// controller that made it owns it through the world and outlives it.
//
// Its voice player (the animation events' voice lines) is made on first use
// by the factory it was given; without a factory it has none.
//
// Threads: main thread.

#include "world/Entity.h"

#include <functional>
#include <memory>

class IAgentVoicePlayer;
class IPhysicsSystemController;

// Makes one voice player; null when none can be made.
using TVoicePlayerFactory = std::function<std::unique_ptr<IAgentVoicePlayer>()>;

class CEntityProxy : public CEntity
{
public:
    // The only owner kind that is made.
    static constexpr uint32_t OWNER_PHYSICS_CONTROLLER = 0;

    // owner: not owned; null leaves the proxy without owner. voices: how the
    // voice player is made (empty: never).
    CEntityProxy(CWorld& world, IPhysicsSystemController* owner, TVoicePlayerFactory voices = {});
    // Destroys the voice player.
    ~CEntityProxy() override;

    // The controller; null for another owner kind.
    IPhysicsSystemController* GetOwner() const
    {
        return m_ownerKind == OWNER_PHYSICS_CONTROLLER ? m_owner : nullptr;
    }
    uint32_t GetOwnerKind() const { return m_ownerKind; }
    // The voice player of animation events: made on the first call, the
    // same one afterwards; null without a factory.
    IAgentVoicePlayer* GetVoicePlayer();
    // The transform node of the owner skeleton's attachment of that name;
    // no node without owner, skeleton or such attachment.
    uint32_t GetAttachmentNode(const String& attachment) override;

private:
    uint32_t m_ownerKind = OWNER_PHYSICS_CONTROLLER;
    IPhysicsSystemController* m_owner;
    TVoicePlayerFactory m_voices;
    std::unique_ptr<IAgentVoicePlayer> m_voicePlayer;
};
