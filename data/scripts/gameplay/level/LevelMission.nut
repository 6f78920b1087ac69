// The sample level's mission as the in-game pages read it: while a level
// stands, the world object's area (q_World.GetArea() and q_World.qm_Area)
// is q_LevelArea, whose template holds the objectives, the hints and the
// PDA entries, and which answers the player's statistics.
//
// The objectives: "look" is done at the start; "crates" (the crate plate
// cleared, LevelPhantoms.nut) with its "basin" (the player in the basin's
// trigger, LevelTriggers.nut). Once both are done the "exit" objective is
// given and the level's gate opens (LevelExit.nut); reaching it ends the
// level (q_LevelMission.End): the initial save of the next run is asked for
// (a final save at the end of the last level) and the statistics page
// opens; its continue button leads back to the main menu. The player's
// death (q_LevelMission.PlayerDied, at no health left) leaves the death
// page as the only page.
//
// The statistics count what the player did in this run of the level (a
// save keeps them, its load puts them back): the time played, the secrets
// found, the objects destroyed, the kills (those of the surroundings
// apart), the damage dealt and received, and the experience each deed is
// worth (Worth); the level's total is what all its deeds are worth. The
// deaths are the playthrough's (a new game starts them from 0, a load or a
// restart keeps them). Each deed also waits in Pending until the profile
// takes it (qm_User.UpdateProfile, which the menus call before they show or
// save the profile, and the level's end): the profile's time played,
// deaths, secrets, kills, destructions and damage grow by what was played.

