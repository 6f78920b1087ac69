#include "world/AreaMeshStandIn.h"

#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "world/World.h"

CAreaMeshStandIn::CAreaMeshStandIn(CWorld& world) : CEntityRenderable(world, TYPE_MESH | TYPE_STATICMESH) {}

CAreaMeshStandIn::~CAreaMeshStandIn()
{
    // A body still in the physics world leaves it before it goes.
    if (m_body != nullptr && m_inPhysics)
        m_body->RemoveFromWorld(*GetWorld().GetServices().physics);
    UnloadMesh();
}

void CAreaMeshStandIn::AttachToWorld(CWorld& world)
{
    CEntityRenderable::AttachToWorld(world);
    if (m_body == nullptr || m_inPhysics)
        return;
    m_body->AddToWorld(*world.GetServices().physics);
    m_inPhysics = true;
    Vec3 position;
    Quaternion rotation;
    m_body->GetWorldTransform(position, rotation);
    SetLocalTransform(position, rotation);
}

void CAreaMeshStandIn::DetachFromWorld(CWorld& world)
{
    if (m_body != nullptr && m_inPhysics)
        m_body->RemoveFromWorld(*world.GetServices().physics);
    m_inPhysics = false;
    CEntityRenderable::DetachFromWorld(world);
}

bool CAreaMeshStandIn::WantsPostPhysicsTick() { return m_body != nullptr && m_body->IsDynamic(); }

void CAreaMeshStandIn::PostPhysicsTick()
{
    Vec3 position;
    Quaternion rotation;
    m_body->GetWorldTransform(position, rotation);
    SetLocalTransform(position, rotation);
}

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
    if (m_body != nullptr && m_inPhysics)
        m_body->RemoveFromWorld(*GetWorld().GetServices().physics);
    m_inPhysics = false;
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
