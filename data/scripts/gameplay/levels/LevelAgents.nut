// The agents' events until the level's own scripts handle them: every
// AgentEvent(agentId, code, ...) the engine sends is printed as
// "agent ID event CODE [ARGUMENT ...]". The codes are the EAgentEvents
// values, written out: the scripts are compiled before the engine's
// constants exist (MOVE_COMPLETED 2, MOVE_BLOCKED 3, PATH_FAILED 5,
// CREATURE_BLOCK_MOVEMENT 13, PHYSICS_BLOCK_MOVEMENT 14,
// STEERING_OUT_OF_NAVMESH 15, STEERING_OUT_OF_NAVGRAPH 16).

function AgentEvent(agentId, code, ...)
{
    local text = "agent " + agentId + " event " + code
    for (local i = 0; i < vargc; ++i)
        text += " " + vargv[i]
    print(text + "\n")
}
