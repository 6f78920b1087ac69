// The sample player's first-person body, as the level's player gives it to
// its player controller: the legs stand, walk, run and sprint by the
// player's movement (blended by its speed) and crouch on the play request
// "Crouch" ("Default" stands again); turning in place past a quarter turn
// plays "turn"; the upper body holds the one weapon, "Rifle", which idles,
// plays "fire" once per shot and "reload" once, each going back to its
// idle when it ends; entering "fire" or "reload" asks the weapon the
// player holds (its agent's qm_oidWeapon, running
// SampleWeaponBlendTree.nut) to play its own. The controller bends the
// body toward the view from the rig's "Spine", "Spine1", "Neck" and
// "Head".
return {
    // EBlendTreeClasses.PLAYER (scripts compiled ahead of the engine see no
    // engine constants).
    Class = 8,
    Path = "data/characters/sample_player/",
    LegsAnimations = {
        Default = { idle = "idle", walk = "walk", run = "run", sprint = "sprint" },
        Crouch = "crouch",
        Special = { RotateRight = { Animation = "turn" }, RotateLeft = { Animation = "turn" } },
    },
    Weapons = {
        Rifle = {
            Default = { Animation = "idle", Loop = true },
            Special = {
                fire = { Animation = "fire", Blend = 0.05, SynchronizeWithWeapon = "fire" },
                reload = { Animation = "reload", SynchronizeWithWeapon = "reload" },
            },
        },
    },
}
