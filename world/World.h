#pragma once
// CWorld: the one world of the running game. It owns the transform
// hierarchy, the visibility scene, the camera and every entity in its
// registry; it holds its physics world and lists the agents by id. It ticks
// everything once a frame in fixed phases (running or paused), loads the
// level's areas and map states, computes the sun's cascades, answers the
// drawing code's scene queries, and owns the animation events and the path
// movers. Scripts reach its level functions as the static class QAreaLoader.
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

#include "core/AVLtree.h"
#include "core/CrtRandom.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Mutex.h"
#include "core/Vec4.h"
#include "script/ScriptObject.h"
#include "world/Entity.h"
#include "world/JobArray.h"
#include "world/MapStateLayer.h"
#include "world/TransformManager.h"
#include "world/WorldServices.h"
#include "world/WorldTickJobs.h"

#include <cstdint>
#include <memory>

class CAnimPathManager;
class CAnimationEvents;
class CEntityCamera;
class CJobManager;
class CSystem;
class IWorldAgent;
class IWorldEnvMap;
class IWorldLight;
class IWorldMirror;
class IWorldPhysics;
class IWorldStaticMesh;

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
    // program-wide random generator with the calendar time (with
    // kRepeatableSeed when the system's clock runs at a fixed step). jobs,
    // system and the services' objects are not owned and must outlive the
    // world.
    // The camera comes with CreateCamera.
    CWorld(CJobManager& jobs, CSystem& system, const SWorldServices& services);
    static constexpr int32_t kRepeatableSeed = 0;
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
    // Empties the three deferred list-update queues and the physics-sync
    // queue (a game restart drops the per-level updates still queued).
    void ClearListUpdateQueues();
    // Queues the entity for the physics world's sync after this frame's
    // step (IWorldPhysics::SyncEntity), for owners that moved their body
    // themselves; entities removed before the step are skipped.
    void SyncPhysicsEntity(CEntity& entity) { m_physicsSyncs.PushBack(&entity); }
    const TEntityList& GetPhysicsSyncQueue() const { return m_physicsSyncs; }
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

    // ---- The frame (World_tick.cpp). Main thread.

    // The running frame with the game delta: scripts, entity ticks in their
    // phases and job batches, physics, automatic deletion, camera, cascades,
    // transforms, visibility, sound, deferred list updates and deletions.
    void Tick(float gameDelta);
    // The paused frame on the real delta: sound, the scripts' paused
    // update, the camera and the render-layer-2 entities, cascades,
    // transforms and visibility; no physics, jobs, queues or deletions.
    void TickPaused();
    // The menu draw level at which a menu covers the whole screen and the
    // world is not drawn.
    static constexpr int32_t kMenuCoversWorld = 2;
    // Before drawing, with the menu draw level (kMenuCoversWorld: a menu
    // covers the world): finishes visibility and fills the renderer's frame
    // record.
    void RenderPrepare(int32_t menuDrawLevel);
    // After the 2D pass: releases the visibility jobs and, when publish and
    // the world was drawn with culling, sends the visibility events.
    void RenderFinish(int32_t menuDrawLevel, bool publish);
    // Frames ticked since the world was built.
    uint32_t GetTickCount() const { return m_tickCount; }
    uint32_t GetPausedTickCount() const { return m_pausedTickCount; }
    // Jobs the last tick's batches used.
    uint32_t GetLastPreTickJobCount() const { return m_preTickJobs.Count(); }
    uint32_t GetLastPostTransformJobCount() const { return m_lastPostTransformJobs; }

    // ---- Loading warm-up

    // Sets the warm-up flag and calls the script area's LoadingWarmup.
    void BeginLoadingWarmup();
    void SetWarmupPhysics(bool on) { m_warmupPhysics = on; }
    // Calls the script area's LoadingWarmupEnded, then lifts pause reason 1.
    void EndLoading();
    // Clears both warm-up flags and resumes the moving agents (reason bit 2).
    void EndWarmup();
    bool IsWarmup() const { return m_warmup; }
    bool IsWarmupPhysics() const { return m_warmupPhysics; }
    // Running ticks that began with the warm-up physics flag set.
    uint32_t GetWarmupPhysicsTickCount() const { return m_warmupPhysicsTicks; }

    // ---- Automatic deletion (World_autodelete.cpp)

    // deadline[id] = game time + delay (inserted or overwritten).
    void ScheduleSkinnedAutoDelete(uint32_t entityId, float delay);
    // Static meshes only: a body of 25 or more makes a large candidate, else
    // a small one; an id already listed is not added again.
    void AddAutoDeleteCandidate(CEntity& entity);
    // Static meshes leave both candidate lists (order kept); skinned meshes
    // lose their deadline.
    void RemoveFromAutoDelete(CEntity& entity);
    // Trims the candidate lists to their limits (the oldest dissolve after a
    // random delay) and dissolves the skinned meshes whose deadline passed.
    void AutoDeleteTick();
    const TDynArray<uint32_t>& GetAutoDeleteCandidates(bool large) const { return large ? m_largeCandidates : m_smallCandidates; }
    uint32_t GetSkinnedDeadlineCount() const { return m_skinnedDeadlines.Count(); }

    // ---- Mirrors (World_mirror.cpp)

    // Enabling stores the mirror and the forced flag; disabling clears both
    // only when the slot holds that mirror.
    void SetLocalMirror(IWorldMirror* mirror, bool enable, bool forced);
    void SetGlobalMirror(IWorldMirror* mirror, bool enable, bool forced);
    // Clears each slot that holds it (the forced flag stays).
    void RemoveMirror(IWorldMirror* mirror);
    // (r_draw_mirror 1 or more, or forced) and a mirror in a slot.
    bool IsMirrorActive() const;
    // The local mirror, else the global one; null for none.
    IWorldMirror* GetActiveMirror() const { return m_localMirror != nullptr ? m_localMirror : m_globalMirror; }
    // The frame's mirror blending on the real delta: mode, blend toward its
    // target and the current plane toward the active mirror's (the world
    // tick's step, also callable alone).
    void BlendMirror(float realDelta);
    int32_t GetMirrorMode() const { return m_mirrorMode; }
    float GetMirrorBlend() const { return m_mirrorBlend; }
    // The current (blended) mirror plane.
    const Vec4& GetMirrorPlane() const { return m_mirrorPlane; }

    // ---- Sun shadow cascades (World_cascades.cpp)

    static constexpr int kCascadeCount = SWorldFrameData::kCascades;
    // The three cascades' world-to-shadow-clip matrices and radii from the
    // sun, the shadow range and the active camera (nothing without one).
    void UpdateSunCascades();
    // Four distances from the near plane: 0, two splits, far - near.
    void ComputeCascadeSplits(float nearDistance, float farDistance, float splits[4]) const;
    // The bounding sphere of the camera's view slice [start, end] (distances
    // from the near plane): centre in light space, radius.
    void ComputeCascadeSphere(float start, float end, const Matrix44& lightView, Vec3& centre, float& radius) const;
    // The snapped light-space box of one cascade and its radius.
    void GetCascadeBounds(const Matrix44& lightView, float start, float end, AABB& box, float& radius) const;
    const Matrix44& GetCascadeMatrix(int cascade) const { return m_cascadeMatrices[cascade]; }
    float GetCascadeRadius(int cascade) const { return m_cascadeRadii[cascade]; }

    // ---- Scene queries (World_scene.cpp). Any thread preparing drawing,
    // each with its own query list (0 .. kQueryListCount - 1; another
    // number answers nothing).

    static constexpr uint32_t kQueryListCount = 32;
    static constexpr uint32_t kLightBlockBytes = 240;
    static constexpr uint32_t kLightSlots = 4;
    // The four most important lights that reach the box into the block
    // (zeroed first); flags: bit 0 the frame record's flag, bit 1 a light
    // was written. Answers the number of lights that reach the box.
    uint32_t GetLightsForBounds(uint32_t list, uint32_t& flags, uint8_t block[kLightBlockBytes], const AABB& box,
                                int32_t menuDrawLevel);
    // Over the eight most important lights: the sum of the adding lights'
    // colours and the product of the multiplying ones'.
    void GetLightColorsForBounds(uint32_t list, const AABB& box, int32_t menuDrawLevel, Vec4& sum, Vec4& product);
    // Environment maps (main thread, or the loading thread).
    void AddEnvMap(IWorldEnvMap* envMap);
    void RemoveEnvMap(IWorldEnvMap* envMap);
    int32_t FindEnvMap(IWorldEnvMap* envMap) const;
    uint32_t GetEnvMapCount() const { return m_envMaps.Count(); }
    // The cube texture of the map of highest priority that contains the box
    // (the first met wins ties), else the renderer's default.
    CTextureRes* GetEnvMapForBounds(uint32_t list, const AABB& box, int32_t menuDrawLevel);
    // The frame's fog volumes to draw (RenderPrepare).
    void GatherFogVolumes();
    const TEntityList& GetFogVolumesToDraw() const { return m_fogVolumesToDraw; }
    // Asks every attached skinned mesh (type flags exactly 20) to send its
    // bones to the render side again.
    void ResendSkinnedMeshBones();

    // ---- Areas and map states (World_areas.cpp, World_mapstates.cpp).
    // Main thread, or the loading thread while the main thread does no world
    // work.

    // A level of one area: unloads, then loads the area by name in state
    // "*". Answers the area entity's id, 0 when its mesh failed.
    uint32_t LoadAreaGeometry(const String& name);
    // A level of several areas and map states from the scripts' tables
    // (areas: an array of names; mapStates: a table of state name to a
    // sections array or a table of "Sections", "Precache" and "Water").
    // Unloads first; wrong kinds stop the load there. The first 64 areas
    // load, more are refused with a message.
    void LoadAreaGeometryDelayed(const CScriptObject& areas, const CScriptObject& mapStates,
                                 const String& initialState, const String& sectorFile, const String& foliageFile);
    // Makes one static mesh per area (a slot per area, null when its mesh
    // failed), active for the current sections, with its collision body.
    void CreateAreaGeometry();
    // Removes the area meshes and forgets the level (the map cache and the
    // current sections stay).
    void UnloadAreaGeometry();
    // 0 refused (loading, or no such state), 1 done at once (same
    // sections), 2 a change started behind the loading screen.
    int32_t ChangeMapStateRequest(const String& name, bool flag, int32_t value);
    // The two halves of a started change (loading thread): unloads the
    // areas the requested state drops, then loads those it adds. Each
    // answers whether it changed an area.
    bool UnloadMapStateStep();
    bool LoadMapStateStep();
    // The script hooks of a state's objects (empty name: nothing).
    void OnMapStateLoad(const String& name);
    void OnMapStateUnload(const String& name);
    bool IsCurrentLayerWaterEnabled() const;
    // The map cache: area geometry kept referenced between state changes.
    // CacheMap answers whether a name was added; UncacheMap 1 when an entry
    // was released, else 2.
    bool CacheMap(const TDynArray<String>& names);
    int32_t UncacheMap(const TDynArray<String>& names);
    void CleanMapCache();
    // Developer aids nothing calls: every layer's name; an area mesh of the
    // path placed in front of the camera and listed as area geometry (null
    // when its mesh fails).
    void CollectLayerNames(TDynArray<String>& names) const;
    CEntity* SpawnAreaMeshAtCamera(const String& path);

    // Layer records (sorted by name identity): insert after equal names;
    // the first record of a name, or null.
    SMapStateLayer& InsertLayer(const SMapStateLayer& layer);
    SMapStateLayer* FindLayer(const String& name);
    SMapStateLayer& FindOrAddLayer(const String& name);

    const String& GetLevelName() const { return m_levelName; }
    const TDynArray<String>& GetAreaNames() const { return m_areaNames; }
    // Slot i: area i's mesh, null when it could not be created.
    const TDynArray<IWorldStaticMesh*>& GetAreaGeometry() const { return m_areaGeometry; }
    uint32_t GetLoadedAreaCount() const;
    const TDynArray<SMapStateLayer>& GetLayers() const { return m_layers; }
    const String& GetCurrentMapStateName() const { return m_currentStateName; }
    uint64_t GetCurrentSections() const { return m_currentSections; }
    const String& GetRequestedMapStateName() const { return m_requestedStateName; }
    uint64_t GetRequestedSections() const { return m_requestedSections; }
    const TDynArray<SMapCacheEntry>& GetMapCache() const { return m_mapCache; }

    // ---- Members

    CTransformManager& GetTransformManager() { return m_transforms; }
    IVisibilityScene& GetVisibilityScene() { return *m_visibilityScene; }
    IWorldPhysics& GetPhysicsWorld() { return *m_services.physics; }
    const SWorldServices& GetServices() const { return m_services; }
    CSystem& GetSystem() const { return m_system; }
    CJobManager& GetJobManager() const { return m_jobs; }
    CAnimationEvents& GetAnimationEvents() { return *m_animationEvents; }
    CAnimPathManager& GetAnimPaths() { return *m_animPaths; }

