/*
 * Builds one machine's description alongside its select definition: each state added also appends
 * a child there, which keeps state index and child index equal. Transitions and nested identifiers
 * are checked against the states added so far, so the states they name have to be added first. The
 * lookups change nothing and answer -1 or null when there is no match.
 */
#include "animation/blendtree/BlendTreeFSMDefinition.h"

#include "animation/blendtree/BlendTreeStateHandlers.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "core/MurmurHash2.h"

// For h = 0x12345678 the value mixed in is 0x34567823: the low byte is bits 20 to 27 of h, and
// bits 28 to 31 drop out. Being an XOR, mixing the same h in twice cancels out.
uint32_t MixIntoHashWord(uint32_t word, uint32_t h) { return word ^ ((h << 8) | ((h >> 20) & 0xFFu)); }

CBlendTreeFSMDefinition::CBlendTreeFSMDefinition(const String& name, CAnimNodeSelectDefinition& select,
                                                 int32_t defaultState, bool activeAtStart)
    : CBlendTreeEventHandlerDefinition(name, activeAtStart), m_defaultState(defaultState),
      m_startingState(defaultState), m_select(select)
{
    m_select.defaultChild = defaultState;
}

uint32_t CBlendTreeFSMDefinition::AddState(const String& name, CAnimNodeDefinition* node,
                                           CBlendTreeFSMState::Handler* handler)
{
    // Taken before the push, so it equals the new state's position: the third state gets 2.
    const uint32_t index = uint32_t(m_states.size());
    m_states.push_back(std::make_unique<CBlendTreeFSMState>(index, name, node, handler));
    m_select.AddChild(node);
    const uint32_t h = MurmurHash2(name.GetText(), name.Length(), kStateNameHashSeed);
    node->SetHash(MixIntoHashWord(node->GetHash(), h));
    return index;
}

bool CBlendTreeFSMDefinition::AddTransition(uint32_t from, uint32_t to, const CBlendTreeSignal& key, float blend,
                                            CBlendTreeFSMState::Signal* signal)
{
    // The bounds are tested first because InsertTransition is called on m_states[from]. A refused
    // insertion leaves the signal untouched, so it is released here; in both outcomes the caller
    // has given the signal away.
    if (from >= m_states.size() || to >= m_states.size() ||
        !m_states[from]->InsertTransition(key, CBlendTreeFSMState::Transition{to, blend, signal}))
    {
        CBlendTreeFSMState::Release(signal);
        return false;
    }
    return true;
}

uint32_t CBlendTreeFSMDefinition::AddTransitionState(const String& name, CAnimNodeDefinition* node, uint32_t from,
                                                     uint32_t to, const CBlendTreeSignal& key, float blend,
                                                     CBlendTreeFSMState::Handler* handler,
                                                     CBlendTreeFSMState::Signal* signal)
{
    CBlendTreeFSMState::Handler* oneShot = CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::Get();
    // The state has to exist before the two transitions below can name t. A given handler comes
    // first in the pairing, so the one-shot's rewind and speed are applied after it.
    const uint32_t t = AddState(name, node, handler != nullptr ? CBlendTreeFSMState::Combine(handler, oneShot) : oneShot);
    AddTransition(from, t, key, blend, signal);
    // The key copies the node's index now, so node must already carry its final index.
    AddTransition(t, to, CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, node->GetIndex()), blend, nullptr);
    return t;
}

void CBlendTreeFSMDefinition::SetStartingState(int32_t index)
{
    m_startingState = index;
    // A negative index leaves the select's default child alone: with default state 2, a starting
    // state of -1 still shows child 2.
    if (index >= 0)
        m_select.defaultChild = index;
}

void CBlendTreeFSMDefinition::SetDefaultState(int32_t index)
{
    // Overwrites the starting state too, so a different one has to be set after this call.
    m_defaultState = index;
    m_startingState = index;
    m_select.defaultChild = index;
}

int32_t CBlendTreeFSMDefinition::FindState(const String& name) const
{
    // Searches in the order added, so of two states with the same name the first is found.
    for (const auto& state : m_states)
        if (state->GetName() == name)
            return int32_t(state->GetIndex());
    return -1;
}

CAnimNodeDefinition* CBlendTreeFSMDefinition::GetStateNode(uint32_t index) const
{
    return index < m_select.GetChildCount() ? m_select.GetChild(index) : nullptr;
}

const CBlendTreeFSMState::Transition* CBlendTreeFSMDefinition::FindTransition(uint32_t state,
                                                                              const CBlendTreeSignal& key) const
{
    return state < m_states.size() ? m_states[state]->FindTransition(key) : nullptr;
}

void CBlendTreeFSMDefinition::AddNestedFsm(uint32_t identifier, uint32_t stateIndex)
{
    if (stateIndex < m_states.size())
        m_states[stateIndex]->AddNested(identifier);
}
