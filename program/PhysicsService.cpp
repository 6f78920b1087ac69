/*
 * Starts and stops the physics kit and owns the one physics world built on it. CreateWorld makes
 * that world, and OnWorldCreated then ties it to the game world and makes it current.
 * ShutdownWorld and InitWorld act on the existing object without replacing it, while DestroyWorld
 * frees it. Report describes the kit, the world's bodies and the kit's threads.
 */
#include "program/PhysicsService.h"

#include "console/definitions/PhysicsVars.h"
#include "platform/physics/World.h"
#include "platform/physics/RigidBody.h"
#include "program/ProgramReport.h"
#include "world/World.h"

#include <algorithm>
#include <map>
#include <string>

CPhysicsService::~CPhysicsService()
{
    // The world goes before the kit it was built on; the running check skips a second Quit when
    // the kit has already been stopped.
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
    // The kit's threading answer is read here, once, so an Init that runs later doesn't reach a
    // world already made.
    m_world = std::make_unique<CPhysicsWorld>(system, jobs, services, m_kit.IsMultithreaded(), m_hooks);
    m_world->SetAreaBodyFactory(m_areaBodies);
    return *m_world;
}

void CPhysicsService::SetAreaBodyFactory(CPhysicsWorld::AreaBodyFactory factory)
{
    // The factory is kept as well as passed on, so a world created later gets it too.
    m_areaBodies = std::move(factory);
    if (m_world != nullptr)
        m_world->SetAreaBodyFactory(m_areaBodies);
}

void CPhysicsService::OnWorldCreated(CWorld& world)
{
    // CreateWorld must have run first, as m_world is used without a check.
    m_world->SetWorld(&world);
    CPhysicsWorld::SetCurrent(m_world.get());
}

void CPhysicsService::DestroyWorld()
{
    if (m_world == nullptr)
        return;
    // The current pointer is cleared before the world is freed, so it doesn't dangle, and only if
    // it points to this world.
    if (CPhysicsWorld::GetCurrent() == m_world.get())
        CPhysicsWorld::SetCurrent(nullptr);
    m_world.reset();
}

void CPhysicsService::Report(CReportWriter& out) const
{
    out.Line("kit %s, %s, workers counted %u", m_started ? "started" : "not started",
             m_kit.IsMultithreaded() ? "multithreaded" : "single-threaded", m_kit.GetWorkerCount());
    // The kit world is dereferenced below, so a world that isn't up takes the short line.
    if (m_world == nullptr || !m_world->IsUp())
        out.Line("no physics world");
    else
    {
        const kit::World& world = *m_world->GetKitWorld();
        out.Line("steps %u at p_fps %d (in jobs %u), world time %.3f s", m_world->GetTotalSteps(), p_fps.GetInt(),
                 m_world->GetJobSteps(), world.GetCurrentTime());
        out.Line("bodies %u, constraints %u", world.GetBodyCount(), world.GetConstraintCount());
        uint32_t fixed = 0, dynamic = 0, resting = 0;
        float lowest = 0.0f;
        for (uint32_t i = 0; i < world.GetBodyCount(); ++i)
        {
            const kit::RigidBody& body = *world.GetBody(i);
            // Characters have their own line (the level's characters).
            if (body.GetCharacter() != nullptr)
                continue;
            const kit::MotionType motion = body.GetMotionType();
            // Keyframed bodies are counted with the fixed ones, under "static" in the report.
            if (motion == kit::MOTION_FIXED || motion == kit::MOTION_KEYFRAMED)
            {
                ++fixed;
                continue;
            }
            const float height = body.GetPosition().z;
            // The first dynamic body sets the value outright: heights 5 and 3 give 3, where a
            // minimum started from 0 would stay 0.
            lowest = dynamic == 0 ? height : std::min(lowest, height);
            ++dynamic;
            resting += body.IsActive() ? 0 : 1;
        }
        if (dynamic == 0)
            out.Line("bodies static %u, dynamic 0", fixed);
        else
            out.Line("bodies static %u, dynamic %u, resting %u, lowest dynamic body at z %.3f", fixed, dynamic,
                     resting, lowest);
    }
    std::map<std::string, int> threads;
    // Threads sharing a name are merged and listed in name order: "b", "a", "b" gives "a 1, b 2".
    for (const std::string& name : m_kit.GetThreadNames())
        ++threads[name];
    std::string current;
    for (const auto& [name, count] : threads)
        current += (current.empty() ? "" : ", ") + name + " " + std::to_string(count);
    out.Line("routers installed %u, now on: %s", m_kit.GetRoutersInstalled(), current.c_str());
}
