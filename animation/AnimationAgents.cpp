/*
 * Answers animation's requests about agents through the scripts alone: an agent id is turned into
 * its script object, whose functions are called or whose members are read. The setters and the
 * weapon lookups test the object and the key first, so a missing one means that nothing is called
 * or that -1 comes back.
 */
#include "animation/AnimationAgents.h"

#include "script/ScriptCall.h"
#include "world/AgentEvents.h"

CScriptCall& IAnimationAgents::BeginAgentEvent(int32_t id, CScriptCall& call, int32_t code)
{
    return BeginAgentEventById(call, uint32_t(id), code);
}

CScriptObject IAnimationAgents::GetScriptObject(int32_t id) { return GetScriptAgentById(uint32_t(id)); }

void IAnimationAgents::SetPrivateVal(int32_t id, const String& flags, bool on)
{
    const CScriptObject agent = GetScriptObject(id);
    if (agent.IsNull() || !agent.Exists("SetPrivateVal"))
        return;
    CScriptCall call;
    CScriptCall::Begin(agent, call, "SetPrivateVal").PushString(flags.GetText()).PushBool(on).Call();
}

void IAnimationAgents::SetFireDisablingFlag(bool on, int32_t reason)
{
    const CScriptObject user = CScriptObject::GetRootTable().GetValue("qm_User");
    if (user.IsNull() || !user.Exists("SetFireDisablingFlag"))
        return;
    CScriptCall call;
    CScriptCall::Begin(user, call, "SetFireDisablingFlag").PushBool(on).PushInt(reason).Call();
}

namespace
{
int32_t AgentIdMember(const CScriptObject& agent, const char* key)
{
    if (agent.IsNull() || !agent.Exists(key))
        return -1;
    const CScriptObject value = agent.GetValue(key);
    const CScriptObject::EKind kind = value.GetKind();
    // A float member is accepted as well as an integer; one of another kind, such as a string,
    // gives -1 just like a missing member.
    return kind == CScriptObject::KIND_INTEGER || kind == CScriptObject::KIND_FLOAT ? int32_t(value.ToInteger()) : -1;
}
} // namespace

int32_t IAnimationAgents::GetWeaponId(int32_t id) { return AgentIdMember(GetScriptObject(id), "qm_oidWeapon"); }

int32_t IAnimationAgents::GetSecondaryWeaponId(int32_t id)
{
    return AgentIdMember(GetScriptObject(id), "qm_oidSecondaryWeapon");
}
