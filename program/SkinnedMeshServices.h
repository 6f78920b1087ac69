#pragma once
// What the program's skinned meshes are made from: their meshes from the
// resource system's skinned-mesh manager, their ragdolls' kit assets from
// the kit assets' manager, the physics service's current world and the
// renderer holding their skinning constant buffers. Threads: as
// ISkinnedMeshServices says.

#include "entities/SkinnedMeshServices.h"

#include <functional>

class CAnimSkinnedMeshRes;
class CHavokResManager;
template <class T>
class CResourceManager;

class CSkinnedMeshServices final : public ISkinnedMeshServices
{
public:
    // None is owned; each must outlive every skinned mesh. physics: the
    // current physics world (null: no ragdolls).
    CSkinnedMeshServices(CResourceManager<CAnimSkinnedMeshRes>& meshes, CHavokResManager& assets,
                         std::function<CPhysicsWorld*()> physics, IRenderServices* renderer)
        : m_meshes(meshes), m_assets(assets), m_physics(std::move(physics)), m_renderer(renderer)
    {
    }

    CAnimSkinnedMeshRes* GetSkinnedMesh(const String& path) override;
    CHavokRes* GetKitAsset(const String& path) override;
    CPhysicsWorld* GetPhysicsWorld() override { return m_physics(); }
    IRenderServices* GetRenderer() override { return m_renderer; }

private:
    CResourceManager<CAnimSkinnedMeshRes>& m_meshes;
    CHavokResManager& m_assets;
    std::function<CPhysicsWorld*()> m_physics;
    IRenderServices* m_renderer;
};
