#pragma once
// CAreaMeshStandIn: a static mesh of an area for the world's own tests. It
// holds its geometry and draws nothing: loading takes one reference on the
// path's geometry from the world's geometry manager and fails (keeping
// none) when the mesh's metadata does not load; it has no
// render items and owns the body it is given. The body enters the world's
// physics when the mesh attaches (the mesh then takes the body's pose) and
// leaves it when the mesh detaches; a body the simulation moves gives the
// mesh its pose after every step. The world's own tests, fuzz target and
// benchmarks build on it, and so do the physics systems' tests (they do not
// link the scene entities); corv makes real static meshes
// (entities/EntityStaticMesh.h).
//
// As a piece of a physics system it keeps which sub-meshes are shown by
// name (without looking into the geometry: every name counts), its centre
// of mass and box come from its body, and its automatic deletion counts
// down in its post-physics tick (delay plus fade, without drawing a
// dissolve); at 0 it tells the controller registered under its agent id.
//
// Threads: as the world calls its entity kinds (main thread, or the loading
// thread while the main thread does no world work).

#include "world/EntityRenderable.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"

#include <memory>
#include <set>

class CGeometryRes;

class CAreaMeshStandIn : public CEntityRenderable, public IWorldStaticMesh
{
public:
    explicit CAreaMeshStandIn(CWorld& world);
    ~CAreaMeshStandIn() override;

    CEntity& GetEntity() override { return *this; }
    bool LoadMesh(const String& path, const String& materialSet, const String& subMesh, bool active) override;
    bool LoadNow() override;
    void UnloadMesh() override;
    void AddToScene() override {}
    void RemoveFromScene() override {}
    CGeometryRes* GetGeometry() override { return m_geometry; }
    void SetPhysicsObject(IPhysicsBody* body) override;
    uint32_t GetRenderItemCount() override { return 0; }
    void AttachToWorld(CWorld& world) override;
    void DetachFromWorld(CWorld& world) override;
    bool WantsPostPhysicsTick() override;
    void PostPhysicsTick() override;
    IPhysicsBody* GetBody() const { return m_body.get(); }
    const String& GetMeshPath() const { return m_path; }

    // ---- Pieces of physics systems
    IPhysicsBody* GetPhysicsObject() override { return m_body.get(); }
    void SetMeshVisible(bool visible, const String& name) override;
    bool IsMeshVisible(const String& name) override;
    void ScheduleAutoDelete(bool now) override;
    float GetAutoDeleteCountdown() override { return m_countdown; }
    void ManualDissolve(float amount) override { m_manualDissolve = amount; }
    void SetMapObject(CEntityMapObject* object) override { m_mapObject = object; }
    CEntityMapObject* GetMapObject() override { return m_mapObject; }
    // Delay <= 0 takes (0.9 + 0.2 r) x "g_autodelete_parts_time", fade <= 0
    // "r_dissolve_time"; ignored while a deletion runs.
    void StartDissolving(float delay, float fadeTime) override;
    void SetVisible(bool visible) override { m_shown = visible; }
    bool IsShown() const { return m_shown; }
    float GetManualDissolve() const { return m_manualDissolve; }
    // The body's centre of mass; the entity's position without a body.
    Vec3 GetCenterOfMass() override;
    // The body's box; the base box without a body.
    AABB GetBoundingBox() override;

private:
    bool Load();
    // A uniform fraction from the world's C runtime sequence.
    float RandomFraction() const;

    String m_path;
    CGeometryRes* m_geometry = nullptr;
    std::unique_ptr<IPhysicsBody> m_body;
    bool m_inPhysics = false;
    // Shown sub-meshes: every one while m_allShown, except the hidden names;
    // otherwise only the shown names.
    bool m_allShown = false;
    std::set<String> m_shownNames;
    std::set<String> m_hiddenNames;
    bool m_shown = true;
    float m_countdown = -1.0f;
    float m_manualDissolve = 0.0f;
    CEntityMapObject* m_mapObject = nullptr;
};
