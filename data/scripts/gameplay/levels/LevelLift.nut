// The level's lift from its description, once the level stands:
//
// "Lift" = { Mesh, Bottom = [x, y, z], Top = [x, y, z], Navigation, Trip
//   (seconds up or down), Stop (seconds it stands at each end), Trips,
//   After (seconds after the load it starts), Zone = { Points = [[x, y],
//   ...], Bottom, Height }, Link = { From = [x, y, z], To = [x, y, z],
//   Action, Cost } }
//
// The platform is a static mesh that a path mover carries between Bottom
// and Top (the mesh's origin is the deck's top). The lift's own navigation
// mesh (Navigation, the deck in the lift's frame) is the level's navigation
// while the lift stands still and is placed where it stands; while it
// moves, and once it has made its Trips and parked at the bottom, the
// level has its own back. A moveable trigger zone (its polygon in the
// lift's frame, Bottom below the deck's top) goes with the platform, so
// that what stands at the lift's foot is inside it only while the lift is
// down. A meta connection, made on the level's own navigation before the
// lift's is first placed, joins the floor at the lift's foot and the
// landing it serves as a jump link with the action id Action, so an
// agent's path from the floor to the landing may take the lift.
//
// An NPC that steps into the zone of the parked lift is sent on to the
// landing (the link's To) four seconds later, its paths allowed to take
// links with actions; its path takes the link, and when it reaches it
// (its agent event RUN_CUSTOM_AI, 22, with the link's Action) it rides: the
// path mover carries it with the platform up to the landing, where it steps
// off at the link's end, and the lift goes down again and parks.
//
// The report's lines: "lift: N trips, navigation mesh on M times, R rides"
// and "moving zone: carried C times, entered E, left L". Each of the zone's
// events is printed. A lift entry without its Mesh, Bottom and Top is
// printed and skipped.

