/*
 * Keeps a mesh's geometry reference and its physics body in step with the entity's life in the
 * world. m_inPhysics records whether the body is in the simulation, so attaching, detaching,
 * replacing the body and destruction add or remove it just once. The post-physics tick has two
 * independent uses: copying a dynamic body's pose and running the countdown that StartDissolving
 * arms. Sub-mesh visibility is a default with a set of names that differ from it.
 */
#include "world/AreaMeshStandIn.h"

#include "console/definitions/GameVars.h"
#include "console/definitions/RendererVars.h"
#include "core/CrtRandom.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "world/World.h"
#include "world/WorldAgent.h"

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
    // The body's pose wins over any transform the entity was given before it was attached.
    m_body->GetWorldTransform(position, rotation);
    SetLocalTransform(position, rotation);
}

void CAreaMeshStandIn::DetachFromWorld(CWorld& world)
{
    // The body is taken out of the simulation but kept, so a later AttachToWorld can add it again.
    if (m_body != nullptr && m_inPhysics)
        m_body->RemoveFromWorld(*world.GetServices().physics);
    m_inPhysics = false;
    CEntityRenderable::DetachFromWorld(world);
}

bool CAreaMeshStandIn::WantsPostPhysicsTick()
{
    return IsAttached() && ((m_body != nullptr && m_body->IsDynamic()) || m_countdown > 0.0f);
}

void CAreaMeshStandIn::PostPhysicsTick()
{
    if (m_body != nullptr && m_body->IsDynamic())
    {
        Vec3 position;
        Quaternion rotation;
        m_body->GetWorldTransform(position, rotation);
        SetLocalTransform(position, rotation);
    }
    if (m_countdown <= 0.0f)
        return;
    m_countdown -= GetFrameTime();
    if (m_countdown > 0.0f)
        return;
    // Exactly 0 rather than a negative rest: StartDissolving takes a negative value as idle, so 0
    // keeps an expired piece from being started again.
    m_countdown = 0.0f;
    GetWorld().QueueListUpdate(*this, LUR_POST_PHYSICS);
    // The controller that owns the piece removes it at its next check.
    IAgentsManager* agents = GetWorld().GetServices().agents;
    TIdSortedArray<IPhysicsSystemController*>* controllers =
        agents != nullptr ? agents->GetPhysicsSystemControllers() : nullptr;
    if (auto* item = controllers != nullptr ? controllers->Find(GetAgent()) : nullptr)
        item->value->SetEntityExpired();
}

void CAreaMeshStandIn::SetMeshVisible(bool visible, const String& name)
{
    // The wildcard sets a new default and forgets earlier exceptions.
    if (name.IsEmpty() || name == String("*"))
    {
        m_allShown = visible;
        m_shownNames.clear();
        m_hiddenNames.clear();
        return;
    }
    if (visible)
    {
        m_hiddenNames.erase(name);
        // A name is stored only when it differs from the default. After "*" is shown, hiding one
        // name puts it in m_hiddenNames, and showing it again just erases it there.
        if (!m_allShown)
            m_shownNames.insert(name);
    }
    else
    {
        m_shownNames.erase(name);
        if (m_allShown)
            m_hiddenNames.insert(name);
    }
}

bool CAreaMeshStandIn::IsMeshVisible(const String& name)
{
    return m_allShown ? m_hiddenNames.count(name) == 0 : m_shownNames.count(name) != 0;
}

float CAreaMeshStandIn::RandomFraction() const
{
    CCrtRandom* random = GetWorld().GetServices().random;
    return random != nullptr ? float(random->Next()) / float(CCrtRandom::kMax) : 0.5f;
}

void CAreaMeshStandIn::ScheduleAutoDelete(bool now)
{
    // The delay is 2 to 5 seconds, 3.5 for a fraction of 0.5, and the negative fade selects the
    // console variable. Without now, no countdown starts here.
    if (now)
        StartDissolving(2.0f + 3.0f * RandomFraction(), -1.0f);
    else
        GetWorld().AddAutoDeleteCandidate(*this);
}

void CAreaMeshStandIn::StartDissolving(float delay, float fadeTime)
{
    if (m_countdown >= 0.0f)
        return;
    const float fade = fadeTime > 0.0f ? fadeTime : r_dissolve_time.GetFloat();
    if (delay <= 0.0f)
        delay = (0.9f + 0.2f * RandomFraction()) * g_autodelete_parts_time.GetFloat();
    // Delay and fade share one counter: a delay of 3.5 and a fade of 1 expire after 4.5 seconds. A
    // detached piece keeps the value, and WantsPostPhysicsTick reports it once attached.
    m_countdown = delay + fade;
    if (IsAttached())
        GetWorld().UpdatePostPhysicsTickList(*this);
}

Vec3 CAreaMeshStandIn::GetCenterOfMass()
{
    Vec3 centre;
    if (m_body != nullptr && m_body->GetWorldCenterOfMass(centre))
        return centre;
    return CEntityRenderable::GetCenterOfMass();
}

AABB CAreaMeshStandIn::GetBoundingBox()
{
    AABB box;
    if (m_body != nullptr && m_body->GetWorldBounds(box))
        return box;
    return CEntityRenderable::GetBoundingBox();
}

bool CAreaMeshStandIn::LoadMesh(const String& path, const String&, const String& subMesh, bool active)
{
    m_path = path;
    // The named sub-mesh alone, or every one for "*" (and for no name, as
    // the area loader gives none).
    SetMeshVisible(true, String());
    if (!subMesh.IsEmpty() && subMesh != String("*"))
    {
        m_allShown = false;
        m_shownNames.insert(subMesh);
    }
    SetEnabled(active);
    // An inactive mesh succeeds without touching the geometry; LoadNow fetches it later from the
    // stored path.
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
    // The old body must leave the simulation before reset destroys it. The new one is not added
    // here; AttachToWorld does that.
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
