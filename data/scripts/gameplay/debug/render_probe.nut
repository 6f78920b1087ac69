// "sqrun render_probe": the rendering, debugging and input natives in the
// running program. Draws a sphere, a box and a 3D text at the level's
// spawn point (below), darkens fade slot 1 for one frame, projects the
// spawn point to the screen, reads r_fov through CVar, the forward button
// (button 4 of "+move_forward"), whether the lighting devices run, runs
// console lines, lists the lamp flare's textures, steers a material-parameter
// updater on a skinned mesh and starts a 2D animation that does not exist;
// prints each answer.

local function Say(what, value)
{
    print("render_probe: " + what + " " + value + "\n")
}

// The spawn point: 5 m ahead of the camera (the player's eyes in the sample
// level). The camera looks down its -z axis; the engine turns a vector by
// the conjugate of the usual quaternion turn, so its forward is
// -(2(xz - wy), 2(yz + wx), 1 - 2(x^2 + y^2)).
local x = 0.0
local y = 0.0
local z = 0.0
local forward = [0.0, 0.0, -1.0]
local eye = [0.0, 0.0, 0.0]
local camera = ::CEntity.GetCamera()
if (!::CEntity.IsNull(camera))
{
    local p = camera.GetWorldPosition()
    local q = camera.GetWorldOrientation()
    forward = [-2.0 * (q.X * q.Z - q.W * q.Y), -2.0 * (q.Y * q.Z + q.W * q.X), -(1.0 - 2.0 * (q.X * q.X + q.Y * q.Y))]
    eye = [p.X, p.Y, p.Z]
    x = p.X + 5.0 * forward[0]
    y = p.Y + 5.0 * forward[1]
    z = p.Z + 5.0 * forward[2]
}

::Debug.DrawSphere(x, y, z, 0.5, 0xFFFF0000)
::Debug.DrawBox(0xFF00FF00, x, y, z, 1.0, 0.0, 0.0, 0.0, 0.25, 0.25, 0.25)
::Debug.PrintText3D("spawn", x, y, z, 0xFFFFFFFF)
::QRender.FadeToBlack(1, 0.5)
Say("viewport", ::QRender.GetViewportWidth() + "x" + ::QRender.GetViewportHeight())

// In front: it projects onto the screen and lies ahead along the view.
local screen = ::Debug.ProjectPointToScreen(x, y, z)
local ahead = (x - eye[0]) * forward[0] + (y - eye[1]) * forward[1] + (z - eye[2]) * forward[2]
Say("spawn on screen", ahead > 0.0 && screen.Z >= 0.0 && screen.Z <= 1.0 ? "in front" : "behind")
Say("spawn", x + ", " + y + ", " + z)

// A variable's value, or the error its (null) instance raises.
local function Read(name)
{
    try
        return ::CVar.GetVar(name).GetInt()
    catch (error)
        return "error " + error
}
Say("r_fov", Read("r_fov"))
Say("missing variable", Read("no_such_variable"))
// The action commands run while a player is active (the sample level's
// player is): "+move_forward" before the probe holds the forward button;
// the script's own setting holds too.
Say("forward button", ::QInput.GetButtonState(4))
::QInput.SetButtonState(5, true)
Say("button 5 after setting", ::QInput.GetButtonState(5))
Say("button 99", ::QInput.GetButtonState(99))
local flareTextures = []
::CEntityFlare.GetLensFlareTextureArray("lamp", flareTextures)
::CEntityFlare.GetLensFlareTextureArray("no_such_flare", flareTextures)
Say("lamp flare textures", flareTextures.len() + " " + (flareTextures.len() > 0 ? flareTextures[0] : "-"))
// A material-parameter updater on the level's first skinned mesh: made,
// steered by name and dropped; none is made without a mesh.
local mesh = null
for (local id = 1; id < 4096 && mesh == null; id++)
{
    local candidate = ::CEntitySkinnedMesh.GetById(id)
    if (!::CEntitySkinnedMesh.IsNull(candidate))
        mesh = candidate
}
if (mesh != null)
{
    local updater = ::CEntitySkinnedMesh.MaterialParamUpdaterCreateLinear(mesh, 0, false, true, 0.5)
    Say("material updater", (updater != 0xFFFFFFFF) + " " +
        ::CEntitySkinnedMesh.MaterialParamUpdaterSetParamFloat(updater, "Target", 1.0) + " " +
        ::CEntitySkinnedMesh.MaterialParamUpdaterSetParamFloat(updater, "NoSuchParameter", 1.0))
    ::CEntitySkinnedMesh.MaterialParamUpdaterDrop(updater)
    Say("material updater dropped", ::CEntitySkinnedMesh.MaterialParamUpdaterSetParamFloat(updater, "Target", 1.0))
}
Say("material updater without a mesh",
    ::CEntitySkinnedMesh.MaterialParamUpdaterCreateSimple(::CEntitySkinnedMesh.Null(), 0, false, true))
Say("lighting", ::QAlienFx.IsEnabled())
Say("console", ::Console.Execute("d_enable_alienfx 0") + " " + Read("d_enable_alienfx"))
Say("unknown command", ::Console.Execute("no_such_command"))
Say("type path", ::Debug.MatchTypeInfoPath("a.b.c", "a.*.c"))
local play = ::CAnimatix.Start("no_such_animation", 0.0, false)
Say("animatix play", play + " " + ::CAnimatix.SetAlpha(play, 0.5) + " " +
    ::CAnimatixObject.IsNull(::CAnimatixObject.GetById(play)))
