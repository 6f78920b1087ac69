// The scene's per-frame flow: snapshot and occluder jobs, visibility jobs,
// the visible set, render-list jobs and the visibility events.
#include "scene/visibility/VisibilityScene.h"

#include "app/JobManager.h"
#include "console/definitions/RendererVars.h"
#include "console/definitions/VisibilityVars.h"

namespace
{
// A single bit of the type flags, so SendChanges masks with it rather than comparing.
constexpr uint32_t kTypeLightning = 256;

// Each frame step reads the variable afresh, so a change between two steps takes effect in the
// later one.
bool CullingOn() { return r_vis.GetInt() >= 2; }
} // namespace

// Environment maps are left out of the count because no visibility job of the frame queries their
// grid.
bool CVisibilityScene::HasNothingToCull() const
{
    return !m_hasView || (m_renderables.GetObjectCount() == 0 && m_lights.GetObjectCount() == 0);
}

// The job inputs are filled in even when culling is off; only running the jobs depends on "r_vis".
// They must all be written before the batch is started, since workers may read them from then on.
void CVisibilityScene::StartOccluderJobs()
{
    // The jobs are rewritten below: the last ones must have run.
    m_jobs.WaitGroupSpinning(EJG_OCCLUDERS);
    // A nonzero v_lock keeps the last view, sun matrix and mirror plane, so culling goes on from
    // the frozen view while the camera moves. The sun direction, the cascade distance and the
    // mirror's state are still read every frame.
    if (v_lock.GetInt() == 0)
    {
        m_hasView = m_world.GetCameraView(m_view);
        m_sunViewProjection = m_world.GetSunShadowViewProjection();
        m_mirrorPlane = m_world.GetMirrorPlane();
    }
    const int32_t insert = v_bsp_insert_into_beamtree.GetInt();

    m_cameraOccluders.inverseViewProjection = m_view.inverseViewProjection;
    m_cameraOccluders.position = m_view.position;
    m_cameraOccluders.hasView = m_hasView;
    m_cameraOccluders.insertOccluders = insert;

    m_cascadeOccluders.viewProjection = m_view.viewProjection;
    m_cascadeOccluders.inverseViewProjection = m_view.inverseViewProjection;
    m_cascadeOccluders.sunViewProjection = m_sunViewProjection;
    m_cascadeOccluders.sunDirection = m_world.GetSunDirection();
    m_cascadeOccluders.nearDistance = m_view.nearDistance;
    m_cascadeOccluders.farDistance = m_world.GetCascadeFarDistance();
    m_cascadeOccluders.hasView = m_hasView;
    m_cascadeOccluders.insertOccluders = insert;

    // Kept in a member so that StartVisibilityJobs, FinishVisibility and BuildRenderLists all
    // decide by the same answer for this frame.
    m_mirrorActive = m_world.IsMirrorActive();
    m_mirrorOccluders.mirrorPlane = m_mirrorPlane;
    m_mirrorOccluders.inverseViewProjection = m_view.mirrorInverseViewProjection;
    m_mirrorOccluders.mirrorCamera = m_view.mirrorCamera;
    // The mirror's matrix and camera come from the view snapshot, so without a view an active
    // mirror counts as inactive for the job.
    m_mirrorOccluders.mirrorActive = m_mirrorActive && m_hasView;
    m_mirrorOccluders.insertOccluders = insert;

    if (!CullingOn())
        return;
    // The three occluder jobs count as run whether workers take them or they run on this thread
    // just below.
    m_stats.jobsRun += 3;
    if (HasNothingToCull())
    {
        // The trees serve no query: building them here costs less than
        // waking three workers, frame after frame of the start screen.
        m_cameraOccluders.Run();
        m_cascadeOccluders.Run();
        m_mirrorOccluders.Run();
        return;
    }
    SJobBatch batch = m_jobs.BeginBatch(3, 4, EJG_OCCLUDERS);
    m_jobs.AddToBatch(batch, &m_cameraOccluders);
    m_jobs.AddToBatch(batch, &m_cascadeOccluders);
    m_jobs.AddToBatch(batch, &m_mirrorOccluders);
    m_jobs.EndBatch(batch);
}

