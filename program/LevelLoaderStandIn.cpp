#include "program/LevelLoaderStandIn.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "program/WorldService.h"
#include "render/SceneRenderParams.h"
#include "script/ScriptSystem.h"
#include "world/Entity.h"
#include "world/World.h"
#include "script/ScriptObject.h"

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
    if (m_sounds != nullptr)
        m_sounds->ClearLevelSounds();
    if (m_physicsMeshes != nullptr)
        m_physicsMeshes->ReleaseLevelMeshes();
    m_soundsStarted = 0;
    if (m_kitAssets != nullptr)
        m_kitAssets->ReleaseLevelKitAssets();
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
    if (m_physicsMeshes != nullptr)
        m_physicsMeshes->ReferenceAreaMeshes(world->GetAreaNames());
    world->OnMapStateLoad(world->GetCurrentMapStateName());
    StartSounds(*world, level.GetValue("Sounds"));
    TakeKitAssets(level.GetValue("KitAssets"));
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

void CLevelLoaderStandIn::TakeKitAssets(const CScriptObject& assets)
{
    if (m_kitAssets == nullptr || !assets.IsArray())
        return;
    for (int64_t index = 0; index < assets.GetSize(); ++index)
    {
        const char* path = assets.GetString(CScriptKey(index));
        if (path == nullptr)
            ReportMessage("Level kit asset %lld: not a path", static_cast<long long>(index));
        else if (!m_kitAssets->TakeLevelKitAsset(path))
            ReportMessage("Level kit asset %s does not load", path);
    }
}

void CLevelLoaderStandIn::StartSounds(CWorld& world, const CScriptObject& sounds)
{
    if (m_sounds == nullptr || !sounds.IsArray())
        return;
    for (int64_t index = 0; index < sounds.GetSize(); ++index)
    {
        const CScriptObject sound = sounds.GetValue(CScriptKey(index));
        const char* event = sound.IsTable() ? sound.GetString("Event") : nullptr;
        const char* bank = sound.IsTable() ? sound.GetString("Bank") : nullptr;
        const CScriptObject position = sound.IsTable() ? sound.GetValue("Position") : CScriptObject();
        if (event == nullptr || bank == nullptr || !position.IsArray() || position.GetSize() != 3)
        {
            ReportMessage("Level sound %lld: it needs Event, Bank and a Position of three numbers",
                          static_cast<long long>(index));
            continue;
        }
        // The sound's own entity, which the sound follows and owns.
        CEntity* entity = CEntity::NewDummy(world);
        entity->AttachToWorld(world);
        entity->SetLocalPosition(Vec3{position.GetFloat(CScriptKey(int64_t(0))), position.GetFloat(CScriptKey(int64_t(1))),
                                      position.GetFloat(CScriptKey(int64_t(2)))});
        if (m_sounds->StartLevelSound(bank, event, int32_t(entity->GetId())))
            ++m_soundsStarted;
        else
        {
            ReportMessage("Level sound %s of %s does not play", event, bank);
            entity->DetachFromWorld(world);
            world.RemoveEntity(*entity);
        }
    }
}
