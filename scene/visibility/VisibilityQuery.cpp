/*
 * Turns one grid and one beam tree into a list of visible handles. Query first descends the cells
 * on the calling thread, sorting them into a tested and an accepted list, and only then submits
 * jobs that each walk a separate range of one list. The jobs filter objects into a local buffer
 * and take the shared output lock once, at the end. Both cell lists must stay unchanged until the
 * jobs have run, since the jobs hold references to them.
 */
#include "scene/visibility/VisibilityQuery.h"

#include "app/JobManager.h"
#include "scene/visibility/BeamTree.h"
#include "scene/visibility/VisibilitySectors.h"

#include <algorithm>
#include <cmath>

namespace
{
// Appends the collected handles under the output lock, growing the list to
// 2 x capacity + 2 x count when short.
void AppendHandles(TVisHandleList& output, CMutex& lock, const uint16_t* handles, uint32_t count)
{
    if (count == 0)
        return;
    // Held over the growth as well as the copy: Reserve may move the storage while another job of
    // the same query wants to append.
    CMutexLock guard(lock);
    if (output.Count() + count > output.Capacity())
        output.Reserve(2 * output.Capacity() + 2 * count);
    for (uint32_t i = 0; i < count; ++i)
        output.PushBack(handles[i]);
}

// Without a sector graph every sector counts as visible, so the sector check then rejects nothing.
bool SectorVisible(const CVisibilityGrid& grid, uint16_t sector)
{
    const IVisibilitySectors* sectors = grid.GetSectors();
    return sectors == nullptr || sectors->IsSectorVisible(sector);
}

template <typename TAccept>
bool GatherCells(const CVisibilityGrid& grid, const TVisHandleList& cells, uint32_t first, uint32_t end,
                 TVisHandleList& output, CMutex& lock, TAccept accept)
{
    uint16_t local[kGatherLocalHandles];
    uint32_t stored = 0;
    const TVisArray<SGridCell>& allCells = grid.GetCells();
    const TVisHandleList& next = grid.GetNextObjects();
    for (uint32_t i = first; i < end; ++i)
        for (uint16_t h = allCells[cells[i]].firstObject; h != kVisNone; h = next[h])
        {
            // The filter runs even when the buffer is full, so the occluded count still covers
            // objects whose handles no longer fit.
            if (!accept(grid.GetObject(h)))
                continue;
            if (stored < kGatherLocalHandles)
                local[stored++] = h;
        }
    AppendHandles(output, lock, local, stored);
    return true;
}
} // namespace

// Measures from the eye to the nearest point of the box, per axis, and compares squares to avoid a
// root. With the eye at 0 and a box from 10 to 14 on x, centre 12 and half size 2 give ex = 10; if
// y and z overlap the eye, the sum is 100. A limit of 10 fails because the comparison is strict,
// while 11 passes (100 < 121). A view distance of 0 therefore never passes, even with the eye
// inside the box.
bool PassesViewDistance(const AABB& box, const Vec3& eye, float viewDistance, float distanceScale)
{
    if (viewDistance < 0.0f)
        return true;
    const Vec3 c = box.GetCenter();
    const Vec3 h = (box.max - box.min) * 0.5f;
    const float ex = std::max(std::fabs(c.x - eye.x) - h.x, 0.0f);
    const float ey = std::max(std::fabs(c.y - eye.y) - h.y, 0.0f);
    const float ez = std::max(std::fabs(c.z - eye.z) - h.z, 0.0f);
    const float limit = viewDistance * distanceScale;
    return ex * ex + ey * ey + ez * ez < limit * limit;
}

// The tests run in the order sector, distance, occlusion, so the tree is asked only about objects
// that passed the first two, and the occluded count leaves out those rejected earlier.
bool CGatherAcceptedBSNodesJob::Run()
{
    const Vec3 eye = m_tree.GetEye();
    return GatherCells(m_grid, m_cells, m_first, m_end, m_output, m_outputLock, [&](const SVisibilityObject& o) {
        if (m_settings.checkSector && !SectorVisible(m_grid, o.sector))
            return false;
        const AABB box = o.GetBox();
        if (!PassesViewDistance(box, eye, o.viewDistance, m_settings.distanceScale))
            return false;
        if (!m_settings.testOcclusion)
            return true;
        const bool visible = m_settings.testAsConvex ? m_tree.TestBoxAsConvex(box) : m_tree.TestBox(box);
        if (!visible)
            ++m_occluded;
        return visible;
    });
}

// Needs no tree: these cells were classified as wholly visible, so only sector and distance can
// still reject an object. The eye is a copy held by the job.
bool CGatherAcceptedSSNodesJob::Run()
{
    return GatherCells(m_grid, m_cells, m_first, m_end, m_output, m_outputLock, [&](const SVisibilityObject& o) {
        if (m_settings.checkSector && !SectorVisible(m_grid, o.sector))
            return false;
        return PassesViewDistance(o.GetBox(), m_eye, o.viewDistance, m_settings.distanceScale);
    });
}

