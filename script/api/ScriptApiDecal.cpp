// QDecal: decals on what a ray hit, their removal, and commands to the
// decals on skinned meshes.
#include "entities/EntitySkinnedMesh.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsConversions.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiWorldNatives.h"
#include "world/DecalManager.h"
#include "world/EntityDecal.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
// Both flags must be set; testing for a non-zero result would also accept an entity with just one
// of them. A null entity answers false.
bool IsSkinnedMesh(const CEntity* entity)
{
    constexpr uint32_t kSkinned = TYPE_MESH | TYPE_SKINNEDMESH;
    return entity && (entity->GetTypeFlags() & kSkinned) == kSkinned;
}
}

uint32_t DecalSpawn(CDecalInfo* info, CPhysicsContactInfo* hit)
{
    // The owner is dereferenced just below, so a hit without one has to stop here.
    if (!info || !hit || !hit->info.owner)
        return 0;
    CEntity& target = *hit->info.owner;
    if (hit->info.ownerKind == POK_RAGDOLL_BONE)
    {
        // A ragdoll bone's hit: the mesh cuts the decal from itself; the
        // call answers 0 whatever it made.
        if (auto* mesh = IsSkinnedMesh(&target) ? dynamic_cast<CEntitySkinnedMesh*>(&target) : nullptr)
            mesh->SpawnDecal(*info, HkToVec3(hit->hitPosition), HkToVec3(hit->hitNormal), hit->info.bone);
        return 0;
    }
    if (hit->info.ownerKind != POK_ENTITY)
        return 0;
    // Refused before anything is created: a size of zero or less on either axis, a material that
    // takes no decals, or a target that is not attached.
    if (info->m_sizeX <= 0.0f || info->m_sizeY <= 0.0f || !hit->HitMaterialAllowsDecals() || !target.IsAttached())
        return 0;
    CWorld& world = target.GetWorld();
    auto* decal = new CEntityDecal(world);
    // The id is what DecalDestroy later takes. If building fails, the new entity is handed to the
    // world for removal, not deleted here.
    if (decal->Build(*info, HkToVec3(hit->hitPosition), HkToVec3(hit->hitNormal), target, hit->geometryChunk))
        return decal->GetId();
    world.RemoveEntity(*decal);
    return 0;
}

// Failure is -1 here, while DecalSpawn uses 0.
int32_t DecalSpawnFromPosForSkinnedMesh(CEntity* entity, CDecalInfo* info, Vec3& position, Vec3& normal,
                                        int32_t bone)
{
    auto* mesh = info && IsSkinnedMesh(entity) ? dynamic_cast<CEntitySkinnedMesh*>(entity) : nullptr;
    return mesh ? mesh->SpawnDecal(*info, position, normal, bone) : -1;
}

void DecalDestroy(int32_t id, float fadeTime)
{
    // The lookup asks for TYPE_DECAL, which the static_cast relies on. An id that finds no decal
    // does nothing.
    auto* decal = static_cast<CEntityDecal*>(FindEntityWithFlags(id, TYPE_DECAL));
    if (!decal)
        return;
    decal->StartFadeOut(fadeTime);
    // With a fade of 2 the decal stays and fades; with 0 or less it is removed at once.
    if (fadeTime > 0.0f)
        return;
    // Detached by StartFadeOut; it leaves the world in the same frame.
    decal->GetWorld().RemoveEntity(*decal);
}

float DecalCommand1F(CEntity* entity, int32_t key, const char* command, float value)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CDecalManager* decals = state ? state->GetDecals() : nullptr;
    // A key of -1 is what DecalSpawnFromPosForSkinnedMesh answers on failure, so a script may pass
    // that result on unchecked and gets -1 back.
    if (!decals || !IsSkinnedMesh(entity) || key == -1)
        return -1.0f;
    return float(decals->Command(entity, key, String(command ? command : ""), value));
}
}
