#pragma once
// CWorld: the one world of the running game. It owns the transform
// hierarchy, the visibility scene, the camera and every entity in its
// registry; it holds its physics world and lists the agents by id. Scripts
// reach its level functions as the static class QAreaLoader.
//
// The registry: entities[id] is the entity with that id; id 0 is never
// used, ids rise from 1 and are never reused while the world lives (a
// removed entity's slot stays null). Attached entities are sorted into ten
// lists (EWorldList) by their flag queries; each entity keeps its position
// in each list (-1 when absent). Removal moves the last element into the
// freed place, so list order is not stable.
//
// Deferred work: code that runs while the world walks a list queues list
// changes (QueueListUpdate) instead of making them; objects are never
// deleted directly while the world lives but queued (QueueDelete) and
// deleted at the end of the frame (DeletePendingObjects), so the frame's
// jobs never see a freed object.
//
// Threads: registry, agent, camera and queue operations run on the main
// thread, or on the loading thread while the main thread does no world
// work; the world is built on the "Init" thread. The world lock guards only
// the three pre-tick lists, which post-tick jobs may update (an entity's
// own pre-tick membership, through UpdatePreTickLists) while nobody walks
// them. world/README.md says more.

#include "core/DynArray.h"
#include "core/Mutex.h"
#include "core/Vec4.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/WorldServices.h"

#include <cstdint>
#include <memory>

class CEntityCamera;
class CJobManager;
class CSystem;
class IWorldAgent;
class IWorldPhysics;

// The rows of the deferred list-update queues.
enum EListUpdateRow : uint32_t
{
    LUR_PRE_TICK = 0,
    LUR_POST_PHYSICS = 1,
    LUR_POST_TICK = 2,
    LUR_COUNT
};

class CWorld
{
public:
    using TEntityList = TDynArray<CEntity*>;

    // Builds the world: its visibility scene and empty transform hierarchy,
    // the registry's null element 0, the physics world's Init, and seeds the
    // program-wide random generator with the calendar time. jobs, system
    // and the services' objects are not owned and must outlive the world.
    // The camera comes with CreateCamera.
    CWorld(CJobManager& jobs, CSystem& system, const SWorldServices& services);
    // Destroys the camera, runs the pending deletions, detaches what is
    // still attached (first element repeatedly), deletes every registered
    // entity in id order and shuts the physics world down.
    ~CWorld();
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // ---- Registry

    // Called by the CEntity constructor only: appends and gives the id.
    uint32_t AddEntity(CEntity& entity);
    // The entity with that id; null for a removed entity, id 0, and an id
    // at or past the registry's end or negative (scripts pass any integer).
    CEntity* GetEntity(int64_t id) const;
    // Registry slots, the null slot 0 included.
    uint32_t GetRegistrySize() const { return m_entities.Count(); }
    // Registered entities (removed ones excluded).
    uint32_t GetEntityCount() const;
    // Nulls the slot, sets the id to 0 and the attached position to -1,
    // updates the entity's lists (it leaves them all) and queues it for
    // deletion. The entity must be detached first (asserted in debug builds;
    // the script natives detach before removing).
    void RemoveEntity(CEntity& entity);
    // Lists the entity (attached list, renderables, its flag lists, fog
    // volumes) and creates its node. Must not be attached already.
    void AttachEntity(CEntity& entity);
    // Undoes AttachEntity after the entity's children were detached and it
    // was unparented. It leaves the pre-tick main and job lists and the
    // post-tick main and job lists to the entity's next list update:
    // re-attach or remove a detached entity before those lists are walked.
    void DetachEntity(CEntity& entity);
    // Queues an object for deletion at the end of the frame.
    void QueueDelete(IQueuedDelete* object);
    // Deletes the queued objects in queue order; deletions that queue more
    // are handled in the same call.
    void DeletePendingObjects();
    uint32_t GetPendingDeleteCount() const { return m_deleteQueue.Count(); }

    // ---- Tick lists (each takes one entity; kinds call them after their
    // flag answers changed)

    // GetPreTickFlags: 1 main, 2 job, 4 late list; under the world lock
    // unless the membership already matches.
    void UpdatePreTickLists(CEntity& entity);
    void UpdatePostPhysicsTickList(CEntity& entity);
    // GetPostTickFlags: 1 main, 2 job, 4 late list.
    void UpdatePostTickLists(CEntity& entity);
    // The render-layer-2 list: attached and render layer 2.
    void UpdateVisibleList(CEntity& entity);
    // Defers one of the updates above while a list is being walked; the
    // world tick drains the queues.
    void QueueListUpdate(CEntity& entity, EListUpdateRow row);
    const TEntityList& GetListUpdateQueue(EListUpdateRow row) const { return m_listUpdates[row]; }
    // Empties the three deferred list-update queues (a game restart drops
    // the per-level updates still queued).
    void ClearListUpdateQueues();
    const TEntityList& GetList(EWorldList list) const { return m_lists[list]; }
    // Attached entities whose type flags are exactly TYPE_FOG_VOLUME.
    const TEntityList& GetFogVolumes() const { return m_fogVolumes; }
    CMutex& GetWorldLock() { return m_lock; }

