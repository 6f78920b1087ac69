/*
 * Builds the two-level grid over a batch's instances, looks leaves up in it and stores it as raw
 * arrays. Building goes from occupied cells to sorted instances to the index ranges in each leaf.
 * Those ranges are positions in the sorted lists, so reordering either list afterwards breaks
 * them. Writing and reading pass through the fields in the same order, and reading then checks
 * offsets and ranges because later lookups use them as plain array indices.
 */
#include "scene/foliage/QuadTree.h"

#include "scene/reflection/ObjectSerializer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

CQuadTree::SGridPos CQuadTree::GetLeafPos(float x, float y) const
{
    // Floor, not truncation, keeps negative positions in the right leaf: with m_originX -1, x = -1
    // gives floor(-0.25) = -1, plus 16, so column 15.
    return {int32_t(std::floor(y / kLeafSize)) - m_originY * kLeavesPerSide,
            int32_t(std::floor(x / kLeafSize)) - m_originX * kLeavesPerSide};
}

const CQuadTree::SLeaf* CQuadTree::FindLeaf(const SGridPos& leaf) const
{
    if (leaf.row < 0 || leaf.column < 0 || leaf.row >= m_height * kLeavesPerSide ||
        leaf.column >= m_width * kLeavesPerSide)
        return nullptr;
    // With m_width 3, leaf row 18, column 5 lies in cell 1 * 3 + 0 = 3, and there at offset 2 * 16
    // + 5 = 37 from the cell's first leaf.
    const int32_t cell = m_cells[uint32_t((leaf.row / kLeavesPerSide) * m_width + leaf.column / kLeavesPerSide)];
    if (cell < 0)
        return nullptr;
    return &m_leaves[uint32_t(cell + (leaf.row % kLeavesPerSide) * kLeavesPerSide + leaf.column % kLeavesPerSide)];
}

CQuadTree::SLeaf* CQuadTree::FindLeaf(const SGridPos& leaf)
{
    return const_cast<SLeaf*>(static_cast<const CQuadTree*>(this)->FindLeaf(leaf));
}

bool CQuadTree::LessByLeaf(const CQuadTree& tree, const SFoliageInstance& a, const SFoliageInstance& b)
{
    // Row and column come first so that each leaf's instances end up contiguous, which lets a leaf
    // hold just a first and a last index. Height only orders instances within a leaf.
    const SGridPos pa = tree.GetLeafPos(a.GetX(), a.GetY());
    const SGridPos pb = tree.GetLeafPos(b.GetX(), b.GetY());
    if (pa.row != pb.row)
        return pa.row < pb.row;
    if (pa.column != pb.column)
        return pa.column < pb.column;
    return a.GetZ() < b.GetZ();
}

