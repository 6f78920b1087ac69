// Map states: the layer records, state changes and their two steps, the
// scripts' hooks, and the map cache.
#include "world/World.h"

#include "console/IConsoleMenus.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"
#include "world/WorldEntityKinds.h"

#include <algorithm>
#include <functional>
#include <set>

namespace
{
// Records sort by the identity of their interned names.
template <typename TRecord>
bool NameBefore(const TRecord& record, const String& name)
{
    return record.name < name;
}

// std::upper_bound passes the name first and the record second, the reverse of std::lower_bound,
// hence a second comparison.
template <typename TRecord>
bool NameAfter(const String& name, const TRecord& record)
{
    return name < record.name;
}

// object.function(arguments...) and its answer.
CScriptObject CallMember(const CScriptObject& object, const CScriptKey& function,
                         const std::function<void(CScriptCall&)>& push)
{
    CScriptObject answer;
    // A null object gives a null answer without running push, so callers can chain lookups and
    // test just the result.
    if (object.IsNull())
        return answer;
    CScriptCall call;
    CScriptCall::Begin(object, call, function);
    push(call);
    call.GetResult(answer);
    return answer;
}
} // namespace

// ---- Layer records

SMapStateLayer& CWorld::InsertLayer(const SMapStateLayer& layer)
{
    // upper_bound puts a record after those with the same name, while FindLayer returns the first
    // of them.
    const SMapStateLayer* at =
        std::upper_bound(m_layers.begin(), m_layers.end(), layer.name, NameAfter<SMapStateLayer>);
    // The index is taken before the insertion, which may move the array and leave the pointer
    // stale. For the same reason the returned reference should not be kept across another
    // insertion.
    const uint32_t index = uint32_t(at - m_layers.begin());
    m_layers.Insert(index, layer);
    return m_layers[index];
}

SMapStateLayer* CWorld::FindLayer(const String& name)
{
    SMapStateLayer* at = std::lower_bound(m_layers.begin(), m_layers.end(), name, NameBefore<SMapStateLayer>);
    return at != m_layers.end() && at->name == name ? at : nullptr;
}

SMapStateLayer& CWorld::FindOrAddLayer(const String& name)
{
    if (SMapStateLayer* found = FindLayer(name))
        return *found;
    SMapStateLayer layer;
    layer.name = name;
    return InsertLayer(layer);
}

bool CWorld::IsCurrentLayerWaterEnabled() const
{
    // Searches without adding, so a current state that has no record simply counts as having no
    // water.
    const SMapStateLayer* at =
        std::lower_bound(m_layers.begin(), m_layers.end(), m_currentStateName, NameBefore<SMapStateLayer>);
    return at != m_layers.end() && at->name == m_currentStateName && at->water;
}

// ---- State changes

int32_t CWorld::ChangeMapStateRequest(const String& name, bool flag, int32_t value)
{
    // Returns 0 when the request is refused, either during loading or for an unknown name; 1 when
    // the areas stay the same; 2 when the menus have started a change.
    if (m_services.menus->GetLoadingState() != 0)
        return 0;
    // Recorded before the lookup, so names without a layer record are recorded too, but requests
    // made during loading are not.
    m_services.shell->RecordMapStateRequest(name, flag, value);
    const SMapStateLayer* layer = FindLayer(name);
    if (layer == nullptr)
        return 0;
    m_requestedSections = layer->sections;
    m_requestedStateName = name;
    // Sections are bit masks of areas. Current 0b0110 and requested 0b0110 give answer 1 at once;
    // requested 0b1100 gives 2, and m_currentSections keeps its old value until LoadMapStateStep
    // finishes.
    if (m_requestedSections != m_currentSections)
    {
        m_services.menus->StartMapStateChange(flag, value);
        return 2;
    }
    // The areas stay: at most the state's name changes, without hooks.
    if (m_requestedStateName != m_currentStateName)
        m_currentStateName = m_requestedStateName;
    return 1;
}

