// The sample creature's blend tree, as its creature script will give it:
// an NPC whose default set stands idle and walks by its movement vector,
// an aim set holding the aim, and the set of a killed creature lying on its
// back, into which the others blend slowly enough to read as a fall.
return {
    // EBlendTreeClasses.NPC (scripts compiled ahead of the engine see no
    // engine constants).
    Class = 3,
    Path = "data/characters/sample_creature/",
    AnimationSets = {
        Default = { Movement = { idle = "idle", walk = "walk" }, Transitions = { Dead = { Blend = 0.6 } } },
        Aim = { Movement = { idle = "aim" }, Transitions = { Dead = { Blend = 0.6 } } },
        Dead = { Movement = { idle = "dead" } },
    },
}
