#pragma once
// Agent events reach the scripts through the root function "AgentEvent"
// (agent id, event code, further arguments), and the scripts give an agent's
// own object through the root function "GetById". These helpers reach both
// on the started script host, so world code can raise agent events and
// address agents' scripts before an agents manager exists.

#include "script/ScriptObject.h"

#include <cstdint>

class CScriptCall;

// Starts a call of the root function "AgentEvent" with the agent id
// (unsigned) and the code already pushed; the caller pushes further
// arguments, and the call runs when call is performed or destroyed.
// Without a started script host (or without the function) the call does
// nothing. Thread: the one running scripts.
CScriptCall& BeginAgentEventById(CScriptCall& call, uint32_t agentId, int32_t code);

// The scripts' object of an agent (or of any object the scripts know by id):
// the root function "GetById" called with the id. Null without a started
// script host, without the function, or when the scripts know no such id.
CScriptObject GetScriptAgentById(uint32_t agentId);
