#pragma once
// The animation system's agents: the move agent of an id in the world (its
// behaviour's blend-tree controller and attachments, its agent events and
// script object), or, where there is none, what another source answers
// (the program's stand-in agents of its sample creature and prop, until
// behaviours and NPCs replace them).
//
// manager and fallback (may be null) must outlive the adapter. Threads:
// main thread.

#include "animation/AnimationAgents.h"

class CAgentsManager;
class CMoveAgent;

class CAnimationAgentsAdapter final : public IAnimationAgents
{
public:
    CAnimationAgentsAdapter(CAgentsManager& manager, IAnimationAgents* fallback)
        : m_manager(manager), m_fallback(fallback)
    {
    }

    IAnimationAgent* GetAgent(int32_t id) override;
    CBlendTreeController* GetBlendTreeController(int32_t id) override;
    int32_t GetAttachmentId(int32_t owner, const String& name) override;
    void GetAttachments(int32_t owner, std::vector<SAnimationAttachment>& out) override;
    CScriptCall& BeginAgentEvent(int32_t id, CScriptCall& call, int32_t code) override;
    CScriptObject GetScriptObject(int32_t id) override;

private:
    CMoveAgent* MoveAgent(int32_t id) const;

    CAgentsManager& m_manager;
    IAnimationAgents* m_fallback;
};
