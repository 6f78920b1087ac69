#pragma once
// The "map" command's loader of the generated sample level, under either
// of its names ("sample" and the benchmark's "level2benchmark"). The level
// loads through the scripts: the loader hands the name to the scripts'
// LoadMap (data/scripts/gameplay/level/LevelLoad.nut), whose steps load the
// areas, map states and navigation (with the navigation manager's load
// bracket) through the QAreaLoader natives and then make the level's parts
// from its description (gameplay/level/ and gameplay/levels/: its look,
// flyer zones, machines, crates, system agents, player, flyer, placed
// entities and start camera, ragdolls, zones, breakable object and
// waters). Afterwards the loader keeps the placed entities the entity
// script answered (q_LevelParts.Entities), runs the level's sound script
// (LevelSounds.nut: sounds and audio volumes) once the load's sound states
// are over, and builds from the level's description script
// "data/levels/NAME/NAME.nut" (tools/levelgen writes it) what the scripts
// cannot make yet: the ragdolls' cuts, the creatures and their NPC, and
// holds the kit and animation assets. The map-state hooks of a level load run around the
// scripts' load (OnMapStateUnload of the state before, OnMapStateLoad of
// the state after). The next load replaces the level; the world's
// destruction at shutdown removes it. Any other name goes to the scripts'
// own LoadMap.
//
// Each area's physics mesh is referenced once the areas loaded (through
// ILevelPhysicsMeshes), so the level's collision trees are built or read
// with the level; the next load gives them back.
//
// The description's "KitAssets" (an array of ".hkt" paths without the
// extension) are taken through the level kit assets, which give back the
// previous level's first; an asset that does not load is said once and
// skipped.
//
// The load runs between the sound states of a level load (1 at its start,
// 0 at its end), as the front end's load will; the level's sound script
// runs after it.
//
// A missing or failing description, or a failing LoadMap of the scripts:
// one message through the message sink saying why, no level (the previous
// one is gone too), the command fails and the program runs on.
//
// CMapCommandScripts is the script host as the console's system commands
// see it: every call goes to the script service, LoadMap of the sample
// names through the loader, which calls the scripts' LoadMap itself.
// Main thread.

#include "console/IConsoleScripts.h"
#include "core/Vec3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CScriptObject;
class CWorld;

class CWorldService;

// The sound states of a level load, as the loader sets them.
class ILevelSounds
{
public:
    virtual ~ILevelSounds() = default;
    // 1 at the load's start, 0 at its end.
    virtual void SetPauseState(int state) {}
};

// The kit assets (".hkt") a level lists ("KitAssets": engine paths without
// the extension), as the loader takes them.
class ILevelKitAssets
{
public:
    virtual ~ILevelKitAssets() = default;
    // Gives back the references taken for the level before.
    virtual void ReleaseLevelKitAssets() {}
    // Takes a reference to the asset of path for the level; false when it
    // does not load.
    virtual bool TakeLevelKitAsset(const char* path) { return false; }
};

// The physics meshes of a level's areas, as the loader holds them.
class ILevelPhysicsMeshes
{
public:
    virtual ~ILevelPhysicsMeshes() = default;
    // Gives back the references of the level before.
    virtual void ReleaseLevelMeshes() {}
    // Takes a reference to each area mesh's physics mesh (built or read
    // from its cache now); areas without a mesh file are left out.
    virtual void ReferenceAreaMeshes(const TDynArray<String>& areas) {}
};

// The level's loose physics objects, as the loader makes them: each maker
// is handed the part of the description it reads (a key's value, or the
// whole description for makers of several keys; see the setters below).
class ILevelPhysicsObjects
{
public:
    virtual ~ILevelPhysicsObjects() = default;
    // Removes the objects of the level before.
    virtual void ClearLevelObjects() {}
    // Makes the objects the value lists; answers how many.
    virtual uint32_t MakeLevelObjects(CWorld& world, const CScriptObject& objects) { return 0; }
};

// The level's creatures (the description's "Creatures"), as the loader
// makes them once the level's animation assets are held.
class ILevelCreatures
{
public:
    virtual ~ILevelCreatures() = default;
    // Removes the creatures of the level before.
    virtual void ClearLevelCreatures() {}
    // Makes the creatures the description's value lists; answers how many.
    virtual uint32_t MakeLevelCreatures(CWorld& world, const CScriptObject& creatures) { return 0; }
};

// The level's placed scene entities (props, fog volumes, occluders,
// emitters, lights, probes, lightnings, flares), which the level's entity
// script (gameplay/levels/LevelEntities.nut, its MakeLevelEntities(level))
// makes through the kinds' natives; the level keeps them.
class ILevelSceneEntities
{
public:
    virtual ~ILevelSceneEntities() = default;
    // Removes the entities of the level before.
    virtual void ClearLevelEntities(CWorld& world) {}
    // Keeps the entities whose world indices the array lists (the entity
    // script's answer; anything else keeps none) for the next
    // ClearLevelEntities; answers how many of them exist.
    virtual uint32_t KeepLevelEntities(CWorld& world, const CScriptObject& ids) { return 0; }
};