void CVisibilityScene::StartVisibilityJobs()
{
    // The queries read the beam trees that group 2 builds, so those must be complete before any
    // visibility job starts.
    m_jobs.WaitGroupSpinning(EJG_OCCLUDERS);
    // A visibility pass not finished yet is finished first.
    m_jobs.WaitGroupSpinning(EJG_VISIBILITY);
    // The lock freezes the distance scales along with the view; otherwise the frozen picture would
    // still change with distance.
    if (v_lock.GetInt() == 0)
        m_world.UpdateDistanceScales();
    // The values of 1.0 are neutral scales, in place before the world is asked for its own.
    float objects = 1.0f, lights = 1.0f, shadowCasters = 1.0f;
    m_world.GetDistanceScales(objects, lights, shadowCasters);
    const bool checkSector = v_grid_check_sector.GetInt() != 0;
    // This setting and the convex one below are levels, each adding a query: 1 covers the camera's
    // renderables and the mirror, 2 adds the lights, 3 adds the sun's shadow casters. At 2, for
    // example, the lights are checked but the shadow casters are not.
    const int32_t boxes = v_grid_check_boxes.GetInt();
    const int32_t convex = v_grid_check_boxes_as_convex.GetInt();

    CCameraVisibilityJob& camera = m_cameraVisibility;
    camera.tree = &m_cameraTree;
    camera.renderablesGrid = &m_renderables;
    camera.lightsGrid = &m_lights;
    camera.visibleRenderables = &m_cameraVisible;
    camera.visibleLights = &m_cameraLights;
    camera.renderablesSettings = SVisibilityQuerySettings{checkSector, boxes >= 1, convex >= 1, objects};
    camera.lightsSettings = SVisibilityQuerySettings{checkSector, boxes >= 2, convex >= 2, lights};

    CCascadeVisibilityJob& sun = m_cascadeVisibility;
    sun.tree = &m_sunTree;
    sun.grid = &m_renderables;
    sun.visible = &m_sunVisible;
    sun.settings = SVisibilityQuerySettings{checkSector, boxes >= 3, convex >= 3, shadowCasters};

    // The reflected view culls as the sun's does, with the object distances
    // of the camera; without an active mirror it sees nothing.
    CMirrorVisibilityJob& mirror = m_mirrorVisibility;
    mirror.tree = &m_mirrorTree;
    mirror.grid = &m_renderables;
    mirror.visible = &m_mirrorList;
    mirror.settings = SVisibilityQuerySettings{checkSector, boxes >= 1, convex >= 1, objects};
    const bool mirrored = m_mirrorActive && m_hasView;
    // No mirror job will run to replace the old result, and BuildRenderLists reads this list
    // whenever the mirror is active, even without a view. Clearing it keeps handles of an earlier
    // frame out.
    if (!mirrored)
        m_mirrorList.Clear();

    if (!CullingOn())
        return;
    // The batch below is opened with this count, so it must equal the number of jobs added: two,
    // and the mirror's as a third under the same condition.
    const uint32_t count = mirrored ? 3 : 2;
    m_stats.jobsRun += count;
    if (HasNothingToCull())
    {
        // The queries only clear their outputs: they run here.
        m_cameraVisibility.Run();
        m_cascadeVisibility.Run();
        if (mirrored)
            m_mirrorVisibility.Run();
        return;
    }
    SJobBatch batch = m_jobs.BeginBatch(int32_t(count), JOB_PRIORITY_HELPED, EJG_VISIBILITY);
    m_jobs.AddToBatch(batch, &m_cameraVisibility);
    m_jobs.AddToBatch(batch, &m_cascadeVisibility);
    if (mirrored)
        m_jobs.AddToBatch(batch, &m_mirrorVisibility);
    m_jobs.EndBatch(batch);
}

