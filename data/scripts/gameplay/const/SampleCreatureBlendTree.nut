// The sample creature's blend tree, as its creature script will give it:
// an NPC whose default set stands idle and walks by its movement vector,
// and an aim set holding the aim.
return {
    // EBlendTreeClasses.NPC (scripts compiled ahead of the engine see no
    // engine constants).
    Class = 3,
    Path = "data/characters/sample_creature/",
    AnimationSets = {
        Default = { Movement = { idle = "idle", walk = "walk" } },
        Aim = { Movement = { idle = "aim" } },
    },
}
