#pragma once

// The state the script API's natives share while a VM runs (one object,
// made with the CScriptApi that registered the classes): where the world
// is, the last hit point of the box-picking natives, the C runtime
// sequence, and the forwarding interfaces of the subsystems above the
// script API that the world natives reach (navigation, the agents'
// flyer-zone graph). Each forwarding interface has a neutral default that
// does nothing and answers "nothing loaded"; the owning subsystem installs
// its adapter. Main thread (or the loading thread while the main thread
// runs no scripts).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/CrtRandom.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "physics/CollisionPhantom.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/objects/PhysicsObject.h"
#include "script/api/ScriptAgentRegistry.h"
#include "script/api/ScriptApiEntityKinds.h"
#include "script/api/ScriptApiRenderServices.h"
#include "script/api/ScriptDeveloperTools.h"
#include "script/api/ScriptSoundObjects.h"

class CAnimSkinnedMeshRes;
class CCurvesManager;
class CFlamethrower;
class CDecalManager;
class CVisualDebugStore;
class IScriptAnimatix;
class IScriptAnimNodes;
class CAgentsManager;
class CEntity;
class CFileSystem;
class CGeometryRes;
class CHavokRes;
class CPhysicsShapeRes;
class CSystem;
class CTextureRes;
class IPerformanceCounter;
class IScriptMenus;
class IScriptSaveSystem;
template <class T>
class CResourceManager;
class CPhysicsWorld;
class CScriptObject;
class CMapObjectGrid;
class CWorld;

// The navigation manager's script-facing operations.
class IScriptNavigation
{
public:
    virtual ~IScriptNavigation() = default;
    // Loads the named navigation data (missing file: empty data).
    virtual void LoadNavigation(const String& name) {}
    virtual void UnloadNavigation() {}
    // Brackets of an area load.
    virtual void BeginAreaLoad() {}
    virtual void FinalizeMapLoad() {}
    virtual void BeginShutdown() {}
    virtual void CreateEmptyNavigationData() {}
    virtual void LoadTransformableNavmesh(const String& name) {}
    virtual void SetTransformableNavmesh(const Vec3& position, const Quaternion& rotation) {}
    virtual void UpdateTransformableNavmesh() {}
    virtual void DisableTransformableNavmesh() {}
    // The loaded navigation data's bounds; false (box untouched) for none.
    virtual bool GetBounds(AABB& box) { return false; }

    // ---- Queries of QPhysic (the manager's operations). Without
    // navigation every test fails, every height is missing and no meta
    // connection is made.

    // The manager's combined tests with the test flags as given and the
    // creature excludedId left out.
    virtual bool TestLine(const Vec3& from, const Vec3& to, float radius, uint32_t flags, int32_t excludedId)
    {
        return false;
    }
    virtual bool TestLocation(const Vec3& point, float radius, uint32_t flags, int32_t excludedId) { return false; }
    // The creatures' tests (the agents manager's, registered with the
    // manager): no creature but excludedId's meets the segment or the disc.
    // True when no creature service is registered.
    virtual bool TestCreatureLine(const Vec3& from, const Vec3& to, float radius, int32_t excludedId) { return true; }
    virtual bool TestCreaturePoint(const Vec3& point, float radius, int32_t excludedId) { return true; }
    // The mesh's height under the point's x and y within bottom .. top; false
    // (height untouched) when no triangle lies there.
    virtual bool GetHeightAt(const Vec3& point, float bottom, float top, float& height) { return false; }
    // The height of the triangle under the point within its own band.
    virtual bool GetHeight(const Vec3& point, float& height) { return false; }
    // The height at target of the triangle a straight walk from start's
    // triangle reaches; false when the walk leaves the mesh.
    virtual bool GetHeightAlong(const Vec3& target, const Vec3& start, float& height) { return false; }
    // A meta connection between the points on the graphs of the mask
    // (graph i: bit i) where both ends fit; its id, or -1.
    virtual int32_t SpawnMetaConnection(const Vec3& from, const Vec3& to, int32_t scriptId, int16_t flags,
                                        uint32_t graphMask, float cost, int32_t group)
    {
        return -1;
    }
    // Nothing for -1 or an unknown id.
    virtual void DestroyMetaConnection(int32_t id) {}
    // A convex occluder over the polygon from bottom to top (persistent or
    // dynamic); its id, or -1 for fewer than three points.
    virtual int32_t SpawnOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom, float top,
                                  uint32_t flags)
    {
        return -1;
    }
};