void CVisibilityScene::FinishVisibility()
{
    // The visible lists and the gather lists are written by group 3 and may only be read once it
    // is done.
    m_jobs.WaitGroupSpinning(EJG_VISIBILITY);
    SGatherCellLists* targets[] = {&m_cameraVisibility.renderables.lists, &m_cameraVisibility.lights.lists,
                                   &m_cascadeVisibility.renderables.lists, &m_mirrorVisibility.renderables.lists};
    // Occluded: what the camera would have drawn but its occluders hide.
    const uint32_t occluded = m_cameraVisibility.renderables.lists.GetOccludedCount();
    // The camera has two gather lists, for renderables and lights; the sun and the mirror have one
    // each. Their jobs add to those counted in StartVisibilityJobs. The loop comes before the
    // "r_vis" test, so jobs left from a culled frame are destroyed even if culling has just been
    // switched off.
    for (SGatherCellLists* lists : targets)
    {
        m_stats.jobsRun += lists->GetJobCount();
        lists->DestroyJobs();
    }
    // Sized by slots, not by live objects, because handles index slots and a high slot can be in
    // use while lower ones are free.
    m_visibleRenderables.Resize(m_renderables.GetObjectSlotCount());
    if (!CullingOn())
    {
        // Every slot's bit is set, free ones included, so WasVisible says true for any handle
        // within the slot count.
        m_visibleRenderables.SetAll();
        return;
    }
    // The set still holds the last frame's bits; without clearing, an object once seen would stay
    // visible.
    m_visibleRenderables.ClearAll();
    for (uint16_t handle : m_cameraVisible)
        m_visibleRenderables.Set(handle);
    ++m_stats.framesCulled;
    m_stats.lastVisible = m_cameraVisible.Count();
    m_stats.lastVisibleLights = m_cameraLights.Count();
    m_stats.lastShadowCasters = m_sunVisible.Count();
    // Frames without a mirror leave both numbers alone, so the last mirrored result remains
    // readable in the report.
    if (m_mirrorActive && m_hasView)
    {
        ++m_stats.framesMirrored;
        m_stats.lastMirrorVisible = m_mirrorList.Count();
    }
    m_stats.lastOccluded = occluded;
    m_stats.occluded += occluded;
}

// Cuts a handle list into jobs that each cover a half-open range of it. BuildRenderLists computes
// the number of jobs ahead with the same rule, so the two must change together.
void CVisibilityScene::AddRenderListJobs(const CVisibilityGrid& grid, const TVisHandleList& handles,
                                         uint16_t viewMask, bool whole)
{
    const uint32_t count = handles.Count();
    // An empty list also lands here and gives one job with the range 0 to 0.
    if (whole || count <= kRenderListJobHandles)
    {
        m_renderListJobs.Emplace(m_world, grid, handles, viewMask, 0, count);
        return;
    }
    // With a job size of N and 2N + 1 handles the ranges are 0 to N, N to 2N and 2N to 2N + 1; the
    // minimum trims the last one to the list's end.
    for (uint32_t first = 0; first < count; first += kRenderListJobHandles)
        m_renderListJobs.Emplace(m_world, grid, handles, viewMask, first,
                                 std::min(first + kRenderListJobHandles, count));
}

// Looks handles up in the renderables grid only, so a list of light handles must not be passed:
// the numbers would name unrelated objects.
void CVisibilityScene::SubmitOnMainThread(const TVisHandleList& handles, uint16_t viewMask)
{
    for (uint16_t handle : handles)
    {
        const SVisibilityObject& object = m_renderables.GetObject(handle);
        // A slot without an owner has no entity to submit, so its handle is passed over.
        if (object.owner != nullptr)
            m_world.SubmitRender(*object.owner, object.userValue, viewMask, object.GetBox());
    }
}

