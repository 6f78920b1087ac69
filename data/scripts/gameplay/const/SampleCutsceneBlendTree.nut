// A cutscene blend tree on the sample prop's rig, as a cutscene script will
// give one: the lid rests shut until "open" is played by name; a custom
// animation cuts in at once. The rig has no "Fade" or "FOV" track, so the
// camera's fade stays 0 and its field of view is left alone.
return {
    // EBlendTreeClasses.CUTSCENE (scripts compiled ahead of the engine see
    // no engine constants).
    Class = 2064,
    Path = "data/props/sample_prop/",
    Animations = {
        closed = { Animation = "closed", Loop = true },
        open = "open",
    },
    DefaultState = "closed",
}