// The agents manager's flyer-zone graph.
class IScriptFlyerZones
{
public:
    virtual ~IScriptFlyerZones() = default;
    virtual void FinalizeMapLoad() {}
    virtual void BeginShutdown() {}
};

// Rays through the physics world, for the line-of-sight natives.
class IScriptRays
{
public:
    virtual ~IScriptRays() = default;
    // The closest hit of from..to on bodies whose layers the filter word
    // names: true on a hit, with the body's owning entity (null for a body
    // without one). The default hits nothing.
    virtual bool Trace(const Vec3& from, const Vec3& to, uint32_t filter, CEntity*& hitEntity) { return false; }
};

// The animation system's IK blockers (QIKBlockersManager).
class IScriptAnimation
{
public:
    virtual ~IScriptAnimation() = default;
    // A width x length rectangle centred on the position in the rotation's
    // x-y plane under the id (an id in use keeps its blocker).
    virtual void AddBlocker(int32_t id, const Vec3& position, const Quaternion& rotation, float width, float length)
    {
    }
    // False (nothing removed) for an unknown id.
    virtual bool RemoveBlocker(int32_t id) { return false; }
    // The current camera controller's shake from an event at position (world)
    // and its roll of this frame; nothing without a current camera.
    virtual void ShakeCamera(float strength, float radius, const Vec3& position, uint32_t index) {}
    virtual void RollCamera(float value) {}

    // The blend-tree factory's definition cache (CBlendTreeFactory), the
    // skeleton constraint cache (CAnimConstraintCache) and the custom
    // animation cache (CCustomAnimationCache): a caching period keeps what
    // is made or asked for in it; its end and a clear drop what is neither
    // kept nor used. A null name makes nothing.
    virtual void BeginBlendTreeCaching() {}
    virtual void EndBlendTreeCaching() {}
    virtual void CreateBlendTreeDefinition(const char* skeletonName, const CScriptObject& table) {}
    virtual void ClearBlendTreeCache() {}
    virtual void BeginConstraintCaching() {}
    virtual void EndConstraintCaching() {}
    virtual void CreateSkeletonConstraints(const char* resourceName, const CScriptObject& table) {}
    virtual void ClearConstraintCache() {}
    virtual void BeginCustomAnimationCaching() {}
    virtual void EndCustomAnimationCaching() {}
    virtual void ClearCustomAnimationCache() {}
    // Loads the animation now; it stays while cached or used.
    virtual void LoadCustomAnimation(const char* name, bool releaseWhenUnused) {}
    // The animation is no longer cached: it goes once unused.
    virtual void UnloadCustomAnimation(const char* name) {}
};

// The player's input of this frame (QPhysic's control and view states).
class IScriptPlayerInput
{
public:
    virtual ~IScriptPlayerInput() = default;
    // The movement input (y negative while moving forward).
    virtual Vec3 GetMove() { return Vec3(); }
    // The view-rotation input's three angles in radians: turn up or down,
    // turn about the vertical axis, roll.
    virtual Vec3 GetViewAngles() { return Vec3(); }
    // The agent the player's input drives from now on (0: none).
    virtual void SetControlledAgent(int32_t agentId) {}
};

// IScriptRays over the physics world the source gives (none: no hits).
class CPhysicsWorldRays : public IScriptRays
{
public:
    explicit CPhysicsWorldRays(std::function<CPhysicsWorld*()> physics) : m_physics(std::move(physics)) {}
    bool Trace(const Vec3& from, const Vec3& to, uint32_t filter, CEntity*& hitEntity) override;

private:
    std::function<CPhysicsWorld*()> m_physics;
};

