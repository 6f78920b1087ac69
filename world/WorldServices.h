#pragma once
// SWorldServices: what the world reaches in the subsystems around it.
//
// Reused as they exist: the menu manager's face (console/IConsoleMenus.h),
// the application's sound and renderer services (app/SystemServices.h),
// the curves manager and the resource subsystem's geometry manager and
// material-parameter updaters; the script host (script/) is reached
// directly, as the started one. The rest are small interfaces declared here
// (and in WorldPhysics.h, WorldAgent.h, WorldEntityKinds.h, SceneObjects.h)
// because their subsystems stand above the world and do not exist yet; each
// holds exactly the operations that the world's code calls, and every
// default does nothing and answers neutrally (no menu, nothing visible,
// nothing drawn, nothing loaded). An issue that builds a neighbour
// implements the interface in its subsystem and adds the operations its own
// world code calls.
//
// Every call the world tick makes goes through this record or the script
// host, so a test can record the frame's phases in one place.
//
// The application object (CSystem) and the job manager are not in the
// record: the world takes them by reference at construction.
//
// Objects are not owned (the visibility scene excepted, which the world
// creates through the factory and owns); each must outlive the world.
// Threads: as the calling world code says; the defaults take no state.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

#include <cstdint>
#include <functional>
#include <memory>

class CCrtRandom;
class CCurvesManager;
class CEntity;
class CDecalManager;
class IDecalRenderer;
class IDecalTextureSource;
class CGeometryRes;
class CMaterialParamUpdaters;
class CTextureRes;
class IAgentsManager;
class IConsoleMenus;
class IWorldAnimation;
class IRendererService;
class ISoundService;
class IWorldAnimation;
class IWorldEntityKinds;
class IWorldEnvMap;
class IWorldLight;
class IWorldPhysics;
struct SFrameRenderData;
template <class T>
class CResourceManager;
namespace PathLib
{
class CNavmesh;
}

// ---- Renderer

// The camera's part of the renderer's current frame record: per view (0
// world, 1 weapon) and eye (0 left, 1 right, 2 mono) the projection and
// view-projection, the mirror matrices, clip and stereo values.
struct SCameraFrameData
{
    Matrix44 projection[2][3];
    Matrix44 viewProjection[2][3];
    float fov[2] = {0.0f, 0.0f};
    Matrix44 mirroredView;
    Matrix44 mirrorProjection;
    Matrix44 mirroredViewProjection;
    Matrix44 view;
    float nearZ = 0.0f;
    float farZ = 0.0f;
    bool stereoEnabled = false;
    float stereoSeparation = 0.0f;
    float stereoConvergence = 0.0f;
    bool weaponInFront = false;
};

// The world's part of the frame record: what RenderPrepare writes.
struct SWorldFrameData
{
    static constexpr int kCascades = 3;
    bool worldHidden = false;
    Matrix44 cascadeMatrices[kCascades];
    float cascadeRadii[kCascades] = {};
    float mirrorReflection = 1.0f;
    int32_t mirrorMode = 0;
    float mirrorBlend = 0.0f;
    Vec4 mirrorPlane{0.0f, 0.0f, 1.0f, 0.0f};
    float dissolveMaxima[3] = {};
};

// The renderer's record of the frame being prepared (main thread).
class IRenderFrameRecord
{
public:
    virtual ~IRenderFrameRecord() = default;
    // Copies the camera's data into the current record.
    virtual void SetCameraData(const SCameraFrameData& camera) {}
    // Sets the record's clear-surround-monitors flag.
    virtual void SetClearSurroundMonitors() {}
    // Copies the world's data into the current record.
    virtual void SetWorldData(const SWorldFrameData& world) {}
    // The record's flag that the light queries copy into bit 0 of their
    // flags word (any thread that prepares drawing).
    virtual bool GetLightQueryFlag() { return false; }
    // The render data of the frame being prepared, which entities fill
    // (AddToRenderList, AddRenderItem) when the world draws without culling:
    // the main thread's own list. Null while there is none (no renderer),
    // when the world submits the entities' frame data alone. Valid until
    // the frame is submitted.
    virtual SFrameRenderData* GetRenderData() { return nullptr; }
    // Sets the flag the physics step's loading wait raises for the frame
    // being prepared (its effect on drawing is the renderer's).
    virtual void SetPhysicsLoadingWait() {}
};

