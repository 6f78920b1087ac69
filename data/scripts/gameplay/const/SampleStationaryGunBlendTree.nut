// A stationary gun's blend tree on the sample prop's rig: the lid is the
// bone the gun turns by the player's view input while it is manned.
return {
    // EBlendTreeClasses.STATIONARY_GUN.
    Class = 272,
    Path = "data/props/sample_prop/",
    ProceduralTransformBone = "Lid",
    Animations = {
        idle = { Animation = "closed", Loop = true },
        manned = { Animation = "closed", Loop = true, IsInUse = true },
    },
    DefaultState = "idle",
}
