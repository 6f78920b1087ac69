// The level's flyer, once the level stands (after its flyer zones, which the
// load's finalisation linked into the flyer graph): a FLYER agent without an
// entity in the first group of the description's "FlyerZones", a small
// capsule on the character layer, starting at the centre of the group's
// first zone (its points' mean, half-way up) and idling through the group's
// zones at up to 3 m/s, reached in 1.5 s. A level without flyer zones has
// no flyer. The level's release deletes it. EAgentBehaviorType FLYER is
// written out (257): the scripts are compiled before the engine's
// constants exist.

q_LevelFlyer <- {
    Id = 200300
    Agent = null

    Make = function(level)
    {
        if (!("FlyerZones" in level) || level.FlyerZones.len() == 0)
            return
        local group = level.FlyerZones[0]
        if (typeof group != "table" || !("Group" in group) || !("Zones" in group) || group.Zones.len() == 0)
        {
            print("level flyer: the first flyer-zone group needs a Group name and Zones\n")
            return
        }
        local zone = group.Zones[0]
        if (typeof zone != "table" || !("Points" in zone) || zone.Points.len() == 0 || !("Bottom" in zone) ||
            !("Height" in zone))
            return
        local x = 0.0
        local y = 0.0
        foreach (point in zone.Points)
        {
            x += point[0]
            y += point[1]
        }
        local count = zone.Points.len().tofloat()
        local agent = ::CAgent.Create(Id, 257)
        if (::CAgent.IsNull(agent))
            return
        // The character layer (bit 10): radius 0.3, height 0.6.
        agent.CreateCapsule(1 << 10, 0.3, 0.6, 0.0, 0)
        ::CAgent.Add2World(agent, x / count, y / count, zone.Bottom + zone.Height * 0.5)
        // Its behaviour reaches the scripts once the agent is in the world.
        local flyer = agent.GetFlyerBehavior()
        flyer.SetMovementSpeed(3.0, 2.0)
        flyer.SetZoneId(group.Group)
        agent.OnSpawn()
        flyer.AssignTask_Idle(1.0, -1.0)
        Agent = agent
    }

    Release = function()
    {
        if (Agent != null)
            ::CAgent.Delete(Agent)
        Agent = null
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelFlyer.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelFlyer.Release() })
