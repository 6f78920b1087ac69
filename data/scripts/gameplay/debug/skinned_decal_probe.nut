// "sqrun skinned_decal_probe [frames]": decals as a weapon's hits place
// them, on and beside each of the level's ragdolls: one through
// QDecal.SpawnFromPosForSkinnedMesh at the centre of the mesh's bounding
// box, facing up, on its root ragdoll bone; one through QDecal.Spawn where
// a shot from above hits the floor 1 m beside it (a world decal). The
// meshes are skinned in the frames after the level stands, so the decals
// are placed that many world updates after the call (default 10).
// Prints "skinned_decal_probe: ragdoll ID decal KEY" (KEY -1: none made)
// and "skinned_decal_probe: floor decal ID" (0: none made) for each, and
// "skinned_decal_probe: no ragdolls" without any.

// The waiting state lives in the root table: the world's Update calls the
// function below long after this file has run.
::q_SkinnedDecalProbe <- {
    Left = 10
    Update = ::q_World.Update

    Say = function(what)
    {
        print("skinned_decal_probe: " + what + "\n")
    }

    PlaceDecals = function()
    {
        if (!("q_LevelRagdolls" in getroottable()) || ::q_LevelRagdolls.Ids.len() == 0)
        {
            Say("no ragdolls")
            return
        }
        local info = ::CDecalInfo()
        info.m_sizeX = 0.6
        info.m_sizeY = 0.6
        info.m_imageSizeX = 0.6
        info.m_imageSizeY = 0.6
        local up = ::CPPVec()
        up.X = 0.0
        up.Y = 0.0
        up.Z = 1.0
        foreach (id in ::q_LevelRagdolls.Ids)
        {
            local mesh = ::CEntitySkinnedMesh.GetById(id)
            if (::CEntitySkinnedMesh.IsNull(mesh))
                continue
            local at = ::CEntity.GetCenterOfBoundingBox(mesh)
            local key = ::QDecal.SpawnFromPosForSkinnedMesh(mesh, info, at, up, 0)
            Say("ragdoll " + id + " decal " + key)
            // A shot into the floor beside it, as a weapon's hit places a
            // world decal.
            local hit = ::QPhysic.Trace(at.X + 1.0, at.Y, at.Z + 2.0, at.X + 1.0, at.Y, at.Z - 4.0, 1 << 3, true)
            Say("floor decal " + (hit.Hit ? ::QDecal.Spawn(info, hit) : 0))
        }
    }
}
if (::q_Common.Params.len() > 0)
    ::q_SkinnedDecalProbe.Left = ::q_Common.Params[0].tointeger()

::q_World.Update = function(deltaTime)
{
    local probe = ::q_SkinnedDecalProbe
    probe.Update.call(::q_World, deltaTime)
    probe.Left--
    if (probe.Left < 0)
    {
        ::q_World.Update = probe.Update
        probe.PlaceDecals()
    }
}
