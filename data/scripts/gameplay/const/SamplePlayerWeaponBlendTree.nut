// The sample player's first-person arms and weapon, as the player's weapon
// script gives them: a weapon tree that idles, walks, runs, sprints and
// crouches by name, and plays "fire" and "reload" once, each going back to
// "idle" when it ends (the weapon kind makes no play-by-name transitions of
// its own: each state names the play request that enters it).
return {
    // EBlendTreeClasses.WEAPON (scripts compiled ahead of the engine see no
    // engine constants); a play request is event 1 with the state's name.
    Class = 528,
    Path = "data/characters/sample_player/",
    Animations = {
        idle = { Animation = "idle", Loop = true },
        walk = { Animation = "walk", Loop = true, TransitionsIn = [{ Event = 1, EventData = "walk" }] },
        run = { Animation = "run", Loop = true, TransitionsIn = [{ Event = 1, EventData = "run" }] },
        sprint = { Animation = "sprint", Loop = true, TransitionsIn = [{ Event = 1, EventData = "sprint" }] },
        crouch = { Animation = "crouch", Loop = true, TransitionsIn = [{ Event = 1, EventData = "crouch" }] },
        turn = { Animation = "turn", TransitionsIn = [{ Event = 1, EventData = "turn" }] },
        fire = { Animation = "fire", Blend = 0.05, TransitionsIn = [{ Event = 1, EventData = "fire" }] },
        reload = { Animation = "reload", TransitionsIn = [{ Event = 1, EventData = "reload" }] },
    },
    DefaultState = "idle",
    Blend = 0.2,
}
