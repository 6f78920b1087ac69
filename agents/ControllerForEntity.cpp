/*
 * Gives an agent a blend tree on a skinned mesh, passing each failed condition on as null.
 */
#include "agents/ControllerForEntity.h"

#include "agents/MoveAgent.h"
#include "world/Entity.h"
#include "world/World.h"

bool IsSkinnedMeshEntity(const CEntity* entity)
{
    // Both bits are required, so a plain mesh with only TYPE_MESH fails.
    constexpr uint32_t kSkinnedMesh = TYPE_MESH | TYPE_SKINNEDMESH;
    return entity != nullptr && (entity->GetTypeFlags() & kSkinnedMesh) == kSkinnedMesh;
}

std::unique_ptr<IWorldAgentBlendTree> CreateControllerForEntity(const CMoveAgent& agent, CEntity* entity,
                                                                const CScriptObject& table)
{
    // Also catches a null entity, which is dereferenced below.
    if (!IsSkinnedMeshEntity(entity))
        return nullptr;
    IWorldAnimation* animation = entity->GetWorld().GetServices().animation;
    return animation != nullptr ? animation->CreateAgentBlendTree(agent.GetId(), *entity, table) : nullptr;
}
