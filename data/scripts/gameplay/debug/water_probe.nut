// "sqrun water_probe": a custom water particle where the player stands,
// answered through GetById by an object of the probe's own that never
// reports itself active, so each wave crest passing the particle wakes it
// again. Prints where the particle went and each activation
// ("water_probe: activated N").

const kWaterProbeId = 990001
::q_WaterProbe <- {
    Activations = 0
    IsActive = function() { return false }
    Activate = function()
    {
        Activations++
        print("water_probe: activated " + Activations + "\n")
    }
}
local before = ::GetById
::GetById <- function(id) : (before)
{
    return id == kWaterProbeId ? ::q_WaterProbe : before(id)
}
if (!("q_LevelPlayer" in getroottable()) || ::q_LevelPlayer.Agent == null)
{
    print("water_probe: no player to stand the particle by\n")
    return
}
local p = ::q_LevelPlayer.Agent.GetPosition()
::QAreaLoader.AddWaterCustomParticle(kWaterProbeId, ::CPPVec(p.X, p.Y, 0.0))
print("water_probe: custom particle at " + p.X + ", " + p.Y + "\n")
