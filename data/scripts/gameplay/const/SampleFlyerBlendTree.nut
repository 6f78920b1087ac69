// The sample flyer's blend tree: a flyer whose one set glides when it
// hangs still and beats its wings as its speed nears its cruising speed
// (the flight weight, fed by its flyer behaviour).
return {
    // EBlendTreeClasses.FLYER (scripts compiled ahead of the engine see no
    // engine constants).
    Class = 5,
    Path = "data/characters/sample_flyer/",
    AnimationSets = {
        Default = { Movement = { idle = "glide", flight = "beat" } },
    },
}
