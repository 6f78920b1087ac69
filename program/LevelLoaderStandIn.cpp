#include "program/LevelLoaderStandIn.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "program/WorldService.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "world/Entity.h"
#include "world/World.h"
#include "script/ScriptObject.h"

#include <cstring>

namespace
{
// A level script's part made from the description: the file (from the
// script folder) runs, then its function(level), whose answer lands in
// result (null when the file or the call fails). A script folder without
// the file makes nothing (the host reports a script that fails).
void RunLevelScript(CScriptSystem& scripts, const char* file, const char* function, const CScriptObject& level,
                    CScriptObject* result = nullptr)
{
    if (!scripts.RunScriptFile(file, false))
        return;
    CScriptCall call;
    CScriptCall::Begin(CScriptObject::GetRootTable(), call, CScriptKey(function));
    call.PushObject(level);
    CScriptObject answer;
    if (call.GetResult(answer) && result != nullptr)
        *result = answer;
}

// The level's trigger zones, made by the zone script from the description:
// gameplay/levels/LevelZones.nut, its function MakeLevelZones(level).
void MakeLevelZones(CScriptSystem& scripts, const CScriptObject& level)
{
    RunLevelScript(scripts, "gameplay/levels/LevelZones.nut", "MakeLevelZones", level);
}
} // namespace



bool CLevelLoaderStandIn::IsSampleLevel(const String& name)
{
    return std::strcmp(name.GetText(), "sample") == 0 || std::strcmp(name.GetText(), "level2benchmark") == 0;
}

bool CLevelLoaderStandIn::RunLevelScripts(const String& name, IConsoleScripts& levelScripts, CWorld& world)
{
    SCommandResult scripted;
    if (!levelScripts.LoadMap(name, scripted))
    {
        ReportMessage("Level %s: the scripts' LoadMap failed: %s", name.GetText(), scripted.message.GetText());
        world.UnloadAreaGeometry();
        return false;
    }
    // The steps the scripts ran, for the report.
    m_scriptSteps.clear();
    const CScriptObject level = CScriptObject::GetRootTable().GetValue("q_Level");
    const CScriptObject steps = level.IsTable() ? level.GetValue("Steps") : CScriptObject();
    for (int64_t i = 0; steps.IsArray() && i < steps.GetSize(); ++i)
        m_scriptSteps.push_back(steps.GetValue(CScriptKey(i)).ToStringConverted().GetText());
    return true;
}

