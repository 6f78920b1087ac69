#pragma once
// CParticleRayCache: a particle emitter's cache of the planes its
// collision rays found, keyed by a hash of the ray's start cell and main
// direction (so it is an approximation: two rays of one key share a
// plane). An AA tree ordered by the key as an unsigned number; its nodes
// and their planes live in one allocation that grows geometrically (to
// capacity * 2 + 2) and is never shrunk but by Free. A plane is (normal,
// d) with d = -normal . hit point, or all FLT_MAX for a ray that hit
// nothing.
//
// Threads: one emitter's update at a time (the owner's); the count of all
// caches is the owner's business.

#include "core/Vec4.h"

#include <cstdint>
#include <memory>

class CParticleRayCache
{
public:
    struct SNode
    {
        uint32_t key;
        int32_t left;
        int32_t right;
        int32_t level;
    };

    // The plane of key; false when the key is not cached.
    bool Find(uint32_t key, Vec4& plane) const;
    // The slot of key, added (children none, level 1, plane unset) when it
    // was not there; added says which.
    uint32_t Insert(uint32_t key, bool& added);
    Vec4& Plane(uint32_t slot) { return m_slots[slot].plane; }
    // Grows the allocation to at least capacity slots (nodes kept).
    void Reserve(uint32_t capacity);
    // Empty, memory released.
    void Free();

    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    int32_t GetRoot() const { return m_root; }
    const SNode& GetNode(uint32_t slot) const { return m_slots[slot].node; }

private:
    struct SSlot
    {
        Vec4 plane;
        SNode node;
    };

    int32_t InsertAt(int32_t at, uint32_t key, int32_t& slot, bool& added);
    int32_t Skew(int32_t n);
    int32_t Split(int32_t n);

    std::unique_ptr<SSlot[]> m_slots;
    int32_t m_root = -1;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};
