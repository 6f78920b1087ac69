// Building the bin tree over a mesh's triangles.
//
// A cell of more than five triangles is split at the mean of the centroids
// of its middle two triangles (sorted by their coordinate sums), on x or on
// y, whichever puts fewer triangles on both sides (then: the smaller larger
// side; then: the longer side of the cell, x on a tie). A split that would
// keep half or more of the triangles on both sides, or all of them on one,
// makes a leaf instead. Each child's box is its half of the parent's box,
// not the tight box of its triangles.

#include "navigation/BinTree.h"
#include "navigation/Navmesh.h"

#include <algorithm>
#include <vector>

namespace PathLib
{
    class CBinTreeBuilder
    {
    public:
        explicit CBinTreeBuilder(const CNavmesh& mesh) : m_mesh(mesh)
        {
            const Vec3* v = mesh.GetVertices();
            const CNavmesh::CTriangleVertexes* t = mesh.GetTriangles();
            const uint32_t count = mesh.GetTriangleCount();
            m_bounds.resize(count, AABB::Empty());
            m_sums.resize(count);
            for (uint32_t i = 0; i < count; ++i)
            {
                const Vec3& a = v[t[i].index[0]];
                const Vec3& b = v[t[i].index[1]];
                const Vec3& c = v[t[i].index[2]];
                m_bounds[i].AddPoint(a);
                m_bounds[i].AddPoint(b);
                m_bounds[i].AddPoint(c);
                m_sums[i] = a + b + c;
            }
        }

        std::unique_ptr<CBinTree> Build()
        {
            SBinTreeBuildInput root;
            root.box = AABB::Empty();
            const Vec3* v = m_mesh.GetVertices();
            const CNavmesh::CTriangleVertexes* t = m_mesh.GetTriangles();
            for (uint16_t i = 0; i < m_mesh.GetTriangleCount(); ++i)
            {
                root.triangles.push_back(i);
                for (uint16_t corner : t[i].index)
                    root.box.AddPoint(v[corner]);
            }

            // Depth first with an explicit list: a degenerate mesh can make
            // the tree as deep as it has triangles.
            std::unique_ptr<CBinTree> result;
            root.slot = &result;
            std::vector<SBinTreeBuildInput> pending;
            pending.push_back(std::move(root));
            while (!pending.empty())
            {
                SBinTreeBuildInput input = std::move(pending.back());
                pending.pop_back();
                SBinTreeBuildInput low;
                SBinTreeBuildInput high;
                *input.slot = MakeNode(input, low, high);
                if (low.slot != nullptr)
                {
                    // The low child is built first, as a recursion would.
                    pending.push_back(std::move(high));
                    pending.push_back(std::move(low));
                }
            }
            return result;
        }

    private:
        struct SBinTreeBuildInput
        {
            std::vector<uint16_t> triangles;
            AABB box;
            std::unique_ptr<CBinTree>* slot = nullptr;
        };

        struct SSplit
        {
            float value = 0.0f;
            AABB low;
            AABB high;
            uint32_t lowCount = 0;
            uint32_t highCount = 0;
            uint32_t bothCount = 0;
        };

        void SortBy(std::vector<uint16_t>& list, int axis) const
        {
            std::stable_sort(list.begin(), list.end(),
                             [&](uint16_t a, uint16_t b) { return m_sums[a][axis] < m_sums[b][axis]; });
        }

        SSplit Measure(const std::vector<uint16_t>& list, const AABB& box, int axis) const
        {
            const size_t half = list.size() / 2;
            SSplit split;
            split.value = (m_sums[list[half]][axis] + m_sums[list[half + 1]][axis]) * 0.16666667f;
            split.low = box;
            split.low.max[axis] = split.value;
            split.high = box;
            split.high.min[axis] = split.value;
            for (uint16_t triangle : list)
            {
                const bool low = BoxesOverlap(m_bounds[triangle], split.low);
                const bool high = BoxesOverlap(m_bounds[triangle], split.high);
                split.lowCount += low ? 1 : 0;
                split.highCount += high ? 1 : 0;
                split.bothCount += (low && high) ? 1 : 0;
            }
            return split;
        }

        // The node for input; for an inner node, low and high receive the
        // children's inputs with their slots set.
        std::unique_ptr<CBinTree> MakeNode(SBinTreeBuildInput& input, SBinTreeBuildInput& low, SBinTreeBuildInput& high) const
        {
            std::vector<uint16_t>& list = input.triangles;
            const uint32_t n = uint32_t(list.size());
            if (n <= 5)
                return MakeLeaf(input);

            SortBy(list, 0);
            const SSplit alongX = Measure(list, input.box, 0);
            SortBy(list, 1);
            const SSplit alongY = Measure(list, input.box, 1);

            int axis = 0;
            if (alongY.bothCount != alongX.bothCount)
                axis = alongY.bothCount < alongX.bothCount ? 1 : 0;
            else if (std::max(alongY.lowCount, alongY.highCount) != std::max(alongX.lowCount, alongX.highCount))
                axis = std::max(alongY.lowCount, alongY.highCount) < std::max(alongX.lowCount, alongX.highCount) ? 1 : 0;
            else
                axis = (input.box.max.y - input.box.min.y) > (input.box.max.x - input.box.min.x) ? 1 : 0;
            const SSplit& split = axis == 0 ? alongX : alongY;
            if (split.bothCount >= n / 2 || split.lowCount == n || split.highCount == n)
                return MakeLeaf(input);

            // The list stands sorted by the y sums here, whichever axis won.
            for (uint16_t triangle : list)
            {
                if (BoxesOverlap(m_bounds[triangle], split.low))
                    low.triangles.push_back(triangle);
                if (BoxesOverlap(m_bounds[triangle], split.high))
                    high.triangles.push_back(triangle);
            }
            low.box = split.low;
            high.box = split.high;
            auto node = std::make_unique<CBinTreeNode>(input.box, split.value, uint32_t(axis), nullptr, nullptr);
            low.slot = &node->m_left;
            high.slot = &node->m_right;
            return node;
        }

        std::unique_ptr<CBinTree> MakeLeaf(const SBinTreeBuildInput& input) const
        {
            return std::make_unique<CBinTreeLeafNode>(input.box, input.triangles.data(),
                                                      uint32_t(input.triangles.size()), m_mesh);
        }

        const CNavmesh& m_mesh;
        std::vector<AABB> m_bounds;
        std::vector<Vec3> m_sums;
    };

    std::unique_ptr<CBinTree> CNavmesh::BuildBinTree() const
    {
        return CBinTreeBuilder(*this).Build();
    }
}
