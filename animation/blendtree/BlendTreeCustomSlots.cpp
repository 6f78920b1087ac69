// The custom animation slots of a definition: two states of one machine
// whose slot nodes take any animation file at run time. The controller
// alternates between them (PlayCustomAnimationFile), so each new custom
// animation cross-fades from the previous one.
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/AnimationAgents.h"
#include "animation/nodes/AnimNodeAnimationSlot.h"

namespace
{
// The blend back to the default state when a custom animation ends, and
// of the slot states' own transitions.
constexpr float kFinishedBlend = 0.25f;
constexpr float kSlotBlend = 0.2f;

// Entry: the custom animation is mirrored onto the owner's attachments
// ("dir_attachment/file"), with the blend time of the previous custom
// animation (the controller stores the new one after the switch). Exit:
// agent event "CustomAnimationFinished".
class CustomAnimationSlotHandler final : public CBlendTreeFSMState::GlobalHandler
{
public:
    static CustomAnimationSlotHandler* Get()
    {
        static CustomAnimationSlotHandler instance;
        return &instance;
    }

    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState&) override
    {
        CBlendTreeController& controller = machine.GetController();
        const int32_t s = controller.GetDefinition().GetCustomSlotState(controller.GetCustomSlot());
        if (s < 0)
            return;
        auto* slot = dynamic_cast<CAnimNodeAnimationSlot*>(machine.GetStateNode(s));
        const bool loop = slot != nullptr && slot->GetLoop();
        const float blend = controller.GetCustomBlendTime();
        IAnimationAgents& agents = controller.GetAgents();
        std::vector<SAnimationAttachment> attachments;
        agents.GetAttachments(controller.GetOwnerId(), attachments);
        for (const SAnimationAttachment& attachment : attachments)
        {
            CBlendTreeController* other = agents.GetBlendTreeController(attachment.agentId);
            if (other == nullptr)
                continue;
            const String path = controller.GetCurrentCustomAnimation();
            const String name = String::Format("%s_%s/%s", path.GetDirectory().GetText(), attachment.name.GetText(),
                                               path.GetFileName().GetText());
            other->PlayCustomAnimationFile(name, blend, loop, true);
        }
    }

    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState&) override
    {
        machine.GetController().SendAgentEvent("CustomAnimationFinished");
    }
};

// The slot's ANIM_FINISHED self-transition: a finished one-shot custom
// animation returns the machine to its default state; a looping one stays.
class CustomAnimationSlotSignal final : public CBlendTreeFSMState::GlobalSignal
{
public:
    static CustomAnimationSlotSignal* Get()
    {
        static CustomAnimationSlotSignal instance;
        return &instance;
    }

    void Fire(CBlendTreeFSM& machine) override
    {
        auto* slot = dynamic_cast<CAnimNodeAnimationSlot*>(machine.GetCurrentNode());
        if (slot != nullptr && slot->GetLoop())
            return;
        const int32_t home = machine.GetDefinition().GetDefaultState();
        if (home >= 0)
            machine.SetState(uint32_t(home), kFinishedBlend);
    }
};
} // namespace

void CBlendTreeControllerDefinition::SpawnCustomAnimationSlot(CBlendTreeFSMDefinition& fsm, int32_t states[2])
{
    for (int i = 0; i < 2; ++i)
    {
        auto* node = new CAnimNodeAnimationSlotDefinition();
        node->SetIndex(TakeNamedIndex());
        CBlendTreeFSMState::Handler* handler =
            CBlendTreeFSMState::Combine(CustomAnimationSlotHandler::Get(), GetCustomAnimationSlotHandler());
        CBlendTreeFSMState::Signal* signal =
            CBlendTreeFSMState::Combine(CustomAnimationSlotSignal::Get(), GetCustomAnimationSlotSignal());
        states[i] = int32_t(fsm.AddState(String(CustomNodeNames[i]), node, handler));
        fsm.AddTransition(uint32_t(states[i]), uint32_t(states[i]), CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, node->GetIndex()),
                          kSlotBlend, signal);
        if (fsm.GetDefaultState() >= 0)
            fsm.AddTransition(uint32_t(states[i]), uint32_t(fsm.GetDefaultState()),
                              CBlendTreeSignal(EAnimationEvents::STOP, -1, String("CustomNode")), kSlotBlend, nullptr);
    }
    m_customSlotFsm = &fsm;
}
