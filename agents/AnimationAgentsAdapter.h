#pragma once
// The animation system's agents: the move agent of an id in the world, or,
// where there is none, the agent another source answers (the program's
// stand-in agents of its sample creature and prop, until behaviours and
// NPCs replace them).
//
// manager and fallback (may be null) must outlive the adapter. Threads:
// main thread.

#include "animation/AnimationAgents.h"

class CAgentsManager;

class CAnimationAgentsAdapter final : public IAnimationAgents
{
public:
    CAnimationAgentsAdapter(CAgentsManager& manager, IAnimationAgents* fallback)
        : m_manager(manager), m_fallback(fallback)
    {
    }

    IAnimationAgent* GetAgent(int32_t id) override;

private:
    CAgentsManager& m_manager;
    IAnimationAgents* m_fallback;
};
