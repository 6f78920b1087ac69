// The level's player, once the level stands: a PLAYER_CREATURE agent at the
// description's
//
//   SpawnPoint = { Position = [x, y, z], Heading (optional, degrees about z) }
//
// with its player movement behaviour and physics character, made the agent
// the player's input controls. Its id is the first from q_LevelPlayer.FirstId
// up that no agent of the world has (above the entities', the physics
// objects' and the system agents' ids). A malformed spawn point is printed
// and makes no player. The level's release hands the input to no agent and
// deletes the player. q_LevelPlayer.Id is the player's id (0 without one);
// the engine's report reads it. EAgentBehaviorType PLAYER_CREATURE is written out (3):
// the scripts are compiled before the engine's constants exist.

q_LevelPlayer <- {
    FirstId = 300000
    Agent = null
    Id = 0

    Make = function(level)
    {
        if (!("SpawnPoint" in level))
            return
        local spawn = level.SpawnPoint
        if (typeof spawn != "table" || !("Position" in spawn) || typeof spawn.Position != "array" ||
            spawn.Position.len() != 3)
        {
            print("level spawn point: it needs a Position of three numbers\n")
            return
        }
        local id = FirstId
        while (!::CAgent.IsNull(::CAgent.GetById(id)))
            ++id
        local agent = ::CAgent.Create(id, 3)
        if (::CAgent.IsNull(agent))
            return
        local p = spawn.Position
        local half = (("Heading" in spawn) ? spawn.Heading.tofloat() : 0.0) * PI / 360.0
        agent.SetOrientation(cos(half), 0.0, 0.0, sin(half))
        ::CAgent.Add2World(agent, p[0], p[1], p[2])
        ::CAgent.MakePlayerControlable(agent, true)
        Agent = agent
        Id = id
    }

    Release = function()
    {
        if (Agent == null)
            return
        ::CAgent.MakePlayerControlable(Agent, false)
        ::CAgent.Delete(Agent)
        Agent = null
        Id = 0
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelPlayer.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelPlayer.Release() })
