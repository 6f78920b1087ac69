/*
 * Builds a weapon's blend tree definition from a script table and, for a live controller, picks
 * out its main machine. Reading is recursive: a level makes a select node with a state machine,
 * adds its modes and animations as states, then hands the select to ReadOverrides, which reads
 * further levels and wraps the node in one override node for each. A mode goes the same way but
 * ends up as a state of its level's machine. One counter threaded through these calls numbers the
 * level machines. Within a machine, states come first, then the default state, then transitions,
 * since the later steps look states up.
 */
#include "animation/controllers/WeaponBlendTreeController.h"

#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/blendtree/BlendTreeSignals.h"
#include "animation/blendtree/BlendTreeStateHandlers.h"
#include "animation/controllers/LevelMachineName.h"
#include "animation/controllers/ScriptTableEntries.h"
#include "animation/nodes/AnimNodeDefinition.h"

#include <vector>

namespace
{
float BlendOf(const CScriptObject& table)
{
    // Tests for presence, not value, so an explicit "Blend" of 0 stays 0 and only a missing key
    // gives 0.25.
    return table.Exists("Blend") ? table.GetFloat("Blend") : CWeaponBlendTreeControllerDefinition::kDefaultBlend;
}

void ReadDefaultState(const CScriptObject& table, CBlendTreeFSMDefinition& fsm)
{
    if (const char* name = table.GetString("DefaultState"))
    {
        const int32_t index = fsm.FindState(String(name));
        // A name that matches no state is ignored, and the machine keeps the starting state it
        // had.
        if (index >= 0)
            fsm.SetDefaultState(index);
    }
}
} // namespace

bool CWeaponBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table,
                                                                  CDefinitionContext& context)
{
    AddPrivateValue(kReloadValue, String("FireReload"));
    AddPrivateValue(kReloadValue, String("ClipReload"));
    // Checked before any level is read, because ReadOverrides dereferences the prototype skeleton
    // without a test of its own.
    if (m_prototypeSkeleton == nullptr)
        return false;
    uint32_t counter = 0;
    CAnimNodeDefinition* root = ReadWeaponLevel(table, context, counter);
    if (root == nullptr)
        return false;
    SetRoot(root);
    return true;
}

bool CWeaponBlendTreeControllerDefinition::PostLoad(const CScriptObject&)
{
    // The definition keeps an index and not a pointer, as each controller resolves it to a machine
    // of its own in Init.
    m_mainFsm = FindFSMDefinition(String("Base"));
    return true;
}

CAnimNodeDefinition* CWeaponBlendTreeControllerDefinition::ReadWeaponLevel(const CScriptObject& table,
                                                                           CDefinitionContext& context,
                                                                           uint32_t& counter)
{
    const CScriptObject animations = table.GetValue("Animations");
    const CScriptObject modes = table.GetValue("Modes");
    // One of the two is enough: a level may consist of modes alone or of animations alone.
    if (!animations.IsTable() && !modes.IsTable())
        return nullptr;
    auto* select = new CAnimNodeSelectDefinition();
    CBlendTreeFSMDefinition* fsm = NewFSMDefinition(LevelMachineName(counter), *select, 0, true);
    const std::vector<SScriptEntry> modeEntries = ScriptTableEntries(modes);
    // Modes are read before this level's own overrides, so overrides inside a mode take their
    // numbers first: at counter 0, a mode with one override uses 1 and the level's first override
    // then gets 2.
    for (const SScriptEntry& mode : modeEntries)
        ReadWeaponMode(mode.name, mode.value, context, *fsm, counter);
    const std::vector<SScriptEntry> states = ScriptTableEntries(animations);
    for (const SScriptEntry& state : states)
        ReadState(state.name, state.value, *fsm);
    // Must follow both loops above, so that "DefaultState" can name a mode as well as an
    // animation.
    ReadDefaultState(table, *fsm);
    const float blend = BlendOf(table);
    const CScriptObject defaults = table.GetValue("DefaultTransitions");
    // A second pass over the same entries: the level's states are in place by now, so a transition
    // can lead to one listed later in the table.
    for (const SScriptEntry& mode : modeEntries)
        ReadAnimationTransitions(mode.name, mode.value, *fsm, blend, true, defaults);
    for (const SScriptEntry& state : states)
        ReadAnimationTransitions(state.name, state.value, *fsm, blend, true, defaults);
    return ReadOverrides(table, context, select, counter);
}

