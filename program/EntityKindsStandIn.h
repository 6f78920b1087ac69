#pragma once
// The scene entities' stand-ins in the program until that subsystem exists:
// the world's area loader gets its area meshes from CEntityKindsStandIn
// (meshes that hold their geometry and draw nothing, world/AreaMeshStandIn.h),
// and the material parameter updaters' mesh hook finds no mesh (every
// updater is dropped at its first step).
//
// Threads: as the world calls its entity kinds (main thread, or the loading
// thread while the main thread does no world work).

#include "resources/MaterialParamUpdater.h"
#include "world/AreaMeshStandIn.h"
#include "world/WorldEntityKinds.h"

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
