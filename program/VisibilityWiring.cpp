/*
 * Answers the visibility scene's questions from the program's world, camera and renderer, and
 * keeps the scene and its wiring informed of each other's end. The source looks up the world and
 * the camera at the time of a call, since either may be absent. MakeFactory has to come first: it
 * stores the sector manager and builds the sector graph, and the function it returns makes a
 * CWiredScene, which enters itself in m_scene and hooks the manager. Report reads that scene
 * together with the source's count of adds.
 */
#include "program/VisibilityWiring.h"

#include "app/System.h"
#include "console/definitions/RendererVars.h"
#include "program/ProgramReport.h"
#include "program/WorldService.h"
#include "render/Renderer.h"
#include "scene/sectors/SectorManager.h"
#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"
#include "world/EntityCamera.h"
#include "world/FrameRenderData.h"
#include "world/SceneObjects.h"
#include "world/World.h"

// Dissolve factors the culling reads: objects, lights, shadow casters.
namespace
{
constexpr int kObjectScale = 0;
constexpr int kLightScale = 2;
constexpr int kShadowCasterScale = 4;
} // namespace

CWorldVisibilitySource::CWorldVisibilitySource(const CWorldService& world, CSystem& system, CRenderer& renderer,
                                               IWorldRenderer& sceneRenderer)
    : m_world(world), m_system(system), m_renderer(renderer), m_sceneRenderer(sceneRenderer)
{
}

uint32_t CWorldVisibilitySource::GetEntityCount()
{
    const CWorld* world = m_world.GetWorld();
    return world != nullptr ? world->GetRegistrySize() : 0;
}

// The registry id is the entity's index in the world's array.
uint32_t CWorldVisibilitySource::GetWorldIndex(const CEntity& entity) { return entity.GetId(); }

int32_t CWorldVisibilitySource::GetEntityId(uint32_t worldIndex)
{
    const CWorld* world = m_world.GetWorld();
    const CEntity* entity = world != nullptr ? world->GetEntity(worldIndex) : nullptr;
    // Without a world, or without an entity at that index, the id is -1; GetEntityTypeFlags
    // answers 0, no flag set, in the same case.
    return entity != nullptr ? int32_t(entity->GetId()) : -1;
}

uint32_t CWorldVisibilitySource::GetEntityTypeFlags(uint32_t worldIndex)
{
    const CWorld* world = m_world.GetWorld();
    const CEntity* entity = world != nullptr ? world->GetEntity(worldIndex) : nullptr;
    return entity != nullptr ? entity->GetTypeFlags() : 0;
}

void CWorldVisibilitySource::SubmitRender(CEntity& owner, uint16_t userValue, uint16_t viewMask, const AABB& box)
{
    owner.SubmitRenderItem(userValue, viewMask, box);
}

void CWorldVisibilitySource::AddToRenderList(CEntity& owner, CRenderList& list, uint16_t userValue,
                                             uint16_t viewMask, const AABB& box)
{
    // Several jobs may add at once, so the count is atomic. Relaxed order is enough because no
    // other data is published through it.
    m_adds.fetch_add(1, std::memory_order_relaxed);
    owner.AddToRenderList(list, userValue, viewMask, box);
    // What the entity draws beside its own records (the decals on it, a
    // placed decal) goes into the same list.
    SFrameRenderData data{list};
    owner.AddRenderItem(data, userValue, viewMask, box);
}

CRenderList* CWorldVisibilitySource::AcquireRenderList() { return &m_renderer.GetMainFrame().AcquireRenderList(); }

void CWorldVisibilitySource::ReleaseRenderList(CRenderList& list) { m_renderer.GetMainFrame().ReleaseRenderList(list); }

// The cast gives null for an entity that is not a light. Otherwise the result is the same object
// seen through another base, so it lives just as long as the owner.
IWorldLight* CWorldVisibilitySource::GetLightFace(CEntity& owner) { return dynamic_cast<IWorldLight*>(&owner); }