// What the world reads of the renderer and the scene rendering parameters
// (main thread; GetDefaultEnvTexture from any thread preparing drawing).
class IWorldRenderer
{
public:
    virtual ~IWorldRenderer() = default;
    // The scene's sun direction, as the scripts set it.
    virtual Vec3 GetSunDirection() { return Vec3(0.0f, 0.0f, -1.0f); }
    // The first value of QAreaLoader.SetSunShadowRange.
    virtual float GetSunShadowRange() { return 0.0f; }
    // Width in texels of the sun shadow map (0: no shadow map).
    virtual uint32_t GetShadowMapSize() { return 0; }
    // The cube texture that lights boxes no environment map contains; null
    // without a renderer.
    virtual CTextureRes* GetDefaultEnvTexture() { return nullptr; }
};

// ---- Scene graphs and visibility

// The 16-bit visibility handle that names nothing: what a registration that
// registered nothing answers, and what an owner keeps while unregistered.
inline constexpr uint16_t kNoVisibilityHandle = 0xFFFF;

// The world's visibility scene, created with the world and destroyed with it.
// The default sees everything and culls nothing: it gathers no lights or
// environment maps and reports every object visible.
class IVisibilityScene
{
public:
    virtual ~IVisibilityScene() = default;
    // Applies the bounds changes that moved objects queued (main thread,
    // after the transform tick jobs).
    virtual void FlushPendingUpdates() {}
    // Whether the object with that scene handle was visible in the last
    // finished frame; true when the scene does not cull.
    virtual bool WasVisible(uint16_t sceneHandle) { return true; }

    // ---- The frame's culling (main thread)

    // Starts the occluder jobs from the camera and the cascades.
    virtual void StartOccluderJobs() {}
    // Clears the per-frame state of the spatial trees.
    virtual void ResetFrameTrees() {}
    // Waits for the occluder jobs and starts the visibility jobs.
    virtual void StartVisibilityJobs() {}
    // Waits for the visibility jobs and publishes the visible set.
    virtual void FinishVisibility() {}
    // Hands the visible sets to the render lists.
    virtual void SubmitVisibleSets(bool worldHidden) {}
    // Waits for and releases the frame's jobs.
    virtual void ReleaseFrameJobs() {}
    // Tells the scripts about entities whose visibility changed.
    virtual void SendVisibilityEvents() {}
    // Forgets the loaded areas: area names, counters, spatial trees.
    virtual void ClearAreaData() {}

    // ---- Queries of the drawing code (any thread preparing drawing; the
    // lists of lights and maps do not change meanwhile)

    // Appends the handles of the lights, respectively environment maps,
    // whose tree bounds overlap the box.
    virtual void GatherLights(const AABB& box, TDynArray<uint16_t>& handles) {}
    virtual void GatherEnvMaps(const AABB& box, TDynArray<uint16_t>& handles) {}
    // The fixed lists used while a menu covers the screen.
    virtual void GetFixedLights(TDynArray<uint16_t>& handles) {}
    virtual void GetFixedEnvMaps(TDynArray<uint16_t>& handles) {}
    // The object behind a handle; null for a handle the scene does not know.
    virtual IWorldLight* GetLight(uint16_t handle) { return nullptr; }
    virtual IWorldEnvMap* GetEnvMap(uint16_t handle) { return nullptr; }
    // The renderables whose tree bounds overlap the box (a light's shadow
    // casters), and the owner, user value and world box behind such a
    // handle (null for a handle the scene does not know).
    virtual void GatherObjects(const AABB& box, TDynArray<uint16_t>& handles) {}
    virtual CEntity* GetObjectOwner(uint16_t handle, uint16_t& userValue, AABB& box) { return nullptr; }

