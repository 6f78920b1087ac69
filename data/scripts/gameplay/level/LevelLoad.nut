// Loading a level: the engine's "map NAME" calls LoadMap(NAME). It keeps
// the name, tells the menus, and asks them to run the load's steps behind
// the loading screen. When no menu manager runs (QMenu.Initialized()
// false) or the loading thread is switched off (s_disable_loading_thread)
// the steps run here, one after the other, the loading screen kept alive
// by QMenu.LoadingTick between them.
//
// The steps read the level's description (data/levels/NAME/NAME.nut, made
// by the level generator: areas, map states, navigation) and hand it to
// the area loader. Each step appends its name to q_Level.Steps, which the
// engine's report lists with q_Level.Loads and q_Level.Failures.
//
// A level that cannot load (no description, a description that fails or
// returns no table, a step that fails) leaves no level behind: the one
// before is gone, the areas are unloaded, and the failing step throws one
// message that says why ("Level NAME: ..."): on the loading thread it is
// said as a script error and the load ends there; inline LoadMap throws it,
// so the "map" command fails.
//
// Another level part joins a load by adding a function to
// q_Level.AfterLoad (called with the description once the level stands),
// to q_Level.AfterParts (called with the description once every AfterLoad
// part has run: a save's state goes back onto the parts there), to
// q_Level.BeforeFinalize (called with the description just before the
// area loader's FinalizeMapLoad, for what the finalisation must see) or to
// q_Level.OnRelease (called without arguments when the level goes: the
// area loader's BeginShutdown has run, and the next load or UnloadLevel
// follows).

q_Level <- {
    Name = "",
    Description = null,
    Steps = [],
    // Levels that stood up, and loads that failed, since the start.
    Loads = 0,
    Failures = 0,
    // function(description), called in order at the end of the load.
    AfterLoad = [],
    // function(description), called in order once every AfterLoad part ran.
    AfterParts = [],
    // function(description), called in order before the load's finalisation.
    BeforeFinalize = [],
    // function(), called in order when the level goes.
    OnRelease = [],

    // The description of a level: the table its script file returns.
    // Throws "Level NAME: ..." when there is none.
    ReadDescription = function(name)
    {
        local path = "data/levels/" + name + "/" + name + ".nut"
        if (!::QFileSystem.Exist(path))
            throw "Level " + name + ": no description at " + path
        local description = null
        try
        {
            description = ::dofile(path, true)
        }
        catch (error)
        {
            throw "Level " + name + ": its description " + path + " failed: " + error
        }
        if (typeof description != "table")
            throw "Level " + name + ": its description " + path + " is not used: it returns " + typeof description +
                  ", not a table"
        return description
    }

    Step = function(name)
    {
        Steps.append(name)
    }

    // Why the load under way failed ("Level NAME: ..."), null while it runs.
    Error = null,

    // Runs one step of the load: false without running it once a step
    // failed; a step that fails leaves no level, counts the failure and
    // throws "Level NAME: ..." once.
    Run = function(step)
    {
        if (Error != null)
            return false
        try
        {
            step()
            return true
        }
        catch (error)
        {
            Error = typeof error == "string" && error.find("Level " + Name + ":") == 0 ? error
                                                                                      : "Level " + Name + ": " + error
            Failures++
            // The level goes, and its name with it.
            UnloadLevel()
            throw Error
        }
    }

    // A member of the description, or the fallback when it lacks one.
    Value = function(key, fallback)
    {
        return (Description != null && key in Description) ? Description[key] : fallback
    }
}

