// The world's frame: the running tick, the paused tick, the loading warm-up
// and the tick jobs.
#include "world/World.h"

#include "app/JobManager.h"
#include "app/System.h"
#include "app/SystemServices.h"
#include "console/IConsoleMenus.h"
#include "core/curves/CurvesManager.h"
#include "resources/MaterialParamUpdater.h"
#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"
#include "world/AgentEvents.h"
#include "world/AnimPathManager.h"
#include "world/AnimationEvents.h"
#include "world/EntityCamera.h"
#include "world/SceneObjects.h"
#include "world/WorldAgent.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"

#include <algorithm>

namespace
{
// Agent event code of agents reached by particles.
constexpr int32_t kAgentEventParticleHit = 20;
// The movement behaviours' suspension reason of the loading warm-up.
constexpr uint32_t kWarmupSuspension = 2;

// Walks a list by index: the entity calls may queue list updates but must
// not change the list; a count read each step keeps a faulty kind from
// reading past the end.
template <typename TCall>
void ForEachIn(const CWorld::TEntityList& list, TCall call)
{
    for (uint32_t i = 0; i < list.Count(); ++i)
        call(*list[i]);
}

// A function of the scripts' area object (the world object's qm_Area).
void CallScriptArea(EScriptSymbol function)
{
    CScriptSystem* scripts = CScriptSystem::GetCurrent();
    if (scripts == nullptr)
        return;
    const CScriptObject area = scripts->GetWorld().GetValue(GetScriptSymbol(EScriptSymbol::qm_Area));
    if (area.IsNull())
        return;
    CScriptCall call;
    CScriptCall::Begin(area, call, GetScriptSymbol(function));
    call.Call();
}
} // namespace

// ---- Jobs

bool CJobSoundEngineUpdate::Run()
{
    CEntityCamera* camera = m_world.GetCamera();
    if (camera != nullptr && camera->IsAttached())
        m_world.GetServices().sound->Update(m_world.GetSystem().GetClock().GetRealDelta(),
                                            camera->GetWorldOrientation(), camera->GetWorldPosition());
    return true;
}

namespace
{
// Rebuilds the job records over list in place (no allocation once grown)
// with the ranges start(n, k, count) to start(n, k + 1, count), and submits
// them as one batch of their kind; with waitHere the batch is waited for at
// once, this thread running one of its jobs. Returns the job count.
template <typename TJob, typename TStart>
uint32_t SubmitRangeJobs(CJobManager& jobs, TJobArray<TJob, MEMTAG_DYNARRAY>& records, EWorldTickJobKind kind,
                         const CWorld::TEntityList& list, uint32_t count, TStart start, bool waitHere)
{
    const uint32_t n = list.Count();
    records.DestroyAll();
    records.Reserve(count);
    for (uint32_t k = 0; k < count; ++k)
        records.Emplace(list, start(n, k, count), start(n, k + 1, count));
    if (n == 0)
    {
        // An empty list still makes its one job, which has nothing to do:
        // it runs here rather than wake a worker (every frame of the start
        // screen has no such entity).
        for (uint32_t k = 0; k < count; ++k)
            records[k].Run();
        return count;
    }
    const SWorldTickJobKind& row = kWorldTickJobKinds[kind];
    SJobBatch batch = jobs.BeginBatch(int32_t(count), row.priority, row.group);
    for (uint32_t k = 0; k < count; ++k)
        jobs.AddToBatch(batch, &records[k]);
    if (waitHere)
        jobs.RunBatchAndWait(batch);
    else
        jobs.EndBatch(batch);
    return count;
}
} // namespace

void CWorld::RunPreTickJobs()
{
    const TEntityList& list = m_lists[WL_PRE_TICK_JOB];
    SubmitRangeJobs(m_jobs, m_preTickJobs, WTJ_PRE_TICK, list, PreTickJobCount(list.Count()),
                    [](uint32_t n, uint32_t k, uint32_t) { return PreTickJobStart(n, k); }, true);
}

void CWorld::StartPostTransformJobs()
{
    const TEntityList& list = m_lists[WL_POST_TICK_JOB];
    m_lastPostTransformJobs = SubmitRangeJobs(m_jobs, m_postTransformJobs, WTJ_POST_TRANSFORM, list,
                                              PostTransformJobCount(list.Count()), PostTransformJobStart, false);
}