    // ---- Registration of what can be culled (the thread that changes the
    // world; the updates also from the transform jobs). Handles are 16-bit,
    // kNoVisibilityHandle none; level is the always-visible level (0 culled,
    // 1 always visible, 2 menu scene only). The default registers nothing.
    virtual uint16_t AddObject(CEntity* owner, uint16_t userValue, const AABB& box, float viewDistance,
                               int32_t level)
    {
        return 0xFFFF;
    }
    virtual void RemoveObject(uint16_t handle, int32_t level) {}
    virtual void UpdateObject(uint16_t handle, const AABB& box, float viewDistance, int32_t level) {}
    virtual uint16_t AddLight(CEntity* owner, uint16_t userValue, const AABB& box, float viewDistance,
                              int32_t level)
    {
        return 0xFFFF;
    }
    virtual void RemoveLight(uint16_t handle, int32_t level) {}
    virtual void UpdateLight(uint16_t handle, const AABB& box, float viewDistance, int32_t level) {}
    virtual uint16_t AddEnvMap(CEntity* owner, uint16_t userValue, const AABB& box, int32_t level) { return 0xFFFF; }
    virtual void RemoveEnvMap(uint16_t handle, int32_t level) {}
    virtual void UpdateEnvMap(uint16_t handle, const AABB& box, int32_t level) {}
    // Turns the entity's visibility events on or off; answers whether the
    // last events pass saw it (true when the scene does not cull).
    virtual bool SetVisibilityEvents(CEntity& entity, bool enable) { return true; }
};

// The loaded level's sector graph (main thread, or the loading thread).
class ISectorGraph
{
public:
    virtual ~ISectorGraph() = default;
    // Finds the camera's sector and marks what it sees (main thread).
    virtual void UpdateCameraSector(const Vec3& cameraPosition) {}
    // Loads the graph of an area or file name, replacing the previous one.
    virtual void Load(const String& name) {}
    virtual void Clear() {}
};

// The loaded level's foliage (main thread, or the loading thread).
class IFoliageGraph
{
public:
    virtual ~IFoliageGraph() = default;
    virtual void Load(const String& name) {}
    virtual void Clear() {}
    // Where the player stands this frame: the foliage the player touches
    // is found around it.
    virtual void SetPlayerPosition(const Vec3& position) {}
};

// ---- Primitive drawing and effect renderers (main thread)

// One vertex of an immediate batch: position, ARGB colour, texture
// coordinate (the drawer's 24-byte vertex).
struct SWorldLineVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class IWorldDrawing
{
public:
    virtual ~IWorldDrawing() = default;
    // Queues a filled 2D rectangle (colour ARGB, corners in pixels in any
    // order) in the numbered render list.
    virtual void FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, uint32_t renderList) {}
    // An immediate batch without texture (topology 2 lines, 3 triangles):
    // write exactly vertexCount vertices, then EndPrimitives. Null (and no
    // EndPrimitives) when the frame's budget cannot take it.
    virtual SWorldLineVertex* BeginPrimitives(uint32_t vertexCount, uint32_t renderList, uint32_t topology)
    {
        return nullptr;
    }
    virtual void EndPrimitives() {}
    // Debug lines, capsules (two centres and a radius) and text at a world
    // point (nothing when the point is behind the camera).
    virtual void DrawLine3D(uint32_t colour, const Vec3& from, const Vec3& to, uint32_t renderList) {}
    virtual void DrawCapsule(uint32_t colour, const Vec3& a, const Vec3& b, float radius) {}
    virtual void DrawText3D(const Vec3& point, uint32_t colour, const char* text, const Vec2& offset) {}
    // The rain occlusion map: forgotten with the areas, updated around the
    // camera once a tick, and its part of the frame data.
    virtual void ResetRainMap() {}
    virtual void UpdateRainMap() {}
    virtual void AddRainMapFrameData() {}
    // The level's water surfaces: one tick, and their frame data (which the
    // generator produces only while CWorld::IsCurrentLayerWaterEnabled).
    virtual void TickWater(float gameDelta) {}
    virtual void AddWaterFrameData() {}
    // The developer's debug views of the frame, once a frame while the world
    // is drawn, after its visibility work.
    virtual void AddDebugViews() {}
};

// ---- Neighbours whose operations come with the Parts that call them

// Path finding (the path-finding manager).
class IWorldPathfinding
{
public:
    virtual ~IWorldPathfinding() = default;
    // The current navigation data, whose bounds the map-object grid copies
    // at set-up; null without path finding.
    virtual PathLib::CNavmesh* GetNavmesh() { return nullptr; }
    // A persistent or dynamic convex occluder of the points over bottom ..
    // top with the ignore mask; its id, -1 when none was made.
    virtual int32_t SpawnOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom, float top,
                                  uint32_t flags)
    {
        return -1;
    }
    // The game clock in seconds, once a frame after the frame clock.
    virtual void SetGameTime(float seconds) {}
};

