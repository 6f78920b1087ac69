#include "core/BoxSilhouette.h"

#include <cstring>

namespace
{
// The twelve edges of the box: the two faces (in plane order near, far, left,
// right, bottom, top) that share each one, and its corners in the order used
// when the first face is in the mask.
struct SEdge
{
    int firstFace;
    int secondFace;
    uint32_t from;
    uint32_t to;
};

enum EFace
{
    FACE_NEAR,
    FACE_FAR,
    FACE_LEFT,
    FACE_RIGHT,
    FACE_BOTTOM,
    FACE_TOP,
};

constexpr SEdge kEdges[] = {
    {FACE_NEAR, FACE_TOP, 3, 2},    {FACE_NEAR, FACE_RIGHT, 2, 1}, {FACE_NEAR, FACE_BOTTOM, 1, 0},
    {FACE_NEAR, FACE_LEFT, 0, 3},   {FACE_FAR, FACE_TOP, 6, 7},    {FACE_FAR, FACE_RIGHT, 5, 6},
    {FACE_FAR, FACE_BOTTOM, 4, 5},  {FACE_FAR, FACE_LEFT, 7, 4},   {FACE_RIGHT, FACE_TOP, 2, 6},
    {FACE_RIGHT, FACE_BOTTOM, 5, 1}, {FACE_LEFT, FACE_TOP, 7, 3},  {FACE_LEFT, FACE_BOTTOM, 0, 4},
};
static_assert(sizeof(kEdges) / sizeof(kEdges[0]) == 12, "a box has twelve edges");

// The loop of one mask into out; returns its corner count (0 when there is none).
uint32_t BuildEntry(uint32_t mask, uint32_t out[6])
{
    uint32_t from[12];
    uint32_t to[12];
    uint32_t n = 0;
    for (const SEdge& e : kEdges)
    {
        // Kept as integers: g++ 12 at -O2 dropped every edge when these were bool.
        const uint32_t firstIn = (mask >> e.firstFace) & 1u;
        const uint32_t secondIn = (mask >> e.secondFace) & 1u;
        if (firstIn == secondIn)
            continue;
        from[n] = firstIn != 0 ? e.from : e.to;
        to[n] = firstIn != 0 ? e.to : e.from;
        ++n;
    }
    if (n == 0 || n > 6)
        return 0;

    uint32_t count = 0;
    out[count++] = from[0];
    uint32_t current = to[0];
    while (count < n)
    {
        uint32_t k = 1;
        while (k < n && from[k] != current)
            ++k;
        if (k == n)
            return 0;
        out[count++] = from[k];
        current = to[k];
    }
    return count;
}
} // namespace

bool BuildBoxSilhouetteTable(SBoxSilhouetteTable& table)
{
    std::memset(&table, 0, sizeof(table));
    uint32_t offset = 0;
    for (uint32_t mask = 0; mask < SBoxSilhouetteTable::kMaskCount; ++mask)
    {
        uint32_t loop[6];
        const uint32_t count = BuildEntry(mask, loop);
        table.offsets[mask] = offset;
        table.counts[mask] = count;
        for (uint32_t i = 0; i < count && offset + i < SBoxSilhouetteTable::kIndexCount; ++i)
            table.indices[offset + i] = loop[i];
        offset += count;
    }
    return true;
}

const SBoxSilhouetteTable& GetBoxSilhouetteTable()
{
    static const SBoxSilhouetteTable table = [] {
        SBoxSilhouetteTable t;
        BuildBoxSilhouetteTable(t);
        return t;
    }();
    return table;
}
