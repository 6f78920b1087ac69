// The entity base: registration, the base virtual operations, the position
// accessors over the transform hierarchy and parenting.
#include "world/Entity.h"

#include "app/System.h"
#include "core/Memory.h"
#include "script/ScriptSystem.h"
#include "world/EntityRenderable.h"
#include "world/World.h"

// The list positions start at -1 because 0 is a real position: IsAttached would take a zero for
// attached. AddEntity runs while only the CEntity part is constructed, so a virtual call made from
// there would reach the base versions, not those of the kind.
CEntity::CEntity(CWorld& world, uint32_t typeFlags) : m_world(world), m_typeFlags(typeFlags)
{
    for (int32_t& position : m_listPositions)
        position = -1;
    m_id = world.AddEntity(*this);
}

CEntity::~CEntity() = default;

void* CEntity::operator new(size_t size) { return MemAllocTagged(size, MEMTAG_ENTITY); }

// The virtual destructor makes a delete through an IQueuedDelete pointer end up here too, so each
// block returns to the allocator that operator new took it from.
void CEntity::operator delete(void* block) { MemFree(block); }

CEntity* CEntity::NewDummy(CWorld& world) { return new CEntity(world, TYPE_DUMMY); }

CTransformManager& CEntity::Transforms() const { return m_world.GetTransformManager(); }

uint32_t CEntity::GetBoneTransformNode(uint32_t) { return NO_NODE; }
uint32_t CEntity::GetAttachmentNode(const String&) { return NO_NODE; }
uint32_t CEntity::GetUpdatedAttachmentNode(const String&) { return NO_NODE; }
void CEntity::OnParentSet() {}
bool CEntity::IsRenderable() { return false; }

// Passes the node on unchecked, as the other position accessors do, so the entity must be
// attached.
void CEntity::GetWorldPositionRotation(Vec3& position, Quaternion& rotation)
{
    Transforms().GetWorldPositionRotation(m_transformNode, position, rotation);
}

Vec3 CEntity::GetWorldPosition() { return Transforms().GetWorldPosition(m_transformNode); }
Quaternion CEntity::GetWorldOrientation() { return Transforms().GetWorldOrientation(m_transformNode); }

void CEntity::SetLocalTransform(const Vec3& position, const Quaternion& rotation)
{
    Transforms().SetLocalTransform(m_transformNode, position, rotation);
}

void CEntity::SetLocalPosition(const Vec3& position) { Transforms().SetLocalPosition(m_transformNode, position); }
void CEntity::SetLocalRotation(const Quaternion& rotation) { Transforms().SetLocalRotation(m_transformNode, rotation); }

void CEntity::GetLocalTransform(Vec3& position, Quaternion& rotation)
{
    position = Transforms().GetLocalPosition(m_transformNode);
    rotation = Transforms().GetLocalRotation(m_transformNode);
}

Vec3 CEntity::GetPosition() { return Transforms().GetLocalPosition(m_transformNode); }
Quaternion CEntity::GetOrientation() { return Transforms().GetLocalRotation(m_transformNode); }

void CEntity::AttachToWorld(CWorld& world) { world.AttachEntity(*this); }

// Works from the leaves up: each owned child detaches its own subtree first, then this node leaves
// its parent, and the world's detach, which releases the node, comes last because the steps before
// it still need the node.
void CEntity::DetachFromWorld(CWorld& world)
{
    // Makes a repeated detach harmless, including that of a child which was already detached on
    // its own.
    if (m_transformNode == NO_NODE)
        return;
    CTransformManager& transforms = Transforms();
    // Each child's detach unlinks it, so the next link is read first.
    // Ownerless children (attachment points, the sky anchor) stay.
    for (uint32_t child = transforms.GetFirstChild(m_transformNode); child != NO_NODE;)
    {
        const uint32_t next = transforms.GetNextSibling(child);
        // The call is virtual, so a child's kind runs its own detach work before the base part.
        if (CEntity* owner = transforms.GetOwner(child))
            owner->DetachFromWorld(world);
        child = next;
    }
    transforms.SetParent(m_transformNode, NO_NODE);
    world.DetachEntity(*this);
}

