// What the player can use, and the use key ("+use", qm_User.PCUse): the
// level's parts add the things to use while their level stands (Add), each
//
//   { Name, Position = [x, y, z], Reach (m), Prompt = function() answering
//     a text key (its HUD prompt; "" while it cannot be used), Use =
//     function() }
//
// After each physics step the thing to use is the nearest whose prompt is
// not empty, within its Reach of the player's feet (seen from above) and
// no more than Facing degrees off the view's heading; its prompt shows on
// the HUD (q_LevelPlayerHud). The use key's press uses it. A dead player
// uses nothing. The things go with the level.
//
// The report's line "use" says how often a prompt came up and what was
// used.

q_LevelUse <- {
    Facing = 60.0
    Things = []
    Current = null
    Prompts = 0
    Uses = 0
    Used = []

    Add = function(thing)
    {
        Things.append(thing)
    }

    // The thing to use now, or null.
    Find = function()
    {
        local player = ::q_LevelPlayer.Agent
        if (player == null || !::q_LevelPlayer.Sees() || ::q_LevelMission.PlayerDead)
            return null
        local p = player.GetPosition()
        local yaw = player.GetYaw()
        local vx = sin(yaw), vy = cos(yaw)
        local limit = cos(Facing * PI / 180.0)
        local best = null, bestDistance = 0.0
        foreach (thing in Things)
        {
            local dx = thing.Position[0] - p.X, dy = thing.Position[1] - p.Y
            local distance = sqrt(dx * dx + dy * dy)
            if (distance > thing.Reach || (best != null && distance >= bestDistance))
                continue
            if (distance > 0.01 && (dx * vx + dy * vy) / distance < limit)
                continue
            if (thing.Prompt() == "")
                continue
            best = thing
            bestDistance = distance
        }
        return best
    }

    PostPhysics = function()
    {
        local thing = Find()
        if (thing != Current && thing != null)
            Prompts++
        Current = thing
        ::q_LevelPlayerHud.SetPrompt(thing == null ? "" : thing.Prompt())
        if (thing != null || Prompts > 0)
            Report()
    }

    Use = function()
    {
        local thing = Find()
        if (thing == null)
            return
        Uses++
        Used.append(thing.Name)
        print("level use: " + thing.Name + "\n")
        thing.Use()
        PostPhysics()
        Report()
    }

    Report = function()
    {
        local used = ""
        foreach (name in Used)
            used += (used == "" ? "" : ", ") + name
        ::q_LevelReport.Set("use", "prompts " + Prompts + ", uses " + Uses + " (" + (used == "" ? "none" : used) + ")" +
                            (Current != null ? ", in reach " + Current.Name : ""))
    }

    Release = function()
    {
        Things = []
        Current = null
    }
}

q_Level.OnRelease.append(function() { ::q_LevelUse.Release() })
{
    local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
    q_World.PostPhysics <- function() : (step)
    {
        if (step != null)
            step()
        ::q_LevelUse.PostPhysics()
    }
}

// The "+use" action: its press uses what is in reach.
qm_User.PCUse <- function(pressed)
{
    if (pressed)
        ::q_LevelUse.Use()
}
