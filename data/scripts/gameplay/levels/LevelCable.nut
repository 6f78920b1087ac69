// The level's cable from its description, once the level stands:
//
// "Cable" = { Position = [x, y, z], Points = [[x, y, z], ...], Segment
//   (optional, metres) }: a cable entity at the position sampling a smooth
//   3D curve through the points (taken from the position), active. Its
//   samples and the box around them are the engine's (the report's
//   "cable:" line); nothing draws a cable.
//
// The cable and its curve go with the level. A bad description is printed
// and makes nothing.

if (!("q_LevelCable" in getroottable()))
{
q_LevelCable <- {
    Id = 0
    Curve = -1

    Release = function()
    {
        local cable = ::CEntityCable.GetById(Id)
        if (Id != 0 && !::CEntityCable.IsNull(cable))
            ::CEntityCable.Delete(cable)
        if (Curve != -1)
            ::CCurvesManager.DeleteCurve(Curve)
        Id = 0
        Curve = -1
    }

    Make = function(description)
    {
        local p = ("Position" in description) ? description.Position : null
        local points = ("Points" in description) ? description.Points : null
        if (typeof p != "array" || p.len() != 3 || typeof points != "array" || points.len() < 2)
        {
            print("level cable: it needs a Position of three numbers and two Points or more\n")
            return
        }
        foreach (point in points)
            if (typeof point != "array" || point.len() != 3)
            {
                print("level cable: each point needs three numbers\n")
                return
            }
        Curve = ::CCurvesManager.CreateCurve3D(-1)
        foreach (point in points)
            ::CCurvesManager.AddNode3D(Curve, point[0], point[1], point[2], -1.0)
        ::CCurvesManager.MakeCurve3DSmooth(Curve, 0.5, false)
        local cable = ::CEntityCable.CreateCable()
        cable.SetPosition(p[0], p[1], p[2])
        cable.SetCurve(Curve)
        cable.SetActive(true)
        cable.Create()
        Id = cable.GetId()
    }
}

q_Level.OnRelease.append(function() { ::q_LevelCable.Release() })
}

function MakeLevelCable(level)
{
    q_LevelCable.Release()
    if ("Cable" in level && typeof level.Cable == "table")
        q_LevelCable.Make(level.Cable)
}