// The zero and false answers here and below keep a plain entity out of the tick lists, so the
// empty tick bodies are there for kinds that override only some of them.
uint32_t CEntity::GetPreTickFlags() { return 0; }
void CEntity::PreTick() {}
void CEntity::PreTickJob() {}
void CEntity::PreTickLate() {}
bool CEntity::WantsPostPhysicsTick() { return false; }
void CEntity::PostPhysicsTick() {}
uint32_t CEntity::GetPostTickFlags() { return 0; }
void CEntity::PostTick() {}
void CEntity::PostTickJob() {}
void CEntity::UpdateView() {}
void CEntity::OnTransformChanged() {}
void CEntity::TransformPrepare(uint32_t, uint32_t) {}
void CEntity::TransformTick(uint32_t, uint32_t) {}
void CEntity::OnBecameVisible() {}
void CEntity::OnRenderItemVisible(uint16_t, uint16_t, const AABB&) {}
void CEntity::SubmitRenderItem(uint16_t, uint32_t, const AABB&) {}
void CEntity::AddRenderItem(SFrameRenderData&, uint16_t, uint32_t, const AABB&) {}
uint32_t CEntity::AddShadowRenderItem(CRenderList&, uint16_t, uint32_t, float) { return 0; }
float CEntity::GetDistanceFade(const SRenderItemRecord*, const AABB&, uint32_t) { return 1.0f; }
uint32_t CEntity::GetRenderItemCount() { return 1; }
uint16_t CEntity::GetRenderItem(uint32_t) { return 0; }
uint16_t CEntity::GetRenderItemSceneHandle(uint32_t) { return 0xFFFF; }
const SGeometryChunk* CEntity::GetRenderItemChunk(uint32_t) { return nullptr; }
const SChunkMaterial* CEntity::GetRenderItemMaterial(uint32_t) { return nullptr; }
// Leaves both output arguments untouched, so a caller may read them only after true.
bool CEntity::CastsShadows(uint16_t, CEntity*&, uint32_t&) { return false; }
void CEntity::StartDissolving(float, float) {}
int32_t CEntity::GetAgent() { return m_agent; }
void CEntity::SetAgent(int32_t agent) { m_agent = agent; }
void CEntity::SetVisible(bool) {}
void CEntity::AddToRenderList(CRenderList&, uint16_t, uint32_t, const AABB&) {}
// Goes through the virtual GetWorldPosition, so the base version needs a node, and so does the
// base bounding box built on it.
Vec3 CEntity::GetCenterOfMass() { return GetWorldPosition(); }
Vec3 CEntity::GetLocalCenterOfMass() { return Vec3(); }
float CEntity::GetMass() { return 0.0f; }

// A centre of (2, 0, 1) gives the box from (1.5, -0.5, 0.5) to (2.5, 0.5, 1.5). The centre comes
// from a virtual call, so a kind that overrides GetCenterOfMass moves this box as well.
AABB CEntity::GetBoundingBox()
{
    const Vec3 centre = GetCenterOfMass();
    const Vec3 half(0.5f, 0.5f, 0.5f);
    return AABB(centre - half, centre + half);
}

// True means only that this entity has a node: a null or unattached parent also answers true,
// after removing the present parent.
bool CEntity::SetParent(CEntity* parent)
{
    if (m_transformNode == NO_NODE)
    {
        // Scripts are the usual callers: show them where.
        PrintScriptCallStack();
        return false;
    }
    Transforms().SetParent(m_transformNode, parent != nullptr ? parent->m_transformNode : NO_NODE);
    return true;
}

uint32_t CEntity::SetParentAttachment(CEntity& parent, const String& attachment)
{
    const uint32_t node = parent.GetAttachmentNode(attachment);
    if (node == NO_NODE)
    {
        // The entity is still parented here although the answer is NO_NODE, so a caller can't take
        // that answer to mean that nothing changed. SetParent does its own check for a missing
        // node and prints the call stack.
        SetParent(&parent);
        return NO_NODE;
    }
    if (m_transformNode == NO_NODE)
    {
        PrintScriptCallStack();
        return NO_NODE;
    }
    Transforms().SetParent(m_transformNode, node);
    return m_transformNode;
}

