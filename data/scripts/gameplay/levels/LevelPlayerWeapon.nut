// The weapon the player holds: the sample weapon's rig
// (data/weapons/sample_weapon/) as a skinned mesh of its own, hung on the
// first-person body's grip attachment, so it follows the right hand. It is
// drawn in the first-person view's buckets as the arms are (so the grip is
// left out of the correction of the body's attachments); its own
// attachments are corrected, so what the level hangs on its muzzle sits
// where the weapon is drawn. A STATIC_ANIMABLE agent of its own (48, written
// out: the scripts are compiled before the engine's constants exist) runs
// the weapon kind's tree (gameplay/const/SampleWeaponBlendTree.nut) on it
// without placing it. What GetById answers for the player's id names that
// agent as the player's qm_oidWeapon, so the player's tree plays the
// weapon's "fire" and "reload" as the arms play theirs.
// Made and released with the first-person body (LevelPlayerBody.nut).
// Id is the weapon agent's id (0 without one), Hung whether the mesh hangs
// on the hand, and Fires and Reloads count the weapon tree entering its
// "fire" and "reload" (its "WeaponFire" and "WeaponReload" events); the
// engine's report reads them.

if (!("q_LevelPlayerWeapon" in getroottable()))
{
q_LevelPlayerWeapon <- {
    Rig = "data/weapons/sample_weapon/sample_weapon"
    Tree = "gameplay/const/SampleWeaponBlendTree.nut"
    // The agent's id: the first from here up that no agent of the world has.
    FirstId = 300100
    Agent = null
    Mesh = null
    Id = 0
    Hung = false
    Fires = 0
    Reloads = 0
    // The player's id and the script object GetById answers for it.
    PlayerId = 0
    PlayerObject = null

    // The weapon on the attachment grip of body (the first-person body's
    // mesh) of the player agent playerId; prints why when it cannot be made.
    Make = function(body, grip, playerId)
    {
        Release()
        Fires = 0
        Reloads = 0
        local mesh = ::CEntitySkinnedMesh.CreateMesh(Rig, Rig, "", "")
        if (::CEntitySkinnedMesh.IsNull(mesh))
        {
            print("level player weapon: no mesh of " + Rig + "\n")
            return
        }
        mesh.ShowAllChunks()
        mesh.SetSkeletonUpdateForced(true)
        mesh.GetSkeleton().SetUseFovCorrection("")
        local id = FirstId
        while (!::CAgent.IsNull(::CAgent.GetById(id)))
            ++id
        local agent = ::CAgent.Create(id, 48)
        if (::CAgent.IsNull(agent))
        {
            print("level player weapon: no agent\n")
            ::CEntitySkinnedMesh.Delete(mesh)
            return
        }
        // The hand places the mesh, not the agent.
        agent.UnlinkEntity(true)
        agent.ControlEntity(::CEntity.GetById(mesh.GetId()))
        local p = ::CAgent.GetById(playerId).GetPosition()
        ::CAgent.Add2World(agent, p.X, p.Y, p.Z)
        Agent = agent
        Mesh = mesh
        Id = id
        Hung = mesh.SetParentAttachment(body, grip) != 0xFFFFFFFF
        if (!Hung)
            print("level player weapon: the body has no attachment " + grip + "\n")
        // The grip at the attachment itself.
        mesh.SetPosition(0.0, 0.0, 0.0)
        mesh.SetOrientation(1.0, 0.0, 0.0, 0.0)
        local table = ::dofile(::SCRIPT_PATH + Tree, true)
        if (!agent.GetBehavior().SpawnBlendTreeController(table))
            print("level player weapon: its weapon tree was not made\n")
        PlayerId = playerId
        PlayerObject = { qm_ID = playerId, qm_oidWeapon = id }
    }

    // Counts the weapon tree's fire and reload; true when the event is one.
    OnEvent = function(agentId, code, args)
    {
        // 19: EAgentEvents GAMEPLAY, with the state's text.
        if (Id == 0 || agentId != Id || code != 19 || args.len() < 1)
            return false
        if (args[0] == "WeaponFire")
            Fires++
        else if (args[0] == "WeaponReload")
            Reloads++
        else
            return false
        return true
    }

    // Call before the body's mesh goes (the weapon hangs on it).
    Release = function()
    {
        if (Agent != null)
            ::CAgent.Delete(Agent)
        if (Mesh != null && !::CEntitySkinnedMesh.IsNull(Mesh))
            ::CEntitySkinnedMesh.Delete(Mesh)
        Agent = null
        Mesh = null
        Id = 0
        Hung = false
        PlayerId = 0
        PlayerObject = null
    }
}

// The player's object first, then whatever answered before.
local before = ::GetById
::GetById <- function(id) : (before)
{
    local weapon = ::q_LevelPlayerWeapon
    if (weapon.PlayerId != 0 && id == weapon.PlayerId)
        return weapon.PlayerObject
    return before(id)
}

if (!("q_AgentEvents" in getroottable()))
    ::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)
::q_AgentEvents.Add(function(agentId, code, args) { return ::q_LevelPlayerWeapon.OnEvent(agentId, code, args) })
}
