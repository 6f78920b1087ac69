// The level's loose crates, once the level stands (its navigation loaded,
// over which the map-object grid lies):
//
//   Crates = { Asset, Mesh, Positions = [[x, y, z], ...], Hits (optional) }
//
// one physics system controller per position, of the kit asset (".hkt"
// path without the extension) with the mesh as its collision geometry,
// moving quality (continuous against tunnelling), attached to the world.
// Their ids (their owners' agent ids) start at q_LevelCrates.FirstId. The
// first crate gets a PHYSICAL agent of its id on its entity, filed in the
// map-object grid. A malformed value or position, or an asset that makes no
// object, is printed and skipped.
//
// Four seconds into the level, when the crates have fallen and come to
// rest, a range query at each crate's centre is asked whether it finds the
// crate there (the map-object grid follows the objects the physics moves):
// the report's line "crates: N of M found where they rest".
//
// A crate the player's shots hit Hits times breaks (Hit): it dissolves over
// BreakTime seconds and leaves the world, and counts as an object the
// player destroyed (q_LevelMission.Destroyed); without Hits the crates only
// take the shots' pushes. A save keeps which crates are broken; its load
// takes them out of the world again.
//
// The level's release has the agent let go of the crate (the entity stays
// the controller's), deletes it, and detaches and drops the controllers.
// EAgentBehaviorType PHYSICAL is written out (64): the scripts are compiled
// before the engine's constants exist. q_LevelCrates.AgentId is the crate
// agent's id (0 without one); the engine's report reads it.

