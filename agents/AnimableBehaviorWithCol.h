#pragma once
// CAnimableBehaviorWithCol: the animated prop as a solid obstacle that
// explosions move: it answers the obstacle and explosion bits (0x4100), so
// its agent is filed in the agents manager's x-sorted list. Otherwise as
// CStaticAnimableBehavior; it stores the same type. Threads: as the agent.

#include "agents/StaticAnimableBehavior.h"

class CAnimableBehaviorWithCol final : public CStaticAnimableBehavior
{
public:
    using CStaticAnimableBehavior::CStaticAnimableBehavior;

    uint32_t GetCollisionFlags() override { return COLLISION_SOLID_OBSTACLE | COLLISIONS_EFFECTED_BY_EXPLOSIONS; }
};
