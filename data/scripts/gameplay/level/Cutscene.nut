// Cutscenes for the level scripts: q_Cutscene.Play(NAME, done) plays the
// movie data/cs/NAME full screen with the letterbox (its caption after half
// a second, after which a held key skips it), pauses the game, blocks the
// input and puts the sound in its movie state; done() runs once the menus
// report the end ("VideoStopped", then the last "VideoDone"). False when
// the movie does not exist or a load runs.

::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)

q_Cutscene <- {
    ScriptId = 9002
    GameplayEvent = 19
    Done = null
    Stopped = false

    Play = function(name, done = null)
    {
        Done = done
        Stopped = false
        return ::QMenu.PlayVideo(name, 0.5, false, false, true, true, ScriptId, true, 0, 0.0)
    }

    OnAgentEvent = function(agentId, code, args)
    {
        if (agentId != ScriptId || code != GameplayEvent || args.len() == 0)
            return false
        print("cutscene: " + args[0] + "\n")
        if (args[0] == "VideoStopped")
            Stopped = true
        else if (args[0] == "VideoDone" && Stopped && Done != null)
        {
            local done = Done
            Done = null
            done()
        }
        return true
    }
}
::q_AgentEvents.Add(q_Cutscene.OnAgentEvent.bindenv(q_Cutscene))
