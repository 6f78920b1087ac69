// The player's first-person body: the sample player's rig (box arms holding
// a box weapon, data/characters/sample_player/, made in the camera's own
// frame) as a skinned mesh that stands where the camera stands every frame.
// A
// STATIC_ANIMABLE agent animates it through a weapon tree
// (gameplay/const/SamplePlayerWeaponBlendTree.nut): idle, walk, sprint or
// crouch by the player's movement, "fire" when the player fires. Its
// attachments are corrected for the world's field of view (the camera's
// first-person list), so what hangs on them sits where the weapon draws.
// Made with the level's player (LevelPlayer.nut calls Make, Follow, Fire
// and Release); q_LevelPlayerBody.Fires counts the fire animations played
// (the engine's report reads it). EAgentBehaviorType STATIC_ANIMABLE is
// written out (48): the scripts are compiled before the engine's constants
// exist.

q_LevelPlayerBody <- {
    Rig = "data/characters/sample_player/sample_player"
    Tree = "gameplay/const/SamplePlayerWeaponBlendTree.nut"
    // The body's agent id: a range no level object uses.
    Id = 0x7FFD0001
    Agent = null
    Mesh = null
    Gait = "idle"
    Fires = 0

    Make = function()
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
        local agent = ::CAgent.Create(Id, 48)
        if (::CAgent.IsNull(agent))
        {
            print("level player body: no agent for the body\n")
            ::CEntitySkinnedMesh.Delete(mesh)
            return
        }
        agent.ControlEntity(::CEntity.GetById(mesh.GetId()))
        ::CAgent.Add2World(agent, 0.0, 0.0, 0.0)
        Agent = agent
        Mesh = mesh
        Gait = "idle"
        Fires = 0
        local table = ::dofile(::SCRIPT_PATH + Tree, true)
        if (!agent.GetBehavior().SpawnBlendTreeController(table))
            print("level player body: its weapon tree was not made\n")
        mesh.GetSkeleton().SetUseFovCorrection("")
    }

    // Stands at the camera's pose, and picks the gait of the player's
    // movement (the move input, the sprint button 16, crouching).
    Follow = function(x, y, z, w, qx, qy, qz, crouching)
    {
        if (Mesh == null)
            return
        ::CEntity.SetPositionAndOrientation(Mesh.GetId(), x, y, z, w, qx, qy, qz)
        local move = ::QPhysic.GetPlayerControlState()
        local moving = move.X * move.X + move.Y * move.Y > 0.01
        local gait = crouching ? "crouch" : (!moving ? "idle" : (::QInput.GetButtonState(16) ? "sprint" : "walk"))
        if (gait != Gait && !Agent.GetBehavior().IsAnimationPlaying("fire"))
            Play(gait)
    }

    // Goes to the state: through idle, since the weapon tree enters its
    // states from there.
    Play = function(state)
    {
        local behavior = Agent.GetBehavior()
        if (Gait != "idle")
            behavior.StopAnimation(Gait)
        if (state != "idle")
            behavior.PlayAnimation(state)
        Gait = state
    }

    Fire = function()
    {
        if (Agent == null)
            return
        Play("idle")
        if (Agent.GetBehavior().PlayAnimation("fire"))
            Fires++
    }

    Release = function()
    {
        if (Agent != null && !::CAgent.IsNull(Agent))
            ::CAgent.Delete(Agent)
        if (Mesh != null && !::CEntitySkinnedMesh.IsNull(Mesh))
            ::CEntitySkinnedMesh.Delete(Mesh)
        Agent = null
        Mesh = null
    }
}