IWorldEnvMap* CWorldVisibilitySource::GetEnvMapFace(CEntity& owner) { return dynamic_cast<IWorldEnvMap*>(&owner); }

// On false the view is left as the caller passed it, so its fields must not be read then.
bool CWorldVisibilitySource::GetCameraView(SVisibilityCameraView& view)
{
    const CEntityCamera* camera = m_world.GetCamera();
    if (camera == nullptr || !camera->IsAttached())
        return false;
    constexpr int kWorldView = 0, kMonoEye = 2;
    // The matrix and its inverse are asked for with the same view and eye; with different ones, a
    // point taken through one would not come back through the other.
    view.viewProjection = camera->GetViewProjection(kWorldView, kMonoEye);
    view.inverseViewProjection = camera->GetInverseViewProjection(kWorldView, kMonoEye);
    view.position = camera->GetCameraPosition();
    view.nearDistance = camera->GetNear();
    view.mirrorInverseViewProjection = camera->GetInverseMirroredViewProjection();
    view.mirrorCamera = camera->GetInverseMirroredView();
    return true;
}

void CWorldVisibilitySource::UpdateDistanceScales()
{
    if (CEntityCamera* camera = m_world.GetCamera())
        camera->UpdateDissolveFactors();
}

// Without a camera the three outputs stay untouched, so the caller has to set them beforehand.
void CWorldVisibilitySource::GetDistanceScales(float& objects, float& lights, float& shadowCasters)
{
    if (const CEntityCamera* camera = m_world.GetCamera())
    {
        objects = camera->GetDissolveFactor(kObjectScale);
        lights = camera->GetDissolveFactor(kLightScale);
        shadowCasters = camera->GetDissolveFactor(kShadowCasterScale);
    }
}

Matrix44 CWorldVisibilitySource::GetSunShadowViewProjection()
{
    // The widest cascade holds the whole shadowed range.
    const CWorld* world = m_world.GetWorld();
    return world != nullptr ? world->GetCascadeMatrix(CWorld::kCascadeCount - 1) : Matrix44::Identity();
}

float CWorldVisibilitySource::GetCascadeFarDistance()
{
    // The cascades end the shadow range beyond the near plane.
    const float forced = r_shadows_csm_force_shadow_range.GetFloat();
    // A forced range of 50 gives 50, while 0, a negative value or anything up to 0.0001 falls back
    // to the scene renderer's range.
    return forced > 0.0001f ? forced : m_sceneRenderer.GetSunShadowRange();
}

Vec3 CWorldVisibilitySource::GetSunDirection() { return m_sceneRenderer.GetSunDirection(); }

bool CWorldVisibilitySource::IsMirrorActive()
{
    const CWorld* world = m_world.GetWorld();
    return world != nullptr && world->IsMirrorActive();
}

Vec4 CWorldVisibilitySource::GetMirrorPlane()
{
    const CWorld* world = m_world.GetWorld();
    // Without a world the plane is z = 0 with its normal along +z, a valid plane rather than
    // zeros; IsMirrorActive answers false in that case.
    return world != nullptr ? world->GetMirrorPlane() : Vec4(0.0f, 0.0f, 1.0f, 0.0f);
}

bool CWorldVisibilitySource::IsFullyStopped() { return (m_system.GetPauseFlags() & CSystem::PAUSE_FULL_STOP) != 0; }

void CWorldVisibilitySource::WaitForFoliage()
{
    // Calling an empty std::function throws, so the wait is skipped when none was set.
    if (m_foliageWait)
        m_foliageWait();
}

void CScriptVisibilityEvents::EntityVisibleEvent(uint32_t entityId, bool visible)
{
    // Events sent before the script host has started are dropped, not kept for later.
    if (!m_scripts.IsStarted())
        return;
    CScriptCall call;
    CScriptCall::Begin(m_scripts.GetWorld(), call, GetScriptSymbol(EScriptSymbol::EntityVisibleEvent));
    call.PushUInt(entityId);
    call.PushBool(visible);
}

