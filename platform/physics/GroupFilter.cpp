/*
 * Decides whether two filter words may collide, from per-layer bit masks and a special rule inside
 * one system group. The constructor and the four setters keep the masks symmetric, bit b of mask a
 * equal to bit a of mask b, so the answer does not depend on the order of the words. The ray tests
 * fetch a word from a body or list child and pass it through the virtual IsRayWordEnabled, so one
 * override changes them all.
 */
#include "platform/physics/GroupFilter.h"

#include "platform/physics/Memory.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"

namespace kit
{

GroupFilter::GroupFilter()
{
    EnsureAllocationHooks();
    for (uint32_t& mask : m_masks)
        mask = 0xFFFFFFFFu;
}

bool GroupFilter::IsCollisionEnabled(uint32_t wordA, uint32_t wordB) const
{
    const uint32_t groupA = wordA >> 16;
    if (groupA != 0 && groupA == (wordB >> 16))
    {
        // Id 0 gets no special treatment: two words of one group with all ids 0 do not collide, as
        // 0 equals 0. Ids {1, ignore 2} and {2, ignore 1} are also kept apart.
        const uint32_t subA = (wordA >> 5) & 31;
        const uint32_t subB = (wordB >> 5) & 31;
        const uint32_t ignoreA = (wordA >> 10) & 31;
        const uint32_t ignoreB = (wordB >> 10) & 31;
        return subA != ignoreB && subB != ignoreA;
    }
    return IsCollisionEnabledLayers(wordA & 31, wordB & 31);
}

bool GroupFilter::IsCollisionEnabledLayers(uint32_t a, uint32_t b) const
{
    // Masking with 31 keeps both the index and the shift in range; layer 33 is read as layer 1.
    return (m_masks[a & 31] >> (b & 31) & 1u) != 0;
}

void GroupFilter::EnableCollisionsUsingBitfield(uint32_t layersA, uint32_t layersB)
{
    for (uint32_t i = 0; i < 32; ++i)
    {
        // With layersA = 2 and layersB = 12, mask 1 gains bits 2 and 3, and masks 2 and 3 gain bit
        // 1.
        if (layersA >> i & 1u)
            m_masks[i] |= layersB;
        if (layersB >> i & 1u)
            m_masks[i] |= layersA;
    }
}

void GroupFilter::DisableCollisionsUsingBitfield(uint32_t layersA, uint32_t layersB)
{
    for (uint32_t i = 0; i < 32; ++i)
    {
        if (layersA >> i & 1u)
            m_masks[i] &= ~layersB;
        if (layersB >> i & 1u)
            m_masks[i] &= ~layersA;
    }
}

void GroupFilter::EnableCollisionsBetween(uint32_t layerA, uint32_t layerB)
{
    m_masks[layerA & 31] |= 1u << (layerB & 31);
    m_masks[layerB & 31] |= 1u << (layerA & 31);
}

void GroupFilter::DisableCollisionsBetween(uint32_t layerA, uint32_t layerB)
{
    m_masks[layerA & 31] &= ~(1u << (layerB & 31));
    m_masks[layerB & 31] &= ~(1u << (layerA & 31));
}

bool GroupFilter::IsRayWordEnabled(const RayInput& ray, uint32_t word) const
{
    return IsCollisionEnabled(ray.filterInfo, word);
}

bool GroupFilter::IsRayCollidableEnabled(const RayInput& ray, const RigidBody& body) const
{
    return IsRayWordEnabled(ray, body.GetCollisionFilterInfo());
}

bool GroupFilter::IsRayShapeChildEnabled(const RayInput& ray, const ListShape& list, uint32_t child) const
{
    return IsRayWordEnabled(ray, list.GetChildFilterWord(child));
}

} // namespace kit