// Unlike SetParentAttachment, this has no fallback to the parent's own node and prints nothing on
// failure; the earlier parent stays in place.
uint32_t CEntity::SetParentAttachmentForBone(CEntity& parent, uint32_t bone)
{
    const uint32_t node = parent.GetBoneTransformNode(bone);
    if (node == NO_NODE || m_transformNode == NO_NODE)
        return NO_NODE;
    Transforms().SetParent(m_transformNode, node);
    return m_transformNode;
}

CEntity* CEntity::GetParentEntity() const
{
    if (m_transformNode == NO_NODE)
        return nullptr;
    const uint32_t parent = Transforms().GetParent(m_transformNode);
    // Only the direct parent node is asked. An entity hung on an ownerless node, such as an
    // attachment point, gets null even if an entity stands further up.
    return parent != NO_NODE ? Transforms().GetOwner(parent) : nullptr;
}

bool CEntity::IsInPreTickList() const
{
    return GetListPosition(WL_PRE_TICK_MAIN) != -1 || GetListPosition(WL_PRE_TICK_JOB) != -1 ||
           GetListPosition(WL_PRE_TICK_LATE) != -1;
}

// The choice follows membership in the list, not m_renderLayer, so a changed layer takes effect
// here only once the world has updated that list. GetFrameTime uses the same test, which keeps
// time and delta on one clock.
float CEntity::GetTime() const
{
    const CFrameClock& clock = m_world.GetSystem().GetClock();
    return GetListPosition(WL_RENDER_LAYER_2) != -1 ? clock.GetRealTime() : clock.GetGameTime();
}

float CEntity::GetFrameTime() const
{
    const CFrameClock& clock = m_world.GetSystem().GetClock();
    return GetListPosition(WL_RENDER_LAYER_2) != -1 ? clock.GetRealDelta() : clock.GetGameDelta();
}

// Touches only its own bit: flags 5 become 1 when disabled and 5 again when enabled.
void CEntity::SetEnabled(bool enabled)
{
    if (enabled)
        m_flags |= FLAG_ENABLED;
    else
        m_flags &= ~FLAG_ENABLED;
}

bool CEntityRenderable::IsVisibleThisFrame() const
{
    // Layers from 1 up count as visible without asking the visibility scene.
    if (GetRenderLayer() >= 1)
        return true;
    // The scene index is the low 16 bits: 0x00020005 gives 5. NO_SCENE_HANDLE gives 0xFFFF, and an
    // entity without a scene entry counts as visible.
    const uint16_t handle = uint16_t(GetSceneHandle() & 0xFFFF);
    return handle == 0xFFFF || GetWorld().GetVisibilityScene().WasVisible(handle);
}

// The body is stored before the list updates because a kind's tick answers may depend on it. An
// unattached entity skips them, since attaching lists it by its flags. The updates are the direct
// ones, so this must not be called while the world walks a list. The previous body is only
// forgotten, not released.
void CEntityRenderable::SetPhysicsObject(IPhysicsBody* body)
{
    m_physicsObject = body;
    if (!IsAttached())
        return;
    CWorld& world = GetWorld();
    world.UpdatePreTickLists(*this);
    world.UpdatePostPhysicsTickList(*this);
    world.UpdatePostTickLists(*this);
}

IPhysicsBody* CEntityRenderable::GetStaticMeshBody(CEntity& entity)
{
    // Both bits are required: flags 12 pass, while 20 (mesh and skinned mesh) leaves only 4 after
    // the mask and answers null.
    if ((entity.GetTypeFlags() & (TYPE_MESH | TYPE_STATICMESH)) != (TYPE_MESH | TYPE_STATICMESH))
        return nullptr;
    // The flags are plain numbers given to the constructor and don't prove the class, so the cast
    // checks it.
    auto* renderable = dynamic_cast<CEntityRenderable*>(&entity);
    return renderable != nullptr ? renderable->GetPhysicsObject() : nullptr;
}
