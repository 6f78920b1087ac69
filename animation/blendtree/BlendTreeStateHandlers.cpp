/*
 * Carries out what states do when they are entered and left. One group works on the state's own
 * node, setting the playback speed on entry, in some cases after a rewind, and speed 0 on exit.
 * The others act through the controller, on the skeleton's IK, a nested machine, a timed event,
 * agent events or an attachment's controller, or copy the time of another state's node. The
 * instances returned by Get are shared between machines, so anything that has to last from entry
 * to exit belongs in the nodes or the controller.
 */
#include "animation/blendtree/BlendTreeStateHandlers.h"

#include "animation/AnimationAgents.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/Random.h"

namespace
{
// Goes by the state passed in, not the machine's current one, so a handler reaches its own state's
// node whichever state is current. The result can be null and has to be tested.
CAnimNode* NodeOf(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    return machine.GetStateNode(int32_t(state.GetIndex()));
}
} // namespace

// ---- One-shot

CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler* CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::Get()
{
    static OneShotAnimationsDefaultStateHandler instance;
    return &instance;
}

void CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::OnEnter(CBlendTreeFSM& machine,
                                                                        const CBlendTreeFSMState& state)
{
    if (CAnimNode* node = NodeOf(machine, state))
    {
        // Without the rewind, a state entered a second time would go on from where its last run
        // stopped.
        node->SetLocalTime(0.0f);
        node->SetSpeed(machine.GetController().GetSpeed());
    }
}

void CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::OnExit(CBlendTreeFSM& machine,
                                                                       const CBlendTreeFSMState& state)
{
    // Only the speed changes; the node keeps its local time while the machine fades to the next
    // state.
    if (CAnimNode* node = NodeOf(machine, state))
        node->SetSpeed(0.0f);
}

// ---- Random

CBlendTreeFSMState::RandomAnimationsDefaultStateHandler* CBlendTreeFSMState::RandomAnimationsDefaultStateHandler::Get()
{
    static RandomAnimationsDefaultStateHandler instance;
    return &instance;
}

void CBlendTreeFSMState::RandomAnimationsDefaultStateHandler::OnEnter(CBlendTreeFSM& machine,
                                                                       const CBlendTreeFSMState& state)
{
    // The cast gives null both for a missing node and for one that is not a select, so one test
    // covers the two.
    auto* select = dynamic_cast<CAnimNodeSelect*>(NodeOf(machine, state));
    if (select == nullptr)
        return;
    const int32_t n = select->GetChildrenCount();
    int32_t next = 0;
    // With one child or none there is nothing to choose from, and the modulo below would divide by
    // zero for n = 0; next then stays 0.
    if (n >= 2)
    {
        const int32_t r = GetGlobalRandom().RandomRange(1, n - 1);
        // An offset from 1 to n - 1 cannot lead back to the current target: with n = 4, target 2
        // and r = 3 the next child is 5 % 4 = 1.
        next = int32_t((select->GetTarget() + uint32_t(r)) % uint32_t(n));
    }
    // The child is chosen first, so the time and speed that follow reach the select with its new
    // target already set. The blend of 0 concerns this inner select only, not the machine's own
    // fade.
    select->Switch(next, 0.0f);
    select->SetLocalTime(0.0f);
    select->SetSpeed(machine.GetController().GetSpeed());
}

void CBlendTreeFSMState::RandomAnimationsDefaultStateHandler::OnExit(CBlendTreeFSM& machine,
                                                                      const CBlendTreeFSMState& state)
{
    if (CAnimNode* node = NodeOf(machine, state))
        node->SetSpeed(0.0f);
}

// ---- Blend nodes

CBlendTreeFSMState::BlendNodeHandler* CBlendTreeFSMState::BlendNodeHandler::Get()
{
    static BlendNodeHandler instance;
    return &instance;
}

void CBlendTreeFSMState::BlendNodeHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    // No rewind here: the node goes on from the local time it had when the state was last left,
    // which is the difference from BlendNodeWithResetHandler.
    if (CAnimNode* node = NodeOf(machine, state))
        node->SetSpeed(machine.GetController().GetSpeed());
}

void CBlendTreeFSMState::BlendNodeHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    if (CAnimNode* node = NodeOf(machine, state))
        node->SetSpeed(0.0f);
}

CBlendTreeFSMState::BlendNodeWithResetHandler* CBlendTreeFSMState::BlendNodeWithResetHandler::Get()
{
    static BlendNodeWithResetHandler instance;
    return &instance;
}

void CBlendTreeFSMState::BlendNodeWithResetHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    if (CAnimNode* node = NodeOf(machine, state))
    {
        node->SetLocalTime(0.0f);
        node->SetSpeed(machine.GetController().GetSpeed());
    }
}

