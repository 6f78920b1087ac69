/*
 * Serves the world's requests about entities it holds only as CEntity. A query usually narrows the
 * entity to its concrete class through AsMesh, AsSkinnedMesh or AsStaticMesh, which test the type
 * flags before a dynamic_cast, and gives a neutral answer when the entity is of another kind. The
 * material setters start from an entity id instead and go through FindMesh. Static and skinned
 * meshes made here receive the same m_context, whose outline set the dissolve step advances and
 * the maxima are read from.
 */
#include "entities/SceneEntityKinds.h"

#include "entities/EntityProxy.h"
#include "entities/EntitySkinnedMesh.h"
#include "entities/EntityStaticMesh.h"
#include "physics/PhysicsKit.h"
#include "physics/objects/PhysicsObject.h"
#include "world/World.h"

CEntityMesh* CSceneEntityKinds::AsMesh(CEntity* entity)
{
    if (entity == nullptr || (entity->GetTypeFlags() & TYPE_MESH) == 0)
        return nullptr;
    return dynamic_cast<CEntityMesh*>(entity);
}

IWorldStaticMesh* CSceneEntityKinds::NewStaticMesh(CWorld& world) { return new CEntityStaticMesh(world, m_context); }

IWorldSkinnedMesh* CSceneEntityKinds::NewSkinnedMesh(CWorld& world) { return new CEntitySkinnedMesh(world, m_context); }

namespace
{
// p_debug_ragdoll's step for one skinned mesh. A free function: the command
// keeps a plain pointer, valid whichever kinds object installed it.
void EnableSkinnedMeshRagdoll(CEntity& entity)
{
    if (CEntitySkinnedMesh* mesh = CSceneEntityKinds::AsSkinnedMesh(&entity))
        mesh->EnableRagdoll();
}
} // namespace

CSceneEntityKinds::CSceneEntityKinds(IEntityDrawQueries* queries) : m_context(queries)
{
    // Every kinds object hands over the same function address, so constructing a second one does
    // not tie the command to either object.
    SetRagdollEnabler(&EnableSkinnedMeshRagdoll);
}

CEntitySkinnedMesh* CSceneEntityKinds::AsSkinnedMesh(CEntity* entity)
{
    // Both bits must be set, hence the comparison with the whole mask: an entity with only
    // TYPE_MESH yields TYPE_MESH, which differs from the pair, and is refused.
    if (entity == nullptr || (entity->GetTypeFlags() & (TYPE_MESH | TYPE_SKINNEDMESH)) != (TYPE_MESH | TYPE_SKINNEDMESH))
        return nullptr;
    return dynamic_cast<CEntitySkinnedMesh*>(entity);
}

void CSceneEntityKinds::ResendBones(CEntity& skinnedMesh)
{
    if (CEntitySkinnedMesh* mesh = AsSkinnedMesh(&skinnedMesh))
        mesh->UploadSkinningMatrices();
}

void CSceneEntityKinds::StepStaticMeshDissolve(float delta) { m_context.GetOutlines().UpdateOutlines(delta); }

void CSceneEntityKinds::GetDissolveMaxima(float maxima[3])
{
    // maxima must have room for three floats; the array parameter is really a pointer, so the
    // compiler does not check its size.
    for (uint32_t group = 0; group < 3; ++group)
        maxima[group] = m_context.GetOutlines().GetGroupIntensity(group);
}

IWorldStaticMesh* CSceneEntityKinds::AsStaticMesh(CEntity& entity)
{
    if ((entity.GetTypeFlags() & (TYPE_MESH | TYPE_STATICMESH)) != (TYPE_MESH | TYPE_STATICMESH))
        return nullptr;
    return dynamic_cast<CEntityStaticMesh*>(&entity);
}

String CSceneEntityKinds::GetDynamicBodyName(CEntity& entity)
{
    IWorldStaticMesh* mesh = AsStaticMesh(entity);
    // Each link may be missing (no static mesh, no physics object, not a dynamic one); null is
    // carried down the chain and ends as an empty name.
    auto* object = mesh != nullptr ? dynamic_cast<CPhysicsObject*>(mesh->GetPhysicsObject()) : nullptr;
    CPhysicsObjectDynamic* dynamic = object != nullptr ? object->AsDynamic() : nullptr;
    return dynamic != nullptr ? dynamic->GetBodyName() : String();
}

String CSceneEntityKinds::GetAttachmentName(CEntity& skinnedMesh, int32_t index)
{
    CEntitySkinnedMesh* mesh = AsSkinnedMesh(&skinnedMesh);
    return mesh != nullptr ? mesh->GetAttachmentName(index) : String();
}

bool CSceneEntityKinds::DetachAttachment(CEntity& skinnedMesh, const String& name, Vec3& position,
                                         Quaternion& rotation)
{
    CEntitySkinnedMesh* mesh = AsSkinnedMesh(&skinnedMesh);
    // For an entity that is no skinned mesh, position and rotation are left untouched.
    return mesh != nullptr && mesh->DetachAttachment(name, position, rotation);
}

