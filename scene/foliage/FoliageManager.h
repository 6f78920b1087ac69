#pragma once

// The foliage of the current area: its graph (elements, batches, storages),
// the area's path and the foliage lock that keeps the gathering job apart
// from every replacement or regeneration of the graph.
//
// Foliage files are the area path + ".fol": a binary object file holding
// the graph (properties and elements), the data version 14, the storage
// count and every batch's storage. The game only reads them; the tool
// operations (Regenerate, RegenerateAll) write them.
//
// Threads: Load runs on the loading thread, Reset on the thread that loads
// or unloads areas, Init on the start-up thread, Shutdown on the main
// thread; all take the lock. GetGraph is read without it by the main
// thread while no area load runs.

#include "core/Mutex.h"
#include "core/String.h"
#include "scene/graph/FoliageGraph.h"

#include <memory>

class CFileSystem;
class CRTTIRegistry;
class IFoliageResources;

class CFoliageManager
{
public:
    static constexpr const char* kExtension = ".fol";

    // files: where foliage files live; registry: the element classes;
    // resources: the meshes (none owned, all outlive the manager; registry
    // and resources may be null: no elements, respectively no meshes).
    CFoliageManager(CFileSystem& files, const CRTTIRegistry* registry, IFoliageResources* resources);
    ~CFoliageManager();
    CFoliageManager(const CFoliageManager&) = delete;
    CFoliageManager& operator=(const CFoliageManager&) = delete;

    // An empty graph.
    void Init();
    // The graph goes (under the lock).
    void Shutdown();
    // No area, an empty graph (under the lock).
    void Reset();
    // Reads path + ".fol" (under the lock). False, with an empty graph,
    // when the file is missing or not an object file (that one reported).
    bool Load(const String& path);
    // Writes path + ".fol" whole or not at all; false without a path or
    // when it cannot be written.
    bool Save();
    // Regenerates the current graph's instances (under the lock).
    bool Regenerate(const SFoliageGenerateOptions& options = {});
    // For every ".fol" file below levelsFolder: loads it, regenerates and
    // saves it. The last one stays loaded. False when one could not be
    // regenerated or saved (the others are still done).
    bool RegenerateAll(const String& levelsFolder, const SFoliageGenerateOptions& options = {});

    CFoliageGraph* GetGraph() const { return m_graph.get(); }
    const String& GetAreaPath() const { return m_areaPath; }
    CMutex& GetLock() { return m_lock; }

private:
    void NewGraph();

    CFileSystem& m_files;
    const CRTTIRegistry* m_registry;
    IFoliageResources* m_resources;
    std::unique_ptr<CFoliageGraph> m_graph;
    String m_areaPath;
    CMutex m_lock;
};
