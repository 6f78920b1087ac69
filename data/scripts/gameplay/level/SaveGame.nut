// Saving and loading the game. The world object's SaveWorld runs on the
// engine's "Saving" thread (the main thread held meanwhile): it opens the
// save's data set and writes the level's state as one binary value, with
// the creatures' and the animated physics systems' animation states beside
// it. LoadWorld gets that value back, loads the level through LoadMap and,
// once the level stands, puts the player, the creatures' states, the
// animated systems' states and the map state back. The saved value is
// plain data (tables, arrays, strings, numbers, bools): the engine reads it
// back as data, never as code.
//
// The level's play (the player's health, the mission's figures, what was
// broken, opened or killed) is kept by the parts that own it: each part
// joins the root table's q_SaveParts by a name, and part.Save() answers a plain table
// that part.Restore(table) takes back once every part of the loaded level
// stands (q_Level.AfterParts). A save without a part's table leaves that
// part as the level's load made it.

q_SaveGame <- {
    // The state a LoadWorld asked for, until the level it loads stands.
    Pending = null
    Saved = 0
    Restored = 0
    Difficulty = 1

    // The standing level's animated physics systems (controllers with a
    // skeleton) by a name the level's next load gives them again.
    AnimatedSystems = function()
    {
        local systems = {}
        foreach (i, controller in ::q_LevelPhysics.Controllers)
            if (!::CAnimAnimatedSkeleton.IsNull(controller.GetSkeleton()))
                systems["physics " + i] <- controller
        local proxy = ::q_LevelProxy.Controller
        if (proxy != null && !::CAnimAnimatedSkeleton.IsNull(proxy.GetSkeleton()))
            systems["proxy"] <- proxy
        return systems
    }

    // The standing level's state: its name and map state, the player's
    // position and view (yaw and aim pitch, radians), the creatures' agent
    // ids (their states go in "bindata") and each animated system's parts
    // and bones (its skeleton's state goes in "bindata" too).
    State = function()
    {
        local state = { Level = ::q_Level.Name, MapState = ::QAreaLoader.GetCurrentMapStateName(),
                        Player = [], View = [], Creatures = [], Systems = [], Play = {} }
        foreach (name, part in ::q_SaveParts)
            state.Play[name] <- part.Save()
        foreach (name, controller in AnimatedSystems())
            state.Systems.append({ Name = name, State = controller.SerializeAnimationState() })
        if (::q_LevelPlayer.Agent != null)
        {
            local agent = ::q_LevelPlayer.Agent
            local p = agent.GetPosition()
            state.Player = [p.X, p.Y, p.Z]
            state.View = [agent.GetYaw(), agent.GetCreatureBehavior().GetAimPitch()]
        }
        // A dead creature's tree is not kept: its load lays it down anew
        // (a tree put back part way into its fall would stay there).
        foreach (made in ::q_LevelCreatures.Made)
            if (made.Agent != -1 && !::q_LevelCreatures.Fallen(made))
                state.Creatures.append(made.Agent)
        return state
    }

    Apply = function(state)
    {
        // The saved map state with its look (the light, the sky).
        if (state.MapState != "" && state.MapState != ::QAreaLoader.GetCurrentMapStateName())
        {
            ::QAreaLoader.ChangeMapStateRequest(state.MapState, false, 0)
            if (::q_Level.Description != null)
                ::SetMapStateLook(::q_Level.Description, state.MapState)
        }
        local agent = ::q_LevelPlayer.Agent
        if (agent != null && state.Player.len() == 3)
            agent.SetPosition(state.Player[0], state.Player[1], state.Player[2])
        // The view the player had: the yaw as the agent's turn about z, the
        // pitch as its aim; saves made before views were kept have none.
        if (agent != null && "View" in state && state.View.len() == 2)
        {
            local half = state.View[0] * 0.5
            agent.SetOrientation(cos(half), 0.0, 0.0, sin(half))
            agent.GetCreatureBehavior().SetAimPitch(state.View[1])
            ::q_LevelPlayer.PlaceCamera()
        }
        local creatures = 0
        foreach (id in state.Creatures)
            if (::QSaveGameSystem.LoadCreatureAnimationState(id))
                ++creatures
        // A save written before the systems were kept has none.
        local systems = 0
        local standing = AnimatedSystems()
        if ("Systems" in state)
            foreach (saved in state.Systems)
                if (saved.Name in standing && standing[saved.Name].DeserializeAnimationState(saved.State))
                    ++systems
        local parts = 0
        if ("Play" in state)
            foreach (name, saved in state.Play)
                if (name in ::q_SaveParts && typeof saved == "table")
                {
                    ::q_SaveParts[name].Restore(saved)
                    ++parts
                }
        Restored++
        // The loaded save's states and script files are used up.
        ::QSaveGameSystem.DeleteTempSQBINfiles()
        print("save game: restored " + state.Level + " (map state " + state.MapState + ", player " +
              (state.Player.len() == 3 ? format("%.2f %.2f %.2f", state.Player[0], state.Player[1], state.Player[2])
                                       : "none") +
              ("View" in state && state.View.len() == 2 ? format(", view %.3f %.3f", state.View[0], state.View[1]) : "") +
              ", creature states " + creatures + ", system states " + systems + ", play parts " + parts + ")\n")
    }

    // A saved value as LoadWorld takes it: the members of the right kinds.
    Valid = function(value)
    {
        if (typeof value != "table")
            return false
        foreach (name, kind in { Level = "string", MapState = "string", Player = "array", Creatures = "array" })
            if (!(name in value) || typeof value[name] != kind)
                return false
        foreach (number in value.Player)
            if (typeof number != "float" && typeof number != "integer")
                return false
        if ("View" in value)
        {
            if (typeof value.View != "array")
                return false
            foreach (number in value.View)
                if (typeof number != "float" && typeof number != "integer")
                    return false
        }
        foreach (id in value.Creatures)
            if (typeof id != "integer")
                return false
        if ("Play" in value && typeof value.Play != "table")
            return false
        if ("Systems" in value)
        {
            if (typeof value.Systems != "array")
                return false
            foreach (saved in value.Systems)
                if (typeof saved != "table" || !("Name" in saved) || typeof saved.Name != "string" ||
                    !("State" in saved) || typeof saved.State != "table")
                    return false
        }
        return value.Level != ""
    }
}

