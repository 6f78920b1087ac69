#include "program/LevelLoaderStandIn.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "program/WorldService.h"
#include "render/SceneRenderParams.h"
#include "script/ScriptSystem.h"
#include "world/World.h"

#include <cstring>

bool CLevelLoaderStandIn::IsSampleLevel(const String& name)
{
    return std::strcmp(name.GetText(), "sample") == 0 || std::strcmp(name.GetText(), "level2benchmark") == 0;
}

bool CLevelLoaderStandIn::Load(const String& name, SCommandResult& result)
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
        ++m_failures;
        return false;
    }
    const char* initial = level.GetString("InitialMapState");
    const char* sectors = level.GetString("SectorFile");
    const char* foliage = level.GetString("FoliageFile");
    world->LoadAreaGeometryDelayed(level.GetValue("Areas"), level.GetValue("MapStates"),
                                   String(initial != nullptr ? initial : ""), String(sectors != nullptr ? sectors : ""),
                                   String(foliage != nullptr ? foliage : ""));
    world->OnMapStateLoad(world->GetCurrentMapStateName());
    if (m_scene != nullptr)
    {
        const CScriptObject flare = level.GetValue("LensFlare");
        const char* flareName = flare.IsTable() ? flare.GetString("Name") : nullptr;
        m_scene->SetLensFlareParams(String(flareName != nullptr ? flareName : ""),
                                    flare.IsTable() ? flare.GetFloat("Intensity") : 0.0f);
    }
    ++m_loads;
    result.message = String();
    return true;
}
