#pragma once
// The skinned meshes' services over a kit asset manager and a physics
// world, for meshes whose ragdolls come from the hktool builder's fixture
// asset, and the frames such meshes tick: the tests' and the ragdoll
// state's fuzz target's.

#include "entities/EntitySkinnedMesh.h"
#include "entities/SkinnedMeshServices.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsWorld.h"
#include "physics/PhysicsFixture.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "world/TransformManager.h"

#include <vector>

class CRagdollServices : public ISkinnedMeshServices
{
public:
    CRagdollServices(CHavokResManager& assets, CPhysicsWorld& physics) : m_assets(assets), m_physics(physics) {}
    CHavokRes* GetKitAsset(const String& path) override { return m_assets.Get(CPath(path)); }
    CPhysicsWorld* GetPhysicsWorld() override { return &m_physics; }
    // The mesh every non-empty mesh name gives (null: none).
    CAnimSkinnedMeshRes* GetSkinnedMesh(const String& path) override
    {
        if (mesh == nullptr || path.IsEmpty())
            return nullptr;
        mesh->AddRef(false);
        return mesh;
    }

    CAnimSkinnedMeshRes* mesh = nullptr;

private:
    CHavokResManager& m_assets;
    CPhysicsWorld& m_physics;
};

// Frames of 1/60 s as the world ticks them: the late pre-tick before the
// step, then the transform jobs of every mesh given.
inline void TickRagdollFrames(SPhysicsFixture& physics, const std::vector<CEntitySkinnedMesh*>& meshes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        physics.AdvanceClock(1.0f / 60.0f, false);
        physics.Physics().AccumulateTime(1.0f / 60.0f);
        for (CEntitySkinnedMesh* mesh : meshes)
            mesh->PreTickLate();
        physics.Physics().Step();
        physics.Physics().SyncEntities();
        physics.Physics().FlushDeferred();
        CTransformManager& transforms = physics.world->GetTransformManager();
        for (CEntitySkinnedMesh* mesh : meshes)
        {
            mesh->PostTickJob();
            transforms.UpdateIfDirty(mesh->GetTransformNode());
            mesh->TransformPrepare(0, mesh->GetTransformNode());
            mesh->TransformTick(0, mesh->GetTransformNode());
        }
    }
}
