// "sqrun agent_probe": CAgent's views, voice and sight rows and the agent
// rows of the physics classes on the running level. Takes the level's
// probe points (the description's "NavigationProbe", on both sides of the
// landing's wall) and makes three static agents of its own: one at the
// start, one past the wall, one in plain sight east of the start. Prints
// at once:
//
// - the start agent's live position view as it reads, after the agent is
//   moved by id, and where a write through the view moved the agent; its
//   orientation view's W;
// - a voice line in the sound set "probe" (its event name, whether it
//   plays) and a line no bank has (0);
//
// and, once the physics world has stepped (its areas' bodies stand):
//
// - the sight tests through the wall and in plain sight;
// - with the description's "Crates": whether a ray down onto a crate of the
//   probe's own, handed to the start agent (SetOwner), names that agent
//   (AgentHit);
// - after the start agent's delete, what reading its view raises.
//
// The agents stay until then, the other two until the level ends; a later
// run prints how many of the ones the run before made are null by then.

local function Say(what, value)
{
    print("agent_probe: " + what + " " + value + "\n")
}

// The probe's step after physics (installed once): its waiting work.
if (!("q_AgentProbe" in getroottable()))
{
    ::q_AgentProbe <- {
        Time = 0.0
        Work = null
        Say = Say

        PostPhysics = function()
        {
            Time += ::QPhysic.GetPhysicsDelta()
            local work = Work
            if (work == null || Time < work.At)
                return
            if (::CAgent.IsNull(work.Start))
            {
                Work = null
                return
            }
            if (work.Stage == 0)
            {
                Say("sight through the wall", work.Start.TestVisibility(work.Past))
                Say("sight in the open", work.Start.TestVisibility(work.Sight))
                // A crate of the probe's own, 3 m above the floor east of the
                // start, handed to the start agent.
                if (work.Crates != null)
                {
                    work.CrateAt = ::CPPVec(work.X + 2.5, work.Y, 3.0)
                    work.Crate = ::CPhysicsSystemController(0x7FFF0110)
                    work.Crate.InitializePhysicSystem(work.Crates.Asset, work.Crates.Mesh, work.CrateAt, ::CPPQuat(),
                                                      16, 32, 1.0, 4, 0, "", false, true)
                    if (work.Crate.IsDead())
                    {
                        Say("crate", "none")
                        work.Crate = null
                    }
                    else
                    {
                        ::CPhysicsSystemController.AttachToWorld(work.Crate)
                        work.Crate.SetOwner(work.Start)
                    }
                }
                work.Stage = 1
                return
            }
            if (work.Crate != null)
            {
                // A ray down onto the crate names its owner.
                local x = work.CrateAt.X, y = work.CrateAt.Y
                local agent = ::CPhysicsContactInfo.AgentHit(::QPhysic.Trace(x, y, 10.0, x, y, 0.5, -1, false))
                Say("ray onto the owned crate names", ::CAgent.IsNull(agent) ? "none" : format("0x%X", agent.GetId()))
                ::CPhysicsSystemController.DetachFromWorld(work.Crate)
                work.Crate = null
            }
            ::CAgent.Delete(work.Start)
            local raised = "nothing"
            try
                work.Position.X
            catch (error)
                raised = error
            Say("reading the view after the delete raises", raised)
            Work = null
        }
    }
    if ("q_World" in getroottable())
    {
        local before = ("PostPhysics" in ::q_World) ? ::q_World.PostPhysics : null
        ::q_World.PostPhysics <- function() : (before)
        {
            if (before != null)
                before()
            ::q_AgentProbe.PostPhysics()
        }
    }
}
local function Point(v)
{
    return "(" + format("%.2f", v.X) + ", " + format("%.2f", v.Y) + ", " + format("%.2f", v.Z) + ")"
}

if ("q_AgentProbeKept" in getroottable())
{
    local nulls = 0
    foreach (agent in ::q_AgentProbeKept)
        nulls += ::CAgent.IsNull(agent) ? 1 : 0
    Say("agents kept by the run before, null now", nulls + " of " + ::q_AgentProbeKept.len())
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

// EAgentBehaviorType's STATIC (the build compiles this file without the
// engine's constant table); ids no level object uses.
local STATIC_CODE = 16
local startId = 0x7FFF0101, pastId = 0x7FFF0102, sightId = 0x7FFF0103
local start = ::CAgent.Create(startId, STATIC_CODE)
local past = ::CAgent.Create(pastId, STATIC_CODE)
local sight = ::CAgent.Create(sightId, STATIC_CODE)
if (::CAgent.IsNull(start) || ::CAgent.IsNull(past) || ::CAgent.IsNull(sight))
{
    Say("probe agents", "none")
    return
}
::CAgent.Add2World(start, x1, y1, z1)
::CAgent.Add2World(past, x2, y2, z2)
::CAgent.Add2World(sight, x1 + 5.0, y1, z1)

// The views read the agent as it is now, and move it.
local position = start.GetPosition()
local orientation = start.GetOrientation()
Say("position view", Point(position))
::CAgent.SetPositionAndOrientationFast(startId, { X = x1, Y = y1, Z = z1 + 0.5 }, { W = 1.0, X = 0.0, Y = 0.0, Z = 0.0 })
Say("position view after a move by id", Point(position))
position.Z = z1
local out = { X = 0.0, Y = 0.0, Z = 0.0 }
::CAgent.GetPositionFast(startId, out)
Say("agent after a write through the view", Point(out))
Say("orientation view W", orientation.W)

// Voice: the line's second element becomes the sound set.
start.SetSoundSet("probe")
Say("voice line", start.GetVOSoundName("level/generic/hello"))
local line = start.PlayVO("level/generic/hello", false, false, 2)
Say("voice line plays", line != 0 && ::CSoundEngine.IsPlayingById(line))
Say("line no bank has", start.PlayVO("level/generic/nothing", false, false, 2))

// The rest waits for the physics world to stand (the areas' bodies), on
// the world object's step after physics: the sight tests and the crate
// first, the ray onto the crate one step later. A level that ends before
// (its agents null) drops it.
::q_AgentProbe.Work = { Stage = 0, At = ::q_AgentProbe.Time + 0.1, Start = start, Past = past, Sight = sight,
                        Position = position, Crate = null, CrateAt = null,
                        Crates = ("Crates" in description) ? description.Crates : null, X = x1, Y = y1 }
::q_AgentProbeKept <- [start, past, sight]
