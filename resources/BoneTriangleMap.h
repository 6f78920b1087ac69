#pragma once

#include <cstdint>
#include <vector>

// Per chunk: for each bone, the triangles whose first corner has that bone
// as its strongest influence, and a 114-bit mask of the bones with a list.
struct SBoneTriangleMap
{
    static constexpr uint32_t kMaxBones = 114;
    static constexpr uint32_t kMaskWords = 4;

    std::vector<std::vector<uint32_t>> lists;   // one per bone of the mesh
    uint32_t mask[kMaskWords] = {};

    bool HasBone(uint32_t bone) const { return bone < kMaxBones && (mask[bone / 32] >> (bone % 32)) & 1u; }
    void RebuildMask()
    {
        for (uint32_t& w : mask)
            w = 0;
        for (uint32_t b = 0; b < lists.size() && b < kMaxBones; ++b)
            if (!lists[b].empty())
                mask[b / 32] |= 1u << (b % 32);
    }
};
