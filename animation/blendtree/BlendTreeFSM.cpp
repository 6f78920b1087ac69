/*
 * Runs one state machine over a shared, read-only definition, keeping just the current state and
 * one pending event of its own. HandleEvent looks an event up in the current state's transitions,
 * lets SetState change the state, and then fires the transition's signal. SetState also switches
 * the select node, whose children are addressed by state index, and has the controller turn nested
 * machines and handlers off and on. Start must enter the first state before events can have the
 * right effect, and Stop leaves the current state recorded.
 */
#include "animation/blendtree/BlendTreeFSM.h"

#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/nodes/AnimNodeSelect.h"

namespace
{
// How long a started machine cross-fades into its first state.
constexpr float kStartBlend = 0.1f;
} // namespace

CBlendTreeFSM::CBlendTreeFSM(const CBlendTreeFSMDefinition& definition, CBlendTreeController& controller,
                             CAnimNodeSelect* select)
    : m_definition(definition),
      m_current(definition.GetStartingState() >= 0 ? definition.GetStartingState() : definition.GetDefaultState()),
      m_controller(controller), m_select(select)
{
}

CAnimNode* CBlendTreeFSM::GetStateNode(int32_t state) const
{
    return m_select != nullptr && state >= 0 ? m_select->GetChildren(state) : nullptr;
}

void CBlendTreeFSM::Start()
{
    m_running = true;
    const int32_t start = m_definition.GetStartingState() >= 0 ? m_definition.GetStartingState() : m_current;
    if (!m_definition.IsState(start))
        return;
    // Cleared so that SetState neither refuses the start state as already current nor runs an exit
    // for a state that is not active.
    m_current = -1;
    SetState(uint32_t(start), kStartBlend);
}

void CBlendTreeFSM::Stop()
{
    m_running = false;
    if (!m_definition.IsState(m_current))
        return;
    const CBlendTreeFSMState& state = m_definition.GetState(uint32_t(m_current));
    if (CBlendTreeFSMState::Handler* handler = state.GetHandler())
        handler->OnExit(*this, state);
    for (uint32_t id : state.GetNested())
        m_controller.DeactivateById(id);
}

// Leaves the old state completely before entering the new one. The entry handler runs last, when
// the current index, select node and nested machines already belong to the new state.
bool CBlendTreeFSM::SetState(uint32_t target, float blend)
{
    if (int32_t(target) == m_current || !m_definition.IsState(int32_t(target)))
        return false;
    if (m_definition.IsState(m_current))
    {
        const CBlendTreeFSMState& old = m_definition.GetState(uint32_t(m_current));
        if (CBlendTreeFSMState::Handler* handler = old.GetHandler())
            handler->OnExit(*this, old);
        for (uint32_t id : old.GetNested())
            m_controller.DeactivateById(id);
    }
    m_current = int32_t(target);
    if (m_select != nullptr)
        m_select->Switch(int32_t(target), blend);
    const CBlendTreeFSMState& entered = m_definition.GetState(target);
    for (uint32_t id : entered.GetNested())
        m_controller.ActivateById(id);
    if (CBlendTreeFSMState::Handler* handler = entered.GetHandler())
        handler->OnEnter(*this, entered);
    return true;
}

bool CBlendTreeFSM::HandleEvent(const SBlendTreeSignalKey& event, bool keepIfUnmatched)
{
    if (!m_definition.IsState(m_current))
        return false;
    const CBlendTreeFSMState::Transition* transition =
        m_definition.GetState(uint32_t(m_current)).FindTransition(event);
    if (transition == nullptr)
    {
        if (keepIfUnmatched)
            m_pending = event.ToSignal();
        return false;
    }
    // Copied: the signal may re-enter the controller, but the definition
    // (and so the transition) stays put.
    const CBlendTreeFSMState::Transition taken = *transition;
    // The result is ignored on purpose of the flow: a transition to the same state changes nothing
    // here, yet its signal must still fire.
    SetState(taken.target, taken.blend);
    if (taken.signal != nullptr)
        taken.signal->Fire(*this);
    if (m_pending.IsEmpty())
        return true;
    if (keepIfUnmatched)
    {
        m_pending = CBlendTreeSignal();
        return true;
    }
    // An event kept earlier gets another try in the new state. It is cleared first so the nested
    // call cannot retry it endlessly; if still unmatched, passing true stores it again.
    const CBlendTreeSignal retry = m_pending;
    m_pending = CBlendTreeSignal();
    HandleEvent(retry, true);
    return true;
}
