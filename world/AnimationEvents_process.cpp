// Carrying out the fired animation events (the world tick's ProcessEvents).
#include "world/AnimationEvents.h"

#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "world/AgentEvents.h"
#include "world/World.h"
#include "world/WorldAgent.h"
#include "world/WorldEntityKinds.h"

namespace
{
bool ReadEnable(const SAnimationEvent& event) { return event.table.GetValue("Data").GetBool("Enable"); }
} // namespace

void CAnimationEvents::ProcessSound(CWorld& world, const SFiredAnimationEvent& fired)
{
    const SAnimationEventSound& sound = *fired.event.sound;
    Vec3 position;
    CEntity* entity = nullptr;
    IAgentVoicePlayer* player = nullptr;
    if (IWorldAgent* agent = world.GetAgent(int32_t(fired.agentId)))
    {
        position = agent->GetPosition();
        entity = agent->GetControlledEntity();
        player = agent->GetVoicePlayer();
    }
    else if (fired.entityIndex != 0)
    {
        // Only proxies have a voice player of their own; an unattached one
        // has no position to play at.
        entity = world.GetEntity(fired.entityIndex);
        if (entity == nullptr || !entity->IsAttached())
            return;
        player = world.GetServices().entityKinds->GetProxyVoicePlayer(*entity);
        position = entity->GetWorldPosition();
    }
    if (player == nullptr)
        return;
    if (sound.stop != 0)
        player->Stop(sound.layer);
    else
        player->PlayFromAnimationEvent(sound, entity, fired.agentId, position);
}

void CAnimationEvents::ProcessEvents(CWorld& world)
{
    if (m_processing)
        return;
    m_processing = true;
    // The scripts called below may queue more events (dropped with the
    // rest) and so move the queue's storage: walk by index over the entries
    // present now, copying each before it runs.
    const uint32_t count = m_firedAnimationEvents.Count();
    for (uint32_t i = 0; i < count && i < m_firedAnimationEvents.Count(); ++i)
    {
        const SFiredAnimationEvent fired = m_firedAnimationEvents[i];
        switch (fired.event.kind)
        {
        case AEK_SOUND:
            if (fired.event.sound)
                ProcessSound(world, fired);
            break;
        case AEK_IK_CONTROL:
            if (fired.node != nullptr)
                fired.node->SetIKDisabled(ReadEnable(fired.event));
            break;
        case AEK_LOOK_CONTROL:
            if (fired.node != nullptr)
                fired.node->SetLookAtControl(ReadEnable(fired.event));
            break;
        default:
        {
            const CScriptObject agent = GetScriptAgentById(fired.agentId);
            if (agent.IsNull())
                break;
            CScriptCall call;
            CScriptCall::Begin(agent, call, GetScriptSymbol(EScriptSymbol::HandleAnimationEvent));
            call.PushObject(fired.event.table);
            call.Call();
            break;
        }
        }
    }
    m_firedAnimationEvents.Clear();
    m_processing = false;
}
