// The static mesh's physics body kept in step with its node, the automatic
// deletion and the dissolve.
#include "entities/EntityStaticMesh.h"

#include "console/definitions/GameVars.h"
#include "console/definitions/RendererVars.h"
#include "core/CrtRandom.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldAgent.h"
#include "world/WorldPhysics.h"

namespace
{
// Bit set that names which half of a node's transform a body takes over; kBoth is the two bits
// joined.
constexpr uint32_t kPosition = 1;
constexpr uint32_t kRotation = 2;
constexpr uint32_t kBoth = 3;
// 256/255 and 1/255: the dissolve threshold runs from -1/255 to 1.
constexpr float kThresholdScale = 1.0039216f;
constexpr float kThresholdBias = 0.0039216f;

bool IsStaticMesh(const CEntity& entity)
{
    // Both bits are needed: comparing the masked value with the whole pair rejects an entity that
    // carries just one of them.
    return (entity.GetTypeFlags() & (TYPE_STATICMESH | TYPE_MESH)) == (TYPE_STATICMESH | TYPE_MESH);
}

bool SameRotation(const Quaternion& a, const Quaternion& b)
{
    // A quaternion and its negation describe the same rotation, so all four signs flipped still
    // counts as unchanged. The comparison is exact, with no tolerance.
    return (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) ||
           (a.x == -b.x && a.y == -b.y && a.z == -b.z && a.w == -b.w);
}
} // namespace

bool CEntityStaticMesh::SetPhysicsBody(IPhysicsBody* body)
{
    // The old body leaves the physics world while m_body still holds it, because after the reset
    // this mesh can no longer reach it.
    if (m_body != nullptr && m_bodyInWorld)
        m_body->RemoveFromWorld(*GetWorld().GetServices().physics);
    m_bodyInWorld = false;
    m_body.reset(body);
    // A mesh that is not attached keeps the body without adding it. m_bodyInWorld then stays
    // false, so a later replacement does not try to remove a body that was not added here.
    if (m_body != nullptr && IsAttached())
    {
        m_body->AddToWorld(*GetWorld().GetServices().physics);
        m_bodyInWorld = true;
    }
    // The world's base keeps the pointer for its own queries; it re-reads
    // the tick lists.
    CEntityRenderable::SetPhysicsObject(body);
    return true;
}

// SetWorldTransform takes position and rotation together, so the half that is not named in what is
// read from the body and written back unchanged.
void CEntityStaticMesh::BodyTakesNode(IPhysicsBody& body, uint32_t node, uint32_t what)
{
    CTransformManager& transforms = Transforms();
    // The local values may have changed just before this call; without the update the body could
    // be given the node's previous place.
    transforms.UpdateIfDirty(node);
    Vec3 position;
    Quaternion rotation;
    transforms.GetWorldPositionRotation(node, position, rotation);
    Vec3 bodyPosition;
    Quaternion bodyRotation;
    body.GetWorldTransform(bodyPosition, bodyRotation);
    body.SetWorldTransform(what & kPosition ? position : bodyPosition, what & kRotation ? rotation : bodyRotation);
}

// Walks down the subtree depth first. A child that is not a static mesh ends its branch, so static
// meshes below it are not reached from here.
void CEntityStaticMesh::ChildrenFollow(uint32_t node, uint32_t what)
{
    CTransformManager& transforms = Transforms();
    for (uint32_t child = transforms.GetFirstChild(node); child != NO_NODE; child = transforms.GetNextSibling(child))
    {
        CEntity* owner = transforms.GetOwner(child);
        if (owner == nullptr || !IsStaticMesh(*owner))
            continue;
        auto* mesh = dynamic_cast<CEntityStaticMesh*>(owner);
        if (mesh == nullptr)
            continue;
        // A child without a body is still descended into, since meshes below it may have one.
        if (mesh->m_body != nullptr)
            BodyTakesNode(*mesh->m_body, child, what);
        mesh->ChildrenFollow(child, what);
    }
}

void CEntityStaticMesh::SyncBody(uint32_t what)
{
    if (m_body == nullptr || GetTransformNode() == NO_NODE)
        return;
    BodyTakesNode(*m_body, GetTransformNode(), what);
    ChildrenFollow(GetTransformNode(), what);
}

