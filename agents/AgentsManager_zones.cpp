// The zone registry: active zones (DEFAULT, MOVEABLE) by id, passive ones
// (PASSIVE, FLYER) by the low 24 bits of theirs.
#include "agents/AgentsManager.h"

#include <algorithm>

namespace
{
// Marks ids of zones filed in the passive array. CreateZone sets it and each lookup tests it first
// to choose the array, so an id alone says where its zone is.
constexpr uint32_t kPassiveBit = 0x80000000u;
constexpr uint32_t kPassiveKeyMask = 0x00FFFFFFu;
}

// Binary search, so the array must be sorted by key. lower_bound stops at the first key not below
// the wanted one, hence the equality test: with keys 2, 5, 9, asking for 6 lands on 9 and gives
// null. The result points into the array and is good only until the array changes.
const CAgentsManager::SZoneEntry* CAgentsManager::Find(const TDynArray<SZoneEntry>& zones, uint32_t key)
{
    const SZoneEntry* at = std::lower_bound(zones.begin(), zones.end(), key,
                                            [](const SZoneEntry& entry, uint32_t k) { return entry.key < k; });
    return at != zones.end() && at->key == key ? at : nullptr;
}

// One counter serves both arrays, so a key is never shared between an active and a passive zone.
// With the counter at 6, a new passive zone gets n = 7 and id 0x80000007, and is filed under key
// 7.
CAreaTrigger* CAgentsManager::CreateZone(int32_t type, int32_t scriptId)
{
    const uint32_t n = uint32_t(++m_nextZoneId);
    CAreaTrigger* zone = nullptr;
    uint32_t id = n;
    switch (type)
    {
    case TRIGGER_TYPE_DEFAULT:
        zone = new CTriggerZone(*this);
        break;
    case TRIGGER_TYPE_MOVEABLE:
        zone = new CMoveableTriggerZone(*this);
        break;
    case TRIGGER_TYPE_PASSIVE:
        zone = new CPassiveTrigger();
        id = n | kPassiveBit;
        break;
    // Any type other than the three above makes a flyer zone.
    default:
        zone = new CFlyerZone(*this);
        id = n | kFlyerZoneIdBits;
        break;
    }
    zone->SetId(id);
    zone->SetScriptId(scriptId);
    // n only grows: appending keeps both arrays sorted.
    if ((id & kPassiveBit) == 0)
        m_activeZones.PushBack(SZoneEntry{n, zone});
    else
        m_passiveZones.PushBack(SZoneEntry{n, zone});
    return zone;
}

void CAgentsManager::DestroyZone(uint32_t id)
{
    TDynArray<SZoneEntry>& zones = (id & kPassiveBit) == 0 ? m_activeZones : m_passiveZones;
    const uint32_t key = (id & kPassiveBit) == 0 ? id : id & kPassiveKeyMask;
    const SZoneEntry* found = Find(zones, key);
    if (found == nullptr)
        return;
    // Copied out first because found points into the array that RemoveAt changes.
    CAreaTrigger* zone = found->zone;
    // Out of the registry before the destructor runs, which may reach back.
    zones.RemoveAt(uint32_t(found - zones.begin()));
    delete zone;
}

CAreaTrigger* CAgentsManager::GetZoneById(uint32_t id) const
{
    const SZoneEntry* found =
        (id & kPassiveBit) == 0 ? Find(m_activeZones, id) : Find(m_passiveZones, id & kPassiveKeyMask);
    return found != nullptr ? found->zone : nullptr;
}

// Null for a passive id as well as an unknown one. The cast holds because CreateZone files only
// trigger zones and moveable ones in the active array.
CTriggerZone* CAgentsManager::FindActiveZone(uint32_t id) const
{
    const SZoneEntry* found = (id & kPassiveBit) == 0 ? Find(m_activeZones, id) : nullptr;
    return found != nullptr ? static_cast<CTriggerZone*>(found->zone) : nullptr;
}

// A linear scan, as the arrays are sorted by id and not by script id. If several zones share a
// script id, a passive one wins over an active one, and within an array the earliest created wins.
uint32_t CAgentsManager::GetZoneIdByScriptId(int32_t scriptId) const
{
    for (const SZoneEntry& entry : m_passiveZones)
        if (entry.zone->GetScriptId() == scriptId)
            return entry.zone->GetId();
    for (const SZoneEntry& entry : m_activeZones)
        if (entry.zone->GetScriptId() == scriptId)
            return entry.zone->GetId();
    return 0xFFFFFFFFu;
}

uint32_t CAgentsManager::DrawZones(IWorldDrawing& drawing) const
{
    // Active zones are trigger zones (moveable ones among them).
    for (const SZoneEntry& entry : m_activeZones)
        entry.zone->DebugDraw(drawing, static_cast<const CTriggerZone*>(entry.zone)->GetFlags() != 0
                                           ? kZoneWithFlagsColour
                                           : kZoneWithoutFlagsColour);
    return m_activeZones.Count();
}

uint32_t CAgentsManager::CountZones(int32_t type) const
{
    uint32_t count = 0;
    // The first test alone would also be true for a default zone when type is PASSIVE or FLYER
    // (false == false), so the second limits the count to the two active types.
    for (const SZoneEntry& entry : m_activeZones)
        count += (entry.zone->AsMoveable() != nullptr) == (type == TRIGGER_TYPE_MOVEABLE) &&
                 (type == TRIGGER_TYPE_DEFAULT || type == TRIGGER_TYPE_MOVEABLE);
    for (const SZoneEntry& entry : m_passiveZones)
    {
        // All flyer bits must be present: plain passive ids share the passive bit, so a test for
        // any common bit would count them too.
        const bool flyer = (entry.zone->GetId() & kFlyerZoneIdBits) == kFlyerZoneIdBits;
        count += (type == TRIGGER_TYPE_FLYER && flyer) || (type == TRIGGER_TYPE_PASSIVE && !flyer);
    }
    return count;
}

// Collects the flyer zones in creation order. The downcast relies on CreateZone giving the flyer
// bits to CFlyerZone objects; the registry still owns the zones.
void CAgentsManager::BuildFlyerGraph()
{
    TDynArray<CFlyerZone*> zones;
    for (const SZoneEntry& entry : m_passiveZones)
        if ((entry.zone->GetId() & kFlyerZoneIdBits) == kFlyerZoneIdBits)
            zones.PushBack(static_cast<CFlyerZone*>(entry.zone));
    m_flyerGraph.Build(zones);
}
