/*
 * Keeps a state's transitions sorted by key and looks after the signals and handlers attached to
 * it. Pairings can nest into a tree: calls run through it first part before second, and deleting
 * its root releases everything below except the shared singletons. Insertion and lookup both
 * bisect, so their two comparisons must agree on one key order.
 */
#include "animation/blendtree/BlendTreeFSMState.h"

#include <algorithm>

CBlendTreeFSMState::MultiSignal::~MultiSignal()
{
    Release(first);
    Release(second);
}

void CBlendTreeFSMState::MultiSignal::Fire(CBlendTreeFSM& machine)
{
    // Neither part is tested for null, because Combine makes a pairing only from two non-null
    // parts.
    first->Fire(machine);
    second->Fire(machine);
}

CBlendTreeFSMState::MultiHandler::~MultiHandler()
{
    Release(first);
    Release(second);
}

void CBlendTreeFSMState::MultiHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    first->OnEnter(machine, state);
    second->OnEnter(machine, state);
}

void CBlendTreeFSMState::MultiHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    // Leaving runs the parts in the same order as entering, not in reverse.
    first->OnExit(machine, state);
    second->OnExit(machine, state);
}

CBlendTreeFSMState::Signal* CBlendTreeFSMState::Combine(Signal* a, Signal* b)
{
    if (b == nullptr)
        return a;
    if (a == nullptr)
        return b;
    // Adding c to the pairing {a, b} gives {{a, b}, c}, which runs a, b, c.
    return new MultiSignal(a, b);
}

CBlendTreeFSMState::Handler* CBlendTreeFSMState::Combine(Handler* a, Handler* b)
{
    if (b == nullptr)
        return a;
    if (a == nullptr)
        return b;
    return new MultiHandler(a, b);
}

void CBlendTreeFSMState::Release(Signal* signal)
{
    if (signal != nullptr && !signal->IsShared())
        delete signal;
}

void CBlendTreeFSMState::Release(Handler* handler)
{
    if (handler != nullptr && !handler->IsShared())
        delete handler;
}

CBlendTreeFSMState::CBlendTreeFSMState(uint32_t index, const String& name, CAnimNodeDefinition* node, Handler* handler)
    : m_index(index), m_name(name), m_node(node), m_handler(handler)
{
}

CBlendTreeFSMState::~CBlendTreeFSMState()
{
    Release(m_handler);
    for (STransitionEntry& entry : m_transitions)
        Release(entry.value.signal);
}

bool CBlendTreeFSMState::InsertTransition(const CBlendTreeSignal& key, const Transition& transition)
{
    // Finds the first entry whose key is not less than key: either the duplicate or the place to
    // insert. Inserting B between A and C lands on C. An insertion may move the entries, so
    // pointers from FindTransition do not outlast it.
    const auto at = std::lower_bound(m_transitions.begin(), m_transitions.end(), key,
                                     [](const STransitionEntry& e, const CBlendTreeSignal& k) { return SignalKeyLess(e.key, k); });
    if (at != m_transitions.end() && at->key == key)
        return false;
    m_transitions.insert(at, STransitionEntry{key, transition});
    return true;
}

const CBlendTreeFSMState::Transition* CBlendTreeFSMState::FindTransition(const SBlendTreeSignalKey& key) const
{
    const auto at =
        std::lower_bound(m_transitions.begin(), m_transitions.end(), key,
                         [](const STransitionEntry& e, const SBlendTreeSignalKey& k) { return SignalBeforeKey(e.key, k); });
    // Bisection may stop at the next larger key, so only the exact comparison decides; the end
    // test has to precede it.
    return at != m_transitions.end() && SignalKeyEqual(at->key, key) ? &at->value : nullptr;
}