void CQuadTree::Build(const AABB& bounds, const AABB& meshBounds)
{
    // Floor and ceil widen the box to whole cells: x from -10 to 130 gives origin -1 and width 3 -
    // (-1) = 4, covering -64 to 192. A reversed box gives size 0 instead of a negative one.
    m_originX = int32_t(std::floor(bounds.min.x / kCellSize));
    m_originY = int32_t(std::floor(bounds.min.y / kCellSize));
    m_width = std::max(0, int32_t(std::ceil(bounds.max.x / kCellSize)) - m_originX);
    m_height = std::max(0, int32_t(std::ceil(bounds.max.y / kCellSize)) - m_originY);
    m_cells.Clear();
    m_cells.Resize(uint32_t(m_width * m_height));
    m_leaves.Clear();

    std::set<SGridPos> occupied;
    for (const SFoliageInstance& instance : m_instances)
    {
        const SGridPos leaf = GetLeafPos(instance.GetX(), instance.GetY());
        if (leaf.row >= 0 && leaf.column >= 0 && leaf.row < m_height * kLeavesPerSide &&
            leaf.column < m_width * kLeavesPerSide)
            occupied.insert({leaf.row / kLeavesPerSide, leaf.column / kLeavesPerSide});
    }
    for (int32_t r = 0; r < m_height; ++r)
        for (int32_t c = 0; c < m_width; ++c)
        {
            const bool used = occupied.count({r, c}) != 0;
            // The cell stores the index of its first leaf, taken before the array grows by 256:
            // the first three used cells get 0, 256 and 512.
            m_cells[uint32_t(r * m_width + c)] = used ? int32_t(m_leaves.Count()) : -1;
            if (used)
                m_leaves.Resize(m_leaves.Count() + kLeavesPerCell);
        }

    // Sorting needs the origin set above and has to precede the reduced copy and the indexing:
    // m_reduced inherits this order, and leaves record final positions.
    std::sort(m_instances.begin(), m_instances.end(),
              [this](const SFoliageInstance& a, const SFoliageInstance& b) { return LessByLeaf(*this, a, b); });
    m_reduced.Clear();
    m_reduced.Reserve(m_instances.Count() / 4);
    for (const SFoliageInstance& instance : m_instances)
        if (instance.lod == 1)
            m_reduced.PushBack(instance);
    for (SLeaf& leaf : m_leaves)
        leaf = SLeaf();
    // List 0 goes first: AddToLeaf resets the heights only on a leaf's first list 0 instance, and
    // each reduced instance is also in list 0.
    for (uint32_t i = 0; i < m_instances.Count(); ++i)
        AddToLeaf(m_instances[i], int32_t(i), 0, meshBounds);
    for (uint32_t i = 0; i < m_reduced.Count(); ++i)
        AddToLeaf(m_reduced[i], int32_t(i), 1, meshBounds);
}

void CQuadTree::AddToLeaf(const SFoliageInstance& instance, int32_t index, int list, const AABB& meshBounds)
{
    SLeaf* leaf = FindLeaf(GetLeafPos(instance.GetX(), instance.GetY()));
    if (leaf == nullptr)
        return;
    int32_t& first = list == 0 ? leaf->first0 : leaf->first1;
    int32_t& last = list == 0 ? leaf->last0 : leaf->last1;
    if (first == -1)
    {
        first = index;
        if (list == 0)
        {
            // Inverted limits, so the first instance replaces both; the default 0 would otherwise
            // stay inside the height range.
            leaf->zMin = 3.4028235e38f;
            leaf->zMax = -3.4028235e38f;
        }
    }
    else
        first = std::min(first, index);
    last = last == -2 ? index : std::max(last, index);
    const float m02 = instance.GetMatrix(0, 2);
    const float m12 = instance.GetMatrix(1, 2);
    const float m22 = instance.GetMatrix(2, 2);
    // Length of the matrix's third column, the scale along the mesh's z axis. With z 10, stretch 2
    // and a mesh box from -0.5 to 3, the instance spans 9 to 16.
    const float stretch = std::sqrt(m02 * m02 + m12 * m12 + m22 * m22);
    const float z = instance.GetZ();
    leaf->zMin = std::min(leaf->zMin, z + stretch * meshBounds.min.z);
    leaf->zMax = std::max(leaf->zMax, z + stretch * meshBounds.max.z);
}

void CQuadTree::Empty()
{
    m_instances.Clear();
    m_reduced.Clear();
    m_cells.Clear();
    m_leaves.Clear();
}