// Collects the lists to draw in a table, sizes and creates the jobs, starts them, and then submits
// the same renderables from this thread while the workers run. The visible lists must therefore
// stay unchanged until FinishRenderLists has waited for group 4.
void CVisibilityScene::BuildRenderLists(bool menuScene)
{
    // Jobs of a frame whose lists were not finished are finished first.
    if (m_renderListJobs.Count() > 0)
        FinishRenderLists();
    struct SEntry
    {
        const CVisibilityGrid* grid;
        const TVisHandleList* handles;
        uint16_t viewMask;
        bool whole;
    };
    // Six is the most that can be filled: four entries for a normal scene and two more for an
    // active mirror. A new entry needs a larger array.
    SEntry entries[6];
    uint32_t entryCount = 0;
    if (menuScene)
    {
        // Light lists are marked whole, so one job handles all of them however long the list is.
        entries[entryCount++] = SEntry{&m_lights, &m_lights.GetMenuList(), kViewMaskNone, true};
        entries[entryCount++] = SEntry{&m_renderables, &m_renderables.GetMenuList(), kViewMaskAlways, false};
    }
    else
    {
        entries[entryCount++] = SEntry{&m_lights, &m_cameraLights, kViewMaskNone, true};
        entries[entryCount++] = SEntry{&m_renderables, &m_renderables.GetAlwaysVisible(), kViewMaskAlways, false};
        entries[entryCount++] = SEntry{&m_renderables, &m_cameraVisible, kViewMaskCamera, false};
        entries[entryCount++] = SEntry{&m_renderables, &m_sunVisible, kViewMaskShadow, false};
        if (m_mirrorActive)
        {
            entries[entryCount++] = SEntry{&m_renderables, &m_mirrorList, kViewMaskMirror, false};
            // The always-visible renderables are entered a second time because a job carries a
            // single view mask, and the mirror is a view of its own.
            entries[entryCount++] = SEntry{&m_renderables, &m_renderables.GetAlwaysVisible(), kViewMaskMirror, false};
        }
    }
    uint32_t needed = 0, handles = 0;
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        handles += entries[i].handles->Count();
        // Rounds up, with at least one job for an empty list: for a job size of N, 0 and N handles
        // need one job, N + 1 need two.
        needed += entries[i].whole ? 1 : std::max(1u, (entries[i].handles->Count() + kRenderListJobHandles - 1) /
                                                          kRenderListJobHandles);
    }
    m_renderListJobs.Reserve(needed);
    for (uint32_t i = 0; i < entryCount; ++i)
        AddRenderListJobs(*entries[i].grid, *entries[i].handles, entries[i].viewMask, entries[i].whole);
    // The array was empty on entry, thanks to the FinishRenderLists call above, so its count is
    // exactly this frame's jobs.
    m_stats.jobsRun += m_renderListJobs.Count();
    if (handles == 0)
    {
        // Nothing to gather (the start screen's empty menu scene): the jobs
        // run here rather than wake a worker each.
        for (uint32_t i = 0; i < m_renderListJobs.Count(); ++i)
            m_renderListJobs[i].Run();
    }
    else
    {
        SJobBatch batch = m_jobs.BeginBatch(int32_t(m_renderListJobs.Count()), 4, EJG_RENDER_LIST);
        // Addresses are taken only after every job has been created, so a growing array can't
        // invalidate one already handed to the batch.
        for (uint32_t i = 0; i < m_renderListJobs.Count(); ++i)
            m_jobs.AddToBatch(batch, &m_renderListJobs[i]);
        m_jobs.EndBatch(batch);
    }

    if (menuScene)
        SubmitOnMainThread(m_renderables.GetMenuList(), kViewMaskAlways);
    else
    {
        // An object seen by both the camera and the sun is submitted twice, once with each mask.
        SubmitOnMainThread(m_renderables.GetAlwaysVisible(), kViewMaskAlways);
        SubmitOnMainThread(m_cameraVisible, kViewMaskCamera);
        SubmitOnMainThread(m_sunVisible, kViewMaskShadow);
    }
}

void CVisibilityScene::FinishRenderLists()
{
    m_world.WaitForFoliage();
    // The batch holds pointers to these jobs, so they may be destroyed only after the group has
    // finished. With no jobs left the call does nothing but wait, so it may be repeated.
    m_jobs.WaitGroupSpinning(EJG_RENDER_LIST);
    m_renderListJobs.DestroyAll();
}

