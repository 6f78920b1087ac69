/*
 * Owns the world's lifetime and passes the application's frame calls on to it. Create and
 * CreateCamera build it in two steps, and m_ready opens access only after the second; nearly every
 * later call goes through GetWorld or GetCamera and does nothing while they answer null. The decal
 * manager and debug store belong to the service itself, so their update and shutdown do not depend
 * on a world being present.
 */
#include "program/WorldService.h"

#include "app/JobManager.h"
#include "app/System.h"
#include "program/PhysicsService.h"
#include "program/ProgramReport.h"
#include "world/AnimationEvents.h"
#include "world/EntityCamera.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

#include <string>

CWorldService::CWorldService(CSystem& system, CJobManager& jobs, const SWorldServices& services,
                             CPhysicsService* physics)
    : m_system(system), m_jobs(jobs), m_services(services), m_physics(physics)
{
}

// Destroying the world here matters because members die in reverse order of declaration: m_decals
// and m_decalTextures would otherwise go before m_world, which was given pointers to them.
CWorldService::~CWorldService() { Destroy(); }

void CWorldService::Create()
{
    m_createdOnMainThread = m_system.IsMainThread();
    // A copy is filled in, so the stored record keeps what the composition root put there and a
    // later Create starts from it again.
    SWorldServices services = m_services;
    services.skinnedDecals = &m_decals;
    if (services.decalTextures == nullptr)
        services.decalTextures = &m_decalTextures;
    // The physics world must exist before the world, whose services point at it. OnWorldCreated
    // then gives the physics service the finished world, which is why it needs a second call after
    // construction.
    if (m_physics != nullptr)
        services.physics = &m_physics->CreateWorld(m_system, m_jobs, m_services);
    m_world = std::make_unique<CWorld>(m_jobs, m_system, services);
    if (m_physics != nullptr)
        m_physics->OnWorldCreated(*m_world);
    g_World = m_world.get();
}

void CWorldService::CreateCamera()
{
    if (!m_world)
        return;
    m_world->CreateCamera();
    // Release order publishes everything written so far: a thread that reads true in GetWorld also
    // sees the finished world and its camera.
    m_ready.store(true, std::memory_order_release);
}

void CWorldService::Destroy()
{
    // Tests the pointer and not m_ready, so a world whose camera was never made is destroyed too.
    // A second call, such as the destructor's after an explicit Destroy, does nothing.
    if (!m_world)
        return;
    // Access is closed first, so code that asks this service for the world during the teardown
    // gets null.
    m_ready.store(false, std::memory_order_release);
    if (m_shutdownReport != nullptr)
    {
        const std::string section = "world";
        CReportWriter out(m_shutdownReport, section);
        // Counted before the reset, while the world can still be asked; entities already waiting
        // for deletion are added to the live ones.
        out.Line("destroyed: %u entities deleted", m_world->GetEntityCount() + m_world->GetPendingDeleteCount());
    }
    // The global is cleared only if it still names this world, so one published by somebody else
    // survives.
    if (g_World == m_world.get())
        g_World = nullptr;
    // The reverse of Create: the world goes first, because it uses the physics world until its
    // end.
    m_world.reset();
    if (m_physics != nullptr)
        m_physics->DestroyWorld();
}

CWorld* CWorldService::GetWorld() const { return m_ready.load(std::memory_order_acquire) ? m_world.get() : nullptr; }

CEntityCamera* CWorldService::GetCamera() const
{
    CWorld* world = GetWorld();
    return world != nullptr ? world->GetCamera() : nullptr;
}

void CWorldService::Tick(float gameDelta)
{
    // Retries a resend put off during a load. It comes before the tick, and if the loading thread
    // is still running the flag is simply set again for the next frame.
    if (m_bonesResendPending)
        ResendSkinnedMeshBones();
    if (CWorld* world = GetWorld())
        world->Tick(gameDelta);
}

void CWorldService::TickPaused()
{
    if (m_bonesResendPending)
        ResendSkinnedMeshBones();
    if (CWorld* world = GetWorld())
        world->TickPaused();
}

void CWorldService::PrepareRender(int menuLevel, bool)
{
    // Runs even without a world, since the finisher's work is not tied to one here. The second
    // parameter is unused in this step; only FinishRender passes it on.
    if (m_renderListsFinisher)
        m_renderListsFinisher();
    if (CWorld* world = GetWorld())
        world->RenderPrepare(menuLevel);
}

void CWorldService::FinishRender(int menuLevel, bool overlayPass)
{
    if (CWorld* world = GetWorld())
        world->RenderFinish(menuLevel, overlayPass);
}

void CWorldService::UpdateSunCascades()
{
    if (CWorld* world = GetWorld())
        world->UpdateSunCascades();
}

void CWorldService::ClearAnimationEvents()
{
    if (CWorld* world = GetWorld())
        world->GetAnimationEvents().ClearAnimationEventsMap();
}