bool CLevelLoaderStandIn::Load(const String& name, SCommandResult& result, IConsoleScripts* levelScripts)
{
    result.message = String::Format("Level %s was not loaded", name.GetText());
    CWorld* world = m_world.GetWorld();
    CScriptSystem* scripts = CScriptSystem::GetCurrent();
    if (world == nullptr || scripts == nullptr)
    {
        ReportMessage("Level %s: no %s to load it into", name.GetText(), world == nullptr ? "world" : "script host");
        ++m_failures;
        return false;
    }
    // The description's path, as tools/levelgen writes it.
    const String path = String::Format("data/levels/%s/%s.nut", name.GetText(), name.GetText());
    if (m_sounds != nullptr)
        m_sounds->SetPauseState(1);
    if (m_agents != nullptr)
        m_agents->ClearLevelAgents();
    if (m_physicsMeshes != nullptr)
        m_physicsMeshes->ReleaseLevelMeshes();
    if (m_physicsObjects != nullptr)
        m_physicsObjects->ClearLevelObjects();
    if (m_sceneEntities != nullptr)
        m_sceneEntities->ClearLevelEntities(*world);
    if (m_ragdolls != nullptr)
        m_ragdolls->ClearLevelObjects();
    if (m_characters != nullptr)
        m_characters->ClearLevelObjects();
    if (m_machines != nullptr)
        m_machines->ClearLevelCreatures();
    if (m_creatures != nullptr)
        m_creatures->ClearLevelCreatures();
    if (m_kitAssets != nullptr)
        m_kitAssets->ReleaseLevelKitAssets();
    if (m_animations != nullptr)
        m_animations->ReleaseLevelKitAssets();
    world->OnMapStateUnload(world->GetCurrentMapStateName());
    CScriptObject level;
    const bool ran = scripts->RunScriptFile(path.GetText(), true, &level);
    if (!ran || !level.IsTable())
    {
        CFileSystem* files = GetFileSystem();
        if (files == nullptr || !files->FileExists(path))
            ReportMessage("Level %s: no description at %s", name.GetText(), path.GetText());
        else
            ReportMessage("Level %s: its description %s failed: %s", name.GetText(), path.GetText(),
                          ran ? "it returns no table" : scripts->GetLastError());
        world->UnloadAreaGeometry();
        if (m_sounds != nullptr)
            m_sounds->SetPauseState(0);
        ++m_failures;
        return false;
    }
    // The level's scripts load what their natives make: the areas, map
    // states and navigation.
    if (levelScripts != nullptr && !RunLevelScripts(name, *levelScripts, *world))
    {
        if (m_sounds != nullptr)
            m_sounds->SetPauseState(0);
        ++m_failures;
        return false;
    }
    if (m_physicsMeshes != nullptr)
        m_physicsMeshes->ReferenceAreaMeshes(world->GetAreaNames());
    world->OnMapStateLoad(world->GetCurrentMapStateName());
    // The placed entities are the entity script's, made through the kinds'
    // natives; the level keeps the ids it answers and removes them with it.
    CScriptObject placed;
    RunLevelScript(*scripts, "gameplay/levels/LevelEntities.nut", "MakeLevelEntities", level, &placed);
    if (m_sceneEntities != nullptr)
        m_sceneEntities->KeepLevelEntities(*world, placed);
    // The ragdolls are the level's ragdoll script's; the tracker takes them.
    RunLevelScript(*scripts, "gameplay/levels/LevelRagdolls.nut", "MakeLevelRagdolls", level);
    if (m_ragdolls != nullptr)
        m_ragdolls->MakeLevelObjects(*world, level.GetValue("Ragdolls"));
    if (m_characters != nullptr)
        m_characters->MakeLevelObjects(*world, level.GetValue("Characters"));
    if (m_sounds != nullptr)
        m_sounds->SetPauseState(0);
    // The level's sounds and audio volumes are its sound script's, which
    // drops the level before's first.
    RunLevelScript(*scripts, "gameplay/levels/LevelSounds.nut", "MakeLevelSounds", level);
    TakeKitAssets(level.GetValue("KitAssets"), m_kitAssets);
    TakeKitAssets(level.GetValue("Animations"), m_animations);
    // The creatures are the level's creature script's (meshes, agents and
    // all); what it answers is kept for the report and the level's end.
    CScriptObject creatures;
    RunLevelScript(*scripts, "gameplay/levels/LevelCreatures.nut", "MakeLevelCreatures", level, &creatures);
    if (m_creatures != nullptr)
        m_creatures->MakeLevelCreatures(*world, creatures);
    if (m_machines != nullptr)
        m_machines->MakeLevelCreatures(*world, level.GetValue("Machines"));
    MakeLevelZones(*scripts, level);
    // The map-object grid lies over the navigation the scripts loaded.
    if (m_physicsObjects != nullptr)
        m_physicsObjects->MakeLevelObjects(*world, level);
    if (m_systemAgents != nullptr)
        m_systemAgents->MakeLevelCreatures(*world, level.GetValue("SystemAgents"));
    // The breakable object and the water volumes are the level's physics
    // script's (over the grid set up above).
    RunLevelScript(*scripts, "gameplay/levels/LevelPhysics.nut", "MakeLevelPhysics", level);
    // The agents control the entities made above.
    if (m_agents != nullptr)
        m_agents->MakeLevelAgents(*world, level);
    ++m_loads;
    result.message = String();
    return true;
}

void CLevelLoaderStandIn::TakeKitAssets(const CScriptObject& assets, ILevelKitAssets* taker)
{
    if (taker == nullptr || !assets.IsArray())
        return;
    for (int64_t index = 0; index < assets.GetSize(); ++index)
    {
        const char* path = assets.GetString(CScriptKey(index));
        if (path == nullptr)
            ReportMessage("Level kit asset %lld: not a path", static_cast<long long>(index));
        else if (!taker->TakeLevelKitAsset(path))
            ReportMessage("Level kit asset %s does not load", path);
    }
}
