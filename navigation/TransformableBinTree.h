#pragma once

// The bin tree of a navmesh that moves with an object. The moving mesh
// exists twice: the source in its own frame, which the inner tree indexes,
// and a copy in world space (CNavmesh::CopyMeshTransformed) that shares this
// wrapper as its tree. World-space queries are mapped into the source's frame
// and answered there; triangle indices are the same in both meshes.
//
// The height window is shifted exactly only for placements rotated about z;
// tilted placements are not provided for.

#include "core/Matrix44.h"
#include "navigation/BinTree.h"

#include <memory>

namespace PathLib
{
    class CTransformableBinTree : public CBinTree
    {
    public:
        // Wraps inner (not null), which indexes source's triangles; the
        // world-to-local transform starts as the identity. source is not
        // owned and must outlive every query through the wrapper.
        CTransformableBinTree(std::shared_ptr<CBinTree> inner, const CNavmesh& source);

        // The point (x, y, 0) is mapped to the source's frame, giving (lx,
        // ly, lz); the window becomes [lz + zmin, lz + zmax], a bound of
        // -FLT_MAX or FLT_MAX staying unbounded. mesh is ignored: the inner
        // tree is asked with the source.
        uint16_t FindTriangle(const Vec2& point, float zmin, float zmax, const CNavmesh& mesh) const override;
        bool ContainsTriangle(uint16_t index) const override;
        // The box's centre is mapped with the translation, its half extents
        // through the absolute rotation; mesh is ignored as above.
        void CollectTriangles(const AABB& box, TDynArray<uint16_t>& out, const CNavmesh& mesh) const override;
        // matrix: the placement (rotation and translation, row vectors); the
        // wrapper keeps its inverse.
        void SetTransform(const Matrix44& matrix) override;

        const Matrix44& GetWorldToLocal() const { return m_worldToLocal; }
        const CBinTree* GetInner() const { return m_inner.get(); }

    private:
        Matrix44 m_worldToLocal;
        std::shared_ptr<CBinTree> m_inner;
        const CNavmesh& m_source;
    };
}