void CEntityStaticMesh::SetLocalPosition(const Vec3& position)
{
    if (GetTransformNode() == NO_NODE || position == Transforms().GetLocalPosition(GetTransformNode()))
        return;
    // The node changes first, because SyncBody reads the new place back from it.
    CEntity::SetLocalPosition(position);
    SyncBody(kPosition);
}

void CEntityStaticMesh::SetLocalRotation(const Quaternion& rotation)
{
    if (GetTransformNode() == NO_NODE || SameRotation(rotation, Transforms().GetLocalRotation(GetTransformNode())))
        return;
    CEntity::SetLocalRotation(rotation);
    SyncBody(kRotation);
}

// Splits the call by what really differs. With the rotation unchanged only the position is passed
// on and the body keeps its own rotation, and the other way round; with neither changed, node and
// body are left alone.
void CEntityStaticMesh::SetLocalTransform(const Vec3& position, const Quaternion& rotation)
{
    if (GetTransformNode() == NO_NODE)
        return;
    const bool moved = !(position == Transforms().GetLocalPosition(GetTransformNode()));
    const bool turned = !SameRotation(rotation, Transforms().GetLocalRotation(GetTransformNode()));
    if (moved && turned)
    {
        CEntity::SetLocalTransform(position, rotation);
        SyncBody(kBoth);
    }
    else if (moved)
        SetLocalPosition(position);
    else if (turned)
        SetLocalRotation(rotation);
}

// A new parent can change the node's world place while its local values stay equal, so both halves
// are pushed without comparing.
void CEntityStaticMesh::OnParentSet() { SyncBody(kBoth); }

// The lookup key is m_agentCopy, the id SetAgent stored last. A missing agents manager, controller
// list or entry gives null, which callers must expect.
IPhysicsSystemController* CEntityStaticMesh::BodyController() const
{
    IAgentsManager* agents = GetWorld().GetServices().agents;
    TIdSortedArray<IPhysicsSystemController*>* controllers =
        agents != nullptr ? agents->GetPhysicsSystemControllers() : nullptr;
    if (controllers == nullptr)
        return nullptr;
    auto* entry = controllers->Find(m_agentCopy);
    return entry != nullptr ? entry->value : nullptr;
}

void CEntityStaticMesh::OnTransformChanged()
{
    // A mesh without a parent is not queued: its setters already write the body through SyncBody.
    // A child's world place also changes when an ancestor moves, which its own setters do not see.
    if (m_body == nullptr || GetTransformNode() == NO_NODE || Transforms().GetParent(GetTransformNode()) == NO_NODE)
        return;
    // The skeleton carries such a body; driving it to the node as well
    // would fight the animation.
    if (m_body->IsDynamic())
        if (IPhysicsSystemController* controller = BodyController();
            controller != nullptr && controller->AnimatesEntity(*this))
            return;
    // One pending request is enough, since PreTickLate reads the transform when it runs and so
    // sees the latest of several changes.
    if (m_wantsLateSync)
        return;
    m_wantsLateSync = true;
    GetWorld().QueueListUpdate(*this, LUR_PRE_TICK);
}

// Asks for the late tick only while a sync is pending. The flag must therefore be set or cleared
// before QueueListUpdate is called, as OnTransformChanged and PreTickLate both do.
uint32_t CEntityStaticMesh::GetPreTickFlags() { return IsAttached() && m_wantsLateSync ? uint32_t(TICK_LATE) : 0u; }

void CEntityStaticMesh::PreTickLate()
{
    m_wantsLateSync = false;
    GetWorld().QueueListUpdate(*this, LUR_PRE_TICK);
    if (m_body == nullptr || GetTransformNode() == NO_NODE)
        return;
    CTransformManager& transforms = Transforms();
    transforms.UpdateIfDirty(GetTransformNode());
    Vec3 position;
    Quaternion rotation;
    transforms.GetWorldPositionRotation(GetTransformNode(), position, rotation);
    // A fixed body, or one outside the physics world, is placed at the node outright and synced
    // here; MoveTo is kept for bodies the simulation can carry.
    if (m_body->IsFixedBody() || !m_body->IsInPhysicsWorld())
    {
        m_body->SetWorldTransform(position, rotation);
        GetWorld().SyncPhysicsEntity(*this);
        return;
    }
    // A moving body is driven toward the node over the next step; a frame
    // that does not advance the simulation leaves it. A body the move left
    // still is not in an active island, so the step would not sync it.
    if (GetWorld().GetServices().physics->GetSimulatedTime() > 0.0f)
    {
        m_body->MoveTo(position, rotation);
        if (m_body->IsAtRest())
            GetWorld().SyncPhysicsEntity(*this);
    }
}

