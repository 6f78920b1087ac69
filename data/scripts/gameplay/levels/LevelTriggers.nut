// The level's physics triggers from its description, once the level stands:
//
// "PhysicsTriggers" = [{ Name, Position = [x, y, z], Size = [x, y, z] }]:
//   an axis-aligned box of that size centred there, reporting every moving
//   body that starts to overlap it (the player's capsule, a crate).
//
// Each report (the agent event EVENT_PHYSICS_TRIGGER_ENTER, 28, to the
// trigger's owner, here the level's own id 0) is printed as "level trigger
// NAME: entered by agent A (entity E, bone B)" and counted: the player's
// entries apart from the others, for the report's line "phantom trigger:
// N entries, player P, objects O". The player in the trigger named "basin"
// has reached the basin (the mission's objective). The triggers of the level before are
// destroyed first. A bad entry is printed and skipped. The event code is
// written out: the scripts are compiled before the engine's constants
// exist.

if (!("q_LevelTriggers" in getroottable()))
{
q_LevelTriggers <- {
    EnterEvent = 28
    // trigger id -> its name
    Names = {}
    Entries = 0
    Players = 0

    Vec = function(array)
    {
        if (typeof array != "array" || array.len() != 3)
            return null
        foreach (value in array)
            if (typeof value != "float" && typeof value != "integer")
                return null
        return ::CPPVec(array[0], array[1], array[2])
    }

    Clear = function()
    {
        foreach (id, name in Names)
            ::QPhysicsTrigger.DestroyPhysicsTrigger(id)
        Names = {}
    }

    Make = function(trigger)
    {
        local position = ("Position" in trigger) ? Vec(trigger.Position) : null
        local size = ("Size" in trigger) ? Vec(trigger.Size) : null
        local name = ("Name" in trigger) ? trigger.Name.tostring() : "trigger"
        if (position == null || size == null)
        {
            print("level trigger " + name + ": it needs a Position and a Size of three numbers\n")
            return
        }
        local id = ::QPhysicsTrigger.CreateNewPhysicsTrigger(0, position, ::CPPQuat(), size)
        if (id < 0)
        {
            print("level trigger " + name + ": not made\n")
            return
        }
        Names[id] <- name
    }

    // An agent event: true when it was a report of one of the triggers.
    OnEvent = function(code, args)
    {
        if (code != EnterEvent || args.len() < 4 || !(args[0] in Names))
            return false
        local agent = args[1]
        print("level trigger " + Names[args[0]] + ": entered by agent " + agent + " (entity " + args[2] + ", bone " +
              args[3] + ")\n")
        Entries++
        if (agent != 0 && agent == ::q_LevelPlayer.Id)
        {
            Players++
            // The player at the basin: the crates objective's basin is
            // reached.
            if (Names[args[0]] == "basin" && "q_LevelMission" in getroottable())
                ::q_LevelMission.Complete("basin", false)
        }
        ::q_LevelReport.Set("phantom trigger", Entries + " entries, player " + Players + ", objects " +
                            (Entries - Players))
        return true
    }
}

// The triggers' reports among the agents' events.
if (!("q_AgentEvents" in getroottable()))
    ::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)
::q_AgentEvents.Add(function(agentId, code, args) { return ::q_LevelTriggers.OnEvent(code, args) })

q_Level.OnRelease.append(function() { ::q_LevelTriggers.Clear() })
}

function MakeLevelTriggers(level)
{
    q_LevelTriggers.Clear()
    if (!("PhysicsTriggers" in level))
        return
    if (typeof level.PhysicsTriggers != "array")
    {
        print("level triggers: they need an array\n")
        return
    }
    foreach (trigger in level.PhysicsTriggers)
        if (typeof trigger == "table")
            q_LevelTriggers.Make(trigger)
}
