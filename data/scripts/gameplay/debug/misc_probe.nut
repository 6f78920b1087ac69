// "sqrun misc_probe [end]": the physics system information, the collision
// report settings, the editor meshes, textures by file name and the bone map
// objects in the running program, on the sample level.
//
// The first run reads the level's breakable system through a controller of
// its own (never placed in the world) and prints its parts, makes an editor
// mesh of it, takes a texture by its file name, makes a bone map object on
// the level's ragdoll, and makes a small blocker and sets its collision
// reports (kept by the debug collision display while d_physics_collisions
// is on). "sqrun misc_probe end" sets them again (now on the body) and
// gives back what the first run made but the texture. Each answer is printed as
// "misc_probe: what value".

local function Say(what, value)
{
    print("misc_probe: " + what + " " + value + "\n")
}

local function Joined(list)
{
    local text = ""
    foreach (i, item in list)
        text += (i > 0 ? "," : "") + item
    return text
}

// One part's table: its state and type (or "-"), its children by name.
local function DescribePart(name, part) : (Joined)
{
    local children = []
    if ("Children" in part)
        foreach (child, info in part.Children)
            children.append(child)
    children.sort()
    return name + " " + ("State" in part ? part.State : "-") + "/" + ("Type" in part ? part.Type : "-") +
           " animated " + part.Animated + " children [" + Joined(children) + "]"
}

local params = ::q_Common.Params
if (params.len() > 0 && params[0] == "end")
{
    local blocker = ::q_MiscProbe.Blocker
    Say("blocker collision info set", ::CPhysicsSystemController.SetCollisionInfo(blocker, 1, 0.25, 1.0))
    Say("editor mesh collision info set", ::CPhysicsSystemController.SetCollisionInfo(::q_MiscProbe.EditorMesh, 1,
                                                                                      0.25, 1.0))
    ::CEntity.Delete(blocker)
    ::CEntity.Delete(::q_MiscProbe.EditorMesh)
    ::q_MiscProbe.BoneObject.Unregister()
    ::q_MiscProbe.Blocker = null
    ::q_MiscProbe.EditorMesh = null
    ::q_MiscProbe.BoneObject = null
    Say("ended", "yes")
    return
}

::q_MiscProbe <- { Blocker = null, EditorMesh = null, Texture = null, BoneObject = null }

local description = ::q_Level.Description
local breakable = description != null && ("Breakable" in description) ? description.Breakable : null
if (breakable == null)
{
    Say("no breakable in", ::q_Level.Name)
    return
}

// The breakable's system, its parts not made into entities.
local controller = ::CPhysicsSystemController(9001)
controller.InitializePhysicSystem(breakable.Asset, breakable.Mesh, ::CPPVec(0.0, 0.0, 0.0), ::CPPQuat(), 16, 32, 1.0,
                                  2, 0, "", false, false)
local info = controller.GetSystemInfo()
local names = []
foreach (name, part in info)
    names.append(name)
names.sort()
Say("system parts", names.len())
foreach (name in names)
    Say("system part", DescribePart(name, info[name]))
controller = null

// The breakable's mesh showing only its bodies' sub-meshes, without a body.
::q_MiscProbe.EditorMesh = ::CEntity.CreateEditorMesh(breakable.Mesh, breakable.Asset, false, 0, "", null)
Say("editor mesh made", !::CEntity.IsNull(::q_MiscProbe.EditorMesh))

// A texture by its file name: the folder does not count. Its handle is held
// to the end of the run, so the renderer lists the file.
::q_MiscProbe.Texture = ::CTextureRes.CreateTexture("any/folder\\black")
Say("texture by file name null", ::CTextureRes.IsTextureNull(::q_MiscProbe.Texture))

// A map object for bone 1 of the level's first skinned mesh with a ragdoll.
for (local id = 1; id < 4096 && ::q_MiscProbe.BoneObject == null; id++)
{
    local mesh = ::CEntitySkinnedMesh.GetById(id)
    if (!::CEntitySkinnedMesh.IsNull(mesh) && ::CEntitySkinnedMesh.GetRagdollNumBones(mesh) > 1)
    {
        ::q_MiscProbe.BoneObject = ::CSkinnedBoneMapObject(mesh, 1)
        ::q_MiscProbe.BoneObject.Register()
    }
}
if (::q_MiscProbe.BoneObject != null)
    Say("bone map object bone", ::q_MiscProbe.BoneObject.GetBoneId())

// A small fixed box (run "end" before the level steps: it stands at the
// origin), and its collision reports; a dummy has no body to report.
::q_MiscProbe.Blocker = ::CEntity.CreateBlocker(0.2, 0.2, 0.2, 1, 0)
Say("blocker collision info set", ::CPhysicsSystemController.SetCollisionInfo(::q_MiscProbe.Blocker, 4, 0.5, 2.0))
local dummy = ::CEntity.CreateDummy()
Say("dummy collision info set", ::CPhysicsSystemController.SetCollisionInfo(dummy, 4, 0.5, 2.0))
::CEntity.Delete(dummy)
