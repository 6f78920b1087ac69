// The level's physics set-up from its description, once the level stands:
//
// - "Breakable" = { Asset, Mesh, Position = [x, y, z], Explosion = { Delay,
//   Force, Range } }: a physics system controller that, Delay seconds of
//   simulated time after the load, an explosion at its centre breaks once
//   (Force upwards, falling off to nothing at Range); the explosion shakes
//   the current camera controller's rig when it is within 10 m. With
//   Skeleton = { Name, Definition (optional blend-tree table), Play
//   (optional) } the controller gets that animated skeleton at its
//   position, standing on its proxy entity, and plays the animation Play
//   names; whether it still runs is printed 0.8 s after the load.
// - "Waters" = [{ Position, HalfExtents, Rotation = [w, x, y, z] (optional),
//   Flow (optional), Density, LinearDrag, AngularDrag, Surface (optional),
//   Owner (optional agent id), Crates (optional: [{ Asset, Mesh, Position,
//   After }]) }]: water volumes, each crate a physics system dropped After
//   seconds after the load; three seconds later, a range query at a crate's
//   centre is asked whether it finds the crate where it floats (the
//   report's line "water crate: found where it floats").
// - "Belt" = { Mesh, Position = [x, y, z], Crate = { Asset, Mesh, Position }
//   }: a static mesh with its physics (CEntity.CreateMesh) placed at the
//   position, its material's surface velocity moving what lies on it, and
//   a crate (a physics system) dropped onto it; two seconds after the
//   load, how far along x the belt carried the crate is the report's line
//   "belt: carried its crate N m".
// - "WaterSurface" = { Level, Material, Scale0 = [x, y, z], Scale1 = [x, y,
//   z] }: the level's water surface switched on at that height (its mesh is
//   the level's "water/water"); without it the surface is off.
// - A ray traced down from the player's start (the "SpawnPoint"'s
//   Position) half a second after the load, its hit printed.
// - Half a second after the explosion, when its pieces have flown, a scorch
//   mark (a decal of ScorchSize) where a ray down onto the box's position
//   hits the level, and the objects within 5 m of that position counted
//   through QPhysic.FindObjectsInRange and printed.
//
// The level before's controllers and water volumes go first. Bad entries
// are printed and skipped. The controllers' ids (their agent ids) start at
// q_LevelPhysics.FirstId, above the agents the scripts make.

