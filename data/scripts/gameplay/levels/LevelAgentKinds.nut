// Three agents of the simpler kinds, once the level stands:
//
// - A skiff: a crate mesh that a CUSTOM agent (8) steers round the basin's
//   water by its script function, turning towards each corner of its loop
//   and gliding forward; it is lowered onto the water first (the splash is
//   the agent's COLLIDEWATER event, 29) and whatever its moves run into is
//   its COLLIDE event (1).
// - The first ragdoll's body as a RAGDOLL agent (192): the body joins the
//   map-object grid, and the agent's place follows the body.
// - A chest at the description's "Chest" = { Rig, BlendTree, Position,
//   Reach, Secret }: the sample prop as a DYNAMIC_ANIMABLE agent (560), a
//   solid animated obstacle filed with the moving agents, so sweeps over
//   them (here QPhysic's EffectActors around it) find it. The player opens
//   its lid with the use key from within Reach (q_LevelUse, its prompt
//   "sample_prompt_open_chest"); with Secret, what it holds is the level's
//   secret (q_LevelMission.FoundSecret). A save keeps it open.
//
// The "agent kinds" report line says what each did. The level's release
// deletes the agents (the skiff and the chest with their meshes; the
// ragdoll's body stays the ragdoll script's).

if (!("q_LevelAgentKinds" in getroottable()))
{
q_LevelAgentKinds <- {
    SkiffId = 200400
    RagdollAgentId = 200401
    Skiff = null
    SkiffMesh = null
    // The loop on the water, corners where the crate rides just clear of the
    // basin's floor in its shallow water (0.3 m deep).
    Corners = [[8.0, -8.0], [12.0, -8.0], [12.0, -4.0], [8.0, -4.0]]
    Waterline = 0.02
    Corner = 0
    Laps = 0
    Splashes = 0
    Bumps = 0
    RagdollAgent = null
    RagdollBody = null
    Chest = null
    ChestFound = false
    ChestOpened = false
    ChestSecret = false

    Make = function(level)
    {
        Release()
        if ("Waters" in level && level.Waters.len() > 0)
            MakeSkiff()
        if (::q_LevelRagdolls.Ids.len() > 0)
            MakeRagdollAgent(::q_LevelRagdolls.Ids[0])
        if ("Chest" in level)
            MakeChest(level.Chest)
        Report()
    }

    MakeSkiff = function()
    {
        local mesh = ::CEntity.CreateMesh("data/levels/sample/crate", false, 0, "", null)
        if (::CEntity.IsNull(mesh))
            return
        local agent = ::CAgent.Create(SkiffId, 8)
        if (::CAgent.IsNull(agent))
        {
            ::CEntity.Delete(mesh)
            return
        }
        local start = Corners[0]
        agent.SetPosition(start[0], start[1], Waterline + 1.5)
        agent.ControlEntity(mesh)
        ::CAgent.Add2World(agent, start[0], start[1], Waterline + 1.5)
        // The first move reports the water it crosses.
        ::CBehaviorCustom.SetCustomFunction(agent.GetCustomBehavior(), function(agentId, deltaTime)
        {
            ::q_LevelAgentKinds.SteerSkiff(deltaTime)
        }, true)
        Skiff = agent
        SkiffMesh = mesh
    }

    // The skiff's script function, every frame: down onto the water, then
    // round the loop at 1.5 m/s, turning at 120 degrees a second.
    SteerSkiff = function(deltaTime)
    {
        local behavior = Skiff.GetCustomBehavior()
        local p = Skiff.GetPosition()
        if (p.Z > Waterline + 0.01)
        {
            behavior.MoveTo(p.X, p.Y, p.Z - 0.75 > Waterline ? p.Z - 0.75 : Waterline)
            return
        }
        local target = Corners[(Corner + 1) % Corners.len()]
        local dx = target[0] - p.X, dy = target[1] - p.Y
        if (dx * dx + dy * dy < 0.04)
        {
            Corner = (Corner + 1) % Corners.len()
            if (Corner == 0)
                Laps++
            Report()
            return
        }
        if (behavior.RotateTo(target[0], target[1], Waterline, 120.0))
            behavior.MoveInLocalSpace(0.0, 1.5, 0.0)
    }

    MakeRagdollAgent = function(meshId)
    {
        local body = ::CEntity.GetById(meshId)
        if (::CEntity.IsNull(body))
            return
        local agent = ::CAgent.Create(RagdollAgentId, 192)
        if (::CAgent.IsNull(agent))
            return
        local p = ::CEntity.GetMainBonePosition(body)
        ::CAgent.Add2World(agent, p.X, p.Y, p.Z)
        agent.ControlEntity(body)
        RagdollAgent = agent
        RagdollBody = body
    }

    MakeChest = function(chest)
    {
        local mesh = ::CEntitySkinnedMesh.CreateMesh(chest.Rig, chest.Rig, "", "")
        if (::CEntitySkinnedMesh.IsNull(mesh))
            return
        // Drawn, its lid following its skeleton.
        mesh.ShowAllChunks()
        mesh.SetSkeletonUpdateForced(true)
        local agent = ::CAgent.Create(mesh.GetId(), 560)
        if (::CAgent.IsNull(agent))
        {
            ::CEntitySkinnedMesh.Delete(mesh)
            return
        }
        local p = chest.Position
        agent.SetPosition(p[0], p[1], p[2])
        agent.ControlEntity(mesh)
        ::CAgent.Add2World(agent, p[0], p[1], p[2])
        local tree = ::dofile(::SCRIPT_PATH + chest.BlendTree, true)
        if (!agent.GetBehavior().SpawnBlendTreeController(tree))
            print("level chest: its blend tree gives no controller\n")
        Chest = agent
        ChestSecret = "Secret" in chest && chest.Secret == true
        ::QPhysic.EffectActors(function(agentId) : (agent)
        {
            if (agentId == agent.GetId())
                ::q_LevelAgentKinds.ChestFound = true
        }, 0, p[0], p[1], p[2], 1.0)
        if ("q_LevelUse" in getroottable())
            ::q_LevelUse.Add({ Name = "chest", Position = p,
                               Reach = "Reach" in chest ? chest.Reach.tofloat() : 1.5,
                               Prompt = function() { return ::q_LevelAgentKinds.ChestOpened ? "" : "sample_prompt_open_chest" },
                               Use = function() { ::q_LevelAgentKinds.OpenChest(false) } })
    }

    // The lid opens (quiet: a save's load, which kept what it held found).
    OpenChest = function(quiet)
    {
        if (Chest == null || ChestOpened)
            return
        ChestOpened = Chest.GetBehavior().PlayAnimation("open")
        if (ChestOpened && ChestSecret && !quiet)
            ::q_LevelMission.FoundSecret()
        Report()
    }

    Save = function() { return { ChestOpened = ChestOpened } }
    Restore = function(saved)
    {
        if ("ChestOpened" in saved && saved.ChestOpened == true)
            OpenChest(true)
    }

    OnEvent = function(agentId, code, args)
    {
        if (Skiff == null || agentId != SkiffId || (code != 1 && code != 29))
            return false
        if (code == 29)
            Splashes++
        else
            Bumps++
        Report()
        return true
    }

    Report = function()
    {
        local text = Skiff == null ? "no skiff" : "skiff laps " + Laps + ", corners " + (Laps * Corners.len() +
                     Corner) + ", splashes " + Splashes + ", bumps " + Bumps
        if (RagdollAgent != null)
        {
            local p = RagdollAgent.GetPosition()
            local b = ::CEntity.GetMainBonePosition(RagdollBody)
            local dx = p.X - b.X, dy = p.Y - b.Y
            text += "; ragdoll agent " + format("%.2f", sqrt(dx * dx + dy * dy)) + " m from the body"
        }
        if (Chest != null)
            text += "; chest flags " + format("0x%X", Chest.GetCollisionFlags()) + ", swept " +
                    (ChestFound ? "yes" : "no") + ", opened " + (ChestOpened ? "yes" : "no")
        ::q_LevelReport.Set("agent kinds", text)
    }

    Release = function()
    {
        if (Skiff != null)
            ::CAgent.Delete(Skiff)
        if (SkiffMesh != null && !::CEntity.IsNull(SkiffMesh))
            ::CEntity.Delete(SkiffMesh)
        // The body stays the ragdoll script's: the agent lets go of it for a
        // dummy of its own, which goes with it.
        if (RagdollAgent != null && !::CAgent.IsNull(RagdollAgent))
        {
            ::CAgent.SetDummyMesh(RagdollAgent)
            ::CAgent.Delete(RagdollAgent)
        }
        if (Chest != null)
            ::CAgent.Delete(Chest)
        Skiff = null
        SkiffMesh = null
        RagdollAgent = null
        RagdollBody = null
        Chest = null
        ChestFound = false
        ChestOpened = false
        ChestSecret = false
        Corner = 0
        Laps = 0
        Splashes = 0
        Bumps = 0
    }
}

::q_SaveParts.agent_kinds <- ::q_LevelAgentKinds
::q_AgentEvents.Add(function(agentId, code, args) { return ::q_LevelAgentKinds.OnEvent(agentId, code, args) })
// Before the ragdolls go, whose first body the ragdoll agent holds.
q_Level.OnRelease.insert(0, function() { ::q_LevelAgentKinds.Release() })
}

function MakeLevelAgentKinds(level)
{
    q_LevelAgentKinds.Make(level)
}
