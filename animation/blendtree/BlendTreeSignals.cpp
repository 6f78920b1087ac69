/*
 * Carries out the actions attached to transitions. They reach what they change through the machine
 * passed to Fire: its current node for time, progress and speed, its controller for events and the
 * playback speed. Actions on a node do nothing when that node is missing. The instances returned
 * by Get hold no data of a machine, so one object serves them all.
 */
#include "animation/blendtree/BlendTreeSignals.h"

#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/nodes/AnimNode.h"

void CBlendTreeFSMState::SimpleScriptEventSignal::Fire(CBlendTreeFSM& machine)
{
    machine.GetController().SendAgentEvent(m_name);
}

void CBlendTreeFSMState::AnimationEventSignal::Fire(CBlendTreeFSM& machine)
{
    machine.GetController().RaiseSignal(m_event);
}

void CBlendTreeFSMState::StateSynchronizeSignal::Fire(CBlendTreeFSM& machine)
{
    CAnimNode* current = machine.GetCurrentNode();
    CAnimNode* source = machine.GetStateNode(int32_t(m_source));
    // The time is passed on unscaled: a source at 0.8 sets 0.8 here, even if the two nodes differ
    // in length.
    if (current != nullptr && source != nullptr)
        current->SetLocalTime(source->GetLocalTime());
}

void CBlendTreeFSMState::StateSynchronizeInvertedSignal::Fire(CBlendTreeFSM& machine)
{
    CAnimNode* current = machine.GetCurrentNode();
    CAnimNode* source = machine.GetStateNode(int32_t(m_source));
    // A source at progress 0.25 puts the current node at 0.75.
    if (current != nullptr && source != nullptr)
        current->SetProgress(1.0f - source->GetProgress());
}

void CBlendTreeFSMState::SnapToSignal::Fire(CBlendTreeFSM& machine)
{
    if (CAnimNode* current = machine.GetCurrentNode())
        current->SetProgress(m_progress);
}

CBlendTreeFSMState::SnapToEndSignal* CBlendTreeFSMState::SnapToEndSignal::Get()
{
    // Created on the first call and handed out from then on; IsShared keeps Release from deleting
    // it.
    static SnapToEndSignal instance;
    return &instance;
}

void CBlendTreeFSMState::SnapToEndSignal::Fire(CBlendTreeFSM& machine)
{
    if (CAnimNode* current = machine.GetCurrentNode())
        current->SetProgress(1.0f);
}

CBlendTreeFSMState::FreezeAnimationSignal* CBlendTreeFSMState::FreezeAnimationSignal::Get()
{
    static FreezeAnimationSignal instance;
    return &instance;
}

void CBlendTreeFSMState::FreezeAnimationSignal::Fire(CBlendTreeFSM& machine)
{
    // The local time is left alone, so a later RunAnimationSignal continues from the same point.
    if (CAnimNode* current = machine.GetCurrentNode())
        current->SetSpeed(0.0f);
}

CBlendTreeFSMState::RunAnimationSignal* CBlendTreeFSMState::RunAnimationSignal::Get()
{
    static RunAnimationSignal instance;
    return &instance;
}

void CBlendTreeFSMState::RunAnimationSignal::Fire(CBlendTreeFSM& machine)
{
    if (CAnimNode* current = machine.GetCurrentNode())
        current->SetSpeed(machine.GetController().GetSpeed());
}

CBlendTreeFSMState::StateReInitSignal* CBlendTreeFSMState::StateReInitSignal::Get()
{
    static StateReInitSignal instance;
    return &instance;
}

void CBlendTreeFSMState::StateReInitSignal::Fire(CBlendTreeFSM& machine)
{
    const CBlendTreeFSMDefinition& definition = machine.GetDefinition();
    // The current index can be negative, and GetState does not check its argument.
    if (!definition.IsState(machine.GetCurrentState()))
        return;
    const CBlendTreeFSMState& state = definition.GetState(uint32_t(machine.GetCurrentState()));
    if (Handler* handler = state.GetHandler())
    {
        // Exit must come first: the one-shot handler sets speed 0 on exit and the playback speed
        // on entry, so the reverse order would leave the node standing. The select and the nested
        // identifiers are not touched.
        handler->OnExit(machine, state);
        handler->OnEnter(machine, state);
    }
}

CBlendTreeFSMState::StateRestartSignal* CBlendTreeFSMState::StateRestartSignal::Get()
{
    static StateRestartSignal instance;
    return &instance;
}

void CBlendTreeFSMState::StateRestartSignal::Fire(CBlendTreeFSM& machine)
{
    if (CAnimNode* current = machine.GetCurrentNode())
    {
        // Works on the node directly, so it also restarts a state that has no handler.
        current->SetLocalTime(0.0f);
        current->SetSpeed(machine.GetController().GetSpeed());
    }
}
