// The agents of the level's animated physics systems, once the level
// stands: a physics system's blend tree is made for the agent that has the
// system's id, so each entry of the description's
//
//   SystemAgents = [{ Id, Position = [x, y, z] }]
//
// gets a STATIC agent of that id standing at the position (it moves nothing
// and controls no entity), before the level's physics script builds the
// systems. A malformed entry, or an id the world has an agent of already,
// is printed and skipped. The level's release deletes them.
// EAgentBehaviorType STATIC is written out (16): the scripts are compiled
// before the engine's constants exist.

q_LevelSystemAgents <- {
    Agents = []

    Make = function(level)
    {
        if (!("SystemAgents" in level))
            return
        foreach (index, entry in level.SystemAgents)
        {
            if (typeof entry != "table" || !("Id" in entry) || !("Position" in entry) ||
                typeof entry.Position != "array" || entry.Position.len() != 3)
            {
                print("level system agent " + index + ": it needs an Id and a Position of three numbers\n")
                continue
            }
            if (!::CAgent.IsNull(::CAgent.GetById(entry.Id)))
            {
                print("level system agent " + index + ": the world has an agent of id " + entry.Id + " already\n")
                continue
            }
            local agent = ::CAgent.Create(entry.Id, 16)
            if (::CAgent.IsNull(agent))
                continue
            local p = entry.Position
            ::CAgent.Add2World(agent, p[0], p[1], p[2])
            Agents.append(agent)
        }
    }

    Release = function()
    {
        foreach (agent in Agents)
            ::CAgent.Delete(agent)
        Agents = []
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelSystemAgents.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelSystemAgents.Release() })
