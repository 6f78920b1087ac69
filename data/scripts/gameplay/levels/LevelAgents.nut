// The agents' events: every AgentEvent(agentId, code, ...) the engine sends
// goes to the level scripts' handlers in q_AgentEvents.Handlers, in the
// order they were added, until one answers true (it took the event); an
// event none takes is printed as "agent ID event CODE [ARGUMENT ...]". A
// handler is function(agentId, code, args) with the arguments as an array.
// The codes are the EAgentEvents values, written out: the scripts are
// compiled before the engine's constants exist (MOVE_COMPLETED 2,
// MOVE_BLOCKED 3, PATH_FAILED 5, AGENT_SPOTTED 6, AGENT_VANISHED 7,
// CREATURE_BLOCK_MOVEMENT 13, PHYSICS_BLOCK_MOVEMENT 14,
// STEERING_OUT_OF_NAVMESH 15, STEERING_OUT_OF_NAVGRAPH 16,
// EVENT_PHYSICS_TRIGGER_ENTER 28).

if (!("q_AgentEvents" in getroottable()))
{
q_AgentEvents <- {
    Handlers = []

    // Adds the handler once, however often the file adding it runs.
    Add = function(handler)
    {
        foreach (known in Handlers)
            if (known == handler)
                return
        Handlers.append(handler)
    }
}
}

function AgentEvent(agentId, code, ...)
{
    local args = []
    for (local i = 0; i < vargc; ++i)
        args.append(vargv[i])
    foreach (handler in ::q_AgentEvents.Handlers)
        if (handler(agentId, code, args))
            return
    local text = "agent " + agentId + " event " + code
    foreach (arg in args)
        text += " " + arg
    print(text + "\n")
}
