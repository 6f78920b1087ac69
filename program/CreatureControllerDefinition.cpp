/*
 * Builds a three-state machine over a select node in code, taking the clip folder from the
 * prototype skeleton's path; neither the script table nor the context is read. The states are
 * added first, in the order of kStates, because the transitions name them by number.
 */
#include "program/CreatureControllerDefinition.h"

#include "animation/blendtree/BlendTreeStateHandlers.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"

namespace
{
constexpr float kBlend = 0.3f;
} // namespace

bool CCreatureControllerDefinition::ReadDefinitionInternal(const CScriptObject&, CDefinitionContext&)
{
    CAnimAnimatedSkeleton* rig = GetPrototypeSkeleton();
    if (rig == nullptr || !rig->IsValid())
        return false;
    const String folder = rig->GetPath().GetDirectory();
    m_animationFolder = folder.IsEmpty() ? String("animations/") : folder + "/animations/";

    auto* select = new CAnimNodeSelectDefinition();
    SetRoot(select);
    CBlendTreeFSMDefinition* fsm = NewFSMDefinition(String("Root"), *select, 0, true);
    int32_t named[3] = {-1, -1, -1};
    for (int32_t s = 0; s < 3; ++s)
    {
        const bool loop = s != 2;
        auto* leaf = new CAnimNodeAnimationDefinition(m_animationFolder + kStates[s], *rig, loop, m_services.nodes);
        leaf->SetIndex(TakeNamedIndex());
        leaf->oneShot = !loop;
        leaf->initialSpeed = loop ? 1.0f : 0.0f;
        // Kept because the ANIM_FINISHED signal below identifies its clip by node index, while
        // PLAY and STOP carry the state's name.
        named[s] = leaf->GetIndex();
        fsm->AddState(String(kStates[s]), leaf,
                      loop ? nullptr : CBlendTreeFSMState::OneShotAnimationsDefaultStateHandler::Get());
    }
    // Gives each ordered pair of different states a transition, six in all. The signal carries the
    // target's name: PLAY of walk leads to state 1 from 0 and from 2.
    for (uint32_t from = 0; from < 3; ++from)
        for (uint32_t to = 0; to < 3; ++to)
            if (from != to)
                fsm->AddTransition(from, to, CBlendTreeSignal(EAnimationEvents::PLAY, String(kStates[to])), kBlend, nullptr);
    for (uint32_t s = 1; s < 3; ++s)
        fsm->AddTransition(s, 0, CBlendTreeSignal(EAnimationEvents::STOP, String(kStates[s])), kBlend, nullptr);
    fsm->AddTransition(2, 0, CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, named[2]), kBlend, nullptr);
    return true;
}
