#pragma once
// CVisibilityScene: the world's register of everything that can be culled or
// found by volume, and the owner of the per-frame visibility work. It holds
// three grids (renderables, lights, environment maps), the level's occluder
// polygons in named slots compiled into an occluder BSP, one beam tree per
// view (camera, sun shadow, mirror), the view snapshot, the result lists and
// bit sets, the five frame jobs and the render-list jobs.
//
// One frame: StartOccluderJobs (snapshot, trees in group 2) ->
// StartVisibilityJobs (grids against trees in group 3) -> FinishVisibility
// (the visible-renderables bits WasVisible reads) -> BuildRenderLists
// (render-list jobs in group 4 beside the main thread's submissions) ->
// FinishRenderLists -> SendVisibilityEvents ("EntityVisibleEvent" once on
// entering and once on leaving the camera's view). With "r_vis" below 2 no
// job runs, every renderable counts as visible and no event is sent.
//
// Handles: 0xFFFF none; removing or updating 0xFFFF, or a handle already
// removed, is ignored. Bad level data is refused with one report each: a
// polygon with fewer than 3 vertices or a coordinate that is not finite
// (AddOccluderPolygon answers 0xFFFF), a box that is not finite (the grids
// answer 0xFFFF); a polygon without a plane is dropped when the occluders
// are built.
//
// Threads: registration, occluder slots, maintenance, BeginQuery and the
// frame steps run on the thread that changes the world, outside the
// transform and visibility job phases. Updates run in the transform jobs.
// Box queries run anywhere, one query slot per caller. Group order is the
// only synchronisation: the world must not change grids or occluders while
// groups 2 and 3 run.

#include "core/BitSet.h"
#include "core/String.h"
#include "scene/visibility/BeamTree.h"
#include "scene/visibility/OccluderBSP.h"
#include "scene/visibility/VisibilityGrid.h"
#include "scene/visibility/VisibilityJobs.h"
#include "scene/visibility/VisibilityWorld.h"
#include "world/JobArray.h"
#include "world/WorldServices.h"

#include <cstdint>

class CJobManager;
class IVisibilitySectors;

// What the program's report shows.
struct SVisibilityStats
{
    uint32_t framesCulled = 0;
    uint64_t jobsRun = 0;
    uint32_t lastVisible = 0;
    uint32_t lastVisibleLights = 0;
    uint32_t lastShadowCasters = 0;
    // What the last frame with an active mirror saw in it, and how many
    // frames had one.
    uint32_t lastMirrorVisible = 0;
    uint32_t framesMirrored = 0;
    uint32_t lastOccluded = 0;
    uint64_t occluded = 0;
    uint32_t eventsSent = 0;
};

class CVisibilityScene : public IVisibilityScene
{
public:
    static constexpr uint32_t kQuerySlots = 8;
    static constexpr float kEnvMapViewDistance = -2.0f;

    // world, events (null: events go nowhere) and jobs are not owned and
    // must outlive the scene.
    CVisibilityScene(CJobManager& jobs, IVisibilityWorld& world, IVisibilityEvents* events = nullptr);
    // Waits for the scene's jobs still in flight, then frees everything.
    ~CVisibilityScene() override;
    CVisibilityScene(const CVisibilityScene&) = delete;
    CVisibilityScene& operator=(const CVisibilityScene&) = delete;

    // The sector graph of all three grids (null: no sectors); not owned.
    void SetSectors(const IVisibilitySectors* sectors);

    // The view distance a renderable, chunk or light passes: zero or more
    // and -2.0 unchanged, any other negative value the box's largest extent.
    static float ResolveViewDistance(float configured, const AABB& box);

