// The level's creatures from its description, once the level stands:
//
// "Creatures" = [{ Rig, Position = [x, y, z], Heading (degrees about z),
//   LookAt = { Bone, Target = [x, y, z], Aim, Up, Speed } (optional),
//   Carry = { Attachment } (optional), BlendTree (a script file of the
//   scripts folder returning the NPC-class table, or the table itself),
//   IK = { Tables (a script file or the table: FilterParams, FootPlacement,
//   ThreeJoints, Constraints), Blocker = { Id, Position, Width, Depth } }
//   (optional), Aim = { After, Set } (optional), Goal = { Position, After }
//   (optional) }]
//
// Each creature is a skinned mesh of its rig (drawn) standing at its
// place, its skeleton updated every frame; its bone turned by a look-at
// procedure toward a box (a plain entity) at the target; a small box hung
// on the named attachment; its leg IK and bone constraints from its IK
// tables, the blocker under its foot. A CREATURE agent of the mesh's id
// controls the mesh (the NPC movement behaviour, a 0.4 x 1.8 m capsule of
// 60 kg), its blend-tree controller made from the table, its controller's
// look-at chain aimed at the box and off. Aim.After seconds after the load
// it switches to the Aim.Set animation set with that chain on; Goal.After
// seconds after the load it goes back to its default set, the chain off,
// and is sent (TaskMove) to the goal. Before it walks it asks the path
// finding whether it stands on the navigation graph, the closest point of
// the graph within 2 m and the closest place it can reach within 5 m of the
// goal, and walks there (to the goal itself when no place answers); the
// report's line "accessibility queries: N asked, M answered, on the graph
// yes|no, walks to (x, y, z)" says what the last walk asked.
//
// The answer, kept in q_LevelCreatures.Made, lists per creature made
// { Mesh, Agent, Box, Carried, LookBone, Aim, Carry, Blocker, Goal, To (where
// its walk goes), Task, Walked (a loaded save had it on its walk) }
// (ids, -1 or null where there is none; the engine's report reads them).
// A bad entry is printed and skipped. The creatures go with the level
// (Release: the agent, which takes its mesh along, the boxes, the
// blocker); Load counts the levels that made creatures.