if (!("q_LevelLift" in getroottable()))
{
q_LevelLift <- {
    // The path mover's owner and the platform's script object share this
    // id (no agent or entity uses it); the path's receiver is the next.
    OwnerId = 0x7FFF1310
    PlatformId = 0x7FFF1311
    // ETriggerType MOVEABLE, ETriggerFlags DEFAULT, EMetaconnectionFlags
    // APPLY_ON_PATHFIND | APPLY_ON_PATHFOLLOW.
    MoveableType = 1
    DefaultFlags = 1
    LinkFlags = 3
    Setup = null
    Platform = null
    Handle = -1
    Zone = null
    ZoneId = 0
    Link = -1
    // "bottom", "up", "top", "down" or "parked".
    State = "parked"
    Trips = 0
    NavigationOn = 0
    Carried = 0
    Entered = 0
    Left = 0
    // The link's action id and its end; the agent riding now (0: none) and
    // the rides made.
    Action = -1
    LinkEnd = null
    Rider = 0
    Rides = 0
    // The agent sent to the landing through the link, and how long after
    // it stepped into the zone.
    Sent = 0
    SendAfter = 4.0
    // Script objects the path mover asks GetById for: the owner and the
    // platform (the mover writes the platform's template).
    Objects = {}

    Report = function()
    {
        ::q_LevelReport.Set("lift", Trips + " trips, navigation mesh on " + NavigationOn + " times, " + Rides +
                            " rides")
        ::q_LevelReport.Set("moving zone", "carried " + Carried + " times, entered " + Entered + ", left " + Left)
    }

    Vec = function(array)
    {
        if (typeof array != "array" || array.len() != 3)
            return null
        foreach (value in array)
            if (typeof value != "float" && typeof value != "integer")
                return null
        return [array[0].tofloat(), array[1].tofloat(), array[2].tofloat()]
    }

    Template = function(id, p)
    {
        return {
            qm_ID = id
            qm_Template = { Position = { X = p[0], Y = p[1], Z = p[2] }, Orientation = { X = 0.0, Y = 0.0, Z = 0.0,
                            W = 1.0 }, Private = {} }
            SetPrivateVal = function(name, value) { qm_Template.Private[name] <- value }
            GetPrivateVal = function(name)
            {
                return (name in qm_Template.Private) ? qm_Template.Private[name] : null
            }
            GetObjectFullName = function() { return "level.lift." + qm_ID }
        }
    }

    Make = function(lift)
    {
        local bottom = ("Bottom" in lift) ? Vec(lift.Bottom) : null
        local top = ("Top" in lift) ? Vec(lift.Top) : null
        if (!("Mesh" in lift) || typeof lift.Mesh != "string" || bottom == null || top == null)
        {
            print("level lift: it needs a Mesh, a Bottom and a Top of three numbers\n")
            return
        }
        Platform = ::CEntity.CreateMesh(lift.Mesh, false, 0, "", null)
        if (::CEntity.IsNull(Platform))
        {
            print("level lift: " + lift.Mesh + " makes no mesh\n")
            Platform = null
            return
        }
        Platform.SetPosition(bottom[0], bottom[1], bottom[2])
        Setup = {
            Bottom = bottom, Top = top, Navigation = ("Navigation" in lift) ? lift.Navigation : null,
            Trip = ("Trip" in lift) ? lift.Trip.tofloat() : 2.0, Stop = ("Stop" in lift) ? lift.Stop.tofloat() : 1.0,
            Trips = ("Trips" in lift) ? lift.Trips : 2, After = ("After" in lift) ? lift.After.tofloat() : 0.0
        }
        local owner = Template(OwnerId, bottom)
        owner.FireEvent <- function(name)
        {
            if (name == "OnPathCompleted")
                ::q_LevelLift.Arrived()
        }
        owner.Deactivate <- function() { ::CAnimPathManager.Deactivate(::q_LevelLift.Handle) }
        Objects[OwnerId] <- owner
        Objects[PlatformId] <- Template(PlatformId, bottom)
        local vertex = function(p)
        {
            return { Position = { X = p[0], Y = p[1], Z = p[2] }, Orientation = { X = 0.0, Y = 0.0, Z = 0.0, W = 1.0 } }
        }
        Handle = ::CAnimPathManager.CreateFromTemplate(owner, PlatformId + 1, {
            Duration = Setup.Trip, TimeProgress = 0.0, TimeTarget = 0.0, Verts = [vertex(bottom), vertex(top)] })
        if ("Link" in lift)
            MakeLink(lift.Link)
        if ("Zone" in lift)
            MakeZone(lift.Zone, bottom)
        State = "parked"
        Report()
        if ("q_World" in getroottable())
            ::q_World.AddGlobalEvent(Setup.After, function() { ::q_LevelLift.StandAt("bottom") })
    }

    MakeLink = function(link)
    {
        local from = ("From" in link) ? Vec(link.From) : null
        local to = ("To" in link) ? Vec(link.To) : null
        if (from == null || to == null)
        {
            print("level lift: its Link needs a From and a To of three numbers\n")
            return
        }
        local action = ("Action" in link) ? link.Action : -1
        Action = action
        LinkEnd = to
        local cost = ("Cost" in link) ? link.Cost.tofloat() : -1.0
        // Every graph of the level's navigation whose agents fit both ends.
        Link = ::QPhysic.SpawnMetaConnection(from[0], from[1], from[2], to[0], to[1], to[2], action, LinkFlags, -1,
                                             cost, -1)
        print("level lift: meta connection " + Link + " from the floor to the landing\n")
    }

    MakeZone = function(zone, bottom)
    {
        if (!("Points" in zone) || typeof zone.Points != "array" || zone.Points.len() < 3)
        {
            print("level lift: its Zone needs three Points or more\n")
            return
        }
        local made = ::CTriggerZone.CreateNew(MoveableType, -1)
        local moveable = made.AsMoveable()
        if (::CMoveableTriggerZone.IsNull(moveable))
        {
            print("level lift: no moving zone\n")
            return
        }
        local below = ("Bottom" in zone) ? zone.Bottom.tofloat() : 0.0
        moveable.SetPosition(bottom[0], bottom[1], bottom[2])
        foreach (point in zone.Points)
            moveable.ComputePoint(::CPPVec(point[0], point[1], below))
        made.SetHeight(("Height" in zone) ? zone.Height.tofloat() : 2.0)
        made.SetFlags(DefaultFlags)
        made.PostConstruction()
        Zone = moveable
        ZoneId = made.GetId()
        print("level lift: moving zone " + ZoneId + "\n")
    }

    // The lift stands still at an end: its mesh is the level's navigation,
    // placed where it stands, until it leaves again.
    StandAt = function(end)
    {
        if (Setup == null)
            return
        State = end
        local p = end == "top" ? Setup.Top : Setup.Bottom
        if (Setup.Navigation != null)
        {
            // A mesh the level took back needs loading again before it is
            // placed.
            ::QAreaLoader.LoadTransformableNavmesh(Setup.Navigation)
            ::QAreaLoader.SetTransformableNavmesh(p[0], p[1], p[2], 1.0, 0.0, 0.0, 0.0)
            NavigationOn++
        }
        print("level lift: stands at the " + end + "\n")
        Report()
        local leave = Trips < Setup.Trips ? function() { ::q_LevelLift.Leave() } : function() { ::q_LevelLift.Park() }
        ::q_World.AddGlobalEvent(Setup.Stop, leave)
    }

    Leave = function()
    {
        if (Setup == null || Handle < 0)
            return
        if (Setup.Navigation != null)
            ::QAreaLoader.DisableTransformableNavmesh()
        State = State == "top" ? "down" : "up"
        ::CAnimPathManager.AddControlledObject(Handle, PlatformId, Platform.GetId(), ::CPhysicsSystemController.Null(),
                                               null)
        if (Rider != 0 && State == "up")
            ::CAnimPathManager.AddControlledObject(Handle, Rider, 0, ::CPhysicsSystemController.Null(), null)
        ::CAnimPathManager.SetTarget(Handle, State == "up" ? 1.0 : 0.0)
        ::CAnimPathManager.Activate(Handle)
        print("level lift: goes " + State + "\n")
    }

    Arrived = function()
    {
        Trips++
        Carry()
        if (State == "up" && Rider != 0)
            StepOff()
        StandAt(State == "up" ? "top" : "bottom")
    }

    // The NPC reached the link on its way: the parked lift takes it up and
    // comes back down.
    Ride = function(agentId)
    {
        if (Setup == null || State != "parked" || Rider != 0)
            return false
        local agent = ::CAgent.GetById(agentId)
        if (::CAgent.IsNull(agent))
            return false
        local out = { X = 0.0, Y = 0.0, Z = 0.0 }
        ::CAgent.GetPositionFast(agentId, out)
        // The path mover poses it through a script object of its own while
        // it rides.
        Objects[agentId] <- Template(agentId, [out.X, out.Y, out.Z])
        Rider = agentId
        Setup.Trips += 2
        State = "bottom"
        print("level lift: agent " + agentId + " rides it to the landing\n")
        Leave()
        return true
    }

    StepOff = function()
    {
        local at = { X = 0.0, Y = 0.0, Z = 0.0 }
        ::CAgent.GetPositionFast(Rider, at)
        print("level lift: agent " + Rider + " is carried to " + format("(%.2f, %.2f, %.2f)", at.X, at.Y, at.Z) + "\n")
        local agent = ::CAgent.GetById(Rider)
        if (!::CAgent.IsNull(agent) && LinkEnd != null)
            agent.SetPosition(LinkEnd[0], LinkEnd[1], LinkEnd[2])
        print("level lift: agent " + Rider + " steps off at the landing\n")
        if (Rider in Objects)
            delete Objects[Rider]
        Rider = 0
        Rides++
        Report()
    }

    // An NPC in the zone of the parked lift goes on to the landing.
    SendOn = function(agentId)
    {
        if (Sent != 0 || LinkEnd == null || State != "parked" || !("q_LevelNpc" in getroottable()) ||
            !::q_LevelNpc.IsNpc(agentId))
            return
        local agent = ::CAgent.GetById(agentId)
        if (::CAgent.IsNull(agent))
            return
        Sent = agentId
        // Its paths may take links with actions (the lift's) from now on.
        local steering = agent.GetCreatureBehavior().GetSteeringAgent()
        if (!::CSteeringAgent.IsNull(steering))
            steering.EnableMetaconnections()
        print("level lift: agent " + agentId + " goes on to the landing\n")
        ::CAgent.TaskMove(agent, LinkEnd[0], LinkEnd[1], LinkEnd[2], 0.5, 0.0, 0, -1)
    }

    OnAgentEvent = function(agentId, code, args)
    {
        // RUN_CUSTOM_AI with the link's action id.
        if (code != 22 || args.len() < 1 || args[0] != Action)
            return false
        if (!Ride(agentId))
            print("level lift: agent " + agentId + " reached the link; the lift cannot take it now\n")
        return true
    }

    // Done: the level has its own navigation back.
    Park = function()
    {
        if (Setup != null && Setup.Navigation != null)
            ::QAreaLoader.DisableTransformableNavmesh()
        State = "parked"
        print("level lift: parked after " + Trips + " trips\n")
    }

    // The zone goes where the platform is.
    Carry = function()
    {
        if (Zone == null || Handle < 0)
            return
        local p = { X = 0.0, Y = 0.0, Z = 0.0 }
        local q = { X = 0.0, Y = 0.0, Z = 0.0, W = 1.0 }
        ::CAnimPathManager.GetCurrentPositionAndOrientation(Handle, p, q)
        Zone.SetPosition(p.X, p.Y, p.Z)
        Carried++
        Report()
    }

    Update = function(deltaTime)
    {
        if (State == "up" || State == "down")
            Carry()
    }

    // A zone event: true when it was the lift's zone's.
    OnZoneEvent = function(zoneId, event, agentId)
    {
        if (Zone == null || zoneId != ZoneId)
            return false
        if (event == 0)
            Entered++
        else
            Left++
        print("level lift: its zone " + (event == 0 ? "entered by " : "left by ") + agentId + "\n")
        Report()
        // Sent on once it has stood there a while (its walk here ends
        // first).
        if (event == 0 && "q_World" in getroottable())
            ::q_World.AddGlobalEvent(SendAfter, function() : (agentId) { ::q_LevelLift.SendOn(agentId) })
        return true
    }

    Release = function()
    {
        if (Handle >= 0)
            ::CAnimPathManager.Delete(Handle)
        Handle = -1
        if (Zone != null)
            ::CTriggerZone.Destroy(ZoneId)
        Zone = null
        ZoneId = 0
        if (Link >= 0)
            ::QPhysic.DestroyMetaConnection(Link)
        Link = -1
        if (Setup != null && Setup.Navigation != null)
            ::QAreaLoader.DisableTransformableNavmesh()
        if (Platform != null && !::CEntity.IsNull(Platform))
            ::CEntity.DeleteById(Platform.GetId())
        Platform = null
        Setup = null
        Objects = {}
        State = "parked"
        Rider = 0
        Sent = 0
        Action = -1
        LinkEnd = null
    }
}

{
    local before = ::GetById
    ::GetById <- function(id) : (before)
    {
        if (id in ::q_LevelLift.Objects)
            return ::q_LevelLift.Objects[id]
        return before(id)
    }
}

if (!("q_AgentEvents" in getroottable()))
    ::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)
