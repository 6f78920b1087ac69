// The level's placed entities from its description, made through the
// entity kinds' creation natives once the level's areas stand:
//
// - "Props" = [{ Mesh, Position = [x, y, z] }]: static meshes.
// - "FogVolumes" = [{ Position, Scale, Color, Density (optional) }].
// - "Occluders" = [{ Name, Polygons = [[[x, y, z], ...], ...] }].
// - "RainBoxes" = [{ Position, Size = [x, y, z] (half extents), FallTexture,
//   SplashTexture (optional), FallSpeed (optional) }].
// - "ParticleEmitters" = [{ Position, ParticlesMax, Rate (particles per
//   second), LifeTime = [min, max], Speed, Cone (degrees), Size,
//   AlwaysSimulate, DeathEvents, ColorCurve (a colour curve text), Physics
//   (the share of particles that trace the level), Bounciness = [min, max],
//   Wind, Texture (the sprites' picture: without one they draw in the
//   renderer's default black), Geometry (a mesh path: mesh particles, drawn
//   with the mesh's materials) }]: looping fountains straight up from a
//   point; only Position is required.
// - "StartCamera" = { Position, Orientation = [x, y, z, w] }: the world
//   camera's pose (a level whose player's eyes are the camera has none).
// - "Sky" = { Mesh, Flat (optional, default true) }: a static mesh hung on
//   the camera's sky anchor, so it follows the camera's position (at the
//   anchor's height when flat) but never its turn; q_LevelEntities.Sky is
//   its entity (TintSky colours it).
// - "Lights" = [{ Type (0 point, 1 spot, 2 tube, 3 angle tube), Position,
//   Orientation (optional), Color = [r, g, b], Intensity (optional), Range,
//   InnerRange (optional), Hotspot, Falloff (radians, optional), CastShadows
//   (optional) }].
// - "EnvMaps" = [{ Name, Position, ClipBoxSize (optional: a clip box centred
//   on the probe) }].
// - "Lightnings" = [{ Position, Start, End (entity-local), Template = { the
//   lightning template's keys } }].
// - "Flares" = [{ Position, Orientation (optional), ViewDistance (default
//   100), Texture, Size = [w, h], Color = [r, g, b], Intensity, Distance =
//   [near start, near end, far start, far end], Flicker = [shape, speed,
//   amplitude] (optional), QuerySize (optional: the side in pixels of the
//   screen square whose visible share fades the flare; 0, the default,
//   none), Beam = { Texture, Size = [half width, half
//   length], Offset, Color, Intensity, BlendMode, Noise = { Texture, Scale =
//   [u, v], Speed, Elevation, Azimuth } } (optional), LensFlare = { Name (a
//   lens-flare definition), Intensity } (optional) }].
// - "Panels" = [{ Object (the Animatix file's name), Mesh (its texture
//   layout), SubMesh (optional: the chunk group drawn on), RenderOnMesh
//   (optional), Position, Orientation (optional), Start (optional: play at
//   once) }]: Animatix screens.
//
// Bad entries are printed and skipped. MakeLevelEntities answers the ids of
// what it made: they belong to the level, which removes them with it.