int32_t CSceneEntityKinds::FindMeshByName(CEntity& entity, const String& name)
{
    // AsStaticMesh returns the interface, so a second cast gets back to the concrete class; a null
    // passes through dynamic_cast as null.
    auto* mesh = dynamic_cast<CEntityStaticMesh*>(AsStaticMesh(entity));
    return mesh != nullptr ? mesh->FindMeshIndex(name) : -1;
}

bool CSceneEntityKinds::IsMeshIndexVisible(CEntity& entity, int32_t index)
{
    auto* mesh = dynamic_cast<CEntityStaticMesh*>(AsStaticMesh(entity));
    // An entity that is no static mesh counts as visible, so a caller that skips hidden meshes
    // does not lose it.
    return mesh == nullptr || mesh->IsMeshIndexVisible(index);
}

bool CSceneEntityKinds::IsShown(CEntity& entity)
{
    auto* renderable = dynamic_cast<CEntityRenderable*>(&entity);
    return renderable == nullptr || renderable->IsShown();
}

bool CSceneEntityKinds::GetChunkMaterial(CEntity& entity, int32_t chunk, String& material, String& diffuse,
                                         bool& allowsDecals)
{
    auto* mesh = dynamic_cast<CEntityStaticMesh*>(AsStaticMesh(entity));
    // The sign is tested before the conversion: a chunk of -1 would otherwise become index
    // 4294967295. allowsDecals is written only after this test has passed.
    if (mesh == nullptr || chunk < 0 || !mesh->GetChunkSurfaceNames(uint32_t(chunk), material, diffuse))
        return false;
    allowsDecals = (mesh->GetGeometry()->GetFlags() & CGeometryBaseRes::kNoDecals) == 0;
    return true;
}

bool CSceneEntityKinds::CollectDecalTriangles(CEntity& entity, int32_t chunk, const Vec3& centre, const Vec3 axes[3],
                                              const Vec3& sizes, TDynArray<Vec3>& positions)
{
    auto* mesh = dynamic_cast<CEntityStaticMesh*>(AsStaticMesh(entity));
    return mesh != nullptr && mesh->QueryDecalGeometry(chunk, centre, axes, sizes, positions);
}

CEntity* CSceneEntityKinds::NewProxy(CWorld& world, IPhysicsSystemController* controller)
{
    return new CEntityProxy(world, controller, m_voices);
}

IPhysicsSystemController* CSceneEntityKinds::GetProxyController(CEntity& proxy)
{
    // Entities without the proxy flag are turned away before the cast, so any entity may be
    // passed.
    auto* entity = (proxy.GetTypeFlags() & TYPE_PROXY) != 0 ? dynamic_cast<CEntityProxy*>(&proxy) : nullptr;
    return entity != nullptr ? entity->GetOwner() : nullptr;
}

IAgentVoicePlayer* CSceneEntityKinds::GetProxyVoicePlayer(CEntity& entity)
{
    auto* proxy = (entity.GetTypeFlags() & TYPE_PROXY) != 0 ? dynamic_cast<CEntityProxy*>(&entity) : nullptr;
    return proxy != nullptr ? proxy->GetVoicePlayer() : nullptr;
}

CEntityMesh* CSceneEntityKinds::FindMesh(uint32_t entityId)
{
    // Calling an empty std::function throws, so an unset source is treated like a missing world.
    // The world is asked for on each call, and no pointer to it is kept here.
    CWorld* world = m_world ? m_world() : nullptr;
    return world != nullptr ? AsMesh(world->GetEntity(entityId)) : nullptr;
}

bool CSceneEntityKinds::MeshExists(uint32_t entityId) { return FindMesh(entityId) != nullptr; }

bool CSceneEntityKinds::SetMaterialParamAll(uint32_t entityId, uint8_t paramIndex, const Vec4& value,
                                            bool scaleByMaterial)
{
    CEntityMesh* mesh = FindMesh(entityId);
    if (mesh == nullptr)
        return false;
    // The result true says that the mesh was found, not that one of its materials has the
    // parameter.
    mesh->SetMaterialParamAll(paramIndex, value, scaleByMaterial);
    return true;
}

bool CSceneEntityKinds::SetMaterialParamChunk(uint32_t entityId, uint8_t paramIndex, const Vec4& value, int32_t chunk,
                                              bool scaleByMaterial)
{
    CEntityMesh* mesh = FindMesh(entityId);
    if (mesh == nullptr)
        return false;
    // A negative chunk changes nothing but still returns true, since the result reports only
    // whether the id has a mesh.
    if (chunk >= 0)
        mesh->SetMaterialParamChunk(paramIndex, value, uint32_t(chunk), scaleByMaterial);
    return true;
}
