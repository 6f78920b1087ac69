#pragma once
// Agent events reach the scripts through the root function "AgentEvent"
// (agent id, event code, further arguments). This helper starts that call
// on the started script host, so world code can raise agent events before
// an agents manager exists.

#include <cstdint>

class CScriptCall;
class CScriptSystem;

// Starts a call of the root function "AgentEvent" with the agent id
// (unsigned) and the code already pushed; the caller pushes further
// arguments, and the call runs when call is performed or destroyed.
// scripts: the host whose root table is used; null means the started one.
// Without a started host (or a missing function) the call does nothing.
// Thread: the one running scripts.
CScriptCall& BeginAgentEventById(CScriptCall& call, uint32_t agentId, int32_t code, CScriptSystem* scripts = nullptr);
