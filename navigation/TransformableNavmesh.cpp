/*
 * Runs a movable mesh: Load fills the navigation data in the mesh's own frame, SetPlacement builds
 * the matrix, and EnableCopy makes the level a moved copy. While enabled, SetPlacement and Update
 * pass the matrix on through UpdateTransformed, whereas Recopy repeats the full CopyTransformed.
 */
#include "navigation/TransformableNavmesh.h"

#include "navigation/Navmesh.h"
#include "navigation/TransformableBinTree.h"
#include "navigation/WaypointGraph.h"

namespace PathLib
{
    CTransformableNavmesh::CTransformableNavmesh(CFileSystem* fileSystem, INavmeshWarningSink* warnings)
        : m_fileSystem(fileSystem), m_warnings(warnings)
    {
    }

    CTransformableNavmesh::~CTransformableNavmesh() { Release(); }

    CTransformableBinTree* CTransformableNavmesh::Load(const char* baseName)
    {
        if (m_enabled)
            return nullptr;
        // The object is reused by later loads, so its address holds until Release.
        if (!m_navigation)
            m_navigation = std::make_unique<CNavmesh>(m_fileSystem, m_warnings);
        // Clear gives up this data's share of the tree; a level that still
        // held one keeps it until it lets go.
        m_navigation->Clear();
        m_loaded = true;
        if (!m_navigation->LoadNavmesh(baseName))
            m_navigation->UseDefaultNavmesh();
        if (!m_navigation->ReadWaypoints(baseName))
        {
            SWaypointBuildParams params;
            params.radii.PushBack(0.75f);
            m_navigation->GenerateWaypoints(params);
        }
        // Runs after both branches, so generated graphs get their islands numbered as well as
        // those read from file.
        m_navigation->ComputeIslands();
        m_treeUsable = true;
        return m_navigation->MakeTransformable();
    }

    void CTransformableNavmesh::SetPlacement(const Vec3& position, const Quaternion& rotation, CNavmesh& level)
    {
        m_position = position;
        m_rotation = rotation;
        // The wrapper inverts the transform by transposing its rotation,
        // which holds only for a unit quaternion.
        m_rotation.Normalise();
        m_transform = QuaternionToMatrix(m_rotation);
        m_transform.SetTranslation(position);
        m_transform.m[3][3] = 1.0f;
        // While disabled only the matrix is stored; EnableCopy applies it later.
        if (m_enabled && m_navigation)
        {
            m_navigation->SetTreeTransform(m_transform);
            level.UpdateTransformed(*m_navigation, m_transform);
        }
    }

    void CTransformableNavmesh::EnableCopy(CNavmesh& level)
    {
        // Reached through Enable, whose CanEnable test ensures that m_navigation is not null.
        m_enabled = true;
        m_navigation->SetTreeTransform(m_transform);
        level.CopyTransformed(*m_navigation, m_transform);
    }

    void CTransformableNavmesh::Disable()
    {
        // A call while disabled must not touch m_treeUsable: after Load then Disable, the fresh
        // tree can still be enabled.
        if (!m_enabled)
            return;
        m_enabled = false;
        m_treeUsable = false;
    }

    void CTransformableNavmesh::Release()
    {
        m_navigation.reset();
        m_enabled = false;
        m_treeUsable = false;
    }

    void CTransformableNavmesh::Recopy(CNavmesh& level)
    {
        if (m_enabled && m_navigation)
            level.CopyTransformed(*m_navigation, m_transform);
    }

    void CTransformableNavmesh::Update(CNavmesh& level)
    {
        if (m_enabled && m_navigation)
            level.UpdateTransformed(*m_navigation, m_transform);
    }
}
