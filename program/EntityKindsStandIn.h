#pragma once
// The scene entities' stand-ins until that subsystem exists: area meshes
// that hold their geometry resource and draw nothing (the world's area
// loader makes them through CEntityKindsStandIn), and the material
// parameter updaters' mesh hook, which finds no mesh (every updater is
// dropped at its first step).
//
// Threads: as the world calls its entity kinds (main thread, or the loading
// thread while the main thread does no world work).

#include "resources/MaterialParamUpdater.h"
#include "world/EntityRenderable.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"

#include <memory>

class CGeometryRes;

// A static mesh that only holds its geometry: loading takes one reference
// on the path's geometry from the world's geometry manager and fails
// (keeping none) when the mesh's metadata does not load; its render items
// are none. It owns the body it is given.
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

private:
    bool Load();

    String m_path;
    CGeometryRes* m_geometry = nullptr;
    std::unique_ptr<IPhysicsBody> m_body;
};

class CEntityKindsStandIn : public IWorldEntityKinds
{
public:
    IWorldStaticMesh* NewStaticMesh(CWorld& world) override { return new CAreaMeshStandIn(world); }
};

class CMaterialMeshesStandIn : public IMaterialParamMeshes
{
public:
    bool MeshExists(uint32_t) override { return false; }
    bool SetMaterialParamAll(uint32_t, uint8_t, const Vec4&, bool) override { return false; }
    bool SetMaterialParamChunk(uint32_t, uint8_t, const Vec4&, int32_t, bool) override { return false; }
};
