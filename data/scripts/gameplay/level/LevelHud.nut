// The sample level's HUD messages: once the level stands, a welcome line in
// the ticker; once the ticker has shown it ("MessageShown"), the yard's
// briefing; once the briefing has closed ("BriefingEnd"), the crates
// objective (unless a loaded save had it done). The menus tell the HUD's script id through AgentEvent with the
// gameplay code 19 and the event's name as its argument.
//
// The briefing tells the player to break the crates: once they are
// cleared it has nothing more to say, and goes (with what the ticker still
// had to type). A save keeps whether the player was welcomed and briefed;
// its load greets and briefs only a player who was not (one saved while
// the briefing was on gets the crates objective it would have given).

::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)

q_LevelHud <- {
    ScriptId = 9001
    GameplayEvent = 19
    Welcomed = false
    // "none", "asked" (queued or on screen) or "done" (closed, or no
    // longer needed).
    Briefing = "none"

    OnAgentEvent = function(agentId, code, args)
    {
        if (agentId != ScriptId || code != GameplayEvent || args.len() == 0)
            return false
        print("hud: " + args[0] + "\n")
        if (args[0] == "MessageShown")
            Brief()
        else if (args[0] == "BriefingEnd" && Briefing == "asked")
            BriefingOver()
        return true
    }

    // The briefing has closed: the crates objective, unless they are done.
    BriefingOver = function()
    {
        Briefing = "done"
        if (!::q_LevelMission.IsDone("crates"))
            ::QMenu.ObjectiveAdded("sample_objective_crates", "Available")
    }

    Brief = function()
    {
        if (Briefing != "none")
            return
        if (::q_LevelMission.IsDone("crates"))
        {
            Briefing = "done"
            return
        }
        Briefing = "asked"
        ::QMenu.AddBriefing("sample_briefing_yard", "default", false, ScriptId)
    }

    // The crates are cleared: a briefing still to come or on screen goes.
    CratesCleared = function()
    {
        if (Briefing != "asked")
            return
        Briefing = "done"
        ::QMenu.ClearMessages()
        print("hud: briefing over, the crates are cleared\n")
    }

    // Once the level stands (a loaded save's parts back first).
    Start = function()
    {
        if (!Welcomed)
        {
            Welcomed = true
            ::QMenu.AddMessage("sample_hud_welcome", ScriptId)
        }
        else if (Briefing == "none")
            Brief()
        else if (Briefing == "asked")
            BriefingOver()
    }

    Save = function() { return { Welcomed = Welcomed, Briefing = Briefing } }
    Restore = function(saved)
    {
        if ("Welcomed" in saved && typeof saved.Welcomed == "bool")
            Welcomed = saved.Welcomed
        if ("Briefing" in saved && (saved.Briefing == "asked" || saved.Briefing == "done"))
            Briefing = saved.Briefing
    }
}
::q_AgentEvents.Add(q_LevelHud.OnAgentEvent.bindenv(q_LevelHud))
// After SaveGame.nut's: a loaded save's parts are back by then.
q_Level.AfterParts.append(function(description) { ::q_LevelHud.Start() })
q_Level.OnRelease.append(function()
{
    ::q_LevelHud.Welcomed = false
    ::q_LevelHud.Briefing = "none"
})
::q_SaveParts.hud <- ::q_LevelHud