q_LevelEntities <- {
    Made = []
    Sky = null

    // n numbers of the value, or null.
    Numbers = function(value, n)
    {
        if (typeof value != "array" || value.len() != n)
            return null
        foreach (v in value)
            if (typeof v != "float" && typeof v != "integer")
                return null
        return value
    }
    // The entry's numbers under key, the fallback when the key is missing;
    // null when present but not n numbers.
    NumbersOr = function(entry, key, n, fallback)
    {
        return (key in entry) ? Numbers(entry[key], n) : fallback
    }
    NumberOr = function(table, key, fallback)
    {
        if (!(key in table))
            return fallback
        local v = table[key]
        return (typeof v == "float" || typeof v == "integer") ? v.tofloat() : fallback
    }
    TextOr = function(table, key)
    {
        return (key in table && typeof table[key] == "string") ? table[key] : ""
    }
    Place = function(entity, position, orientation)
    {
        entity.SetPosition(position[0], position[1], position[2])
        if (orientation != null)
            entity.SetOrientation(orientation[3], orientation[0], orientation[1], orientation[2])
    }
    Keep = function(entity)
    {
        Made.append(entity.GetId())
    }
    Bad = function(what, index, needs)
    {
        print("Level " + what + " " + index + ": it needs " + needs + "\n")
    }

    MakeProps = function(props)
    {
        foreach (i, prop in props)
        {
            local position = typeof prop == "table" && "Mesh" in prop ? Numbers(prop.Position, 3) : null
            if (position == null)
            {
                Bad("prop", i, "Mesh and Position")
                continue
            }
            local mesh = ::CEntity.CreateMesh(prop.Mesh, false, 0, "", null)
            if (::CEntity.IsNull(mesh))
                continue
            Place(mesh, position, null)
            Keep(mesh)
        }
    }

    MakeFogVolumes = function(volumes)
    {
        foreach (i, volume in volumes)
        {
            local ok = typeof volume == "table" && "Position" in volume && "Scale" in volume && "Color" in volume
            local position = ok ? Numbers(volume.Position, 3) : null
            local scale = ok ? Numbers(volume.Scale, 3) : null
            local colour = ok ? Numbers(volume.Color, 3) : null
            if (position == null || scale == null || colour == null)
            {
                Bad("fog volume", i, "Position, Scale and Color")
                continue
            }
            local fog = ::CEntityFogVolume.CreateFogVolume()
            fog.SetScale(scale[0], scale[1], scale[2])
            fog.SetColor(colour[0], colour[1], colour[2])
            if ("Density" in volume)
                fog.SetDensity(volume.Density)
            Place(fog, position, null)
            Keep(fog)
        }
    }

    MakeRainBoxes = function(boxes)
    {
        foreach (i, entry in boxes)
        {
            local ok = typeof entry == "table" && "Position" in entry && "Size" in entry
            local position = ok ? Numbers(entry.Position, 3) : null
            local size = ok ? Numbers(entry.Size, 3) : null
            if (position == null || size == null)
            {
                Bad("rain box", i, "Position and Size")
                continue
            }
            local rain = ::CEntityRainBox.CreateRainBox()
            if (::CEntityRainBox.IsNull(rain))
                continue
            rain.SetSizeX(size[0])
            rain.SetSizeY(size[1])
            rain.SetSizeZ(size[2])
            rain.SetFallTexture(TextOr(entry, "FallTexture"))
            rain.SetSplashTexture(TextOr(entry, "SplashTexture"))
            rain.SetFallSpeed(NumberOr(entry, "FallSpeed", 1.0))
            Place(rain, position, null)
            Keep(rain)
        }
    }

    MakeOccluders = function(occluders)
    {
        foreach (i, entry in occluders)
        {
            if (typeof entry != "table" || !("Name" in entry) || !("Polygons" in entry) ||
                typeof entry.Polygons != "array")
            {
                Bad("occluder", i, "Name and Polygons")
                continue
            }
            local occluder = ::CEntityOccluder.CreateOccluder()
            foreach (points in entry.Polygons)
            {
                local polygon = occluder.AddConvex()
                if (typeof points == "array")
                    foreach (point in points)
                        if (Numbers(point, 3) != null)
                            occluder.AddVertex(polygon, point[0], point[1], point[2])
            }
            occluder.Rebuild(entry.Name)
            Keep(occluder)
        }
    }

    MakeEmitters = function(emitters)
    {
        foreach (i, entry in emitters)
        {
            local position = typeof entry == "table" && "Position" in entry ? Numbers(entry.Position, 3) : null
            if (position == null)
            {
                Bad("particle emitter", i, "Position")
                continue
            }
            local emitter = ::CEntityParticleEmitter.CreateEmptyEmitter(0)
            if ("ParticlesMax" in entry)
                emitter.SetParticlesMax(entry.ParticlesMax)
            local lifeTime = NumbersOr(entry, "LifeTime", 2, null)
            if (lifeTime != null)
                emitter.SetLifeTime(lifeTime[0], lifeTime[1])
            if ("Speed" in entry)
                emitter.SetSpeedMultiplier(entry.Speed)
            if ("Cone" in entry)
                emitter.SetVelocityConeMax(entry.Cone)
            if ("Size" in entry)
                emitter.SetSizeMultiplier(entry.Size)
            if ("AlwaysSimulate" in entry)
                emitter.SetEmitterAlwaysSimulate(entry.AlwaysSimulate)
            // Collisions with the level: the share of particles that trace,
            // bouncing back by a drawn factor.
            if ("Physics" in entry)
                emitter.SetPhysics(entry.Physics)
            local bounciness = NumbersOr(entry, "Bounciness", 2, null)
            if (bounciness != null)
                emitter.SetPhysicsBounciness(bounciness[0], bounciness[1])
            if ("Wind" in entry)
                emitter.SetWindForceMultiplier(entry.Wind)
            if ("DeathEvents" in entry)
                emitter.SetSingleParticleDeadFireEvent(entry.DeathEvents)
            if ("Texture" in entry)
                emitter.SetTextureDiffuse(entry.Texture)
            if ("Geometry" in entry)
                emitter.SetGeometry(entry.Geometry)
            if ("ColorCurve" in entry)
                emitter.SetColorCurve(entry.ColorCurve)
            // A fountain: straight up from a point, looping, continuous.
            emitter.SetSpawnBoxSize(0.05, 0.05, 0.05, 0.0, 0.0, 0.0)
            emitter.SetAlignVelocity(1)
            emitter.SetVelocityLocalMin(0.0, 0.0, 1.0)
            emitter.SetVelocityLocalMax(0.0, 0.0, 1.0)
            emitter.SetEmitterTime(1.0)
            emitter.SetSpawnMultiplierInternal(NumberOr(entry, "Rate", 0.0))
            emitter.Create()
            Place(emitter, position, null)
            Keep(emitter)
        }
    }

    PlaceCamera = function(camera)
    {
        local position = typeof camera == "table" && "Position" in camera ? Numbers(camera.Position, 3) : null
        local orientation = position != null && "Orientation" in camera ? Numbers(camera.Orientation, 4) : null
        if (orientation == null)
        {
            print("Level start camera: it needs Position and Orientation\n")
            return
        }
        local entity = ::CEntity.GetCamera()
        if (!::CEntity.IsNull(entity))
            Place(entity, position, orientation)
    }

    MakeLights = function(lights)
    {
        foreach (i, entry in lights)
        {
            local ok = typeof entry == "table" && "Position" in entry && "Color" in entry && "Range" in entry
            local position = ok ? Numbers(entry.Position, 3) : null
            local colour = ok ? Numbers(entry.Color, 3) : null
            local orientation = ok ? NumbersOr(entry, "Orientation", 4, [0.0, 0.0, 0.0, 1.0]) : null
            if (position == null || colour == null || orientation == null)
            {
                Bad("light", i, "Position, Color and Range")
                continue
            }
            // The cone before anything that reads it.
            local light = ::CEntityLight.Create(0, -1.0)
            light.SetLightType("Type" in entry ? entry.Type : 0)
            light.SetRange(entry.Range, NumberOr(entry, "InnerRange", -1.0))
            if ("Falloff" in entry)
                light.SetHotspotFalloff(NumberOr(entry, "Hotspot", 0.0), entry.Falloff)
            light.SetIntensity(NumberOr(entry, "Intensity", 1.0))
            light.SetColor(colour[0], colour[1], colour[2])
            light.SetCastShadows("CastShadows" in entry && entry.CastShadows)
            Place(light, position, orientation)
            Keep(light)
        }
    }

    MakeProbes = function(probes)
    {
        foreach (i, entry in probes)
        {
            local ok = typeof entry == "table" && "Name" in entry && "Position" in entry
            local position = ok ? Numbers(entry.Position, 3) : null
            local size = ok ? NumbersOr(entry, "ClipBoxSize", 3, false) : null
            if (position == null || size == null)
            {
                Bad("environment map", i, "Name and Position")
                continue
            }
            local probe = ::CEntityEnvMap.CreateEnvMap()
            probe.SetEnvMapName(entry.Name)
            if (size != false)
            {
                probe.SetClipBoxEnabled(true)
                probe.SetClipBoxSize(size[0], size[1], size[2])
            }
            Place(probe, position, null)
            probe.SetEnabled(true)
            Keep(probe)
        }
    }

    MakeLightnings = function(lightnings)
    {
        foreach (i, entry in lightnings)
        {
            local ok = typeof entry == "table" && "Position" in entry && "Start" in entry && "End" in entry &&
                       "Template" in entry && typeof entry.Template == "table"
            local position = ok ? Numbers(entry.Position, 3) : null
            local start = ok ? Numbers(entry.Start, 3) : null
            local end = ok ? Numbers(entry.End, 3) : null
            if (position == null || start == null || end == null)
            {
                Bad("lightning", i, "Position, Start, End and Template")
                continue
            }
            local lightning = ::CEntityLightning.CreateLightning()
            Place(lightning, position, null)
            ::CEntityLightning.SetTemplate(lightning, entry.Template)
            lightning.SetStartPosition(start[0], start[1], start[2])
            lightning.SetEndPosition(end[0], end[1], end[2])
            lightning.Create()
            lightning.SetActive(true)
            Keep(lightning)
        }
    }

    MakeFlares = function(flares)
    {
        foreach (i, entry in flares)
        {
            local ok = typeof entry == "table" && "Position" in entry
            local position = ok ? Numbers(entry.Position, 3) : null
            local size = ok ? NumbersOr(entry, "Size", 2, [1.0, 1.0]) : null
            local colour = ok ? NumbersOr(entry, "Color", 3, [1.0, 1.0, 1.0]) : null
            local distance = ok ? NumbersOr(entry, "Distance", 4, [0.0, 1.0, 100.0, 150.0]) : null
            if (position == null || size == null || colour == null || distance == null)
            {
                Bad("flare", i, "Position (Size, Color and Distance as numbers)")
                continue
            }
            local orientation = NumbersOr(entry, "Orientation", 4, null)
            local flare = ::CEntityFlare.CreateFlare(0, NumberOr(entry, "ViewDistance", 100.0))
            Place(flare, position, orientation != null ? orientation : [0.0, 0.0, 0.0, 1.0])
            flare.SetTexture(TextOr(entry, "Texture"))
            flare.SetParams(size[0], size[1], 0.0, 0.0, true, 0.0, NumberOr(entry, "QuerySize", 0).tointeger())
            flare.SetColor(colour[0], colour[1], colour[2], NumberOr(entry, "Intensity", 1.0))
            flare.SetDistanceParams(distance[0], distance[1], distance[2], distance[3])
            local flicker = NumbersOr(entry, "Flicker", 3, null)
            if (flicker != null)
                flare.SetAnimParams(flicker[0].tointeger(), flicker[1], flicker[2])
            if ("Beam" in entry && typeof entry.Beam == "table")
                MakeBeam(flare, entry.Beam, distance)
            if ("LensFlare" in entry && typeof entry.LensFlare == "table")
                flare.SetLensFlareParams(TextOr(entry.LensFlare, "Name"), NumberOr(entry.LensFlare, "Intensity", 1.0))
            Keep(flare)
        }
    }

    MakeBeam = function(flare, beam, distance)
    {
        local half = Numbers("Size" in beam ? beam.Size : null, 2)
        local colour = Numbers("Color" in beam ? beam.Color : null, 3)
        if (half == null)
            half = [0.5, 2.0]
        if (colour == null)
            colour = [1.0, 1.0, 1.0]
        flare.SetVolumetricTexture(TextOr(beam, "Texture"))
        flare.SetVolumetricSize(half[0], half[1])
        flare.SetVolumetricParams(NumberOr(beam, "Offset", 0.0), 0.0)
        flare.SetVolumetricColor(colour[0], colour[1], colour[2], NumberOr(beam, "Intensity", 1.0))
        flare.SetVolumetricBlendMode(NumberOr(beam, "BlendMode", 1.0).tointeger())
        flare.SetVolumetricDistanceParams(0.0, 1.0, distance[2], distance[3])
        if (!("Noise" in beam) || typeof beam.Noise != "table")
            return
        local noise = beam.Noise
        local scale = Numbers("Scale" in noise ? noise.Scale : null, 2)
        if (scale == null)
            scale = [1.0, 1.0]
        flare.SetVolumetricNoiseTexture(0, TextOr(noise, "Texture"))
        flare.SetVolumetricNoiseParams(0, scale[0], scale[1], NumberOr(noise, "Speed", 0.0),
                                       NumberOr(noise, "Elevation", 0.0), NumberOr(noise, "Azimuth", 0.0), false,
                                       false)
    }

    MakePanels = function(panels)
    {
        foreach (i, entry in panels)
        {
            local ok = typeof entry == "table" && "Object" in entry && "Mesh" in entry && "Position" in entry
            local position = ok ? Numbers(entry.Position, 3) : null
            if (position == null)
            {
                Bad("panel", i, "Object, Mesh and Position")
                continue
            }
            local onMesh = "RenderOnMesh" in entry && entry.RenderOnMesh == true
            local panel = ::CEntityAnimatix.Create(TextOr(entry, "Object"), TextOr(entry, "Mesh"),
                                                   TextOr(entry, "SubMesh"), onMesh, 0)
            Place(panel, position, NumbersOr(entry, "Orientation", 4, null))
            if ("Start" in entry && entry.Start == true)
                print("Level panel " + i + ": play " + panel.Start() + "\n")
            Keep(panel)
        }
    }

    MakeSky = function(sky)
    {
        if (typeof sky != "table" || !("Mesh" in sky) || typeof sky.Mesh != "string")
        {
            Bad("sky", 0, "a Mesh")
            return
        }
        local mesh = ::CEntity.CreateMesh(sky.Mesh, false, 0, "", null)
        if (::CEntity.IsNull(mesh))
            return
        ::CEntity.ParentSkyboxToCamera(mesh, !("Flat" in sky) || sky.Flat == true)
        Sky = mesh
        Keep(mesh)
    }

    // Colours the sky box (white: as its texture).
    TintSky = function(r, g, b)
    {
        if (Sky != null && !::CEntity.IsNull(Sky))
            ::CEntity.SetColoring(Sky, r, g, b, 1.0)
    }

    Array = function(level, key)
    {
        return (key in level && typeof level[key] == "array") ? level[key] : []
    }
}

function MakeLevelEntities(level)
{
    local e = q_LevelEntities
    e.Made = []
    e.Sky = null
    if ("Sky" in level)
        e.MakeSky(level.Sky)
    e.MakeProps(e.Array(level, "Props"))
    e.MakeFogVolumes(e.Array(level, "FogVolumes"))
    e.MakeOccluders(e.Array(level, "Occluders"))
    e.MakeRainBoxes(e.Array(level, "RainBoxes"))
    e.MakeEmitters(e.Array(level, "ParticleEmitters"))
    if ("StartCamera" in level)
        e.PlaceCamera(level.StartCamera)
    e.MakeLights(e.Array(level, "Lights"))
    e.MakeProbes(e.Array(level, "EnvMaps"))
    e.MakeLightnings(e.Array(level, "Lightnings"))
    e.MakeFlares(e.Array(level, "Flares"))
    e.MakePanels(e.Array(level, "Panels"))
    return e.Made
}
