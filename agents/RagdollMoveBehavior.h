#pragma once
// CRagdollMoveBehavior: a physical prop moved by a skinned mesh's ragdoll.
// As CPhysicalBehavior, but the grid holds it under the bounds of ragdoll
// bone 0 (an empty box while the entity is no skinned mesh or has no
// ragdoll). Owned by its agent. Threads: as the agent.

#include "agents/PhysicalBehavior.h"

class CRagdollMoveBehavior final : public CPhysicalBehavior
{
public:
    CRagdollMoveBehavior(CMoveAgent& agent, int32_t type) : CPhysicalBehavior(agent, type) {}

    AABB GetBoundingBox() override;
};
