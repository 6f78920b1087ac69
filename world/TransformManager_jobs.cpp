// The transform hierarchy's per-frame work: the dirty scan and the update
// batches, and the notification of the changed owners.
#include "app/JobManager.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/TransformWalk.h"
#include "world/WorldServices.h"

#include <algorithm>

namespace
{
// Builds one job per batchSize entries of count, runs them as one batch and
// waits for the group, this thread running one of them (so a list of up to
// batchSize entries wakes no worker); the records are destroyed, their
// storage kept.
// Returns the job count.
template <typename TJob, typename... TExtra>
uint32_t RunBatch(CJobManager& jobs, TJobArray<TJob>& array, ETransformJobKind kind, CTransformManager& manager,
                  uint32_t count, TExtra... extra)
{
    const STransformJobKind& row = kTransformJobKinds[kind];
    const uint32_t jobCount = TransformJobCount(count, row.batchSize);
    array.Reserve(jobCount);
    for (uint32_t job = 0; job < jobCount; ++job)
    {
        const uint32_t first = job * row.batchSize;
        array.Emplace(manager, std::min(first, count), std::min(count, first + row.batchSize), extra...);
    }
    SJobBatch batch = jobs.BeginBatch(int32_t(jobCount), row.priority, row.group);
    for (uint32_t job = 0; job < jobCount; ++job)
        jobs.AddToBatch(batch, &array[job]);
    jobs.RunBatchAndWait(batch);
    array.DestroyAll();
    return jobCount;
}

bool RunsWhilePaused(const CEntity& owner)
{
    return owner.GetListPosition(WL_RENDER_LAYER_2) != -1;
}
} // namespace

bool CTransformUpdateJob::Run()
{
    for (uint32_t p = m_first; p < m_end; ++p)
        m_manager.UpdateRoot(m_manager.m_updateRoots[p]);
    return true;
}

void CTransformTickJobBase::RunRange(bool prepare)
{
    // The range is copied under the list's lock: a prepare operation may
    // append (and so move the list) while this job runs.
    constexpr uint32_t kMax = 64;
    static_assert(kTransformJobKinds[TJK_TICK].batchSize <= kMax && kTransformJobKinds[TJK_TICK_PREPARE].batchSize <= kMax,
                  "a tick job's range fits its copy");
    uint32_t nodes[kMax];
    const uint32_t count = m_manager.CopyChanged(m_first, m_end, nodes);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t node = nodes[i];
        CEntity* owner = m_manager.m_owners[node];
        if (owner == nullptr || (m_paused && !RunsWhilePaused(*owner)))
            continue;
        if (prepare)
            owner->TransformPrepare(m_first + i, node);
        else
            owner->TransformTick(m_first + i, node);
    }
}

uint32_t CTransformManager::CopyChanged(uint32_t first, uint32_t end, uint32_t* out)
{
    CMutexLock lock(m_changedLock);
    for (uint32_t p = first; p < end; ++p)
        out[p - first] = m_changed[p];
    return end - first;
}

void CTransformManager::UpdateRoot(uint32_t root)
{
    // The root's parent is clean (that is what made it a root) and every
    // node below a dirty one is dirty, so the subtree is recomputed whole,
    // parents first.
    WalkSubtree(m_links, root, [this](uint32_t node) {
        m_dirty.UnsetAtomic(node);
        const uint32_t parent = m_links[node].parent;
        ComputeRecord(node, parent != NO_NODE ? &m_records[parent] : nullptr);
        return true;
    });
}

void CTransformManager::Update()
{
    const uint32_t nodeCount = m_records.Count();
    const uint32_t wordCount = (nodeCount + 63) / 64;
    for (uint32_t word = 0; word < wordCount; ++word)
    {
        for (uint64_t bits = m_dirty.GetWord(word); bits != 0; bits &= bits - 1)
        {
            const uint32_t node = word * 64 + uint32_t(__builtin_ctzll(bits));
            const uint32_t parent = m_links[node].parent;
            if (parent == NO_NODE || !m_dirty.Test(parent))
                m_updateRoots.PushBack(node);
            if (m_owners[node] != nullptr && m_stamps[node] != m_updateStamp)
            {
                m_stamps[node] = m_updateStamp;
                m_changed.PushBack(node);
            }
        }
    }
    m_lastJobCount[TJK_UPDATE] = RunBatch(m_jobs, m_updateJobs, TJK_UPDATE, *this, m_updateRoots.Count());
    m_updateRoots.Clear();
    m_updateStamp = int16_t(uint16_t(m_updateStamp) + 1u);
}

void CTransformManager::Notify(bool paused)
{
    // Entries appended while this runs (on-demand recomputation by the
    // owners) are told too; those the prepare batch appends get only the
    // tick, whose batch counts the list after it.
    for (uint32_t p = 0; p < m_changed.Count(); ++p)
    {
        CEntity* owner = m_owners[m_changed[p]];
        if (owner != nullptr && (!paused || RunsWhilePaused(*owner)))
            owner->OnTransformChanged();
    }
    m_lastJobCount[TJK_TICK_PREPARE] =
        RunBatch(m_jobs, m_prepareJobs, TJK_TICK_PREPARE, *this, m_changed.Count(), paused);
    m_lastJobCount[TJK_TICK] = RunBatch(m_jobs, m_tickJobs, TJK_TICK, *this, m_changed.Count(), paused);
    m_scene.FlushPendingUpdates();
    m_changed.Clear();
}

void CTransformManager::NotifyChanged() { Notify(false); }

void CTransformManager::NotifyChangedPaused() { Notify(true); }
