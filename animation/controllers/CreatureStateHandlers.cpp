/*
 * Carries out what a state's handlers do when a machine enters and leaves that state. Most
 * settings are applied to the creature that owns the controller, which is found from the machine
 * at the time of the call, so the handlers keep no pointer to a creature. Exits write fixed values
 * instead of restoring saved ones, which lets one handler object serve many machines. The
 * attachment synchronisation acts on another controller and has no exit step.
 */
#include "animation/controllers/CreatureStateHandlers.h"

#include "animation/AnimationAgents.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/controllers/CreatureBlendTreeController.h"
#include "script/ScriptCall.h"

namespace CreatureHandlers
{
// Looked up by owner id on each call and not stored, so callers have to test the result every
// time.
IAnimationAgent* OwnerAgent(CBlendTreeFSM& machine)
{
    CBlendTreeController& controller = machine.GetController();
    return controller.GetAgents().GetAgent(controller.GetOwnerId());
}

namespace
{
void SendFirePose(CBlendTreeFSM& machine, bool on)
{
    CBlendTreeController& controller = machine.GetController();
    CScriptCall call;
    controller.GetAgents().BeginAgentEvent(controller.GetOwnerId(), call, kAgentEventFirePose).PushBool(on);
}

// Other kinds of controller have no such flag to set here and are passed over.
void SetLookAtAnimationFlag(CBlendTreeFSM& machine, bool on)
{
    if (CCreatureBlendTreeController* creature = machine.GetController().AsCreatureController())
        creature->SetLookAtFlags(0, on, CAnimTransformLookAtIk::FLAG_ANIMATION);
}
} // namespace

void TurnHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (IAnimationAgent* agent = OwnerAgent(machine))
        agent->SetTurningRateFactor(m_rate);
}

// The factor goes back to 1 and not to the value found on entry, so the rates of two active states
// do not stack.
void TurnHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (IAnimationAgent* agent = OwnerAgent(machine))
        agent->SetTurningRateFactor(1.0f);
}

void DynamicHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (IAnimationAgent* agent = OwnerAgent(machine))
        agent->SetAnimationControl(true, m_flags);
}

void DynamicHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (IAnimationAgent* agent = OwnerAgent(machine))
        agent->SetAnimationControl(false, 0);
}

// The shared instance is made on the first call. It has no members, so any number of states can
// use it at once.
LookAtHandler* LookAtHandler::Get()
{
    static LookAtHandler handler;
    return &handler;
}

// The values are inverted on purpose of the attachment rule: the handler is put on states that
// switch looking at off, so entry clears the flag and exit sets it.
void LookAtHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&) { SetLookAtAnimationFlag(machine, false); }

void LookAtHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&) { SetLookAtAnimationFlag(machine, true); }

AnimationSlotHandler* AnimationSlotHandler::Get()
{
    static AnimationSlotHandler handler;
    return &handler;
}

void AnimationSlotHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (IAnimationAgent* agent = OwnerAgent(machine))
        agent->SetAnimationControl(true, CONTROL_ANIMATION_SLOT);
    // Takes the node that the machine reports as current at the moment of entry. The exit clears
    // the root motion node even when the owner has no agent.
    machine.GetController().SetRootMotionNode(machine.GetCurrentNode());
}

void AnimationSlotHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (IAnimationAgent* agent = OwnerAgent(machine))
        agent->SetAnimationControl(false, 0);
    machine.GetController().SetRootMotionNode(nullptr);
}

// Does nothing when the owner has no such attachment (a negative id) or the attachment has no
// blend tree controller. The attachment keeps the new set after this state is left.
void SynchronizeAnimsetWithAttachmentHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    CBlendTreeController& controller = machine.GetController();
    IAnimationAgents& agents = controller.GetAgents();
    const int32_t id = agents.GetAttachmentId(controller.GetOwnerId(), m_attachment);
    if (id < 0)
        return;
    if (CBlendTreeController* attached = agents.GetBlendTreeController(id))
        attached->SetAnimationSet(m_set);
}

// Whether there is a text to send was settled in the constructor, separately for entry and exit.
void CustomHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (m_fireOnEnter)
        machine.GetController().SendAgentEvent(m_enter.GetText());
}

void CustomHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    if (m_fireOnExit)
        machine.GetController().SendAgentEvent(m_exit.GetText());
}

CustomHandlerFirePose* CustomHandlerFirePose::Get()
{
    static CustomHandlerFirePose handler;
    return &handler;
}

void CustomHandlerFirePose::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&) { SendFirePose(machine, true); }

void CustomHandlerFirePose::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&) { SendFirePose(machine, false); }

// Goes through the owner's id instead of an agent pointer; the exit names the same flags with
// false.
void CustomHandlerPosePrivateFlag::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    CBlendTreeController& controller = machine.GetController();
    controller.GetAgents().SetPrivateVal(controller.GetOwnerId(), m_flags, true);
}

void CustomHandlerPosePrivateFlag::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    CBlendTreeController& controller = machine.GetController();
    controller.GetAgents().SetPrivateVal(controller.GetOwnerId(), m_flags, false);
}
} // namespace CreatureHandlers
