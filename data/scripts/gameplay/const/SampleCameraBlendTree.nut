// The sample level's stand-in camera rig's blend tree (on the sample
// prop's rig until a camera rig exists): the idle is the prop's "closed",
// shakes swing the lid ("open") or hold it ("closed"), no roll or movement
// animations yet. Explosions near it shake it (QPhysic.Shake).
return {
    // EBlendTreeClasses.CAMERA.
    Class = 64,
    Path = "data/props/sample_prop/",
    IdleAnimation = "closed",
    ShakeBone = "Lid",
    RollBone = "Lid",
    MovementBone = "Base",
    ShakeAnimations = { swing = "open", hold = "closed" },
    RollAnimations = {},
    MovementAnimations = {},
}
