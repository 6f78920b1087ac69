// The sample prop's blend tree, as its machine's script will give it: a
// simplified tree whose lid rests shut until "open" is played by name.
return {
    // EBlendTreeClasses.SIMPLIFIED (scripts compiled ahead of the engine see
    // no engine constants).
    Class = 16,
    Path = "data/props/sample_prop/",
    Animations = {
        closed = { Animation = "closed", Loop = true },
        open = "open",
    },
    DefaultState = "closed",
    Blend = 0.2,
}
