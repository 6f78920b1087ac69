#pragma once
// The visibility scene in the program: the world's scene factory, the
// scene's view of the world (entities, the active camera, the sun's shadow
// and the cascades' far distance, the mirror, the renderer's render lists,
// the full stop, the foliage job), its events on the script world object,
// the sector manager's answers and its reassignment hook, and the report.
//
// The world makes its scene through the factory while it is built (the
// "Init" thread); from then on the application's camera-only frames reach
// the same scene through GetScene.
//
// Threads: the world's view is read on the main thread, the render lists
// from the render-list jobs.

#include "scene/visibility/VisibilityScene.h"
#include "scene/visibility/VisibilitySectors.h"
#include "scene/visibility/VisibilityWorld.h"
#include "world/WorldServices.h"

#include <atomic>
#include <functional>
#include <memory>

class CJobManager;
class CRenderer;
class CReportWriter;
class CScriptSystem;
class CSectorManager;
class CSystem;
class CWorldService;

// The scene's view of the program's world.
class CWorldVisibilitySource : public IVisibilityWorld
{
public:
    // None owned; all outlive the source. An entity added to a render list
    // also draws into that list what it carries (AddRenderItem).
    CWorldVisibilitySource(const CWorldService& world, CSystem& system, CRenderer& renderer,
                           IWorldRenderer& sceneRenderer);
    // What the render lists wait for before they end (the foliage job).
    void SetFoliageWait(std::function<void()> wait) { m_foliageWait = std::move(wait); }

    uint32_t GetEntityCount() override;
    uint32_t GetWorldIndex(const CEntity& entity) override;
    int32_t GetEntityId(uint32_t worldIndex) override;
    uint32_t GetEntityTypeFlags(uint32_t worldIndex) override;
    void SubmitRender(CEntity& owner, uint16_t userValue, uint16_t viewMask, const AABB& box) override;
    void AddToRenderList(CEntity& owner, CRenderList& list, uint16_t userValue, uint16_t viewMask,
                         const AABB& box) override;
    CRenderList* AcquireRenderList() override;
    void ReleaseRenderList(CRenderList& list) override;
    IWorldLight* GetLightFace(CEntity& owner) override;
    IWorldEnvMap* GetEnvMapFace(CEntity& owner) override;
    bool GetCameraView(SVisibilityCameraView& view) override;
    void UpdateDistanceScales() override;
    void GetDistanceScales(float& objects, float& lights, float& shadowCasters) override;
    Matrix44 GetSunShadowViewProjection() override;
    float GetCascadeFarDistance() override;
    Vec3 GetSunDirection() override;
    bool IsMirrorActive() override;
    Vec4 GetMirrorPlane() override;
    bool IsFullyStopped() override;
    void WaitForFoliage() override;

    // Objects handed to their owners by the render-list jobs.
    uint64_t GetRenderListAdds() const { return m_adds.load(std::memory_order_relaxed); }

private:
    const CWorldService& m_world;
    CSystem& m_system;
    CRenderer& m_renderer;
    IWorldRenderer& m_sceneRenderer;
    std::function<void()> m_foliageWait;
    std::atomic<uint64_t> m_adds{0};
};

// "EntityVisibleEvent" of the started script host's world object.
class CScriptVisibilityEvents : public IVisibilityEvents
{
public:
    explicit CScriptVisibilityEvents(CScriptSystem& scripts) : m_scripts(scripts) {}
    void EntityVisibleEvent(uint32_t entityId, bool visible) override;

private:
    CScriptSystem& m_scripts;
};

class CVisibilityWiring
{
public:
    // None owned; all outlive the wiring.
    CVisibilityWiring(CJobManager& jobs, const CWorldService& world, CSystem& system, CRenderer& renderer,
                      IWorldRenderer& sceneRenderer, CScriptSystem& scripts);
    ~CVisibilityWiring();

    // The world's factory: the scene with this wiring's sources, its grids
    // on the sector manager, and the manager's reassignment hook.
    std::function<std::unique_ptr<IVisibilityScene>()> MakeFactory(CSectorManager& sectors);
    CWorldVisibilitySource& GetSource() { return m_source; }
    // The world's scene once made; null before and after the world.
    CVisibilityScene* GetScene() const { return m_scene; }

    // Frames culled, jobs run, objects registered, visible and occluded.
    void Report(CReportWriter& out) const;

private:
    // The scene the world made tells the wiring when it goes.
    class CWiredScene;

    CJobManager& m_jobs;
    CWorldVisibilitySource m_source;
    CScriptVisibilityEvents m_events;
    std::unique_ptr<CVisibilitySectorGraph> m_sectors;
    CSectorManager* m_sectorManager = nullptr;
    CVisibilityScene* m_scene = nullptr;
};
