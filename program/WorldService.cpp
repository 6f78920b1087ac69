#include "program/WorldService.h"

#include "app/System.h"
#include "program/PhysicsService.h"
#include "program/ProgramReport.h"
#include "world/EntityCamera.h"
#include "world/World.h"

#include <string>

CWorldService::CWorldService(CSystem& system, CJobManager& jobs, const SWorldServices& services,
                             CPhysicsService* physics)
    : m_system(system), m_jobs(jobs), m_services(services), m_physics(physics)
{
}

CWorldService::~CWorldService() { Destroy(); }

void CWorldService::Create()
{
    m_createdOnMainThread = m_system.IsMainThread();
    SWorldServices services = m_services;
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
    m_ready.store(true, std::memory_order_release);
}

void CWorldService::Destroy()
{
    if (!m_world)
        return;
    m_ready.store(false, std::memory_order_release);
    if (m_shutdownReport != nullptr)
    {
        const std::string section = "world";
        CReportWriter out(m_shutdownReport, section);
        out.Line("destroyed: %u entities deleted", m_world->GetEntityCount() + m_world->GetPendingDeleteCount());
    }
    if (g_World == m_world.get())
        g_World = nullptr;
    m_world.reset();
    if (m_physics != nullptr)
        m_physics->DestroyWorld();
}

void CWorldService::Tick(float gameDelta)
{
    CWorld* world = GetWorld();
    if (world == nullptr)
        return;
    // The physics part of the world tick, in its order, until the whole
    // tick exists.
    IWorldPhysics& physics = world->GetPhysicsWorld();
    physics.AccumulateTime(gameDelta);
    physics.Step();
    physics.SyncEntities();
    physics.FlushDeferred();
}

CWorld* CWorldService::GetWorld() const { return m_ready.load(std::memory_order_acquire) ? m_world.get() : nullptr; }

CEntityCamera* CWorldService::GetCamera() const
{
    CWorld* world = GetWorld();
    return world != nullptr ? world->GetCamera() : nullptr;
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
        const Vec3& p = world->GetTransformManager().GetLocalPosition(camera->GetTransformNode());
        out.Line("camera %u at (%.2f, %.2f, %.2f), fov %.1f degrees", camera->GetId(), p.x, p.y, p.z,
                 camera->GetFov(0, false) * 57.29578f);
    }
    out.Line("frames: camera view %u, fade %u", m_viewUpdates, m_fadeSteps);
}
