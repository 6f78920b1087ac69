#pragma once
// What skeletal animation asks of the agents that move animated entities.
// The agents subsystem stands above animation: its move agent implements
// IAnimationAgent and its manager IAnimationAgents; the program fills the
// interface with a stand-in for agents the subsystem does not make yet,
// and the defaults answer no agent.
//
// Threads: main thread (the skinned mesh's late pre-tick, the blend-tree
// controllers' updates and signals).

#include "core/String.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <vector>

class CBlendTreeController;
class CEntity;
class CScriptCall;

// The agent event codes the animation system sends ("AgentEvent").
constexpr int32_t kAgentEventFirePose = 18;
constexpr int32_t kAgentEventGameplay = 19;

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
    // The entity the agent moves; null when none.
    virtual CEntity* GetControlledEntity() const { return nullptr; }
};

// An agent attached to another under a name (its behaviour's list).
struct SAnimationAttachment
{
    String name;
    int32_t agentId;
};

class IAnimationAgents
{
public:
    virtual ~IAnimationAgents() = default;
    // The agent of that id; null when none (the default: no agents).
    virtual IAnimationAgent* GetAgent(int32_t id) { return nullptr; }
    // The blend-tree controller of the agent's behaviour; null when the
    // agent or its controller is missing.
    virtual CBlendTreeController* GetBlendTreeController(int32_t id) { return nullptr; }
    // The id of the first agent attached to owner under name; -1 when none.
    virtual int32_t GetAttachmentId(int32_t owner, const String& name) { return -1; }
    // The agents attached to owner, in its behaviour's order (out cleared
    // first).
    virtual void GetAttachments(int32_t owner, std::vector<SAnimationAttachment>& out) { out.clear(); }
    // Starts the scripts' "AgentEvent"(id, code) on call: push further
    // arguments, it runs when performed or destroyed (default: the root
    // function, whether or not an agent has the id).
    virtual CScriptCall& BeginAgentEvent(int32_t id, CScriptCall& call, int32_t code);
    // The scripts' object of the agent (default: the root "GetById").
    virtual CScriptObject GetScriptObject(int32_t id);
};
