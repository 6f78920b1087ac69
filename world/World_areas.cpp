// A level's areas: loading them from a name or from the scripts' tables,
// the area meshes, unloading, and the developer aids.
//
// Area i is bit i of every 64-bit section mask, so a level has at most 64
// areas; the area list keeps one slot per area (null when its mesh failed),
// so slot i stays area i whatever failed before it.
#include "world/World.h"

#include "core/MessageSink.h"
#include "script/ScriptTableIterator.h"
#include "world/EntityCamera.h"
#include "world/SceneObjects.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint64_t kAllSections = ~uint64_t(0);
// The material set of area meshes.
const char* const kAreaMaterialSet = "*";
// How far in front of the camera SpawnAreaMeshAtCamera puts a mesh.
constexpr float kSpawnDistance = 5.0f;

// Bit n mod 64 of a script list's section index (negative indices wrap too).
uint64_t SectionBit(int64_t index) { return uint64_t(1) << uint64_t(((index % 64) + 64) % 64); }

// A section number is an integer or a float an integer can hold
// (truncated); anything else (NaN, an infinity, a text, a table) names no
// area.
bool IsSectionNumber(const CScriptObject& value)
{
    if (value.GetRawType() == OT_INTEGER)
        return true;
    return value.GetRawType() == OT_FLOAT && std::fabs(value.ToFloat()) < 9.2e18f;
}

// The section mask of a script list. Elements that are no section number
// are left out, said once for the list (level, map state, first such
// element, how many).
uint64_t ReadSections(const CScriptObject& list, const String& levelName, const String& stateName)
{
    uint64_t sections = 0;
    if (!list.IsArray())
        return 0;
    const int64_t count = list.GetSize();
    int64_t refused = 0;
    String first;
    for (int64_t i = 0; i < count; ++i)
    {
        const CScriptObject value = list.GetValue(CScriptKey(i));
        if (IsSectionNumber(value))
            sections |= SectionBit(value.ToInteger());
        else if (refused++ == 0)
            first = value.ToStringConverted();
    }
    if (refused > 0)
        ReportMessage("Level \"%s\", map state \"%s\": section numbers that are not valid are left out (%lld, the "
                      "first %s)",
                      levelName.GetText(), stateName.GetText(), static_cast<long long>(refused), first.GetText());
    return sections;
}

// levels/l01/area1 gives levels/l01/l01.
String LevelNameOf(const String& firstArea)
{
    const String directory = firstArea.GetDirectory();
    const char* text = directory.GetText();
    const char* slash = std::strrchr(text, '/');
    return directory + "/" + String(slash != nullptr ? slash + 1 : text);
}
} // namespace

IWorldStaticMesh* CWorld::MakeAreaMesh(const String& path, bool active)
{
    IWorldStaticMesh* mesh = m_services.entityKinds->NewStaticMesh(*this);
    if (mesh == nullptr)
        return nullptr;
    CEntity& entity = mesh->GetEntity();
    if (!mesh->LoadMesh(path, String(kAreaMaterialSet), String(), active))
    {
        // Not attached: the registry lets it go at the end of the frame.
        RemoveEntity(entity);
        return nullptr;
    }
    entity.SetFlags(entity.GetFlags() | IWorldStaticMesh::FLAG_AREA_GEOMETRY);
    if (IPhysicsBody* body = m_services.physics->CreateAreaBody(path, entity))
        mesh->SetPhysicsObject(body);
    entity.AttachToWorld(*this);
    return mesh;
}

void CWorld::RemoveAreaMesh(IWorldStaticMesh& mesh)
{
    CEntity& entity = mesh.GetEntity();
    if (entity.IsAttached())
        entity.DetachFromWorld(*this);
    RemoveEntity(entity);
}

void CWorld::SetCrashLevelInfo(const String& mapStateName)
{
    m_services.shell->SetCrashLevelInfo(m_levelName, mapStateName);
}

void CWorld::ClearLayers()
{
    m_layers.Clear();
    SMapStateLayer none;
    none.name = String(kNoAreasLayer);
    InsertLayer(none);
    SMapStateLayer all;
    all.name = String(kAllAreasLayer);
    all.sections = kAllSections;
    all.water = true;
    InsertLayer(all);
}

uint32_t CWorld::LoadAreaGeometry(const String& name)
{
    UnloadAreaGeometry();
    m_levelName = name;
    SetCrashLevelInfo(String(kAllAreasLayer));
    m_services.sectors->Load(name);
    m_services.foliage->Load(name);
    m_areaNames.PushBack(name);
    ClearLayers();
    m_currentStateName = String(kAllAreasLayer);
    m_currentSections = kAllSections;
    CreateAreaGeometry();
    return !m_areaGeometry.Empty() && m_areaGeometry[0] != nullptr ? m_areaGeometry[0]->GetEntity().GetId() : 0;
}

