// The level's flyer zones: the prisms flyers move within, made from the
// description before the load's finalisation (which links the zones of
// each group where they overlap) and destroyed when the level goes.
//
// Description member read (optional):
//   FlyerZones = [ { Group = "name", Zones = [
//       { Points = [[x, y], ...], Bottom = z, Height = h }, ... ] }, ... ]
// The points are a convex polygon in the horizontal plane; the prism
// reaches from Bottom up to Bottom + Height. A malformed entry is reported
// and skipped. ETriggerType FLYER is written out (3): the scripts are
// compiled before the engine's constants exist.

q_LevelFlyerZones <- {
    // The ids of the zones made for the standing level, and per zone made
    // { Id, Group, X, Y } (X and Y: the mean of its points).
    Ids = []
    Zones = []

    Make = function(level)
    {
        if (!("FlyerZones" in level))
            return
        foreach (group in level.FlyerZones)
        {
            if (typeof group != "table" || !("Group" in group) || !("Zones" in group))
            {
                print("flyer zones: a group needs Group and Zones\n")
                continue
            }
            foreach (shape in group.Zones)
                MakeZone(group.Group, shape)
        }
    }

    MakeZone = function(groupName, shape)
    {
        if (typeof shape != "table" || !("Points" in shape) || !("Bottom" in shape) || !("Height" in shape) ||
            shape.Points.len() < 3)
        {
            print("flyer zones: a zone of " + groupName + " needs three Points or more, Bottom and Height\n")
            return
        }
        local zone = ::CTriggerZone.CreateNew(3, -1)
        local turn = CPPQuat()
        local origin = CPPVec(0.0, 0.0, 0.0)
        foreach (p in shape.Points)
            zone.ComputePoint(CPPVec(p[0], p[1], shape.Bottom), turn, origin)
        zone.SetHeight(shape.Height.tofloat())
        zone.SetGroupId(groupName)
        zone.PostConstruction()
        Ids.append(zone.GetId())
        local x = 0.0, y = 0.0
        foreach (p in shape.Points)
        {
            x += p[0]
            y += p[1]
        }
        Zones.append({ Id = zone.GetId(), Group = groupName, X = x / shape.Points.len(), Y = y / shape.Points.len() })
    }

    Release = function()
    {
        foreach (id in Ids)
            ::CTriggerZone.Destroy(id)
        Ids = []
        Zones = []
    }
}

q_Level.BeforeFinalize.append(function(level) { ::q_LevelFlyerZones.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelFlyerZones.Release() })
