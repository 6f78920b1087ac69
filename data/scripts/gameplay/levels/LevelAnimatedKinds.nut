// The level's animated kinds from its description: a cutscene actor, a
// stationary gun, an attachment and wings, each a skinned mesh of the
// sample prop's rig driven by a STATIC_ANIMABLE agent whose blend tree the
// factory builds from a table's class (data/scripts/gameplay/const/).
//
// Description member read (optional):
//   AnimatedKinds = { Position = [x, y, z] }
// The four stand in a row along x from Position, 1.5 m apart.
//
// What they do, timed from the load by the physics steps:
// - the cutscene actor plays "open" at once; half a second in, with its lid
//   part open, a custom animation ("closed") cuts in, which shows at once
//   (the blend time asked is ignored and the pose is refreshed in the call);
// - the gun is manned from the start and turns its lid by the player's view
//   input each frame;
// - the attachment and the wings follow the level's first creature agent,
//   found once the level's agents stand (looked for every quarter second
//   for ten seconds): their script objects (answered
//   by GetById for their ids) name it as qm_Parent, and their movement
//   takes the parent's locomotion value every frame; the attachment then
//   switches to its "Held" set, the wings (which have no set changes)
//   stay in theirs.
// Each step prints a "level kinds:" line. The agents and meshes go with
// the level. The behaviour code (STATIC_ANIMABLE 48) and the creature code
// (CREATURE 5) are written out: the scripts are compiled before the
// engine's constants exist.

