#pragma once

// The keys of the movement-behaviour classes (CBehavior, CBehaviorCreature,
// CBehaviorFlyer, CBehaviorCustom). A behaviour wrapper holds no address:
// its key is the owning agent's id and the kind of behaviour the wrapper
// was made for. At every use the agents manager finds the agent by id and
// the agent gives its current behaviour, so a wrapper is null once its
// agent is gone, when the id now names an agent whose behaviour is not of
// the wrapper's kind (a changed behaviour, a reused id), and while no
// agents manager is set. A behaviour without an agent has no key (its
// wrapper holds nothing).
//
// Owned by the CScriptApi; installs itself on the four classes' type
// records and removes itself when destroyed. Main thread.

#include <memory>

class CScriptApiState;

class CScriptBehaviorKeys
{
public:
    // state: where the agents manager is found at every use (outlives this).
    explicit CScriptBehaviorKeys(CScriptApiState& state);
    ~CScriptBehaviorKeys();
    CScriptBehaviorKeys(const CScriptBehaviorKeys&) = delete;
    CScriptBehaviorKeys& operator=(const CScriptBehaviorKeys&) = delete;

private:
    struct SKinds;
    std::unique_ptr<SKinds> m_kinds;
};