q_LevelArea <- {
    qm_Template = {
        // Name -> objective: "Title" and "Description" are text keys,
        // "Status" is "Available", "Completed" or "Failed", and the page
        // lists the highest "OrderId" first (q_LevelMission.Reset fills it).
        MissionObjectives = {}
        // Text keys; the page shows the last one first.
        Hints = ["sample_hint_move", "sample_hint_fire", "sample_hint_use", "sample_hint_flashlight"]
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

    // The player's statistics of this run of the level.
    GetPlayerStatistics = function()
    {
        local s = ::q_LevelMission.Stats
        return { Destructions = s.Destructions, Secrets = s.Secrets, AchievementsUnlocked = s.Achievements,
                 XP = s.XP, Kills = s.Kills, KillsByEnv = s.KillsByEnv, DamageApplied = s.DamageApplied,
                 DamageReceived = s.DamageReceived.tointeger() }
    }
    GetSecretsTotal = function() { return ::q_LevelMission.Offered(::q_Level.Description).Secrets }
    GetExpTotal = function() { return ::q_LevelMission.ExpTotal(::q_Level.Description) }
}

q_LevelMission <- {
    // Seconds of game time this run of the level has been played.
    Time = 0.0
    // The playthrough's deaths.
    Deaths = 0
    // The player died in this run of the level.
    PlayerDead = false
    // The level ended by reaching its exit (or "sqrun level_end").
    Ended = false
    // The experience a deed is worth.
    Worth = { crates = 20.0, basin = 20.0, exit = 10.0, secret = 10.0, kill = 20.0, destruction = 5.0 }
    Stats = null
    Pending = null

    FreshStats = function()
    {
        return { Destructions = 0, Secrets = 0, Kills = 0, KillsByEnv = 0, DamageApplied = 0.0,
                 DamageReceived = 0.0, XP = 0.0, Achievements = [] }
    }
    FreshPending = function()
    {
        return { Time = 0.0, Deaths = 0, Secrets = 0, Kills = 0, KillsByEnv = 0, Destructions = 0,
                 DamageApplied = 0.0, DamageReceived = 0.0 }
    }

    // A run of the level starts from nothing (its objectives as given at the
    // start, the PDA unread); the deaths and what the profile has still to
    // take stay.
    Reset = function()
    {
        Time = 0.0
        PlayerDead = false
        Ended = false
        Stats = FreshStats()
        ::q_LevelArea.qm_Template.MissionObjectives = {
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
        foreach (entry in ::q_LevelArea.qm_Template.MissionPDA)
            entry.Read = false
    }

    // What a level description offers to find, kill and destroy.
    Offered = function(level)
    {
        local offered = { Secrets = 0, Kills = 0, Destructions = 0 }
        if (typeof level != "table")
            return offered
        if ("Chest" in level && typeof level.Chest == "table" && "Secret" in level.Chest && level.Chest.Secret == true)
            offered.Secrets++
        if ("Creatures" in level && typeof level.Creatures == "array")
            foreach (creature in level.Creatures)
                if (typeof creature == "table" && "Health" in creature)
                    offered.Kills++
        if ("Crates" in level && typeof level.Crates == "table" && "Hits" in level.Crates &&
            "Positions" in level.Crates && typeof level.Crates.Positions == "array")
            offered.Destructions = level.Crates.Positions.len()
        return offered
    }

    // The experience all of a level's deeds are worth.
    ExpTotal = function(level)
    {
        local offered = Offered(level)
        return Worth.crates + Worth.basin + Worth.exit + Worth.secret * offered.Secrets + Worth.kill * offered.Kills +
               Worth.destruction * offered.Destructions
    }

    Update = function(deltaTime)
    {
        if (::q_Level.Name == "" || Ended || PlayerDead)
            return
        Time += deltaTime
        Pending.Time += deltaTime
    }

    Earn = function(deed)
    {
        Stats.XP += Worth[deed]
        Report()
    }

    // The deeds, as the level's parts see them done.
    Destroyed = function()
    {
        Stats.Destructions++
        Pending.Destructions++
        Earn("destruction")
    }
    Killed = function(bySurroundings)
    {
        Stats.Kills++
        Pending.Kills++
        if (bySurroundings)
        {
            Stats.KillsByEnv++
            Pending.KillsByEnv++
        }
        Earn("kill")
    }
    Dealt = function(damage)
    {
        Stats.DamageApplied += damage
        Pending.DamageApplied += damage
        Report()
    }
    Received = function(damage)
    {
        Stats.DamageReceived += damage
        Pending.DamageReceived += damage
        Report()
    }
    FoundSecret = function()
    {
        Stats.Secrets++
        Pending.Secrets++
        ::QMenu.SecretFound()
        Earn("secret")
    }

    // The objective of that name ("crates", "basin" or "exit"), or null.
    Objective = function(name)
    {
        local objectives = ::q_LevelArea.qm_Template.MissionObjectives
        if (name in objectives)
            return objectives[name]
        if ("crates" in objectives && name in objectives.crates.SubObjectives)
            return objectives.crates.SubObjectives[name]
        return null
    }
    IsDone = function(name)
    {
        local objective = Objective(name)
        return objective != null && objective.Status == "Completed"
    }
    // The way out is open once the crates are cleared and the basin reached.
    IsExitOpen = function() { return IsDone("crates") && IsDone("basin") }

    // An objective done: its status, the HUD's message, its experience;
    // the last of the two opens the exit. quiet: a save's load puts it back
    // (no message, no experience: the save kept that).
    Complete = function(name, quiet)
    {
        local objective = Objective(name)
        if (objective == null || objective.Status == "Completed")
            return
        objective.Status = "Completed"
        if (!quiet)
        {
            print("level mission: " + name + " done\n")
            // The yard's briefing asks for this one: it has said its piece.
            if (name == "crates" && "q_LevelHud" in getroottable())
                ::q_LevelHud.CratesCleared()
            ::QMenu.ObjectiveChanged(objective.Title, "Completed")
            Earn(name)
        }
        if (name != "exit" && IsExitOpen())
            OpenExit(quiet)
        Report()
    }

    OpenExit = function(quiet)
    {
        local objectives = ::q_LevelArea.qm_Template.MissionObjectives
        if (!("exit" in objectives))
            objectives.exit <- { Title = "sample_objective_exit", Description = "sample_objective_exit_desc",
                                 Status = "Available", OrderId = 4 }
        if (!quiet)
            ::QMenu.ObjectiveAdded("sample_objective_exit", "Available")
        if ("q_LevelExit" in getroottable())
            ::q_LevelExit.Open()
    }

    // The level is done: the exit's objective, the run's figures into the
    // profile with the level's points, then the next run starts from its
    // beginning (the statistics page writes that save) and the statistics
    // show. The end of the last level of q_levels is the end of the
    // playthrough: its save is a final save, which new game plus continues
    // from.
    End = function()
    {
        if (Ended)
            return
        // Done without a HUD message: the statistics page waits for the
        // messages to be read.
        if (!("exit" in ::q_LevelArea.qm_Template.MissionObjectives))
            OpenExit(true)
        if (!IsDone("exit"))
        {
            Complete("exit", true)
            Earn("exit")
        }
        Ended = true
        local last = ::q_levels.len() > 0 && ::q_levels[::q_levels.len() - 1] == ::q_Level.Name
        print("level end: " + ::q_Level.Name + (last ? " (the playthrough's end)" : "") + "\n")
        Fold()
        foreach (i, name in ::q_levels)
            if (name == ::q_Level.Name && ::qm_Profile.LevelPoints(i) < Stats.XP.tointeger())
                ::qm_Profile.SetLevelPoints(i, Stats.XP.tointeger())
        Report()
        // What the HUD had still to say is over with the level: the
        // statistics page waits for no queued message.
        ::QMenu.ClearMessages()
        ::QSaveGameSystem.InitialSaveGameAndProfileRequestDelayed(::q_Level.Name, "start", last)
        ::QMenu.LevelCompleted(0)
    }

    // The player's life ended: the playthrough counts one more death, and
    // the death page (resume, restart, load, main menu, quit) replaces
    // every page.
    PlayerDied = function()
    {
        if (PlayerDead)
            return
        PlayerDead = true
        Deaths += 1
        Pending.Deaths += 1
        print("level: the player died\n")
        Report()
        ::q_menuManager.Clear()
        ::q_menuManager.Push("death", 0)
    }

    // What the profile has still to take, into it; an achievement its
    // figures reach now counts for this run of the level.
    Fold = function()
    {
        local profile = ::qm_Profile
        profile.qm_ProfileTime += Pending.Time
        profile.qm_ProfileDeaths += Pending.Deaths
        profile.qm_ProfileSecretsCnt += Pending.Secrets
        profile.qm_ProfileKills += Pending.Kills
        profile.qm_ProfileKillsByEnv += Pending.KillsByEnv
        profile.qm_ProfileDestructions += Pending.Destructions
        profile.qm_ProfileDamageApplied += Pending.DamageApplied
        profile.qm_ProfileDamageReceived += Pending.DamageReceived
        Pending = FreshPending()
        local before = {}
        foreach (name, tier in profile.qm_Achievements)
            before[name] <- tier
        profile.CheckAchievements()
        if (Stats != null)
            foreach (name, tier in profile.qm_Achievements)
                if (!(name in before))
                    Stats.Achievements.append(name)
    }

    Report = function()
    {
        local s = Stats
        local objectives = ""
        foreach (name in ["crates", "basin", "exit"])
        {
            local objective = Objective(name)
            objectives += (objectives == "" ? "" : ", ") + name + " " +
                          (objective == null ? "not given" : objective.Status.tolower())
        }
        ::q_LevelReport.Set("mission", objectives + "; " +
                            format("secrets %d, destroyed %d, kills %d (surroundings %d), damage dealt %.1f, " +
                                   "received %.1f, experience %.0f of %.0f, deaths %d, %s", s.Secrets,
                                   s.Destructions, s.Kills, s.KillsByEnv, s.DamageApplied, s.DamageReceived, s.XP,
                                   ExpTotal(::q_Level.Description), Deaths,
                                   Ended ? "ended" : PlayerDead ? "dead" : "running"))
    }

    // A save keeps this run's figures and objectives; its load puts them
    // back (the objectives quietly: what they opened opens again).
    Save = function()
    {
        local done = []
        foreach (name in ["crates", "basin"])
            if (IsDone(name))
                done.append(name)
        local stats = {}
        foreach (key, value in Stats)
            stats[key] <- value
        return { Time = Time, Stats = stats, Done = done }
    }
    Restore = function(saved)
    {
        if ("Time" in saved && (typeof saved.Time == "float" || typeof saved.Time == "integer"))
            Time = saved.Time.tofloat()
        // (Saved floats written without a point read back as integers.)
        if ("Stats" in saved && typeof saved.Stats == "table")
            foreach (key, value in saved.Stats)
                if (key in Stats && typeof value == typeof Stats[key])
                    Stats[key] = value
                else if (key in Stats && typeof Stats[key] == "float" && typeof value == "integer")
                    Stats[key] = value.tofloat()
        if ("Done" in saved && typeof saved.Done == "array")
            foreach (name in saved.Done)
                if (typeof name == "string")
                    Complete(name, true)
        Report()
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
q_LevelMission.Stats = q_LevelMission.FreshStats()
q_LevelMission.Pending = q_LevelMission.FreshPending()
q_LevelMission.Reset()

::q_AgentEvents.Add(function(agentId, code, args) { return ::q_LevelMission.OnAgentEvent(agentId, code, args) })
::q_SaveParts.mission <- ::q_LevelMission

// A new game starts the playthrough's deaths from nothing.
{
    local start = ::StartLevel
    ::StartLevel <- function(pageArgument) : (start)
    {
        ::q_LevelMission.Deaths = 0
        return start(pageArgument)
    }
}

// The player's profile answers the run's deaths and time; the user object
// the level's points, the player's death, and the profile's update.
::qm_Profile.GetPlaythroughtDeaths <- function() { return ::q_LevelMission.Deaths }
::qm_Profile.GetPlaythroughtLevelTotalTime <- function() { return ::q_LevelMission.Time }
::qm_User.GetLevelTotalPoints <- function() { return ::q_LevelMission.Stats.XP }
::qm_User.GetLevelTotalPointsMax <- function() { return ::q_LevelMission.ExpTotal(::q_Level.Description) }
::qm_User.GetSurvivalController <- function() { return null }
::qm_User.RecalculateLevelStats <- function(running) {}
::qm_User.IsPlayerDead = function() { return ::q_LevelMission.PlayerDead }
::qm_User.UpdateProfile = function() { ::q_LevelMission.Fold() }
// The points level i can give at most: what all its deeds are worth (0,
// which leaves the level out, when its description does not read).
::qm_User.LevelPoints = function(i)
{
    if (i < 0 || i >= ::q_levels.len())
        return 0
    try
    {
        return ::q_LevelMission.ExpTotal(::q_Level.ReadDescription(::q_levels[i])).tointeger()
    }
    catch (error)
    {
        return 0
    }
}
// A dead player neither moves nor acts.
::qm_User.IsPlayerActive = function() { return !::q_LevelMission.PlayerDead }
::qm_User.AllowMove = function() { return !::q_LevelMission.PlayerDead }
::qm_User.AllowJump = function() { return !::q_LevelMission.PlayerDead }

::q_World.GetArea = function() { return ::q_Level.Name != "" ? ::q_LevelArea : null }
::q_World.qm_Area <- null
q_Level.AfterLoad.append(function(description)
{
    ::q_World.qm_Area = ::q_LevelArea
    ::q_LevelMission.Report()
})
q_Level.OnRelease.append(function()
{
    ::q_World.qm_Area = null
    ::q_LevelMission.Reset()
})
