/*
 * Keeps a list of which states of which machines are playing away from their default, and tells
 * the linked owner when that list starts and stops being empty. The definition attaches a shared
 * handler and a shared end signal to states while it reads them; at run time these get the
 * machine, reach its controller through a cast, and add or remove a key there. Leaving a state and
 * the end of its animation can both remove the same key, so removal accepts a key that is already
 * gone. Saving writes the keys ahead of the base state, and loading reads them in that order.
 */
#include "animation/controllers/AnimatedSystemBlendTreeController.h"

#include "animation/blendtree/BlendTreeDefinitionKeys.h"
#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "core/BinarySerialization.h"
#include "world/WorldAnimation.h"

#include <algorithm>

namespace
{
// The machine's controller when it is an animated-system one (the tracking
// parts are only made by that kind's definition, so this holds unless a
// controller of another kind was made on it).
CAnimatedSystemBlendTreeController* Tracker(CBlendTreeFSM& machine)
{
    // The pointer form of the cast gives null on a mismatch instead of throwing, so the callers
    // test the result.
    return dynamic_cast<CAnimatedSystemBlendTreeController*>(&machine.GetController());
}
} // namespace

class CAnimatedSystemBlendTreeControllerDefinition::CustomAnimationHandler final
    : public CBlendTreeFSMState::GlobalHandler
{
public:
    // One instance can serve every machine because it holds no data: the machine and the state
    // come in with each call.
    static CustomAnimationHandler* Get()
    {
        static CustomAnimationHandler handler;
        return &handler;
    }
    void OnEnter(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override
    {
        const CBlendTreeFSMDefinition& fsm = machine.GetDefinition();
        // The comparison is signed, so a negative default index would match no state and each
        // state entered would be tracked.
        if (int32_t(state.GetIndex()) == fsm.GetDefaultState())
            return;
        if (CAnimatedSystemBlendTreeController* tracker = Tracker(machine))
            tracker->AddActiveAnimation(fsm.GetId(), state.GetIndex());
    }
    void OnExit(CBlendTreeFSM& machine, const CBlendTreeFSMState& state) override
    {
        const CBlendTreeFSMDefinition& fsm = machine.GetDefinition();
        if (int32_t(state.GetIndex()) == fsm.GetDefaultState())
            return;
        // If the end signal already took the key out, this call finds nothing and the owner isn't
        // told twice.
        if (CAnimatedSystemBlendTreeController* tracker = Tracker(machine))
            tracker->RemoveActiveAnimation(fsm.GetId(), state.GetIndex());
    }
};

class CAnimatedSystemBlendTreeControllerDefinition::CustomAnimationEndSignal final
    : public CBlendTreeFSMState::GlobalSignal
{
public:
    static CustomAnimationEndSignal* Get()
    {
        static CustomAnimationEndSignal signal;
        return &signal;
    }
    void Fire(CBlendTreeFSM& machine) override
    {
        // Without this test an index of -1 would be cast to 0xFFFFFFFF and fill every bit of the
        // key, whatever the machine.
        if (machine.GetCurrentState() < 0)
            return;
        // A signal isn't handed a state as the handler is, so the key is built from the machine's
        // current one.
        if (CAnimatedSystemBlendTreeController* tracker = Tracker(machine))
            tracker->RemoveActiveAnimation(machine.GetDefinition().GetId(), uint32_t(machine.GetCurrentState()));
    }
};

void CAnimatedSystemBlendTreeControllerDefinition::InternalReadAnimation(const CScriptObject&,
                                                                         CBlendTreeFSMState::Handler*& handler)
{
    // Combining keeps a handler the caller already chose; the result goes back through the
    // reference parameter.
    handler = CBlendTreeFSMState::Combine(handler, CustomAnimationHandler::Get());
}

CBlendTreeFSMState::Handler* CAnimatedSystemBlendTreeControllerDefinition::GetCustomAnimationSlotHandler()
{
    return CustomAnimationHandler::Get();
}

CBlendTreeFSMState::Signal* CAnimatedSystemBlendTreeControllerDefinition::GetCustomAnimationSlotSignal()
{
    return CustomAnimationEndSignal::Get();
}

void CAnimatedSystemBlendTreeControllerDefinition::InternalReadTransitions(const String& stateName,
                                                                           const CScriptObject& state,
                                                                           CBlendTreeFSMDefinition& fsm, float)
{
    const int32_t d = fsm.FindState(stateName);
    if (d < 0 || d == fsm.GetDefaultState())
        return;
    const CAnimNodeDefinition* node = fsm.GetStateNode(uint32_t(d));
    // A node without an index leaves nothing to match ANIM_FINISHED against, and a looping state
    // stays tracked until it is left. IsTable is tested first so that Loop is read only from a
    // table; a state that isn't one passes as non-looping.
    if (node == nullptr || node->GetIndex() < 0 || (state.IsTable() && ReadDefinitionBool(state, EDefinitionKey::Loop)))
        return;
    const CBlendTreeSignal key(EAnimationEvents::ANIM_FINISHED, node->GetIndex());
    CBlendTreeFSMState& from = fsm.GetState(uint32_t(d));
    CBlendTreeFSMState::Transition* existing = from.FindTransition(key);
    if (existing == nullptr)
    {
        // Source and target are the same state, so the machine stays where it is and the
        // transition serves to fire the signal. The blend is a fixed 0, not the one passed in.
        fsm.AddTransition(uint32_t(d), uint32_t(d), key, 0.0f, CustomAnimationEndSignal::Get());
        return;
    }
    // A transition that leads elsewhere leaves the state, and the exit handler then removes the
    // key.
    if (existing->target != uint32_t(d))
        return;
    // The script's own self-transition keeps its signal and ends the
    // tracking too.
    existing->signal = CBlendTreeFSMState::Combine(existing->signal, CustomAnimationEndSignal::Get());
}

CAnimatedSystemBlendTreeController::CAnimatedSystemBlendTreeController(int32_t owner,
                                                                       CBlendTreeControllerDefinition& definition,
                                                                       CAnimationSystem& system)
    : CSimplifiedBlendTreeController(owner, definition, system)
{
    m_activeAnimations.reserve(2);
}

uint32_t CAnimatedSystemBlendTreeController::AddActiveAnimation(uint32_t machine, uint32_t state)
{
    // Must run before the key is added, since an empty list is what marks the first active
    // animation.
    if (m_activeAnimations.empty() && m_systemLink != nullptr)
        m_systemLink->SetAnimationEnabled(true);
    // Machine 2 in state 5 gives 2 x 65536 + 5 = 131077. State indices must stay below 65536, or
    // their high bits would mix with the machine's.
    const uint32_t key = Key(machine, state);
    const auto at = std::find(m_activeAnimations.begin(), m_activeAnimations.end(), key);
    // Entering a tracked state again adds no second key, so one removal is enough to clear it.
    if (at != m_activeAnimations.end())
        return uint32_t(at - m_activeAnimations.begin());
    m_activeAnimations.push_back(key);
    return uint32_t(m_activeAnimations.size() - 1);
}

void CAnimatedSystemBlendTreeController::RemoveActiveAnimation(uint32_t machine, uint32_t state)
{
    if (m_activeAnimations.empty())
        return;
    const auto at = std::find(m_activeAnimations.begin(), m_activeAnimations.end(), Key(machine, state));
    // Returning here for an unknown key means "disabled" is sent only by the call that really
    // empties the list.
    if (at == m_activeAnimations.end())
        return;
    // With keys 131077 and 196609, removing (2, 5) leaves 196609 and sends nothing; removing (3,
    // 1) then empties the list and disables the owner. Positions handed out earlier for later keys
    // are stale after this.
    m_activeAnimations.erase(at);
    if (m_activeAnimations.empty() && m_systemLink != nullptr)
        m_systemLink->SetAnimationEnabled(false);
}

void CAnimatedSystemBlendTreeController::SaveState(BinarySerialization::CMemoryWriter& writer) const
{
    writer.BeginBlock();
    writer.WriteU32Array(m_activeAnimations.data(), uint32_t(m_activeAnimations.size()));
    writer.EndBlock();
    CSimplifiedBlendTreeController::SaveState(writer);
}

void CAnimatedSystemBlendTreeController::LoadState(BinarySerialization::CMemoryReader& reader)
{
    if (reader.EnterBlock())
    {
        // Read into a local list first, so a failed read can't leave the member half filled.
        std::vector<uint32_t> keys;
        if (reader.ReadU32Array(keys))
        {
            m_activeAnimations = std::move(keys);
            // Keys restored here bypass AddActiveAnimation, so the owner has to be told directly.
            if (!m_activeAnimations.empty() && m_systemLink != nullptr)
                m_systemLink->SetAnimationEnabled(true);
        }
        reader.LeaveBlock();
    }
    CSimplifiedBlendTreeController::LoadState(reader);
}