private:
    struct SAgentEntry
    {
        int32_t id;
        IWorldAgent* agent;
    };
    struct SLightCandidate
    {
        IWorldLight* light;
        float importance;
        uint16_t handle;
    };
    // A scene query's scratch: the scene's handles and the lights kept.
    struct SSceneQuery
    {
        TDynArray<uint16_t> handles;
        TDynArray<SLightCandidate> lights;
    };

    void AddToList(EWorldList list, CEntity& entity);
    void RemoveFromList(EWorldList list, CEntity& entity);
    void SetListMembership(EWorldList list, CEntity& entity, bool member);
    // The four list updates that empty a leaving entity's lists.
    void UpdateAllLists(CEntity& entity);
    // Registry removal shared by RemoveEntity and DestroyCamera.
    void Unregister(CEntity& entity);

    // Tick steps.
    void RunPreTickJobs();
    void StartPostTransformJobs();
    void DrainListUpdates();
    void UpdateViews();
    void SubmitWithoutCulling();
    float RandomFraction();
    // The lights of a query reaching the box, most important first.
    SSceneQuery* GatherSortedLights(uint32_t list, const AABB& box, int32_t menuDrawLevel);

    // Area steps.
    IWorldStaticMesh* MakeAreaMesh(const String& path, bool active);
    void RemoveAreaMesh(IWorldStaticMesh& mesh);
    void ClearLayers();
    void SetCrashLevelInfo(const String& mapStateName);
    // The hooks' walk: the state's objects, OnMapStateLoad or Unload.
    void RunMapStateHooks(const String& name, bool load);
    // Calls change(i, mesh) for every area with a mesh whose bit is in `in`
    // and not in notIn; true when there was one.
    template <typename TChange>
    bool ForEachAreaOnlyIn(uint64_t in, uint64_t notIn, TChange change);
    uint32_t FindCacheEntry(const String& name) const;
    void InsertCacheEntry(const String& name, CGeometryRes* resource);

    CJobManager& m_jobs;
    CSystem& m_system;
    SWorldServices m_services;
    // Before the transform hierarchy, which flushes into it.
    std::unique_ptr<IVisibilityScene> m_visibilityScene;
    CTransformManager m_transforms;

    // Areas and map states.
    String m_levelName;
    TDynArray<String> m_areaNames;
    TDynArray<IWorldStaticMesh*> m_areaGeometry;
    TDynArray<SMapStateLayer> m_layers;
    String m_currentStateName;
    uint64_t m_currentSections = 0;
    String m_requestedStateName;
    uint64_t m_requestedSections = 0;
    TDynArray<SMapCacheEntry> m_mapCache;

    bool m_warmup = false;
    bool m_warmupPhysics = false;

    // Automatic deletion: entity ids, oldest first; deadlines in game time.
    TDynArray<uint32_t> m_smallCandidates;
    TDynArray<uint32_t> m_largeCandidates;
    TMap<uint32_t, float, TaggedAllocator<MEMTAG_MAP>> m_skinnedDeadlines;

    TEntityList m_entities;
    // In the order of EWorldList.
    TEntityList m_lists[WL_COUNT];
    CMutex m_lock;
    TJobArray<CPreTickJob, MEMTAG_DYNARRAY> m_preTickJobs;
    TJobArray<PostTransformTickJob, MEMTAG_DYNARRAY> m_postTransformJobs;
    uint32_t m_lastPostTransformJobs = 0;
    TDynArray<IQueuedDelete*> m_deleteQueue;
    TEntityList m_listUpdates[LUR_COUNT];
    TEntityList m_physicsSyncs;
    TEntityList m_fogVolumes;
    TEntityList m_fogVolumesToDraw;
    TDynArray<SAgentEntry> m_agents;
    TDynArray<IWorldAgent*> m_movingAgents;
    TDynArray<uint32_t> m_agentHits;
    CEntityCamera* m_camera = nullptr;

    // Mirror state, and what blending keeps from frame to frame.
    IWorldMirror* m_globalMirror = nullptr;
    IWorldMirror* m_localMirror = nullptr;
    bool m_mirrorForced = false;
    int32_t m_mirrorMode = 0;
    float m_mirrorBlendTarget = 0.0f;
    float m_mirrorBlend = 0.0f;
    float m_mirrorPlaneTravel = 1.0f;
    Vec4 m_mirrorPlane{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 m_lastMirrorPlane{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 m_previousMirrorPlane{0.0f, 0.0f, 1.0f, 0.0f};
    bool m_previousMirrorPlaneSet = false;
    uint32_t m_mirrorFrames = 0;

    TDynArray<IWorldEnvMap*> m_envMaps;
    Matrix44 m_cascadeMatrices[kCascadeCount];
    float m_cascadeRadii[kCascadeCount] = {};
    SSceneQuery m_queries[kQueryListCount];

    std::unique_ptr<CAnimationEvents> m_animationEvents;
    std::unique_ptr<CAnimPathManager> m_animPaths;
    // The dissolve delays' sequence when the services give none.
    std::unique_ptr<CCrtRandom> m_ownRandom;
    uint32_t m_tickCount = 0;
    uint32_t m_warmupPhysicsTicks = 0;
    uint32_t m_pausedTickCount = 0;
};

// The program's world: set by the "Init" thread right after the world is
// built and cleared before it is destroyed; null otherwise. Tests create
// worlds without publishing them.
extern CWorld* g_World;
