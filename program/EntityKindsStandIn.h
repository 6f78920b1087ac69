#pragma once
// The scene entities' stand-in in the program until that subsystem exists:
// the world's area loader gets its area meshes from CEntityKindsStandIn
// (meshes that hold their geometry and draw nothing, world/AreaMeshStandIn.h),
// the level's ragdolls their skinned meshes (program/RagdollMeshStandIn.h).
//
// Threads: as the world calls its entity kinds (main thread, or the loading
// thread while the main thread does no world work).

#include "program/RagdollMeshStandIn.h"
#include "world/AreaMeshStandIn.h"
#include "world/WorldEntityKinds.h"

class CEntityKindsStandIn : public IWorldEntityKinds
{
public:
    IWorldStaticMesh* NewStaticMesh(CWorld& world) override { return new CAreaMeshStandIn(world); }
    CRagdollMeshStandIn* NewSkinnedMesh(CWorld& world) override { return new CRagdollMeshStandIn(world); }
};
