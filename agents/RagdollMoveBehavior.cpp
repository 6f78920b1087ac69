/*
 * Takes the grid bounds from ragdoll bone 0, or an empty box without a skinned mesh.
 */
#include "agents/RagdollMoveBehavior.h"

#include "entities/EntitySkinnedMesh.h"

AABB CRagdollMoveBehavior::GetBoundingBox()
{
    auto* mesh = dynamic_cast<CEntitySkinnedMesh*>(GetEntity());
    return mesh != nullptr ? mesh->GetRagdollBoneBounds(0) : AABB::Empty();
}
