// The sample level's HUD messages: once the level stands, a welcome line in
// the ticker; once the ticker has shown it ("MessageShown"), the yard's
// briefing; once the briefing has closed ("BriefingEnd"), the crates
// objective (unless a loaded save had it done). The menus tell the HUD's script id through AgentEvent with the
// gameplay code 19 and the event's name as its argument.

::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)

q_LevelHud <- {
    ScriptId = 9001
    GameplayEvent = 19

    OnAgentEvent = function(agentId, code, args)
    {
        if (agentId != ScriptId || code != GameplayEvent || args.len() == 0)
            return false
        print("hud: " + args[0] + "\n")
        if (args[0] == "MessageShown")
            ::QMenu.AddBriefing("sample_briefing_yard", "default", false, ScriptId)
        else if (args[0] == "BriefingEnd" && !::q_LevelMission.IsDone("crates"))
            ::QMenu.ObjectiveAdded("sample_objective_crates", "Available")
        return true
    }
}
::q_AgentEvents.Add(q_LevelHud.OnAgentEvent.bindenv(q_LevelHud))
q_Level.AfterLoad.append(function(description) { ::QMenu.AddMessage("sample_hud_welcome", ::q_LevelHud.ScriptId) })