if (!("q_LevelPhysics" in getroottable()))
{
q_LevelPhysics <- {
    FirstId = 200000
    // The controllers this script owns (releasing one destroys it).
    Controllers = []
    Waters = []
    // Work waiting for its time, by time: { At, Kind = "break", Controller,
    // Explosion }, { At, Kind = "crate", Crate, Position }, { At, Kind =
    // "trace", Level }, { At, Kind = "count", Position }, { At, Kind =
    // "animation", Controller, Name }, { At, Kind = "found", Controller } or
    // { At, Kind = "belt", Controller, From }.
    Pending = []
    Time = 0.0
    Broken = false
    // The belt's entity id (0: none).
    Belt = 0
    TraceHit = null

    Vec = function(array)
    {
        if (typeof array != "array" || array.len() != 3)
            return null
        return ::CPPVec(array[0], array[1], array[2])
    }

    // A controller of the asset and mesh at the position, attached; null
    // when the asset makes no system.
    MakeController = function(asset, mesh, position, quality)
    {
        local controller = ::CPhysicsSystemController(FirstId + Controllers.len())
        // Collision groups 16 / 32, no mass scaling, render layer 0.
        controller.InitializePhysicSystem(asset, mesh, position, ::CPPQuat(), 16, 32, 1.0, quality, 0, "", false,
                                          true)
        if (controller.IsDead())
        {
            print("level physics: " + asset + " with " + mesh + " makes no object\n")
            return null
        }
        ::CPhysicsSystemController.AttachToWorld(controller)
        Controllers.append(controller)
        return controller
    }

    Clear = function()
    {
        foreach (controller in Controllers)
            ::CPhysicsSystemController.DetachFromWorld(controller)
        Controllers = []
        foreach (id in Waters)
            ::CPhysicsWater.DestroyPhantom(id)
        Waters = []
        if (Belt != 0)
            ::CEntity.DeleteById(Belt)
        Belt = 0
        ReleaseScorchPicture()
        Pending = []
        Time = 0.0
        Broken = false
        TraceHit = null
    }

    MakeWaterSurface = function(surface)
    {
        local scale0 = ("Scale0" in surface) ? Vec(surface.Scale0) : ::CPPVec(0.005, 0.005, 0.0)
        local scale1 = ("Scale1" in surface) ? Vec(surface.Scale1) : ::CPPVec(3.0, 3.0, 0.0)
        if (!("Level" in surface) || scale0 == null || scale1 == null)
        {
            print("level physics: a water surface needs a Level and scales of three numbers\n")
            return
        }
        ::QAreaLoader.SetWaterParams(true, surface.Level.tofloat(),
                                     ("Material" in surface) ? surface.Material : "water_ss", scale0, scale1)
    }

    MakeBreakable = function(breakable)
    {
        local position = Vec(breakable.Position)
        if (position == null || !("Explosion" in breakable))
        {
            print("level physics: the breakable needs a Position of three numbers and an Explosion\n")
            return
        }
        // Debris quality: the pieces fly.
        local controller = MakeController(breakable.Asset, breakable.Mesh, position, 2)
        if (controller == null)
            return
        if ("Skeleton" in breakable)
            MakeSkeleton(controller, breakable.Skeleton, position)
        HoldScorchPicture()
        Pending.append({ At = breakable.Explosion.Delay, Kind = "break", Controller = controller,
                         Explosion = breakable.Explosion })
        Pending.append({ At = breakable.Explosion.Delay + 0.5, Kind = "count", Position = position })
    }

    // The controller's skeleton and its proxy; the skeleton's "Handle"
    // point, when it has one, printed where the proxy holds it.
    MakeSkeleton = function(controller, skeleton, position)
    {
        if (typeof skeleton != "table" || !("Name" in skeleton) || typeof skeleton.Name != "string")
        {
            print("level physics: a skeleton needs a Name\n")
            return
        }
        local definition = ("Definition" in skeleton) ? skeleton.Definition : {}
        // False without a blend tree to play: the skeleton and proxy stay.
        local animated = controller.CreateSkeleton(definition, skeleton.Name, position, ::CPPQuat(), false, false)
        if (::CAnimAnimatedSkeleton.IsNull(controller.GetSkeleton()) || ::CEntity.IsNull(controller.GetRootEntity()))
        {
            print("level physics: no skeleton " + skeleton.Name + "\n")
            return
        }
        local handle = controller.GetAttachmentPosition("Handle")
        print("level physics: the breakable stands on the proxy of its skeleton " + skeleton.Name +
              ", its handle at " + handle.X + ", " + handle.Y + ", " + handle.Z + "\n")
        print("level physics: the breakable's skeleton has " + (animated ? "a" : "no") + " blend tree\n")
        if (animated && ("Play" in skeleton))
        {
            local played = controller.PlayAnimation(skeleton.Play)
            print("level physics: the breakable's skeleton plays " + skeleton.Play + ": " +
                  (played ? "yes" : "no") + ", running " + (controller.IsCustomAnimationRunning() ? "yes" : "no") +
                  "\n")
            Pending.append({ At = 0.8, Kind = "animation", Controller = controller, Name = skeleton.Play })
        }
    }

    // Whether the controller's animation still runs and plays the named one.
    ReportAnimation = function(controller, name)
    {
        print("level physics: the breakable's skeleton later: running " +
              (controller.IsCustomAnimationRunning() ? "yes" : "no") + ", playing " + name + " " +
              (controller.IsAnimationPlaying(name) ? "yes" : "no") + "\n")
    }

    Explode = function(controller, explosion)
    {
        local whole = controller.GetEntity(0)
        if (::CEntity.IsNull(whole))
            return
        local centre = whole.GetCenterOfMass()
        // EXPLOSION (1) upwards at the body's centre of mass, its reach Range.
        local force = ::CForceInfo(1, 0.0, 0.0, explosion.Force, centre.X, centre.Y, centre.Z, whole, -1, -1,
                                   explosion.Range)
        // The scripts decide which pieces may go ("TestAutodelete").
        Broken = controller.Break(force, true, true).IsSuccess()
        print("level physics: the breakable is " + (Broken ? "broken" : "not broken") + "\n")
        // Full strength at the centre, none 10 m away; shake animation 1
        // (not the explosion glow's 0).
        ::QPhysic.Shake(1.0, 10.0, centre.X, centre.Y, centre.Z, 1)
    }

    MakeBelt = function(belt)
    {
        local position = Vec(belt.Position)
        local crate = ("Crate" in belt) ? belt.Crate : null
        local at = crate != null && ("Position" in crate) ? Vec(crate.Position) : null
        if (position == null || at == null || !("Mesh" in belt) || !("Asset" in crate) || !("Mesh" in crate))
        {
            print("level physics: the belt needs a Mesh, a Position and a Crate of an Asset, a Mesh and a Position\n")
            return
        }
        local mesh = ::CEntity.CreateMesh(belt.Mesh, true, 0, "", null)
        if (::CEntity.IsNull(mesh))
        {
            print("level physics: " + belt.Mesh + " makes no belt\n")
            return
        }
        mesh.SetPosition(position.X, position.Y, position.Z)
        Belt = mesh.GetId()
        local controller = MakeController(crate.Asset, crate.Mesh, at, 4)
        if (controller != null)
            Pending.append({ At = 2.0, Kind = "belt", Controller = controller, From = at.X })
    }

    ReportBelt = function(controller, from)
    {
        local crate = controller.GetEntity(0)
        if (::CEntity.IsNull(crate))
            return
        ::q_LevelReport.Set("belt", "carried its crate " + format("%.1f", crate.GetPosition().X - from) + " m")
    }

    MakeWater = function(water)
    {
        local position = Vec(water.Position)
        local half = Vec(water.HalfExtents)
        if (position == null || half == null)
        {
            print("level physics: a water volume needs Position and HalfExtents of three numbers\n")
            return
        }
        local r = ("Rotation" in water) ? water.Rotation : [1.0, 0.0, 0.0, 0.0]
        local flow = ("Flow" in water) ? Vec(water.Flow) : null
        local volume = ::CPhysicsWater.CreatePhantom(position, ::CPPQuat(r[0], r[1], r[2], r[3]), half,
                                                    flow == null ? ::CPPVec() : flow,
                                                    ("Surface" in water) && water.Surface, water.Density,
                                                    water.LinearDrag, water.AngularDrag,
                                                    ("Owner" in water) ? water.Owner : 0)
        local id = -1
        try
        {
            id = volume.GetId()
        }
        catch (refused)
        {
            print("level physics: the water volume was refused\n")
            return
        }
        Waters.append(id)
        if ("Crates" in water)
            foreach (crate in water.Crates)
                DropCrate(crate)
    }

    DropCrate = function(crate)
    {
        local position = Vec(crate.Position)
        if (position == null || !("Asset" in crate) || !("Mesh" in crate))
        {
            print("level physics: a water crate needs Asset, Mesh and a Position of three numbers\n")
            return
        }
        Pending.append({ At = ("After" in crate) ? crate.After : 0.0, Kind = "crate", Crate = crate,
                         Position = position })
    }

    // A ray from 2 m above the player's start down 10 m.
    TraceFromSpawn = function(level)
    {
        if (!("SpawnPoint" in level) || !("Position" in level.SpawnPoint))
            return
        local p = level.SpawnPoint.Position
        // The level's static geometry (layer 3), not the player's own body
        // standing there.
        local hit = ::QPhysic.Trace(p[0], p[1], p[2] + 2.0, p[0], p[1], p[2] - 8.0, 1 << 3, false)
        TraceHit = hit.Hit ? ::CPhysicsContactInfo.HitPos(hit) : null
        if (TraceHit == null)
            print("level physics: the trace from the spawn point hits nothing\n")
        else
            print("level physics: the trace from the spawn point hits z " + TraceHit.Z + " (entity " +
                  ::CPhysicsContactInfo.EntityIdHit(hit) + ")\n")
    }

    // The explosion's mark on what lies under the position: its size (m)
    // and picture (tools/levelgen's; the decal draws name + "_d").
    ScorchSize = 1.5
    ScorchName = "sample_scorch"
    // The scorch's picture, held from when the breakable is made until the
    // level goes, so that it is loaded with the level rather than streamed
    // in while the level is played, when the box blows up (null: none held).
    ScorchPicture = null
    HoldScorchPicture = function()
    {
        ReleaseScorchPicture()
        ScorchPicture = ::CTextureRes.CreateTexture(ScorchName + "_d")
        if (::CTextureRes.IsTextureNull(ScorchPicture))
        {
            print("level physics: the scorch's picture " + ScorchName + "_d does not load\n")
            ScorchPicture = null
        }
    }
    ReleaseScorchPicture = function()
    {
        if (ScorchPicture != null)
            ::CTextureRes.RemoveTexture(ScorchPicture)
        ScorchPicture = null
    }
    Scorch = function(position)
    {
        local hit = ::QPhysic.Trace(position.X, position.Y, position.Z + 3.0, position.X, position.Y, position.Z - 1.0,
                                    8, true)
        local decal = hit.Hit ? ::q_LevelDecals.OnHit(hit, ScorchSize, ScorchName) : 0
        print("level physics: the explosion's scorch mark " + (decal != 0 ? "is decal " + decal : "was not made") + "\n")
    }

    // The objects (kind 1) and agents (kind 0) within 5 m of the position.
    Nearby = 0
    CountNearby = function(position)
    {
        Scorch(position)
        Nearby = 0
        ::QPhysic.FindObjectsInRange(function(kind, id, worldIndex, bone) { ::q_LevelPhysics.Nearby++ },
                                     position.X, position.Y, position.Z, 0.0, 5.0, -1)
        print("level physics: " + Nearby + " objects within 5 m of the broken box\n")
    }

    // After each physics step: the pending work whose time came.
    PostPhysics = function()
    {
        Time += ::QPhysic.GetPhysicsDelta()
        while (Pending.len() > 0 && Pending[0].At <= Time)
        {
            local work = Pending[0]
            Pending.remove(0)
            if (work.Kind == "break")
                Explode(work.Controller, work.Explosion)
            else if (work.Kind == "trace")
                TraceFromSpawn(work.Level)
            else if (work.Kind == "count")
                CountNearby(work.Position)
            else if (work.Kind == "animation")
                ReportAnimation(work.Controller, work.Name)
            else if (work.Kind == "belt")
                ReportBelt(work.Controller, work.From)
            else if (work.Kind == "found")
                ::q_LevelReport.Set("water crate", (::q_LevelCrates.FoundWhereItIs(work.Controller) ? "found"
                                                                                                    : "not found") +
                                                   " where it floats")
            else
            {
                // Moving quality: continuous against tunnelling.
                local crate = MakeController(work.Crate.Asset, work.Crate.Mesh, work.Position, 4)
                // Once it floats, a range query at its centre is asked
                // whether it finds it there.
                if (crate != null)
                {
                    Pending.append({ At = Time + 3.0, Kind = "found", Controller = crate })
                    Pending.sort(function(a, b) { return a.At < b.At ? -1 : (a.At > b.At ? 1 : 0) })
                }
            }
        }
    }
}

if ("q_Level" in getroottable())
    q_Level.OnRelease.append(function() { ::q_LevelPhysics.ReleaseScorchPicture() })

// The world object's step after physics also runs the level's pending
// work (once, however often this file runs).
if ("q_World" in getroottable())
{
    local before = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
    q_World.PostPhysics <- function() : (before)
    {
        if (before != null)
            before()
        ::q_LevelPhysics.PostPhysics()
    }
}
}

