// "sqrun nav_probe": the navigation queries of QPhysic on the running
// level. Takes the level's probe points (the description's
// "NavigationProbe", on both sides of the landing's wall): the line test
// straight through the wall and, for an agent of radius 0.5, along a way
// around it (x = 8, past the wall's east end); the safe position searched
// from inside the wall (halfway between the points); the point tests at
// both ends, the one at the far end with the creatures too; a meta
// connection across the wall, made and removed again; the agent queries
// for an NPC it makes at the start point and deletes again. Prints each
// answer.

local function Say(what, value)
{
    print("nav_probe: " + what + " " + value + "\n")
}
local function Point(v)
{
    return "(" + format("%.2f", v.X) + ", " + format("%.2f", v.Y) + ", " + format("%.2f", v.Z) + ")"
}

local description = ("q_Level" in getroottable()) ? ::q_Level.Description : null
if (description == null || !("NavigationProbe" in description))
{
    Say("level", "none")
    return
}
local from = description.NavigationProbe.From
local to = description.NavigationProbe.To
local x1 = from[0].tofloat(), y1 = from[1].tofloat(), z1 = from[2].tofloat()
local x2 = to[0].tofloat(), y2 = to[1].tofloat(), z2 = to[2].tofloat()
local radius = 0.5
// ELinetestFlags' NO_GEOMETRY and CREATURES (the build compiles this file
// without the engine's constant table).
local NO_GEOMETRY = 0x20000
local CREATURES = 0x10000

Say("through the wall", ::QPhysic.TestLine(x1, y1, z1, x2, y2, z2, radius, 0, -1))
// Around the wall's east end: out to x = 8, across, and back in.
local around = ::QPhysic.TestLine(x1, y1, z1, 8.0, y1, z1, radius, 0, -1) &&
               ::QPhysic.TestLine(8.0, y1, z1, 8.0, y2, z2, radius, 0, -1) &&
               ::QPhysic.TestLine(8.0, y2, z2, x2, y2, z2, radius, 0, -1)
Say("around the wall", around)
Say("without geometry", ::QPhysic.TestLine(x1, y1, z1, x2, y2, z2, radius, NO_GEOMETRY, -1))

local inside = ::QPhysic.GetSafePosition((x1 + x2) * 0.5, (y1 + y2) * 0.5, z1, radius)
Say("safe position from inside the wall", ::QPhysic.GetSafePositionFailed(inside) ? "none" : Point(inside))
if (!::QPhysic.GetSafePositionFailed(inside))
    Say("safe position tests clear", ::QPhysic.TestLocation(inside.X, inside.Y, inside.Z, radius, 0, -1))
Say("start location", ::QPhysic.TestLocation(x1, y1, z1, radius, 0, -1))
Say("goal location with creatures", ::QPhysic.TestLocation(x2, y2, z2, radius, CREATURES, -1))
Say("far off the level", ::QPhysic.TestLocation(1000.0, 1000.0, 0.0, radius, 0, -1))

// A meta connection across the wall for the level's one node set (sizes
// bit 0), and none for no node set; the made one goes again.
Say("meta connection with no node set", ::QPhysic.SpawnMetaConnection(x1, y1, z1, x2, y2, z2, 0, 0, 0, 1.0, 0))
local meta = ::QPhysic.SpawnMetaConnection(x1, y1, z1, x2, y2, z2, 0, 0, 1, 1.0, 0)
Say("meta connection made", meta != -1)
::QPhysic.DestroyMetaConnection(meta)

// The agent queries for an NPC the probe makes for itself at the start
// point (an agent id no level object uses), dropped again at the end:
// without an agent the queries give their failure results.
local CREATURE_CODE = 5
local probeId = 0x7FFF0001
Say("null agent on the navigation graph", ::QPhysic.IsOnNavgraph(::CAgent.Null()))
local npc = ::CAgent.Create(probeId, CREATURE_CODE)
if (::CAgent.IsNull(npc))
{
    Say("probe agent", "none")
    return
}
npc.SetRadius(radius)
::CAgent.Add2World(npc, x1, y1, z1)
Say("probe agent by id", !::CAgent.IsNull(::CAgent.GetById(probeId)))
local closest = ::QPhysic.GetClosestAccessiblePosition(npc, x2, y2, z2, 5.0)
Say("closest accessible position", ::QPhysic.GetSafePositionFailed(closest) ? "none" : Point(closest))
Say("on the navigation graph", ::QPhysic.IsOnNavgraph(npc))
Say("probe agent safe at the start", ::CAgent.IsLocationSafe(npc, x1, y1, z1))
::CAgent.Delete(npc)
Say("probe agent after delete", ::CAgent.IsNull(npc) ? "null" : "live")
