// The sample weapon, as the level's player holds it: one firing mode,
// "Single", that rests in "idle" and plays "fire" once per shot and
// "reload" once, each on a play request of its name from the rest and each
// going back to the rest when it ends. The player's tree asks for them
// (its "SynchronizeWithWeapon"), so the weapon fires and reloads in step
// with the arms. Entering "fire" and "reload" tells the weapon's agent
// "WeaponFire" and "WeaponReload" (the level's player counts them).
return {
    // EBlendTreeClasses.WEAPON (scripts compiled ahead of the engine see no
    // engine constants).
    Class = 528,
    Path = "data/weapons/sample_weapon/",
    Modes = {
        Single = {
            DefaultState = "idle",
            Animations = {
                idle = { Animation = "idle", Loop = true, LoopForever = true },
                fire = { Animation = "fire", Blend = 0.05, SignalOnInit = "WeaponFire" },
                reload = { Animation = "reload", SignalOnInit = "WeaponReload" },
            },
        },
    },
}
