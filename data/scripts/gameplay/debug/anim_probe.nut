// "sqrun anim_probe": the blend-tree node and skeleton rows in the running
// program. Finds the level's creature (the skinned mesh whose skeleton
// plays a tree), reads its tree's root and the leaf it plays (animation
// name, position, length of the file), then builds a small tree of its own
// on that skeleton beside the creature's (never made its root, so the
// creature's controller keeps playing), checks what the nodes refuse, and
// makes it the root of a skinned mesh without a tree when the level has
// one. Prints each answer.

local function Say(what, value)
{
    print("anim_probe: " + what + " " + value + "\n")
}

// The level's skinned meshes: the first whose tree has a child is the
// creature's; the first without one is free for a tree of our own. The
// level's machines (their agents' trees) are neither.
local machines = {}
if ("q_LevelMachines" in getroottable())
    foreach (id in ::q_LevelMachines.Ids)
        machines[id] <- true
local creature = null
local free = null
local meshes = 0
for (local id = 1; id < 4096; id++)
{
    local mesh = ::CEntitySkinnedMesh.GetById(id)
    if (::CEntitySkinnedMesh.IsNull(mesh))
        continue
    // The level's animated kinds (props on agents of their own), the
    // player's first-person rig, the weapon it holds and the flyer's body are
    // not it.
    if ("q_LevelAnimatedKinds" in getroottable() && ::q_LevelAnimatedKinds.IsKindMesh(id))
        continue
    if ("q_LevelPlayerBody" in getroottable() && ::q_LevelPlayerBody.Mesh != null &&
        ::q_LevelPlayerBody.Mesh.GetId() == id)
        continue
    if ("q_LevelFlyer" in getroottable() && ::q_LevelFlyer.Mesh != null && ::q_LevelFlyer.Mesh.GetId() == id)
        continue
    if ("q_LevelPlayerWeapon" in getroottable() && ::q_LevelPlayerWeapon.Mesh != null &&
        ::q_LevelPlayerWeapon.Mesh.GetId() == id)
        continue
    meshes++
    if (id in machines)
        continue
    local skeleton = mesh.GetSkeleton()
    if (::CAnimAnimatedSkeleton.IsNull(skeleton))
        continue
    local root = skeleton.GetBlendTreeRoot()
    if (::CAnimNode.IsNull(root))
        continue
    if (!::CAnimNode.IsNull(root.GetChildren(0)))
    {
        if (creature == null)
            creature = skeleton
    }
    else if (free == null)
        free = skeleton
}
Say("skinned meshes", meshes)
if (creature == null)
{
    Say("creature", "none")
    return
}

// The creature's tree: its root, the node below it, the leaf it plays.
local root = creature.GetBlendTreeRoot()
Say("root", root.GetDescription() + ", children " + root.GetChildrenCount())
local top = root.GetChildren(0)
Say("top node", top.GetDescription())
local leaf = top.AsAnimationNode()
if (::CAnimNodeAnimation.IsNull(leaf))
{
    Say("leaf", "none")
    return
}
local name = leaf.GetAnimationName()
Say("leaf animation", name)
Say("leaf position", ::CAnimNode.GetPosition(leaf) >= 0.0 ? "valid" : "negative")
Say("leaf length matches file", leaf.GetAnimationLength() == ::CAnimNode.GetAnimationLengthStatic(name))
Say("missing file length", ::CAnimNode.GetAnimationLengthStatic("\\no\\such\\clip"))

// A tree of our own beside the creature's: a select over two leaves of the
// same clip, a blend and an override over them.
local select = ::CAnimNode.CreateAnimNodeSelect(creature)
local a = ::CAnimNode.CreateAnimNodeAnimation(creature, name, true)
local b = ::CAnimNode.CreateAnimNodeAnimation(creature, name, false)
local blend = ::CAnimNode.CreateAnimNodeBlend(creature)
Say("select children", select.AddChild(a) + " " + select.AddChild(b) + " " + select.AddChild(null))
blend.AddChild(select)
blend.AddChild(blend)
select.AddChild(blend)
Say("loops refused", blend.GetChildrenCount() + " " + select.GetChildrenCount())
local over = ::CAnimNode.CreateAnimNodeOverride(creature, blend, a)
over.SetBalance(0.5, 0.0)
Say("override", over.GetChildrenCount() + " inputs, balance " + over.GetBalance())
a.SetMasterWeight(3)
Say("master weight index", a.GetMasterWeightIndex() + " " + b.GetMasterWeightIndex())
Say("leaf names", a.GetAnimationName() == name)
// The number naming an animation: the creature's leaf and both of ours
// play one clip; a node of a file that is not there plays none (0).
local missing = ::CAnimNode.CreateAnimNodeAnimation(creature, "\\no\\such\\clip", true)
Say("animation number", (leaf.GetAnimation() != 0 ? "set" : "0") + ", same for the clip's nodes " +
    (a.GetAnimation() == leaf.GetAnimation() && b.GetAnimation() == leaf.GetAnimation()) +
    ", without animation " + missing.GetAnimation())
::CAnimNodeAnimation.SetupEvents(a, 0, 0, "anim_probe", { Events = [] }, null)
Say("no node made without a skeleton", ::CAnimNode.IsNull(::CAnimNode.CreateAnimNodeBlend(::CAnimAnimatedSkeleton.Null())))
Say("creature tree kept", creature.GetBlendTreeRoot().GetChildren(0).GetDescription() == top.GetDescription() ? "yes" : "changed")

// A mesh without a tree gets a small one (its own rig's clips may not fit
// the creature's: such a leaf plays nothing).
if (free != null)
{
    local own = ::CAnimNode.CreateAnimNodeSelect(free)
    own.AddChild(::CAnimNode.CreateAnimNodeAnimation(free, name, true))
    free.SetBlendTreeRoot(own)
    Say("free mesh tree", free.GetBlendTreeRoot().GetChildren(0).GetChildrenCount())
}
else
    Say("free mesh tree", "none")
