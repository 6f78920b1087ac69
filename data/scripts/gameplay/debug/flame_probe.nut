// "sqrun flame_probe [end]": the program's flamethrower on the sample level.
//
// The first run makes a skinned mesh of the level's first machine rig and an
// empty particle emitter, starts the flamethrower on them (a chain of four
// points, 1.5 long) and prints the chain's size and first point. The world
// tick pulls the chain from then on; "sqrun flame_probe end" prints the
// chain's size again, shuts the flamethrower down and gives back the mesh and
// the emitter. Each answer is printed as "flame_probe: what value".

local function Say(what, value)
{
    print("flame_probe: " + what + " " + value + "\n")
}

local function Point(v)
{
    return format("%.2f %.2f %.2f", v.X, v.Y, v.Z)
}

local params = ::q_Common.Params
if (params.len() > 0 && params[0] == "end")
{
    if (!("q_FlameProbe" in getroottable()) || ::q_FlameProbe.Mesh == null)
    {
        Say("nothing to end", "")
        return
    }
    Say("size after frames", ::CFlamethrower.GetSize())
    ::CFlamethrower.Shutdown()
    ::CEntitySkinnedMesh.Delete(::q_FlameProbe.Mesh)
    ::CEntity.Delete(::q_FlameProbe.Emitter)
    ::q_FlameProbe.Mesh = null
    ::q_FlameProbe.Emitter = null
    Say("ended", "yes")
    return
}

::q_FlameProbe <- { Mesh = null, Emitter = null }

local description = ::q_Level.Description
local machines = description != null && ("Machines" in description) ? description.Machines : []
if (machines.len() == 0 || !("Rig" in machines[0]))
{
    Say("no machine rig in", ::q_Level.Name)
    return
}
local mesh = ::CEntitySkinnedMesh.CreateMesh(machines[0].Rig, "", "", "")
if (::CEntitySkinnedMesh.IsNull(mesh))
{
    Say("no mesh of", machines[0].Rig)
    return
}
::q_FlameProbe.Mesh = mesh
::q_FlameProbe.Emitter = ::CEntityParticleEmitter.CreateEmptyEmitter(0)
::CFlamethrower.Initialize(mesh, ::q_FlameProbe.Emitter, 4, 1.5, 0.5, 1.0)
Say("size", ::CFlamethrower.GetSize())
Say("last point", Point(::CFlamethrower.GetPositionGlobal(3)))
