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

#include <functional>

#include "core/AABB.h"
#include "core/CrtRandom.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "physics/objects/PhysicsObject.h"
#include "script/api/ScriptApiRenderServices.h"
#include "script/api/ScriptDeveloperTools.h"

class CDecalManager;
class IScriptAnimatix;
class CEntity;
class CPhysicsWorld;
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

// IScriptRays over the physics world the source gives (none: no hits).
class CPhysicsWorldRays : public IScriptRays
{
public:
    explicit CPhysicsWorldRays(std::function<CPhysicsWorld*()> physics) : m_physics(std::move(physics)) {}
    bool Trace(const Vec3& from, const Vec3& to, uint32_t filter, CEntity*& hitEntity) override;

private:
    std::function<CPhysicsWorld*()> m_physics;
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
    IScriptFlyerZones& GetFlyerZones() const { return *m_flyerZones; }
    void SetFlyerZones(IScriptFlyerZones* flyerZones);
    IScriptRays& GetRays() const { return *m_rays; }
    void SetRays(IScriptRays* rays);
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

    // The skinned meshes' decal records; null: none (commands answer -1).
    CDecalManager* GetDecals() const { return m_decals; }
    void SetDecals(CDecalManager* decals) { m_decals = decals; }

    // What the rendering, debugging and input natives reach, and what they
    // counted.
    SScriptRenderServices& GetRender() { return m_render; }
    SScriptRenderCounts& GetRenderCounts() { return m_renderCounts; }
    // The 2D animation player (null: the neutral default). Not owned.
    IScriptAnimatix& GetAnimatix();
    void SetAnimatix(IScriptAnimatix* animatix) { m_animatix = animatix; }

    // The developer window the program set, else this object's headless
    // tools.
    IScriptDeveloperTools& GetDeveloperTools()
    {
        return m_render.developer ? *m_render.developer : m_ownDeveloperTools;
    }

    // The C runtime sequence: the world's when one runs, else this
    // object's own.
    CCrtRandom& GetCrtRandom();

    // Written by the box-picking natives on a hit only.
    Vec3 lastHit{0.0f, 0.0f, 0.0f};

    // The state of the CScriptApi that exists; null when none does.
    static CScriptApiState* GetCurrent();
    static void SetCurrent(CScriptApiState* state);

private:
    std::function<CWorld*()> m_world;
    std::function<SPhysicsObjectResources()> m_physicsResources;
    IScriptNavigation* m_navigation;
    IScriptFlyerZones* m_flyerZones;
    IScriptRays* m_rays;
    CDecalManager* m_decals = nullptr;
    CCrtRandom m_ownRandom;
    SScriptRenderServices m_render;
    SScriptRenderCounts m_renderCounts;
    IScriptDeveloperTools m_ownDeveloperTools;
    IScriptAnimatix* m_animatix = nullptr;
};
