// The level's loose crates, once the level stands (its navigation loaded,
// over which the map-object grid lies):
//
//   Crates = { Asset, Mesh, Positions = [[x, y, z], ...] }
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

    Release = function()
    {
        // The crate stays its controller's: the agent lets go of it for a
        // dummy of its own, which goes with it.
        if (Agent != null && !::CAgent.IsNull(Agent))
        {
            ::CAgent.SetDummyMesh(Agent)
            ::CAgent.Delete(Agent)
        }
        Agent = null
        AgentId = 0
        foreach (controller in Controllers)
            ::CPhysicsSystemController.DetachFromWorld(controller)
        Controllers = []
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelCrates.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelCrates.Release() })
