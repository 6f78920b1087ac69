// "sqrun phantom_probe": a collision phantom made from a skinned mesh's
// attachment in the running program. Takes the level's first ragdoll mesh,
// asks for phantoms of a shape it lacks and at an attachment it lacks (none
// is made), makes a phantom of its "head" shape at its "hat" attachment (the
// mesh itself ignored), asks it for contacts there and removes it: the
// shutdown report counts the phantoms made. Also asks the level's Animatix
// panels what they answer. Prints each answer.

local function Say(what, value)
{
    print("phantom_probe: " + what + " " + value + "\n")
}

local mesh = null
if ("q_LevelRagdolls" in getroottable() && q_LevelRagdolls.Ids.len() > 0)
    mesh = ::CEntitySkinnedMesh.GetById(q_LevelRagdolls.Ids[0])
Say("ragdoll mesh", mesh != null && !::CEntitySkinnedMesh.IsNull(mesh))
if (mesh != null && !::CEntitySkinnedMesh.IsNull(mesh))
{
    // The refusals first (a shape the mesh lacks, an attachment it lacks):
    // they make no phantom, so the report counts the one below alone.
    ::CCollisionPhantom.Phantom_CreateFromAttachment(mesh, "tail", "hat", mesh.GetId(), -1)
    ::CCollisionPhantom.Phantom_CreateFromAttachment(mesh, "head", "cap", mesh.GetId(), -1)
    local phantom = ::CCollisionPhantom.Phantom_CreateFromAttachment(mesh, "head", "hat", mesh.GetId(), -1)
    Say("contacts at the hat", ::CCollisionPhantom.Phantom_UpdateAndCheckCollision(phantom, mesh, "hat", 4))
    ::CCollisionPhantom.Phantom_Remove(phantom)
}

local panels = 0
for (local id = 1; id < 4096; id++)
{
    local panel = ::CEntityAnimatix.GetById(id)
    if (::CEntityAnimatix.IsNull(panel))
        continue
    panels++
    local p = panel.GetPosition()
    Say("panel at", p.X + " " + p.Y + " " + p.Z)
    Say("panel start", panel.Start())
    Say("panel stop", panel.Stop())
}
Say("panels", panels)
