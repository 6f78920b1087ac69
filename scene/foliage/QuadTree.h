#pragma once

// The instance storage of one foliage batch: its placed instances, packed
// and indexed by a two-level grid so the per-frame gathering visits only
// the part of the area in front of the camera. Cells are 64 x 64 units
// over the whole generated area; every cell holding an instance has 16 x 16
// leaves of 4 x 4 units, row-major. Instances are sorted so a leaf's are
// contiguous; each leaf keeps its index ranges in the full list (0) and in
// the reduced list (1: the instances whose LOD flag is set) and its height
// range.
//
// A storage is built once by generation and stored unchanged in foliage
// files. Reading checks every count and index against what was read, so
// the gathering never leaves its arrays. One thread changes a storage at a
// time; the foliage lock keeps the gathering job apart from changes.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "scene/foliage/FoliageInstance.h"

#include <cstdint>

class CLineRender;
class IObjectSerializer;
struct SFoliageGatherPass;

class CQuadTree
{
public:
    static constexpr float kCellSize = 64.0f;
    static constexpr int32_t kLeavesPerSide = 16;
    static constexpr int32_t kLeavesPerCell = kLeavesPerSide * kLeavesPerSide;
    static constexpr float kLeafSize = kCellSize / kLeavesPerSide;
    static constexpr uint32_t kEndMarker = 0x12345678;
    static constexpr float kPositionScale = 200.0f;

    struct SLeaf
    {
        int32_t first0 = -1;
        int32_t last0 = -2;
        int32_t first1 = -1;
        int32_t last1 = -2;
        float zMin = 0.0f;
        float zMax = 0.0f;
    };
    static_assert(sizeof(SLeaf) == 24, "leaves are stored as they lie in memory");

    struct SGridPos
    {
        int32_t row;
        int32_t column;
        bool operator<(const SGridPos& o) const { return row != o.row ? row < o.row : column < o.column; }
    };

    // From list 0 in any order, the box of everything generated for the
    // graph and the batch mesh's box: cells, leaves, sorted list 0 and list
    // 1. Instances outside the grid (beyond the packed range) are in no leaf.
    void Build(const AABB& bounds, const AABB& meshBounds);
    // Enters instance i of list L into its leaf, widening its heights.
    void AddToLeaf(const SFoliageInstance& instance, int32_t index, int list, const AABB& meshBounds);
    // Leaf row and column of a world position over the whole grid.
    SGridPos GetLeafPos(float x, float y) const;
    // The leaf at a leaf position; null outside the grid or in an empty cell.
    SLeaf* FindLeaf(const SGridPos& leaf);
    const SLeaf* FindLeaf(const SGridPos& leaf) const;
    static bool LessByLeaf(const CQuadTree& tree, const SFoliageInstance& a, const SFoliageInstance& b);

    void Write(IObjectSerializer& serializer) const;
    // Reads into an empty storage. A damaged storage (wrong end marker,
    // counts or indices that disagree, counts beyond the bytes left) is left
    // empty; false then, with reason set to why.
    bool Read(IObjectSerializer& serializer, const char** reason = nullptr);
    // Every array emptied.
    void Empty();

    // The debug view: a line box in kDebugColour over every occupied cell,
    // from z -kDebugHalfHeight to kDebugHalfHeight, in the drawer's opaque
    // list. Answers how many were drawn.
    uint32_t DebugDraw(CLineRender& drawer) const;
    static constexpr uint32_t kDebugColour = 0xFF0000FF;
    static constexpr float kDebugHalfHeight = 20.0f;

    // Gathers the instances of this storage in view into out; see
    // SFoliageGatherPass. Stops when the pass's remaining count reaches 0.
    void Gather(SFoliageGatherPass& pass) const;

    TDynArray<SFoliageInstance> m_instances;  // list 0
    TDynArray<SFoliageInstance> m_reduced;    // list 1
    TDynArray<int32_t> m_cells;
    TDynArray<SLeaf> m_leaves;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
};
