/*
 * Reacts to the player's machines entering and leaving states. Handlers get the machine, reach its
 * controller, and from there either the agent interfaces (fire disabling, animation control, agent
 * events) or the weapon's own controller. Work on the weapon goes through PlayWeaponAnimation, and
 * giving the animation control of the player goes through SetAnimationControl. Handlers that
 * switch something on in OnEnter undo it in OnExit, so the two calls have to come in pairs.
 */
#include "animation/controllers/PlayerStateHandlers.h"

#include "animation/AnimationAgents.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimation.h"

namespace PlayerHandlers
{
namespace
{
// Switches two things together: the agent's control flag and the controller's root motion node.
// The node is set even when the owner has no agent. Turning off passes 0 and a null node, so no
// node of the state being left stays behind as the root motion source.
void SetAnimationControl(CBlendTreeFSM& machine, bool on)
{
    CBlendTreeController& controller = machine.GetController();
    if (IAnimationAgent* agent = controller.GetAgents().GetAgent(controller.GetOwnerId()))
        agent->SetAnimationControl(on, on ? 0x10u : 0u);
    controller.SetRootMotionNode(on ? machine.GetCurrentNode() : nullptr);
}
} // namespace

void PlayWeaponAnimation(CBlendTreeController& controller, const String& name, bool secondary)
{
    if (name.IsEmpty())
        return;
    IAnimationAgents& agents = controller.GetAgents();
    const int32_t weapon = secondary ? agents.GetSecondaryWeaponId(controller.GetOwnerId())
                                     : agents.GetWeaponId(controller.GetOwnerId());
    // A negative id means that the chosen slot holds no weapon.
    if (weapon < 0)
        return;
    if (CBlendTreeController* weaponController = agents.GetBlendTreeController(weapon))
        weaponController->PlayAnimation(name);
}

WeaponStateHandler* WeaponStateHandler::Get()
{
    static WeaponStateHandler handler;
    return &handler;
}

void WeaponStateHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    CBlendTreeController& controller = machine.GetController();
    // The machine is looked up by the entered state's name, so the machine restarted here need not
    // be the one that called. Without a machine of that name nothing happens.
    const int32_t index = controller.FindFSMIndex(state.GetName());
    if (index < 0)
        return;
    if (CAnimNode* node = controller.GetFSM(uint32_t(index)).GetCurrentNode())
    {
        node->SetSpeed(1.0f);
        node->SetLocalTime(0.0f);
    }
}

CDistableFireHandler* CDistableFireHandler::Get()
{
    static CDistableFireHandler handler;
    return &handler;
}

void CDistableFireHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    machine.GetController().GetAgents().SetFireDisablingFlag(true, 1);
}

void CDistableFireHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    machine.GetController().GetAgents().SetFireDisablingFlag(false, 1);
}

void SpeedHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state)
{
    CBlendTreeController& controller = machine.GetController();
    CAnimNode* node = machine.GetStateNode(int32_t(state.GetIndex()));
    auto* animation = dynamic_cast<CAnimNodeAnimation*>(node);
    // A negative private value index turns the timing off, and a node that is not a plain
    // animation keeps its speed. Otherwise speed is length over wanted seconds: a 2 second
    // animation with a private value of 0.5 plays at speed 4.
    if (m_privateValue >= 0 && animation != nullptr)
    {
        const CAnimAnimationControl* control = animation->GetControl();
        const float length = control != nullptr ? control->GetTotalDuration() : 0.0f;
        const float seconds = controller.GetPrivateValue(m_privateValue);
        // A duration of 0 or less would give no finite speed: left as is.
        if (seconds > 0.0f)
            animation->SetSpeed(length / seconds);
    }
    // Runs whether or not the timing applied; an empty name ends it inside the call.
    PlayWeaponAnimation(controller, m_weaponAnimation, m_secondary);
}

DynamicHandler* DynamicHandler::Get()
{
    static DynamicHandler handler;
    return &handler;
}

void DynamicHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&) { SetAnimationControl(machine, true); }

void DynamicHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&) { SetAnimationControl(machine, false); }

AnimationSlotHandler* AnimationSlotHandler::Get()
{
    static AnimationSlotHandler handler;
    return &handler;
}

void AnimationSlotHandler::OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    SetAnimationControl(machine, true);
}

void AnimationSlotHandler::OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&)
{
    // Control is given back before the event goes out.
    SetAnimationControl(machine, false);
    machine.GetController().SendAgentEvent("CustomAnimationFinished");
}

void WeaponAnimationSignal::Fire(CBlendTreeFSM& machine)
{
    PlayWeaponAnimation(machine.GetController(), m_animation, m_secondary);
}

void SignalEvent::Fire(CBlendTreeCustomEventHandler& handler) { handler.GetController().SendAgentEvent(m_text.GetText()); }
} // namespace PlayerHandlers