// 2D animation.
class IWorldAnimatix
{
public:
    virtual ~IWorldAnimatix() = default;
    // Sends the queued object events to the scripts (main thread).
    virtual void DeliverEvents() {}
};

// Save games.
class IWorldSaveSystem
{
public:
    virtual ~IWorldSaveSystem() = default;
    // A save game is being loaded (its load reader exists).
    virtual bool IsLoadingSave() { return false; }
    // A save game is being written (its save writer is pending).
    virtual bool IsWritingSave() { return false; }
};

// What the world tells the application shell about the level (main thread,
// or the loading thread).
class IWorldShell
{
public:
    virtual ~IWorldShell() = default;
    // A map-state change was requested; the gameplay recorder notes it while
    // it records.
    virtual void RecordMapStateRequest(const String& name, bool flag, int32_t value) {}
    // The crash report's [Level] fields (cut there to 128 and 32 characters).
    virtual void SetCrashLevelInfo(const String& levelName, const String& mapStateName) {}
};

// The water-surface generator of the effect renderers: the generated
// surfaces of water volumes that ask for one (volume: the physics water
// volume, an opaque key), and the wave surface the floating follows while
// it has waves. Default: no surfaces, no waves, the flat surface through
// the point. Main thread.
class IWaterSurfaceGenerator
{
public:
    virtual ~IWaterSurfaceGenerator() = default;
    virtual void RegisterWaterArea(const void* volume, const Vec3& position, const Quaternion& rotation,
                                   const Vec3& halfExtents) {}
    virtual void UnregisterWaterArea(const void* volume) {}
    virtual bool HasWaves() { return false; }
    // The surface point under point and the surface normal there.
    virtual void EvaluateSurface(const Vec3& point, Vec3& surfacePoint, Vec3& normal)
    {
        surfacePoint = point;
        normal = Vec3(0.0f, 0.0f, 1.0f);
    }
};

// ---- The record. A null member means the default above.

struct SWorldServices
{
    IConsoleMenus* menus = nullptr;
    ISoundService* sound = nullptr;
    IRendererService* renderer = nullptr;
    IWorldPhysics* physics = nullptr;
    IRenderFrameRecord* frame = nullptr;
    IWorldRenderer* sceneRenderer = nullptr;
    ISectorGraph* sectors = nullptr;
    IFoliageGraph* foliage = nullptr;
    // Makes the world's visibility scene; empty (or answering null) gives
    // the default scene.
    std::function<std::unique_ptr<IVisibilityScene>()> createVisibilityScene;
    IWorldDrawing* drawing = nullptr;
    IAgentsManager* agents = nullptr;
    IWorldEntityKinds* entityKinds = nullptr;
    IWorldPathfinding* pathfinding = nullptr;
    IWorldAnimatix* animatix = nullptr;
    IWorldSaveSystem* saves = nullptr;
    IWorldShell* shell = nullptr;
    // Skeletal animation: the skeletons of skinned entities and of animated
    // physics systems (world/WorldAnimation.h).
    IWorldAnimation* animation = nullptr;
    // Null: none (no material parameters are stepped, no area geometry can
    // be cached, no speed curves are read, the world draws from a generator
    // of its own).
    CMaterialParamUpdaters* materialUpdaters = nullptr;
    CResourceManager<CGeometryRes>* geometry = nullptr;
    CCurvesManager* curves = nullptr;
    // The main thread's C runtime sequence (the dissolve delays and the
    // world decals' random rotations and flips draw from it).
    CCrtRandom* random = nullptr;
    // How world decals are drawn (default: not at all) and where their
    // textures come from (default: no textures).
    IDecalRenderer* decalRenderer = nullptr;
    IDecalTextureSource* decalTextures = nullptr;
    // The skinned decals (null: skinned meshes take none).
    CDecalManager* skinnedDecals = nullptr;
    IWaterSurfaceGenerator* waterSurface = nullptr;

    // The record with every null interface replaced by its neutral default
    // (process-wide objects without state); the factory, the resource
    // managers, the curves and the random sequence stay as they are.
    SWorldServices WithDefaults() const;
};
