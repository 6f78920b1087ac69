#pragma once
// The physics kit in the running program: IPhysicsService of the
// application object over one CPhysicsKit. Init (the first start-up step,
// before the job workers) starts the kit and Quit (after the workers
// stopped and the world went) stops it; the router pair serves the "Init"
// thread (CSystemInitThread) and the job workers (CProgramJobHooks).
//
// The world service builds the physics world through CreateWorld on the
// "Init" thread, before the world object, and hands it to the world; the
// program's physics world is then the current one (the debug commands and
// the collision filter's variable callback reach it). A restart's
// ShutdownWorld/InitWorld take it down and up again.
//
// Threads: Init, Quit, the world calls and the report on the main thread
// (CreateWorld on the "Init" thread while the main thread only draws the
// loading screen); the router pair on the thread it names.

#include "app/DebugPhysicsCollisions.h"
#include "app/JobManagerHooks.h"
#include "app/SystemJobHooks.h"
#include "app/SystemServices.h"
#include "physics/PhysicsKit.h"
#include "physics/PhysicsWorld.h"

#include <memory>

class CJobManager;
class CReportWriter;
class CSystem;
class CWorld;
struct SWorldServices;

// The debug collision display as the physics listeners see it, over the
// application's slot (d_physics_collisions fills and empties it).
class CPhysicsCollisionDisplaySlot final : public IPhysicsCollisionDisplay
{
public:
    explicit CPhysicsCollisionDisplaySlot(std::unique_ptr<CDebugPhysicsCollisions>& slot) : m_slot(slot) {}
    bool IsOn() override { return m_slot != nullptr; }
    // The display's frame: tints, pins, spheres and count (nothing while off).
    void Draw()
    {
        if (m_slot != nullptr)
            m_slot->Draw();
    }
    void AddCollision(int32_t a, int32_t b, const float point[3]) override
    {
        if (m_slot != nullptr)
            m_slot->AddCollision(a, b, point);
    }
    void AddCollisionInfo(int32_t entity, uint32_t mask, float minInterval, float minSpeed) override
    {
        if (m_slot == nullptr)
            return;
        m_slot->AddCollisionInfo(entity, {mask, minInterval, minSpeed});
        ++m_settingsKept;
    }
    // Scripts' collision-report settings the display kept (for the report).
    uint32_t GetSettingsKept() const { return m_settingsKept; }

private:
    std::unique_ptr<CDebugPhysicsCollisions>& m_slot;
    uint32_t m_settingsKept = 0;
};

class CPhysicsService final : public IPhysicsService
{
public:
    // counter: the processor count of the worker rule (null: the
    // scheduler's affinity set).
    explicit CPhysicsService(CPhysicsKit::ProcessorCounter counter = nullptr) : m_kit(counter) {}
    ~CPhysicsService() override;

    void Init() override;
    void Quit() override;
    void ShutdownWorld() override;
    void InitWorld() override;
    void InstallThreadRouter(const char* name) override { m_kit.InstallThread(name); }
    void RemoveThreadRouter() override { m_kit.RemoveThread(); }

    // What the physics world reaches besides the world's services; set
    // before the world is built.
    void SetHooks(const CPhysicsWorld::SHooks& hooks) { m_hooks = hooks; }
    // How the physics world builds area bodies (kept for later worlds).
    void SetAreaBodyFactory(CPhysicsWorld::AreaBodyFactory factory);
    // Builds the physics world (not yet up: the world object's
    // construction calls its Init).
    CPhysicsWorld& CreateWorld(CSystem& system, CJobManager& jobs, const SWorldServices& services);
    // The world object exists: its entities are the bodies' owners, and the
    // physics world becomes the current one.
    void OnWorldCreated(CWorld& world);
    // After the world object went (it shut the physics world down).
    void DestroyWorld();
    CPhysicsWorld* GetWorld() const { return m_world.get(); }
    const CPhysicsKit& GetKit() const { return m_kit; }

    // Report lines: the kit, steps, bodies (static, dynamic and resting,
    // the lowest dynamic body's height), routers.
    void Report(CReportWriter& out) const;

private:
    CPhysicsKit m_kit;
    CPhysicsWorld::SHooks m_hooks;
    CPhysicsWorld::AreaBodyFactory m_areaBodies;
    std::unique_ptr<CPhysicsWorld> m_world;
    bool m_started = false;
};

// The program's job hooks: the application's message pumping, and a kit
// router on every job worker while it runs.
class CProgramJobHooks final : public CSystemJobHooks
{
public:
    // Neither is owned; both must outlive the hooks' use.
    CProgramJobHooks(CSystem& system, IPhysicsService& physics) : CSystemJobHooks(system), m_physics(physics) {}
    void OnWorkerThreadStart(const char* routerName) override { m_physics.InstallThreadRouter(routerName); }
    void OnWorkerThreadEnd() override { m_physics.RemoveThreadRouter(); }

private:
    IPhysicsService& m_physics;
};
