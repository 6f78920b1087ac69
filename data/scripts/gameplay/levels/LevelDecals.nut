// The decals the level's scripts leave where things hit: a world decal
// (QDecal.Spawn on a trace's contact) where a shot or an explosion marks the
// level, a skinned decal (QDecal.SpawnFromPosForSkinnedMesh) where a shot
// hits a creature, which bends with its skeleton. Both count for the
// report's "decals: N made, M skinned" (skinned: those the mesh took).

if (!("q_LevelDecals" in getroottable()))
{
q_LevelDecals <- {
    Made = 0
    Skinned = 0

    // A square decal info of that size (m).
    Info = function(size)
    {
        local info = ::CDecalInfo()
        info.m_sizeX = size
        info.m_sizeY = size
        info.m_imageSizeX = size
        info.m_imageSizeY = size
        return info
    }

    Report = function()
    {
        ::q_LevelReport.Set("decals", Made + " made, " + Skinned + " skinned")
    }

    // A world decal of that size at a trace's hit; its entity id, 0 when
    // none was made.
    OnHit = function(hit, size)
    {
        local decal = ::QDecal.Spawn(Info(size), hit)
        if (decal != 0)
        {
            Made++
            Report()
        }
        return decal
    }

    // A skinned decal of that size on the mesh at a point, facing normal
    // (a CPPVec), on the bone; the key the mesh gave it, -1 when it took
    // none.
    OnMesh = function(mesh, at, normal, bone, size)
    {
        local key = ::QDecal.SpawnFromPosForSkinnedMesh(mesh, Info(size), at, normal, bone)
        if (key >= 0)
        {
            Skinned++
            Report()
        }
        return key
    }
}
}
