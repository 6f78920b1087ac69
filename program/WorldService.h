#pragma once
// The world in the running program: IWorldService of the application object
// over one CWorld. Create (on the "Init" thread) builds the physics world
// (through the physics service), then the world with the program's job
// manager, application object and world services, and publishes it as
// g_World; CreateCamera makes its camera. Every unpaused frame's Tick steps
// the physics world. From then on the
// main thread's calls reach it: the camera's view step on camera-only frames
// (UpdateCameraView, then UpdateCameraCascades: the mirror view), its fade
// step every frame (EndCameraFrame), the pending deletions and the three
// deferred list-update queues (ClearObjectLists). Destroy deletes the world
// at shutdown.
//
// Threads: Create and CreateCamera on the "Init" thread while the main
// thread only draws the loading screen; everything else on the main thread.
// The main thread sees the world only once its camera exists (GetCamera and
// GetWorld answer null before), so a frame never meets a half-built world.

#include "app/SystemServices.h"
#include "world/WorldServices.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <cstdio>

class CEntityCamera;
class CJobManager;
class CPhysicsService;
class CReportWriter;
class CSystem;
class CWorld;

class CWorldService : public IWorldService
{
public:
    // system, jobs, the services' objects and physics are not owned and
    // must outlive the world service. physics builds the world's physics
    // world (null: the world keeps the services' physics, or none).
    CWorldService(CSystem& system, CJobManager& jobs, const SWorldServices& services,
                  CPhysicsService* physics = nullptr);
    ~CWorldService() override;
    CWorldService(const CWorldService&) = delete;
    CWorldService& operator=(const CWorldService&) = delete;

    void Create() override;
    void CreateCamera() override;
    void Destroy() override;
    // Steps the physics world by the frame's game delta (its fixed steps,
    // the entity sync and the deferred additions).
    void Tick(float gameDelta) override;
    void UpdateCameraView() override;
    void UpdateCameraCascades() override;
    void EndCameraFrame() override;
    void ClearObjectLists() override;
    void DeletePendingObjects() override;

    // The world and its camera once both exist; null before and after.
    CWorld* GetWorld() const;
    CEntityCamera* GetCamera() const;

    // Report lines: entities, agents, camera, frames.
    void Report(CReportWriter& out) const;
    // The line printed when the world is destroyed (null: none); the
    // program's report routes it to standard error.
    void SetShutdownReport(std::FILE* out) { m_shutdownReport = out; }

private:
    CSystem& m_system;
    CJobManager& m_jobs;
    SWorldServices m_services;
    CPhysicsService* m_physics;
    std::unique_ptr<CWorld> m_world;
    // Set once the camera exists (release), read by the main thread (acquire).
    std::atomic<bool> m_ready{false};
    // Create ran on the application's main thread (it should not).
    bool m_createdOnMainThread = false;
    uint32_t m_viewUpdates = 0;
    uint32_t m_fadeSteps = 0;
    std::FILE* m_shutdownReport = nullptr;
};
