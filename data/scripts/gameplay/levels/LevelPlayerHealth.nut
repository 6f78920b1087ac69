// The player's health, once the level stands: the spawn point's Health (100
// without one), shown on the HUD (q_LevelPlayerHud). Hurt(amount, cause)
// takes health away; what it took counts as damage received
// (q_LevelMission.Received), the HUD's bar shrinks and its wash flashes, and
// at nothing left the player dies (q_LevelMission.PlayerDied: the death
// page). A dead player takes no more harm. Save keeps the health left,
// Restore puts it back (a save's load).
//
// The report's line "player health" says what is left and what hurt.

q_LevelPlayerHealth <- {
    Max = 100.0
    Health = 100.0
    // cause -> damage taken from it in this run of the level
    Causes = {}

    Make = function(level)
    {
        Max = 100.0
        if ("SpawnPoint" in level && typeof level.SpawnPoint == "table" && "Health" in level.SpawnPoint)
        {
            local health = level.SpawnPoint.Health
            if ((typeof health == "float" || typeof health == "integer") && health > 0)
                Max = health.tofloat()
            else
                print("level spawn point: its Health needs a number above 0\n")
        }
        Health = Max
        Causes = {}
        Show()
    }

    IsDead = function() { return Health <= 0.0 }

    Hurt = function(amount, cause)
    {
        if (amount <= 0.0 || IsDead() || ::q_LevelPlayer.Agent == null)
            return
        local taken = amount < Health ? amount : Health
        Health -= taken
        if (Health < 0.001)
            Health = 0.0
        Causes[cause] <- (cause in Causes ? Causes[cause] : 0.0) + taken
        ::q_LevelMission.Received(taken)
        ::q_LevelPlayerHud.Hurt()
        Show()
        if (IsDead())
        {
            print("level player: killed by " + cause + "\n")
            ::q_LevelMission.PlayerDied()
        }
    }

    Show = function()
    {
        ::q_LevelPlayerHud.SetHealth(Max > 0.0 ? Health / Max : 0.0)
        local causes = ""
        foreach (cause, taken in Causes)
            causes += (causes == "" ? "" : ", ") + cause + format(" %.1f", taken)
        ::q_LevelReport.Set("player health", format("%.1f of %.1f", Health, Max) + "; hurt by " +
                            (causes == "" ? "nothing" : causes))
    }

    Save = function() { return { Health = Health } }
    Restore = function(saved)
    {
        if ("Health" in saved && (typeof saved.Health == "float" || typeof saved.Health == "integer") &&
            saved.Health > 0)
            Health = saved.Health.tofloat() < Max ? saved.Health.tofloat() : Max
        Show()
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelPlayerHealth.Make(level) })
::q_SaveParts.health <- ::q_LevelPlayerHealth
