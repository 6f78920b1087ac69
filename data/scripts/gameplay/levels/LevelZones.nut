// The level's trigger zones: a DEFAULT zone, 6 x 6 and 4 high, around the
// goal of the level's navigation probe. The zone of the level before is
// destroyed first (the level it belonged to was released). Its enter and
// leave events (ETriggerEvents: ENTERED 0, LEFT 1) are printed. The enums'
// values are written out: the scripts are compiled before the engine's
// constants exist.

q_TriggerEvents <- {
    Event = function(zoneId, event, agentId)
    {
        print("zone " + zoneId + (event == 0 ? " entered by " : " left by ") + agentId + "\n")
    }
}

// Kept across runs of this file (it runs again at every load), so the
// next load finds the zone it must destroy.
if (!("q_LevelZone" in getroottable()))
    ::q_LevelZone <- null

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
    local zone = CTriggerZone.CreateNew(0, -1) // ETriggerType DEFAULT
    local centre = CPPVec(goal[0], goal[1], goal[2] - 1.0)
    local turn = CPPQuat()
    foreach (corner in [[-3.0, -3.0], [3.0, -3.0], [3.0, 3.0], [-3.0, 3.0]])
        zone.ComputePoint(centre, turn, CPPVec(corner[0], corner[1], 0.0))
    zone.SetHeight(4.0)
    zone.SetFlags(1) // ETriggerFlags DEFAULT
    zone.PostConstruction()
    q_LevelZone = zone.GetId()
    print("level zone " + q_LevelZone + " around the probe's goal\n")
}
