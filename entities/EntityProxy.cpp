/*
 * Finds attachment nodes through the owning controller's skeleton, asked for anew on each call,
 * and makes the voice player lazily.
 */
#include "entities/EntityProxy.h"

#include "world/WorldAgent.h"
#include "world/WorldAnimation.h"
#include "world/WorldPhysics.h"

CEntityProxy::CEntityProxy(CWorld& world, IPhysicsSystemController* owner, TVoicePlayerFactory voices)
    : CEntity(world, TYPE_PROXY), m_owner(owner), m_voices(std::move(voices))
{
}

CEntityProxy::~CEntityProxy() = default;

IAgentVoicePlayer* CEntityProxy::GetVoicePlayer()
{
    // A factory that returned null is asked again on the next call, since only a made player is
    // kept.
    if (m_voicePlayer == nullptr && m_voices)
        m_voicePlayer = m_voices();
    return m_voicePlayer.get();
}

uint32_t CEntityProxy::GetAttachmentNode(const String& attachment)
{
    IPhysicsSystemController* owner = GetOwner();
    IWorldAnimatedSkeleton* skeleton = owner != nullptr ? owner->GetSkeleton() : nullptr;
    return skeleton != nullptr ? skeleton->GetAttachmentNode(attachment) : NO_NODE;
}
