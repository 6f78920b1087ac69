// Start file of the scripts: run once by the script host on the Init thread,
// from the script folder (compiled by the build into data/scriptsbin64/).
// The game's scripts register their world object from here.

q_StartFileRan <- true
print("init.nut ran from " + SCRIPT_PATH + "\n")
QSystem.SetInitSquirrelProgress(0.0)

// The console's "sqrun NAME [params]" hands its parameters here first.
q_Common <- {
    Params = [],
    ExternalSetParams = function(...)
    {
        Params = []
        for (local i = 0; i < vargc; ++i)
            Params.append(vargv[i])
    }
}

// The sounds of the interface and the music, and the menu theme.
CSoundEngine.LoadSoundBank("data/sound/gui.fev", false)
CSoundEngine.LoadSoundBank("data/sound/music.fev", false)
CSoundEngine.PlayAndForget("music/music/menu", 0.0, 0.0, 0.0)

// The levels the game offers.
q_levels <- ["sample"]

// The parts of a level whose play a save keeps, by name (SaveGame.nut):
// each answers Save() with a plain table and takes it back in Restore.
q_SaveParts <- {}

// Level loading: LoadMap and its steps.
dofile(SCRIPT_PATH + "gameplay/level/LevelLoad.nut", true)
// The templates' answer the engine asks: the name of the level that stands
// (its load finished; empty while it loads and once it goes), after which
// the gameplay recorder names its files.
q_Templates <- {
    Level = ""
    GetCurrentLevelName = function() { return Level }
}
q_Level.AfterLoad.append(function(description) { ::q_Templates.Level = ::q_Level.Name })
q_Level.OnRelease.append(function() { ::q_Templates.Level = "" })
// The level's look from its description (after LevelLoad, which it joins).
dofile(SCRIPT_PATH + "gameplay/level/LevelLook.nut", true)
// The level's flyer zones from its description (joins LevelLoad too).
dofile(SCRIPT_PATH + "gameplay/level/LevelFlyerZones.nut", true)
// The benchmark run's flight (benchmark mode only).
dofile(SCRIPT_PATH + "gameplay/level/Benchmark.nut", true)
// Timed global events, and the level's timed map-state switch through them.
dofile(SCRIPT_PATH + "gameplay/level/GlobalEvents.nut", true)
dofile(SCRIPT_PATH + "gameplay/level/LevelMapState.nut", true)
QSystem.SetInitSquirrelProgress(0.5)

// The engine finds entities by id through this name.
function GetById(id)
{
    return ::CEntity.GetById(id)
}

// The game's pause changed (the application's pause flags): nothing of the
// scripts' own pauses with it yet.
function SetPaused(paused) {}

// The running area, as the world object answers it (null while no level
// runs): the application asks the root table (closing the window, the main
// menu's push, the recorder).
function GetArea()
{
    return ::q_World.GetArea()
}

// The player's user object: the input asks it whether the player is active
// and may move and jump (always, until the game's own scripts decide), the
// player's behaviour tells it of jumps (forward or not) and landings (the
// fall height).
qm_User <- {
    IsPlayerActive = function() { return true }
    AllowMove = function() { return true }
    AllowJump = function() { return true }
    OnJump = function(forward) {}
    OnLand = function(height) {}
    // The katana and its options row (input and the game options page ask).
    IsKatanaEnabled = function() { return false }
    // What the menus ask of the game being played: no death, cutscene or
    // survival game here; briefings are allowed. The automatic pause menu
    // is not: a level run on a video driver without a display never has
    // the window's focus and would open the pause menu at once (the game
    // itself still pauses while the window is not in front).
    IsPlayerDead = function() { return false }
    IsCutscenePlaying = function() { return false }
    AllowAutoPause = function() { return false }
    AllowBriefing = function() { return true }
    GetSurvivalController = function() { return null }
    GetPlaythroughDifficulty = function() { return 0 }
    EntityAnimatixActiveChanged = function(playId, onPanel) {}
    // The running game's figures into the profile (the menus call it before
    // they show or save the profile); the survival score has none to keep.
    UpdateProfile = function() {}
    SaveSurvivalScore = function() {}
    // The points level i can give at most (the profile page shows the
    // profile's points against them; 0 leaves the level out).
    LevelPoints = function(i) { return 1000 }
}
// The player's profile object (qm_User.qm_Profile): statistics and
// achievements, loaded and saved with the active profile.
dofile(SCRIPT_PATH + "gameplay/user/Profile.nut", true)