// The resource managers behind the resource-handle classes (null: that
// class's Create answers null). Not owned.
struct SScriptResourceManagers
{
    CResourceManager<CGeometryRes>* geometries = nullptr;
    CResourceManager<CAnimSkinnedMeshRes>* skinnedMeshes = nullptr;
    CResourceManager<CHavokRes>* kitAssets = nullptr;
    CResourceManager<CPhysicsShapeRes>* shapes = nullptr;
    CResourceManager<CTextureRes>* textures = nullptr;
};

// The initial save the scripts asked for at the next map load
// (InitialSaveGameAndProfileRequestDelayed); the menus' RequestLoadMap
// performs and clears it.
struct CDelayedInitialSave
{
    String level;
    String checkpoint;
    bool finalSave = false;
    bool pending = false;
};

// What the system, file and save natives did, for the program's report.
struct SScriptApiActivity
{
    uint32_t initProgressReports = 0;
    float lastInitProgress = 0.0f;
    uint32_t valueFilesWritten = 0;
    uint32_t valueFilesRefused = 0;
    uint32_t valueFilesRead = 0;
    uint32_t writesRefused = 0;
    // Resource handles the scripts hold now (Create minus Remove).
    std::atomic<int32_t> handlesHeld{0};
};

class CScriptApiState
{
public:
    CScriptApiState();

    // The world of the entity natives; null when none runs.
    CWorld* GetWorld() const { return m_world ? m_world() : nullptr; }
    void SetWorld(std::function<CWorld*()> world) { m_world = std::move(world); }

    // The interfaces (null: the neutral default). Not owned.
    IScriptNavigation& GetNavigation() const { return *m_navigation; }
    void SetNavigation(IScriptNavigation* navigation);
    // The agents manager the agent and behaviour classes resolve their
    // wrappers' keys through and their natives make agents in; null (tests,
    // tools): every agent wrapper is null and nothing is made.
    CAgentsManager* GetAgentsManager() const { return m_agentsManager; }
    void SetAgentsManager(CAgentsManager* manager) { m_agentsManager = manager; }
    // The agents the scripts made, and the keys of CAgent instances.
    CScriptAgentRegistry& GetScriptAgents() { return m_scriptAgents; }
    const CScriptAgentRegistry& GetScriptAgents() const { return m_scriptAgents; }
    IScriptFlyerZones& GetFlyerZones() const { return *m_flyerZones; }
    void SetFlyerZones(IScriptFlyerZones* flyerZones);
    IScriptRays& GetRays() const { return *m_rays; }
    void SetRays(IScriptRays* rays);
    IScriptAnimation& GetAnimation() const { return *m_animation; }
    void SetAnimation(IScriptAnimation* animation);
    IScriptPlayerInput& GetPlayerInput() const { return *m_playerInput; }
    void SetPlayerInput(IScriptPlayerInput* input);
    // The map-object grid the navigation bounds set up; null for none.
    CMapObjectGrid* GetGrid() const;

    // Where the creation natives take physics resources (none: every body
    // fails to build and the entities stay without one).
    SPhysicsObjectResources GetPhysicsResources() const
    {
        return m_physicsResources ? m_physicsResources() : SPhysicsObjectResources();
    }
    void SetPhysicsResources(std::function<SPhysicsObjectResources()> resources)
    {
        m_physicsResources = std::move(resources);
    }

    // The flamethrower CFlamethrower's functions act on; null (the
    // default): the one of the world's scene entity kinds, when it has
    // them. Not owned.
    CFlamethrower* GetFlamethrower() const { return m_flamethrower; }
    void SetFlamethrower(CFlamethrower* flamethrower) { m_flamethrower = flamethrower; }

    // The skinned meshes' decal records; null: none (commands answer -1).
    CDecalManager* GetDecals() const { return m_decals; }
    void SetDecals(CDecalManager* decals) { m_decals = decals; }

    // The scripts' named debug shapes (QVisualDebug); null: none (Clear
    // does nothing). Not owned.
    CVisualDebugStore* GetVisualDebug() const { return m_visualDebug; }
    void SetVisualDebug(CVisualDebugStore* store) { m_visualDebug = store; }

