// An attachment's blend tree on the sample prop's rig: its movement follows
// its parent creature's locomotion (master weight 0), resting shut at 0 and
// swinging open as the parent walks; a second set holds it open.
return {
    // EBlendTreeClasses.ATTACHMENT.
    Class = 1024,
    Path = "data/props/sample_prop/",
    AnimationSets = {
        Default = { Movement = { idle = "closed", walk = "open" } },
        Held = { Movement = { idle = "open" } },
    },
}
