// Navigation occluders, once the level stands (its navigation loaded): what
// the navigation mesh does not know stands in the walkers' way.
//
// - Every prop of the description's "Props" whose mesh has an obstacle
//   outline beside it (MESH.occluder, made by tools/navtool at build time)
//   gets a persistent occluder of that outline where the prop stands; the
//   free-standing screen wall has one, so paths go round it, not through it.
// - The water of the description's first "Waters" entry gets a passive
//   trigger zone over it, from which a persistent occluder keeps walkers out
//   of the basin.
// - Each loose crate of q_LevelCrates gets a dynamic occluder of its box;
//   every 2 s of physics time the occluders of the crates that moved more
//   than 0.3 m are made again where the crates lie now.
//
// The "navigation occluders" report line says what was placed and whether a
// walk straight through the screen wall is blocked before and after. The level's release
// removes them all and destroys the zone. ETriggerType PASSIVE is written
// out (2): the scripts are compiled before the engine's constants exist.

if (!("q_LevelNavOccluders" in getroottable()))
{
q_LevelNavOccluders <- {
    // Occluder ids of the props' outlines and of the basin's zone.
    Fixed = []
    // One { Entity, Id, At = [x, y, z] } per crate.
    Crates = []
    Zone = -1
    Time = 0.0
    NextCheck = 2.0
    Outlined = []
    Moved = 0
    // Whether a walk straight through the screen wall's middle (an agent of
    // radius 0.5) was blocked before the occluders and after them.
    BlockedBefore = null
    Blocked = null

    WalkThroughScreenBlocked = function()
    {
        return !::QPhysic.TestLine(-1.5, -2.0, 0.0, 2.0, -2.0, 0.0, 0.5, 0, -1)
    }

    Make = function(level)
    {
        Release()
        BlockedBefore = WalkThroughScreenBlocked()
        if ("Props" in level)
            foreach (prop in level.Props)
                OutlineProp(prop)
        if ("Waters" in level && level.Waters.len() > 0)
            FenceWater(level.Waters[0])
        foreach (controller in ::q_LevelCrates.Controllers)
        {
            local entity = controller.GetEntity(0)
            if (!::CEntity.IsNull(entity))
                Crates.append({ Entity = entity, Id = -1, At = null })
        }
        foreach (crate in Crates)
            PlaceCrate(crate)
        Blocked = WalkThroughScreenBlocked()
        Report()
    }

    OutlineProp = function(prop)
    {
        if (typeof prop != "table" || !("Mesh" in prop) || !("Position" in prop))
            return
        local p = prop.Position
        // -1 for a mesh without an outline: most props have none.
        local id = ::CAgent.CreateOccluder(prop.Mesh, true, 0, p[0], p[1], p[2], 1.0, 0.0, 0.0, 0.0)
        if (id == -1)
            return
        Fixed.append(id)
        local name = prop.Mesh
        local slash = name.len() - 1
        while (slash >= 0 && name[slash] != '/')
            slash--
        Outlined.append(name.slice(slash + 1))
    }

    FenceWater = function(water)
    {
        local c = water.Position
        local h = water.HalfExtents
        local zone = ::CTriggerZone.CreateNew(2, -1)
        local bottom = ::CPPVec(c[0], c[1], c[2] - h[2] - 0.5)
        local turn = ::CPPQuat()
        foreach (corner in [[-1.0, -1.0], [1.0, -1.0], [1.0, 1.0], [-1.0, 1.0]])
            zone.ComputePoint(bottom, turn, ::CPPVec(corner[0] * h[0], corner[1] * h[1], 0.0))
        zone.SetHeight(2.0 * h[2] + 1.0)
        zone.PostConstruction()
        Zone = zone.GetId()
        local id = zone.SpawnOccluder(true, 0)
        if (id != -1)
            Fixed.append(id)
    }

    PlaceCrate = function(crate)
    {
        if (crate.Id != -1)
            ::CAgent.RemoveOccluder(crate.Id)
        local p = crate.Entity.GetWorldPosition()
        crate.At = [p.X, p.Y, p.Z]
        crate.Id = ::CAgent.CreateOccluderFromBBox(crate.Entity.GetId(), false, 0)
    }

    PostPhysics = function()
    {
        if (Crates.len() == 0)
            return
        Time += ::QPhysic.GetPhysicsDelta()
        if (Time < NextCheck)
            return
        NextCheck = Time + 2.0
        local moved = false
        foreach (crate in Crates)
        {
            if (::CEntity.IsNull(crate.Entity))
                continue
            local p = crate.Entity.GetWorldPosition()
            local dx = p.X - crate.At[0], dy = p.Y - crate.At[1], dz = p.Z - crate.At[2]
            if (dx * dx + dy * dy + dz * dz <= 0.09)
                continue
            PlaceCrate(crate)
            Moved++
            moved = true
        }
        if (moved)
            Report()
    }

    Report = function()
    {
        local boxes = 0
        foreach (crate in Crates)
            if (crate.Id != -1)
                boxes++
        local outlines = Outlined.len() == 0 ? "none" : ""
        foreach (i, name in Outlined)
            outlines += (i > 0 ? ", " : "") + name
        ::q_LevelReport.Set("navigation occluders",
                            "outlines " + outlines + ", water fenced " + (Zone != -1 ? "yes" : "no") +
                            ", crate boxes " + boxes + " (replaced " + Moved + "), through the screen " +
                            (BlockedBefore ? "blocked" : "open") + " before, " + (Blocked ? "blocked" : "open") +
                            " after")
    }

    Release = function()
    {
        foreach (id in Fixed)
            ::CAgent.RemoveOccluder(id)
        foreach (crate in Crates)
            if (crate.Id != -1)
                ::CAgent.RemoveOccluder(crate.Id)
        if (Zone != -1)
            ::CTriggerZone.Destroy(Zone)
        Fixed = []
        Crates = []
        Zone = -1
        Time = 0.0
        NextCheck = 2.0
        Outlined = []
        Moved = 0
        BlockedBefore = null
        Blocked = null
    }
}

local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
q_World.PostPhysics <- function() : (step)
{
    if (step != null)
        step()
    ::q_LevelNavOccluders.PostPhysics()
}
q_Level.OnRelease.append(function() { ::q_LevelNavOccluders.Release() })
}

function MakeLevelNavOccluders(level)
{
    q_LevelNavOccluders.Make(level)
}