    // ---- Registration (IVisibilityScene)
    uint16_t AddObject(CEntity* owner, uint16_t userValue, const AABB& box, float viewDistance,
                       int32_t level) override;
    void RemoveObject(uint16_t handle, int32_t level) override;
    void UpdateObject(uint16_t handle, const AABB& box, float viewDistance, int32_t level) override;
    uint16_t AddLight(CEntity* owner, uint16_t userValue, const AABB& box, float viewDistance,
                      int32_t level) override;
    void RemoveLight(uint16_t handle, int32_t level) override;
    void UpdateLight(uint16_t handle, const AABB& box, float viewDistance, int32_t level) override;
    // Stored with view distance -2.0 (never culled by distance).
    uint16_t AddEnvMap(CEntity* owner, uint16_t userValue, const AABB& box, int32_t level) override;
    void RemoveEnvMap(uint16_t handle, int32_t level) override;
    void UpdateEnvMap(uint16_t handle, const AABB& box, int32_t level) override;

    // ---- Lookups
    // Owner and user value of a renderables handle (the handle must be one
    // given out; a free slot gives a null owner).
    CEntity* GetRenderable(uint16_t handle, uint16_t& userValue) const;
    CEntity* GetLightOwner(uint16_t handle) const { return m_lights.GetObject(handle).owner; }
    CEntity* GetEnvMapOwner(uint16_t handle) const { return m_envMaps.GetObject(handle).owner; }
    // The handle's bit of the last finished frame; false beyond the set.
    bool WasVisible(uint16_t handle) override;
    // Slot 0..7 emptied (slots past 7 wrap to 7).
    TVisHandleList& BeginQuery(uint32_t slot);
    void QueryRenderables(const AABB& box, TVisHandleList& list) const { m_renderables.QueryBox(box, list); }
    void QueryLights(const AABB& box, TVisHandleList& list) const { m_lights.QueryBox(box, list); }
    void QueryEnvMaps(const AABB& box, TVisHandleList& list) const { m_envMaps.QueryBox(box, list); }

    // ---- Occluders
    // The slot index (a released one first, emptied and renamed); 0xFFFF
    // when the polygon is refused or no slot is left.
    uint16_t AddOccluderPolygon(const COccluderPolygon& polygon, const String& name);
    // The slot's polygon is emptied (it no longer culls after the next
    // rebuild); the slot is reused first.
    void ReleaseOccluderPolygon(uint16_t slot);
    // Compiles every slot that holds a polygon, in slot order.
    void RebuildOccluders();
    void ClearOccluders();
    // Sets the active flag of every compiled face of that name (identity);
    // false when none matched.
    bool ActivateOccluder(const String& name, bool active);

    // ---- Maintenance
    void FlushPendingUpdates() override;
    void CollapseGrids();
    void RefreshSectors();
    void BeginModify() {}
    void EndModify() {}

    // ---- The frame (main thread)
    void StartOccluderJobs() override;
    void StartVisibilityJobs() override;
    void FinishVisibility() override;
    // menuScene: only the menu lists are drawn.
    void BuildRenderLists(bool menuScene);
    void FinishRenderLists();
    void SendVisibilityEvents() override;
    // Off with "r_vis" below 2 (answers true, records nothing).
    bool SetVisibilityEvents(CEntity& entity, bool enable) override;

    // ---- The world's names for the same steps and queries
    void ResetFrameTrees() override { CollapseGrids(); }
    void SubmitVisibleSets(bool worldHidden) override { BuildRenderLists(worldHidden); }
    void ReleaseFrameJobs() override { FinishRenderLists(); }
    void ClearAreaData() override;
    void GatherLights(const AABB& box, TDynArray<uint16_t>& handles) override;
    void GatherEnvMaps(const AABB& box, TDynArray<uint16_t>& handles) override;
    void GetFixedLights(TDynArray<uint16_t>& handles) override;
    void GetFixedEnvMaps(TDynArray<uint16_t>& handles) override;
    IWorldLight* GetLight(uint16_t handle) override;
    IWorldEnvMap* GetEnvMap(uint16_t handle) override;
    void GatherObjects(const AABB& box, TDynArray<uint16_t>& handles) override;
    CEntity* GetObjectOwner(uint16_t handle, uint16_t& userValue, AABB& box) override;