// Calls change for each non-null area whose bit is set in the first mask and clear in the second.
// With in = 0b0110 and notIn = 0b1100, only area 1 is visited. Area indices must stay below 64,
// the width of the mask. The answer says whether an area was visited, not whether change
// succeeded.
template <typename TChange>
bool CWorld::ForEachAreaOnlyIn(uint64_t in, uint64_t notIn, TChange change)
{
    bool changed = false;
    for (uint32_t i = 0; i < m_areaGeometry.Count(); ++i)
    {
        const uint64_t bit = uint64_t(1) << i;
        if (m_areaGeometry[i] != nullptr && (in & bit) && !(notIn & bit))
        {
            change(i, *m_areaGeometry[i]);
            changed = true;
        }
    }
    return changed;
}

// Must run before LoadMapStateStep, which overwrites the current sections this step compares with
// the requested ones. Areas in both masks are left untouched.
bool CWorld::UnloadMapStateStep()
{
    const bool changed =
        ForEachAreaOnlyIn(m_currentSections, m_requestedSections, [this](uint32_t i, IWorldStaticMesh& mesh) {
            const uint32_t cached = FindCacheEntry(m_areaNames[i]);
            if (cached < m_mapCache.Count())
            {
                // The cache's own reference is given back before the entry, and with it the
                // pointer, goes away.
                m_mapCache[cached].resource->Release();
                m_mapCache.RemoveAt(cached);
            }
            mesh.RemoveFromScene();
            mesh.UnloadMesh();
        });
    // Runs after the areas are gone, and also when no area had to be unloaded.
    OnMapStateUnload(m_currentStateName);
    return changed;
}

bool CWorld::LoadMapStateStep()
{
    // The areas the requested state adds.
    const bool changed =
        ForEachAreaOnlyIn(m_requestedSections, m_currentSections, [this](uint32_t i, IWorldStaticMesh& mesh) {
            mesh.LoadNow();
            mesh.AddToScene();
            if (CGeometryRes* geometry = mesh.GetGeometry())
            {
                // The cache entry owns this extra reference; UnloadMapStateStep, UncacheMap,
                // CleanMapCache or a replacing insertion gives it back.
                geometry->AddRef(true);
                InsertCacheEntry(m_areaNames[i], geometry);
            }
        });
    // A copy, because a new request made while the hooks run would overwrite the member they are
    // being passed by reference.
    const String requested = m_requestedStateName;
    OnMapStateLoad(requested);
    // The current state is switched after the hooks, so during them IsCurrentLayerWaterEnabled
    // still answers for the old state.
    m_currentSections = m_requestedSections;
    m_currentStateName = requested;
    return changed;
}

// ---- The scripts' hooks

void CWorld::RunMapStateHooks(const String& name, bool load)
{
    // The hooks may change the layer records: work on a copy of the names.
    const TDynArray<String> objects = FindOrAddLayer(name).objectNames;
    CScriptSystem* scripts = CScriptSystem::GetCurrent();
    if (scripts != nullptr && !objects.Empty())
    {
        const CScriptObject area = scripts->GetWorld().GetValue(GetScriptSymbol(EScriptSymbol::qm_Area));
        const CScriptObject& templates = scripts->GetTemplatesManager();
        for (const String& object : objects)
        {
            const CScriptObject found = CallMember(area, GetScriptSymbol(EScriptSymbol::GetObjectByName), [&object](CScriptCall& call) {
                call.PushString(object.GetText()).PushBool(false);
            });
            // An object found in the area gets its own hook and the template is not tried.
            // Otherwise the template's ChangeMapState is called, with the template as first
            // argument and the direction as second; names with neither are skipped.
            if (!found.IsNull())
            {
                CallMember(found, load ? "OnMapStateLoad" : "OnMapStateUnload",
                           [](CScriptCall& call) { call.PushBool(false); });
                continue;
            }
            const CScriptObject templ = CallMember(templates, GetScriptSymbol(EScriptSymbol::GetTemplate), [&object](CScriptCall& call) {
                call.PushString(object.GetText());
            });
            if (templ.IsNull())
                continue;
            const CScriptObject change = templ.GetValue("ChangeMapState");
            if (change.IsNull())
                continue;
            CScriptCall call;
            CScriptCall::BeginRootCall(change, call);
            call.PushObject(templ).PushBool(load);
            call.Call();
        }
    }
    // Looked up again because the hooks may have moved or removed the record. The flag is set even
    // with no script system or no objects.
    FindOrAddLayer(name).loaded = load;
}

