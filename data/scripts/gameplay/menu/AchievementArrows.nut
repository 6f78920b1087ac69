// The achievements page's browse arrows: a screen play of their own
// (hud/achievements_arrows) while the page shows, whose presses reach the
// page stack's AnimatixEvent as the page's keys and the pad do. The page
// stack's Tick says whether the page shows. The play's events come as the
// agent event GAMEPLAY (19) "AnimatixEvent" for ScriptId, with the object's
// id, the object, the event's name and its parameter.

::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)

q_AchievementArrows <- {
    ScriptId = 9003
    GameplayEvent = 19
    Play = -1
    Shown = false

    // Starts the play when the page has come (once: a tree that does not
    // load is not asked for again while the page stays), stops it when the
    // page goes.
    Follow = function(shown)
    {
        if (shown == Shown)
            return
        Shown = shown
        if (!shown)
        {
            if (Play != -1)
                ::CAnimatix.Stop(Play)
            Play = -1
            return
        }
        Play = ::CAnimatix.Start("hud/achievements_arrows", 100.0, false)
        if (Play == -1)
            return
        // Over a paused level too, where the page also opens.
        ::CAnimatix.SetDrawInPause(Play, true)
        ::CAnimatix.SetUseEngineTime(Play, true)
        ::CAnimatix.SetSquirrelId(Play, ScriptId)
    }

    OnAgentEvent = function(agentId, code, args)
    {
        if (agentId != ScriptId || code != GameplayEvent || args.len() < 4 || args[0] != "AnimatixEvent")
            return false
        ::q_menuManager.AnimatixEvent(args[1], args[3])
        return true
    }
}
::q_AgentEvents.Add(q_AchievementArrows.OnAgentEvent.bindenv(q_AchievementArrows))
