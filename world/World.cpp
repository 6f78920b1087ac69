// The world's construction and destruction, the entity registry, attach and
// detach, deferred deletion and the camera.
#include "world/World.h"

#include "app/System.h"

#include "console/definitions/RendererVars.h"
#include "core/Random.h"
#include "world/AnimPathManager.h"
#include "world/AnimationEvents.h"
#include "world/EntityCamera.h"
#include "world/WorldPhysics.h"

#include <algorithm>
#include <cassert>
#include <ctime>
#include <mutex>

CWorld* g_World = nullptr;

namespace
{
std::unique_ptr<IVisibilityScene> MakeScene(const SWorldServices& services)
{
    std::unique_ptr<IVisibilityScene> scene;
    if (services.createVisibilityScene)
        scene = services.createVisibilityScene();
    return scene ? std::move(scene) : std::make_unique<IVisibilityScene>();
}

// The worlds whose cameras follow r_fov and r_weapon_fov. The variables'
// change callbacks are plain functions, so the worlds that listen are kept
// here; a process has one, tests may have several.
std::mutex g_fovLock;
std::vector<CWorld*> g_fovWorlds;

void OnFovChanged(String, CVar*)
{
    std::lock_guard<std::mutex> lock(g_fovLock);
    for (CWorld* world : g_fovWorlds)
        if (CEntityCamera* camera = world->GetCamera())
            camera->UpdateFov();
}

void ListenToFov(CWorld* world, bool listen)
{
    std::lock_guard<std::mutex> lock(g_fovLock);
    auto found = std::find(g_fovWorlds.begin(), g_fovWorlds.end(), world);
    if (listen && found == g_fovWorlds.end())
        g_fovWorlds.push_back(world);
    if (!listen && found != g_fovWorlds.end())
        g_fovWorlds.erase(found);
    if (listen)
    {
        r_fov.AddChangeCallback(OnFovChanged);
        r_weapon_fov.AddChangeCallback(OnFovChanged);
    }
    else if (g_fovWorlds.empty())
    {
        r_fov.RemoveChangeCallback(OnFovChanged);
        r_weapon_fov.RemoveChangeCallback(OnFovChanged);
    }
}
} // namespace

CWorld::CWorld(CJobManager& jobs, CSystem& system, const SWorldServices& services)
    : m_jobs(jobs),
      m_system(system),
      m_services(services.WithDefaults()),
      m_visibilityScene(MakeScene(services)),
      m_transforms(jobs, *m_visibilityScene),
      m_animationEvents(std::make_unique<CAnimationEvents>())
{
    m_animPaths = std::make_unique<CAnimPathManager>(*this, *m_animationEvents);
    if (m_services.random == nullptr)
    {
        m_ownRandom = std::make_unique<CCrtRandom>();
        m_services.random = m_ownRandom.get();
    }
    m_entities.PushBack(nullptr);
    m_services.physics->Init();
    // A fixed-step run is a test's, repeatable: the same seed every time.
    const bool repeatable = m_system.GetClock().GetFixedStep() > 0.0f;
    GetGlobalRandom().Seed(repeatable ? kRepeatableSeed : int32_t(uint32_t(std::time(nullptr))));
}

CWorld::~CWorld()
{
    m_skinnedDeadlines.Clear();
    m_smallCandidates.Clear();
    m_largeCandidates.Clear();
    // Path movers and event tables hold script values; they go first.
    m_animPaths.reset();
    DestroyCamera();
    DeletePendingObjects();
    while (!m_lists[WL_ATTACHED].Empty())
        m_lists[WL_ATTACHED][0]->DetachFromWorld(*this);
    for (uint32_t id = 1; id < m_entities.Count(); ++id)
        delete m_entities[id];
    // An entity that owns others (a skinned mesh's ragdoll parts) removes
    // them as it goes, which only queues them: they go here, while the
    // physics world their bodies live in is still up.
    DeletePendingObjects();
    m_services.physics->Shutdown();
    CleanMapCache();
    m_areaGeometry.Clear();
}