    // The physics world of the physics natives; null when none runs.
    CPhysicsWorld* GetPhysics() const { return m_physics ? m_physics() : nullptr; }
    void SetPhysics(std::function<CPhysicsWorld*()> physics) { m_physics = std::move(physics); }

    // What the rendering, debugging and input natives reach, and what they
    // counted.
    SScriptRenderServices& GetRender() { return m_render; }
    SScriptRenderCounts& GetRenderCounts() { return m_renderCounts; }
    // The 2D animation player (null: the neutral default). Not owned.
    IScriptAnimatix& GetAnimatix();
    void SetAnimatix(IScriptAnimatix* animatix) { m_animatix = animatix; }
    // The blend-tree nodes and skeletons (not owned; null: the neutral
    // default).
    IScriptAnimNodes& GetAnimNodes();
    void SetAnimNodes(IScriptAnimNodes* nodes) { m_animNodes = nodes; }

    // The developer window the program set, else this object's headless
    // tools.
    IScriptDeveloperTools& GetDeveloperTools()
    {
        return m_render.developer ? *m_render.developer : m_ownDeveloperTools;
    }

    // The C runtime sequence: the world's when one runs, else this
    // object's own.
    CCrtRandom& GetCrtRandom();

    // ---- The system, file, menu and save natives

    // The application object (null: the system natives answer neutrally).
    CSystem* GetSystem() const { return m_system; }
    void SetSystem(CSystem* system) { m_system = system; }
    // The file system of the file natives (null: the program's global one).
    CFileSystem* GetFiles() const;
    void SetFiles(CFileSystem* files) { m_files = files; }
    // The curves of CCurvesManager (null: the program's global one).
    CCurvesManager* GetCurves() const;
    void SetCurves(CCurvesManager* curves) { m_curves = curves; }
    // The counter QTimer.GetTime_us reads (null: the system's).
    const IPerformanceCounter& GetCounter() const;
    void SetCounter(const IPerformanceCounter* counter) { m_counter = counter; }
    // The menus and the save system (null: the neutral defaults). Not owned.
    IScriptMenus& GetMenus() const { return *m_menus; }
    void SetMenus(IScriptMenus* menus);
    IScriptSaveSystem& GetSaves() const { return *m_saves; }
    void SetSaves(IScriptSaveSystem* saves);
    SScriptResourceManagers& GetResources() { return m_resources; }

    // Whether it rains at a point (none: never); whether the pad may aim
    // for the player (none: no); the recorder's save of its recording.
    std::function<bool(const Vec3&)> rainAt;
    std::function<bool()> autoAimAllowed;
    std::function<void()> recordingSave;

    CDelayedInitialSave pendingInitialSave;
    // QFileSystem.FindDirectories' last answer.
    TDynArray<String> foundFolders;
    SScriptApiActivity activity;

    // The multi-trace result list: its records keep their storage (the
    // vector only grows), the first traceCount hold the last multi-trace.
    std::vector<CPhysicsContactInfo> traceHits;
    uint32_t traceCount = 0;

    // What the physics natives made and did, for the program's report.
    struct SPhysicsCounts
    {
        uint32_t controllers = 0;  // controllers the scripts constructed
        uint32_t breaks = 0;       // successful Break calls
        uint32_t waters = 0;       // water volumes created
        uint32_t traces = 0;       // ray and water traces (single and multi)
        uint32_t traceHits = 0;    // of them, the hits
        uint32_t phantoms = 0;     // collision phantoms made
        uint32_t queries = 0;      // spatial queries run
        uint32_t callbacks = 0;    // the callbacks they made
    } physicsCounts;
    // What the skinned-mesh natives made and drew.
    struct SSkinnedCounts
    {
        uint32_t meshes = 0;          // skinned meshes CreateMesh made
        uint32_t ragdolls = 0;        // of them, with a ragdoll
        uint32_t refused = 0;         // CreateMesh calls that made nothing
        uint32_t skeletonsDrawn = 0;  // DrawSkeleton calls that drew
    } skinnedCounts;
    // The collision phantoms scripts made, by key (serials from 1, never
    // reused): a wrapper holds the key, so a removed phantom's is null.
    // Each leaves the physics world when removed; ClearPhantoms before the
    // physics world goes.
    CCollisionPhantom* AddPhantom(std::unique_ptr<CCollisionPhantom> phantom);
    CCollisionPhantom* FindPhantom(uint64_t key) const;
    // 0 for a phantom not listed.
    uint64_t KeyOfPhantom(const CCollisionPhantom* phantom) const;
    void RemovePhantom(CCollisionPhantom* phantom);
    void ClearPhantoms() { m_phantoms.clear(); }
    uint32_t GetPhantomCount() const { return uint32_t(m_phantoms.size()); }

