// CAgent's voice lines and sight test, bound through functions of their own
// (their engine members take the engine's strings and agent interface), and
// the agent rows of other classes: a controller's owner and a hit's agent.
#include "script/api/ScriptApiAgentNatives.h"

#include "agents/MoveAgent.h"
#include "core/String.h"
#include <cmath>
#include "physics/PhysicsContactInfo.h"
#include "physics/controller/PhysicsSystemController.h"
#include "world/Entity.h"

// ---- Voice

int64_t AgentPlayVO(CMoveAgent* agent, const char* name, bool attach, bool lock, int32_t priority)
{
    return int64_t(agent->PlayVO(String(name), attach, lock, priority));
}

int64_t AgentPlayVOAtPos(CMoveAgent* agent, const char* name, bool attach, bool lock, int32_t priority,
                         float startOffset)
{
    // A start offset that is no number plays from the beginning.
    const float offset = std::isfinite(startOffset) ? startOffset : -1.0f;
    return int64_t(agent->PlayVOAtPos(String(name), attach, lock, priority, offset));
}

CScriptObject AgentGetVOSoundName(CMoveAgent* agent, const char* name)
{
    return CScriptObject::CreateString(agent->GetVOSoundName(String(name)).GetText());
}

void AgentSetSoundSet(CMoveAgent* agent, const char* soundSet) { agent->SetSoundSet(String(soundSet)); }

// ---- Sight

bool AgentTestVisibility(CMoveAgent* agent, CMoveAgent* other)
{
    // The mark refuses a missing other agent before the call.
    return other != nullptr && agent->TestVisibility(*other);
}

// ---- Agent rows of the physics classes

void ControllerSetOwner(CPhysicsSystemController* controller, CMoveAgent* owner)
{
    if (owner != nullptr)
        controller->SetOwner(owner->GetId());
}

CMoveAgent* ContactAgentHit(CPhysicsContactInfo* contact)
{
    if (contact == nullptr || contact->info.owner == nullptr)
        return nullptr;
    return AgentGetById(contact->info.owner->GetAgent());
}