void CWorld::DrainListUpdates()
{
    // Each row is walked by index (an update may queue more for a later
    // row, never its own) and emptied after its pass.
    for (uint32_t i = 0; i < m_listUpdates[LUR_PRE_TICK].Count(); ++i)
        UpdatePreTickLists(*m_listUpdates[LUR_PRE_TICK][i]);
    m_listUpdates[LUR_PRE_TICK].Clear();
    for (uint32_t i = 0; i < m_listUpdates[LUR_POST_PHYSICS].Count(); ++i)
        UpdatePostPhysicsTickList(*m_listUpdates[LUR_POST_PHYSICS][i]);
    m_listUpdates[LUR_POST_PHYSICS].Clear();
    for (uint32_t i = 0; i < m_listUpdates[LUR_POST_TICK].Count(); ++i)
        UpdatePostTickLists(*m_listUpdates[LUR_POST_TICK][i]);
    m_listUpdates[LUR_POST_TICK].Clear();
}

void CWorld::UpdateViews()
{
    if (m_camera != nullptr)
        m_camera->UpdateView();
    if (IWorldMirror* mirror = GetActiveMirror())
        mirror->GetMirrorEntity().UpdateView();
}

// ---- The running frame

void CWorld::Tick(float gameDelta)
{
    ++m_tickCount;
    if (m_warmupPhysics)
        ++m_warmupPhysicsTicks;
    const bool warmup = m_warmup;
    const float realDelta = m_system.GetClock().GetRealDelta();
    CScriptSystem* scripts = CScriptSystem::GetCurrent();
    IVisibilityScene& scene = *m_visibilityScene;
    IWorldEntityKinds& kinds = *m_services.entityKinds;
    IWorldPhysics& physics = *m_services.physics;

    m_services.animatix->DeliverEvents();
    m_services.menus->DeliverAgentEvents();
    if (scripts != nullptr)
    {
        if (warmup)
            scripts->WarmupUpdate(gameDelta);
        else
            scripts->Update(gameDelta);
    }
    physics.AccumulateTime(gameDelta);
    if (warmup)
    {
        for (uint32_t i = 0; i < m_movingAgents.Count(); ++i)
            m_movingAgents[i]->SetSuspended(true, kWarmupSuspension);
    }
    else
    {
        m_animPaths->UpdateAnimPaths(gameDelta);
        for (uint32_t i = 0; i < m_movingAgents.Count(); ++i)
            m_movingAgents[i]->PrePhysicsUpdate();
    }

    ForEachIn(m_lists[WL_PRE_TICK_MAIN], [](CEntity& e) { e.PreTick(); });
    RunPreTickJobs();
    ForEachIn(m_lists[WL_PRE_TICK_LATE], [](CEntity& e) { e.PreTickLate(); });

    kinds.DeliverEmitterEvents();
    m_animationEvents->ProcessEvents(*this);
    m_services.drawing->TickWater(gameDelta);
    m_services.agents->PrePhysicsStep();

    physics.Step();
    physics.SyncEntities();
    // Removed entities (world id 0) wait only for their deletion.
    for (uint32_t i = 0; i < m_physicsSyncs.Count(); ++i)
        if (m_physicsSyncs[i]->GetId() != 0)
            physics.SyncEntity(*m_physicsSyncs[i]);
    m_physicsSyncs.Clear();
    AutoDeleteTick();
    if (m_services.materialUpdaters != nullptr)
        m_services.materialUpdaters->UpdateAll(gameDelta);
    kinds.StepStaticMeshDissolve(gameDelta);
    ForEachIn(m_lists[WL_POST_PHYSICS], [](CEntity& e) { e.PostPhysicsTick(); });
    if (!warmup)
        for (uint32_t i = 0; i < m_movingAgents.Count(); ++i)
            m_movingAgents[i]->PostPhysicsUpdate();
    m_services.agents->PostPhysicsStep();
    if (scripts != nullptr)
        scripts->PostPhysics();
    m_services.drawing->UpdateRainMap();

    BlendMirror(realDelta);
    UpdateViews();
    UpdateSunCascades();
    if (m_camera != nullptr)
        m_camera->UpdateMirrorView();
    scene.StartOccluderJobs();
    m_transforms.Update();
    kinds.UpdateFlamethrowers();
    if (scripts != nullptr)
        scripts->CameraDependentUpdate();
    m_transforms.NotifyChanged();
    DrainListUpdates();

    // The sound job runs beside the post-tick work; the record lives until
    // its group is waited for below. With no post-tick work to run beside
    // (a menu with no level), it runs here: waking a worker for it would
    // cost more than it does.
    CJobSoundEngineUpdate sound(*this);
    if (m_lists[WL_POST_TICK_MAIN].Count() == 0 && m_lists[WL_POST_TICK_JOB].Count() == 0 &&
        m_lists[WL_POST_TICK_LATE].Count() == 0)
        sound.Run();
    else
        m_jobs.Submit(&sound, kWorldTickJobKinds[WTJ_SOUND].priority, kWorldTickJobKinds[WTJ_SOUND].group);
    scene.ResetFrameTrees();
    scene.StartVisibilityJobs();
    kinds.ClearEmitterAgentHits();
    if (m_services.curves != nullptr)
        m_services.curves->UpdateDirtyCurves();

    ForEachIn(m_lists[WL_POST_TICK_MAIN], [](CEntity& e) { e.PostTick(); });
    StartPostTransformJobs();
    m_jobs.WaitGroupSpinning(kWorldTickJobKinds[WTJ_SOUND].group);
    ForEachIn(m_lists[WL_POST_TICK_LATE], [](CEntity& e) { e.PostTick(); });
    m_jobs.WaitGroupSpinning(kWorldTickJobKinds[WTJ_POST_TRANSFORM].group);

    m_agentHits.Clear();
    kinds.GetEmitterAgentHits(m_agentHits);
    for (uint32_t agentId : m_agentHits)
    {
        CScriptCall call;
        BeginAgentEventById(call, agentId, kAgentEventParticleHit);
    }
    m_postTransformJobs.DestroyAll();
    physics.FlushDeferred();
    DeletePendingObjects();
}

