// Detaching and re-attaching the obstacles (occluders and meta connections)
// of the navigation data around area loads, waypoint saves and changes of
// the graphs. The attach calls expect the occluders concerned to be
// detached: callers pair them with a detach.

#include "navigation/Navmesh.h"

namespace PathLib
{
    void CNavmesh::SuspendDynamicOccluders()
    {
        if (m_dynamicOccludersSuspended)
            return;
        m_dynamicOccludersSuspended = true;
        m_metaConnections.Unapply();
        m_occluders.DetachOccludersOfKind(false);
    }

    void CNavmesh::ResumeDynamicOccluders()
    {
        m_dynamicOccludersSuspended = false;
        m_occluders.AttachOccludersOfKind(false);
        m_metaConnections.Apply();
        m_occluders.EmptyShapeCache();
    }

    void CNavmesh::DetachObstacles()
    {
        m_metaConnections.Unapply();
        m_occluders.DetachAllOccluders();
    }

    void CNavmesh::AttachObstacles()
    {
        m_occluders.AttachAllOccluders();
        m_metaConnections.Apply();
    }

    void CNavmesh::DetachOccluders(bool persistent)
    {
        if (!persistent)
            m_metaConnections.Unapply();
        m_occluders.DetachOccludersOfKind(persistent);
    }

    void CNavmesh::AttachOccluders(bool persistent)
    {
        m_occluders.AttachOccludersOfKind(persistent);
        if (!persistent)
            m_metaConnections.Apply();
    }
}
