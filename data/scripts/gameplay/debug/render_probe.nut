// "sqrun render_probe": the rendering, debugging and input natives in the
// running program. Draws a sphere, a box and a 3D text at the level's
// spawn point (the start camera's position of the level loaded last; the
// origin without one), darkens fade slot 1 for one frame, projects a point
// in front of the spawn point, reads r_fov through CVar, the forward
// button (button 4, held by "+move_forward"), whether the lighting devices
// run, and runs console lines; prints each answer.

local function Say(what, value)
{
    print("render_probe: " + what + " " + value + "\n")
}

local spawn = [0.0, 0.0, 0.0]
local description = ("q_Level" in getroottable()) ? ::q_Level.Description : null
if (description != null && "StartCamera" in description && "Position" in description.StartCamera)
    spawn = description.StartCamera.Position
local x = spawn[0].tofloat()
local y = spawn[1].tofloat()
local z = spawn[2].tofloat()

::Debug.DrawSphere(x, y, z, 0.5, 0xFFFF0000)
::Debug.DrawBox(0xFF00FF00, x, y, z, 1.0, 0.0, 0.0, 0.0, 0.25, 0.25, 0.25)
::Debug.PrintText3D("spawn", x, y, z, 0xFFFFFFFF)
::QRender.FadeToBlack(1, 0.5)
Say("viewport", ::QRender.GetViewportWidth() + "x" + ::QRender.GetViewportHeight())

local screen = ::Debug.ProjectPointToScreen(x, y, z)
Say("spawn on screen", screen.Z >= 0.0 ? "in front" : "behind")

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
Say("forward button", ::QInput.GetButtonState(4))
Say("button 99", ::QInput.GetButtonState(99))
Say("lighting", ::QAlienFx.IsEnabled())
Say("console", ::Console.Execute("d_enable_alienfx 0") + " " + Read("d_enable_alienfx"))
Say("unknown command", ::Console.Execute("no_such_command"))
Say("type path", ::Debug.MatchTypeInfoPath("a.b.c", "a.*.c"))
