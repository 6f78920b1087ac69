/*
 * Maps integer keys to planes with a balanced AA tree whose nodes sit in one growable array. Links
 * are slot indices rather than pointers, so they survive a reallocation. Insert descends
 * recursively and rebalances on the way back up, while Find just walks down from the root.
 */
#include "entities/ParticleRayCache.h"

#include <algorithm>

bool CParticleRayCache::Find(uint32_t key, Vec4& plane) const
{
    int32_t at = m_root;
    while (at >= 0)
    {
        const SSlot& slot = m_slots[at];
        if (key == slot.node.key)
        {
            plane = slot.plane;
            return true;
        }
        at = key < slot.node.key ? slot.node.left : slot.node.right;
    }
    return false;
}

// Returns the key's slot, new or existing. A new slot gets its node but not its plane, which is
// left for the caller to fill when added is true.
uint32_t CParticleRayCache::Insert(uint32_t key, bool& added)
{
    added = false;
    int32_t slot = -1;
    m_root = InsertAt(m_root, key, slot, added);
    return uint32_t(slot);
}

void CParticleRayCache::Reserve(uint32_t capacity)
{
    if (capacity <= m_capacity)
        return;
    std::unique_ptr<SSlot[]> slots(new SSlot[capacity]);
    // Slots keep their indices, so the root and child links need no change.
    std::copy(m_slots.get(), m_slots.get() + m_count, slots.get());
    m_slots = std::move(slots);
    m_capacity = capacity;
}

void CParticleRayCache::Free()
{
    m_slots.reset();
    m_root = -1;
    m_count = 0;
    m_capacity = 0;
}

// Depth is logarithmic in the count (an AA tree), so the recursion is short.
int32_t CParticleRayCache::InsertAt(int32_t at, uint32_t key, int32_t& slot, bool& added)
{
    if (at < 0)
    {
        // Capacity grows 0, 2, 6, 14 as the slots run out.
        if (m_count == m_capacity)
            Reserve(m_capacity * 2 + 2);
        slot = int32_t(m_count++);
        m_slots[slot].node = {key, -1, -1, 1};
        added = true;
        return slot;
    }
    SNode& node = m_slots[at].node;
    if (key == node.key)
    {
        slot = at;
        return at;
    }
    // Taken before the recursion: growing the allocation moves the nodes.
    const bool left = key < node.key;
    const int32_t child = InsertAt(left ? node.left : node.right, key, slot, added);
    if (left)
        m_slots[at].node.left = child;
    else
        m_slots[at].node.right = child;
    // A key already present changes no links, so rebalancing is skipped.
    return added ? Split(Skew(at)) : at;
}

// Rotates right when the left child shares the node's level, and returns the subtree's new root,
// which the caller must link.
int32_t CParticleRayCache::Skew(int32_t n)
{
    SNode& node = m_slots[n].node;
    const int32_t l = node.left;
    if (l < 0 || m_slots[l].node.level != node.level)
        return n;
    node.left = m_slots[l].node.right;
    m_slots[l].node.right = n;
    return l;
}

// Breaks up two right links in a row on one level by raising the middle node: inserting 1, 2, 3
// puts 2 on level 2 above 1 and 3.
int32_t CParticleRayCache::Split(int32_t n)
{
    SNode& node = m_slots[n].node;
    const int32_t r = node.right;
    if (r < 0)
        return n;
    const int32_t rr = m_slots[r].node.right;
    if (rr < 0 || m_slots[rr].node.level != node.level)
        return n;
    node.right = m_slots[r].node.left;
    m_slots[r].node.left = n;
    m_slots[r].node.level += 1;
    return r;
}
