/*
 * Holds the definition trees from which node trees are built for a skeleton. Animation definitions
 * load their resource and companion events up front; ComputeHash then folds resource paths,
 * weights, child hashes and bone masks into one hash per definition. CreateNode walks the tree
 * through CreateNodeInternal, and the build context passed along collects indexed nodes and
 * supplies the events queue and owner value. Definitions own their child definitions and delete
 * them, whereas the nodes they create belong to the skeleton.
 */
#include "animation/nodes/AnimNodeDefinition.h"

#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeAnimationSlot.h"
#include "animation/nodes/AnimNodeBlend.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "animation/nodes/AnimationFit.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MurmurHash2.h"
#include "filesystem/Path.h"
#include "physics/HavokRes.h"
#include "world/AnimationEvents.h"
#include "world/AnimationEventsCursor.h"

#include <bit>
#include <cstring>

// ---- Build context

CAnimNodeBuildContext::CAnimNodeBuildContext(CAnimAnimatedSkeleton& skeleton, int32_t ownerValue, uint32_t namedCount,
                                             CAnimationEvents* events)
    : m_skeleton(skeleton), m_ownerValue(ownerValue), m_events(events)
{
    m_named.Resize(namedCount);
    // Every entry starts null, so GetNamedNode answers null for an index whose node has not been
    // created yet as well as for one out of range.
    for (CAnimNode*& node : m_named)
        node = nullptr;
}

CAnimNode* CAnimNodeBuildContext::GetNamedNode(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_named.Count() ? m_named[uint32_t(index)] : nullptr;
}

void CAnimNodeBuildContext::SetNamedNode(int32_t index, CAnimNode* node)
{
    if (index >= 0 && uint32_t(index) < m_named.Count())
        m_named[uint32_t(index)] = node;
}

CAnimNode* CAnimNodeDefinition::CreateNode(CAnimNodeBuildContext& context) const
{
    // Children are created inside this call and so register before their parent. If two
    // definitions share an index, the one finished last keeps the entry.
    CAnimNode* node = CreateNodeInternal(context);
    if (m_index != -1)
        context.SetNamedNode(m_index, node);
    return node;
}

// ---- Animation

CAnimNodeAnimationDefinition::CAnimNodeAnimationDefinition(const String& name, const CAnimAnimatedSkeleton& skeleton,
                                                           bool looping, const SAnimNodeDefinitionServices& services)
    : CAnimNodeDefinition(AnimNodeHash::ANIMATION_SEED), loop(looping), initialSpeed(looping ? 1.0f : 0.0f)
{
    // The destructor gives back the reference obtained here. Without a resource service there is
    // nothing to load, and the later steps run without a resource.
    if (services.loading.resources != nullptr)
        m_resource = services.loading.resources->Get(CPath(name));
    valid = AnimationFitsSkeleton(m_resource, skeleton);
    LoadCompanionEvents(name, services);
}

CAnimNodeAnimationDefinition::~CAnimNodeAnimationDefinition()
{
    if (m_resource != nullptr)
        m_resource->Release();
}

void CAnimNodeAnimationDefinition::LoadCompanionEvents(const String& name, const SAnimNodeDefinitionServices& services)
{
    if (!RunCompanionEvents(services.loading, name, m_events))
        return;
    // The script value need not be a table; an empty object then stands in for the list and the
    // size test below rejects it.
    const CScriptObject list = m_events.IsTable() ? m_events.GetValue("Events") : CScriptObject();
    if (services.events != nullptr && list.GetSize() > 0 && list.IsArray())
    {
        // The normalised path is the key, so different spellings of one path share a container.
        // The first definition to load it parses the events and later ones find them present.
        const String key = NormalisePath(name);
        if (services.events->FindAnimationEvents(key) == nullptr)
        {
            auto* container = new CAnimationEventsContainer(true);
            container->Parse(list);
            services.events->AddAnimationEvents(key, container);
        }
    }
    // Outside the block above on purpose: precaching is needed whether or not a container was
    // added.
    PrecacheAnimEvent(services.loading, m_events);
}

void CAnimNodeAnimationDefinition::ComputeHash()
{
    if (m_resource != nullptr)
    {
        const String path = m_resource->GetPathText();
        const uint32_t pathHash =
            MurmurHash2(path.GetText(), int32_t(std::strlen(path.GetText())), AnimNodeHash::PATH_SEED);
        // The terms are XORed into the seed set by the constructor, so this has to run once per
        // definition: a second run with the same path and weight would cancel the first and leave
        // the bare seed.
        m_hash ^= std::rotl(pathHash, AnimNodeHash::PATH_ROTATION);
    }
    m_hash ^= m_weight.GetPointsWord() ^ m_weight.value;
}

