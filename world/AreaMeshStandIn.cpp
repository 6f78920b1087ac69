#include "world/AreaMeshStandIn.h"

#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "world/World.h"

CAreaMeshStandIn::CAreaMeshStandIn(CWorld& world) : CEntityRenderable(world, TYPE_MESH | TYPE_STATICMESH) {}

CAreaMeshStandIn::~CAreaMeshStandIn() { UnloadMesh(); }

bool CAreaMeshStandIn::LoadMesh(const String& path, const String&, const String&, bool active)
{
    m_path = path;
    SetEnabled(active);
    return !active || Load();
}

bool CAreaMeshStandIn::LoadNow()
{
    if (m_geometry != nullptr)
        return false;
    SetEnabled(true);
    return Load();
}

void CAreaMeshStandIn::UnloadMesh()
{
    if (m_geometry != nullptr)
        m_geometry->Release();
    m_geometry = nullptr;
    SetEnabled(false);
}

void CAreaMeshStandIn::SetPhysicsObject(IPhysicsBody* body)
{
    m_body.reset(body);
    CEntityRenderable::SetPhysicsObject(body);
}

bool CAreaMeshStandIn::Load()
{
    CResourceManager<CGeometryRes>* manager = GetWorld().GetServices().geometry;
    m_geometry = manager != nullptr ? manager->Get(CPath(m_path)) : nullptr;
    // A damaged or missing mesh gives a resource without metadata (or none).
    if (m_geometry != nullptr && !m_geometry->IsMetadataLoaded())
        UnloadMesh();
    return m_geometry != nullptr;
}