void CWeaponBlendTreeControllerDefinition::ReadWeaponMode(const String& name, const CScriptObject& table,
                                                          CDefinitionContext& context, CBlendTreeFSMDefinition& parent,
                                                          uint32_t& counter)
{
    const CScriptObject animations = table.GetValue("Animations");
    // Leaves before anything is allocated: such a mode adds no state to parent, its overrides are
    // not read and the counter stays put.
    if (!animations.IsTable())
        return;
    auto* select = new CAnimNodeSelectDefinition();
    CBlendTreeFSMDefinition* fsm = NewFSMDefinition(name, *select, 0, false);
    const std::vector<SScriptEntry> states = ScriptTableEntries(animations);
    for (const SScriptEntry& state : states)
        ReadState(state.name, state.value, *fsm);
    // Has to run before the loop below, which compares each state with the starting state.
    ReadDefaultState(table, *fsm);
    const float blend = BlendOf(table);
    const CScriptObject defaults = table.GetValue("DefaultTransitions");
    for (const SScriptEntry& state : states)
    {
        // An entry that is not a table gets neither transitions nor the replay on PLAY.
        if (!state.value.IsTable())
            continue;
        ReadAnimationTransitions(state.name, state.value, *fsm, blend, false, defaults);
        const int32_t index = fsm->FindState(state.name);
        // The transition leads from the state to itself with blend time 0, so a PLAY of the name
        // already playing starts it over at once.
        if (index >= 0 && index == fsm->GetStartingState())
            fsm->AddTransition(uint32_t(index), uint32_t(index), CBlendTreeSignal(EAnimationEvents::PLAY, state.name),
                               0.0f, CBlendTreeFSMState::RunAnimationSignal::Get());
    }
    // The overrides are wrapped round the select before the state is added, so that the state's
    // node is the topmost one and playing the mode includes its overrides.
    CAnimNodeDefinition* node = ReadOverrides(table, context, select, counter);
    const uint32_t state = parent.AddState(name, node, CBlendTreeFSMState::NestedFsmStateHandler::Get());
    context.AddNestedFsm(parent, state, *fsm);
}

CAnimNodeDefinition* CWeaponBlendTreeControllerDefinition::ReadOverrides(const CScriptObject& table,
                                                                         CDefinitionContext& context,
                                                                         CAnimNodeDefinition* result,
                                                                         uint32_t& counter)
{
    const auto layOver = [&](const CScriptObject& element) {
        // The number is used up even when the element turns out to hold no level. The nested level
        // works on a copy: with two overrides at counter 0, they get 1 and 2, and an override
        // inside the first also gets 2.
        ++counter;
        uint32_t copy = counter;
        CAnimNodeDefinition* nested = ReadWeaponLevel(element, context, copy);
        if (nested == nullptr)
            return;
        // The node built so far becomes the base of the next, so for an array A, B the result is B
        // over (A over the select), with the last element outermost.
        auto* over = new CAnimNodeOverrideDefinition(*m_prototypeSkeleton, result, nested);
        over->ReadBoneMasks(element, *m_prototypeSkeleton);
        result = over;
    };
    const CScriptObject overrides = table.GetValue("Override");
    if (overrides.IsArray())
    {
        for (int64_t k = 0; k < overrides.GetSize(); ++k)
            layOver(overrides.GetValue(CScriptKey(k)));
    }
    else if (overrides.IsTable())
    {
        layOver(overrides);
    }
    return result;
}

bool CWeaponBlendTreeController::Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId)
{
    if (!CBlendTreeController::Init(skeleton, entityId))
        return false;
    // The cast is unchecked: this controller must be created from a weapon definition.
    const int32_t main = static_cast<const CWeaponBlendTreeControllerDefinition&>(GetDefinition()).GetMainFsmIndex();
    // The index is tested against both ends, so a main machine that was not found leaves a null
    // pointer, which users of GetMainFsm must expect.
    m_mainFsm = main >= 0 && uint32_t(main) < GetFSMCount() ? &GetFSM(uint32_t(main)) : nullptr;
    return true;
}