function LoadMap(name)
{
    q_Level.Name = name
    q_Level.Error = null
    // The loading screen takes the screen: the menus' pages go at once.
    if ("q_menuManager" in getroottable())
        ::q_menuManager.Clear(true, true)
    ::QMenu.SetLoadingLevelName(name)
    ::QMenu.RequestLoadMap()
    if (::QMenu.Initialized() && ::CVar.GetVar("s_disable_loading_thread").GetInt() == 0)
        return
    LoadMapInternal()
    ::QMenu.LoadingTick(0.25)
    LoadMapInternalCont()
    ::QMenu.LoadingTick(0.5)
    LoadMapInternalCont2()
    ::QMenu.LoadingTick(0.75)
    LoadMapInternalCont3()
    ::QMenu.LoadingTick(1.0)
}

// The menus' loading thread calls the four steps by name and reads the
// continuations' answers: LoadMapInternalCont's 1 lets the rest follow, 0
// ends the load there (a step failed); LoadMapInternalCont2's 0 goes on to
// the last step at once.

function LoadMapInternal()
{
    q_Level.Run(LoadMapStep1)
}

function LoadMapInternalCont()
{
    return q_Level.Run(LoadMapStep2) ? 1 : 0
}

function LoadMapInternalCont2()
{
    q_Level.Run(LoadMapStep3)
    return 0
}

function LoadMapInternalCont3()
{
    q_Level.Run(LoadMapStep4)
}

// Step 1: the description, and the navigation manager told an area load
// begins.
function LoadMapStep1()
{
    q_Level.Steps = []
    q_Level.Step("LoadMapInternal")
    ReleaseLevel()
    // Released: a load that fails from here leaves no level to release.
    q_Level.Description = null
    q_Level.Description = q_Level.ReadDescription(q_Level.Name)
    ::QAreaLoader.BeginAreaLoad()
}

// Step 2: the areas and their map states (the previous level's areas go
// first).
function LoadMapStep2()
{
    q_Level.Step("LoadMapInternalCont")
    ::QAreaLoader.LoadAreaGeometryDelayed(q_Level.Value("Areas", []), q_Level.Value("MapStates", {}),
                                          q_Level.Value("InitialMapState", ""), q_Level.Value("SectorFile", ""),
                                          q_Level.Value("FoliageFile", ""))
}

// Step 3: the navigation (empty data when the level has none).
function LoadMapStep3()
{
    q_Level.Step("LoadMapInternalCont2")
    local navigation = q_Level.Value("Navigation", "")
    if (navigation != "")
        ::QAreaLoader.LoadNavigation(navigation)
    else
        ::QAreaLoader.CreateEmptyNavigationData()
}

// Step 4: the load finished; the level's own parts follow.
function LoadMapStep4()
{
    q_Level.Step("LoadMapInternalCont3")
    foreach (part in q_Level.BeforeFinalize)
        part(q_Level.Description)
    ::QAreaLoader.FinalizeMapLoad()
    foreach (part in q_Level.AfterLoad)
        part(q_Level.Description)
    foreach (part in q_Level.AfterParts)
        part(q_Level.Description)
    q_Level.Loads++
}

// The standing level's parts go (nothing when no level stands): the area
// loader's shutdown first, then each q_Level.OnRelease part. A part that
// fails is printed and the others still go: what they hold (bodies, agents)
// must not outlive the level.
function ReleaseLevel()
{
    if (q_Level.Description == null)
        return
    ::QAreaLoader.BeginShutdown()
    foreach (part in q_Level.OnRelease)
    {
        try
        {
            part()
        }
        catch (error)
        {
            print("level release: a part failed: " + error + "\n")
        }
    }
}

// Unloads the level (the world object's Release).
function UnloadLevel()
{
    ReleaseLevel()
    // The level's physics script's controllers and water volumes go first.
    if ("q_LevelPhysics" in getroottable())
        q_LevelPhysics.Clear()
    // So do its sounds and audio volumes.
    if ("q_LevelSounds" in getroottable())
        q_LevelSounds.Clear()
    ::QAreaLoader.UnloadNavigation()
    ::QAreaLoader.UnloadAreaGeometry()
    q_Level.Name = ""
    q_Level.Description = null
}