// The world object of the scripts, kept by the script host.
q_World <- {
    qm_User = ::qm_User
    // The running area's script object (none until areas have scripts).
    GetArea = function() { return null }
    StopGame = function() {}
    // Calls event (a function) once, delay seconds of game time from now.
    AddGlobalEvent = function(delay, event) { ::q_GlobalEvents.Add(delay, event) }
    // The host releases the world: the level goes.
    Release = function() { ::UnloadLevel() }
    // The world tick calls these every frame: the game delta first (or the
    // warm-up's while a loaded level warms up), after the physics step,
    // after the camera and visibility work, and in paused frames instead.
    // Update also flies the benchmark's camera (benchmark mode only) and
    // counts the global events down.
    Update = function(deltaTime)
    {
        ::q_Benchmark.Update(deltaTime)
        ::q_GlobalEvents.Update(deltaTime)
        ::q_LevelMission.Update(deltaTime)
    }
    WarmupUpdate = function(deltaTime) {}
    PostPhysics = function() {}
    CameraDependentUpdate = function() {}
    PausedUpdate = function() {}
    // A new sound engine (a restart): the interface's and the music's banks
    // again, the menu theme again outside a level, the level's sounds.
    SoundInit = function()
    {
        ::CSoundEngine.LoadSoundBank("data/sound/gui.fev", false)
        ::CSoundEngine.LoadSoundBank("data/sound/music.fev", false)
        if (::q_Level.Name == "")
            ::CSoundEngine.PlayAndForget("music/music/menu", 0.0, 0.0, 0.0)
        if ("q_LevelSounds" in getroottable())
            ::q_LevelSounds.Restart()
    }
}
// The world object's own frame step, before the level's parts join it.
local q_WorldOwnUpdate = q_World.Update
// The level's machines, crates, system agents, player and flyer from its
// description (they join LevelLoad's steps and the world object's step),
// then its other parts.
// What the level's kinds did (the report's level lines) and the decals
// its hits leave, which the scripts below count into them.
dofile(SCRIPT_PATH + "gameplay/levels/LevelReport.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelDecals.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelMachines.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelCrates.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelSystemAgents.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelPlayerWeapon.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelPlayerBody.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelPlayer.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelFlyer.nut", true)
// The level's placed entities, ragdolls, zones and physics (after
// the agents above, which its physics builds on).
dofile(SCRIPT_PATH + "gameplay/levels/LevelParts.nut", true)
// The level's flamethrower on the stationary gun (before the gun's file:
// its release shuts the flamethrower down before the gun goes).
dofile(SCRIPT_PATH + "gameplay/levels/LevelFlamethrower.nut", true)
// The level's cutscene actor, stationary gun, attachment and wings (joins
// LevelLoad and the world object's PostPhysics; its agents' objects answer
// GetById first).
dofile(SCRIPT_PATH + "gameplay/levels/LevelAnimatedKinds.nut", true)
// Saving and loading the game (after the level's parts, whose state it
// keeps and whose load steps it follows).
dofile(SCRIPT_PATH + "gameplay/level/SaveGame.nut", true)
// Starting a level from the menus, and the restart (after the save game,
// whose pending state a restart drops).
dofile(SCRIPT_PATH + "gameplay/level/LevelStart.nut", true)
// The menu's page stack, which the engine's menu manager drives.
dofile(SCRIPT_PATH + "gameplay/menu/MenuStack.nut", true)
// The achievements page's arrows, which the page stack plays while the page
// shows.
dofile(SCRIPT_PATH + "gameplay/menu/AchievementArrows.nut", true)
// The level's mission: objectives, hints, PDA entries, statistics and its
// end (after the world object and the agents' events it joins).
dofile(SCRIPT_PATH + "gameplay/level/LevelMission.nut", true)
// The level's HUD messages and crosshair and the cutscene helper (after
// the agents' events they join).
dofile(SCRIPT_PATH + "gameplay/level/LevelHud.nut", true)
dofile(SCRIPT_PATH + "gameplay/level/LevelCrosshair.nut", true)
dofile(SCRIPT_PATH + "gameplay/level/Cutscene.nut", true)
// The player's HUD, health, use key and flashlight (after the mission and
// the save game they report to; the HUD before the health it shows).
dofile(SCRIPT_PATH + "gameplay/level/LevelPlayerHud.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelPlayerHealth.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelUse.nut", true)
dofile(SCRIPT_PATH + "gameplay/levels/LevelFlashlight.nut", true)
// The level's parts above joined the world object's per-frame steps; with
// no level named (the menus before the first load and after an unload)
// they have nothing to step, so only the world object's own steps run then
// (the benchmark's camera, the global events, the mission). The parts a
// level's load makes join these steps at that load, outside this choice.
{
    local ownUpdate = q_WorldOwnUpdate
    local update = q_World.Update
    local postPhysics = q_World.PostPhysics
    local pausedUpdate = q_World.PausedUpdate
    q_World.Update <- function(deltaTime) : (ownUpdate, update)
    {
        if (::q_Level.Name != "")
            update(deltaTime)
        else
            ownUpdate(deltaTime)
    }
    q_World.PostPhysics <- function() : (postPhysics)
    {
        if (::q_Level.Name != "")
            postPhysics()
    }
    q_World.PausedUpdate <- function() : (pausedUpdate)
    {
        if (::q_Level.Name != "")
            pausedUpdate()
    }
}
QSystem.RegisterWorld(q_World)
QSystem.SetInitSquirrelProgress(1.0)
