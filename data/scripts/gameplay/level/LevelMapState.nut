// The level's timed map-state switch. A level description with
// MapStateSwitch = { After = seconds, To = "state" } switches to that map
// state once, that long after the level stands, through a global event.
// A state with the same areas as the current one takes over at once (the
// area loader answers 1); one with other areas needs the loading screen to
// swap them (the answer is 2, and the menus run the change). The state's
// look (LevelLook.nut's MapStateLooks) is set with the switch.

q_LevelMapState <- {
    // Counts the loads, so the event of a level that went does nothing.
    Load = 0,
    // The last switch: its state and the area loader's answer (-1: none).
    Switched = "",
    Answer = -1,

    OnLoaded = function(description)
    {
        Load++
        Switched = ""
        Answer = -1
        if (!("MapStateSwitch" in description))
            return
        local to = description.MapStateSwitch.To
        local load = Load
        ::q_World.AddGlobalEvent(description.MapStateSwitch.After, function() : (to, load)
        {
            ::q_LevelMapState.Switch(to, load)
        })
    }

    Switch = function(to, load)
    {
        if (load != Load || ::q_Level.Description == null)
            return
        Switched = to
        Answer = ::QAreaLoader.ChangeMapStateRequest(to, false, 0)
        ::SetMapStateLook(::q_Level.Description, to)
        print("level: map state switch to " + to + ", answer " + Answer + ", now " +
              ::QAreaLoader.GetCurrentMapStateName() + "\n")
    }
}

q_Level.AfterLoad.append(function(description) { ::q_LevelMapState.OnLoaded(description) })
// A level that goes takes its pending switch with it.
q_Level.OnRelease.append(function() { ::q_LevelMapState.Load++ })
