/*
 * Answers which triangle lies under a point, whether a triangle is in the tree, and which
 * triangles meet a box. Inner nodes only route a query: a point follows one side of each split,
 * while the other two queries may visit both. Leaves do the geometry, reading corners and normals
 * from the mesh passed in, since the tree itself stores nothing but triangle indices. That mesh
 * must therefore be the one the indices were made for.
 */
#include "navigation/BinTree.h"

#include "core/Geometry2D.h"
#include "navigation/Navmesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace PathLib
{
    namespace
    {
        // Brings infinities to the largest finite floats, so a box whose limits are FLT_MAX still
        // contains such a corner.
        float Clamped(float v)
        {
            return std::clamp(v, -FLT_MAX, FLT_MAX);
        }
    }

    bool BoxesOverlap(const AABB& a, const AABB& b)
    {
        // Looks for an axis on which the boxes are apart and negates the answer. On one axis, [0,
        // 1] and [1, 2] overlap because 1 > 1 is false; a comparison with NaN is false too and so
        // never separates them.
        return !(a.min.x > b.max.x || b.min.x > a.max.x || a.min.y > b.max.y || b.min.y > a.max.y ||
                 a.min.z > b.max.z || b.min.z > a.max.z);
    }

    // ---- Inner node

    CBinTreeNode::CBinTreeNode(const AABB& box, float split, uint32_t axis, std::unique_ptr<CBinTree> left,
                               std::unique_ptr<CBinTree> right)
        : CBinTree(box, false), m_left(std::move(left)), m_right(std::move(right)), m_split(split), m_axis(axis)
    {
    }

    CBinTreeNode::~CBinTreeNode()
    {
        // A degenerate mesh can make a tree as deep as it has triangles: free
        // the subtree from a list rather than by recursion.
        std::vector<std::unique_ptr<CBinTree>> pending;
        pending.push_back(std::move(m_left));
        pending.push_back(std::move(m_right));
        while (!pending.empty())
        {
            std::unique_ptr<CBinTree> node = std::move(pending.back());
            pending.pop_back();
            // Moving the children out first means this node's own destructor finds only null
            // pointers when it runs, so destruction goes no more than one level deeper. The cast
            // gives null for a leaf and for those empty pointers, which need no further work.
            if (auto* inner = dynamic_cast<CBinTreeNode*>(node.get()))
            {
                pending.push_back(std::move(inner->m_left));
                pending.push_back(std::move(inner->m_right));
            }
        }
    }

    uint16_t CBinTreeNode::FindTriangle(const Vec2& point, float zmin, float zmax, const CNavmesh& mesh) const
    {
        // Below an inner node there are only inner nodes and leaves.
        const CBinTree* node = this;
        // A loop rather than a virtual call per level, so the depth of the tree costs no stack
        // here.
        while (!node->IsLeaf())
        {
            const auto* inner = static_cast<const CBinTreeNode*>(node);
            const float coordinate = inner->m_axis == 0 ? point.x : point.y;
            node = coordinate <= inner->m_split ? inner->m_left.get() : inner->m_right.get();
        }
        return node->FindTriangle(point, zmin, zmax, mesh);
    }

    bool CBinTreeNode::ContainsTriangle(uint16_t index) const
    {
        // An index says nothing about position, so both sides may have to be searched; a miss
        // visits every leaf below.
        return m_left->ContainsTriangle(index) || m_right->ContainsTriangle(index);
    }

    void CBinTreeNode::CollectTriangles(const AABB& box, TDynArray<uint16_t>& out, const CNavmesh& mesh) const
    {
        // The child's box is tested before descending, which skips whole subtrees away from the
        // query. The caller must have tested this node's own box if it wants the same saving at
        // the top.
        if (BoxesOverlap(m_left->GetBox(), box))
            m_left->CollectTriangles(box, out, mesh);
        if (BoxesOverlap(m_right->GetBox(), box))
            m_right->CollectTriangles(box, out, mesh);
    }

    // ---- Leaf

    CBinTreeLeafNode::CBinTreeLeafNode(const AABB& box, const uint16_t* triangles, uint32_t count,
                                       const CNavmesh& mesh)
        : CBinTree(box, true)
    {
        m_triangles.Assign(triangles, count);
        const Vec3* v = mesh.GetVertices();
        const CNavmesh::CTriangleVertexes* t = mesh.GetTriangles();
        // Reads the mesh at once, so its vertices and triangles must be in place before a leaf is
        // built.
        auto zSum = [&](uint16_t i) {
            return v[t[i].index[0]].z + v[t[i].index[1]].z + v[t[i].index[2]].z;
        };
        // The order follows the average corner height, not the height at a queried point. A flat
        // triangle at z 1 and one with corners at 0, 0 and 3 both sum to 3, and the stable sort
        // keeps them in the order they were given.
        std::stable_sort(m_triangles.begin(), m_triangles.end(),
                         [&](uint16_t a, uint16_t b) { return zSum(a) > zSum(b); });
    }

    bool CBinTreeLeafNode::TriangleHolds(const CNavmesh& mesh, uint16_t triangle, const Vec2& point, float zmin,
                                         float zmax)
    {
        const Vec3* v = mesh.GetVertices();
        const CNavmesh::CTriangleVertexes& t = mesh.GetTriangles()[triangle];
        const Vec3& a = v[t.index[0]];
        const Vec3& b = v[t.index[1]];
        const Vec3& c = v[t.index[2]];
        if (!IsPointInTriangle2D(point, {a.x, a.y}, {b.x, b.y}, {c.x, c.y}))
            return false;
        // The plane height divides by n.z: a vertical or degenerate triangle
        // has no height to offer.
        const Vec3& n = mesh.GetPlaneNormals()[triangle];
        if (std::fabs(n.z) < CNavmesh::kFlatEpsilon)
            return false;
        // Touching the range from outside is not enough: with zmax 5, a flat triangle at exactly 5
        // is refused here, though the closed range test below would accept it.
        if (a.z >= zmax && b.z >= zmax && c.z >= zmax)
            return false;
        if (a.z <= zmin && b.z <= zmin && c.z <= zmin)
            return false;
        // With all corners in range, the plane height at a point inside the triangle is in range
        // too, so the division is not needed.
        if (a.z >= zmin && a.z <= zmax && b.z >= zmin && b.z <= zmax && c.z >= zmin && c.z <= zmax)
            return true;
        // Solves the plane through a with normal n for z at the point. With a at the origin, n
        // proportional to (-1, 0, 1) and point.x 2, the height is 2; the length of n cancels out.
        const float h = -((point.y - a.y) * n.y + (point.x - a.x) * n.x - n.z * a.z) / n.z;
        return zmin <= h && h <= zmax;
    }

    uint16_t CBinTreeLeafNode::FindTriangle(const Vec2& point, float zmin, float zmax, const CNavmesh& mesh) const
    {
        // The list runs from the highest sum down and the first match wins, so its order decides
        // between stacked triangles.
        for (uint16_t triangle : m_triangles)
        {
            if (TriangleHolds(mesh, triangle, point, zmin, zmax))
                return triangle;
        }
        return CNavmesh::kNoTriangle;
    }

    bool CBinTreeLeafNode::ContainsTriangle(uint16_t index) const
    {
        // The list is sorted by height, not by index, so a binary search would not work.
        return std::find(m_triangles.begin(), m_triangles.end(), index) != m_triangles.end();
    }

    void CBinTreeLeafNode::CollectTriangles(const AABB& box, TDynArray<uint16_t>& out, const CNavmesh& mesh) const
    {
        const Vec3* v = mesh.GetVertices();
        const CNavmesh::CTriangleVertexes* t = mesh.GetTriangles();
        const Vec2 rectMin(box.min.x, box.min.y);
        const Vec2 rectMax(box.max.x, box.max.y);
        for (uint16_t triangle : m_triangles)
        {
            const Vec3& a = v[t[triangle].index[0]];
            const Vec3& b = v[t[triangle].index[1]];
            const Vec3& c = v[t[triangle].index[2]];
            AABB bounds;
            for (int k = 0; k < 3; ++k)
            {
                bounds.min[k] = Clamped(std::min({a[k], b[k], c[k]}));
                bounds.max[k] = Clamped(std::max({a[k], b[k], c[k]}));
            }
            // This is where height counts for a triangle that crosses the box's border, as the
            // edge tests below look at x and y only.
            if (!BoxesOverlap(bounds, box))
                continue;
            // A triangle wholly within the rectangle may have no edge that meets its border, so
            // containment is tested apart from the edges, and first because it is cheaper.
            const bool inside = bounds.min.x >= box.min.x && bounds.max.x <= box.max.x && bounds.min.y >= box.min.y &&
                                bounds.max.y <= box.max.y && bounds.min.z >= box.min.z && bounds.max.z <= box.max.z;
            if (inside || SegmentIntersectsRect2D({a.x, a.y}, {b.x, b.y}, rectMin, rectMax) ||
                SegmentIntersectsRect2D({b.x, b.y}, {c.x, c.y}, rectMin, rectMax) ||
                SegmentIntersectsRect2D({c.x, c.y}, {a.x, a.y}, rectMin, rectMax))
                out.PushBack(triangle);
        }
    }
}
