// Moved copies of a mesh and the wrapper of its bin tree.

#include "navigation/Navmesh.h"

#include "navigation/TransformableBinTree.h"

#include <cmath>

namespace PathLib
{
    void CNavmesh::CopyMeshTransformed(const CNavmesh& source, const Matrix44& matrix)
    {
        // FreeMesh below would empty the source if both were the same mesh.
        if (&source == this)
            return;
        FreeMesh();
        m_vertices.Resize(source.m_vertices.Count());
        for (uint32_t i = 0; i < m_vertices.Count(); ++i)
            m_vertices[i] = matrix.TransformPoint(source.m_vertices[i]);
        m_triangles = source.m_triangles;
        m_neighbours = source.m_neighbours;
        // The normals are copied unrotated: a copy's plane heights are exact
        // on flat decks and approximate on a sloped deck that is turned.
        m_normals = source.m_normals;
        // Bounds and tree are still those of the unmoved source, and the tree is shared, not
        // rebuilt. UpdateMeshTransformed recomputes the bounds; SetTreeTransform hands the tree
        // its matrix.
        m_bounds = source.m_bounds;
        m_binTree = source.m_binTree;
        ResetVisitData();
    }

    void CNavmesh::UpdateMeshTransformed(const CNavmesh& source, const Matrix44& matrix)
    {
        if (source.m_vertices.Count() != m_vertices.Count())
            return;
        // Starts from the source's vertices each time, so rounding does not build up over repeated
        // moves.
        for (uint32_t i = 0; i < m_vertices.Count(); ++i)
            m_vertices[i] = matrix.TransformPoint(source.m_vertices[i]);

        const Vec3 centre = (source.m_bounds.min + source.m_bounds.max) / 2.0f;
        const Vec3 half = source.m_bounds.max - centre;
        const Vec3 movedCentre = matrix.TransformPoint(centre);
        Vec3 movedHalf;
        for (int k = 0; k < 3; ++k)
        {
            // The absolute values give the upright box around the turned one. A quarter turn about
            // z changes half sizes (4, 1, 2) into (1, 4, 2).
            movedHalf[k] = half.x * std::fabs(matrix.m[0][k]) + half.y * std::fabs(matrix.m[1][k]) +
                           half.z * std::fabs(matrix.m[2][k]);
        }
        m_bounds = AABB(movedCentre - movedHalf, movedCentre + movedHalf);
    }

    CTransformableBinTree* CNavmesh::MakeTransformable()
    {
        if (!m_binTree)
            return nullptr;
        // The wrapper takes over the old tree and then takes its place. The returned pointer is
        // not owned by the caller and lives only as long as the wrapper does.
        auto wrapper = std::make_shared<CTransformableBinTree>(std::move(m_binTree), *this);
        m_binTree = wrapper;
        return wrapper.get();
    }

    void CNavmesh::SetTreeTransform(const Matrix44& matrix)
    {
        if (m_binTree)
            m_binTree->SetTransform(matrix);
    }

    void CNavmesh::DetachTree()
    {
        m_binTree.reset();
    }
}
