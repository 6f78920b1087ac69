// The player's flashlight: a spot light at the eyes that shines along the
// view, switched on and off by the flashlight key ("flashlight_toggle",
// qm_User.PCFlashlight). Made with the level's player while the camera is
// the player's eyes (not the benchmark's flight), off at the start; after
// each physics step it takes the camera's place and the view's direction.
// When dusk falls (the map state "dusk") a hint names its key. A save keeps
// whether it is on.
//
// The report's line "flashlight" says whether it is on, how often it was
// switched, and where it stands against the camera: its distance from the
// eyes and the angle between its beam and the view.

q_LevelFlashlight <- {
    Light = null
    On = false
    Toggles = 0
    Hinted = false
    Colour = [1.0, 0.93, 0.8]
    Intensity = 2.0
    Range = 20.0
    InnerRange = 1.0
    // Half angles of the full beam and of its edge (radians).
    Hotspot = 0.3
    Falloff = 0.55
    // How far the beam and the view were apart at the last step (m,
    // degrees; -1 before any).
    Offset = -1.0
    Angle = -1.0

    Make = function()
    {
        Release()
        Hinted = false
        if (!::q_LevelPlayer.Sees())
            return
        local light = ::CEntityLight.Create(0, -1.0)
        if (::CEntityLight.IsNull(light))
            return
        light.SetLightType(1)
        light.SetRange(Range, InnerRange)
        light.SetHotspotFalloff(Hotspot, Falloff)
        light.SetIntensity(Intensity)
        light.SetColor(Colour[0], Colour[1], Colour[2])
        light.SetCastShadows(false)
        Light = light
        Switch(false)
        Follow()
    }

    Switch = function(on)
    {
        On = on
        if (Light != null)
            Light.SetVisible(on)
        Report()
    }

    Toggle = function()
    {
        if (Light == null || ::q_LevelMission.PlayerDead)
            return
        Toggles++
        Switch(!On)
        print("level flashlight: " + (On ? "on" : "off") + "\n")
    }

    // At the camera, its y axis (the spot's direction) along the view: the
    // engine turns by the conjugate of the usual quaternion, so the light's
    // orientation is the conjugate of (turn about z by -yaw) (turn about x
    // by -pitch), which takes y to the view.
    Follow = function()
    {
        if (Light == null)
            return
        local camera = ::CEntity.GetCamera()
        if (::CEntity.IsNull(camera))
            return
        local at = camera.GetWorldPosition()
        local agent = ::q_LevelPlayer.Agent
        local yaw = agent.GetYaw()
        local pitch = ::q_LevelPlayer.Pitch()
        local a = -yaw * 0.5, b = -pitch * 0.5
        local ca = cos(a), sa = sin(a), cb = cos(b), sb = sin(b)
        Light.SetPosition(at.X, at.Y, at.Z)
        Light.SetOrientation(ca * cb, -ca * sb, -sa * sb, -sa * cb)
        Measure(at)
    }

    // The beam against the view, as the report says it.
    Measure = function(eyes)
    {
        local p = Light.GetWorldPosition()
        local dx = p.X - eyes.X, dy = p.Y - eyes.Y, dz = p.Z - eyes.Z
        Offset = sqrt(dx * dx + dy * dy + dz * dz)
        // The light's y axis in the world: the conjugate turn of (0, 1, 0).
        local q = Light.GetWorldOrientation()
        local w = q.W, x = -q.X, y = -q.Y, z = -q.Z
        local beam = [2.0 * (x * y - w * z), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z + w * x)]
        local view = ::q_LevelPlayer.View()
        local dot = beam[0] * view[0] + beam[1] * view[1] + beam[2] * view[2]
        dot = dot > 1.0 ? 1.0 : dot < -1.0 ? -1.0 : dot
        Angle = acos(dot) * 180.0 / PI
        if (Toggles > 0)
            Report()
    }

    // Once a frame of game time: the hint when dusk falls.
    Update = function(deltaTime)
    {
        if (Light == null || Hinted || ::QAreaLoader.GetCurrentMapStateName() != "dusk")
            return
        Hinted = true
        ::QMenu.AddHint("sample_hint_flashlight", -1)
    }

    Report = function()
    {
        ::q_LevelReport.Set("flashlight", (Light == null ? "none" : On ? "on" : "off") + ", switched " + Toggles +
                            " times" + (Offset < 0.0 ? "" : format(", %.2f m from the eyes, %.1f degrees off the view",
                                                                   Offset, Angle)))
    }

    Save = function() { return { On = On } }
    Restore = function(saved)
    {
        if ("On" in saved && typeof saved.On == "bool")
            Switch(saved.On)
    }

    Release = function()
    {
        if (Light != null && !::CEntityLight.IsNull(Light))
            ::CEntity.DeleteById(Light.GetId())
        Light = null
        On = false
        Offset = -1.0
        Angle = -1.0
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelFlashlight.Make() })
q_Level.OnRelease.append(function() { ::q_LevelFlashlight.Release() })
::q_SaveParts.flashlight <- ::q_LevelFlashlight
{
    local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
    q_World.PostPhysics <- function() : (step)
    {
        if (step != null)
            step()
        ::q_LevelFlashlight.Follow()
    }
    local update = q_World.Update
    q_World.Update <- function(deltaTime) : (update)
    {
        update(deltaTime)
        ::q_LevelFlashlight.Update(deltaTime)
    }
}

// The "flashlight_toggle" action.
qm_User.PCFlashlight <- function() { ::q_LevelFlashlight.Toggle() }
