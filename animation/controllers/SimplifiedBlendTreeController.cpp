/*
 * Builds a layered blend tree from a script table and, at run time, gives quick access to its main
 * machine. ReadDefinitionInternal starts ReadLevel at level 0; ReadLevel makes one select node and
 * machine, fills in states and transitions, then calls itself for the overrides and wraps the
 * result around them. PostLoad then stores the index of the main machine in the definition, and
 * each controller's Init turns that index into a pointer to its own machine.
 */
#include "animation/controllers/SimplifiedBlendTreeController.h"

#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/blendtree/BlendTreeSignals.h"
#include "animation/controllers/LevelMachineName.h"
#include "animation/controllers/ScriptTableEntries.h"
#include "animation/nodes/AnimNodeDefinition.h"

#include <vector>

bool CSimplifiedBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table,
                                                                      CDefinitionContext& context)
{
    // Checked before ReadLevel, which dereferences the skeleton for each override it lays over.
    if (m_prototypeSkeleton == nullptr)
        return false;
    CAnimNodeDefinition* root = ReadLevel(table, context, 0);
    if (root == nullptr)
        return false;
    SetRoot(root);
    return true;
}

bool CSimplifiedBlendTreeControllerDefinition::PostLoad(const CScriptObject& table)
{
    m_mainFsm = FindFSMDefinition(String("Base"));
    return true;
}

CAnimNodeDefinition* CSimplifiedBlendTreeControllerDefinition::ReadLevel(const CScriptObject& table,
                                                                         CDefinitionContext& context, uint32_t level)
{
    const CScriptObject animations = table.GetValue("Animations");
    if (!animations.IsTable())
        return nullptr;

    auto* select = new CAnimNodeSelectDefinition();
    CBlendTreeFSMDefinition* fsm = NewFSMDefinition(LevelMachineName(level), *select, 0, true);
    const std::vector<SScriptEntry> states = ScriptTableEntries(animations);
    // All states are read before any transitions, so that a transition can lead to a state listed
    // later in the table. The entries are kept in a vector because they are gone through twice.
    for (const SScriptEntry& state : states)
        ReadState(state.name, state.value, *fsm);
    if (const char* name = table.GetString("DefaultState"))
    {
        // An unknown name gives a negative index, and the machine's default state is then not
        // changed here.
        const int32_t index = fsm->FindState(String(name));
        if (index >= 0)
            fsm->SetDefaultState(index);
    }
    const float blend = table.Exists("Blend") ? table.GetFloat("Blend") : kDefaultBlend;
    for (const SScriptEntry& state : states)
    {
        ReadAnimationTransitions(state.name, state.value, *fsm, blend, true, CScriptObject());
        InternalReadTransitions(state.name, state.value, *fsm, blend);
    }

    // Play by name from every state (transition states too); playing the
    // current state restarts it; a transition the script gave on the same
    // key stays.
    const uint32_t count = fsm->GetStateCount();
    // Runs over every ordered pair, after the script's transitions so that those are found first.
    // With 3 states that makes up to 9 transitions, 3 of them from a state to itself with the
    // restart signal.
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = 0; j < count; ++j)
        {
            const CBlendTreeSignal key(EAnimationEvents::PLAY, fsm->GetState(j).GetName());
            if (fsm->FindTransition(i, key) == nullptr)
                fsm->AddTransition(i, j, key, blend,
                                   i == j ? CBlendTreeFSMState::StateRestartSignal::Get() : nullptr);
        }

    CAnimNodeDefinition* result = select;
    const auto layOver = [&](const CScriptObject& element, uint32_t nestedLevel) {
        CAnimNodeDefinition* nested = ReadLevel(element, context, nestedLevel);
        if (nested == nullptr)
            return;
        // The tree built so far becomes the base and the nested level the layer over it. Two
        // overrides A and B give over(over(select, A), B), so the last element ends up outermost.
        // An element that yields no level leaves the result as it was.
        auto* over = new CAnimNodeOverrideDefinition(*m_prototypeSkeleton, result, nested);
        over->ReadBoneMasks(element, *m_prototypeSkeleton);
        result = over;
    };
    const CScriptObject overrides = table.GetValue("Override");
    if (overrides.IsArray())
    {
        for (int64_t k = 0; k < overrides.GetSize(); ++k)
            layOver(overrides.GetValue(CScriptKey(k)), level + uint32_t(k) + 1);
    }
    else if (overrides.IsTable())
    {
        layOver(overrides, level + 1);
    }

    // Added after the loop over state pairs, so states the slot creates get no play-by-name
    // transitions from that loop.
    if (level == 0)
        SpawnCustomAnimationSlot(*fsm, m_customSlotStates);
    return result;
}

bool CSimplifiedBlendTreeController::Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId)
{
    if (!CBlendTreeController::Init(skeleton, entityId))
        return false;
    const int32_t main =
        static_cast<const CSimplifiedBlendTreeControllerDefinition&>(GetDefinition()).GetMainFsmIndex();
    // Stays null when the definition has no such machine, so a successful Init does not promise a
    // non-null GetMainFsm.
    m_mainFsm = main >= 0 && uint32_t(main) < GetFSMCount() ? &GetFSM(uint32_t(main)) : nullptr;
    return true;
}
