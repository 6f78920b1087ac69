// The level's mirror from its description, once the level stands:
//
// "Mirror" = { Position = [x, y, z], Orientation = [x, y, z, w] }: a mirror
//   entity whose plane passes through the position, facing along its z
//   axis, made the world's local mirror with the force flag, so that its
//   pass runs whatever "r_draw_mirror" says. The reflected view culls
//   through the same scene query as the camera's (the report's "mirror:"
//   line says what it saw).
//
// The mirror goes with the level. A bad description is printed and makes
// nothing.

if (!("q_LevelMirror" in getroottable()))
{
q_LevelMirror <- {
    Id = 0

    Release = function()
    {
        local mirror = ::CEntityMirror.GetById(Id)
        if (Id != 0 && !::CEntityMirror.IsNull(mirror))
            ::CEntityMirror.Delete(mirror)
        Id = 0
    }

    Make = function(description)
    {
        local p = ("Position" in description) ? description.Position : null
        local o = ("Orientation" in description) ? description.Orientation : [0.0, 0.0, 0.0, 1.0]
        if (typeof p != "array" || p.len() != 3 || typeof o != "array" || o.len() != 4)
        {
            print("level mirror: it needs a Position of three numbers (and an Orientation of four)\n")
            return
        }
        local mirror = ::CEntityMirror.CreateMirror()
        mirror.SetPosition(p[0], p[1], p[2])
        mirror.SetOrientation(o[3], o[0], o[1], o[2])
        mirror.SetLocal(true, true)
        Id = mirror.GetId()
    }
}

q_Level.OnRelease.append(function() { ::q_LevelMirror.Release() })
}

function MakeLevelMirror(level)
{
    q_LevelMirror.Release()
    if ("Mirror" in level && typeof level.Mirror == "table")
        q_LevelMirror.Make(level.Mirror)
}