::q_AgentEvents.Add(function(agentId, code, args) { return ::q_LevelLift.OnAgentEvent(agentId, code, args) })

if ("q_World" in getroottable())
{
    local before = ::q_World.Update
    ::q_World.Update = function(deltaTime) : (before)
    {
        before.call(::q_World, deltaTime)
        ::q_LevelLift.Update(deltaTime)
    }
}

q_Level.OnRelease.append(function() { ::q_LevelLift.Release() })
}

function MakeLevelLift(level)
{
    q_LevelLift.Release()
    // The zone events' receiver (the zones' script makes it anew at every
    // load) hears the lift's zone here first.
    if (!("q_TriggerEvents" in getroottable()))
        ::q_TriggerEvents <- { Event = function(zoneId, event, agentId) {} }
    if (!("LiftHears" in ::q_TriggerEvents))
    {
        local before = ::q_TriggerEvents.Event
        ::q_TriggerEvents.LiftHears <- true
        ::q_TriggerEvents.Event = function(zoneId, event, agentId) : (before)
        {
            if (!::q_LevelLift.OnZoneEvent(zoneId, event, agentId))
                before.call(::q_TriggerEvents, zoneId, event, agentId)
        }
    }
    if ("Lift" in level && typeof level.Lift == "table")
        q_LevelLift.Make(level.Lift)
}
