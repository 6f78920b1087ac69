#pragma once
// CAreaMeshStandIn: a static mesh of an area for the world's own tests. It
// holds its geometry and draws nothing: loading takes one reference on the
// path's geometry from the world's geometry manager and fails (keeping
// none) when the mesh's metadata does not load; it has no
// render items and owns the body it is given. The body enters the world's
// physics when the mesh attaches (the mesh then takes the body's pose) and
// leaves it when the mesh detaches; a body the simulation moves gives the
// mesh its pose after every step. The world's own tests, fuzz target and
// benchmarks build on it (they do not link the scene entities); corv makes
// real static meshes (entities/EntityStaticMesh.h).
//
// Threads: as the world calls its entity kinds (main thread, or the loading
// thread while the main thread does no world work).

#include "world/EntityRenderable.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"

#include <memory>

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

private:
    bool Load();

    String m_path;
    CGeometryRes* m_geometry = nullptr;
    std::unique_ptr<IPhysicsBody> m_body;
    bool m_inPhysics = false;
};
