/*
 * Keeps the lens-flare definitions in a map that owns them, beside a list of their names in the
 * order they were added. Load runs the script file, turns each table entry into a graph and passes
 * it to Add; Save goes the other way, from graphs to script tables to a script function. Add,
 * Remove and Clear change the map and the list together, so both hold the same names.
 */
#include "scene/graph/LensFlareDefinitions.h"

#include "core/MessageSink.h"
#include "scene/reflection/ObjectSerializerScript.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "script/ScriptTableIterator.h"

CLensFlareDefinitions::CLensFlareDefinitions(const CRTTIRegistry* registry, const SLensFlareServices& services)
    : m_registry(registry), m_services(services)
{
}

// The map holds plain pointers, so the definitions must be deleted here. This happens while
// m_services still exists, which they use to release their textures.
CLensFlareDefinitions::~CLensFlareDefinitions()
{
    Clear();
}

bool CLensFlareDefinitions::Load(CScriptSystem& scripts)
{
    CScriptObject result;
    if (!scripts.RunScriptFile(kFileName, false, &result))
    {
        ReportMessage("Lens-flare definitions %s not loaded: the script failed", kFileName);
        return false;
    }
    if (!result.IsTable())
    {
        ReportMessage("Lens-flare definitions %s not loaded: the script gave no table", kFileName);
        return false;
    }
    // Reached only once the script has given a table, so a failed load leaves the old definitions
    // untouched.
    Clear();
    m_names.Reserve(uint32_t(result.GetSize()));
    CScriptTableIterator it;
    it.Begin(result);
    while (it.Next())
    {
        CLensFlareGraph* definition = CreateGraphFromScript(it.value);
        if (definition == nullptr)
            continue;
        // Keys that convert to the same text end up as one entry: Add keeps the later definition.
        const String name = it.key.ToStringConverted();
        Add(name, definition);
    }
    it.End();
    return true;
}

void CLensFlareDefinitions::Clear()
{
    for (auto& [name, definition] : m_map)
        delete definition;
    m_map.clear();
    m_names.Clear();
}

ILensFlareDefinition* CLensFlareDefinitions::Find(const String& name)
{
    return FindGraph(name);
}

CLensFlareGraph* CLensFlareDefinitions::FindGraph(const String& name) const
{
    // A lookup with find does not insert an empty entry for an unknown name, as operator[] would.
    auto found = m_map.find(name);
    return found != m_map.end() ? found->second : nullptr;
}

void CLensFlareDefinitions::Add(const String& name, CLensFlareGraph* definition)
{
    auto found = m_map.find(name);
    if (found != m_map.end())
    {
        // The name stays listed once, the new definition replaces the old.
        delete found->second;
        found->second = definition;
        return;
    }
    m_names.PushBack(name);
    m_map.emplace(name, definition);
}

void CLensFlareDefinitions::Remove(const String& name)
{
    // Add lists a name once, so the search can stop at the first match.
    for (uint32_t i = 0; i < m_names.Count(); ++i)
        if (m_names[i] == name)
        {
            m_names.RemoveAt(i);
            break;
        }
    auto found = m_map.find(name);
    if (found != m_map.end())
    {
        delete found->second;
        m_map.erase(found);
    }
}

CLensFlareGraph* CLensFlareDefinitions::CreateGraphFromScript(const CScriptObject& value) const
{
    if (!value.IsTable())
        return nullptr;
    auto* definition = new CLensFlareGraph();
    // The registry has to be set before Read, which creates the elements through it. The services
    // are passed by address, so the definition must not outlive this object. The caller owns the
    // result.
    definition->SetRegistry(m_registry);
    definition->SetServices(&m_services);
    CObjectSerializerScript serializer(value);
    definition->Read(serializer);
    return definition;
}

bool CLensFlareDefinitions::Save(CScriptSystem& scripts)
{
    CScriptObject out = CScriptObject::CreateTable();
    // The map is walked in name order, not in the load order of m_names.
    for (const auto& [name, definition] : m_map)
    {
        CScriptObject table = CScriptObject::CreateTable();
        {
            CObjectSerializerScript serializer(table);
            definition->Write(serializer);
        }
        out.SetValue(CScriptKey(name), table);
    }
    // Built as a String: the scripts folder may be any length.
    const String path = String::Format("%s%s", scripts.GetScriptsDir().GetText(), kFileName);
    const CScriptObject function = CScriptObject::GetRootTable().GetValue("TextSerialize");
    CScriptObject result;
    CScriptCall call;
    const bool called = CScriptCall::BeginRootCall(function, call)
                            .PushObject(out)
                            .PushString(path.GetText())
                            .PushString("//Written by Lens Flare Editor\n")
                            .GetResult(result);
    // The result counts only if the call itself succeeded.
    return called && result.ToBool();
}
