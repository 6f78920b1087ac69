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
// The level parts' record the scripts' load keeps
// (gameplay/levels/LevelParts.nut); null without one.
CScriptObject ScriptLevelParts()
{
    const CScriptObject parts = CScriptObject::GetRootTable().GetValue("q_LevelParts");
    return parts.IsTable() ? parts : CScriptObject();
}

// The level's sound script (gameplay/levels/LevelSounds.nut) and its
// MakeLevelSounds(level); a file or call that fails is reported by the host.
// Runs the level script file and calls its function with the level's
// description; the function's answer goes to result when given.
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
    if (m_physicsMeshes != nullptr)
        m_physicsMeshes->ReleaseLevelMeshes();
    if (m_sceneEntities != nullptr)
        m_sceneEntities->ClearLevelEntities(*world);
    if (m_ragdolls != nullptr)
        m_ragdolls->ClearLevelObjects();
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
    // natives as the scripts' load ran its parts (q_LevelParts); the level
    // keeps the ids it answered and removes them with it.
    if (m_sceneEntities != nullptr)
        m_sceneEntities->KeepLevelEntities(*world, ScriptLevelParts().GetValue("Entities"));
    // The ragdolls are the level's ragdoll script's; the tracker takes them.
    if (m_ragdolls != nullptr)
        m_ragdolls->MakeLevelObjects(*world, level.GetValue("Ragdolls"));
    if (m_sounds != nullptr)
        m_sounds->SetPauseState(0);
    // The level's sounds and audio volumes are its sound script's, which
    // drops the level before's first, once the load's sound states are over.
    RunLevelScript(*scripts, "gameplay/levels/LevelSounds.nut", "MakeLevelSounds", level);
    TakeKitAssets(level.GetValue("KitAssets"), m_kitAssets);
    TakeKitAssets(level.GetValue("Animations"), m_animations);
    // The creatures are the level's creature script's (meshes, agents and
    // all); what it answers is kept for the report and the level's end.
    CScriptObject creatures;
    RunLevelScript(*scripts, "gameplay/levels/LevelCreatures.nut", "MakeLevelCreatures", level, &creatures);
    if (m_creatures != nullptr)
        m_creatures->MakeLevelCreatures(*world, creatures);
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
