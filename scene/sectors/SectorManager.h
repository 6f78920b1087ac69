#pragma once

// The sector graph of the current area and the camera's view of it: which
// sector the camera is in and which sectors it sees (the visible bits the
// culling reads).
//
// Threads: the graph is replaced (Load, Clear, Rebuild) only while an area
// loads or unloads, when the main thread does no world work; the camera
// update runs on the main thread before the frame's visibility jobs, which
// then read the bits and find sectors while nothing changes them. There is
// no lock.

#include "core/BitSet.h"
#include "core/String.h"
#include "scene/graph/SectorGraph.h"

#include <functional>
#include <memory>

class CFileSystem;

class CSectorManager : public ISectorRebuildListener
{
public:
    // files: where sector files are read and written (not owned, outlives
    // the manager).
    explicit CSectorManager(CFileSystem& files);
    ~CSectorManager() override;
    CSectorManager(const CSectorManager&) = delete;
    CSectorManager& operator=(const CSectorManager&) = delete;

    // Start-up: an empty graph (the null sector), the camera in it, one bit.
    void Init();
    // Shutdown: the graph goes; nothing else may be called but Init.
    void Shutdown();
    // Area unload: no area, an empty graph, one visible bit.
    void Clear();
    // Area load: reads areaName + ".sec" (areaName keeps the engine's "\"
    // or "/" separators). False when the file is missing (the graph stays
    // empty) or refused (reported once with the file and the reason; the
    // graph stays empty and the area name is forgotten).
    bool Load(const String& areaName);
    // Writes areaName + ".sec", whole or not at all; false without an area
    // name or when it cannot be written.
    bool Save();

    void CollectSectorDescs(TDynArray<SSectorDesc>& list) const;
    // New boxes for the described sectors; everything is placed anew.
    void Rebuild(const TDynArray<SSectorDesc>& list);
    // Each frame, with the camera's world position: the current sector
    // (kept while "v_lock" is set) and the visible bits.
    void UpdateCameraSector(const Vec3& point);

    uint16_t FindSector(const AABB& box) const { return m_graph->FindSector(box); }
    uint16_t FindSectorFrom(const AABB& box, uint16_t hint) const { return m_graph->FindSectorFrom(box, hint); }
    // The index meaning no sector; changes nothing.
    uint16_t ReleaseSector(uint16_t index) const
    {
        (void)index;
        return CSector::kNoIndex;
    }
    // False for an index beyond the bits.
    bool IsSectorVisible(uint32_t index) const
    {
        return index < m_visible.GetBitCount() && m_visible.Test(index);
    }

    // Called after every rebuild so the visibility scene gives every object
    // its sector anew (empty: nothing to tell).
    void SetReassignHook(std::function<void()> hook) { m_reassign = std::move(hook); }

    CSectorGraph* GetGraph() const { return m_graph.get(); }
    // The graph's debug view (CSectorGraph::DebugDraw); 0 without a graph.
    uint32_t DebugDraw(CLineRender& drawer) const { return m_graph != nullptr ? m_graph->DebugDraw(drawer) : 0; }
    const CSector* GetCurrentSector() const { return m_current; }
    const String& GetAreaName() const { return m_areaName; }
    const CBitSet& GetVisibleBits() const { return m_visible; }

    void OnSectorsRebuilt() override;

private:
    void NewGraph();

    CFileSystem& m_files;
    std::unique_ptr<CSectorGraph> m_graph;
    CSector* m_current = nullptr;
    CBitSet m_visible;
    String m_areaName;
    std::function<void()> m_reassign;
};
