#pragma once

// All lens-flare definitions, keyed by name: read once at start-up from the
// script file "gameplay/const/LensFlareDefinitions.nut" (a script whose
// value is a table of definitions in the script-table object form), and
// written back through the scripts' own "TextSerialize". Users find a
// definition by name each frame (ILensFlareLibrary).
//
// Threads: Load runs on the Init thread before any user holds a definition
// name; afterwards only the main thread uses the definitions. Load and Save
// run scripts, so they need the script thread.

#include "core/DynArray.h"
#include "core/String.h"
#include "render/LensFlareLibrary.h"
#include "scene/graph/LensFlareGraph.h"

#include <map>

class CRTTIRegistry;
class CScriptObject;
class CScriptSystem;

class CLensFlareDefinitions : public ILensFlareLibrary
{
public:
    // The definitions file, relative to the scripts folder.
    static constexpr const char* kFileName = "gameplay/const/LensFlareDefinitions.nut";

    // registry: makes the elements (not owned; null: definitions have no
    // elements). services: textures and camera of every definition (not
    // owned, copied).
    CLensFlareDefinitions(const CRTTIRegistry* registry, const SLensFlareServices& services);
    ~CLensFlareDefinitions() override;
    CLensFlareDefinitions(const CLensFlareDefinitions&) = delete;
    CLensFlareDefinitions& operator=(const CLensFlareDefinitions&) = delete;

    // Runs the definitions file and replaces the definitions with its
    // table's. A file that fails to run, or gives no table, keeps the
    // definitions already loaded and is reported once. Entries whose value
    // is not a table are skipped. False when nothing was replaced.
    bool Load(CScriptSystem& scripts);
    // Deletes every definition (users must have released theirs).
    void Clear();
    ILensFlareDefinition* Find(const String& name) override;
    CLensFlareGraph* FindGraph(const String& name) const;
    // Appends name and stores the definition (ownership passes); a name
    // already present has its old definition deleted.
    void Add(const String& name, CLensFlareGraph* definition);
    // Removes the name and deletes its definition.
    void Remove(const String& name);
    // Writes every definition into a table and hands it, with the file's
    // path under the scripts folder and a header line, to the root script
    // function "TextSerialize". False when that call fails or returns false.
    bool Save(CScriptSystem& scripts);
    // A definition read from a script table; null when value is no table.
    CLensFlareGraph* CreateGraphFromScript(const CScriptObject& value) const;

    // Names in load order.
    const TDynArray<String>& GetNames() const { return m_names; }
    uint32_t GetCount() const { return uint32_t(m_map.size()); }

private:
    const CRTTIRegistry* m_registry;
    SLensFlareServices m_services;
    std::map<String, CLensFlareGraph*> m_map;
    TDynArray<String> m_names;
};