void CWorld::OnMapStateLoad(const String& name) { RunMapStateHooks(name, true); }

void CWorld::OnMapStateUnload(const String& name)
{
    // With no current state there is nothing to unload, and running the hooks would add a layer
    // record with an empty name.
    if (!name.IsEmpty())
        RunMapStateHooks(name, false);
}

// ---- The map cache

uint32_t CWorld::FindCacheEntry(const String& name) const
{
    const SMapCacheEntry* at = std::lower_bound(m_mapCache.begin(), m_mapCache.end(), name, NameBefore<SMapCacheEntry>);
    // A missing name gives Count(), one past the last index, so callers test the answer with "<
    // Count()".
    return at != m_mapCache.end() && at->name == name ? uint32_t(at - m_mapCache.begin()) : m_mapCache.Count();
}

// Takes over one reference from the caller. If the same resource is inserted again under its name,
// the caller's new reference stays and the entry's old one is released, leaving the entry with
// one.
void CWorld::InsertCacheEntry(const String& name, CGeometryRes* resource)
{
    const uint32_t found = FindCacheEntry(name);
    if (found < m_mapCache.Count())
    {
        // The entry's old reference is given back, not lost.
        CGeometryRes* replaced = m_mapCache[found].resource;
        m_mapCache[found].resource = resource;
        if (replaced != nullptr)
            replaced->Release();
        return;
    }
    // Searched again because FindCacheEntry answers Count() for a missing name, not the place that
    // keeps the entries sorted.
    const SMapCacheEntry* at = std::lower_bound(m_mapCache.begin(), m_mapCache.end(), name, NameBefore<SMapCacheEntry>);
    m_mapCache.Insert(uint32_t(at - m_mapCache.begin()), SMapCacheEntry{name, resource});
}

bool CWorld::CacheMap(const TDynArray<String>& names)
{
    CResourceManager<CGeometryRes>* geometry = m_services.geometry;
    if (geometry == nullptr)
        return false;
    bool added = false;
    for (const String& name : names)
    {
        // Names already cached, including repeats within this call, keep their entry and are not
        // fetched again.
        if (FindCacheEntry(name) < m_mapCache.Count())
            continue;
        if (CGeometryRes* resource = geometry->Get(CPath(name)))
        {
            InsertCacheEntry(name, resource);
            added = true;
        }
    }
    return added;
}

// Answers 1 when at least one entry was released and 2 when none matched.
int32_t CWorld::UncacheMap(const TDynArray<String>& names)
{
    const std::set<String> drop(names.begin(), names.end());
    bool released = false;
    for (uint32_t i = 0; i < m_mapCache.Count();)
    {
        if (drop.count(m_mapCache[i].name) == 0)
        {
            ++i;
            continue;
        }
        m_mapCache[i].resource->Release();
        // The index stays put, since the next entry moves into this place: dropping A and B from
        // A, B, C removes twice at index 0, then steps past C.
        m_mapCache.RemoveAt(i);
        released = true;
    }
    return released ? 1 : 2;
}

void CWorld::CleanMapCache()
{
    for (SMapCacheEntry& entry : m_mapCache)
        if (entry.resource != nullptr)
            entry.resource->Release();
    m_mapCache.Clear();
}
