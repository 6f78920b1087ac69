// The level's premade physics objects from its description, once the level
// stands:
//
// "PremadeObjects" = [{ Name, Asset, Position = [x, y, z] }]: a static mesh
//   of the asset's mesh (CEntity.CreateMeshWithHKX) whose physics object
//   carries, beside the mesh's own body, the kit asset's one premade body,
//   fixed; placed at the position.
//
// Half a second after the load (the bodies are in the physics world by
// then) a ray that meets only the premade bodies' layer is traced down onto
// each object; it must hit the object's entity. Each object is printed as "level premade NAME: entity E, a ray
// down hits entity H" and counted for the report's line "premade objects:
// N made, M hit by a ray". The objects go with the level. A bad entry is
// printed and skipped.

if (!("q_LevelPremades" in getroottable()))
{
q_LevelPremades <- {
    // { Name, Id, Position }
    Made = []
    Hit = 0
    // The layer the ray meets, as a bit: the premade body's (1 << 5), not
    // the mesh body's (1 << 4).
    RayFilter = 32

    Release = function()
    {
        foreach (object in Made)
            ::CEntity.DeleteById(object.Id)
        Made = []
    }

    Make = function(object)
    {
        local name = ("Name" in object) ? object.Name.tostring() : "object"
        local p = ("Position" in object) ? object.Position : null
        if (!("Asset" in object) || typeof object.Asset != "string" || typeof p != "array" || p.len() != 3)
        {
            print("level premade " + name + ": it needs an Asset and a Position of three numbers\n")
            return
        }
        local entity = ::CEntity.CreateMeshWithHKX(object.Asset, object.Asset, 0, "", null)
        if (::CEntity.IsNull(entity))
        {
            print("level premade " + name + ": " + object.Asset + " makes no mesh\n")
            return
        }
        entity.SetPosition(p[0], p[1], p[2])
        Made.append({ Name = name, Id = entity.GetId(), Position = p })
        Report()
    }

    Report = function()
    {
        ::q_LevelReport.Set("premade objects", Made.len() + " made, " + Hit + " hit by a ray")
    }

    Trace = function()
    {
        foreach (object in Made)
        {
            local p = object.Position
            local hit = ::QPhysic.Trace(p[0], p[1], p[2] + 3.0, p[0], p[1], p[2] - 1.0, RayFilter, false)
            local entity = hit.Hit ? ::CPhysicsContactInfo.EntityIdHit(hit) : 0
            print("level premade " + object.Name + ": entity " + object.Id + ", a ray down hits entity " + entity +
                  "\n")
            if (entity == object.Id)
                Hit++
        }
        Report()
    }
}

q_Level.OnRelease.append(function() { ::q_LevelPremades.Release() })
}

function MakeLevelPremades(level)
{
    q_LevelPremades.Release()
    if (!("PremadeObjects" in level))
        return
    if (typeof level.PremadeObjects != "array")
    {
        print("level premades: they need an array\n")
        return
    }
    foreach (object in level.PremadeObjects)
        if (typeof object == "table")
            q_LevelPremades.Make(object)
    if ("q_World" in getroottable())
        ::q_World.AddGlobalEvent(0.5, function() { ::q_LevelPremades.Trace() })
}