// Turns grid handles into entity bits. An entity with several renderables, or a renderable and a
// light, sets the same bit again and so counts once. Bits are only added here; the caller clears
// the set beforehand.
void CVisibilityScene::MarkOwners(const CVisibilityGrid& grid, const TVisHandleList& handles, uint32_t entityCount)
{
    for (uint16_t handle : handles)
    {
        const CEntity* owner = grid.GetObject(handle).owner;
        if (owner == nullptr)
            continue;
        const uint32_t index = m_world.GetWorldIndex(*owner);
        // The set holds entityCount bits, so an index outside that range has no bit to set.
        if (index < entityCount)
            m_visibleNow.Set(index);
    }
}

// Walks the set bits word by word, which passes over 32 unchanged entities in a single test. If
// word 1 holds binary 101000, the lowest set bits are 3 and then 5, giving the indices 35 and 37;
// bits & (bits - 1) removes the bit just handled.
void CVisibilityScene::SendChanges(const CBitSet& changed, bool visible)
{
    const uint32_t count = changed.GetBitCount();
    const uint32_t* words = changed.GetWords();
    // The last word may be only partly used: 40 bits take words 0 and 1.
    for (uint32_t w = 0; w * 32 < count; ++w)
    {
        for (uint32_t bits = words[w]; bits != 0; bits &= bits - 1)
        {
            const uint32_t index = w * 32 + uint32_t(__builtin_ctz(bits));
            // Bits come in ascending order, so once one lies past the end, the rest of the word
            // does too.
            if (index >= count)
                break;
            const int32_t id = m_world.GetEntityId(index);
            // Entities without an id and those with the lightning bit get no event and are not
            // counted as sent.
            if (id == -1 || (m_world.GetEntityTypeFlags(index) & kTypeLightning) != 0)
                continue;
            // Counted before the receiver is tested, so the number also grows when the scene was
            // given no event sink.
            ++m_stats.eventsSent;
            if (m_events != nullptr)
                m_events->EntityVisibleEvent(uint32_t(id), visible);
        }
    }
}

void CVisibilityScene::SendVisibilityEvents()
{
    // Leaving here keeps m_visibleBefore as it was, so changes during a full stop show up as one
    // difference at the first pass afterwards.
    if (m_world.IsFullyStopped())
        return;
    const uint32_t count = m_world.GetEntityCount();
    // The sets are combined with each other below, so they must have the same size, which follows
    // the entity count of this frame.
    m_visibleNow.Resize(count);
    m_visibleBefore.Resize(count);
    m_eventsEnabled.Resize(count);
    m_visibleNow.ClearAll();
    // Only the camera's lists count as being seen; an entity present only in the sun's or the
    // mirror's list is hidden as far as events go.
    MarkOwners(m_renderables, m_cameraVisible, count);
    MarkOwners(m_lights, m_cameraLights, count);
    // If entities 1 and 2 were visible before and 2 and 3 are now, with events enabled for all, 3
    // is newly visible, 1 is newly hidden and 2 gets nothing.
    m_newlyVisible.AssignAndAndNot(m_visibleBefore, m_visibleNow, m_eventsEnabled);
    SendChanges(m_newlyVisible, true);
    // Formed after the first round of events has gone out, so a SetVisibilityEvents call made
    // during that round already counts here.
    m_newlyHidden.AssignAndAndNot(m_visibleNow, m_visibleBefore, m_eventsEnabled);
    SendChanges(m_newlyHidden, false);
    // Taken over last, since both differences need the old set. It covers entities without events
    // too, so enabling them later sends no entering event for one already in view.
    m_visibleBefore.Assign(m_visibleNow);
}

// Answers whether the entity was visible at the last event pass. The caller needs this starting
// state, because only later changes are sent as events.
bool CVisibilityScene::SetVisibilityEvents(CEntity& entity, bool enable)
{
    if (!CullingOn())
        return true;
    const uint32_t count = m_world.GetEntityCount();
    const uint32_t index = m_world.GetWorldIndex(entity);
    // Entities may have been added since the last event pass, so both sets are brought to the
    // current count before a bit is touched.
    m_eventsEnabled.Resize(count);
    m_visibleNow.Resize(count);
    if (index >= count)
        return false;
    if (enable)
        m_eventsEnabled.Set(index);
    else
        m_eventsEnabled.Unset(index);
    return m_visibleNow.Test(index);
}
