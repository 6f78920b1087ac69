// The level's ragdolls from its description, once the level stands:
//
// - "Ragdolls" = { Asset, Positions = [[x, y, z], ...], Cut = { Bone,
//   After } (optional), Limb = { Asset, Bone, Chain = [start, end], After }
//   (optional) }: per position a skinned mesh of the kit asset
//   (".hkt" path without the extension: its rig, the mesh written beside
//   it and its ragdoll), every chunk shown, its ragdoll enabled so it falls
//   limp.
//
// An asset that makes no skinned mesh with a ragdoll is printed once per
// position and leaves nothing behind; a position that is not three numbers
// is printed and skipped. The ids of the meshes made are in
// q_LevelRagdolls.Ids and the description's Cut in q_LevelRagdolls.Cut:
// the engine's ragdoll step cuts each at that bone After seconds of physics
// time, a wound spawned at the bone (it needs the bone's body, which no
// native gives), and reports them; the description's Limb in
// q_LevelRagdolls.Limb is merged onto each After seconds in (it is laid
// over the ragdoll's body, which no native gives either), its mesh's id
// appended to q_LevelRagdolls.LimbIds. Load counts the levels that made
// ragdolls, so that step knows a new level's. The meshes go with the
// level.

if (!("q_LevelRagdolls" in getroottable()))
{
q_LevelRagdolls <- {
    Ids = []
    Cut = null
    Limb = null
    LimbIds = []
    Load = 0

    Make = function(asset, position, index)
    {
        if (typeof position != "array" || position.len() != 3)
        {
            print("level ragdoll " + index + ": its position needs three numbers\n")
            return
        }
        local mesh = ::CEntitySkinnedMesh.CreateMesh(asset, asset, asset, "")
        if (::CEntitySkinnedMesh.IsNull(mesh) || ::CEntitySkinnedMesh.GetRagdollResourceName(mesh) == "")
        {
            print("level ragdoll " + index + ": " + asset + " makes no skinned mesh with a ragdoll\n")
            if (!::CEntitySkinnedMesh.IsNull(mesh))
                ::CEntitySkinnedMesh.Delete(mesh)
            return
        }
        mesh.ShowAllChunks()
        mesh.SetPosition(position[0], position[1], position[2])
        mesh.EnableRagdoll()
        Ids.append(mesh.GetId())
    }

    // The meshes go (their ragdolls leave the physics world with them), a
    // limb before the ragdoll it hangs on.
    Release = function()
    {
        foreach (id in LimbIds)
        {
            local limb = ::CEntitySkinnedMesh.GetById(id)
            if (!::CEntitySkinnedMesh.IsNull(limb))
                ::CEntitySkinnedMesh.Delete(limb)
        }
        LimbIds = []
        Limb = null
        foreach (id in Ids)
        {
            local mesh = ::CEntitySkinnedMesh.GetById(id)
            if (!::CEntitySkinnedMesh.IsNull(mesh))
                ::CEntitySkinnedMesh.Delete(mesh)
        }
        Ids = []
        Cut = null
        Load++
    }
}

q_Level.OnRelease.append(function() { ::q_LevelRagdolls.Release() })
}

function MakeLevelRagdolls(level)
{
    q_LevelRagdolls.Release()
    if (!("Ragdolls" in level))
        return
    local ragdolls = level.Ragdolls
    if (typeof ragdolls != "table" || !("Asset" in ragdolls) || !("Positions" in ragdolls) ||
        typeof ragdolls.Positions != "array")
    {
        print("level ragdolls: they need Asset and Positions\n")
        return
    }
    foreach (index, position in ragdolls.Positions)
        q_LevelRagdolls.Make(ragdolls.Asset, position, index)
    if ("Cut" in ragdolls)
        q_LevelRagdolls.Cut = ragdolls.Cut
    if ("Limb" in ragdolls)
        q_LevelRagdolls.Limb = ragdolls.Limb
}
