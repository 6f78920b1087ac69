// The level's flyer (LevelFlyer.nut) goes on patrol: Start seconds of
// physics time after the load it plots a route through its group's zones to
// the zone of the group farthest from the one it is in (a search whose goal
// test the script answers zone by zone) and flies it; once it has reached
// that zone it keeps watch over the level's NPC (the player without one),
// circling it (a notice over the view says so): while the NPC walks outside
// the flyer's zones the flyer plans routes to the zone nearest it. The flyer's
// route events (EAgentEvents MOVE_COMPLETED 2, MOVE_BLOCKED 3) come through
// q_AgentEvents. The "flyer route" report line says how the patrol went.

if (!("q_LevelFlyerRoute" in getroottable()))
{
q_LevelFlyerRoute <- {
    Start = 5.0
    Time = 0.0
    // "waiting", "route", "circling", "blocked" or "none" (no flyer, no zone).
    State = "waiting"
    From = -1
    Goal = -1
    // Zones the search offered to the script's goal test.
    Offered = 0
    PlottedAt = 0.0
    ReachedAfter = -1.0
    Watched = ""
    CircleRadius = 6.0
    CircleHeight = 5.0

    // The zone of the flyer's group whose centre lies farthest from the
    // centre of the zone it is in; -1 when it has no zone.
    FarthestZone = function(flyer)
    {
        local zone = flyer.GetCurrentZone()
        if (::CTriggerZone.IsNull(zone))
            return -1
        From = zone.GetId()
        local from = null
        foreach (z in ::q_LevelFlyerZones.Zones)
            if (z.Id == From)
                from = z
        if (from == null)
            return -1
        local best = -1
        local distance = -1.0
        foreach (z in ::q_LevelFlyerZones.Zones)
        {
            local d = (z.X - from.X) * (z.X - from.X) + (z.Y - from.Y) * (z.Y - from.Y)
            if (z.Group == from.Group && d > distance)
            {
                distance = d
                best = z.Id
            }
        }
        return best
    }

    Plot = function()
    {
        local agent = ::q_LevelFlyer.Agent
        if (agent == null)
        {
            State = "none"
            return
        }
        local flyer = agent.GetFlyerBehavior()
        Goal = FarthestZone(flyer)
        if (Goal == -1)
        {
            State = "none"
            Report()
            return
        }
        local goal = Goal
        local plotted = flyer.AssignTask_PlotPathProcedural(function(zoneId) : (goal)
        {
            ::q_LevelFlyerRoute.Offered++
            return zoneId == goal
        })
        State = plotted ? "route" : "blocked"
        PlottedAt = Time
        Report()
    }

    PostPhysics = function()
    {
        Time += ::QPhysic.GetPhysicsDelta()
        if (State == "waiting" && Time >= Start)
            Plot()
    }

    OnEvent = function(agentId, code, args)
    {
        if (::q_LevelFlyer.Agent == null || agentId != ::q_LevelFlyer.Id || State != "route" || (code != 2 &&
                                                                                                  code != 3))
            return false
        if (code == 3)
        {
            State = "blocked"
            Report()
            return true
        }
        ReachedAfter = Time - PlottedAt
        State = "circling"
        local creatures = ::q_LevelCreatures.Made
        Watched = creatures.len() > 0 && ("Agent" in creatures[0]) && creatures[0].Agent != -1 ? "the NPC" :
                  "the player"
        local target = Watched == "the NPC" ? creatures[0].Agent : ::q_LevelPlayer.Id
        ::q_LevelFlyer.Agent.GetFlyerBehavior().AssignTask_FlyAroundTarget(target, CircleRadius, CircleHeight, 0.4)
        if (Watched == "the NPC")
            ::q_LevelNotices.Show("sample_hud_flyer_watch")
        Report()
        return true
    }

    Report = function()
    {
        local text = State == "none" ? "no flyer in a zone" : "plotted from zone " + format("0x%X", From) +
                     " to zone " + format("0x%X", Goal) + " (zones offered " + Offered + ")"
        if (State == "blocked")
            text += ", blocked"
        else if (State == "circling")
            text += ", reached after " + format("%.1f", ReachedAfter) + " s, circling " + Watched
        ::q_LevelReport.Set("flyer route", text)
    }

    Release = function()
    {
        Time = 0.0
        State = "waiting"
        From = -1
        Goal = -1
        Offered = 0
        ReachedAfter = -1.0
    }
}

local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
q_World.PostPhysics <- function() : (step)
{
    if (step != null)
        step()
    ::q_LevelFlyerRoute.PostPhysics()
}
::q_AgentEvents.Add(function(agentId, code, args) { return ::q_LevelFlyerRoute.OnEvent(agentId, code, args) })
q_Level.OnRelease.append(function() { ::q_LevelFlyerRoute.Release() })
}

function MakeLevelFlyerRoute(level)
{
    q_LevelFlyerRoute.Release()
}
