// The level's machines from its description, once the level stands:
//
//   Machines = [{ Rig, Mesh (optional), Position = [x, y, z], Heading
//       (degrees about z), BlendTree, Play (optional) = { Animation, After } }]
//
// Each machine is a skinned mesh of its rig (the Mesh drawn on it when one
// is named; without, the rig alone animates and nothing is drawn) driven by
// a STATIC_ANIMABLE agent of its own, whose id is the mesh's (the tree's
// events carry it). The agent spawns its blend-tree controller from the
// BlendTree (the definition table, or the path of a script file of the
// scripts folder returning it), by its "Class": a simplified tree plays its
// animations by name, a camera tree becomes the current camera controller.
// Play names an animation the machine plays After seconds of game time
// after the load.
//
// A malformed entry, a rig that makes no mesh or a tree that gives no
// controller is printed and skipped (the mesh without a controller stands
// still). The level's release deletes the agents, and with them their
// meshes. EAgentBehaviorType STATIC_ANIMABLE is written out (48): the
// scripts are compiled before the engine's constants exist.
//
// q_LevelMachines.Ids lists the meshes' ids (= their agents' ids) in the
// description's order, and Played the animations played by name that the
// tree took; the engine's report reads both.

q_LevelMachines <- {
    Ids = []
    Agents = []
    Played = []
    // { At, Agent, Animation }, by time.
    Pending = []
    Time = 0.0

    Make = function(level)
    {
        if (!("Machines" in level))
            return
        foreach (index, machine in level.Machines)
            MakeMachine(machine, index)
        Pending.sort(function(a, b) { return a.At < b.At ? -1 : (a.At > b.At ? 1 : 0) })
    }

    MakeMachine = function(machine, index)
    {
        if (typeof machine != "table" || !("Rig" in machine) || !("Position" in machine) ||
            typeof machine.Position != "array" || machine.Position.len() != 3)
        {
            print("level machine " + index + ": it needs a Rig and a Position of three numbers\n")
            return
        }
        local mesh = ::CEntitySkinnedMesh.CreateMesh(machine.Rig, ("Mesh" in machine) ? machine.Mesh : "", "", "")
        if (::CEntitySkinnedMesh.IsNull(mesh))
        {
            print("level machine " + index + ": its rig " + machine.Rig + " makes no mesh\n")
            return
        }
        // A new skinned mesh shows no chunk: the named mesh is drawn whole.
        mesh.ShowAllChunks()
        local p = machine.Position
        local half = (("Heading" in machine) ? machine.Heading.tofloat() : 0.0) * PI / 360.0
        local agent = ::CAgent.Create(mesh.GetId(), 48)
        if (::CAgent.IsNull(agent))
        {
            ::CEntitySkinnedMesh.Delete(mesh)
            return
        }
        // Placed, then given the mesh, which takes the agent's place.
        agent.SetPosition(p[0], p[1], p[2])
        agent.SetOrientation(cos(half), 0.0, 0.0, sin(half))
        agent.ControlEntity(mesh)
        ::CAgent.Add2World(agent, p[0], p[1], p[2])
        Ids.append(mesh.GetId())
        Agents.append(agent)
        local table = ("BlendTree" in machine) ? ::q_LevelMachines.TreeTable(machine.BlendTree, index) : null
        if (table == null)
            return
        if (!agent.GetBehavior().SpawnBlendTreeController(table))
        {
            print("level machine " + index + ": its blend tree gives no controller\n")
            return
        }
        if ("Play" in machine)
            Pending.append({ At = machine.Play.After.tofloat(), Agent = agent, Animation = machine.Play.Animation })
    }

    // The definition table of a BlendTree value; null (printed when a file
    // does not load) without one.
    TreeTable = function(blendTree, index)
    {
        if (typeof blendTree == "table")
            return blendTree
        local table = null
        try
        {
            table = ::dofile(::SCRIPT_PATH + blendTree, true)
        }
        catch (error)
        {
        }
        if (typeof table != "table")
        {
            print("level machine " + index + ": its blend tree " + blendTree + " did not load\n")
            return null
        }
        return table
    }

    // Each frame of the game: the animations whose time came.
    Update = function(deltaTime)
    {
        if (Pending.len() == 0)
            return
        Time += deltaTime
        while (Pending.len() > 0 && Pending[0].At <= Time)
        {
            local work = Pending[0]
            Pending.remove(0)
            if (!::CAgent.IsNull(work.Agent) && work.Agent.GetBehavior().PlayAnimation(work.Animation))
                Played.append(work.Animation)
        }
    }

    Release = function()
    {
        // Each agent goes with its mesh.
        foreach (agent in Agents)
            ::CAgent.Delete(agent)
        Ids = []
        Agents = []
        Played = []
        Pending = []
        Time = 0.0
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelMachines.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelMachines.Release() })

// The world object's game step also runs the machines' schedule.
{
    local before = q_World.Update
    q_World.Update <- function(deltaTime) : (before)
    {
        before(deltaTime)
        ::q_LevelMachines.Update(deltaTime)
    }
}