// The scripts' difficulty, which saves record and loads set.
function GetDifficulty()
{
    return ::q_SaveGame.Difficulty
}

q_World.SetDifficulty <- function(difficulty) { ::q_SaveGame.Difficulty = difficulty }
q_World.GetDifficulty <- function() { return ::q_SaveGame.Difficulty }

// The console's "save" and "quicksave": a manual save is the quick save.
// The request's vector moves the camera the save's picture is taken from
// (an offset, not a place): none, so the picture is what the player sees.
q_World.TrySaveGame <- function(checkpoint, manual, saveAI)
{
    if (::q_Level.Name == "" || !::QSaveGameSystem.CanSaveGame())
        return false
    return ::QSaveGameSystem.SaveGameAndProfileRequest(checkpoint, manual, ::CPPVec(0.0, 0.0, 0.0))
}

// The pause menu offers its save row only while a level stands and the
// engine can save now.
q_World.IsQuickSavePossible <- function()
{
    return ::q_Level.Name != "" && ::QSaveGameSystem.CanSaveGame()
}

// The pause menu's save row: the quick save (the user object may bring its
// own).
if (!("SaveGameFromMenu" in ::qm_User))
    ::qm_User.SaveGameFromMenu <- function() { return ::q_World.TrySaveGame("menu", true, false) }

q_World.SaveWorld <- function(areaInitial, level, finalSave, checkpoint)
{
    if (::q_Level.Name == "" || !::QSaveGameSystem.CreateSaveWriter(::q_Level.Name))
        return false
    local state = ::q_SaveGame.State()
    foreach (id in state.Creatures)
        ::QSaveGameSystem.SaveCreatureAnimationState(id)
    ::QSaveGameSystem.WriteBinaryMarker()
    if (!::QSaveGameSystem.WriteObject(state))
        return false
    ::q_SaveGame.Saved++
    return true
}

q_World.LoadWorld <- function(value, areaInitial)
{
    if (!::q_SaveGame.Valid(value))
        return false
    ::q_SaveGame.Pending = value
    ::LoadMap(value.Level)
    return true
}

q_Level.AfterParts.append(function(description)
{
    local state = ::q_SaveGame.Pending
    ::q_SaveGame.Pending = null
    if (state != null && state.Level == ::q_Level.Name)
        ::q_SaveGame.Apply(state)
})