void CQuadTree::Write(IObjectSerializer& serializer) const
{
    // The arrays go out as they lie in memory, so the layouts of SLeaf and SFoliageInstance are
    // part of the file format; changing one, or the order here, changes what Read must expect.
    serializer.WriteInt(m_width);
    serializer.WriteInt(m_height);
    serializer.WriteInt(m_originX);
    serializer.WriteInt(m_originY);
    serializer.WriteUInt(m_cells.Count());
    serializer.WriteData(m_cells.Data(), m_cells.Count() * 4);
    serializer.WriteUInt(m_leaves.Count());
    serializer.WriteData(m_leaves.Data(), m_leaves.Count() * uint32_t(sizeof(SLeaf)));
    const float scale = kPositionScale;
    serializer.WriteData(&scale, 4);
    serializer.WriteUInt(m_instances.Count());
    serializer.WriteData(m_instances.Data(), m_instances.Count() * uint32_t(sizeof(SFoliageInstance)));
    serializer.WriteUInt(m_reduced.Count());
    serializer.WriteData(m_reduced.Data(), m_reduced.Count() * uint32_t(sizeof(SFoliageInstance)));
    serializer.WriteUInt(kEndMarker);
}

namespace
{
// Reads exactly size bytes or nothing (false).
bool Take(IObjectSerializer& serializer, void* out, uint64_t size)
{
    if (size > serializer.GetRemainingBytes())
        return false;
    if (size > 0)
        serializer.ReadData(out, uint32_t(size));
    return true;
}

// A count of records of recordSize bytes, and the records.
template <typename T>
bool TakeArray(IObjectSerializer& serializer, TDynArray<T>& array)
{
    uint32_t count = 0;
    // The count is tested before Resize, so a damaged one cannot cause a huge allocation. The
    // product needs 64 bits: 0x10000000 leaves of 24 bytes would wrap in 32.
    if (!Take(serializer, &count, 4) || uint64_t(count) * sizeof(T) > serializer.GetRemainingBytes())
        return false;
    array.Resize(count);
    return Take(serializer, array.Data(), uint64_t(count) * sizeof(T));
}

bool RangeInside(int32_t first, int32_t last, uint32_t count)
{
    // An empty leaf keeps its defaults -1 and -2, with which a loop from first to last runs zero
    // times.
    if (first == -1 && last == -2)
        return true;
    return first >= 0 && first <= last && uint32_t(last) < count;
}
} // namespace

bool CQuadTree::Read(IObjectSerializer& serializer, const char** reason)
{
    auto refuse = [this, reason](const char* why) {
        Empty();
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    float scale = 0.0f;
    uint32_t marker = 0;
    if (!Take(serializer, &m_width, 4) || !Take(serializer, &m_height, 4) || !Take(serializer, &m_originX, 4) ||
        !Take(serializer, &m_originY, 4) || !TakeArray(serializer, m_cells) || !TakeArray(serializer, m_leaves) ||
        !Take(serializer, &scale, 4) || !TakeArray(serializer, m_instances) || !TakeArray(serializer, m_reduced) ||
        !Take(serializer, &marker, 4))
        return refuse("cut short");
    if (marker != kEndMarker)
        return refuse("a wrong end marker");
    // Multiplied in 64 bits, so large stored sizes cannot wrap round to a matching count.
    if (m_width < 0 || m_height < 0 || int64_t(m_width) * m_height != int64_t(m_cells.Count()))
        return refuse("a cell count other than width x height");
    // Leaf coordinates of the grid must stay within 32 bits.
    if (std::abs(int64_t(m_originX)) > (1 << 24) || std::abs(int64_t(m_originY)) > (1 << 24) ||
        m_width > (1 << 24) || m_height > (1 << 24))
        return refuse("a grid beyond the packed positions");
    // A used cell must start at a multiple of 256 and have 256 leaves from there: with 512 leaves,
    // 0 and 256 pass and 512 is refused.
    for (int32_t cell : m_cells)
        if (cell != -1 && (cell < 0 || cell % kLeavesPerCell != 0 || uint32_t(cell) + kLeavesPerCell > m_leaves.Count()))
            return refuse("a cell's leaves outside the leaf array");
    for (const SLeaf& leaf : m_leaves)
        if (!RangeInside(leaf.first0, leaf.last0, m_instances.Count()) ||
            !RangeInside(leaf.first1, leaf.last1, m_reduced.Count()))
            return refuse("a leaf's range outside its instance list");
    return true;
}