q_LevelCrates <- {
    FirstId = 100000
    Controllers = []
    Agent = null
    AgentId = 0
    // Shots that break a crate (0: none do), each crate's hits so far, and
    // the crates breaking: { Index, Left = seconds of their dissolve }.
    Hits = 0
    Taken = []
    Breaking = []
    BreakTime = 0.5
    Broken = 0
    // Indices of the crates out of the world.
    Gone = {}

    Make = function(level)
    {
        if (!("Crates" in level))
            return
        local crates = level.Crates
        if (typeof crates != "table" || !("Asset" in crates) || !("Mesh" in crates) || !("Positions" in crates) ||
            typeof crates.Positions != "array")
        {
            print("level crates: they need Asset, Mesh and Positions\n")
            return
        }
        Hits = 0
        if ("Hits" in crates)
        {
            if (typeof crates.Hits == "integer" && crates.Hits > 0)
                Hits = crates.Hits
            else
                print("level crates: their Hits needs a whole number above 0\n")
        }
        foreach (index, p in crates.Positions)
        {
            if (typeof p != "array" || p.len() != 3)
            {
                print("level crate " + index + ": its position needs three numbers\n")
                continue
            }
            local controller = ::CPhysicsSystemController(FirstId + Controllers.len())
            // Collision groups 16 / 32, no mass scaling, moving quality (4),
            // render layer 0.
            controller.InitializePhysicSystem(crates.Asset, crates.Mesh, ::CPPVec(p[0], p[1], p[2]), ::CPPQuat(), 16,
                                              32, 1.0, 4, 0, "", false, true)
            if (controller.IsDead())
            {
                print("level crate " + index + ": " + crates.Asset + " with " + crates.Mesh + " makes no object\n")
                continue
            }
            ::CPhysicsSystemController.AttachToWorld(controller)
            Controllers.append(controller)
            Taken.append(0)
        }
        if (Controllers.len() > 0)
            MakeAgent(Controllers[0])
        if (Controllers.len() > 0)
            ::q_World.AddGlobalEvent(4.0, function() { ::q_LevelCrates.ReportFound() })
    }

    // Whether QPhysic.FindObjectsInRange, asked within half a metre of the
    // centre of the controller's first entity, finds that entity.
    FoundWhereItIs = function(controller)
    {
        local entity = controller.GetEntity(0)
        if (::CEntity.IsNull(entity))
            return false
        local centre = entity.GetCenterOfMass()
        local seen = { Id = entity.GetId(), Found = false }
        ::QPhysic.FindObjectsInRange(function(kind, id, worldIndex, bone) : (seen) {
                                         if (kind == 1 && worldIndex == seen.Id)
                                             seen.Found = true
                                     },
                                     centre.X, centre.Y, centre.Z, 0.0, 0.5, -1)
        return seen.Found
    }

    ReportFound = function()
    {
        local found = 0
        foreach (controller in Controllers)
            if (FoundWhereItIs(controller))
                ++found
        ::q_LevelReport.Set("crates", found + " of " + Controllers.len() + " found where they rest")
    }

    // A PHYSICAL agent of the controller's id on its first entity, where
    // that entity lies.
    MakeAgent = function(controller)
    {
        local crate = controller.GetEntity(0)
        if (::CEntity.IsNull(crate))
            return
        local agent = ::CAgent.Create(FirstId, 64)
        if (::CAgent.IsNull(agent))
            return
        local p = crate.GetPosition()
        local q = crate.GetOrientation()
        agent.SetPosition(p.X, p.Y, p.Z)
        agent.SetOrientation(q.W, q.X, q.Y, q.Z)
        agent.ControlEntity(crate)
        ::CAgent.Add2World(agent, p.X, p.Y, p.Z)
        Agent = agent
        AgentId = FirstId
    }

    // The index of the crate whose body is the entity, or -1.
    IndexOf = function(entity)
    {
        foreach (index, controller in Controllers)
        {
            local body = controller.GetEntity(0)
            if (!::CEntity.IsNull(body) && body.GetId() == entity)
                return index
        }
        return -1
    }

    IsBroken = function(index) { return Taken[index] < 0 }

    // A shot hit the crate: true when this hit breaks it.
    Hit = function(index)
    {
        if (Hits == 0 || IsBroken(index))
            return false
        Taken[index]++
        if (Taken[index] < Hits)
            return false
        Break(index, false)
        return true
    }

    // The crate breaks: it dissolves and goes (quiet: a save's load takes
    // it out at once, as it was).
    Break = function(index, quiet)
    {
        if (IsBroken(index))
            return
        Taken[index] = -1
        Broken++
        if (index == 0)
            LetAgentGo()
        if (quiet)
            Detach(index)
        else
        {
            Breaking.append({ Index = index, Left = BreakTime })
            print("level crate " + index + ": broken\n")
            ::q_LevelMission.Destroyed()
        }
        Report()
    }

    // After each physics step: the breaking crates fade, and go once gone.
    PostPhysics = function()
    {
        if (Breaking.len() == 0)
            return
        local delta = ::QPhysic.GetPhysicsDelta()
        local still = []
        foreach (entry in Breaking)
        {
            entry.Left -= delta
            local controller = Controllers[entry.Index]
            if (entry.Left > 0.0)
            {
                controller.ManualDissolve(1.0 - entry.Left / BreakTime)
                still.append(entry)
            }
            else
                Detach(entry.Index)
        }
        Breaking = still
    }

    Report = function()
    {
        if (Hits > 0)
            ::q_LevelReport.Set("crates broken", Broken + " of " + Controllers.len() + " (" + Hits + " hits each)")
    }

    Save = function()
    {
        local broken = []
        foreach (index, taken in Taken)
            if (taken < 0)
                broken.append(index)
        return { Broken = broken }
    }
    Restore = function(saved)
    {
        if (!("Broken" in saved) || typeof saved.Broken != "array")
            return
        foreach (index in saved.Broken)
            if (typeof index == "integer" && index >= 0 && index < Controllers.len())
                Break(index, true)
    }

    // The crate stays its controller's: the agent lets go of it for a dummy
    // of its own, which goes with it.
    LetAgentGo = function()
    {
        if (Agent != null && !::CAgent.IsNull(Agent))
        {
            ::CAgent.SetDummyMesh(Agent)
            ::CAgent.Delete(Agent)
        }
        Agent = null
        AgentId = 0
    }

    // Out of the world, once.
    Detach = function(index)
    {
        if (index in Gone)
            return
        Gone[index] <- true
        ::CPhysicsSystemController.DetachFromWorld(Controllers[index])
    }

    Release = function()
    {
        LetAgentGo()
        foreach (index, controller in Controllers)
            Detach(index)
        Controllers = []
        Taken = []
        Breaking = []
        Gone = {}
        Broken = 0
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelCrates.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelCrates.Release() })
::q_SaveParts.crates <- ::q_LevelCrates
{
    local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
    q_World.PostPhysics <- function() : (step)
    {
        if (step != null)
            step()
        ::q_LevelCrates.PostPhysics()
    }
}