// A running countdown needs the tick even with no body or a sleeping one. Otherwise it serves only
// an active dynamic body, whose motion has to reach the node.
bool CEntityStaticMesh::WantsPostPhysicsTick()
{
    if (!IsAttached())
        return false;
    if (m_dissolveFlags & AUTO_DELETING)
        return true;
    return m_body != nullptr && m_body->IsDynamic() && m_body->IsActiveBody();
}

void CEntityStaticMesh::PostPhysicsTick()
{
    // World values are written as local ones below, which is right only for a node without a
    // parent.
    if (m_body != nullptr && m_body->IsDynamic() && GetTransformNode() != NO_NODE &&
        Transforms().GetParent(GetTransformNode()) == NO_NODE && IsBodyFree())
    {
        Vec3 position;
        Quaternion rotation;
        m_body->GetWorldTransform(position, rotation);
        // The base setter bypasses this class's own, which would write the pose just read straight
        // back into the body.
        CEntity::SetLocalTransform(position, rotation);
    }
    if (m_dissolveFlags & AUTO_DELETING)
        Countdown();
}

// A pinned body counts as free while no controller is animating. m_body is used without a test, so
// the caller must have checked it, as PostPhysicsTick does.
bool CEntityStaticMesh::IsBodyFree() const
{
    if (!m_body->IsPinnedBody())
        return true;
    IPhysicsSystemController* controller = BodyController();
    return controller == nullptr || !controller->IsAnimating();
}

// Without a body, or when the body cannot give a centre, the entity's world position stands in.
Vec3 CEntityStaticMesh::GetCenterOfMass()
{
    Vec3 centre;
    if (m_body == nullptr || !m_body->GetWorldCenterOfMass(centre))
        return GetWorldPosition();
    return centre;
}

Vec3 CEntityStaticMesh::GetLocalCenterOfMass()
{
    Vec3 centre(0.0f, 0.0f, 0.0f);
    if (m_body != nullptr)
        m_body->GetBodyLocalCenterOfMass(centre);
    return centre;
}

float CEntityStaticMesh::GetMass() { return m_body != nullptr ? m_body->GetMass() : 0.0f; }

void CEntityStaticMesh::SetAgent(int32_t agent)
{
    CEntity::SetAgent(agent);
    // The body's contact reports are keyed by the id it had.
    if (m_body != nullptr)
        m_body->FollowOwnerId(m_agentCopy, agent);
    m_agentCopy = agent;
}

// ---- Automatic deletion and dissolve

void CEntityStaticMesh::StartDissolving(float delay, float fadeTime)
{
    // A later call neither restarts nor shortens a countdown that is already running.
    if (m_dissolveFlags & AUTO_DELETING)
        return;
    m_dissolveFlags |= AUTO_DELETING;
    m_fadeTime = fadeTime > 0.0f ? fadeTime : r_dissolve_time.GetFloat();
    // Written as a negated test so that a delay that is not a number also takes the default, along
    // with zero and negative ones.
    if (!(delay > 0.0f))
    {
        CCrtRandom* random = GetWorld().GetServices().random;
        const float r = random != nullptr ? float(random->Next()) / 32767.0f : 0.5f;
        // Spreads the default by a tenth either way: r = 0 gives 0.9 times the variable, 0.5 the
        // variable itself and 1 gives 1.1 times, so parts started together fade at different
        // moments.
        delay = (0.9f + 0.2f * r) * g_autodelete_parts_time.GetFloat();
    }
    // The time left covers the wait and the fade. A delay of 3 and a fade of 2 start at 5, and the
    // fade begins when 2 remain.
    m_remainingTime = delay + m_fadeTime;
    GetWorld().QueueListUpdate(*this, LUR_POST_PHYSICS);
}

