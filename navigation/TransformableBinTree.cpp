/*
 * Answers triangle queries for a moved mesh by carrying each one into the source mesh's frame and
 * passing it to the inner tree together with the source. SetTransform has to follow a placement
 * change, since the queries read the inverse stored there.
 */
#include "navigation/TransformableBinTree.h"

#include "navigation/Navmesh.h"

#include <cfloat>
#include <cmath>

namespace PathLib
{
    CTransformableBinTree::CTransformableBinTree(std::shared_ptr<CBinTree> inner, const CNavmesh& source)
        : CBinTree(inner->GetBox(), false), m_inner(std::move(inner)), m_source(source)
    {
    }

    uint16_t CTransformableBinTree::FindTriangle(const Vec2& point, float zmin, float zmax, const CNavmesh&) const
    {
        const Vec3 local = m_worldToLocal.TransformPoint({point.x, point.y, 0.0f});
        // With local.z = -10 a window of [8, 12] becomes [-2, 2].
        const float bottom = zmin == -FLT_MAX ? zmin : local.z + zmin;
        const float top = zmax == FLT_MAX ? zmax : local.z + zmax;
        return m_inner->FindTriangle({local.x, local.y}, bottom, top, m_source);
    }

    bool CTransformableBinTree::ContainsTriangle(uint16_t index) const
    {
        return m_inner->ContainsTriangle(index);
    }

    void CTransformableBinTree::CollectTriangles(const AABB& box, TDynArray<uint16_t>& out, const CNavmesh&) const
    {
        const Vec3 centre = m_worldToLocal.TransformPoint(box.GetCenter());
        const Vec3 half = box.max - box.GetCenter();
        Vec3 extent;
        // Local axis k gathers column k of the matrix; the absolute values give a box that
        // encloses the turned one. At 45 degrees about z, half extents (1, 1, h) become about
        // (1.41, 1.41, h).
        for (int k = 0; k < 3; ++k)
        {
            extent[k] = std::fabs(m_worldToLocal.m[0][k]) * half.x + std::fabs(m_worldToLocal.m[1][k]) * half.y +
                        std::fabs(m_worldToLocal.m[2][k]) * half.z;
        }
        m_inner->CollectTriangles(AABB(centre - extent, centre + extent), out, m_source);
    }

    void CTransformableBinTree::SetTransform(const Matrix44& matrix)
    {
        m_worldToLocal = MatrixRigidInverse(matrix);
    }
}
