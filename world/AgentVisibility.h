#pragma once
// CAgentVisibility: the sorted ids of the agents one creature currently
// sees, refreshed by a range query over the agents manager's x-sorted
// moving agents (Update) or kept incrementally for creatures that see
// everything (Spot, Forget). Every change goes to the scripts at once as
// the owner's agent event AGENT_SPOTTED or AGENT_VANISHED with the other
// agent's id, in ascending id order.
//
// One per creature behaviour; owner and agents manager are not owned and
// must outlive it. Threads: main thread; scripts run inside Update, Spot,
// Forget and PurgeMissing, and may call back into this object.

#include "core/DynArray.h"
#include "core/Vec3.h"

#include <cstdint>

class IAgentsManager;
class IWorldAgent;

enum EVisibilityEvent : int32_t
{
    AGENT_SPOTTED = 6,
    AGENT_VANISHED = 7,
};

class CAgentVisibility
{
public:
    // Extra width of the slab the range query looks at, on each side.
    static constexpr float kSlabMargin = 5.0f;

    CAgentVisibility(IWorldAgent& owner, IAgentsManager& agents) : m_owner(owner), m_agents(agents) {}
    CAgentVisibility(const CAgentVisibility&) = delete;
    CAgentVisibility& operator=(const CAgentVisibility&) = delete;

    // The periodic refresh: collects the visible agents in range (any
    // number of them) and reports the difference to the current set.
    void Update();
    // Reports and adds other's agent when the masks match and it is not
    // seen yet.
    void Spot(CAgentVisibility& other);
    // Removes and reports the agent when it is seen.
    void Forget(IWorldAgent& other);
    // Removes (and reports) every id whose agent no longer exists.
    void PurgeMissing();
    // Forgets everything without events.
    void Reset() { m_visibleIds.Clear(); }

    // Whether Update is due at gameTime; when it is, the next refresh is
    // set updateInterval later (the behaviour's per-frame step).
    bool TakeUpdateDue(float gameTime);
    // The scripts' "UpdateVisibility": the next frame refreshes.
    void RequestUpdate() { m_nextUpdateTime = 0.0f; }

    void SetRange(float range, float nearRange)
    {
        m_range = range;
        m_nearRange = nearRange;
    }
    float GetRange() const { return m_range; }
    float GetNearRange() const { return m_nearRange; }
    void SetVisibilityMask(uint32_t mask) { m_visibilityMask = mask; }
    void SetObserveMask(uint32_t mask) { m_observeMask = mask; }
    uint32_t GetVisibilityMask() const { return m_visibilityMask; }
    uint32_t GetObserveMask() const { return m_observeMask; }
    void SetUpdateInterval(float seconds) { m_updateInterval = seconds; }
    float GetNextUpdateTime() const { return m_nextUpdateTime; }
    const TDynArray<uint32_t>& GetVisibleIds() const { return m_visibleIds; }
    IWorldAgent& GetOwner() const { return m_owner; }

private:
    // Whether the range query keeps the candidate.
    bool Sees(IWorldAgent& agent, const Vec3& p);
    void SendEvent(EVisibilityEvent event, uint32_t agentId) const;

    IWorldAgent& m_owner;
    IAgentsManager& m_agents;
    float m_nearRange = 0.0f;
    float m_range = 0.0f;
    TDynArray<uint32_t> m_visibleIds;
    // Collection storage kept between refreshes (taken while one runs).
    TDynArray<uint32_t> m_scratch;
    float m_updateInterval = 1.0f;
    float m_nextUpdateTime = 0.0f;
    uint32_t m_visibilityMask = 0;
    uint32_t m_observeMask = 0;
};