void CEntityStaticMesh::ScheduleAutoDelete(bool now)
{
    if (!now)
    {
        GetWorld().AddAutoDeleteCandidate(*this);
        return;
    }
    CCrtRandom* random = GetWorld().GetServices().random;
    const float r = random != nullptr ? float(random->Next()) / 32767.0f : 0.5f;
    // The delay falls between 2 and 5; the negative fade time makes StartDissolving take
    // r_dissolve_time.
    StartDissolving(2.0f + 3.0f * r, -1.0f);
}

// Stays true when the time left reaches 0, so a finished fade still keeps ManualDissolve out.
bool CEntityStaticMesh::FadeHasBegun() const
{
    return (m_dissolveFlags & AUTO_DELETING) && m_fadeTime > 0.0f && m_fadeTime >= m_remainingTime;
}

// At t = 0 the mesh is whole and at 1 it is gone. The alpha factor falls as the threshold rises: t
// = 0.5 gives 0.5 and about 0.498.
void CEntityStaticMesh::SetDissolveAmount(float t)
{
    SetMaterialParamAll(MeshParam::kAlphaMultiplier, Vec4(1.0f - t, t * kThresholdScale - kThresholdBias, 1.0f, 1.0f),
                        false);
}

void CEntityStaticMesh::Countdown()
{
    if (m_remainingTime > 0.0f)
    {
        m_remainingTime -= GetFrameTime();
        // Entered once, on the tick that uses up the time. Clamping to 0 makes the amount below
        // exactly 1, and later ticks skip the outer block, so the controller is told a single
        // time.
        if (!(m_remainingTime > 0.0f))
        {
            m_remainingTime = 0.0f;
            if (IPhysicsSystemController* controller = BodyController())
                controller->SetEntityExpired();
        }
    }
    if (FadeHasBegun())
    {
        if (!(m_dissolveFlags & DISSOLVING))
            DissolveOn();
        // With a fade time of 2 and 0.5 left, the amount is 0.75.
        SetDissolveAmount((m_fadeTime - m_remainingTime) / m_fadeTime);
    }
}

void CEntityStaticMesh::ManualDissolve(float amount)
{
    // The automatic dissolve wins once its fade began.
    if (FadeHasBegun())
        return;
    // An amount of 0 or less ends a manual dissolve instead of drawing one.
    if (amount > 0.0f)
    {
        if (!(m_dissolveFlags & DISSOLVING))
            DissolveOn();
        SetDissolveAmount(amount);
        return;
    }
    SetMaterialParamAll(MeshParam::kAlphaMultiplier, Vec4(1.0f, 1.0f, 1.0f, 1.0f), false);
    if (m_dissolveFlags & DISSOLVING)
        DissolveOff();
}

// The geometry's shared material records are left alone: the drawing picks
// the dissolve technique per draw while a part fades.
void CEntityStaticMesh::DissolveOn()
{
    // Both callers test this flag first, so the shader variant is switched once per dissolve and
    // not on each tick. SubmitChunk picks the variant up when it draws at full distance fade.
    m_dissolveFlags |= DISSOLVING;
    SetShaderVariant(1);
}

void CEntityStaticMesh::DissolveOff()
{
    m_dissolveFlags &= uint8_t(~DISSOLVING);
    SetShaderVariant(0);
    SetMaterialParamAll(MeshParam::kAlphaMultiplier, Vec4(1.0f, 0.0f, 1.0f, 1.0f), false);
}

void CEntityStaticMesh::ApplyImpulse(const Vec3& impulse, const Vec3& point)
{
    if (m_body != nullptr)
        m_body->ApplyImpulseAt(impulse, point);
}

bool CEntityStaticMesh::QueryDecalGeometry(int32_t chunk, const Vec3& centre, const Vec3 axes[3], const Vec3& sizes,
                                           TDynArray<Vec3>& out) const
{
    // The triangles are asked of the body, not of the drawn geometry, so a mesh without a body
    // answers false and leaves out as it was.
    return m_body != nullptr && m_body->CollectDecalTriangles(chunk, centre, axes, sizes, out);
}
