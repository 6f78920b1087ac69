// The sample level's crosshair: the 2D animation "hud\crosshair" in the
// middle of the screen while the level stands. It follows the crosshair
// settings whenever one changes: s_hud_crosshair shows it at all; with
// s_hud_crosshair_custom "1" its colour (s_hud_crosshair_custom_color, the
// alpha byte aside), alpha (s_hud_crosshair_custom_alpha), scale
// (s_hud_crosshair_custom_scale) and dark outline
// (s_hud_crosshair_custom_outline) are the player's, otherwise the tree's
// own white at half scale with its outline. A menu page over the level
// hides it (the world's frames, paused or not, look at the menu's stack),
// and so does a pause of the game. The report's line "crosshair" says what
// it shows.

q_LevelCrosshair <- {
    PlayId = -1
    // A menu page stands over the level.
    Covered = false
    // Under the HUD messages and briefings (order 10000).
    Order = 100
    Settings = ["s_hud_crosshair", "s_hud_crosshair_custom", "s_hud_crosshair_custom_color",
                "s_hud_crosshair_custom_alpha", "s_hud_crosshair_custom_scale", "s_hud_crosshair_custom_outline"]

    Start = function()
    {
        Stop()
        PlayId = ::CAnimatix.Start("hud\\crosshair", Order, true)
        if (PlayId == -1)
        {
            ::q_LevelReport.Set("crosshair", "none: hud\\crosshair does not play")
            return
        }
        ::CAnimatix.SetDrawInPause(PlayId, false)
        Covered = false
        Apply()
    }

    // Once a frame: shown again or hidden when a menu page comes or goes.
    Tick = function()
    {
        local covered = ::q_menuManager.qm_Stack.len() != 0
        if (covered == Covered)
            return
        Covered = covered
        Apply()
    }

    Stop = function()
    {
        if (PlayId != -1)
            ::CAnimatix.Stop(PlayId)
        PlayId = -1
    }

    // The settings onto the playing tree.
    Apply = function()
    {
        if (PlayId == -1)
            return
        local root = ::CAnimatixObject.GetById(PlayId)
        local ring = ::CAnimatixObject.IsNull(root) ? root : root.FindItem("crosshair")
        if (::CAnimatixObject.IsNull(ring))
        {
            ::q_LevelReport.Set("crosshair", "none: the tree has no \"crosshair\"")
            return
        }
        local shown = ::CVar.GetVar("s_hud_crosshair").GetInt() != 0
        local custom = ::CVar.GetVar("s_hud_crosshair_custom").GetPChar() == "1"
        local colour = custom ? ::CVar.GetVar("s_hud_crosshair_custom_color").GetInt() & 0xFFFFFF : 0xFFFFFF
        local alpha = custom ? ::CVar.GetVar("s_hud_crosshair_custom_alpha").GetFloat() : 1.0
        local scale = custom ? ::CVar.GetVar("s_hud_crosshair_custom_scale").GetFloat() : 0.5
        local outline = custom ? ::CVar.GetVar("s_hud_crosshair_custom_outline").GetInt() != 0 : true
        ring.SetVisible(shown && !Covered)
        ring.SetStartColor(colour)
        ring.SetAlpha(alpha)
        ring.SetScale(scale)
        root.SetOutlineEnabled(outline)
        local look = format("colour %06X, alpha %.2f, scale %.2f, outline %d", colour, alpha, scale, outline ? 1 : 0)
        ::q_LevelReport.Set("crosshair", !shown ? "hidden" : Covered ? "under a menu, " + look : look)
    }
}

foreach (name in q_LevelCrosshair.Settings)
    ::CVar.ListenToCVar(name, q_LevelCrosshair.Apply.bindenv(q_LevelCrosshair))
q_Level.AfterLoad.append(function(description) { ::q_LevelCrosshair.Start() })
q_Level.OnRelease.append(function() { ::q_LevelCrosshair.Stop() })
{
    local update = q_World.Update
    q_World.Update <- function(deltaTime) : (update)
    {
        update(deltaTime)
        ::q_LevelCrosshair.Tick()
    }
    local paused = q_World.PausedUpdate
    q_World.PausedUpdate <- function() : (paused)
    {
        paused()
        ::q_LevelCrosshair.Tick()
    }
}
