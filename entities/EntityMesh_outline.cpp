// The mesh entity's outline group and its entry in the world's outline set.
#include "entities/EntityContext.h"
#include "entities/EntityMesh.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint8_t kNormalBlend = 2;
// Blend states of outline groups 1, 2 and 3.
constexpr uint8_t kGroupBlend[3] = {11, 12, 13};
constexpr float kShortestOutlineFade = 0.001f;
} // namespace

void CEntityMesh::SetOutlineGroup(uint32_t group, float time)
{
    if (group == m_outlineGroup)
        return;
    const float rate = 1.0f / std::max(std::fabs(time), kShortestOutlineFade);
    COutlineSet& outlines = m_context.GetOutlines();
    if (group == 0)
    {
        // The entry fades out; the group and blend state stay until it ends.
        if (COutlineSet::OutlineEntry* entry = outlines.Find(this))
            entry->rate = -rate;
        return;
    }
    COutlineSet::OutlineEntry& entry = outlines.FindOrInsert(this, GetChunkParamCount());
    for (uint8_t& flag : entry.chunkFlags)
        flag = 0xFF;
    entry.rate = rate;
    m_outlineGroup = group;
    m_outlineBlendState = group <= 3 ? kGroupBlend[group - 1] : kNormalBlend;
}

void CEntityMesh::SetChunkOutlined(int32_t chunk, bool outlined)
{
    COutlineSet::OutlineEntry* entry = m_context.GetOutlines().Find(this);
    // A script index outside the flags changes nothing.
    if (entry == nullptr || chunk < 0 || uint32_t(chunk) >= entry->chunkFlags.Count())
        return;
    entry->chunkFlags[uint32_t(chunk)] = outlined ? 0xFF : 0;
}

void CEntityMesh::SetAllChunksOutlined(bool outlined)
{
    if (COutlineSet::OutlineEntry* entry = m_context.GetOutlines().Find(this))
        for (uint8_t& flag : entry->chunkFlags)
            flag = outlined ? 0xFF : 0;
}

bool CEntityMesh::IsChunkOutlined(int32_t chunk) const
{
    const COutlineSet::OutlineEntry* entry = m_context.GetOutlines().Find(this);
    return entry != nullptr && chunk >= 0 && uint32_t(chunk) < entry->chunkFlags.Count() &&
           entry->chunkFlags[uint32_t(chunk)] != 0;
}

void CEntityMesh::ClearOutline()
{
    if (m_outlineGroup != 0)
        m_context.GetOutlines().Remove(this);
}

void CEntityMesh::EndOutline()
{
    m_outlineGroup = 0;
    m_outlineBlendState = kNormalBlend;
}
