#pragma once
// The outlined meshes of a world: one entry per mesh in an outline group,
// kept sorted by the mesh's address (binary search for the exact mesh),
// with its fading intensity, its fade rate (negative while fading out) and
// one flag byte per chunk (0xFF outlined, 0 not). Each Update steps every
// entry and recomputes the three group intensities the frame data carries.
//
// Threads: main thread; the gather jobs read the chunk flags after the
// world tick of the frame.

#include "core/DynArray.h"

#include <cstdint>

class CEntityMesh;

class COutlineSet
{
public:
    struct OutlineEntry
    {
        CEntityMesh* mesh = nullptr;
        float value = 0.0f;
        float rate = 0.0f;
        TDynArray<uint8_t> chunkFlags;
    };

    // The mesh's entry; null when it has none.
    OutlineEntry* Find(const CEntityMesh* mesh);
    const OutlineEntry* Find(const CEntityMesh* mesh) const { return const_cast<COutlineSet*>(this)->Find(mesh); }
    // The mesh's entry, inserted (value 0, chunkCount flags of 0) when absent.
    OutlineEntry& FindOrInsert(CEntityMesh* mesh, uint32_t chunkCount);
    // Removes the mesh's entry; nothing when it has none.
    void Remove(const CEntityMesh* mesh);

    // Steps every entry by dt (value + dt x rate, clamped to [0, 1], not a
    // number gives 0); entries that reach exactly 0 end: their mesh leaves
    // its group (CEntityMesh::EndOutline) and the entry goes.
    void UpdateOutlines(float dt);
    // The highest value of group 1, 2 or 3 (index 0 to 2) at the last Update.
    float GetGroupIntensity(uint32_t group) const { return group < 3 ? m_intensities[group] : 0.0f; }
    uint32_t Count() const { return m_entries.Count(); }

private:
    uint32_t LowerBound(const CEntityMesh* mesh) const;

    TDynArray<OutlineEntry> m_entries;
    float m_intensities[3] = {};
};
