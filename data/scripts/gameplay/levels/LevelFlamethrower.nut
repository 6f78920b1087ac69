// The level's flamethrower from its description, on the stationary gun the
// level's animated kinds make (LevelAnimatedKinds.nut):
//
// "Flamethrower" = { Every (seconds), Burst (seconds), Points, Length (m) }
//
// From the load on, every Every seconds the gun fires for Burst seconds: the
// flamethrower starts on the gun's skinned mesh with a particle emitter of
// its own (a chain of Points over Length, the pull fading at half its
// length), the world tick pulls the chain after the gun, and at the burst's
// end a ray is cast along the chain and the flamethrower shuts down. The
// report's line "flamethrower: fired N times, chain of P points, its rays hit
// H times". The flamethrower holds neither the mesh nor the emitter: this
// file is run before the animated kinds', so the level's release shuts it
// down before the gun goes.

q_LevelFlamethrower <- {
    Settings = null
    Emitter = null
    Firing = false
    // Seconds since the load, and when the next burst starts or the current
    // one ends.
    Time = 0.0
    Next = 0.0
    Fired = 0
    Points = 0
    Hits = 0

    Report = function()
    {
        ::q_LevelReport.Set("flamethrower", "fired " + Fired + " times, chain of " + Points + " points, its rays hit " +
                            Hits + " times")
    }

    // The stationary gun's skinned mesh, or null.
    GunMesh = function()
    {
        if (!("q_LevelAnimatedKinds" in getroottable()))
            return null
        foreach (made in ::q_LevelAnimatedKinds.Made)
            if (made.Kind == "stationary gun")
                return made.Mesh
        return null
    }

    Start = function()
    {
        local mesh = GunMesh()
        if (mesh == null)
            return
        if (Emitter == null)
            MakeEmitter()
        ::CFlamethrower.Initialize(mesh, Emitter, Settings.Points, Settings.Length.tofloat(), 0.5, 1.0)
        Firing = true
        Fired++
        Points = ::CFlamethrower.GetSize()
        Report()
    }

    Stop = function()
    {
        local position = ::CPPVec()
        local direction = ::CPPVec()
        local hit = ::CFlamethrower.Trace(position, direction)
        if (hit.Hit)
            Hits++
        ::CFlamethrower.Shutdown()
        Firing = false
        Report()
    }

    Update = function(deltaTime)
    {
        if (Settings == null)
            return
        Time += deltaTime
        if (Time < Next)
            return
        if (Firing)
        {
            Stop()
            Next += Settings.Every.tofloat() - Settings.Burst.tofloat()
        }
        else
        {
            Start()
            Next += Settings.Burst.tofloat()
        }
    }

    Make = function(level)
    {
        Release()
        if (!("Flamethrower" in level))
            return
        local settings = level.Flamethrower
        foreach (key in ["Every", "Burst", "Points", "Length"])
            if (typeof settings != "table" || !(key in settings))
            {
                print("level flamethrower: it needs Every, Burst, Points and Length\n")
                return
            }
        Settings = settings
        Time = 0.0
        Next = settings.Every.tofloat()
        // Made with the level, so that its picture is loaded before the
        // first burst rather than while the level is played.
        MakeEmitter()
    }

    // The flame's emitter: puffs of flame (tools/levelgen's picture).
    MakeEmitter = function()
    {
        Emitter = ::CEntityParticleEmitter.CreateEmptyEmitter(0)
        Emitter.SetTextureDiffuse("sample_flame")
    }

    Release = function()
    {
        if (Firing)
            ::CFlamethrower.Shutdown()
        Firing = false
        if (Emitter != null)
            ::CEntity.Delete(Emitter)
        Emitter = null
        Settings = null
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelFlamethrower.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelFlamethrower.Release() })

// The world object's game step also runs the bursts.
{
    local before = q_World.Update
    q_World.Update <- function(deltaTime) : (before)
    {
        before(deltaTime)
        ::q_LevelFlamethrower.Update(deltaTime)
    }
}