// A scene that registers itself with its wiring. The world owns it through the factory's
// unique_ptr while the wiring holds a plain pointer, so whichever goes first has to tell the
// other. Only one may exist at a time: a destructor clears m_scene and the hook even if a newer
// scene has set them since.
class CVisibilityWiring::CWiredScene : public CVisibilityScene
{
public:
    explicit CWiredScene(CVisibilityWiring& wiring)
        : CVisibilityScene(wiring.m_jobs, wiring.m_source, &wiring.m_events), m_wiring(&wiring)
    {
        SetSectors(wiring.m_sectors.get());
        wiring.m_scene = this;
        // The hook captures this scene's address, so the destructor has to take it out of the
        // manager again.
        if (wiring.m_sectorManager != nullptr)
            wiring.m_sectorManager->SetReassignHook([this] { RefreshSectors(); });
    }
    ~CWiredScene() override
    {
        // After Detach the wiring is gone, and nothing reached through it may be touched.
        if (m_wiring == nullptr)
            return;
        if (m_wiring->m_sectorManager != nullptr)
            m_wiring->m_sectorManager->SetReassignHook({});
        m_wiring->m_scene = nullptr;
    }
    // The wiring goes first: forget it.
    void Detach() { m_wiring = nullptr; }

private:
    CVisibilityWiring* m_wiring;
};

CVisibilityWiring::CVisibilityWiring(CJobManager& jobs, const CWorldService& world, CSystem& system,
                                     CRenderer& renderer, IWorldRenderer& sceneRenderer, CScriptSystem& scripts)
    : m_jobs(jobs), m_source(world, system, renderer, sceneRenderer), m_events(scripts)
{
}

CVisibilityWiring::~CVisibilityWiring()
{
    // The cast holds because only CWiredScene's constructor puts a scene into m_scene.
    if (m_scene != nullptr)
        static_cast<CWiredScene*>(m_scene)->Detach();
}

std::function<std::unique_ptr<IVisibilityScene>()> CVisibilityWiring::MakeFactory(CSectorManager& sectors)
{
    // Call this before a scene exists: a second call replaces the sector graph, and a living scene
    // was given the old one by plain pointer. The returned function captures the wiring, which
    // must therefore still exist whenever it is called.
    m_sectorManager = &sectors;
    m_sectors = std::make_unique<CVisibilitySectorGraph>(sectors);
    return [this]() -> std::unique_ptr<IVisibilityScene> { return std::make_unique<CWiredScene>(*this); };
}

void CVisibilityWiring::Report(CReportWriter& out) const
{
    const CVisibilityScene* scene = m_scene;
    if (scene == nullptr)
    {
        out.Line("no scene");
        return;
    }
    const SVisibilityStats& stats = scene->GetStats();
    CVisibilityScene& s = *m_scene;
    out.Line("frames culled %u, jobs run %llu", stats.framesCulled, static_cast<unsigned long long>(stats.jobsRun));
    out.Line("registered: renderables %u, lights %u, environment maps %u, occluder faces %u",
             s.GetRenderablesGrid().GetObjectCount(), s.GetLightsGrid().GetObjectCount(),
             s.GetEnvMapsGrid().GetObjectCount(), s.GetOccluders().GetFaceCount());
    out.Line("last frame: visible %u, lights %u, shadow casters %u, occluded %u; occluded in all %llu",
             stats.lastVisible, stats.lastVisibleLights, stats.lastShadowCasters, stats.lastOccluded,
             static_cast<unsigned long long>(stats.occluded));
    // The adds are counted in the source and run on from one scene to the next, while the events
    // come from the current scene's own statistics.
    out.Line("render-list adds %llu, visibility events %u",
             static_cast<unsigned long long>(m_source.GetRenderListAdds()), stats.eventsSent);
}