// ---- The paused frame

void CWorld::TickPaused()
{
    ++m_pausedTickCount;
    const float realDelta = m_system.GetClock().GetRealDelta();
    CScriptSystem* scripts = CScriptSystem::GetCurrent();
    const TEntityList& running = m_lists[WL_RENDER_LAYER_2];

    m_services.animatix->DeliverEvents();
    m_services.menus->DeliverAgentEvents();
    if (m_camera != nullptr && m_camera->IsAttached())
        m_services.sound->Update(realDelta, m_camera->GetWorldOrientation(), m_camera->GetWorldPosition());
    if (scripts != nullptr)
        scripts->PausedUpdate();

    if (m_camera != nullptr)
        m_camera->PreTickLate();
    ForEachIn(running, [](CEntity& e) {
        if (e.GetListPosition(WL_PRE_TICK_LATE) != -1)
            e.PreTickLate();
    });
    m_services.entityKinds->StepStaticMeshDissolve(realDelta);
    if (m_camera != nullptr)
        m_camera->PostPhysicsTick();
    ForEachIn(running, [](CEntity& e) {
        if (e.GetListPosition(WL_POST_PHYSICS) != -1)
            e.PostPhysicsTick();
    });

    UpdateViews();
    UpdateSunCascades();
    if (m_camera != nullptr)
        m_camera->UpdateMirrorView();
    m_visibilityScene->StartOccluderJobs();
    m_transforms.Update();
    m_transforms.NotifyChangedPaused();
    m_visibilityScene->StartVisibilityJobs();

    if (m_camera != nullptr)
        m_camera->PostTick();
    ForEachIn(running, [](CEntity& e) {
        if (e.GetListPosition(WL_POST_TICK_LATE) != -1)
            e.PostTick();
    });
}

// ---- Loading warm-up

void CWorld::BeginLoadingWarmup()
{
    m_warmup = true;
    CallScriptArea(EScriptSymbol::LoadingWarmup);
}

void CWorld::EndLoading()
{
    CallScriptArea(EScriptSymbol::LoadingWarmupEnded);
    m_system.Unpause(1);
}

void CWorld::EndWarmup()
{
    m_warmup = false;
    m_warmupPhysics = false;
    for (uint32_t i = 0; i < m_movingAgents.Count(); ++i)
        m_movingAgents[i]->SetSuspended(false, kWarmupSuspension);
}
