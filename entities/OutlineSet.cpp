/*
 * Keeps the outlined meshes in one array sorted by address, so that lookup, insertion and removal
 * share a single binary search. UpdateOutlines then fades each entry, refreshes the group maxima
 * and drops the entries that have faded to 0.
 */
#include "entities/OutlineSet.h"

#include "entities/EntityMesh.h"

#include <functional>

// Gives the first index whose mesh is not below the one sought, Count() if there is none, so
// callers check for an exact match.
uint32_t COutlineSet::LowerBound(const CEntityMesh* mesh) const
{
    uint32_t low = 0;
    uint32_t high = m_entries.Count();
    while (low < high)
    {
        const uint32_t middle = low + (high - low) / 2;
        // std::less orders unrelated pointers consistently, which a plain < does not promise.
        if (std::less<const CEntityMesh*>()(m_entries[middle].mesh, mesh))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

COutlineSet::OutlineEntry* COutlineSet::Find(const CEntityMesh* mesh)
{
    const uint32_t at = LowerBound(mesh);
    return at < m_entries.Count() && m_entries[at].mesh == mesh ? &m_entries[at] : nullptr;
}

COutlineSet::OutlineEntry& COutlineSet::FindOrInsert(CEntityMesh* mesh, uint32_t chunkCount)
{
    const uint32_t at = LowerBound(mesh);
    // An existing entry keeps its flags, and chunkCount is ignored.
    if (at < m_entries.Count() && m_entries[at].mesh == mesh)
        return m_entries[at];
    OutlineEntry entry;
    entry.mesh = mesh;
    entry.chunkFlags.Resize(chunkCount);
    for (uint8_t& flag : entry.chunkFlags)
        flag = 0;
    // The new entry has value 0 and rate 0, so it ends at the next UpdateOutlines unless the
    // caller gives it a positive rate.
    m_entries.Insert(at, std::move(entry));
    return m_entries[at];
}

void COutlineSet::Remove(const CEntityMesh* mesh)
{
    const uint32_t at = LowerBound(mesh);
    if (at < m_entries.Count() && m_entries[at].mesh == mesh)
        m_entries.RemoveAt(at);
}

void COutlineSet::UpdateOutlines(float dt)
{
    for (float& intensity : m_intensities)
        intensity = 0.0f;
    TDynArray<uint32_t> ended;
    for (uint32_t i = 0; i < m_entries.Count(); ++i)
    {
        OutlineEntry& entry = m_entries[i];
        const float value = entry.value + dt * entry.rate;
        // Not a number fails both tests and gives 0.
        entry.value = value >= 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
        const uint32_t group = entry.mesh->GetOutlineGroup();
        if (group >= 1 && group <= 3 && entry.value > m_intensities[group - 1])
            m_intensities[group - 1] = entry.value;
        if (entry.value == 0.0f)
            ended.PushBack(i);
    }
    // Going backwards keeps the remaining indices valid: with 1 and 3 ended, removing 3 first
    // leaves 1 in place.
    for (uint32_t k = ended.Count(); k-- > 0;)
    {
        m_entries[ended[k]].mesh->EndOutline();
        m_entries.RemoveAt(ended[k]);
    }
}
