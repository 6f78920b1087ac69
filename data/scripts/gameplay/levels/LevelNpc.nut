// The level's NPCs' senses, voice and the combat music, once its creatures
// stand (LevelCreatures.nut):
//
// "NpcSenses" = { Sight (m), Voice (a sound set), CombatMusic = { Event,
//   Calm (seconds) } }
//
// Every creature's NPC sees agents within Sight (no line-of-sight test, as
// its hearing range is the same) that show the sight mask 1, the player
// among them; its voice lines are those of the sound set ("level/npc/..."
// in the level's bank). When an NPC sees the player (AGENT_SPOTTED, 6) it
// says "alert" and the combat music starts: the event's four stems fade
// in. When no NPC has seen the player for Calm seconds (AGENT_VANISHED, 7,
// then that long without another sighting) the stems fade out and the
// music stops by itself. When an NPC's walk ends (MOVE_COMPLETED, 2) it
// says "arrived". The report's lines: "voice lines: N spoken (alert A,
// arrived R)" and "combat music: started S, stopped T, played to P ms" (P:
// where the music was when it last began to fade, -1 when it never
// played). The event codes
// are written out: the scripts are compiled before the engine's constants
// exist.

if (!("q_LevelNpc" in getroottable()))
{
q_LevelNpc <- {
    SpottedEvent = 6
    VanishedEvent = 7
    MoveCompletedEvent = 2
    SightMask = 1
    // The description's table, null without one.
    Senses = null
    // Agent ids of the NPCs that see the player now.
    Seeing = {}
    // Seconds since the last NPC lost sight of the player (while none sees
    // it and the music plays), or -1.
    Unseen = -1.0
    MusicOn = false
    Started = 0
    Stopped = 0
    PlayedTo = -1
    Lines = { alert = 0, arrived = 0 }

    Report = function()
    {
        ::q_LevelReport.Set("voice lines", (Lines.alert + Lines.arrived) + " spoken (alert " + Lines.alert +
                            ", arrived " + Lines.arrived + ")")
        ::q_LevelReport.Set("combat music", "started " + Started + ", stopped " + Stopped + ", played to " + PlayedTo +
                            " ms")
    }

    IsNpc = function(agentId)
    {
        if (!("q_LevelCreatures" in getroottable()))
            return false
        foreach (made in ::q_LevelCreatures.Made)
            if (made.Agent == agentId)
                return true
        return false
    }

    Say = function(agentId, line)
    {
        local agent = ::CAgent.GetById(agentId)
        if (::CAgent.IsNull(agent))
            return
        // Priority 2: the line is said whatever the NPC says now.
        local event = agent.PlayVO("level/generic/" + line, true, false, 2)
        print("level npc " + agentId + " says " + line + ": " + agent.GetVOSoundName("level/generic/" + line) +
              (event != 0 ? "" : " (not played)") + "\n")
        if (event != 0)
        {
            Lines[line]++
            Report()
        }
    }

    MusicEvent = function()
    {
        return Senses != null && ("CombatMusic" in Senses) ? Senses.CombatMusic.Event : null
    }

    StartMusic = function()
    {
        local name = MusicEvent()
        if (name == null || MusicOn)
            return
        if (::CSoundEngine.InitMusic(name) && ::CSoundEngine.StartMusic(0.0))
        {
            ::CSoundEngine.SetMusicLevel(1.0, 1.0, 1.0, 1.0, 1.0)
            MusicOn = true
            Started++
            print("level npc: combat music " + name + " starts\n")
            Report()
        }
    }

    StopMusic = function()
    {
        if (!MusicOn)
            return
        // Every stem fades out over a second; the player stops the event
        // once all are silent.
        PlayedTo = ::CSoundEngine.MusicGetPlaybackPosition()
        ::CSoundEngine.SetMusicLevel(0.0, 0.0, 0.0, 0.0, 1.0)
        MusicOn = false
        Unseen = -1.0
        Stopped++
        print("level npc: combat music fades out\n")
        Report()
    }

    OnEvent = function(agentId, code, args)
    {
        if (Senses == null || !IsNpc(agentId))
            return false
        if (code == MoveCompletedEvent)
        {
            Say(agentId, "arrived")
            return false
        }
        if ((code != SpottedEvent && code != VanishedEvent) || args.len() < 1 || args[0] != ::q_LevelPlayer.Id ||
            ::q_LevelPlayer.Id == 0)
            return false
        if (code == SpottedEvent)
        {
            print("level npc " + agentId + " sees the player\n")
            Seeing[agentId] <- true
            Unseen = -1.0
            Say(agentId, "alert")
            StartMusic()
        }
        else
        {
            print("level npc " + agentId + " lost sight of the player\n")
            if (agentId in Seeing)
                delete Seeing[agentId]
            if (Seeing.len() == 0 && MusicOn)
                Unseen = 0.0
        }
        return true
    }

    Update = function(deltaTime)
    {
        if (Unseen < 0.0)
            return
        Unseen += deltaTime
        if (Unseen >= Senses.CombatMusic.Calm.tofloat())
            StopMusic()
    }

    Make = function(senses)
    {
        Senses = senses
        local sight = ("Sight" in senses) ? senses.Sight.tofloat() : 0.0
        foreach (made in ::q_LevelCreatures.Made)
        {
            local agent = ::CAgent.GetById(made.Agent)
            if (::CAgent.IsNull(agent))
                continue
            local behavior = agent.GetCreatureBehavior()
            behavior.SetVisibilityObserveMask(SightMask)
            behavior.SetVisibilityRange(sight, sight)
            if ("Voice" in senses)
                agent.SetSoundSet(senses.Voice)
        }
        // The player shows itself to them.
        if (::q_LevelPlayer.Agent != null)
            ::q_LevelPlayer.Agent.GetCreatureBehavior().SetVisibilityMask(SightMask)
    }

    Release = function()
    {
        if (MusicOn)
            ::CSoundEngine.ReleaseMusic(MusicEvent())
        MusicOn = false
        Senses = null
        Seeing = {}
        Unseen = -1.0
    }
}

if (!("q_AgentEvents" in getroottable()))
    ::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)
::q_AgentEvents.Add(function(agentId, code, args) { return ::q_LevelNpc.OnEvent(agentId, code, args) })

// The world's step counts the calm down (once, however often this file
// runs).
if ("q_World" in getroottable())
{
    local before = ::q_World.Update
    ::q_World.Update = function(deltaTime) : (before)
    {
        before.call(::q_World, deltaTime)
        ::q_LevelNpc.Update(deltaTime)
    }
}

q_Level.OnRelease.append(function() { ::q_LevelNpc.Release() })
}

function MakeLevelNpc(level)
{
    q_LevelNpc.Release()
    if ("NpcSenses" in level && typeof level.NpcSenses == "table")
        q_LevelNpc.Make(level.NpcSenses)
}
