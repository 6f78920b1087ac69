// The controller's queries and requests by animation name, and the custom
// animation slots.
#include "animation/blendtree/BlendTreeController.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimationSlot.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "physics/HavokRes.h"

#include <cstring>

namespace
{
// The slot states are recognised by name alone, so the literals must equal the names those states
// were given when the definition added them.
bool IsCustomSlotName(const String& name)
{
    return std::strcmp(name.GetText(), "CustomNode0") == 0 || std::strcmp(name.GetText(), "CustomNode1") == 0;
}

// A node with no control gives 0, so the length queries can succeed and still report a length of
// 0.
float LengthOf(CAnimNodeAnimation& node)
{
    return node.GetControl() != nullptr ? node.GetControl()->GetTotalDuration() : 0.0f;
}
} // namespace

// Tries the machine's current state in two ways: first by state name, then, for a slot state, by
// the file in the controller's current slot. With "wave.anim" in the slot, both its full path and
// plain "wave" match. The custom flag is set only by the second way; a slot state asked for by its
// own state name returns with it false.
CAnimNode* CBlendTreeController::MatchAnimation(const CBlendTreeFSM& fsm, const String& name, bool& custom) const
{
    const CBlendTreeFSMDefinition& definition = fsm.GetDefinition();
    const int32_t current = fsm.GetCurrentState();
    custom = false;
    if (!definition.IsState(current))
        return nullptr;
    const String& stateName = definition.GetState(uint32_t(current)).GetName();
    if (stateName == name)
        return fsm.GetStateNode(current);
    if (!IsCustomSlotName(stateName))
        return nullptr;
    // The file comes from the slot m_customSlot selects, whichever of the two slot states the
    // machine is in. An empty slot gives an empty path, which must be refused here or it would
    // equal an empty name.
    const String path = GetCurrentCustomAnimation();
    if (path.IsEmpty() || (path != name && path.GetFileNameWithoutExtension() != name))
        return nullptr;
    custom = true;
    return GetCustomAnimationNode();
}

// The first match in active-list order wins. A state that matches by name but whose node is no
// animation node is passed over, so a later machine can still supply one.
CAnimNode* CBlendTreeController::FindPlayingNode(const String& name) const
{
    for (const SFsmEntry* entry = m_activeFsms; entry != nullptr; entry = entry->next)
    {
        bool custom = false;
        CAnimNode* node = MatchAnimation(*entry->instance, name, custom);
        if (node == nullptr)
            continue;
        if (custom || node->AsAnimationNode() != nullptr)
            return node;
    }
    return nullptr;
}

// Compares the state name itself, without asking for an animation node, so a state holding another
// kind of node counts as playing here while FindPlayingNode skips it. A true result therefore does
// not promise that the speed or length calls succeed.
bool CBlendTreeController::IsAnimationPlaying(const String& name)
{
    for (const SFsmEntry* entry = m_activeFsms; entry != nullptr; entry = entry->next)
    {
        bool custom = false;
        const CBlendTreeFSMDefinition& definition = entry->instance->GetDefinition();
        const int32_t current = entry->instance->GetCurrentState();
        if (definition.IsState(current) && definition.GetState(uint32_t(current)).GetName() == name)
            return true;
        if (MatchAnimation(*entry->instance, name, custom) != nullptr && custom)
            return true;
    }
    return false;
}

bool CBlendTreeController::SetAnimationSpeed(const String& name, float speed)
{
    CAnimNode* node = FindPlayingNode(name);
    CAnimNodeAnimation* animation = node != nullptr ? node->AsAnimationNode() : nullptr;
    if (animation == nullptr)
        return false;
    animation->SetSpeed(speed);
    return true;
}

bool CBlendTreeController::GetAnimationLength(const String& name, float& out)
{
    CAnimNode* node = FindPlayingNode(name);
    CAnimNodeAnimation* animation = node != nullptr ? node->AsAnimationNode() : nullptr;
    if (animation == nullptr)
        return false;
    out = LengthOf(*animation);
    return true;
}