CAnimNode* CAnimNodeAnimationDefinition::CreateNodeInternal(CAnimNodeBuildContext& context) const
{
    CAnimAnimatedSkeleton& skeleton = context.GetSkeleton();
    // The node takes its initial speed from this definition: 1 when looping, 0 for a one-shot,
    // which therefore stands still until a speed is set.
    auto* node = new CAnimNodeAnimation(skeleton, *this);
    // A cursor needs events to fire, an owner agent to fire them for and a queue to put them in;
    // if one is missing, the node plays without events.
    if (!m_events.IsNull() && skeleton.GetOwnerAgentId() != -1 && context.GetEvents() != nullptr)
    {
        // Must precede SetupEvents, as GetEventsCursor answers null until the cursor is created.
        node->CreateEventsCursor(*context.GetEvents(), skeleton.GetOwnerAgentId(), context.GetOwnerValue());
        node->GetEventsCursor()->SetupEvents(m_resource != nullptr ? m_resource->GetPathText() : String(), m_events);
    }
    return node;
}

// ---- Slot

CAnimNode* CAnimNodeAnimationSlotDefinition::CreateNodeInternal(CAnimNodeBuildContext& context) const
{
    return new CAnimNodeAnimationSlot(context.GetSkeleton(), this);
}

// ---- Blend and select

CAnimNodeBlendDefinition::~CAnimNodeBlendDefinition()
{
    for (CAnimNodeDefinition* child : m_children)
        delete child;
}

void CAnimNodeBlendDefinition::AddChild(CAnimNodeDefinition* child)
{
    // From here on the child belongs to this definition, so it must not be added to a second
    // parent or deleted elsewhere.
    if (child != nullptr)
        m_children.PushBack(child);
}

void CAnimNodeBlendDefinition::PropagateFlag(bool flag)
{
    for (CAnimNodeDefinition* child : m_children)
        child->PropagateFlag(flag);
}

void CAnimNodeBlendDefinition::ComputeHash()
{
    // Each child's hash has to be finished before the second loop reads it; otherwise the parent
    // would mix in little more than the child's seed.
    for (CAnimNodeDefinition* child : m_children)
        child->ComputeHash();
    for (CAnimNodeDefinition* child : m_children)
        m_hash ^= std::rotl(child->GetHash(), AnimNodeHash::CHILD_ROTATION);
}

CAnimNode* CAnimNodeBlendDefinition::CreateNodeInternal(CAnimNodeBuildContext& context) const
{
    auto* node = new CAnimNodeBlend(context.GetSkeleton(), this);
    // Keeps the order of the definitions, so the first child defined is the one that answers the
    // blend node's getters.
    for (CAnimNodeDefinition* child : m_children)
        node->AddChild(child->CreateNode(context));
    return node;
}

CAnimNode* CAnimNodeSelectDefinition::CreateNodeInternal(CAnimNodeBuildContext& context) const
{
    auto* node = new CAnimNodeSelect(context.GetSkeleton(), this);
    for (CAnimNodeDefinition* child : m_children)
        node->AddChild(child->CreateNode(context));
    // Comes after the loop because the default child must already have been added when it is
    // chosen.
    node->Switch(defaultChild, 0.0f);
    return node;
}

// ---- Override

CAnimNodeOverrideDefinition::CAnimNodeOverrideDefinition(const CAnimAnimatedSkeleton& skeleton,
                                                         CAnimNodeDefinition* baseInput,
                                                         CAnimNodeDefinition* overrideInput)
    : CAnimNodeDefinition(AnimNodeHash::OVERRIDE_SEED), m_base(baseInput), m_override(overrideInput)
{
    // One float per bone of this skeleton, 0 until a mask setter changes it. The setters expect a
    // skeleton with the same bones.
    m_mask.Resize(skeleton.GetBoneCount());
    for (float& value : m_mask)
        value = 0.0f;
}

CAnimNodeOverrideDefinition::~CAnimNodeOverrideDefinition()
{
    delete m_base;
    delete m_override;
}

void CAnimNodeOverrideDefinition::SetBaseInput(CAnimNodeDefinition* input)
{
    // Setting the input already held must do nothing; going on would delete it and then keep a
    // pointer to the deleted object. A different input is taken over and the old one deleted.
    if (input == m_base)
        return;
    delete m_base;
    m_base = input;
}

