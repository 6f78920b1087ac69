/*
 * Opens calls from world code into the scripts' root table, giving a quiet no-op or a null object
 * while no script host runs.
 */
#include "world/AgentEvents.h"

#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"

CScriptCall& BeginAgentEventById(CScriptCall& call, uint32_t agentId, int32_t code)
{
    // A null root (no started host) begins a call of null, which fails quietly.
    const CScriptObject root = CScriptSystem::GetCurrent() != nullptr ? CScriptObject::GetRootTable() : CScriptObject();
    CScriptCall::Begin(root, call, GetScriptSymbol(EScriptSymbol::AgentEvent));
    // The argument order is fixed: id, code, then whatever the caller pushes before the call runs.
    call.PushUInt(agentId);
    call.PushInt(code);
    return call;
}

CScriptObject GetScriptAgentById(uint32_t agentId)
{
    CScriptObject result;
    if (CScriptSystem::GetCurrent() == nullptr)
        return result;
    const CScriptObject root = CScriptObject::GetRootTable();
    // Tested before the call begins, so scripts without the function yield a null object.
    if (!root.Exists(GetScriptSymbol(EScriptSymbol::GetById)))
        return result;
    CScriptCall call;
    CScriptCall::Begin(root, call, GetScriptSymbol(EScriptSymbol::GetById));
    call.PushInt(agentId);
    call.GetResult(result);
    return result;
}
