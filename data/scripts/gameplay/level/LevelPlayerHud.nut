// The player's HUD while the level stands and the camera is the player's
// eyes (not the benchmark's flight): the 2D animation "hud\hud" with its
// health bar in the lower left corner and the red wash round the view's
// edges ("hurt") that flashes when the player is hurt and fades over
// HurtFade seconds, and the prompt for what is within reach to use
// ("hud\use_prompt", under the crosshair), played while there is one. A
// menu page over the level hides it all, as it hides the crosshair, and so
// does a pause of the game.
//
// The level's scripts call SetHealth (the share left, 0 to 1), Hurt and
// SetPrompt (a text key, "" for none); the report's line "player hud" says
// what it shows.

q_LevelPlayerHud <- {
    PlayId = -1
    PromptId = -1
    // Above the crosshair (100), under the HUD messages and briefings.
    Order = 200
    Covered = false
    Health = 1.0
    Prompt = ""
    // Seconds the hurt wash has still to fade; its strongest alpha.
    HurtLeft = 0.0
    HurtFade = 0.6
    HurtAlpha = 0.85
    Hurts = 0

    Start = function()
    {
        Stop()
        Health = 1.0
        Prompt = ""
        HurtLeft = 0.0
        if (!("q_LevelPlayer" in getroottable()) || !::q_LevelPlayer.Sees())
            return
        PlayId = ::CAnimatix.Start("hud\\hud", Order, true)
        if (PlayId == -1)
        {
            ::q_LevelReport.Set("player hud", "none: hud\\hud does not play")
            return
        }
        ::CAnimatix.SetDrawInPause(PlayId, false)
        Covered = false
        Apply()
    }

    Stop = function()
    {
        if (PlayId != -1)
            ::CAnimatix.Stop(PlayId)
        PlayId = -1
        StopPrompt()
    }

    StopPrompt = function()
    {
        if (PromptId != -1)
            ::CAnimatix.Stop(PromptId)
        PromptId = -1
    }

    // The prompt's tree, its text set before it is first laid out (a text
    // object keeps the size of the text it was first laid out with).
    StartPrompt = function()
    {
        StopPrompt()
        if (PlayId == -1 || Prompt == "")
            return
        PromptId = ::CAnimatix.Start("hud\\use_prompt", Order, true)
        if (PromptId == -1)
            return
        ::CAnimatix.SetDrawInPause(PromptId, false)
        local text = Item("prompt", PromptId)
        if (text != null)
            text.SetText("LOC:" + Prompt)
        local root = ::CAnimatixObject.GetById(PromptId)
        if (!::CAnimatixObject.IsNull(root))
            root.ForceStart()
    }

    Item = function(name, ...)
    {
        local play = vargc > 0 ? vargv[0] : PlayId
        local root = play == -1 ? null : ::CAnimatixObject.GetById(play)
        if (root == null || ::CAnimatixObject.IsNull(root))
            return null
        local item = root.FindItem(name)
        return ::CAnimatixObject.IsNull(item) ? null : item
    }

    SetHealth = function(share)
    {
        Health = share < 0.0 ? 0.0 : share > 1.0 ? 1.0 : share
        Apply()
    }

    SetPrompt = function(key)
    {
        if (key == Prompt)
            return
        Prompt = key
        StartPrompt()
        Apply()
    }

    Hurt = function()
    {
        HurtLeft = HurtFade
        Hurts++
        Apply()
    }

    // Once a frame of game time: the wash fades.
    Update = function(deltaTime)
    {
        if (HurtLeft <= 0.0)
            return
        HurtLeft -= deltaTime
        Apply()
    }

    // Once a frame, paused or not: shown again or hidden when a menu page
    // comes or goes.
    Tick = function()
    {
        local covered = ::q_menuManager.qm_Stack.len() != 0
        if (covered == Covered)
            return
        Covered = covered
        Apply()
    }

    // The state onto the playing tree. The bar keeps its left end: it is
    // scaled along x about its centre and moved left by half of what it
    // lost (its parent's 0..1 frame, the bar centred at 0.5 when full).
    Apply = function()
    {
        local bar = Item("health")
        if (bar != null)
        {
            bar.SetScaleXY(Health, 1.0)
            bar.SetPosition(0.5 - 0.48 * (1.0 - Health), 0.5)
            // Full health in the HUD's own teal, red below a third.
            bar.SetStartColor(Health < 0.34 ? 0xFF4030 : 0xFFFFFF)
        }
        local frame = Item("health_bg")
        if (frame != null)
            frame.SetVisible(!Covered)
        local prompt = Item("prompt", PromptId)
        if (prompt != null)
            prompt.SetVisible(!Covered)
        local wash = Item("hurt")
        if (wash != null)
        {
            local alpha = HurtLeft > 0.0 ? HurtAlpha * HurtLeft / HurtFade : 0.0
            wash.SetAlpha(alpha)
            wash.SetVisible(!Covered && alpha > 0.0)
        }
        ::q_LevelReport.Set("player hud", format("health %.2f, prompt %s, hurt flashes %d%s", Health,
                            Prompt == "" ? "none" : Prompt, Hurts, Covered ? ", under a menu" : ""))
    }
}

q_Level.AfterLoad.append(function(description) { ::q_LevelPlayerHud.Start() })
q_Level.OnRelease.append(function() { ::q_LevelPlayerHud.Stop() })
{
    local update = q_World.Update
    q_World.Update <- function(deltaTime) : (update)
    {
        update(deltaTime)
        ::q_LevelPlayerHud.Update(deltaTime)
        ::q_LevelPlayerHud.Tick()
    }
    local paused = q_World.PausedUpdate
    q_World.PausedUpdate <- function() : (paused)
    {
        paused()
        ::q_LevelPlayerHud.Tick()
    }
}
