// The kit assets a level holds from its description, once the level
// stands, so they stay loaded while it stands:
//
// - "KitAssets" = [path, ...]: the level's physics assets (".hkt" paths
//   without the extension: crates, breakable objects, ragdolls, rigs).
// - "Animations" = [path, ...]: its creatures' rig and clips, the same
//   way.
//
// Each is taken through CHavokRes.CreateRes and given back when the level
// goes (its release part), before the next level takes its own. An entry
// that is not a path, or an asset that does not load, is printed once and
// skipped. q_LevelAssets.KitAssets and .Animations list the paths held
// (the engine's report reads what those assets hold).

if (!("q_LevelAssets" in getroottable()))
{
q_LevelAssets <- {
    KitAssets = []
    Animations = []
    // The CHavokRes handles taken, given back together.
    Held = []

    // Takes each path of list; answers the paths held.
    Take = function(list, what)
    {
        local held = []
        if (typeof list != "array")
        {
            print("level " + what + ": they need an array\n")
            return held
        }
        foreach (index, path in list)
        {
            if (typeof path != "string")
            {
                print("level " + what + " " + index + ": not a path\n")
                continue
            }
            local asset = ::CHavokRes.CreateRes(path)
            if (::CHavokRes.IsNull(asset))
            {
                print("level " + what + " " + path + " does not load\n")
                continue
            }
            Held.append(asset)
            held.append(path)
        }
        return held
    }

    Release = function()
    {
        foreach (asset in Held)
            ::CHavokRes.RemoveRes(asset)
        Held = []
        KitAssets = []
        Animations = []
    }
}

q_Level.OnRelease.append(function() { ::q_LevelAssets.Release() })
}

function HoldLevelAssets(level)
{
    // A level that did not release (a part run by hand) gives its own back.
    q_LevelAssets.Release()
    if ("KitAssets" in level)
        q_LevelAssets.KitAssets = q_LevelAssets.Take(level.KitAssets, "kit asset")
    if ("Animations" in level)
        q_LevelAssets.Animations = q_LevelAssets.Take(level.Animations, "animation asset")
}
