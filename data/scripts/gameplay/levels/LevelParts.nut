// The level's other parts joined to LoadMap's steps, once the level stands
// (after its machines, crates, system agents, player and flyer), in the
// order they build on each other: each is a script file of this folder
// whose function takes the description:
//
//   LevelEntities.nut  MakeLevelEntities   placed entities and start camera
//                                          (answers the entities' ids)
//   LevelRagdolls.nut  MakeLevelRagdolls   the ragdolls
//   LevelZones.nut     MakeLevelZones      trigger zones
//   LevelPhysics.nut   MakeLevelPhysics    the breakable object and waters
//                                          (over the system agents)
//
// The level's sounds and audio volumes (LevelSounds.nut) are placed once the
// load's sound states are over, by the engine's loader.
//
// Each file runs at every load (they keep what the next load must take
// away). A part that fails is printed and skipped; the others and the load
// go on. q_LevelParts.Entities holds the ids the entity script answered
// (the engine keeps those entities with the level).

q_LevelParts <- {
    Entities = []

    Parts = [
        ["LevelEntities.nut", "MakeLevelEntities"],
        ["LevelRagdolls.nut", "MakeLevelRagdolls"],
        ["LevelZones.nut", "MakeLevelZones"],
        ["LevelPhysics.nut", "MakeLevelPhysics"],
    ]

    // The file's function with the description; its answer, or null when
    // the file or the call fails (printed).
    Run = function(file, name, level)
    {
        try
        {
            ::dofile(::SCRIPT_PATH + "gameplay/levels/" + file, true)
            return getroottable()[name](level)
        }
        catch (error)
        {
            print("level part " + file + " failed: " + error + "\n")
        }
        return null
    }

    Make = function(level)
    {
        Entities = []
        foreach (part in Parts)
        {
            local answer = Run(part[0], part[1], level)
            if (part[1] == "MakeLevelEntities" && typeof answer == "array")
                Entities = answer
        }
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelParts.Make(level) })
