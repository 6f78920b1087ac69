#include "program/PhysicsService.h"

#include "console/definitions/PhysicsVars.h"
#include "platform/physics/World.h"
#include "program/ProgramReport.h"
#include "world/World.h"

#include <map>
#include <string>

CPhysicsService::~CPhysicsService()
{
    DestroyWorld();
    if (m_kit.IsRunning())
        m_kit.Quit();
}

void CPhysicsService::Init()
{
    // The application goes on whatever the answer: without the kit's base
    // the world still steps (single-threaded, no error handler).
    m_started = m_kit.Init();
}

void CPhysicsService::Quit() { m_kit.Quit(); }

void CPhysicsService::ShutdownWorld()
{
    if (m_world != nullptr)
        m_world->Shutdown();
}

void CPhysicsService::InitWorld()
{
    if (m_world != nullptr)
        m_world->Init();
}

CPhysicsWorld& CPhysicsService::CreateWorld(CSystem& system, CJobManager& jobs, const SWorldServices& services)
{
    m_world = std::make_unique<CPhysicsWorld>(system, jobs, services, m_kit.IsMultithreaded(), m_hooks);
    return *m_world;
}

void CPhysicsService::OnWorldCreated(CWorld& world)
{
    m_world->SetWorld(&world);
    CPhysicsWorld::SetCurrent(m_world.get());
}

void CPhysicsService::DestroyWorld()
{
    if (m_world == nullptr)
        return;
    if (CPhysicsWorld::GetCurrent() == m_world.get())
        CPhysicsWorld::SetCurrent(nullptr);
    m_world.reset();
}

void CPhysicsService::Report(CReportWriter& out) const
{
    out.Line("kit %s, %s, workers counted %u", m_started ? "started" : "not started",
             m_kit.IsMultithreaded() ? "multithreaded" : "single-threaded", m_kit.GetWorkerCount());
    if (m_world == nullptr || !m_world->IsUp())
        out.Line("no physics world");
    else
    {
        const kit::World& world = *m_world->GetKitWorld();
        out.Line("steps %u at p_fps %d (in jobs %u), world time %.3f s", m_world->GetTotalSteps(), p_fps.GetInt(),
                 m_world->GetJobSteps(), world.GetCurrentTime());
        out.Line("bodies %u, constraints %u", world.GetBodyCount(), world.GetConstraintCount());
    }
    std::map<std::string, int> threads;
    for (const std::string& name : m_kit.GetThreadNames())
        ++threads[name];
    std::string current;
    for (const auto& [name, count] : threads)
        current += (current.empty() ? "" : ", ") + name + " " + std::to_string(count);
    out.Line("routers installed %u, now on: %s", m_kit.GetRoutersInstalled(), current.c_str());
}
