#pragma once
// The live views of an agent's own position and orientation that
// CAgent.GetPosition and CAgent.GetOrientation answer: a "CPPVec" and a
// "CPPQuat" whose members read the agent's stored values as they are now
// and whose writes move or turn the agent (CMoveAgent::SetPosition and
// SetOrientation, which refuse non-finite values with a warning). A view
// holds its agent's wrapper key, so it follows the agent like the agent's
// wrappers do: once the agent is deleted (or, made elsewhere, leaves the
// world) the view is null: its members raise the instance-type error and
// natives given it receive a zero value.
//
// One object per CScriptApi, made after its agent keys and destroyed
// before them. Threads: the thread running scripts.

#include <memory>

#include "squirrel.h"

namespace SqPlus
{
class IInstanceKeys;
}

class CScriptAgentViews
{
public:
    // agentKeys: the CAgent wrappers' keys; must outlive this object.
    explicit CScriptAgentViews(SqPlus::IInstanceKeys& agentKeys);
    // Every view is null from here on.
    ~CScriptAgentViews();
    CScriptAgentViews(const CScriptAgentViews&) = delete;
    CScriptAgentViews& operator=(const CScriptAgentViews&) = delete;

private:
    class CKeys;
    std::unique_ptr<CKeys> m_position;
    std::unique_ptr<CKeys> m_orientation;
};

// The natives of the two rows: a view of the agent instance at 1 (the
// instance-type error for anything but a live agent).
SQInteger AgentGetPositionView(HSQUIRRELVM vm);
SQInteger AgentGetOrientationView(HSQUIRRELVM vm);