if (!("q_LevelCreatures" in getroottable()))
{
q_LevelCreatures <- {
    // The characters' collision layer (EPL_Characters) as a bit; the
    // behaviour code of a CREATURE; the look-at chain's script flag. The
    // scripts are compiled before the engine's constants exist.
    CharacterLayerBit = 1024
    CreatureBehavior = 5
    LookAtScriptFlag = 4
    Radius = 0.4
    Height = 1.8
    Mass = 60.0
    // Within this distance of its goal the creature has arrived.
    ArriveDistance = 1.0

    Made = []
    Load = 0
    // Work waiting for its time, by time: { At, Kind = "aim" | "go",
    // Creature }.
    Pending = []
    Time = 0.0

    Point = function(array)
    {
        if (typeof array != "array" || array.len() != 3)
            return null
        foreach (value in array)
            if (typeof value != "float" && typeof value != "integer")
                return null
        return array
    }

    // A table given as itself or as a script file returning it; null when
    // neither.
    Table = function(value)
    {
        if (typeof value == "string")
            value = ::dofile(::SCRIPT_PATH + value, true)
        return typeof value == "table" ? value : null
    }

    Say = function(index, text)
    {
        print("level creature " + index + ": " + text + "\n")
    }

    Make = function(description, index)
    {
        if (typeof description != "table" || !("Rig" in description) || typeof description.Rig != "string")
        {
            Say(index, "it needs a Rig")
            return
        }
        local position = ("Position" in description) ? Point(description.Position) : null
        if (position == null)
        {
            Say(index, "its Position needs three numbers")
            return
        }
        local rig = description.Rig
        local mesh = ::CEntitySkinnedMesh.CreateMesh(rig, rig, "", "")
        if (::CEntitySkinnedMesh.IsNull(mesh))
        {
            Say(index, rig + " makes no skinned mesh")
            return
        }
        mesh.ShowAllChunks()
        local heading = ("Heading" in description) ? description.Heading.tofloat() * PI / 180.0 : 0.0
        mesh.SetPosition(position[0], position[1], position[2])
        mesh.SetOrientation(cos(heading * 0.5), 0.0, 0.0, sin(heading * 0.5))
        // Its skeleton runs every frame, whether or not its tree plays.
        mesh.SetSkeletonUpdateForced(true)
        local made = { Mesh = mesh.GetId(), Agent = -1, Box = -1, Carried = -1, LookBone = -1, Aim = 1,
                       Carry = null, Blocker = null, Goal = null, To = null, Task = -1.0,
                       Walked = true }
        local target = null

        local look = ("LookAt" in description) ? description.LookAt : null
        if (typeof look == "table" && ("Bone" in look) && ("Target" in look) && Point(look.Target) != null)
        {
            target = look.Target
            local box = ::CEntity.CreateDummy()
            box.SetPosition(target[0], target[1], target[2])
            made.Box = box.GetId()
            made.LookBone = ::CEntitySkinnedMesh.GetAnimBoneByName(mesh, look.Bone)
            made.Aim = ("Aim" in look) ? look.Aim % 3 : 1
            if (made.LookBone < 0)
                Say(index, "its rig has no bone " + look.Bone)
            else
                mesh.ProceduralTransformCreateLookAt(made.LookBone, made.Box, "", ::CPPVec(0.0, 0.0, 1.0), made.Aim,
                                                     ("Up" in look) ? look.Up : 2,
                                                     ("Speed" in look) ? look.Speed.tofloat() : 0.0)
        }

        local carry = ("Carry" in description) ? description.Carry : null
        if (typeof carry == "table" && ("Attachment" in carry))
        {
            local carried = ::CEntity.CreateDummy()
            made.Carried = carried.GetId()
            made.Carry = carry.Attachment
            if (carried.SetParentAttachment(mesh, carry.Attachment) == 0xFFFFFFFF)
                Say(index, "it has no attachment " + carry.Attachment)
            // Held at the point itself.
            carried.SetPosition(0.0, 0.0, 0.0)
        }

        local ik = ("IK" in description) ? description.IK : null
        local constraints = null
        if (typeof ik == "table")
        {
            local tables = ("Tables" in ik) ? Table(ik.Tables) : null
            if (tables == null)
                Say(index, "its IK tables did not load")
            else
            {
                if ("FilterParams" in tables)
                    mesh.IKSetFilterParams(tables.FilterParams.Rate, tables.FilterParams.Limit)
                if ("FootPlacement" in tables)
                    mesh.IKCreateFootPlacementSolver(tables.FootPlacement)
                if ("ThreeJoints" in tables)
                    foreach (chain in tables.ThreeJoints)
                        mesh.IKCreateThreeJointsSolver(chain)
                if ("Constraints" in tables)
                    constraints = tables.Constraints
            }
            local blocker = ("Blocker" in ik) ? ik.Blocker : null
            local at = typeof blocker == "table" && ("Position" in blocker) ? Point(blocker.Position) : null
            if (at != null)
            {
                ::QIKBlockersManager.AddBlocker(blocker.Id, ::CPPVec(at[0], at[1], at[2]), ::CPPQuat(),
                                                blocker.Width, blocker.Depth)
                made.Blocker = blocker.Id
            }
        }

        // The NPC: its id is the mesh's (the tree's events carry it).
        local agent = ::CAgent.Create(made.Mesh, CreatureBehavior)
        if (::CAgent.IsNull(agent))
        {
            Say(index, "the factory made no creature agent")
            Made.append(made)
            return
        }
        made.Agent = agent.GetId()
        agent.SetRadius(Radius)
        agent.SetHeight(Height)
        ::CAgent.SetMass(agent, Mass)
        agent.CreateCapsule(CharacterLayerBit, Radius, Height, 0.0, 0)
        // Placed where the mesh stands: controlling it keeps it there.
        agent.SetPosition(position[0], position[1], position[2])
        agent.SetOrientation(cos(heading * 0.5), 0.0, 0.0, sin(heading * 0.5))
        agent.ControlEntity(mesh)
        ::CAgent.Add2World(agent, position[0], position[1], position[2])
        agent.OnSpawn()
        local behavior = agent.GetCreatureBehavior()
        local tree = ("BlendTree" in description) ? Table(description.BlendTree) : null
        if (tree == null || !behavior.SpawnBlendTreeController(tree))
            Say(index, "its blend tree gives no controller")
        else if (target != null && made.LookBone >= 0)
        {
            // The chain over the same bone, the whole sphere, aimed at the
            // box and off until the aim.
            ::CAgent.InitializeCreatureLookAtSolver(agent, 0, look.Bone, 0.0, 0.0, 0.0, 180.0)
            ::CAgent.SetCreatureLookAtTarget(agent, 0, target[0], target[1], target[2])
            ::CAgent.SetLookAtSolverEnabled(agent, 0, false, LookAtScriptFlag)
        }
        if (constraints != null && !behavior.AcquireSkeletonConstraints(constraints))
            Say(index, "its bone constraints were refused")

        local aim = ("Aim" in description) ? description.Aim : null
        if (typeof aim == "table" && ("After" in aim))
            Pending.append({ At = aim.After.tofloat(), Kind = "aim", Creature = made,
                             Set = ("Set" in aim) ? aim.Set : "Aim" })
        local goal = ("Goal" in description) ? description.Goal : null
        if (typeof goal == "table" && ("Position" in goal) && Point(goal.Position) != null)
        {
            made.Goal = goal.Position
            Pending.append({ At = ("After" in goal) ? goal.After.tofloat() : 0.0, Kind = "go", Creature = made })
        }
        Made.append(made)
    }

    // The agent a made creature's work is for, or null when it is gone.
    AgentOf = function(made)
    {
        if (made.Agent < 0)
            return null
        local agent = ::CAgent.GetById(made.Agent)
        return ::CAgent.IsNull(agent) ? null : agent
    }

    // A creature killed in a fight (LevelCreatureCombat.nut) does no more
    // of its work.
    Fallen = function(made)
    {
        return "q_LevelCreatureCombat" in getroottable() && ::q_LevelCreatureCombat.IsDead(made)
    }

    Aim = function(made, set)
    {
        local agent = AgentOf(made)
        if (agent == null || Fallen(made))
            return
        agent.GetCreatureBehavior().SetAnimationSet(set)
        ::CAgent.SetLookAtSolverEnabled(agent, 0, true, LookAtScriptFlag)
    }

    Go = function(made)
    {
        local agent = AgentOf(made)
        if (agent == null || Fallen(made))
            return
        agent.GetCreatureBehavior().SetAnimationSet("Default")
        ::CAgent.SetLookAtSolverEnabled(agent, 0, false, LookAtScriptFlag)
        local goal = Accessible(agent, made.Goal)
        made.To = goal
        made.Task = ::CAgent.TaskMove(agent, goal[0], goal[1], goal[2], ArriveDistance, 0.0, 0, -1)
    }

    // Where the agent walks for the goal: the closest place it can reach
    // within GoalReach of it, or the goal itself. A query that fails answers
    // the origin.
    GoalReach = 5.0
    Queries = 0
    Answers = 0
    Accessible = function(agent, goal)
    {
        local answered = function(p) { return p.X != 0.0 || p.Y != 0.0 || p.Z != 0.0 }
        local onGraph = ::QPhysic.IsOnNavgraph(agent)
        local pathPoint = ::QPhysic.GetClosestPathPoint(agent, 2.0)
        local reach = ::QPhysic.GetClosestAccessiblePosition(agent, goal[0], goal[1], goal[2], GoalReach)
        Queries += 3
        Answers += (onGraph ? 1 : 0) + (answered(pathPoint) ? 1 : 0) + (answered(reach) ? 1 : 0)
        local to = answered(reach) ? [reach.X, reach.Y, reach.Z] : goal
        ::q_LevelReport.Set("accessibility queries", Queries + " asked, " + Answers + " answered, on the graph " +
                            (onGraph ? "yes" : "no") + ", walks to " + format("(%.2f, %.2f, %.2f)", to[0], to[1],
                            to[2]))
        return to
    }

    // A save keeps where each creature stands and faces, its movement
    // state (its behaviour's Serialize table) and how far into its timed
    // work the level was; the load puts each back and picks the work up
    // from there: what was done is not done again, a walk under way goes
    // on from where it stood.
    Save = function()
    {
        local places = []
        foreach (made in Made)
        {
            local agent = AgentOf(made)
            if (agent == null)
            {
                places.append(null)
                continue
            }
            local p = agent.GetPosition()
            local movement = {}
            agent.GetCreatureBehavior().Serialize(movement)
            places.append({ Position = [p.X, p.Y, p.Z], Yaw = agent.GetYaw(), Movement = movement,
                            Walking = Walking(made) })
        }
        return { Time = Time, Places = places }
    }
    Restore = function(saved)
    {
        if (!("Time" in saved) || (typeof saved.Time != "float" && typeof saved.Time != "integer") ||
            !("Places" in saved) || typeof saved.Places != "array")
            return
        Time = saved.Time.tofloat()
        foreach (index, place in saved.Places)
        {
            if (index >= Made.len() || typeof place != "table" || !("Position" in place) ||
                Point(place.Position) == null || !("Yaw" in place) ||
                (typeof place.Yaw != "float" && typeof place.Yaw != "integer"))
                continue
            local agent = AgentOf(Made[index])
            if (agent == null)
                continue
            local at = place.Position
            agent.SetPosition(at[0], at[1], at[2])
            local half = place.Yaw.tofloat() * 0.5
            agent.SetOrientation(cos(half), 0.0, 0.0, sin(half))
            if ("Movement" in place && typeof place.Movement == "table")
                agent.GetCreatureBehavior().Deserialize(place.Movement)
            Made[index].Walked = !("Walking" in place) || place.Walking == true
        }
        // The work whose time had come by the save: its last step stands
        // again (the aim held, or the walk on toward the goal).
        local done = {}
        while (Pending.len() > 0 && Pending[0].At <= Time)
        {
            local work = Pending[0]
            Pending.remove(0)
            done[work.Creature.Mesh] <- work
        }
        foreach (made in Made)
            if (made.Mesh in done)
            {
                local work = done[made.Mesh]
                if (work.Kind == "aim")
                    Aim(made, work.Set)
                else if (made.Walked)
                    Go(made)
            }
    }

    // Whether the creature was sent on its walk and stands farther than
    // ArriveDistance from where it walks.
    Walking = function(made)
    {
        local agent = AgentOf(made)
        if (agent == null || made.To == null)
            return false
        local p = agent.GetPosition()
        local dx = made.To[0] - p.X, dy = made.To[1] - p.Y
        return dx * dx + dy * dy > ArriveDistance * ArriveDistance
    }

    Release = function()
    {
        foreach (made in Made)
        {
            local agent = AgentOf(made)
            if (agent != null)
                ::CAgent.Delete(agent)
            foreach (id in [made.Mesh, made.Carried, made.Box])
                if (id > 0)
                    ::CEntity.DeleteById(id)
            if (made.Blocker != null)
                ::QIKBlockersManager.RemoveBlocker(made.Blocker)
        }
        Made = []
        Pending = []
        Load++
    }

    // After each physics step: the pending work whose time came.
    PostPhysics = function()
    {
        Time += ::QPhysic.GetPhysicsDelta()
        while (Pending.len() > 0 && Pending[0].At <= Time)
        {
            local work = Pending[0]
            Pending.remove(0)
            if (work.Kind == "aim")
                Aim(work.Creature, work.Set)
            else
                Go(work.Creature)
        }
    }
}

// The world object's step after physics also runs the creatures' pending
// work (once, however often this file runs).
if ("q_World" in getroottable())
{
    local before = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
    q_World.PostPhysics <- function() : (before)
    {
        if (before != null)
            before()
        ::q_LevelCreatures.PostPhysics()
    }
}

q_Level.OnRelease.append(function() { ::q_LevelCreatures.Release() })
::q_SaveParts.creature_places <- ::q_LevelCreatures
}

function MakeLevelCreatures(level)
{
    // The agents' events go to the level scripts' handlers (printed when
    // none takes them).
    if (!("q_AgentEvents" in getroottable()))
        ::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)
    q_LevelCreatures.Release()
    q_LevelCreatures.Time = 0.0
    if ("Creatures" in level)
    {
        if (typeof level.Creatures != "array")
            print("level creatures: they need an array\n")
        else
            foreach (index, description in level.Creatures)
                q_LevelCreatures.Make(description, index)
    }
    q_LevelCreatures.Pending.sort(function(a, b) { return a.At < b.At ? -1 : (a.At > b.At ? 1 : 0) })
    return q_LevelCreatures.Made
}
