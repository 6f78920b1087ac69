// "sqrun anim_path_probe": path movers on the running level. Makes a static
// agent of its own at the level's probe point (the description's
// "NavigationProbe" From) and two path movers whose owners are template
// objects as the level's scripts make them (qm_Template, FireEvent,
// Deactivate; the controlled agent's object answered by GetById):
//
// - a path of 0.1 s over three vertices from the agent's place, 2 m east
//   then 2 m north, that moves the agent: the owner prints "OnPathStarted"
//   when it starts and, on "OnPathCompleted", where the agent and its
//   template stand; its Deactivate deactivates the path, which tags the
//   agent's object with the path's receiver id; then the path is deleted;
// - a looping path of 0.04 s whose owner counts its starts and deletes the
//   path from inside the frame's update at the third, after which its
//   handle names nothing.
//
// The world's tick moves both; the lines come as the frames run. The agent
// stays until the level ends.

local function Say(what, value)
{
    print("anim_path_probe: " + what + " " + value + "\n")
}

local function Point(v)
{
    return "(" + format("%.2f", v.X) + ", " + format("%.2f", v.Y) + ", " + format("%.2f", v.Z) + ")"
}

// A script object as the level's scripts make them: its template's place,
// and private values the engine reads and writes.
local function MakeObject(id, x, y, z)
{
    local object = {
        qm_ID = id
        qm_Template = { Position = { X = x, Y = y, Z = z }, Orientation = { X = 0.0, Y = 0.0, Z = 0.0, W = 1.0 },
                        Private = {} }
        SetPrivateVal = function(name, value) { qm_Template.Private[name] <- value }
        GetPrivateVal = function(name) { return (name in qm_Template.Private) ? qm_Template.Private[name] : null }
        GetObjectFullName = function() { return "anim_path_probe." + qm_ID }
    }
    return object
}

// The probe's objects answer GetById first (installed once).
if (!("q_AnimPathProbe" in getroottable()))
{
    ::q_AnimPathProbe <- { Objects = {} }
    local before = ::GetById
    ::GetById <- function(id) : (before)
    {
        if (id in ::q_AnimPathProbe.Objects)
            return ::q_AnimPathProbe.Objects[id]
        return before(id)
    }
}

local description = ("q_Level" in getroottable()) ? ::q_Level.Description : null
if (description == null || !("NavigationProbe" in description))
{
    Say("level", "none")
    return
}
local from = description.NavigationProbe.From
local x = from[0].tofloat(), y = from[1].tofloat(), z = from[2].tofloat()

// EAgentBehaviorType's STATIC (the build compiles this file without the
// engine's constant table); ids no level object uses.
local STATIC_CODE = 16
local agentId = 0x7FFF0201, moverId = 0x7FFF0202, looperId = 0x7FFF0203
local agent = ::CAgent.Create(agentId, STATIC_CODE)
if (::CAgent.IsNull(agent))
{
    Say("probe agent", "none")
    return
}
::CAgent.Add2World(agent, x, y, z)
local moved = MakeObject(agentId, x, y, z)
::q_AnimPathProbe.Objects[agentId] <- moved

local function Vertex(dx, dy) : (x, y, z)
{
    return { Position = { X = x + dx, Y = y + dy, Z = z }, Orientation = { X = 0.0, Y = 0.0, Z = 0.0, W = 1.0 } }
}

// The mover: its owner reports the path's events and deactivates it.
local mover = MakeObject(moverId, x, y, z)
mover.Handle <- -1
mover.FireEvent <- function(name) : (Say, Point, agentId, moved)
{
    Say("mover", name)
    if (name != "OnPathCompleted")
        return
    local out = { X = 0.0, Y = 0.0, Z = 0.0 }
    ::CAgent.GetPositionFast(agentId, out)
    Say("agent after the path", Point(out))
    Say("agent's template after the path", Point(moved.qm_Template.Position))
}
mover.Deactivate <- function() : (Say, moved)
{
    ::CAnimPathManager.Deactivate(Handle)
    Say("agent tagged by the path", moved.GetPrivateVal("_animPathControlledRecently"))
    ::CAnimPathManager.Delete(Handle)
    Say("mover deleted, its time now", ::CAnimPathManager.GetTime(Handle))
}
mover.Handle = ::CAnimPathManager.CreateFromTemplate(mover, moverId, {
    Duration = 0.1, EnablePathStartEvents = true, Verts = [Vertex(0.0, 0.0), Vertex(2.0, 0.0), Vertex(2.0, 2.0)] })
Say("mover's last vertex", Point(::CAnimPathManager.GetLastVertPosition(mover.Handle)))
::CAnimPathManager.AddControlledObject(mover.Handle, agentId, 0, ::CPhysicsSystemController.Null(), null)
::CAnimPathManager.Activate(mover.Handle)

// The looper: a closed loop that its owner deletes at its third start,
// from inside the update that wrapped it.
local looper = MakeObject(looperId, x, y, z)
looper.Handle <- -1
looper.Starts <- 0
looper.FireEvent <- function(name) : (Say)
{
    if (name != "OnPathStarted")
        return
    Starts += 1
    if (Starts < 3)
        return
    ::CAnimPathManager.Delete(Handle)
    Say("looper started", Starts + " times, deleted during the update; its time now " +
        ::CAnimPathManager.GetTime(Handle))
}
looper.Deactivate <- function() { ::CAnimPathManager.Deactivate(Handle) }
looper.Handle = ::CAnimPathManager.CreateFromTemplate(looper, looperId, {
    Duration = 0.04, Loop = true, RestartOnLoop = true, EnablePathStartEvents = true,
    Verts = [Vertex(0.0, 0.0), Vertex(0.0, -1.0)] })
::CAnimPathManager.Activate(looper.Handle)