// Gives the node's GetLocalTime as it is, with no division by the length. When nothing matches,
// out keeps the caller's value.
bool CBlendTreeController::GetAnimationProgress(const String& name, float& out)
{
    CAnimNode* node = FindPlayingNode(name);
    CAnimNodeAnimation* animation = node != nullptr ? node->AsAnimationNode() : nullptr;
    if (animation == nullptr)
        return false;
    out = animation->GetLocalTime();
    return true;
}

// Searches the states of all machines, running or not, so the animation need not be playing. Only
// state names are compared: a file loaded in a custom slot is not found by its file name. If a
// name occurs twice, the first state with an animation node decides.
bool CBlendTreeController::GetAnimationLength_R(const String& name, float& out)
{
    for (const SFsmEntry& entry : m_fsms)
    {
        const CBlendTreeFSMDefinition& definition = entry.instance->GetDefinition();
        for (uint32_t s = 0; s < definition.GetStateCount(); ++s)
        {
            if (definition.GetState(s).GetName() != name)
                continue;
            CAnimNode* node = entry.instance->GetStateNode(int32_t(s));
            CAnimNodeAnimation* animation = node != nullptr ? node->AsAnimationNode() : nullptr;
            if (animation == nullptr)
                continue;
            out = LengthOf(*animation);
            return true;
        }
    }
    return false;
}

// Returns the machine's select node, not the node of its current state. Machines resting in
// "Default" are skipped, and null means that no active machine is left.
CAnimNode* CBlendTreeController::GetCurrentAnimationNode() const
{
    for (const SFsmEntry* entry = m_activeFsms; entry != nullptr; entry = entry->next)
    {
        const CBlendTreeFSMDefinition& definition = entry->instance->GetDefinition();
        const int32_t current = entry->instance->GetCurrentState();
        if (definition.IsState(current) &&
            std::strcmp(definition.GetState(uint32_t(current)).GetName().GetText(), "Default") == 0)
            continue;
        return entry->instance->GetSelect();
    }
    return nullptr;
}

// ---- Custom slots

CAnimNodeAnimationSlot* CBlendTreeController::GetCustomAnimationNode() const
{
    // The machine's id doubles as its index in m_fsms, hence the range check before it is used.
    const CBlendTreeFSMDefinition* fsm = m_definition.GetCustomSlotFsm();
    const int32_t state = m_definition.GetCustomSlotState(m_customSlot);
    if (fsm == nullptr || state < 0 || fsm->GetId() >= m_fsms.size())
        return nullptr;
    return dynamic_cast<CAnimNodeAnimationSlot*>(m_fsms[fsm->GetId()].instance->GetStateNode(state));
}

String CBlendTreeController::GetCurrentCustomAnimation() const
{
    CAnimNodeAnimationSlot* slot = GetCustomAnimationNode();
    return slot != nullptr && slot->GetResource() != nullptr ? slot->GetResource()->GetPathText() : String();
}

float CBlendTreeController::GetCustomAnimationLength() const
{
    CAnimNodeAnimationSlot* slot = GetCustomAnimationNode();
    return slot != nullptr ? LengthOf(*slot) : 0.0f;
}

bool CBlendTreeController::PlayCustomAnimationFile(const String& name, float blendTime, bool loop, bool findOnly)
{
    const CBlendTreeFSMDefinition* fsm = m_definition.GetCustomSlotFsm();
    if (fsm == nullptr || fsm->GetId() >= m_fsms.size())
        return false;
    // Flips 0 to 1 and 1 to 0, so the file goes into the slot not used last and the previous one
    // can blend out. This must precede SetState, because the slot's entry handler reads the
    // current slot and its file.
    m_customSlot = 1 - m_customSlot;
    const int32_t state = m_definition.GetCustomSlotState(m_customSlot);
    CAnimNodeAnimationSlot* slot = GetCustomAnimationNode();
    if (slot == nullptr || !slot->SetAnimation(name, loop, findOnly))
        return false;
    slot->SetLocalTime(0.0f);
    slot->SetSpeed(m_speed);
    // A non-null slot implies that state is not negative, since GetCustomAnimationNode checks the
    // same index, so the cast is sound.
    m_fsms[fsm->GetId()].instance->SetState(uint32_t(state), blendTime);
    m_customBlendTime = blendTime;
    return true;
}
