/*
 * Builds a tree of nested machines from named animation sets and feeds it one weight taken from a
 * parent agent. "Root" has a state per set, each nesting that set's machine, which in turn may
 * nest a machine for its default animations. PostLoad records where "Root" is, Init turns that
 * into a machine pointer and finds the parent's id, and Update then copies the parent's locomotion
 * value into master weight 0. These steps rely on running in that order.
 */
#include "animation/controllers/ParentFollowingBlendTreeController.h"

#include "animation/AnimationAgents.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/controllers/CreatureBlendTreeController.h"
#include "animation/controllers/ScriptTableEntries.h"
#include "animation/nodes/AnimNodeDefinition.h"

#include <vector>

using Handler = CBlendTreeFSMState::Handler;

bool CParentFollowingBlendTreeControllerDefinition::ReadDefinitionInternal(const CScriptObject& table,
                                                                           CDefinitionContext& context)
{
    const CScriptObject sets = table.GetValue("AnimationSets");
    if (!sets.IsTable() || m_prototypeSkeleton == nullptr)
        return false;
    const std::vector<SScriptEntry> entries = ScriptTableEntries(sets);
    // Checked before anything is built, so a failed read leaves no
    // half-linked nodes behind.
    for (const SScriptEntry& entry : entries)
        if (!entry.value.IsTable() || entry.value.GetValue("Movement").IsNull())
            return false;

    // Every movement node is made before the root is set, so a failure can still be undone by
    // deleting this list.
    std::vector<CAnimNodeDefinition*> movements;
    for (const SScriptEntry& entry : entries)
    {
        int32_t flags = 0;
        movements.push_back(ReadLocomotionSet(entry.value.GetValue("Movement"), kSpeedOnlyLocomotionIndices, flags));
        if (movements.back() == nullptr)
        {
            // Nothing owns these nodes yet. The list ends with the null just added, which delete
            // ignores.
            for (CAnimNodeDefinition* made : movements)
                delete made;
            return false;
        }
    }

    auto* rootSelect = new CAnimNodeSelectDefinition();
    SetRoot(rootSelect);
    CBlendTreeFSMDefinition* root = NewFSMDefinition(String("Root"), *rootSelect, 0, true);
    std::vector<uint32_t> setStates;
    for (size_t s = 0; s < entries.size(); ++s)
    {
        const SScriptEntry& entry = entries[s];
        auto* setSelect = new CAnimNodeSelectDefinition();
        CBlendTreeFSMDefinition* set = NewFSMDefinition(entry.name, *setSelect, 0, false);
        CAnimNodeDefinition* movement = movements[s];

        const CScriptObject defaults = entry.value.GetValue("DefaultNodeAnimations");
        // With default animations the movement node moves one level down, into a machine named
        // after the set with "_Default" appended, and the set's "Default" state holds that
        // machine. Without them the movement node is the "Default" state itself.
        if (defaults.IsTable())
        {
            auto* defaultSelect = new CAnimNodeSelectDefinition();
            CBlendTreeFSMDefinition* inner = NewFSMDefinition(entry.name + "_Default", *defaultSelect, 0, false);
            inner->AddState(String("Default"), movement, nullptr);
            const std::vector<SScriptEntry> states = ScriptTableEntries(defaults);
            for (const SScriptEntry& state : states)
                ReadState(state.name, state.value, *inner);
            // A second pass, so that a transition can refer to a state that comes later in the
            // table.
            for (const SScriptEntry& state : states)
                ReadAnimationTransitions(state.name, state.value, *inner, 0.25f, false, CScriptObject());
            const uint32_t state = set->AddState(String("Default"), defaultSelect, nullptr);
            context.AddNestedFsm(*set, state, *inner);
        }
        else
        {
            set->AddState(String("Default"), movement, nullptr);
        }

        const CScriptObject special = entry.value.GetValue("Special");
        if (special.IsTable())
        {
            const std::vector<SScriptEntry> states = ScriptTableEntries(special);
            // Special states stand beside "Default" in the set's own machine, so playing one
            // replaces the movement and the default animations together.
            for (const SScriptEntry& state : states)
                ReadState(state.name, state.value, *set);
            for (const SScriptEntry& state : states)
                ReadAnimationTransitions(state.name, state.value, *set, 0.25f, false, CScriptObject());
        }

        const uint32_t state = root->AddState(entry.name, setSelect, nullptr);
        context.AddNestedFsm(*root, state, *set);
        setStates.push_back(state);
    }

    const char* defaultSet = table.GetString("DefaultAnimationSet");
    const int32_t defaultState = root->FindState(String(defaultSet != nullptr ? defaultSet : "Default"));
    // A name that matches no set leaves the root's default state as it was.
    if (defaultState >= 0)
        root->SetDefaultState(defaultState);
    // Comes last because overrides expect "Root" to hold every set already.
    AddSetTransitions(*root, setStates);
    return true;
}

bool CParentFollowingBlendTreeControllerDefinition::PostLoad(const CScriptObject& table)
{
    m_rootIndex = FindFSMDefinition(String("Root"));
    return true;
}

bool CParentFollowingBlendTreeController::Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId)
{
    // The base goes first; the machines looked up below are counted and fetched from what it has
    // set up.
    if (!CBlendTreeController::Init(skeleton, entityId))
        return false;
    const int32_t root =
        static_cast<const CParentFollowingBlendTreeControllerDefinition&>(GetDefinition()).GetRootIndex();
    // An index of -1, or one beyond the machines present, gives null, so users of GetRootFSM must
    // check for it.
    m_root = root >= 0 && uint32_t(root) < GetFSMCount() ? &GetFSM(uint32_t(root)) : nullptr;

    const CScriptObject owner = GetAgents().GetScriptObject(GetOwnerId());
    if (owner.IsTable() || owner.IsInstance())
    {
        const CScriptObject parent = owner.GetValue("qm_Parent");
        if (!parent.IsNull())
            m_parentAgentId = int32_t(parent.GetInt("qm_ID"));
    }
    return true;
}

void CParentFollowingBlendTreeController::Update()
{
    IAnimationAgents& agents = GetAgents();
    // The parent is looked up by id each frame and no pointer is kept, so one that disappears
    // simply stops the updates.
    if (agents.GetAgent(m_parentAgentId) == nullptr)
        return;
    CBlendTreeController* controller = agents.GetBlendTreeController(m_parentAgentId);
    CCreatureBlendTreeController* creature = controller != nullptr ? controller->AsCreatureController() : nullptr;
    if (creature == nullptr)
        return;
    // The value is the parent's unscaled one: an NPC with a movement vector of length 0.5 has a
    // speed weight of 5.0 but passes on 0.5.
    SetMasterWeight(0, creature->GetLocomotionValue());
}
