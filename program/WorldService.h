#pragma once
// The world in the running program: IWorldService of the application object
// over one CWorld. Create (on the "Init" thread) builds the physics world
// (through the physics service), then the world with the program's job
// manager, application object and world services, and publishes it as
// g_World; CreateCamera makes its camera. From then on the
// main thread's calls reach it: the world tick every frame (Tick, or
// TickPaused), render preparation and finishing around the 2D pass, on
// camera-only frames the camera's view step, the sun cascades and the mirror
// view (UpdateCameraView, UpdateSunCascades, UpdateCameraCascades), the
// camera's fade step every frame (EndCameraFrame), the pending deletions,
// the three deferred list-update queues (ClearObjectLists) and, at
// shutdown, the animation events map (ClearAnimationEvents). Destroy
// deletes the world at shutdown.
//
// It also owns the skinned-decal manager and the visual debug store: the
// decal update runs every frame after the world tick, paused too
// (UpdateDecals), and the decals are freed at shutdown after the job workers
// stopped (ShutdownDecals, which also clears the debug store).
//
// Threads: Create and CreateCamera on the "Init" thread while the main
// thread only draws the loading screen; everything else on the main thread.
// The main thread sees the world only once its camera exists (GetCamera and
// GetWorld answer null before), so a frame never meets a half-built world.

#include "app/SystemServices.h"
#include "program/ResourceDecalTextures.h"
#include "world/DecalManager.h"
#include "world/VisualDebugStore.h"
#include "world/WorldServices.h"

#include <atomic>
#include <cstdint>
#include <functional>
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
    void Tick(float gameDelta) override;
    void TickPaused() override;
    // overlayPass is the publish flag of RenderFinish.
    void PrepareRender(int menuLevel, bool overlayPass) override;
    void FinishRender(int menuLevel, bool overlayPass) override;
    void UpdateCameraView() override;
    void UpdateSunCascades() override;
    void UpdateCameraCascades() override;
    void EndCameraFrame() override;
    void ClearAnimationEvents() override;
    void ClearObjectLists() override;
    void DeletePendingObjects() override;
    // While a load's thread may still be adding entities the resend waits
    // for the next world tick after the load.
    void ResendSkinnedMeshBones() override;
    // CDecalManager::Update with the frame's game delta (0 while paused).
    void UpdateDecals() override;
    // CDecalManager::Clear and CVisualDebugStore::Clear; prints the decal
    // counts to the shutdown report.
    void ShutdownDecals() override;
    // The path finder's game clock (the services' path finding).
    void SetPathfindTime(float gameTime) override;

    CDecalManager& GetDecals() { return m_decals; }
    CVisualDebugStore& GetVisualDebug() { return m_visualDebug; }

    // The record the world is built with: the composition root fills in the
    // services made after this object, before the world exists (Create).
    SWorldServices& GetServices() { return m_services; }

    // The world and its camera once both exist; null before and after.
    CWorld* GetWorld() const;
    CEntityCamera* GetCamera() const;

    // Report lines: entities, agents, camera, frames, ticks, decals, the
    // level with every area and the map state.
    void Report(CReportWriter& out) const;
    // The line printed when the world is destroyed (null: none); the
    // program's report routes it to standard error.
    void SetShutdownReport(std::FILE* out) { m_shutdownReport = out; }
    // Called first by PrepareRender: what must be finished before the
    // frame's render lists are prepared (the foliage gathering).
    void SetRenderListsFinisher(std::function<void()> finisher) { m_renderListsFinisher = std::move(finisher); }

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
    // The decals' textures (placed decals and those cut from skinned
    // meshes) from the resource system once it is installed.
    CResourceDecalTextures m_decalTextures;
    CDecalManager m_decals{m_decalTextures};
    CVisualDebugStore m_visualDebug;
    uint32_t m_decalUpdates = 0;
    std::function<void()> m_renderListsFinisher;
    std::FILE* m_shutdownReport = nullptr;
    bool m_bonesResendPending = false;
};
