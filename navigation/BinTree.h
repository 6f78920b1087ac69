#pragma once

// The bin tree: a binary space partition over a navmesh's triangles that
// splits the mesh's box alternately on x or y (never on z) until few
// triangles remain in a cell. Triangles that straddle a split are kept on
// both sides, so a point query follows one path to one leaf. The mesh holds
// the root, whatever its kind: an inner node, a leaf, or the wrapper of a
// moving mesh (CTransformableBinTree).
//
// A tree is built whole (CNavmesh::BuildBinTree) and never changed. An inner
// node owns its children, a leaf its triangle list. The queries allocate
// nothing but the growth of the caller's output array. One thread at a time.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>

namespace PathLib
{
    class CNavmesh;

    // Closed intervals on all three axes: boxes that touch overlap.
    bool BoxesOverlap(const AABB& a, const AABB& b);

    class CBinTree
    {
    public:
        CBinTree(const AABB& box, bool isLeaf) : m_box(box), m_isLeaf(isLeaf ? 1 : 0) {}
        virtual ~CBinTree() = default;
        CBinTree(const CBinTree&) = delete;
        CBinTree& operator=(const CBinTree&) = delete;

        // The first triangle of the leaf under the x-y point that contains
        // the point and lies at a fitting height in [zmin, zmax] (see
        // CBinTreeLeafNode::TriangleHolds); kNoTriangle when none. mesh is
        // the navmesh whose triangles the tree indexes.
        virtual uint16_t FindTriangle(const Vec2& point, float zmin, float zmax, const CNavmesh& mesh) const = 0;
        virtual bool ContainsTriangle(uint16_t index) const = 0;
        // Appends every triangle whose 3-D bounds meet the box and that lies
        // wholly inside it or has an edge crossing its x-y rectangle. A
        // triangle kept in several leaves may be appended once per leaf.
        virtual void CollectTriangles(const AABB& box, TDynArray<uint16_t>& out, const CNavmesh& mesh) const = 0;
        // Only the wrapper of a moving mesh takes a transform; the other
        // kinds ignore it.
        virtual void SetTransform(const Matrix44& matrix) {}

        const AABB& GetBox() const { return m_box; }
        bool IsLeaf() const { return m_isLeaf != 0; }

    protected:
        AABB m_box;
        uint8_t m_isLeaf;
    };

    class CBinTreeNode : public CBinTree
    {
        friend class CBinTreeBuilder;

    public:
        // axis: 0 for x, 1 for y. Takes both children (not null).
        CBinTreeNode(const AABB& box, float split, uint32_t axis, std::unique_ptr<CBinTree> left,
                     std::unique_ptr<CBinTree> right);
        // Frees the whole subtree without recursing, whatever its depth.
        ~CBinTreeNode() override;

        uint16_t FindTriangle(const Vec2& point, float zmin, float zmax, const CNavmesh& mesh) const override;
        bool ContainsTriangle(uint16_t index) const override;
        void CollectTriangles(const AABB& box, TDynArray<uint16_t>& out, const CNavmesh& mesh) const override;

        const CBinTree* GetLeft() const { return m_left.get(); }
        const CBinTree* GetRight() const { return m_right.get(); }
        float GetSplit() const { return m_split; }
        uint32_t GetAxis() const { return m_axis; }

    private:
        // Low side of the split (a point on the split goes here), high side.
        std::unique_ptr<CBinTree> m_left;
        std::unique_ptr<CBinTree> m_right;
        float m_split;
        uint32_t m_axis;
    };

    class CBinTreeLeafNode : public CBinTree
    {
    public:
        // Keeps the triangles ordered by decreasing sum of their corners'
        // z (the highest first), so stacked floors answer the highest.
        CBinTreeLeafNode(const AABB& box, const uint16_t* triangles, uint32_t count, const CNavmesh& mesh);

        uint16_t FindTriangle(const Vec2& point, float zmin, float zmax, const CNavmesh& mesh) const override;
        bool ContainsTriangle(uint16_t index) const override;
        void CollectTriangles(const AABB& box, TDynArray<uint16_t>& out, const CNavmesh& mesh) const override;

        uint32_t GetCount() const { return m_triangles.Count(); }
        const uint16_t* GetTriangles() const { return m_triangles.Data(); }

        // The leaf rule: the x-y point lies in the triangle's projection
        // (edges and corners included, either winding); the triangle is not
        // vertical or degenerate; not all three corners at or above zmax,
        // nor all at or below zmin; and either all three within [zmin, zmax]
        // or the plane height at the point within it.
        static bool TriangleHolds(const CNavmesh& mesh, uint16_t triangle, const Vec2& point, float zmin,
                                  float zmax);

    private:
        TDynArray<uint16_t> m_triangles;
    };
}
