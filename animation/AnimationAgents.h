#pragma once
// What skeletal animation asks of the agents that move animated entities.
// The agents subsystem stands above animation: its move agent implements
// IAnimationAgent and its manager IAnimationAgents (later animation work
// adds the operations it calls); until it exists the program fills the
// interface with a stand-in, and the default answers no agent.
//
// Threads: main thread (the skinned mesh's late pre-tick).

#include <cstdint>

class IAnimationAgent
{
public:
    virtual ~IAnimationAgent() = default;
    // The visual vertical offset: added to z when the agent places its
    // entity; driven by the leg IK.
    virtual float GetVisualVerticalOffset() const = 0;
    virtual void SetVisualVerticalOffset(float offset) = 0;
    // Filters the offset toward target: d = min(1, frame time x rate), the
    // offset becomes (1 - d) x offset + d x target, then below -limit it
    // becomes -limit and at or above limit it becomes limit.
    virtual void SmoothVerticalOffset(float target, float rate, float limit) = 0;
    // Places the controlled entity at the agent's position raised by the
    // visual offset; from simulation, a skinned mesh's transform node is
    // written directly.
    virtual void UpdatePlacement(bool fromSimulation) = 0;
};

class IAnimationAgents
{
public:
    virtual ~IAnimationAgents() = default;
    // The agent of that id; null when none (the default: no agents).
    virtual IAnimationAgent* GetAgent(int32_t id) { return nullptr; }
};
