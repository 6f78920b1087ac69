#pragma once
// Agent events reach the scripts through the root function "AgentEvent"
// (agent id, event code, further arguments). This helper starts that call
// on the started script host, so world code can raise agent events before
// an agents manager exists.

#include <cstdint>

class CScriptCall;

// Starts a call of the root function "AgentEvent" with the agent id
// (unsigned) and the code already pushed; the caller pushes further
// arguments, and the call runs when call is performed or destroyed.
// Without a started script host (or without the function) the call does
// nothing. Thread: the one running scripts.
CScriptCall& BeginAgentEventById(CScriptCall& call, uint32_t agentId, int32_t code);
