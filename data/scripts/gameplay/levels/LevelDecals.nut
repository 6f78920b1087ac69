// The decals the level's scripts leave where things hit: a world decal
// (QDecal.Spawn on a trace's contact) where a shot or an explosion marks the
// level, a skinned decal (QDecal.SpawnFromPosForSkinnedMesh) where a shot
// hits a creature, which bends with its skeleton. Both count for the
// report's "decals: N made, M skinned" (skinned: those the mesh took).
// Each names its picture: the decal draws name + "_d" (diffuse, its alpha
// the decal's shape), here tools/levelgen's; no normal map, no glow.

if (!("q_LevelDecals" in getroottable()))
{
q_LevelDecals <- {
    Made = 0
    Skinned = 0

    // A square decal info of that size (m) showing the picture name (null:
    // the default plain one).
    Info = function(size, name)
    {
        local info = ::CDecalInfo()
        if (name != null)
            info.SetName(name)
        info.m_sizeX = size
        info.m_sizeY = size
        info.m_imageSizeX = size
        info.m_imageSizeY = size
        info.m_useNormal = false
        info.m_ignoreEmissive = true
        return info
    }

    Report = function()
    {
        ::q_LevelReport.Set("decals", Made + " made, " + Skinned + " skinned")
    }

    // A world decal of that size and picture at a trace's hit; its entity
    // id, 0 when none was made.
    OnHit = function(hit, size, name)
    {
        local decal = ::QDecal.Spawn(Info(size, name), hit)
        if (decal != 0)
        {
            Made++
            Report()
        }
        return decal
    }

    // A skinned decal of that size and picture on the mesh at a point,
    // facing normal (a CPPVec), on the bone; the key the mesh gave it, -1
    // when it took none.
    OnMesh = function(mesh, at, normal, bone, size, name)
    {
        local key = ::QDecal.SpawnFromPosForSkinnedMesh(mesh, Info(size, name), at, normal, bone)
        if (key >= 0)
        {
            Skinned++
            Report()
        }
        return key
    }
}
}