namespace
{
// Lists inner cells as well as leaves, because objects spanning a middle plane are held by the
// inner cell itself. The leaf check must come before the loop, as a leaf's firstChild is not a
// usable index.
void AcceptSubtree(const CVisibilityGrid& grid, uint16_t cell, TVisHandleList& accepted)
{
    accepted.PushBack(cell);
    const SGridCell& c = grid.GetCells()[cell];
    if (c.IsLeaf())
        return;
    for (uint16_t k = 0; k < 8; ++k)
        AcceptSubtree(grid, uint16_t(c.firstChild + k), accepted);
}

// Children start at the node their parent's classification left behind instead of at the root;
// this relies on each child box lying inside the parent's. An undecided cell goes into the tested
// list before its children are visited, since its own spanning objects need testing whatever
// becomes of the children.
void ClassifyCell(const CVisibilityGrid& grid, const CBeamTree& tree, uint16_t cell, uint32_t level,
                  const Vec3& cellMin, const Vec3& cellMax, uint32_t startNode, SGatherCellLists& lists)
{
    uint32_t node = startNode;
    switch (tree.ClassifyBox(startNode, AABB(cellMin, cellMax), node))
    {
    case BEAM_VISIBLE:
        AcceptSubtree(grid, cell, lists.accepted);
        return;
    case BEAM_HIDDEN:
        return;
    default:
        break;
    }
    lists.tested.PushBack(cell);
    const SGridCell& c = grid.GetCells()[cell];
    // Cells below the deepest level are leaves; the bound only guards.
    if (c.IsLeaf() || level >= CVisibilityGrid::kMaxLevels)
        return;
    for (uint32_t k = 0; k < 8; ++k)
    {
        Vec3 childMin, childMax;
        grid.GetChildBounds(cellMin, level, k, childMin, childMax);
        ClassifyCell(grid, tree, uint16_t(c.firstChild + k), level + 1, childMin, childMax, node, lists);
    }
}
} // namespace

void CVisibilityGrid::Query(CJobManager& jobs, const CBeamTree& tree, SGatherCellLists& lists,
                            TVisHandleList& output, CMutex& outputLock, const SVisibilityQuerySettings& settings) const
{
    // Lists and jobs of the previous query are dropped before the early return, so a query that
    // finds nothing also leaves no stale job counts. Those earlier jobs must have finished by now.
    lists.tested.Clear();
    lists.accepted.Clear();
    lists.DestroyJobs();
    // An empty grid answers nothing: no cell is worth a gather job.
    if (!tree.IsBuilt() || GetObjectCount() == 0)
        return;
    ClassifyCell(*this, tree, 0, 0, m_boundsMin, m_boundsMax, 0, lists);

    const uint32_t testedJobs = GatherJobCount(lists.tested.Count());
    // Reserved up front because the batch receives pointers to the emplaced jobs, which must not
    // move when later ones are added.
    lists.testedJobs.Reserve(testedJobs);
    SJobBatch batch = jobs.BeginBatch(int32_t(testedJobs), JOB_PRIORITY_HELPED, EJG_VISIBILITY);
    for (uint32_t k = 0; k < testedJobs; ++k)
    {
        // With 120 cells and 50 per job, three jobs take 0-50, 50-100 and 100-120. An empty list
        // still yields one job, with the range 0-0, which appends nothing.
        const uint32_t first = std::min(k * kGatherCellsPerJob, lists.tested.Count());
        const uint32_t end = std::min(first + kGatherCellsPerJob, lists.tested.Count());
        jobs.AddToBatch(batch, &lists.testedJobs.Emplace(*this, tree, lists.tested, output, outputLock, first, end,
                                                         settings));
    }
    jobs.EndBatch(batch);

    const uint32_t acceptedJobs = GatherJobCount(lists.accepted.Count());
    lists.acceptedJobs.Reserve(acceptedJobs);
    batch = jobs.BeginBatch(int32_t(acceptedJobs), JOB_PRIORITY_HELPED, EJG_VISIBILITY);
    for (uint32_t k = 0; k < acceptedJobs; ++k)
    {
        const uint32_t first = std::min(k * kGatherCellsPerJob, lists.accepted.Count());
        const uint32_t end = std::min(first + kGatherCellsPerJob, lists.accepted.Count());
        jobs.AddToBatch(batch, &lists.acceptedJobs.Emplace(*this, lists.accepted, tree.GetEye(), output, outputLock,
                                                           first, end, settings));
    }
    jobs.EndBatch(batch);
}
