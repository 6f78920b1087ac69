#pragma once
// CStaticAnimableBehavior: a prop that stands still and animates through a
// blend tree of its own (a machine, a door). The controller is spawned for
// the controlled skinned mesh; the scripts play, stop and query animations
// by name through it. The agent is in the world's per-frame list only while
// a controller exists and asks for per-frame updates.
//
// CAnimableBehaviorWithCol (AnimableBehaviorWithCol.h) is the same prop as
// a solid animated obstacle.
//
// Owned by its agent; owns its controller, which must go before the entity
// it animates (the agent destroys the behaviour first). Threads: as the
// agent.

#include "agents/MovementBehavior.h"
#include "world/WorldAnimation.h"

#include <memory>

class CStaticAnimableBehavior : public CMovementBehavior
{
public:
    CStaticAnimableBehavior(CMoveAgent& agent, int32_t type) : CMovementBehavior(&agent, type) {}

    // The controller's per-frame update.
    void Update() override;
    // False without a controller, else whether it asks for updates.
    bool IsUpdateable() override;

    // Needs a controlled skinned mesh; a new controller replaces the old
    // one and the agent re-asks whether it is updated. False when none was
    // made.
    bool SpawnBlendTreeController(const CScriptObject& table) override;
    // Each false (or nothing) without a controller.
    void SetBlendTreeActive(bool active) override;
    bool PlayAnimation(const String& name) override;
    bool SetAnimationSet(const String& name) override;
    bool StopAnimation(const String& name) override;
    bool IsAnimationPlaying(const String& name) override;
    bool SetAnimationSpeed(const String& name, float speed) override;
    bool GetAnimationLength(const String& name, float& out) override;
    bool GetAnimationProgress(const String& name, float& out) override;
    // The controller's custom animation with (file, speed, flag, false).
    bool PlayCustomAnimationFile(const String& fileName, float speed, bool flag) override;
    CBlendTreeController* GetBlendTreeController() override;

    IWorldAgentBlendTree* GetAgentBlendTree() const { return m_blendTree.get(); }

private:
    std::unique_ptr<IWorldAgentBlendTree> m_blendTree;
};
