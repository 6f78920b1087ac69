/*
 * Keeps a fixed set of occlusion queries and turns their sample counts into visibilities that fade
 * smoothly. Find gives a key its entry, Begin and End bracket the draw through that entry's query
 * index, and Update collects the result. The entry's state ties them together: 0 idle, 1 begun, 2
 * waiting for the result, then 0 again. A call that comes in the wrong state does nothing.
 */
#include "render/device/OcclusionQueryCache.h"

#include <algorithm>
#include <cmath>

void COcclusionQueryCache::Init(gpu::CDevice& gpu)
{
    for (uint32_t i = 0; i < kEntryCount; ++i)
    {
        m_entries[i] = SEntry();
        m_entries[i].queryIndex = uint16_t(i);
    }
    CreateQueries(gpu);
}

void COcclusionQueryCache::Release()
{
    ReleaseQueries();
}

COcclusionQueryCache::SEntry* COcclusionQueryCache::Find(int32_t key, uint64_t frame)
{
    for (SEntry& entry : m_entries)
        if (entry.key == key)
        {
            entry.lastUsedFrame = frame;
            ++m_counts.lookups;
            return &entry;
        }
    SEntry* oldest = nullptr;
    // Only entries unused for at least one whole frame may be taken over: at frame 10 those last
    // used in frame 8 or before. When none qualifies the caller gets null.
    for (SEntry& entry : m_entries)
        if (entry.lastUsedFrame + 1 < frame && (oldest == nullptr || entry.lastUsedFrame < oldest->lastUsedFrame))
            oldest = &entry;
    if (oldest == nullptr)
        return nullptr;
    oldest->lastUsedFrame = frame;
    oldest->visibility = 0.0f;
    oldest->key = key;
    // Drops a result still pending for the former key, so it cannot count for the new one.
    oldest->state = 0;
    ++m_counts.lookups;
    return oldest;
}

uint32_t COcclusionQueryCache::CountOwnedEntries() const
{
    uint32_t owned = 0;
    for (const SEntry& entry : m_entries)
        owned += entry.key != -1 ? 1 : 0;
    return owned;
}

void COcclusionQueryCache::Begin(uint16_t queryIndex)
{
    if (queryIndex >= kEntryCount || !m_queries[queryIndex])
        return;
    SEntry& entry = m_entries[queryIndex];
    if (entry.state != 0)
        return;
    BeginQuery(queryIndex);
    entry.state = 1;
    ++m_counts.begun;
}

void COcclusionQueryCache::End(uint16_t queryIndex)
{
    if (queryIndex >= kEntryCount || !m_queries[queryIndex])
        return;
    SEntry& entry = m_entries[queryIndex];
    if (entry.state != 1)
        return;
    EndQuery(queryIndex);
    entry.state = 2;
}

void COcclusionQueryCache::Update(SEntry& entry, uint32_t totalSamples, float fadeSpeed, float timeStep)
{
    // Without a query nothing can be measured, so the entry counts as fully visible.
    if (!m_queries[entry.queryIndex])
    {
        entry.visibility = 1.0f;
        entry.state = 0;
        return;
    }
    if (entry.state != 2)
        return;
    uint64_t samples = 0;
    // The state stays 2, so a later call asks again, and the old visibility holds meanwhile.
    if (!GetQueryResult(entry.queryIndex, samples))
        return;
    // A square of no samples is fully hidden rather than 0 / 0.
    float fraction = totalSamples != 0 ? float(samples) / float(totalSamples) : 0.0f;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const float keep = std::clamp(1.0f - 0.1f * fadeSpeed, 0.5f, 0.9999f);
    // The power makes the fade depend on elapsed time, not on the number of updates. With
    // fadeSpeed 1 keep is 0.9; a timeStep of 0.002 gives g = 0.9, so visibility goes from 0 to 0.1
    // when all samples pass.
    const float g = std::pow(keep, timeStep * 500.0f);
    entry.visibility = (1.0f - g) * fraction + g * entry.visibility;
    entry.state = 0;
    ++m_counts.results;
}

void COcclusionQueryCache::ClearQueries()
{
    m_gpu = nullptr;
    for (gpu::QueryHandle& query : m_queries)
        query = gpu::QueryHandle();
}

void COcclusionQueryCache::CreateQueries(gpu::CDevice& gpu)
{
    m_gpu = &gpu;
    for (gpu::QueryHandle& query : m_queries)
        query = gpu.CreateQuery(gpu::QueryKind::Occlusion);
}

void COcclusionQueryCache::ReleaseQueries()
{
    // Null until CreateQueries has run, so there is nothing to release.
    if (m_gpu == nullptr)
        return;
    for (gpu::QueryHandle& query : m_queries)
        m_gpu->ReleaseAndClear(query);
}

void COcclusionQueryCache::BeginQuery(uint32_t index)
{
    m_gpu->Begin(m_queries[index]);
}

void COcclusionQueryCache::EndQuery(uint32_t index)
{
    m_gpu->End(m_queries[index]);
}

bool COcclusionQueryCache::GetQueryResult(uint32_t index, uint64_t& samples)
{
    uint64_t data = 0;
    if (m_gpu->GetData(m_queries[index], data, true) != gpu::Result::Ok)
        return false;
    samples = data;
    return true;
}