class CLevelLoaderStandIn
{
public:
    // world: not owned, must outlive the loader.
    explicit CLevelLoaderStandIn(CWorldService& world) : m_world(world) {}
    CLevelLoaderStandIn(const CLevelLoaderStandIn&) = delete;
    CLevelLoaderStandIn& operator=(const CLevelLoaderStandIn&) = delete;
    // Not owned; null: no sound states. Must outlive the loader's loads.
    void SetLevelSounds(ILevelSounds* sounds) { m_sounds = sounds; }
    // Not owned; null: the level's kit assets are not taken. Must outlive
    // the loader's loads.
    void SetLevelKitAssets(ILevelKitAssets* assets) { m_kitAssets = assets; }
    // Where the level's animation assets ("Animations": ".hkt" paths
    // without the extension) are taken, as the kit assets are. Not owned;
    // null: they are not taken. Must outlive the loader's loads.
    void SetLevelAnimations(ILevelKitAssets* animations) { m_animations = animations; }
    // Where the level's area physics meshes are referenced. Not owned; null:
    // none are. Must outlive the loader's loads.
    void SetPhysicsMeshes(ILevelPhysicsMeshes* meshes) { m_physicsMeshes = meshes; }
    // Where the placed scene entities the entity script made are kept (and
    // removed at the next load). Not owned; null: they stay in the world.
    // Must outlive the loader's loads.
    void SetSceneEntities(ILevelSceneEntities* entities) { m_sceneEntities = entities; }
    // What takes the skinned meshes with ragdolls the level's ragdoll
    // script made from the description's "Ragdolls" (their cuts and
    // removal). Not owned; null: the meshes stay the world's. Must outlive
    // the loader's loads.
    void SetRagdolls(ILevelPhysicsObjects* ragdolls) { m_ragdolls = ragdolls; }
    // What takes the creatures the level's creature script made (handed
    // the script's answer; gameplay/levels/LevelCreatures.nut makes them
    // either way). Not owned; null: none. Must outlive the loader's loads.
    void SetLevelCreatures(ILevelCreatures* creatures) { m_creatures = creatures; }

    // Builds the sample level under name (IsSampleLevel must answer true);
    // false, with result's message, when it could not. levelScripts: whose
    // LoadMap loads the areas and map states (null: no areas are loaded).
    bool Load(const String& name, SCommandResult& result, IConsoleScripts* levelScripts = nullptr);
    // The names the loader builds; the scripts load every other.
    static bool IsSampleLevel(const String& name);

    uint32_t GetLoadCount() const { return m_loads; }
    uint32_t GetFailedCount() const { return m_failures; }
    // The steps the scripts' LoadMap ran in the last load (q_Level.Steps).
    const std::vector<std::string>& GetScriptSteps() const { return m_scriptSteps; }

private:
    // The scripts' LoadMap of name; false (said, areas unloaded) when it fails.
    bool RunLevelScripts(const String& name, IConsoleScripts& levelScripts, CWorld& world);
    void TakeKitAssets(const CScriptObject& assets, ILevelKitAssets* taker);

    CWorldService& m_world;
    ILevelSounds* m_sounds = nullptr;
    ILevelKitAssets* m_kitAssets = nullptr;
    ILevelKitAssets* m_animations = nullptr;
    ILevelPhysicsMeshes* m_physicsMeshes = nullptr;
    ILevelSceneEntities* m_sceneEntities = nullptr;
    ILevelPhysicsObjects* m_ragdolls = nullptr;
    ILevelCreatures* m_creatures = nullptr;
    uint32_t m_loads = 0;
    uint32_t m_failures = 0;
    std::vector<std::string> m_scriptSteps;
};

class CMapCommandScripts : public IConsoleScripts
{
public:
    // Neither is owned; both must outlive this object.
    CMapCommandScripts(IConsoleScripts& scripts, CLevelLoaderStandIn& loader) : m_scripts(scripts), m_loader(loader) {}

    bool LoadMap(const String& name, SCommandResult& result) override
    {
        return CLevelLoaderStandIn::IsSampleLevel(name) ? m_loader.Load(name, result, &m_scripts)
                                                        : m_scripts.LoadMap(name, result);
    }

    bool IsBriefingPaused() override { return m_scripts.IsBriefingPaused(); }
    bool AllowUpgrades() override { return m_scripts.AllowUpgrades(); }
    bool HasArea() override { return m_scripts.HasArea(); }
    int32_t GetMissionPDASize() override { return m_scripts.GetMissionPDASize(); }
    bool SetDifficulty(int32_t difficulty, SCommandResult& result) override
    {
        return m_scripts.SetDifficulty(difficulty, result);
    }
    bool AddGlobalEvent(float delay, const String& text, const String& sourceName, SCommandResult& result) override
    {
        return m_scripts.AddGlobalEvent(delay, text, sourceName, result);
    }
    bool ExternalSetParams(const TDynArray<String>& params, SCommandResult& result) override
    {
        return m_scripts.ExternalSetParams(params, result);
    }
    bool RunScriptFile(const String& path, SCommandResult& result) override
    {
        return m_scripts.RunScriptFile(path, result);
    }
    void Start(uint32_t mainThreadId) override { m_scripts.Start(mainThreadId); }
    bool IsInitialised() override { return m_scripts.IsInitialised(); }
    void RunStartFile() override { m_scripts.RunStartFile(); }
    void GetLevels(TDynArray<String>& levels) override { m_scripts.GetLevels(levels); }
    bool IsPlayerActive() override { return m_scripts.IsPlayerActive(); }
    void SetPaused(bool paused) override { m_scripts.SetPaused(paused); }
    void CallWorld(const char* function) override { m_scripts.CallWorld(function); }
    void Shutdown() override { m_scripts.Shutdown(); }
    bool HasWorld() override { return m_scripts.HasWorld(); }
    bool CallUser(const char* function, std::initializer_list<SScriptArg> args = {}) override
    {
        return m_scripts.CallUser(function, args);
    }
    String GetWeaponSlot() override { return m_scripts.GetWeaponSlot(); }
    bool GetAutoAimTarget(Vec3& position) override { return m_scripts.GetAutoAimTarget(position); }

private:
    IConsoleScripts& m_scripts;
    CLevelLoaderStandIn& m_loader;
};