void CWorldService::UpdateCameraView()
{
    if (CEntityCamera* camera = GetCamera())
    {
        camera->UpdateView();
        ++m_viewUpdates;
    }
}

void CWorldService::UpdateCameraCascades()
{
    if (CEntityCamera* camera = GetCamera())
        camera->UpdateMirrorView();
}

void CWorldService::EndCameraFrame()
{
    if (CEntityCamera* camera = GetCamera())
    {
        camera->DrawFade();
        ++m_fadeSteps;
    }
}

void CWorldService::ClearObjectLists()
{
    if (CWorld* world = GetWorld())
        world->ClearListUpdateQueues();
}

void CWorldService::DeletePendingObjects()
{
    if (CWorld* world = GetWorld())
        world->DeletePendingObjects();
}

void CWorldService::ResendSkinnedMeshBones()
{
    IConsoleMenus* menus = m_system.GetServices().menus;
    // The flag is worked out afresh on each call. With the loading thread running it becomes true
    // and the call ends; the first tick after the thread stops calls again, the flag turns false
    // and the bones are sent once. Without a menus service there is no load to wait for.
    m_bonesResendPending = menus != nullptr && menus->IsLoadingThreadRunning();
    if (m_bonesResendPending)
        return;
    if (CWorld* world = GetWorld())
        world->ResendSkinnedMeshBones();
}

void CWorldService::SetPathfindTime(float gameTime)
{
    if (m_services.pathfinding != nullptr)
        m_services.pathfinding->SetGameTime(gameTime);
}

void CWorldService::UpdateDecals()
{
    // Takes the delta from the clock and not from Tick's argument, so the decals can be updated on
    // paused frames as well.
    m_decals.Update(m_system.GetClock().GetGameDelta());
    ++m_decalUpdates;
}

void CWorldService::ShutdownDecals()
{
    // Both counts are read before Clear, which would leave nothing to report.
    const uint32_t decals = m_decals.GetDecalCount();
    const uint32_t meshes = m_decals.GetMeshCount();
    m_decals.Clear();
    m_visualDebug.Clear();
    if (m_shutdownReport == nullptr)
        return;
    const std::string section = "world";
    CReportWriter out(m_shutdownReport, section);
    out.Line("decals shut down: %u skinned decals on %u meshes freed, %u job workers running", decals, meshes,
             m_jobs.GetWorkerCount());
}

void CWorldService::Report(CReportWriter& out) const
{
    CWorld* world = GetWorld();
    if (world == nullptr)
    {
        out.Line("no world");
        return;
    }
    out.Line("created on the %s thread", m_createdOnMainThread ? "main" : "Init");
    out.Line("entities %u, attached %u, agents %u", world->GetEntityCount(), world->GetList(WL_ATTACHED).Count(),
             world->GetAgentCount());
    if (const CEntityCamera* camera = world->GetCamera())
    {
        // This is the position relative to the camera node's parent, so for a parented camera it
        // differs from the world position.
        const Vec3& p = world->GetTransformManager().GetLocalPosition(camera->GetTransformNode());
        // The factor turns radians into degrees: a field of view of 1.0 prints as 57.3.
        out.Line("camera %u at (%.2f, %.2f, %.2f), fov %.1f degrees", camera->GetId(), p.x, p.y, p.z,
                 camera->GetFov(0, false) * 57.29578f);
    }
    out.Line("frames: camera view %u, fade %u", m_viewUpdates, m_fadeSteps);
    out.Line("ticks: running %u, paused %u", world->GetTickCount(), world->GetPausedTickCount());
    out.Line("warm-up: running ticks with the physics warm-up %u", world->GetWarmupPhysicsTickCount());
    out.Line("decals: updates %u, skinned %u on %u meshes, records in use %u", m_decalUpdates,
             m_decals.GetDecalCount(), m_decals.GetMeshCount(), m_decals.GetRecordsInUse());
    out.Line("visual debug: items %u, cleared %u times", m_visualDebug.GetItemCount(), m_visualDebug.GetClearCount());
    const TDynArray<String>& areas = world->GetAreaNames();
    if (areas.Empty())
    {
        out.Line("level: none");
        return;
    }
    out.Line("level %s: %u areas, %u loaded, map state %s", world->GetLevelName().GetText(), areas.Count(),
             world->GetLoadedAreaCount(), world->GetCurrentMapStateName().GetText());
    for (uint32_t i = 0; i < areas.Count(); ++i)
    {
        // The geometry list may be shorter than the name list. With 3 names and 2 meshes, area 2
        // gets null and prints "failed", like an area whose entry is null; a mesh without geometry
        // prints "not loaded".
        IWorldStaticMesh* mesh = i < world->GetAreaGeometry().Count() ? world->GetAreaGeometry()[i] : nullptr;
        const char* state = mesh == nullptr ? "failed" : mesh->GetGeometry() != nullptr ? "loaded" : "not loaded";
        out.Line("area %u %s: %s", i, areas[i].GetText(), state);
    }
}
