#pragma once
// The visibility query of one grid against one beam tree: the cells are
// classified against the tree in one descent (visible cells are accepted
// with their subtrees, hidden ones dropped, undecided ones tested object by
// object), then small gathering jobs of at most 50 cells test the objects
// (sector, view distance and, in undecided cells, occlusion) and append the
// passing handles to the query's output list under its lock. Each job
// collects at most 8096 handles; the rest of its cells' objects are not
// drawn that frame.
//
// Threads: CVisibilityGrid::Query runs in a visibility job (group 3); its
// gathering jobs run in group 3 with priority 3 on any job thread. Grid,
// tree and sector graph are only read meanwhile. The output list's order
// depends on job timing.

#include "app/IJob.h"
#include "core/Mutex.h"
#include "scene/visibility/VisibilityGrid.h"
#include "world/JobArray.h"

#include <cstdint>

class CBeamTree;
class CJobManager;

// What the three queries read of the console variables and the camera.
struct SVisibilityQuerySettings
{
    bool checkSector = false;
    bool testOcclusion = true;
    bool testAsConvex = false;
    float distanceScale = 1.0f;
};

class CGatherAcceptedBSNodesJob : public IJob
{
public:
    CGatherAcceptedBSNodesJob(const CVisibilityGrid& grid, const CBeamTree& tree, const TVisHandleList& cells,
                              TVisHandleList& output, CMutex& outputLock, uint32_t first, uint32_t end,
                              const SVisibilityQuerySettings& settings)
        : m_grid(grid), m_tree(tree), m_cells(cells), m_output(output), m_outputLock(outputLock), m_first(first),
          m_end(end), m_settings(settings)
    {
    }
    bool Run() override;
    const char* GetName() const override { return "CGatherAcceptedBSNodesJob"; }
    uint32_t GetColor() const override { return 0xFFFFD700u; }
    // Objects the occlusion test hid (read once the job has run).
    uint32_t GetOccludedCount() const { return m_occluded; }

private:
    const CVisibilityGrid& m_grid;
    const CBeamTree& m_tree;
    uint32_t m_occluded = 0;
    const TVisHandleList& m_cells;
    TVisHandleList& m_output;
    CMutex& m_outputLock;
    uint32_t m_first;
    uint32_t m_end;
    SVisibilityQuerySettings m_settings;
};

class CGatherAcceptedSSNodesJob : public IJob
{
public:
    CGatherAcceptedSSNodesJob(const CVisibilityGrid& grid, const TVisHandleList& cells, const Vec3& eye,
                              TVisHandleList& output, CMutex& outputLock, uint32_t first, uint32_t end,
                              const SVisibilityQuerySettings& settings)
        : m_grid(grid), m_cells(cells), m_eye(eye), m_output(output), m_outputLock(outputLock), m_first(first),
          m_end(end), m_settings(settings)
    {
    }
    bool Run() override;
    const char* GetName() const override { return "CGatherAcceptedSSNodesJob"; }
    uint32_t GetColor() const override { return 0xFFFFD700u; }

private:
    const CVisibilityGrid& m_grid;
    const TVisHandleList& m_cells;
    Vec3 m_eye;
    TVisHandleList& m_output;
    CMutex& m_outputLock;
    uint32_t m_first;
    uint32_t m_end;
    SVisibilityQuerySettings m_settings;
};

// The cell lists and gathering jobs of one query target; the arrays keep
// their storage from frame to frame.
struct SGatherCellLists
{
    TVisHandleList tested;
    TVisHandleList accepted;
    TJobArray<CGatherAcceptedBSNodesJob, MEMTAG_VIS> testedJobs;
    TJobArray<CGatherAcceptedSSNodesJob, MEMTAG_VIS> acceptedJobs;

    // Job objects of the last query; call only once they have run.
    void DestroyJobs()
    {
        testedJobs.DestroyAll();
        acceptedJobs.DestroyAll();
    }
    uint32_t GetJobCount() const { return testedJobs.Count() + acceptedJobs.Count(); }
    // Objects hidden by occluders in the last query (once its jobs ran).
    uint32_t GetOccludedCount()
    {
        uint32_t occluded = 0;
        for (uint32_t i = 0; i < testedJobs.Count(); ++i)
            occluded += testedJobs[i].GetOccludedCount();
        return occluded;
    }
};

// Whether an object passes the distance test: a negative view distance
// always does; otherwise its box's distance from the eye must be below
// view distance x scale (an eye inside the box gives 0).
bool PassesViewDistance(const AABB& box, const Vec3& eye, float viewDistance, float distanceScale);

// The two job counts of a list of cells: one job at 50 cells or fewer
// (an empty list too), else (count + 49) / 50.
inline uint32_t GatherJobCount(uint32_t cells)
{
    return cells <= kGatherCellsPerJob ? 1u : (cells + kGatherCellsPerJob - 1) / kGatherCellsPerJob;
}