void CWorld::LoadAreaGeometryDelayed(const CScriptObject& areas, const CScriptObject& mapStates,
                                     const String& initialState, const String& sectorFile, const String& foliageFile)
{
    UnloadAreaGeometry();
    if (!areas.IsArray() || areas.GetSize() < 1 || !mapStates.IsTable())
        return;
    const int64_t count = areas.GetSize();
    if (count > int64_t(kMaxAreas))
        ReportMessage("Level has %lld areas; the first %u load, the rest are left out", static_cast<long long>(count),
                      kMaxAreas);
    for (int64_t i = 0; i < count && i < int64_t(kMaxAreas); ++i)
        m_areaNames.PushBack(areas.GetValue(CScriptKey(i)).ToStringConverted());

    m_levelName = LevelNameOf(m_areaNames[0]);
    SetCrashLevelInfo(initialState);
    m_services.sectors->Load(sectorFile.IsEmpty() ? m_levelName : sectorFile);
    m_services.foliage->Load(foliageFile.IsEmpty() ? m_levelName : foliageFile);
    ClearLayers();

    CScriptTableIterator it;
    it.Begin(mapStates);
    while (it.Next())
    {
        SMapStateLayer layer;
        layer.name = it.key.ToStringConverted();
        const CScriptObject& value = it.value;
        if (value.IsArray())
        {
            layer.sections = ReadSections(value, m_levelName, layer.name);
            layer.water = true;
        }
        else if (value.IsTable())
        {
            layer.sections = ReadSections(value.GetValue("Sections"), m_levelName, layer.name);
            const CScriptObject precache = value.GetValue("Precache");
            if (precache.IsArray())
                for (int64_t i = 0; i < precache.GetSize(); ++i)
                    layer.objectNames.PushBack(precache.GetValue(CScriptKey(i)).ToStringConverted());
            const CScriptObject water = value.GetValue("Water");
            layer.water = water.IsTable() && water.Exists("Enabled") && water.GetBool("Enabled");
        }
        else
            continue;
        InsertLayer(layer);
    }
    it.End();

    // "*" stands for every state: it lists every other state's objects.
    TDynArray<String> allObjects;
    for (const SMapStateLayer& layer : m_layers)
    {
        if (layer.name == String(kAllAreasLayer) || layer.name == String(kNoAreasLayer))
            continue;
        for (const String& object : layer.objectNames)
            allObjects.PushBack(object);
    }
    for (const String& object : allObjects)
        FindLayer(String(kAllAreasLayer))->objectNames.PushBack(object);

    m_currentStateName = initialState;
    if (const SMapStateLayer* initial = FindLayer(initialState))
        m_currentSections = initial->sections;
    else
    {
        m_currentSections = 0;
        m_currentStateName = String(kNoAreasLayer);
    }
    CreateAreaGeometry();
}

void CWorld::CreateAreaGeometry()
{
    for (uint32_t i = 0; i < m_areaNames.Count() && i < kMaxAreas; ++i)
        m_areaGeometry.PushBack(MakeAreaMesh(m_areaNames[i], (m_currentSections >> i) & 1));
}

void CWorld::UnloadAreaGeometry()
{
    for (IWorldStaticMesh* mesh : m_areaGeometry)
        if (mesh != nullptr)
            RemoveAreaMesh(*mesh);
    m_areaGeometry.Clear();
    m_areaNames.Clear();
    m_layers.Clear();
    m_currentStateName = String();
    m_services.physics->OnAreaUnload();
    m_visibilityScene->ClearAreaData();
    m_services.drawing->ResetRainMap();
    m_services.sectors->Clear();
    m_services.foliage->Clear();
    m_localMirror = nullptr;
    m_globalMirror = nullptr;
    m_mirrorForced = false;
    m_levelName = String();
    SetCrashLevelInfo(String());
}

uint32_t CWorld::GetLoadedAreaCount() const
{
    uint32_t count = 0;
    for (IWorldStaticMesh* mesh : m_areaGeometry)
        if (mesh != nullptr && mesh->GetGeometry() != nullptr)
            ++count;
    return count;
}

void CWorld::CollectLayerNames(TDynArray<String>& names) const
{
    for (const SMapStateLayer& layer : m_layers)
        names.PushBack(layer.name);
}

CEntity* CWorld::SpawnAreaMeshAtCamera(const String& path)
{
    IWorldStaticMesh* mesh = MakeAreaMesh(path, true);
    if (mesh == nullptr)
        return nullptr;
    CEntity& entity = mesh->GetEntity();
    if (m_camera != nullptr && m_camera->IsAttached())
    {
        const Matrix44& view = m_transforms.GetWorldMatrix(m_camera->GetTransformNode());
        // The camera looks down its -z axis.
        entity.SetLocalPosition(view.GetTranslation() - view.GetRow(2) * kSpawnDistance);
    }
    m_areaGeometry.PushBack(mesh);
    return &entity;
}
