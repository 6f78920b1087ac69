/*
 * Gives scripts views of an agent's position and orientation that hold the agent's key, not an
 * address. The two functions at the end push a view through PushAgentView; CKeys later turns its
 * key back into the agent for each read or write. The view classes are shared statics, and a
 * CScriptAgentViews object lends them their resolvers for as long as it lives.
 */
#include "script/api/ScriptAgentViews.h"

#include "agents/MoveAgent.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "script/api/ScriptApiClasses.h"
#include "script/binding/Marshal.h"
#include "script/binding/ValueViews.h"

namespace
{
SqPlus::CValueViewClass& PositionViews()
{
    // Built on first use and kept until the program ends, so it outlives the resolvers set on it.
    static SqPlus::CValueViewClass views(SqPlus::ClassType<Vec3>::Get(), sizeof(Vec3));
    return views;
}

SqPlus::CValueViewClass& OrientationViews()
{
    static SqPlus::CValueViewClass views(SqPlus::ClassType<Quaternion>::Get(), sizeof(Quaternion));
    return views;
}

// Pushes a view of the agent instance at 1, keyed by that instance's own
// key.
SQInteger PushAgentView(HSQUIRRELVM vm, SqPlus::CValueViewClass& views)
{
    SqPlus::ClassTypeBase* agents = SqPlus::ClassType<CMoveAgent>::Get();
    SQUserPointer held = nullptr;
    // The order matters: held points to an SInstanceKey only when the class is keyed, and the cast
    // below depends on that. An instance whose agent is gone throws instead of yielding a view.
    if (SQ_FAILED(sq_getinstanceup(vm, 1, &held, agents->GetTypeTag())) || !agents->IsKeyed() ||
        agents->Resolve(held) == nullptr)
        return sq_throwerror(vm, SqPlus::kInstanceTypeError);
    if (!views.Push(vm, static_cast<const SqPlus::SInstanceKey*>(held)->key))
    {
        // The script receives null in this case, so one value is returned on either path.
        SqPlus::PrintError(SqPlus::kPushInstanceError);
        sq_pushnull(vm);
    }
    return 1;
}
} // namespace

// Resolves a view's key to the agent's stored value and hands writes to the
// agent's setter.
class CScriptAgentViews::CKeys final : public SqPlus::IValueViewKeys
{
public:
    CKeys(SqPlus::IInstanceKeys& agents, bool orientation) : m_agents(agents), m_orientation(orientation) {}

    void* Resolve(uint64_t key) override
    {
        CMoveAgent* agent = static_cast<CMoveAgent*>(m_agents.Resolve(key));
        if (agent == nullptr)
            return nullptr;
        return m_orientation ? static_cast<void*>(&agent->OrientationStorage())
                             : static_cast<void*>(&agent->PositionStorage());
    }
    void Store(uint64_t key, const void* value) override
    {
        CMoveAgent* agent = static_cast<CMoveAgent*>(m_agents.Resolve(key));
        // A write through a view whose agent is gone is dropped without an error.
        if (agent == nullptr)
            return;
        // Goes through the setters, not the storage Resolve exposes, so whatever they do besides
        // storing the value happens for script writes too.
        if (m_orientation)
            agent->SetOrientation(*static_cast<const Quaternion*>(value));
        else
            agent->SetPosition(*static_cast<const Vec3*>(value));
    }

private:
    SqPlus::IInstanceKeys& m_agents;
    bool m_orientation;
};

// Both resolvers keep a reference to agentKeys, which must therefore outlive this object.
CScriptAgentViews::CScriptAgentViews(SqPlus::IInstanceKeys& agentKeys)
    : m_position(std::make_unique<CKeys>(agentKeys, false)), m_orientation(std::make_unique<CKeys>(agentKeys, true))
{
    PositionViews().SetKeys(m_position.get());
    OrientationViews().SetKeys(m_orientation.get());
}

CScriptAgentViews::~CScriptAgentViews()
{
    // Detaches only its own resolver, so one installed since by another object stays. It has to
    // happen here, before the members free the resolvers the statics point to.
    if (PositionViews().GetKeys() == m_position.get())
        PositionViews().SetKeys(nullptr);
    if (OrientationViews().GetKeys() == m_orientation.get())
        OrientationViews().SetKeys(nullptr);
}

SQInteger AgentGetPositionView(HSQUIRRELVM vm) { return PushAgentView(vm, PositionViews()); }
SQInteger AgentGetOrientationView(HSQUIRRELVM vm) { return PushAgentView(vm, OrientationViews()); }
