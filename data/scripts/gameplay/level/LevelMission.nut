// The sample level's mission as the in-game pages read it: while a level
// stands, the world object's area (q_World.GetArea() and q_World.qm_Area)
// is q_LevelArea, whose template holds the objectives, the hints and the
// PDA entries, and which answers the player's statistics. The level's end
// (q_LevelMission.End) asks for the initial save of the next run (a final
// save at the end of the last level) and opens the statistics page; its
// continue button leads back to the main menu. The
// player's death (q_LevelMission.PlayerDied) leaves the death page as the
// only page.

q_LevelArea <- {
    qm_Template = {
        // Name -> objective: "Title" and "Description" are text keys,
        // "Status" is "Available", "Completed" or "Failed", and the page
        // lists the highest "OrderId" first.
        MissionObjectives = {
            look = { Title = "sample_objective_look", Status = "Completed", OrderId = 3 }
            crates = {
                Title = "sample_objective_crates", Description = "sample_objective_crates_desc",
                Status = "Available", OrderId = 2
                SubObjectives = {
                    basin = { Title = "sample_objective_basin", Description = "sample_objective_basin_desc",
                              Status = "Available", OrderId = 1 }
                }
            }
        }
        // Text keys; the page shows the last one first.
        Hints = ["sample_hint_move", "sample_hint_fire"]
        // 2D animations shown in the PDA page, each with a sound ("_menu"
        // is added to its name); "Read" once it was shown.
        MissionPDA = [
            { AnimatixId = "screens/sample_panel", SoundId = "gui/gui/sfx/pda_entry", Read = false }
            { AnimatixId = "hud/saving", SoundId = "gui/gui/sfx/pda_entry", Read = false }
        ]
    }

    SetPDAEntryRead = function(name)
    {
        print("pda: read " + name + "\n")
        foreach (entry in qm_Template.MissionPDA)
            if (entry.AnimatixId == name)
                entry.Read = true
    }

    // The player's statistics of the level.
    GetPlayerStatistics = function()
    {
        return { Destructions = 6, Secrets = 1, AchievementsUnlocked = [], XP = 40.0, Kills = 3, KillsByEnv = 1,
                 DamageApplied = 125.0, DamageReceived = 30 }
    }
    GetSecretsTotal = function() { return 3 }
    GetExpTotal = function() { return 100.0 }
}

q_LevelMission <- {
    // Seconds of game time the level has run.
    Time = 0.0
    Deaths = 0
    // The player died in this run of the level.
    PlayerDead = false

    Update = function(deltaTime)
    {
        if (::q_Level.Name != "")
            Time += deltaTime
    }

    // The level is done: the next run starts from its beginning (the
    // statistics page writes that save), and the statistics show. The end of
    // the last level of q_levels is the end of the playthrough: its save is
    // a final save, which new game plus continues from.
    End = function()
    {
        local last = ::q_levels.len() > 0 && ::q_levels[::q_levels.len() - 1] == ::q_Level.Name
        print("level end: " + ::q_Level.Name + (last ? " (the playthrough's end)" : "") + "\n")
        ::QSaveGameSystem.InitialSaveGameAndProfileRequestDelayed(::q_Level.Name, "start", last)
        ::QMenu.LevelCompleted(0)
    }

    // The player's life ended: the run counts one more death, and the death
    // page (resume, restart, load, main menu, quit) replaces every page.
    PlayerDied = function()
    {
        if (PlayerDead)
            return
        PlayerDead = true
        Deaths += 1
        print("level: the player died\n")
        ::q_menuManager.Clear()
        ::q_menuManager.Push("death", 0)
    }

    // The statistics page's continue button leads back to the main menu
    // (the menu stack leaves the ended level).
    OnAgentEvent = function(agentId, code, args)
    {
        if (code != 19 || args.len() < 1 || args[0] != "OnLevelStatisticsClosed")
            return false
        print("level end: statistics closed\n")
        ::q_menuManager.Push("main", 1)
        return true
    }
}

::q_AgentEvents.Add(function(agentId, code, args) { return ::q_LevelMission.OnAgentEvent(agentId, code, args) })

// The player's profile answers the run's deaths and time; the user object
// the level's points.
::qm_Profile.GetPlaythroughtDeaths <- function() { return ::q_LevelMission.Deaths }
::qm_Profile.GetPlaythroughtLevelTotalTime <- function() { return ::q_LevelMission.Time }
::qm_User.GetLevelTotalPoints <- function() { return 30.0 }
::qm_User.GetLevelTotalPointsMax <- function() { return 40.0 }
::qm_User.GetSurvivalController <- function() { return null }
::qm_User.RecalculateLevelStats <- function(running) {}
::qm_User.IsPlayerDead = function() { return ::q_LevelMission.PlayerDead }

::q_World.GetArea = function() { return ::q_Level.Name != "" ? ::q_LevelArea : null }
::q_World.qm_Area <- null
q_Level.AfterLoad.append(function(description)
{
    ::q_LevelMission.Time = 0.0
    ::q_LevelMission.PlayerDead = false
    foreach (entry in ::q_LevelArea.qm_Template.MissionPDA)
        entry.Read = false
    ::q_World.qm_Area = ::q_LevelArea
})
q_Level.OnRelease.append(function() { ::q_World.qm_Area = null })