uint32_t CWorld::AddEntity(CEntity& entity)
{
    const uint32_t id = m_entities.Count();
    m_entities.PushBack(&entity);
    return id;
}

CEntity* CWorld::GetEntity(int64_t id) const
{
    if (id <= 0 || id >= int64_t(m_entities.Count()))
        return nullptr;
    return m_entities[uint32_t(id)];
}

void CWorld::Unregister(CEntity& entity)
{
    m_entities[entity.m_id] = nullptr;
    entity.m_id = 0;
    entity.ListPosition(WL_ATTACHED) = -1;
    UpdateAllLists(entity);
    QueueDelete(&entity);
}

uint32_t CWorld::GetEntityCount() const
{
    return uint32_t(std::count_if(m_entities.begin(), m_entities.end(), [](const CEntity* e) { return e != nullptr; }));
}

void CWorld::RemoveEntity(CEntity& entity)
{
    // An attached entity would leave a dangling entry in the attached list.
    assert(!entity.IsAttached() && "detach an entity before removing it");
    Unregister(entity);
}

void CWorld::AttachEntity(CEntity& entity)
{
    assert(!entity.IsAttached() && "the entity is attached already");
    AddToList(WL_ATTACHED, entity);
    if (entity.IsRenderable())
    {
        // The renderables position may be stale from an earlier attach.
        entity.ListPosition(WL_RENDERABLES) = -1;
        AddToList(WL_RENDERABLES, entity);
    }
    entity.m_transformNode = m_transforms.CreateNode(&entity);
    UpdateAllLists(entity);
    if (entity.GetTypeFlags() == TYPE_FOG_VOLUME)
        m_fogVolumes.PushBack(&entity);
}

void CWorld::DetachEntity(CEntity& entity)
{
    if (entity.GetTypeFlags() == TYPE_FOG_VOLUME)
    {
        auto found = std::find(m_fogVolumes.begin(), m_fogVolumes.end(), &entity);
        if (found != m_fogVolumes.end())
        {
            *found = m_fogVolumes.Back();
            m_fogVolumes.PopBack();
        }
    }
    m_transforms.ReleaseNode(entity.m_transformNode);
    RemoveFromList(WL_ATTACHED, entity);
    {
        CMutexLock lock(m_lock);
        RemoveFromList(WL_PRE_TICK_LATE, entity);
    }
    RemoveFromList(WL_POST_PHYSICS, entity);
    RemoveFromList(WL_POST_TICK_LATE, entity);
    RemoveFromList(WL_RENDER_LAYER_2, entity);
    if (entity.IsRenderable())
    {
        const int32_t kept = entity.GetListPosition(WL_RENDERABLES);
        RemoveFromList(WL_RENDERABLES, entity);
        // The renderables position keeps its old value until the next attach.
        entity.ListPosition(WL_RENDERABLES) = kept;
    }
    entity.ListPosition(WL_ATTACHED) = -1;
    entity.m_transformNode = CEntity::NO_NODE;
}

void CWorld::QueueDelete(IQueuedDelete* object) { m_deleteQueue.PushBack(object); }

void CWorld::DeletePendingObjects()
{
    while (!m_deleteQueue.Empty())
    {
        TDynArray<IQueuedDelete*> batch(std::move(m_deleteQueue));
        for (IQueuedDelete* object : batch)
            delete object;
    }
}

void CWorld::CreateCamera()
{
    m_camera = new CEntityCamera(*this);
    m_camera->AttachToWorld(*this);
    m_camera->SetLocalPosition(Vec3(30.0f, 10.0f, 5.0f));
    ListenToFov(this, true);
}

void CWorld::DestroyCamera()
{
    if (m_camera != nullptr)
    {
        m_camera->DetachFromWorld(*this);
        Unregister(*m_camera);
        m_camera = nullptr;
    }
    ListenToFov(this, false);
}