if (!("q_LevelAnimatedKinds" in getroottable()))
{
q_LevelAnimatedKinds <- {
    Rig = "data/props/sample_prop/sample_prop"
    CutAnimation = "data/props/sample_prop/animations/closed"
    // The agents' ids: a range no level object uses.
    FirstId = 0x7FFE0001
    // id -> { Agent, Mesh, Kind } of the standing level.
    Made = {}
    // id -> the agent's script object (GetById answers it).
    Objects = {}
    // Seconds of physics since the load, and the work still to come.
    Time = 0.0
    Pending = []
    Position = null

    Make = function(level)
    {
        Release()
        if (!("AnimatedKinds" in level))
            return
        local kinds = level.AnimatedKinds
        if (typeof kinds != "table" || !("Position" in kinds) || typeof kinds.Position != "array" ||
            kinds.Position.len() != 3)
        {
            print("level kinds: AnimatedKinds needs a Position of three numbers\n")
            return
        }
        Position = kinds.Position
        local cutscene = Spawn(0, "cutscene", "SampleCutsceneBlendTree.nut")
        if (cutscene != null)
        {
            print("level kinds: cutscene plays open: " + cutscene.GetBehavior().PlayAnimation("open") + "\n")
            Pending.append({ At = 0.5, Kind = "cut", Agent = cutscene })
        }
        local gun = Spawn(1, "stationary gun", "SampleStationaryGunBlendTree.nut")
        if (gun != null)
        {
            print("level kinds: gun manned: " + gun.GetBehavior().PlayAnimation("manned") + "\n")
            // A second into the play: the level's first 2 s pass in the
            // warm-up behind the loading screen, where the view stays.
            Pending.append({ At = 3.0, Kind = "gun", Agent = gun })
        }
        Pending.append({ At = 0.1, Kind = "parent" })
    }

    // The kind's mesh and agent at slot's place in the row, its controller
    // spawned from the table file; the agent, or null (printed).
    Spawn = function(slot, kind, tableFile)
    {
        local id = FirstId + slot
        local mesh = ::CEntitySkinnedMesh.CreateMesh(Rig, Rig, "", "")
        if (::CEntitySkinnedMesh.IsNull(mesh))
        {
            print("level kinds: no mesh for the " + kind + "\n")
            return null
        }
        // Drawn whole wherever a view reaches it: a new skinned mesh shows
        // no chunk.
        mesh.ShowAllChunks()
        local agent = ::CAgent.Create(id, 48)
        if (::CAgent.IsNull(agent))
        {
            print("level kinds: no agent for the " + kind + "\n")
            ::CEntitySkinnedMesh.Delete(mesh)
            return null
        }
        Made[id] <- { Agent = agent, Mesh = mesh, Kind = kind }
        agent.ControlEntity(::CEntity.GetById(mesh.GetId()))
        ::CAgent.Add2World(agent, Position[0] + 1.5 * slot, Position[1], Position[2])
        local table = ::dofile(SCRIPT_PATH + "gameplay/const/" + tableFile, true)
        local spawned = agent.GetBehavior().SpawnBlendTreeController(table)
        print("level kinds: " + kind + " controller: " + (spawned ? "made" : "none") + "\n")
        return spawned ? agent : null
    }

    // Whether the entity id is one of the kinds' meshes.
    IsKindMesh = function(id)
    {
        foreach (made in Made)
            if (made.Mesh.GetId() == id)
                return true
        return false
    }

    // The lid's turn away from shut, in whole degrees (the meshes stand
    // unturned, so the bone's world orientation is its pose's).
    LidDegrees = function(agent)
    {
        local mesh = ::CEntitySkinnedMesh.GetById(agent.GetEntity().GetId())
        local q = mesh.GetSkeleton().GetAttachmentGlobalOrientation("Lid")
        local w = fabs(q.W) > 1.0 ? 1.0 : fabs(q.W)
        return (2.0 * acos(w) * 180.0 / PI + 0.5).tointeger()
    }

    // The level's first creature agent's id, or 0.
    FindCreature = function()
    {
        for (local id = 1; id < 4096; id++)
            if (::CAgent.GetBehaviorType(id) == 5)
                return id
        return 0
    }

    Follow = function()
    {
        local creature = FindCreature()
        if (creature == 0)
        {
            // The level's creatures may take their agents a while later.
            if (Time < 10.0)
                Pending.append({ At = Time + 0.25, Kind = "parent" })
            else
                print("level kinds: no creature to follow\n")
            return
        }
        // Read by the controllers' Init: their parent is the creature.
        Objects[FirstId + 2] <- { qm_ID = FirstId + 2, qm_Parent = { qm_ID = creature } }
        Objects[FirstId + 3] <- { qm_ID = FirstId + 3, qm_Parent = { qm_ID = creature } }
        local attachment = Spawn(2, "attachment", "SampleAttachmentBlendTree.nut")
        local wings = Spawn(3, "wings", "SampleWingsBlendTree.nut")
        if (attachment == null || wings == null)
            return
        print("level kinds: attachment and wings follow a creature " + format("%.2f", Time) + " s in\n")
        print("level kinds: set changes: attachment " + attachment.GetBehavior().SetAnimationSet("Held") +
              ", wings " + wings.GetBehavior().SetAnimationSet("Held") + "\n")
        Pending.append({ At = Time + 1.0, Kind = "weights", Attachment = attachment, Wings = wings })
    }

    Weights = function(attachment, wings)
    {
        local a = ::CEntitySkinnedMesh.GetById(attachment.GetEntity().GetId()).GetSkeleton()
        local b = ::CEntitySkinnedMesh.GetById(wings.GetEntity().GetId()).GetSkeleton()
        // A creature standing still gives no weight yet: read again once it
        // walks (the level sends it to its goal a few seconds in).
        if (a.GetBlendTreeMasterWeight(0) == 0.0 && Time < 10.0)
        {
            Pending.append({ At = Time + 0.25, Kind = "weights", Attachment = attachment, Wings = wings })
            return
        }
        print("level kinds: movement weights: attachment " + format("%.3f", a.GetBlendTreeMasterWeight(0)) +
              ", wings " + format("%.3f", b.GetBlendTreeMasterWeight(0)) + "\n")
    }

    // After each physics step: the work whose time came.
    PostPhysics = function()
    {
        if (Pending.len() == 0)
            return
        Time += ::QPhysic.GetPhysicsDelta()
        while (Pending.len() > 0 && Pending[0].At <= Time)
        {
            local work = Pending[0]
            Pending.remove(0)
            if (work.Kind == "cut")
            {
                local before = LidDegrees(work.Agent)
                local played = work.Agent.GetBehavior().PlayCustomAnimationFile(CutAnimation, 2.0, true)
                print("level kinds: cutscene cut: " + played + ", lid " + before + " degrees before, " +
                      LidDegrees(work.Agent) + " right after\n")
            }
            else if (work.Kind == "gun")
                print("level kinds: gun lid turned " + LidDegrees(work.Agent) + " degrees\n")
            else if (work.Kind == "parent")
                Follow()
            else
                Weights(work.Attachment, work.Wings)
            Pending.sort(function(a, b) { return a.At < b.At ? -1 : (a.At > b.At ? 1 : 0) })
        }
    }

    // The agents go before their meshes (a gun's controller lets go of its
    // skeleton's bone as it goes).
    Release = function()
    {
        if (Made.len() > 0)
            print("level kinds: released " + Made.len() + " agents and their meshes\n")
        foreach (id, made in Made)
            ::CAgent.Delete(made.Agent)
        foreach (id, made in Made)
            ::CEntitySkinnedMesh.Delete(made.Mesh)
        Made = {}
        Objects = {}
        Pending = []
        Time = 0.0
    }
}

// The agents' script objects first, then whatever answered before.
local before = ::GetById
::GetById <- function(id) : (before)
{
    if (id in ::q_LevelAnimatedKinds.Objects)
        return ::q_LevelAnimatedKinds.Objects[id]
    return before(id)
}

// The world object's step after physics runs the pending work too.
local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
q_World.PostPhysics <- function() : (step)
{
    if (step != null)
        step()
    ::q_LevelAnimatedKinds.PostPhysics()
}

q_Level.AfterLoad.append(function(description) { ::q_LevelAnimatedKinds.Make(description) })
q_Level.OnRelease.append(function() { ::q_LevelAnimatedKinds.Release() })
}
