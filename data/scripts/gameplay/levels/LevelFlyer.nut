// The level's flyer, once the level stands (after its flyer zones, which the
// load's finalisation linked into the flyer graph): a FLYER agent without an
// entity in the first group of the description's "FlyerZones", a small
// capsule on the character layer, starting at the centre of the group's
// first zone (its points' mean, half-way up) and idling through the group's
// zones at up to 3 m/s, reached in 1.5 s. A level without flyer zones has
// no flyer. The level's release deletes it. EAgentBehaviorType FLYER is
// written out (257): the scripts are compiled before the engine's
// constants exist.
//
// With "Flyer" = { Rig, BlendTree } in the description the flyer has a body:
// a skinned mesh of the rig that the agent carries, animated by the flyer
// blend tree of that table file (gameplay/const/), which its behaviour
// drives: the flight weight (its speed over its cruising speed) blends
// from the glide into the wing beats. The weight's range over the run is
// the report's "flyer:" line, read after each physics step.

q_LevelFlyer <- {
    Id = 200300
    Agent = null
    Mesh = null
    // The flight weight's range while the body flew (null: not read yet).
    Lowest = null
    Highest = null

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
        local body = ("Flyer" in level) ? level.Flyer : null
        if (typeof body == "table" && ("Rig" in body))
        {
            Mesh = ::CEntitySkinnedMesh.CreateMesh(body.Rig, body.Rig, "", "")
            if (::CEntitySkinnedMesh.IsNull(Mesh))
            {
                print("level flyer: " + body.Rig + " makes no mesh\n")
                Mesh = null
            }
            else
            {
                // Drawn whole: a new skinned mesh shows no chunk.
                Mesh.ShowAllChunks()
                agent.ControlEntity(::CEntity.GetById(Mesh.GetId()))
            }
        }
        ::CAgent.Add2World(agent, x / count, y / count, zone.Bottom + zone.Height * 0.5)
        // Its behaviour reaches the scripts once the agent is in the world.
        local flyer = agent.GetFlyerBehavior()
        flyer.SetMovementSpeed(3.0, 2.0)
        flyer.SetZoneId(group.Group)
        agent.OnSpawn()
        if (Mesh != null && ("BlendTree" in body))
        {
            local tree = ::dofile(::SCRIPT_PATH + body.BlendTree, true)
            if (!agent.GetBehavior().SpawnBlendTreeController(tree))
                print("level flyer: " + body.BlendTree + " gives no controller\n")
        }
        flyer.AssignTask_Idle(1.0, -1.0)
        Agent = agent
    }

    // The flight weight the behaviour fed its blend tree, into the report.
    PostPhysics = function()
    {
        if (Mesh == null || Agent == null)
            return
        local skeleton = Mesh.GetSkeleton()
        if (::CAnimAnimatedSkeleton.IsNull(skeleton))
            return
        local weight = skeleton.GetBlendTreeMasterWeight(0)
        local changed = Lowest == null || weight < Lowest || weight > Highest
        if (!changed)
            return
        Lowest = Lowest == null || weight < Lowest ? weight : Lowest
        Highest = Highest == null || weight > Highest ? weight : Highest
        ::q_LevelReport.Set("flyer", "flight weight from " + format("%.2f", Lowest) + " to " +
                            format("%.2f", Highest) + " (glide to wing beats)")
    }

    // The agent goes before the body it carries.
    Release = function()
    {
        if (Agent != null)
            ::CAgent.Delete(Agent)
        Agent = null
        if (Mesh != null)
            ::CEntitySkinnedMesh.Delete(Mesh)
        Mesh = null
    }
}

// The world object's step after physics reads the flight weight too.
local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
q_World.PostPhysics <- function() : (step)
{
    if (step != null)
        step()
    ::q_LevelFlyer.PostPhysics()
}

q_Level.AfterLoad.append(function(level) { ::q_LevelFlyer.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelFlyer.Release() })
