// Wings' blend tree on the sample prop's rig: like the attachment's, but
// wings have no set changes.
return {
    // EBlendTreeClasses.WINGS.
    Class = 128,
    Path = "data/props/sample_prop/",
    AnimationSets = {
        Default = { Movement = { idle = "closed", walk = "open" } },
        Held = { Movement = { idle = "open" } },
    },
}
