// The level's rain from its description, once the level stands:
//
// "Rain" = { Box = [min x, max x, min y, max y, min z, max z], Drops
//   (optional, 256), FallSpeed (optional, 12 m/s), Height (optional, the
//   rain height: 20 m), Texture (optional: the drops' picture, white, the
//   drop in alpha, tinted by their colour; without one they draw in the
//   renderer's default black) }: the rain map over the box, switched on and loaded
//   from the level's ".rainmap" (made for that box and the map's default
//   angles: a file for another box is refused), and its drops: a rain-map
//   emitter over the box's middle, the rain height above the box's floor,
//   whose drops fall along the rain where the map lets them (onto what
//   covers the box's floor), drawn as motion-stretched sprites.
//
// After the load it asks once whether the camera stands in the rain
// (q_LevelRain.RainingAtCamera). The emitter goes with the level; the
// world's area unloading clears the map. A bad description is printed and
// makes no rain.

if (!("q_LevelRain" in getroottable()))
{
q_LevelRain <- {
    Id = 0
    RainingAtCamera = false

    Release = function()
    {
        if (Id != 0)
            ::CEntity.DeleteById(Id)
        Id = 0
    }

    Make = function(description)
    {
        local box = ("Box" in description) ? description.Box : null
        if (typeof box != "array" || box.len() != 6)
        {
            print("level rain: it needs a Box of six numbers\n")
            return
        }
        foreach (value in box)
            if (typeof value != "float" && typeof value != "integer")
            {
                print("level rain: it needs a Box of six numbers\n")
                return
            }
        local drops = ("Drops" in description) ? description.Drops.tointeger() : 256
        local fallSpeed = ("FallSpeed" in description) ? description.FallSpeed.tofloat() : 12.0
        local height = ("Height" in description) ? description.Height.tofloat() : 20.0
        ::QAreaLoader.SetRainMapUsed(true)
        ::QAreaLoader.SetRainEnabled(true)
        ::QAreaLoader.SetRainHeight(height)
        ::QAreaLoader.SetRainBoxMinMax(box[0].tofloat(), box[1].tofloat(), box[2].tofloat(), box[3].tofloat(),
                                       box[4].tofloat(), box[5].tofloat())
        ::QAreaLoader.RainMapLoad()

        // The drops start anywhere within half the box's narrower side of
        // its middle and die at their fall limit; about the whole buffer is
        // falling at once (drops live up to the rain height over the fall
        // speed).
        local radius = 0.5 * (box[1] - box[0] < box[3] - box[2] ? box[1] - box[0] : box[3] - box[2])
        local emitter = ::CEntityParticleEmitter.CreateEmptyEmitter(0)
        emitter.SetSpawnType(3)
        emitter.SetSpawnBoxSize(0.0, radius, 0.0, 0.0, 0.0, 0.0)
        emitter.SetParticlesMax(drops)
        emitter.SetEmitterTime(1.0)
        emitter.SetEmitterAlwaysSimulate(true)
        emitter.SetSpeedMultiplier(fallSpeed)
        emitter.SetSpeedRandomness(0.0)
        emitter.SetSizeMultiplier(0.015)
        emitter.SetSizeRandomness(0.0)
        if ("Texture" in description)
            emitter.SetTextureDiffuse(description.Texture)
        emitter.SetColorBase(0x60C8D8E8)
        emitter.SetColorRGBARandomness(0)
        emitter.SetLuminanceRandomness(0.0)
        // Motion-stretched, fogged, fading out between 200 and 250 metres.
        emitter.SetAlignParticle(2)
        emitter.SetMotionDeformScale(1.0, 8.0)
        emitter.SetMotionDeformVelocity(1.0, 100.0)
        emitter.SetUseFog(true)
        emitter.SetMaxDistance(200.0, 250.0)
        emitter.SetSpawnMultiplierInternal(drops * fallSpeed / (height > 1.0 ? height : 1.0))
        emitter.Create()
        emitter.SetPosition(0.5 * (box[0] + box[1]), 0.5 * (box[2] + box[3]), box[4] + height)
        Id = emitter.GetId()
        RainingAtCamera = ::QSystem.IsRaining()
    }
}

q_Level.OnRelease.append(function() { ::q_LevelRain.Release() })
}

function MakeLevelRain(level)
{
    q_LevelRain.Release()
    if ("Rain" in level && typeof level.Rain == "table")
        q_LevelRain.Make(level.Rain)
}
