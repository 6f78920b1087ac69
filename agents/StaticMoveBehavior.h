#pragma once
// CStaticMoveBehavior: a prop that never moves on its own. It is the one
// kind the world does not update; everything else keeps the base answers.
// Owned by its agent. Threads: as the agent.

#include "agents/MovementBehavior.h"

class CStaticMoveBehavior final : public CMovementBehavior
{
public:
    CStaticMoveBehavior(CMoveAgent& agent, int32_t type) : CMovementBehavior(&agent, type) {}

    bool IsUpdateable() override { return false; }
};