void CBlendTreeFSMState::BlendNodeWithResetHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    if (CAnimNode* node = NodeOf(machine, state))
        node->SetSpeed(0.0f);
}

// ---- IK

CBlendTreeFSMState::DisableIKDefaultStateHandler* CBlendTreeFSMState::DisableIKDefaultStateHandler::Get()
{
    static DisableIKDefaultStateHandler instance;
    return &instance;
}

void CBlendTreeFSMState::DisableIKDefaultStateHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (CAnimAnimatedSkeleton* skeleton = machine.GetController().GetSkeleton())
        skeleton->SetIKEnabled(false);
}

void CBlendTreeFSMState::DisableIKDefaultStateHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    // No earlier value is kept, so leaving the state turns IK on whatever it was before entry.
    if (CAnimAnimatedSkeleton* skeleton = machine.GetController().GetSkeleton())
        skeleton->SetIKEnabled(true);
}

// ---- Nested machine by name

CBlendTreeFSMState::NestedFsmStateHandler* CBlendTreeFSMState::NestedFsmStateHandler::Get()
{
    static NestedFsmStateHandler instance;
    return &instance;
}

void CBlendTreeFSMState::NestedFsmStateHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    CBlendTreeController& controller = machine.GetController();
    // The link is the name alone: the nested machine must be called the same as this state,
    // otherwise nothing happens.
    const int32_t index = controller.FindFSMIndex(state.GetName());
    if (index < 0)
        return;
    CAnimNodeSelect* select = controller.GetFSM(uint32_t(index)).GetSelect();
    // Takes the child the nested select is heading for. Identifiers nested in the state are
    // activated before its handler runs, so such a machine has already entered its own state by
    // now.
    CAnimNode* child = select != nullptr ? select->GetChildren(int32_t(select->GetTarget())) : nullptr;
    if (child == nullptr)
        return;
    // A fixed speed of 1, not the controller's playback speed that the handlers above use.
    child->SetSpeed(1.0f);
    child->SetLocalTime(0.0f);
}

// ---- Loop duration

void BaseDurationHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    CBlendTreeController& controller = machine.GetController();
    // At game time 12.0 a duration of 2.5 gives 14.5. It is computed once, so the private value
    // and the queued event hold exactly the same number and can be compared for equality. Entering
    // again overwrites the private value.
    const float due = controller.GetGameTime() + m_duration;
    controller.SetPrivateValue(int32_t(PrivateValue), due);
    // The queue is handed this handler itself, so the handler must live as long as the queued
    // event refers to it.
    controller.QueueTimedEvent(due, this);
}

// ---- Attachment

void SynchronizeWithAttachmentHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    CBlendTreeController& controller = machine.GetController();
    IAnimationAgents& agents = controller.GetAgents();
    // Looked up afresh on each entry, so an attachment changed since the last one is picked up.
    const int32_t id = agents.GetAttachmentId(controller.GetOwnerId(), m_attachment);
    if (id < 0)
        return;
    // PLAY is raised on the attachment's controller, not on this machine's. An attachment without
    // a controller is skipped.
    if (CBlendTreeController* other = agents.GetBlendTreeController(id))
        other->RaiseSignal(CBlendTreeSignal(EAnimationEvents::PLAY, -1, m_animation));
}

// ---- Script events

void SignalStateInit::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    machine.GetController().SendAgentEvent(m_name);
}

// The event goes out while this state is still current, before its nested identifiers are
// deactivated and before the switch.
void SignalStateExit::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    machine.GetController().SendAgentEvent(m_name);
}

void SignalState::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    machine.GetController().SendAgentEvent(m_init);
}

// A StateReInitSignal on this state sends m_exit and then m_init although the state does not
// change.
void SignalState::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    machine.GetController().SendAgentEvent(m_exit);
}

// ---- Time synchronisation

void SynchronizationHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    // Both nodes belong to the same machine: m_other is the index of another of its states, whose
    // node need not be playing.
    CAnimNode* node = NodeOf(machine, state);
    CAnimNode* other = machine.GetStateNode(int32_t(m_other));
    if (node == nullptr || other == nullptr)
        return;
    float t = other->GetLocalTime();
    // Only a single animation with a control has its duration checked: with the other node at 3.0
    // and a duration of 2.0 the time becomes 2.0, while 1.2 stays 1.2. Other kinds of node get the
    // time unchanged.
    auto* animation = dynamic_cast<CAnimNodeAnimation*>(node);
    if (animation != nullptr && animation->GetControl() != nullptr)
    {
        const float d = animation->GetControl()->GetTotalDuration();
        if (t > d)
            t = d;
    }
    // In a pairing with a handler that rewinds, this one has to come second, or the rewind to 0
    // would undo it. The speed is left to other handlers.
    node->SetLocalTime(t);
}