void CAnimNodeOverrideDefinition::SetOverrideInput(CAnimNodeDefinition* input)
{
    if (input == m_override)
        return;
    delete m_override;
    m_override = input;
}

void CAnimNodeOverrideDefinition::SetBoneMask(const CAnimAnimatedSkeleton& skeleton, const char* boneName, float value)
{
    const int32_t bone = skeleton.GetBoneIndex(boneName);
    // A bone index outside the mask, negative ones included, leaves the mask unchanged.
    if (bone >= 0 && uint32_t(bone) < m_mask.Count())
        m_mask[uint32_t(bone)] = value;
}

void CAnimNodeOverrideDefinition::SetBoneMaskHierarchy(const CAnimAnimatedSkeleton& skeleton, const char* boneName,
                                                       float value)
{
    // The callee gets a bare pointer without a length, so the mask is passed only when its size
    // matches the skeleton's bone count. The leading :: is needed to reach the free function,
    // since this member has the same name and hides it.
    if (m_mask.Count() == skeleton.GetBoneCount())
        ::SetBoneMaskHierarchy(skeleton, boneName, value, m_mask.Data());
}

namespace
{
// Calls use for the value when it is a string, else for every string
// element of it.
template <typename TUse>
void ForEachName(const CScriptObject& value, TUse use)
{
    if (value.IsString())
    {
        use(value.ToString());
        return;
    }
    // The array test sits in the loop condition, so a value that is neither string nor array gives
    // no calls. An array of a string, a number and a string gives two.
    for (int64_t i = 0; value.IsArray() && i < value.GetSize(); ++i)
    {
        const CScriptObject element = value.GetValue(CScriptKey(i));
        if (element.IsString())
            use(element.ToString());
    }
}
} // namespace

void CAnimNodeOverrideDefinition::ReadBoneMasks(const CScriptObject& table, const CAnimAnimatedSkeleton& skeleton)
{
    if (!table.IsTable())
        return;
    // Both keys may be present and both pass 1. Nothing here resets the mask, so bones set by
    // earlier calls keep their value.
    if (table.Exists("OverrideBoneHierarchy"))
        ForEachName(table.GetValue("OverrideBoneHierarchy"),
                    [&](const char* name) { SetBoneMaskHierarchy(skeleton, name, 1.0f); });
    if (table.Exists("OverrideBone"))
        ForEachName(table.GetValue("OverrideBone"), [&](const char* name) { SetBoneMask(skeleton, name, 1.0f); });
}

void CAnimNodeOverrideDefinition::PropagateFlag(bool flag)
{
    if (m_base != nullptr)
        m_base->PropagateFlag(flag);
    // The override input gets false whatever flag arrives, and a blend there hands that false on
    // to its own children.
    if (m_override != nullptr)
        m_override->PropagateFlag(false);
}

void CAnimNodeOverrideDefinition::ComputeHash()
{
    if (m_base != nullptr)
        m_base->ComputeHash();
    if (m_override != nullptr)
        m_override->ComputeHash();
    // A missing input counts as 0, which stays 0 after rotation and so adds nothing to the result.
    const uint32_t baseHash = m_base != nullptr ? m_base->GetHash() : 0;
    const uint32_t overrideHash = m_override != nullptr ? m_override->GetHash() : 0;
    // The length is in bytes: a mask of 50 bones hashes 200 bytes.
    const uint32_t maskHash =
        MurmurHash2(m_mask.Data(), int32_t(m_mask.Count() * sizeof(float)), AnimNodeHash::MASK_SEED);
    // Assigned, not mixed into the old value, so what m_hash held before has no effect; the inputs
    // were hashed just above and must be up to date by now.
    m_hash = AnimNodeHash::OVERRIDE_BASE ^ std::rotl(baseHash, AnimNodeHash::INPUT_ROTATION) ^
             std::rotl(overrideHash, AnimNodeHash::INPUT_ROTATION) ^
             std::rotl(maskHash, AnimNodeHash::INPUT_ROTATION);
}

CAnimNode* CAnimNodeOverrideDefinition::CreateNodeInternal(CAnimNodeBuildContext& context) const
{
    // The base tree is created before the override tree, so on a shared index the override's node
    // keeps the context entry. A missing input reaches the node as null.
    CAnimNode* base = m_base != nullptr ? m_base->CreateNode(context) : nullptr;
    CAnimNode* over = m_override != nullptr ? m_override->CreateNode(context) : nullptr;
    return new CAnimNodeOverride(context.GetSkeleton(), *this, base, over);
}