    // ---- Read access (tests, debug views, the report)
    CVisibilityGrid& GetRenderablesGrid() { return m_renderables; }
    CVisibilityGrid& GetLightsGrid() { return m_lights; }
    CVisibilityGrid& GetEnvMapsGrid() { return m_envMaps; }
    const COccluderBSP& GetOccluders() const { return m_occluders; }
    uint32_t GetOccluderSlotCount() const { return m_occluderPolygons.Count(); }
    const String& GetOccluderSlotName(uint32_t slot) const { return m_occluderNames[slot]; }
    const COccluderPolygon& GetOccluderSlotPolygon(uint32_t slot) const { return m_occluderPolygons[slot]; }
    const CBeamTree& GetCameraTree() const { return m_cameraTree; }
    const CBeamTree& GetSunTree() const { return m_sunTree; }
    const CBeamTree& GetMirrorTree() const { return m_mirrorTree; }
    const TVisHandleList& GetCameraVisible() const { return m_cameraVisible; }
    const TVisHandleList& GetCameraLights() const { return m_cameraLights; }
    const TVisHandleList& GetSunVisible() const { return m_sunVisible; }
    const TVisHandleList& GetMirrorVisible() const { return m_mirrorList; }
    const CBitSet& GetVisibleBits() const { return m_visibleRenderables; }
    uint32_t GetRenderListJobCount() { return m_renderListJobs.Count(); }
    CGatherRenderListJob& GetRenderListJob(uint32_t i) { return m_renderListJobs[i]; }
    const SVisibilityStats& GetStats() const { return m_stats; }

private:
    // No view, or nothing in the grids: the frame's culling jobs produce
    // empty results and run on the calling thread.
    bool HasNothingToCull() const;

    void AddRenderListJobs(const CVisibilityGrid& grid, const TVisHandleList& handles, uint16_t viewMask, bool whole);
    void SubmitOnMainThread(const TVisHandleList& handles, uint16_t viewMask);
    void MarkOwners(const CVisibilityGrid& grid, const TVisHandleList& handles, uint32_t entityCount);
    void SendChanges(const CBitSet& changed, bool visible);
    void WaitForFrameJobs();

    CJobManager& m_jobs;
    IVisibilityWorld& m_world;
    IVisibilityEvents* m_events;

    CVisibilityGrid m_renderables;
    CVisibilityGrid m_lights;
    CVisibilityGrid m_envMaps;
    COccluderBSP m_occluders;
    TVisArray<COccluderPolygon> m_occluderPolygons;
    TVisArray<String> m_occluderNames;
    TVisHandleList m_freeOccluderSlots;

    // The view snapshot.
    SVisibilityCameraView m_view;
    bool m_hasView = false;
    CBeamTree m_cameraTree;
    TVisHandleList m_cameraVisible;
    CBitSet m_visibleRenderables;
    CBitSet m_visibleNow;
    CBitSet m_visibleBefore;
    CBitSet m_eventsEnabled;
    CBitSet m_newlyVisible;
    CBitSet m_newlyHidden;
    TVisHandleList m_cameraLights;
    Matrix44 m_sunViewProjection;
    CBeamTree m_sunTree;
    TVisHandleList m_sunVisible;
    Vec4 m_mirrorPlane;
    bool m_mirrorActive = false;
    CBeamTree m_mirrorTree;
    TVisHandleList m_mirrorList;
    TJobArray<CGatherRenderListJob, MEMTAG_VIS> m_renderListJobs;

    CCameraOccludersJob m_cameraOccluders;
    CCascadeOccludersJob m_cascadeOccluders;
    CMirrorOccludersJob m_mirrorOccluders;
    CCameraVisibilityJob m_cameraVisibility;
    CCascadeVisibilityJob m_cascadeVisibility;
    CMirrorVisibilityJob m_mirrorVisibility;

    TVisHandleList m_queries[kQuerySlots];
    SVisibilityStats m_stats;
};