// Asked by a break (with its controller's id and a piece's body name)
// whether the piece may dissolve a while later: the level keeps its pieces.
if (!("TestAutodelete" in getroottable()))
{
    function TestAutodelete(id, bodyName)
    {
        return false
    }
}

function MakeLevelPhysics(level)
{
    q_LevelPhysics.Clear()
    if ("Breakable" in level)
        q_LevelPhysics.MakeBreakable(level.Breakable)
    if ("Waters" in level)
        foreach (water in level.Waters)
            q_LevelPhysics.MakeWater(water)
    if ("Belt" in level)
        q_LevelPhysics.MakeBelt(level.Belt)
    if ("WaterSurface" in level)
        q_LevelPhysics.MakeWaterSurface(level.WaterSurface)
    else
        ::QAreaLoader.SetWaterParams(false, 0.0, "water_ss", ::CPPVec(0.005, 0.005, 0.0), ::CPPVec(3.0, 3.0, 0.0))
    // The trace half a second in, once the areas' bodies (made as their
    // physics meshes load) are in the physics world.
    q_LevelPhysics.Pending.append({ At = 0.5, Kind = "trace", Level = level })
    q_LevelPhysics.Pending.sort(function(a, b) { return a.At < b.At ? -1 : (a.At > b.At ? 1 : 0) })
}
