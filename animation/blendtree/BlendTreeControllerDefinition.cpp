/*
 * Turns a script table into numbered machine and handler definitions. Registration appends in
 * reading order; Load then sorts both lists, hands out identifiers from the sorted positions, and
 * only after that resolves nested links and runs PostLoad. Name lookups bisect the lists, so they
 * hold only once Load has sorted them. Private values are never sorted, so their indices are final
 * at once.
 */
#include "animation/blendtree/BlendTreeControllerDefinition.h"

#include "animation/blendtree/BlendTreeDefinitionKeys.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"

#include <algorithm>
#include <cstring>

namespace
{
// Names in byte order of their text: the order repeats from run to run
// (interned addresses do not).
bool NameLess(const String& a, const String& b) { return std::strcmp(a.GetText(), b.GetText()) < 0; }

// The first entry whose name is not less than name, when it is name.
template <class TEntries>
int32_t Bisect(const TEntries& entries, const String& name)
{
    // Needs entries already in NameLess order. With equal names the first one is found and the
    // later ones can't be reached by name.
    const auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                     [](const auto& entry, const String& key) { return NameLess(entry.name, key); });
    return at != entries.end() && at->name == name ? int32_t(at - entries.begin()) : -1;
}
} // namespace

CBlendTreeControllerDefinition::CBlendTreeControllerDefinition(const SServices& services) : m_services(services) {}

CBlendTreeControllerDefinition::~CBlendTreeControllerDefinition()
{
    // Machines and handlers point into the tree: they go first.
    m_handlerDefinitions.clear();
    m_fsmDefinitions.clear();
    // The root goes before the prototype skeleton, since its animation definitions were built on
    // it. Default member destruction would run the other way round, because m_root is declared
    // first.
    m_root.reset();
    m_prototypeSkeleton.reset();
}

bool CBlendTreeControllerDefinition::Load(const CScriptObject& table, const String& skeletonName)
{
    // Must exist before ReadDefinitionInternal, as ReadIdleNode gives null without it.
    if (m_services.assets != nullptr)
        m_prototypeSkeleton = std::make_unique<CAnimAnimatedSkeleton>(*m_services.assets, skeletonName, m_services.system);
    m_table = table;
    // No separator is inserted: "wolf/" gives "wolf/animations/", but "wolf" gives
    // "wolfanimations/". Without a path the folder stays empty.
    if (const char* path = ReadDefinitionText(table, EDefinitionKey::Path))
        m_animationFolder = String(path) + "animations/";

    CDefinitionContext context;
    if (!ReadDefinitionInternal(table, context))
        return false;

    // Sorting moves only the owning entries, so definition pointers held elsewhere, such as the
    // context's links, stay valid. Equal names keep their reading order.
    std::stable_sort(m_fsmDefinitions.begin(), m_fsmDefinitions.end(),
                     [](const SFSMEntry& a, const SFSMEntry& b) { return NameLess(a.name, b.name); });
    for (uint32_t i = 0; i < m_fsmDefinitions.size(); ++i)
        m_fsmDefinitions[i].definition->SetId(i);
    std::stable_sort(m_handlerDefinitions.begin(), m_handlerDefinitions.end(),
                     [](const SHandlerEntry& a, const SHandlerEntry& b) { return NameLess(a.name, b.name); });
    // Handler 2 gets 0x80000002, which keeps it apart from machine 2.
    for (uint32_t j = 0; j < m_handlerDefinitions.size(); ++j)
        m_handlerDefinitions[j].definition->SetId(j | kHandlerIdBit);

    // GetId gives the final number only after the loops above.
    for (const CDefinitionContext::SLink& link : context.GetLinks())
        link.parent->AddNestedFsm(link.child->GetId(), link.stateIndex);

    if (!PostLoad(table))
        return false;
    if (m_root != nullptr)
        m_root->ComputeHash();
    return true;
}

CAnimNodeDefinition* CBlendTreeControllerDefinition::ReadIdleNode(const CScriptObject& set, int32_t&)
{
    const char* idle = ReadDefinitionText(set, EDefinitionKey::Idle);
    if (idle == nullptr || m_prototypeSkeleton == nullptr)
        return nullptr;
    return new CAnimNodeAnimationDefinition(m_animationFolder + idle, *m_prototypeSkeleton, true, m_services.nodes);
}

CBlendTreeFSMDefinition* CBlendTreeControllerDefinition::NewFSMDefinition(const String& name,
                                                                          CAnimNodeSelectDefinition& select,
                                                                          int32_t defaultState, bool activeAtStart)
{
    // A select that already has an index keeps it, and no number is used up.
    if (select.GetIndex() < 0)
        select.SetIndex(TakeNamedIndex());
    auto definition = std::make_unique<CBlendTreeFSMDefinition>(name, select, defaultState, activeAtStart);
    CBlendTreeFSMDefinition* made = definition.get();
    m_fsmDefinitions.push_back(SFSMEntry{name, std::move(definition)});
    return made;
}

int32_t CBlendTreeControllerDefinition::FindFSMDefinition(const String& name) const
{
    return Bisect(m_fsmDefinitions, name);
}

void CBlendTreeControllerDefinition::AddEventHandlerDefinition(CBlendTreeCustomEventHandlerDefinition* definition)
{
    if (definition == nullptr)
        return;
    m_handlerDefinitions.push_back(
        SHandlerEntry{definition->GetName(), std::unique_ptr<CBlendTreeCustomEventHandlerDefinition>(definition)});
}

int32_t CBlendTreeControllerDefinition::FindEventHandlerDefinition(const String& name) const
{
    const int32_t at = Bisect(m_handlerDefinitions, name);
    // A found identifier is negative as int32_t: position 2 gives 0x80000002, or -2147483646.
    // Compare the result with -1; a test for below zero would reject every handler.
    return at < 0 ? -1 : int32_t(uint32_t(at) | kHandlerIdBit);
}

uint32_t CBlendTreeControllerDefinition::AddPrivateValue(float value)
{
    m_privateValues.push_back(SPrivateValue{value, String()});
    return uint32_t(m_privateValues.size() - 1);
}

uint32_t CBlendTreeControllerDefinition::AddPrivateValue(float value, const String& name)
{
    m_privateValues.push_back(SPrivateValue{value, name});
    // Names aren't checked for duplicates; FindPrivateValue returns the earliest entry.
    return uint32_t(m_privateValues.size() - 1);
}

int32_t CBlendTreeControllerDefinition::FindPrivateValue(const String& name) const
{
    // The unnamed entries are deadlines, never found by name.
    if (name.IsEmpty())
        return -1;
    for (size_t i = 0; i < m_privateValues.size(); ++i)
        if (m_privateValues[i].name == name)
            return int32_t(i);
    return -1;
}
