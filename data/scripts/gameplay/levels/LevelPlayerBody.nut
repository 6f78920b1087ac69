// The player's first-person body: the sample player's rig (box arms,
// data/characters/sample_player/) as a skinned mesh that the player's
// agent moves, standing at its feet and turned by its yaw, holding the
// weapon (LevelPlayerWeapon.nut, made and released with it). The player
// controller animates it through the player blend tree
// (gameplay/const/SamplePlayerBlendTree.nut): the legs idle, walk, run and
// sprint by the player's movement and crouch when the player crouches; the
// upper body holds the "Rifle" and plays "fire" when the player fires and
// "reload" when the player reloads, and the weapon plays its own with
// them; the controller bends the body toward the view, so the weapon
// follows it. Its material draws it in the first-person view's buckets;
// its attachments are corrected for the world's field of view (the
// camera's first-person list), so what the level hangs on them sits where
// the arms draw them, all but the hand's Grip: the weapon hanging there is
// drawn in the first-person view's buckets as the arms are.
// Made with the level's player (LevelPlayer.nut calls Make, Follow, Fire,
// Reload and Release). q_LevelPlayerBody.Fires and Reloads count the fire
// and reload animations played and Reached lists the tree's states in the
// order the player first reached them (the engine's report reads them).

q_LevelPlayerBody <- {
    Rig = "data/characters/sample_player/sample_player"
    Tree = "gameplay/const/SamplePlayerBlendTree.nut"
    Weapon = "Rifle"
    // The right hand's attachment that holds the weapon.
    Grip = "WeaponGrip"
    // The controller's speed weight (its master weight 8, the movement's
    // length times 10) at the middle of each gait's blend: idle at 0, walk
    // at 5, run at 10, sprint at 15.
    SpeedWeight = 8
    Agent = null
    Mesh = null
    Crouched = false
    Fires = 0
    Reloads = 0
    Reached = []

    // The body of the player's agent; prints why when it cannot be made.
    Make = function(agent)
    {
        Release()
        local mesh = ::CEntitySkinnedMesh.CreateMesh(Rig, Rig, "", "")
        if (::CEntitySkinnedMesh.IsNull(mesh))
        {
            print("level player body: no mesh of " + Rig + "\n")
            return
        }
        mesh.ShowAllChunks()
        mesh.SetSkeletonUpdateForced(true)
        agent.ControlEntity(::CEntity.GetById(mesh.GetId()))
        Agent = agent
        Mesh = mesh
        Crouched = false
        Fires = 0
        Reloads = 0
        Reached = []
        local table = ::dofile(::SCRIPT_PATH + Tree, true)
        local behavior = agent.GetBehavior()
        if (!behavior.SpawnBlendTreeController(table))
            print("level player body: its player tree was not made\n")
        else if (!behavior.SetAnimationSet(Weapon))
            print("level player body: its player tree holds no " + Weapon + "\n")
        mesh.GetSkeleton().SetUseFovCorrection(Grip)
        if ("q_LevelPlayerWeapon" in getroottable())
            ::q_LevelPlayerWeapon.Make(mesh, Grip, agent.GetId())
    }

    // Once a frame after the physics step: the legs crouch or stand with the
    // player, and the states the tree is in are noted.
    Follow = function(crouching)
    {
        if (Mesh == null)
            return
        local behavior = Agent.GetBehavior()
        if (crouching != Crouched && behavior.PlayAnimation(crouching ? "Crouch" : "Default"))
            Crouched = crouching
        if (behavior.IsAnimationPlaying("Crouch"))
            Note("crouch")
        else
        {
            local speed = Mesh.GetSkeleton().GetBlendTreeMasterWeight(SpeedWeight)
            Note(speed < 2.5 ? "idle" : (speed < 7.5 ? "walk" : (speed < 12.5 ? "run" : "sprint")))
        }
        if (behavior.IsAnimationPlaying("fire"))
            Note("fire")
    }

    Note = function(state)
    {
        foreach (seen in Reached)
            if (seen == state)
                return
        Reached.append(state)
    }

    Fire = function()
    {
        if (Agent != null && Agent.GetBehavior().PlayAnimation("fire"))
            Fires++
    }

    Reload = function()
    {
        if (Agent != null && Agent.GetBehavior().PlayAnimation("reload"))
            Reloads++
    }

    // Call once the agent is gone (it no longer moves the mesh).
    Release = function()
    {
        // The weapon hangs on the mesh: it goes first.
        if ("q_LevelPlayerWeapon" in getroottable())
            ::q_LevelPlayerWeapon.Release()
        if (Mesh != null && !::CEntitySkinnedMesh.IsNull(Mesh))
            ::CEntitySkinnedMesh.Delete(Mesh)
        Agent = null
        Mesh = null
    }
}
