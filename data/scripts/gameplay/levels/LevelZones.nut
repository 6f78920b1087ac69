// The level's trigger zones: a DEFAULT zone, 6 x 6 and 4 high, around the
// goal of the level's navigation probe. The zone of the level before is
// destroyed first (the level it belonged to was released). Its enter and
// leave events are printed.

q_TriggerEvents <- {
    Event = function(zoneId, event, agentId)
    {
        print("zone " + zoneId + (event == ETriggerEvents.ENTERED ? " entered by " : " left by ") + agentId + "\n")
    }
}

q_LevelZone <- null

function MakeLevelZones(level)
{
    if (q_LevelZone != null)
    {
        CTriggerZone.Destroy(q_LevelZone)
        q_LevelZone = null
    }
    if (!("NavigationProbe" in level))
        return
    local goal = level.NavigationProbe.To
    local zone = CTriggerZone.CreateNew(ETriggerType.DEFAULT, -1)
    local centre = CPPVec(goal[0], goal[1], goal[2] - 1.0)
    local turn = CPPQuat()
    foreach (corner in [[-3.0, -3.0], [3.0, -3.0], [3.0, 3.0], [-3.0, 3.0]])
        zone.ComputePoint(centre, turn, CPPVec(corner[0], corner[1], 0.0))
    zone.SetHeight(4.0)
    zone.SetFlags(ETriggerFlags.DEFAULT)
    zone.PostConstruction()
    q_LevelZone = zone.GetId()
    print("level zone " + q_LevelZone + " around the probe's goal\n")
}
