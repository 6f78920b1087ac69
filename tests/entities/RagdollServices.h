#pragma once
// The skinned meshes' services over a kit asset manager and a physics
// world, for meshes whose ragdolls come from the hktool builder's fixture
// asset: the tests' and the ragdoll state's fuzz target's.

#include "entities/SkinnedMeshServices.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsWorld.h"
#include "resources/AnimSkinnedMeshRes.h"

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