    // ---- Agents (listed, not owned)

    // Inserts by id (signed; an equal id goes after the existing ones); a
    // moving agent is also appended to the moving agents.
    void AddAgent(IWorldAgent* agent);
    // Removes the agent's entry, and a moving agent from the moving agents
    // (the last one takes its place).
    void RemoveAgent(IWorldAgent* agent);
    // true appends (the agent must not be listed there already: asserted in
    // debug builds); false removes its first occurrence keeping the order.
    void SetAgentMoving(IWorldAgent* agent, bool moving);
    // By binary search; null when no listed agent has the id.
    IWorldAgent* GetAgent(int32_t id) const;
    uint32_t GetAgentCount() const { return m_agents.Count(); }
    IWorldAgent* GetAgentAt(uint32_t index) const { return m_agents[index].agent; }
    const TDynArray<IWorldAgent*>& GetMovingAgents() const { return m_movingAgents; }

    // ---- Camera

    // Creates, attaches and places the active camera at (30, 10, 5) and
    // hooks its field of view to r_fov and r_weapon_fov ("Init" thread,
    // once, right after the world).
    void CreateCamera();
    // Detaches and removes the active camera (queued for deletion) and
    // unhooks the two variables in every case.
    void DestroyCamera();
    CEntityCamera* GetCamera() const { return m_camera; }

    // ---- Mirror state (set by the world tick and the mirror entities)

    void SetGlobalMirror(CEntity* mirror) { m_globalMirror = mirror; }
    void SetLocalMirror(CEntity* mirror) { m_localMirror = mirror; }
    void SetMirrorForced(bool forced) { m_mirrorForced = forced; }
    void SetMirrorPlane(const Vec4& plane) { m_mirrorPlane = plane; }
    const Vec4& GetMirrorPlane() const { return m_mirrorPlane; }
    // r_draw_mirror above 0 or the mirror forced, and a local or global mirror.
    bool HasActiveMirror() const;

    // ---- Members

    CTransformManager& GetTransformManager() { return m_transforms; }
    IVisibilityScene& GetVisibilityScene() { return *m_visibilityScene; }
    IWorldPhysics& GetPhysicsWorld() { return *m_services.physics; }
    const SWorldServices& GetServices() const { return m_services; }
    CSystem& GetSystem() const { return m_system; }
    CJobManager& GetJobManager() const { return m_jobs; }

private:
    struct SAgentEntry
    {
        int32_t id;
        IWorldAgent* agent;
    };

    void AddToList(EWorldList list, CEntity& entity);
    void RemoveFromList(EWorldList list, CEntity& entity);
    void SetListMembership(EWorldList list, CEntity& entity, bool member);
    // The four list updates that empty a leaving entity's lists.
    void UpdateAllLists(CEntity& entity);
    // Registry removal shared by RemoveEntity and DestroyCamera.
    void Unregister(CEntity& entity);

    CJobManager& m_jobs;
    CSystem& m_system;
    SWorldServices m_services;
    // Before the transform hierarchy, which flushes into it.
    std::unique_ptr<IVisibilityScene> m_visibilityScene;
    CTransformManager m_transforms;
    TEntityList m_entities;
    // In the order of EWorldList.
    TEntityList m_lists[WL_COUNT];
    CMutex m_lock;
    TDynArray<IQueuedDelete*> m_deleteQueue;
    TEntityList m_listUpdates[LUR_COUNT];
    TEntityList m_fogVolumes;
    TDynArray<SAgentEntry> m_agents;
    TDynArray<IWorldAgent*> m_movingAgents;
    CEntityCamera* m_camera = nullptr;
    CEntity* m_globalMirror = nullptr;
    CEntity* m_localMirror = nullptr;
    bool m_mirrorForced = false;
    Vec4 m_mirrorPlane{0.0f, 0.0f, 1.0f, 0.0f};
};

// The program's world: set by the "Init" thread right after the world is
// built and cleared before it is destroyed; null otherwise. Tests create
// worlds without publishing them.
extern CWorld* g_World;
