#pragma once
// What the visibility grid asks of the sector graph: the sector that holds a
// box, the same kept while the box stays in it, giving a sector back, and
// whether the camera sees a sector this frame. CVisibilitySectorGraph
// answers from the program's sector manager.
//
// Threads: the finds and the visible bits are read from job threads while
// the graph does not change (it changes only while an area loads).

#include "core/AABB.h"
#include "scene/sectors/SectorManager.h"

#include <cstdint>

class IVisibilitySectors
{
public:
    virtual ~IVisibilitySectors() = default;
    // 0xFFFF: no sector holds the box.
    virtual uint16_t FindSector(const AABB& box) const = 0;
    // Keeps current while the box still lies in that sector, else finds it.
    virtual uint16_t FindSectorFrom(const AABB& box, uint16_t current) const = 0;
    // Gives a sector back; returns 0xFFFF.
    virtual uint16_t ReleaseSector(uint16_t sector) const = 0;
    // False for a sector index beyond the graph.
    virtual bool IsSectorVisible(uint32_t sector) const = 0;
};

// The sector manager's answers (not owned; must outlive this object).
// Before the manager's Init and after its Shutdown there is no graph: no
// box has a sector then.
class CVisibilitySectorGraph : public IVisibilitySectors
{
public:
    explicit CVisibilitySectorGraph(const CSectorManager& sectors) : m_sectors(sectors) {}
    uint16_t FindSector(const AABB& box) const override
    {
        return m_sectors.GetGraph() != nullptr ? m_sectors.FindSector(box) : uint16_t(0xFFFF);
    }
    uint16_t FindSectorFrom(const AABB& box, uint16_t current) const override
    {
        return m_sectors.GetGraph() != nullptr ? m_sectors.FindSectorFrom(box, current) : uint16_t(0xFFFF);
    }
    uint16_t ReleaseSector(uint16_t sector) const override { return m_sectors.ReleaseSector(sector); }
    bool IsSectorVisible(uint32_t sector) const override { return m_sectors.IsSectorVisible(sector); }

private:
    const CSectorManager& m_sectors;
};
