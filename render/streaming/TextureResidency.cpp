/*
 * Turns the distances at which a frame uses its textures into two decisions: which main images to
 * stream in and which loaded ones to drop. A frame first resets the distances, then draw records
 * and extra uses set or lower them, and UpdateResidency reads the result once at the end. The
 * eviction list outlives the frame, and a flag per handle mirrors its membership, so code that
 * changes one must change the other. The streaming list is rebuilt on each update.
 */
#include "render/streaming/TextureResidency.h"

#include "render/RenderList.h"

#include <algorithm>
#include <cmath>

float DistanceToBox(const Vec3& point, const float boxMin[3], const float boxMax[3])
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float centre = (boxMin[axis] + boxMax[axis]) * 0.5f;
        const float half = (boxMax[axis] - boxMin[axis]) * 0.5f;
        // On each axis only the part beyond the half extent counts. With a box from 0 to 10 and a
        // point at 13, centre and half are 5, so 8 - 5 leaves 3; a point at 7 gives a negative
        // value, clamped to 0.
        const float outside = std::max(std::fabs(centre - point[axis]) - half, 0.0f);
        sum += outside * outside;
    }
    return std::sqrt(sum);
}

void CTextureResidency::BeginFrame(uint32_t textureCount, bool keepDistances)
{
    const uint32_t previous = m_distances.Count();
    // Both arrays grow together because a handle below the distance count also indexes the flags.
    if (textureCount > previous)
    {
        m_distances.Resize(textureCount);
        m_listed.Resize(textureCount);
    }
    const uint32_t first = keepDistances ? previous : 0;
    for (uint32_t i = first; i < m_distances.Count(); ++i)
        m_distances[i] = kFarDistance;
}

void CTextureResidency::AddDrawRecord(const SDrawRecord& record, const Vec3& camera, int32_t vis)
{
    float d = 0.0f;
    if (!(vis == 1 && record.bucket != kDistanceBucketAlwaysMeasured) && (record.flags & 1u) != 0)
        d = DistanceToBox(camera, record.boundsMin, record.boundsMax);
    // Set before the pixel textures are lowered: a texture used in both roles stays at 0, since
    // the minimum cannot raise it.
    SetDistance(record.vertexTexture, 0.0f);
    for (uint16_t texture : record.pixelTextures)
        LowerDistance(texture, d);
}

void CTextureResidency::SetDistance(uint16_t handle, float distance)
{
    if (handle < m_distances.Count())
        m_distances[handle] = distance;
}

void CTextureResidency::LowerDistance(uint16_t handle, float distance)
{
    if (handle < m_distances.Count())
        m_distances[handle] = std::min(m_distances[handle], distance);
}

void CTextureResidency::PropagateRemaps(const TDynArray<std::pair<uint16_t, uint16_t>>& remaps)
{
    for (const auto& [texture, replacement] : remaps)
        SetDistance(replacement, GetDistance(texture));
}

void CTextureResidency::Forget(uint16_t handle)
{
    // The flag spares the search for handles that are not listed.
    if (handle >= m_listed.Count() || m_listed[handle] == 0)
        return;
    m_listed[handle] = 0;
    for (uint32_t i = 0; i < m_eviction.Count(); ++i)
        if (m_eviction[i] == handle)
        {
            m_eviction.RemoveAt(i);
            return;
        }
}

void CTextureResidency::ClearEvictionList()
{
    // The flags must be cleared while the list still names the handles; a flag left at 1 would
    // keep its texture from being listed again.
    for (uint32_t handle : m_eviction)
        m_listed[handle] = 0;
    m_eviction.Resize(0);
}

uint32_t CTextureResidency::UpdateResidency(TGpuTable<STexture>& textures, const SResidencySettings& settings,
                                            const std::function<uint8_t(const STexture&)>& skipMips,
                                            const std::function<void(uint16_t, STexture&)>& evict)
{
    m_streaming.Resize(0);
    const float range = std::trunc(settings.range);
    const uint32_t count = std::min(textures.Count(), m_distances.Count());
    for (uint32_t handle = 1; handle < count; ++handle)
    {
        STexture& texture = textures[handle];
        // The request first: a record not yet requested may be being
        // prepared on the loading thread right now.
        if (texture.requested.load() == 0 || texture.twoLevel == 0)
            continue;
        const float distance = m_distances[handle];
        const bool loaded = bool(texture.mainImage.view);
        // The range is cut to whole units and the comparison is strict: with 40.9 the limit is 40,
        // so 40.0 is in range and 40.5 is out.
        if (distance > range && texture.keepResident == 0)
        {
            // A texture already listed keeps its place, so the order is that in which textures
            // went out of range.
            if (loaded && m_listed[handle] == 0)
            {
                m_eviction.PushBack(handle);
                m_listed[handle] = 1;
            }
        }
        else if (!loaded)
        {
            SStreamEntry entry;
            entry.handle = uint16_t(handle);
            entry.fileName = texture.fileName;
            entry.distance = distance;
            entry.skipMips = skipMips ? skipMips(texture) : 0;
            m_streaming.PushBack(entry);
        }
        else
            Forget(uint16_t(handle));
    }

    // Newest first: the budget keeps the most recently used images.
    uint64_t sum = 0;
    uint32_t cut = 0;   // entries [0, cut) are evicted
    for (uint32_t i = m_eviction.Count(); i-- > 0;)
    {
        const STexture* texture = textures.Lookup(uint16_t(m_eviction[i]));
        sum += texture != nullptr ? texture->mainImageBytes : 0;
        // With a budget of 100 and sizes 40, 50, 60 from oldest to newest, the sum goes 60, then
        // 110 at index 1; cut becomes 2 and the first two go, even though 60 + 40 would fit.
        if (sum > settings.budgetBytes)
        {
            cut = i + 1;
            break;
        }
    }
    for (uint32_t i = 0; i < cut; ++i)
    {
        // Cleared before the callback, so a Forget called from inside it returns at once and does
        // not shift the list during this walk.
        m_listed[m_eviction[i]] = 0;
        if (STexture* texture = textures.Lookup(uint16_t(m_eviction[i])))
        {
            evict(uint16_t(m_eviction[i]), *texture);
            ++m_evicted;
        }
    }
    if (cut != 0)
    {
        // Moves the survivors down in ascending order, which keeps them oldest first.
        for (uint32_t i = cut; i < m_eviction.Count(); ++i)
            m_eviction[i - cut] = m_eviction[i];
        m_eviction.Resize(m_eviction.Count() - cut);
    }
    return m_streaming.Count();
}
