// The level's other parts joined to LoadMap's steps, once the level stands
// (after its machines, crates, system agents, player and flyer), in the
// order they build on each other: each is a script file of this folder
// whose function takes the description:
//
//   LevelEntities.nut   MakeLevelEntities   placed entities and start camera
//                                           (answers the entities' ids)
//   LevelRagdolls.nut   MakeLevelRagdolls   the ragdolls
//   LevelZones.nut      MakeLevelZones      trigger zones
//   LevelLift.nut       MakeLevelLift       the lift, its navigation, zone
//                                           and link
//   LevelPhysics.nut    MakeLevelPhysics    the breakable object and waters
//                                           (over the system agents)
//   LevelTriggers.nut   MakeLevelTriggers   physics triggers
//   LevelPremades.nut   MakeLevelPremades   premade physics objects
//   LevelNavOccluders.nut MakeLevelNavOccluders  navigation occluders of the
//                                           props, the water and the crates
//   LevelSounds.nut     LoadLevelSoundBanks the banks of its sounds
//   LevelAssets.nut     HoldLevelAssets     the kit and animation assets
//                                           the level holds
//   LevelCreatures.nut  MakeLevelCreatures  the creatures and their NPCs
//                                           (over the animation assets)
//   LevelNpc.nut        MakeLevelNpc        the NPCs' senses and voices and
//                                           the combat music
//   LevelCreatureCombat.nut MakeLevelCreatureCombat  the creatures' health
//                                           and strikes
//   LevelHazards.nut    MakeLevelHazards    what hurts whoever comes near
//   LevelExit.nut       MakeLevelExit       the gate out of the level
//   LevelCable.nut      MakeLevelCable      the cable between the posts
//   LevelRain.nut       MakeLevelRain       the rain map and its drops
//   LevelMirror.nut     MakeLevelMirror     the mirror on the wall
//   LevelProxy.nut      MakeLevelProxy      a proxy of the prop's skeleton
//   LevelNotices.nut    MakeLevelNotices    notices over the view
//   LevelFlyerRoute.nut MakeLevelFlyerRoute the flyer's patrol
//   LevelAgentKinds.nut MakeLevelAgentKinds the skiff, the ragdoll's agent
//                                           and the chest
//   LevelPhantoms.nut   MakeLevelPhantoms   the crate plate and the debris
//                                           ring
//   LevelCrackedBox.nut MakeLevelCrackedBox the second box, cracked, and
//                                           its ruin
//   LevelRagdollHook.nut MakeLevelRagdollHook the hoist over the ragdoll
//
// and once the level runs (its first world tick: the front end's load is
// over and its sound state with it, since a sound started in the load's
// sound state stays silent):
//
//   LevelSounds.nut     MakeLevelSounds     sounds and audio volumes
//
// Each file runs at every load (they keep what the next load must take
// away). A part that fails is printed and skipped; the others and the load
// go on. q_LevelParts.Entities holds the ids the entity script answered:
// those entities belong to the level and go when it goes (the engine's
// report counts them by kind).

q_LevelParts <- {
    Entities = []

    Parts = [
        ["LevelEntities.nut", "MakeLevelEntities"],
        ["LevelRagdolls.nut", "MakeLevelRagdolls"],
        ["LevelZones.nut", "MakeLevelZones"],
        ["LevelLift.nut", "MakeLevelLift"],
        ["LevelPhysics.nut", "MakeLevelPhysics"],
        ["LevelTriggers.nut", "MakeLevelTriggers"],
        ["LevelPremades.nut", "MakeLevelPremades"],
        ["LevelNavOccluders.nut", "MakeLevelNavOccluders"],
        ["LevelSounds.nut", "LoadLevelSoundBanks"],
        ["LevelAssets.nut", "HoldLevelAssets"],
        ["LevelCreatures.nut", "MakeLevelCreatures"],
        ["LevelNpc.nut", "MakeLevelNpc"],
        ["LevelCreatureCombat.nut", "MakeLevelCreatureCombat"],
        ["LevelHazards.nut", "MakeLevelHazards"],
        ["LevelExit.nut", "MakeLevelExit"],
        ["LevelCable.nut", "MakeLevelCable"],
        ["LevelRain.nut", "MakeLevelRain"],
        ["LevelMirror.nut", "MakeLevelMirror"],
        ["LevelProxy.nut", "MakeLevelProxy"],
        ["LevelNotices.nut", "MakeLevelNotices"],
        ["LevelFlyerRoute.nut", "MakeLevelFlyerRoute"],
        ["LevelAgentKinds.nut", "MakeLevelAgentKinds"],
        ["LevelPhantoms.nut", "MakeLevelPhantoms"],
        ["LevelCrackedBox.nut", "MakeLevelCrackedBox"],
        ["LevelRagdollHook.nut", "MakeLevelRagdollHook"],
    ]
    Running = [
        ["LevelSounds.nut", "MakeLevelSounds"],
    ]
    // Counts the levels that went, so the running parts of one that went
    // before it ran are not made.
    Released = 0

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
        if (!("q_World" in getroottable()))
            return
        local released = Released
        ::q_World.AddGlobalEvent(0.0, function() : (level, released)
        {
            if (released == ::q_LevelParts.Released)
                foreach (part in ::q_LevelParts.Running)
                    ::q_LevelParts.Run(part[0], part[1], level)
        })
    }

    // The placed entities go with the level (ids already gone are passed
    // over: the entity natives look every id up).
    RemoveEntities = function()
    {
        foreach (id in Entities)
            if (typeof id == "integer")
                ::CEntity.DeleteById(id)
        Entities = []
        Released++
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelParts.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelParts.RemoveEntities() })