    // What QPhysic's navigation queries did, for the program's report.
    struct SNavigationCounts
    {
        uint32_t lineTests = 0;
        uint32_t locationTests = 0;
        uint32_t safePositions = 0;     // searches
        uint32_t safeFailed = 0;        // of them, without a safe place
        uint32_t metaConnections = 0;   // made
        uint32_t refused = 0;           // positions that are not finite
    } navigationCounts;

    // What CAnimPathManager's natives made and refused, for the program's
    // report.
    struct SAnimPathCounts
    {
        uint32_t made = 0;     // path movers made
        uint32_t deleted = 0;  // path movers deleted
        uint32_t refused = 0;  // calls refused (a bad table or a number not finite)
    } animPathCounts;

    // The sound engine of the sound natives and the sound instances and
    // audio volumes scripts own.
    CScriptSoundObjects& GetSounds() { return m_sounds; }
    const CScriptSoundObjects& GetSounds() const { return m_sounds; }

    // The controllers scripts own now (each leaves with its instance).
    std::vector<class CPhysicsSystemController*> scriptControllers;

    // What the kind-creation natives build with, and what they made.
    SScriptEntityKindServices entityKinds;
    SScriptEntityKindCounts entityKindCounts;

    // Written by the box-picking natives on a hit only.
    Vec3 lastHit{0.0f, 0.0f, 0.0f};

    // The state of the CScriptApi that exists; null when none does. Read by
    // every native call, so kept inline.
    static CScriptApiState* GetCurrent() { return s_current; }
    static void SetCurrent(CScriptApiState* state) { s_current = state; }

private:
    static inline CScriptApiState* s_current = nullptr;
    std::function<CWorld*()> m_world;
    std::function<SPhysicsObjectResources()> m_physicsResources;
    std::function<CPhysicsWorld*()> m_physics;
    IScriptNavigation* m_navigation;
    IScriptFlyerZones* m_flyerZones;
    CAgentsManager* m_agentsManager = nullptr;
    IScriptRays* m_rays;
    IScriptAnimation* m_animation;
    IScriptPlayerInput* m_playerInput;
    CDecalManager* m_decals = nullptr;
    CVisualDebugStore* m_visualDebug = nullptr;
    CCrtRandom m_ownRandom;
    CSystem* m_system = nullptr;
    CFileSystem* m_files = nullptr;
    CCurvesManager* m_curves = nullptr;
    const IPerformanceCounter* m_counter = nullptr;
    CFlamethrower* m_flamethrower = nullptr;
    IScriptMenus* m_menus;
    IScriptSaveSystem* m_saves;
    SScriptResourceManagers m_resources;

    struct SPhantom
    {
        uint64_t key;
        std::unique_ptr<CCollisionPhantom> phantom;
    };
    std::vector<SPhantom> m_phantoms;
    uint64_t m_nextPhantomKey = 1;
    SScriptRenderServices m_render;
    SScriptRenderCounts m_renderCounts;
    IScriptDeveloperTools m_ownDeveloperTools;
    IScriptAnimatix* m_animatix = nullptr;
    IScriptAnimNodes* m_animNodes = nullptr;
    CScriptSoundObjects m_sounds;
    // Last: its agents go first, while everything they reach still exists.
    CScriptAgentRegistry m_scriptAgents;
};
