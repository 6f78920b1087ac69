// The skinned mesh's ragdoll part: drive modes, the parts split off it
// (entities of their own sharing the ragdoll), the ragdolls merged onto it
// and the state table a save keeps.
#include "entities/EntitySkinnedMesh.h"

#include "entities/EntityContext.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsConversions.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/Pose.h"
#include "platform/anim/RagdollInstance.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "script/ScriptCall.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "world/AgentEvents.h"
#include "world/DecalManager.h"
#include "world/AnimatedSkeleton.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldAnimation.h"
#include "world/WorldServices.h"

#include <cmath>
#include <cstring>

namespace
{
// The highest part index a save may name (255 is "none").
constexpr int64_t kLastPartIndex = 254;
// Three floats of translation, then four of rotation with w last. AppendTransform and
// ReadTransform must agree on this order, and ReadRagdollState checks array sizes against it.
constexpr int64_t kTransformFloats = 7;
// The agent event an entity hung on a detached part receives.
constexpr int32_t kPartDetachedEvent = 30;

// The owner entity of a ragdoll's part; null.
CEntitySkinnedMesh* PartOwner(const CRagdoll& ragdoll, uint32_t part)
{
    // Each step may fail: the slot can be empty, the instance can have no entity, and the cast
    // gives null when the entity is of another class. Callers therefore test the result.
    const CRagdollInstance* instance = ragdoll.FindInstance(part);
    IWorldSkinnedMesh* owner = instance != nullptr ? instance->GetEntity() : nullptr;
    return owner != nullptr ? dynamic_cast<CEntitySkinnedMesh*>(&owner->GetEntity()) : nullptr;
}

// Scale and the translation's fourth component are not stored, so a transform comes back from a
// save without them.
void AppendTransform(CScriptObject& array, const anim::QsTransform& t)
{
    const float values[kTransformFloats] = {t.translation.x, t.translation.y, t.translation.z, t.rotation.x,
                                            t.rotation.y,    t.rotation.z,    t.rotation.w};
    for (float value : values)
        array.ArrayAppend(CScriptObject(value));
}

// Seven floats from index first of the array (scale 1).
anim::QsTransform ReadTransform(const CScriptObject& array, int64_t first)
{
    // For the bone transforms first is the bone's number times seven: bone 3 starts at 21 and ends
    // with its rotation w at 27.
    float v[kTransformFloats];
    for (int64_t i = 0; i < kTransformFloats; ++i)
        v[i] = array.GetFloat(CScriptKey(first + i));
    anim::QsTransform t;
    t.translation = {v[0], v[1], v[2], 0.0f};
    t.rotation = {v[3], v[4], v[5], v[6]};
    return t;
}
} // namespace

// ---- Drive modes

void CEntitySkinnedMesh::SetDriveModeFromFlags()
{
    // Pinned wins over the other flags, then disabled; only an enabled, unpinned part looks at the
    // motor flag. Enabled with the motor gives RDM_POWERED, enabled without it RDM_DYNAMIC, and
    // enabled but pinned stays RDM_KEYFRAMED.
    if (CRagdollInstance* part = Instance())
    {
        if (m_ragdollPinned || !m_ragdollEnabled)
            part->SetDriveMode(RDM_KEYFRAMED);
        else
            part->SetDriveMode(m_ragdollMotor ? RDM_POWERED : RDM_DYNAMIC);
    }
}

// Switches this part from animation to physics. Calling it on an enabled ragdoll does nothing, so
// the blend values and a pinned bone are left as they are in that case.
void CEntitySkinnedMesh::EnableRagdoll()
{
    if (m_ragdoll == nullptr || m_ragdollEnabled)
        return;
    m_ragdollEnabled = true;
    m_blendWeight = 1.0f;
    m_blendOutTime = 0.0f;
    CRagdollInstance* part = Instance();
    // Enabling releases a single pinned bone. Code that wants the bone held has to pin it after
    // this call, as ReadRagdollState does.
    if (part != nullptr && part->GetPinnedBone() >= 0)
        part->PinBone(part->GetPinnedBone(), false);
    // A pinned part only records that it is enabled. Its drive mode and its merged ragdolls wait
    // until PinRagdoll(false), which finds m_ragdollEnabled set and chooses the mode then.
    if (!m_ragdollPinned)
    {
        SetDriveModeFromFlags();
        SetEnabledMergedRagdolls(true);
    }
    UpdateTickLists();
}

void CEntitySkinnedMesh::DisableRagdoll()
{
    if (m_ragdoll == nullptr || !m_ragdollEnabled)
        return;
    m_ragdollEnabled = false;
    m_blendWeight = 0.0f;
    m_blendOutTime = 0.0f;
    // The mode is set directly, since a disabled part is keyframed whatever the pin and motor
    // flags say. Both flags keep their values for the next EnableRagdoll.
    if (CRagdollInstance* part = Instance())
        part->SetDriveMode(RDM_KEYFRAMED);
    SetEnabledMergedRagdolls(false);
    UpdateTickLists();
}

void CEntitySkinnedMesh::EnableRagdollMotor()
{
    if (m_ragdoll == nullptr || m_ragdollMotor)
        return;
    m_ragdollMotor = true;
    // For a disabled or pinned part the motor flag is only remembered, because the drive mode
    // would be keyframed either way. It takes effect the next time SetDriveModeFromFlags picks a
    // mode for a free part.
    if (m_ragdollEnabled && !m_ragdollPinned)
        SetDriveModeFromFlags();
    UpdateTickLists();
}

void CEntitySkinnedMesh::DisableRagdollMotor()
{
    if (m_ragdoll == nullptr || !m_ragdollMotor)
        return;
    m_ragdollMotor = false;
    if (m_ragdollEnabled && !m_ragdollPinned)
        SetDriveModeFromFlags();
    UpdateTickLists();
}

void CEntitySkinnedMesh::PinRagdoll(bool pinned)
{
    // Returning on an unchanged value also ends the walk through merged ragdolls below, so one
    // that already has the wanted state is not entered again.
    if (m_ragdollPinned == pinned)
        return;
    if (m_ragdoll == nullptr)
    {
        // A mesh without ragdoll has nothing to pin.
        PrintScriptCallStack();
        return;
    }
    m_ragdollPinned = pinned;
    // Unpinning a disabled part needs no new mode or blend weight: it was keyframed while pinned
    // and stays so. Unpinning an enabled one gives full physics weight at once, with no blend
    // time.
    if (pinned || m_ragdollEnabled)
    {
        m_blendWeight = pinned ? 0.0f : 1.0f;
        m_blendOutTime = 0.0f;
        SetDriveModeFromFlags();
    }
    // A merged ragdoll hangs on one bone of this one, and after a split that bone may belong to
    // another part. The test on the parent bone makes each part pass the call only to ragdolls
    // hanging on its own bones. Part 0 of the child is the one addressed.
    for (CRagdoll* child : m_ragdoll->GetChildren())
        if (m_ragdoll->FindInstanceOfBone(child->GetParentBone()) == m_partIndex)
            if (CEntitySkinnedMesh* owner = PartOwner(*child, 0))
                owner->PinRagdoll(pinned);
    UpdateTickLists();
}

void CEntitySkinnedMesh::PinRagdollBone(int32_t bone)
{
    CRagdollInstance* part = Instance();
    if (part == nullptr)
    {
        PrintScriptCallStack();
        return;
    }
    part->PinBone(bone, true);
}

// Passes the state on to the ragdolls hanging on this part. EnableRagdoll and DisableRagdoll call
// back into this method for the child's own merged ragdolls, so the change runs down the whole
// tree.
void CEntitySkinnedMesh::SetEnabledMergedRagdolls(bool enabled)
{
    if (m_ragdoll == nullptr)
        return;
    for (CRagdoll* child : m_ragdoll->GetChildren())
        if (m_ragdoll->FindInstanceOfBone(child->GetParentBone()) == m_partIndex)
            if (CEntitySkinnedMesh* owner = PartOwner(*child, 0))
            {
                if (enabled)
                    owner->EnableRagdoll();
                else
                    owner->DisableRagdoll();
            }
}

bool CEntitySkinnedMesh::HasPenetrationControl() const
{
    const CRagdollInstance* part = Instance();
    return part != nullptr && part->GetPenetrationControl() != nullptr;
}

// Clears the pointer here and in every part split off, directly or further down, without deleting
// anything. The parts share one CRagdoll, so none of them may keep the pointer once it is deleted.
void CEntitySkinnedMesh::ForgetRagdoll()
{
    m_ragdoll = nullptr;
    m_ragdollEnabled = false;
    m_blendWeight = 0.0f;
    for (SDisjoinedPart& part : m_parts)
        part.entity->ForgetRagdoll();
}

void CEntitySkinnedMesh::DropRagdoll()
{
    CRagdoll* ragdoll = m_ragdoll;
    if (ragdoll == nullptr)
        return;
    // Must come before the delete, so that no part is left with a dangling pointer. It clears
    // m_ragdoll too, which is why the pointer was copied to a local first.
    ForgetRagdoll();
    delete ragdoll;
}

void CEntitySkinnedMesh::RagdollImpulse(const Vec3& impulse)
{
    if (CRagdollInstance* part = Instance())
        part->ApplyImpulse(impulse);
}

void CEntitySkinnedMesh::RagdollImpulseToBone(int32_t bone, const Vec3& impulse, float spread)
{
    CRagdollInstance* part = Instance();
    // The bone number counts over the whole ragdoll, so it may lie in another part. Such an
    // impulse is dropped here; GetPartForBone finds the entity that would accept it.
    if (part != nullptr && m_ragdoll->FindInstanceOfBone(bone) == m_partIndex)
        part->ApplyImpulseToBone(bone, impulse, spread);
}

void CEntitySkinnedMesh::OverrideRagdollCollisionGroup(uint32_t layerMask, int32_t mode, int32_t bone, bool withParts)
{
    if (CRagdollInstance* part = Instance())
    {
        // Turns the mode into a range of drive modes: ALL_MODES covers 0 to 2, CURRENT_MODE the
        // one the part is in, and another value just itself. A mode above 2 changes nothing on
        // this part, since the loop stops at 2.
        const uint8_t first = mode == ALL_MODES ? 0 : mode == CURRENT_MODE ? uint8_t(part->GetDriveMode()) : uint8_t(mode);
        const uint8_t last = mode == ALL_MODES ? 2 : first;
        for (uint8_t m = first; m <= last && m <= 2; ++m)
        {
            // A negative bone means the whole part; otherwise only that bone's layer is
            // overridden.
            if (bone < 0)
                part->OverrideCollisionLayer(layerMask, m);
            else
                part->OverrideBoneCollisionLayer(layerMask, m, bone);
        }
    }
    if (!withParts)
        return;
    for (SDisjoinedPart& part : m_parts)
        part.entity->OverrideRagdollCollisionGroup(layerMask, mode, bone);
}

bool CEntitySkinnedMesh::MergeRagdolls(CEntitySkinnedMesh& other, const String& boneName, int32_t type)
{
    // The other ragdoll is teleported only once the merge has succeeded, so a refused merge leaves
    // it where it was.
    if (m_ragdoll == nullptr || other.m_ragdoll == nullptr ||
        !m_ragdoll->Merge(*other.m_ragdoll, boneName, ERagdollMergeType(type)))
        return false;
    other.TeleportRagdollPart();
    return true;
}

void CEntitySkinnedMesh::CreateRagdollChain(const String& startBone, const String& endBone)
{
    if (m_ragdoll != nullptr)
        m_ragdoll->CreateChain(startBone, endBone);
}

void CEntitySkinnedMesh::EnableRagdollPenetrationControl()
{
    // The tick lists are rebuilt only when the instance reports success, here and when the control
    // is disabled.
    if (CRagdollInstance* part = Instance(); part != nullptr && part->EnablePenetrationControl())
        UpdateTickLists();
}

void CEntitySkinnedMesh::DisableRagdollPenetrationControl()
{
    if (CRagdollInstance* part = Instance(); part != nullptr && part->DisablePenetrationControl())
        UpdateTickLists();
}

bool CEntitySkinnedMesh::IsRagdollPenetrating()
{
    CRagdollInstance* part = Instance();
    return part != nullptr && part->IsPenetrating();
}

void CEntitySkinnedMesh::SetSlowMotion(float intensity, float weight)
{
    if (CRagdollInstance* part = Instance())
        part->SetSlowMotion(intensity, weight);
}

void CEntitySkinnedMesh::SetRagdollMassMultiplier(float multiplier)
{
    CRagdollInstance* part = Instance();
    // An equal multiplier ends the call before the merged ragdolls are visited, so they are
    // reached only when this part's value changes.
    if (part == nullptr || part->GetMassMultiplier() == multiplier)
        return;
    part->SetMassMultiplier(multiplier);
    for (CRagdoll* child : m_ragdoll->GetChildren())
        if (m_ragdoll->FindInstanceOfBone(child->GetParentBone()) == m_partIndex)
            if (CEntitySkinnedMesh* owner = PartOwner(*child, 0))
                owner->SetRagdollMassMultiplier(multiplier);
}

uint32_t CEntitySkinnedMesh::GetNumBones() const { return m_ragdoll != nullptr ? m_ragdoll->GetNumBones() : 0; }

String CEntitySkinnedMesh::GetRagdollResourceName() const
{
    return m_ragdoll != nullptr ? m_ragdoll->GetHavokRes().GetPathText() : String();
}

String CEntitySkinnedMesh::GetBoneNameById(int32_t bone) const
{
    return m_ragdoll != nullptr ? m_ragdoll->GetBoneName(bone) : String();
}

uint8_t CEntitySkinnedMesh::GetRagdollIdByBoneId(int32_t bone) const
{
    return m_ragdoll != nullptr ? m_ragdoll->FindInstanceOfBone(bone) : NO_PART;
}

uint32_t CEntitySkinnedMesh::GetRagdollBonesMask() const
{
    const CRagdollInstance* part = Instance();
    if (part == nullptr || part->GetKitRagdoll() == nullptr)
        return 0;
    // Bones that are mere attachments are taken out of the part's mask: with bones 0111 and
    // attachments 0100 the result is 0011.
    return m_ragdoll->GetBonesMask(*part->GetKitRagdoll()) & ~part->GetAttachmentBones();
}

uint32_t CEntitySkinnedMesh::GetPhantomBonesMask() const
{
    const CRagdollInstance* part = Instance();
    return part != nullptr ? part->GetPhantomBonesMask() : 0;
}

uint32_t CEntitySkinnedMesh::GetAttachmentBonesMask() const
{
    const CRagdollInstance* part = Instance();
    return part != nullptr ? part->GetAttachmentBones() : 0;
}

float CEntitySkinnedMesh::GetRootBoneVelocity() const
{
    return m_ragdoll != nullptr ? m_ragdoll->GetRootBoneSpeed() : 0.0f;
}

int32_t CEntitySkinnedMesh::GetRootBone(int32_t bone) const
{
    if (m_ragdoll == nullptr)
    {
        PrintScriptCallStack();
        return -1;
    }
    return m_ragdoll->GetInstanceRootBone(bone);
}

int32_t CEntitySkinnedMesh::GetRagdollBoneForAnimBone(int32_t animBone) const
{
    if (m_ragdoll == nullptr)
    {
        PrintScriptCallStack();
        return -1;
    }
    return m_ragdoll->MapAnimBoneToRagdollBone(animBone);
}

bool CEntitySkinnedMesh::IsBoneDisabled(int32_t bone) const
{
    if (m_ragdoll == nullptr)
    {
        PrintScriptCallStack();
        return false;
    }
    // One bit stands for each bone split off. The remainder keeps the shift below 32, as shifting
    // a 32-bit value by its full width or more is undefined.
    return ((m_ragdoll->GetSplitBonesMask() >> (uint32_t(bone) % 32u)) & 1u) != 0;
}

// Finds the body of a bone within this part. A non-null result also proves that Instance() and its
// kit ragdoll exist, and the callers use both without testing them again. The call stack is
// printed only when there is no ragdoll at all, not when just the instance is absent.
kit::RigidBody* CEntitySkinnedMesh::PartBody(int32_t bone) const
{
    const CRagdollInstance* part = Instance();
    if (part == nullptr)
    {
        if (m_ragdoll == nullptr)
            PrintScriptCallStack();
        return nullptr;
    }
    return part->GetKitRagdoll() != nullptr ? part->GetKitRagdoll()->GetBoneBody(bone) : nullptr;
}

void CEntitySkinnedMesh::ApplyImpulseToRagdollBone(const CForceInfo& force)
{
    // The instance skips keyframed and fixed bodies itself.
    if (PartBody(force.m_boneHit) != nullptr)
        Instance()->ApplyPointImpulseToBone(force.m_boneHit, force.m_hitPosition, force.m_force);
}

void CEntitySkinnedMesh::DisableJointForBone(int32_t bone)
{
    if (PartBody(bone) == nullptr)
        return;
    // The kit ragdoll keeps the joint: it comes back only if the part is
    // taken out of the world and added again.
    if (kit::Constraint* joint = Instance()->GetKitRagdoll()->GetBoneConstraint(bone))
        m_ragdoll->GetPhysics().TryRemoveConstraint(*joint);
}

bool CEntitySkinnedMesh::EnableRollEvents(int32_t bone, float minDistance, float secondThreshold,
                                          int32_t minAngularSpeed, const String& axis)
{
    kit::RigidBody* body = PartBody(bone);
    CPhysicsContactListener* contacts = m_ragdoll != nullptr ? m_ragdoll->GetPhysics().GetContactListener() : nullptr;
    if (body == nullptr || contacts == nullptr)
        return false;
    const char letter = axis.GetText()[0];
    // Only the first letter of the axis counts, and it must be lower case: "y" gives 2, while "Y"
    // or any other text gives 0.
    const uint8_t code = letter == 'x' ? 1 : letter == 'y' ? 2 : letter == 'z' ? 3 : 0;
    return contacts->RegisterEntity(*body, minDistance, secondThreshold, SContactSubscription::ROLL,
                                    float(minAngularSpeed), code);
}

void CEntitySkinnedMesh::DisableRollEvents(int32_t bone)
{
    kit::RigidBody* body = PartBody(bone);
    CPhysicsContactListener* contacts = m_ragdoll != nullptr ? m_ragdoll->GetPhysics().GetContactListener() : nullptr;
    if (body != nullptr && contacts != nullptr)
        contacts->UnregisterEntity(*body);
}

// ---- Parts

uint8_t CEntitySkinnedMesh::SplitRagdollAtBone(int32_t bone, bool reattach)
{
    if (m_ragdoll == nullptr)
        return NO_PART;
    const uint8_t index = m_ragdoll->SplitAtBone(m_partIndex, bone, reattach);
    if (index == CRagdoll::NO_INSTANCE)
        return NO_PART;
    // Type 0 marks a split at a bone, with second holding the reattach flag as 1 or 0.
    // SerializeRagdollState reads second according to type, so the pair must stay matched.
    AdoptPart(index, uint32_t(bone), reattach ? 1u : 0u, 0);
    return index;
}

uint8_t CEntitySkinnedMesh::SplitRagdollAtMiddle(int32_t firstBone, int32_t secondBone)
{
    if (m_ragdoll == nullptr)
        return NO_PART;
    const uint8_t index = m_ragdoll->SplitAtMiddle(m_partIndex, firstBone, secondBone);
    if (index == CRagdoll::NO_INSTANCE)
        return NO_PART;
    // Type 1 marks a split between two bones, with second holding the other bone's number instead
    // of a flag.
    AdoptPart(index, uint32_t(firstBone), uint32_t(secondBone), 1);
    return index;
}

// Makes the entity for a new instance and records how it came about, so that a save can repeat the
// split. The order matters: ReparentAttachmentChildren does nothing unless both entities are in
// the world, so the part is attached first.
void CEntitySkinnedMesh::AdoptPart(uint8_t index, uint32_t bone, uint32_t second, uint8_t type)
{
    CEntitySkinnedMesh* part = CloneForPart(index);
    m_parts.push_back({part, bone, second, type, 1});
    if (IsAttached())
    {
        part->AttachToWorld(GetWorld());
        // The part's node where this one stands; its bodies stay put.
        Vec3 position;
        Quaternion rotation;
        GetLocalTransform(position, rotation);
        part->CEntityMesh::SetLocalTransform(position, rotation);
    }
    ReparentAttachmentChildren(*part);
    // Merged ragdolls whose parent bone went over to the new part now answer to it, and the part
    // starts enabled, so they are enabled as well.
    part->SetEnabledMergedRagdolls(true);
}

// Builds an entity that looks like this one and drives another instance of the same ragdoll. It
// has its own skeleton and skinning buffers, takes its own reference on the mesh and shares
// m_ragdoll by pointer.
CEntitySkinnedMesh* CEntitySkinnedMesh::CloneForPart(uint8_t index)
{
    auto* part = new CEntitySkinnedMesh(GetWorld(), GetContext());
    if (m_skeleton)
    {
        if (IWorldAnimation* animation = GetWorld().GetServices().animation)
            part->m_skeleton = animation->CreateSkeleton(m_skeletonPath);
        part->m_skeletonPath = m_skeletonPath;
        anim::Pose* from = GetAnimationPose();
        anim::Pose* to = part->GetAnimationPose();
        // The part starts from this entity's current model pose. The copy is made only for equal
        // bone counts, so a skeleton that differs keeps its own pose.
        if (from != nullptr && to != nullptr && to->GetBoneCount() == from->GetBoneCount())
            to->AccessUnsyncedModel() = from->GetSyncedModel();
    }
    part->m_boneCount = m_boneCount;
    // The new buffers are handed this entity's current matrices, and need m_boneCount set on the
    // line before.
    part->AllocateSkinningBuffers(reinterpret_cast<const uint8_t*>(m_matrices.get()));
    if (m_mesh != nullptr)
    {
        m_mesh->AddRef(false);
        part->m_mesh = m_mesh;
        part->SetMaterialSet(GetMaterialSet());
        part->SetShaderVariant(GetShaderVariant());
    }
    part->SetViewDistance(GetViewDistance());
    // A part starts as a free, enabled ragdoll with full physics weight, whatever state this
    // entity is in.
    part->m_ragdollEnabled = true;
    part->m_ragdollPinned = false;
    part->m_blendWeight = 1.0f;
    part->m_partIndex = index;
    part->m_bounds = m_bounds;
    part->m_dissolve = m_dissolve;
    part->m_dissolveStarted = m_dissolveStarted;
    part->m_agentId = m_agentId;
    part->CEntityMesh::SetAgent(m_agentId);
    SetFlags(GetFlags() & ~FLAG_SKINNED);
    part->SetFlags(part->GetFlags() & ~FLAG_SKINNED);
    part->m_ragdoll = m_ragdoll;
    // Ties the instance to the new entity. PartOwner looks parts up through the instance, so
    // GetPartForBone and the restore code depend on this link.
    m_ragdoll->GetInstance(index).SetOwnerEntity(part);
    if (CDecalManager* decals = GetWorld().GetServices().skinnedDecals)
        decals->CopyDecals(this, part);
    return part;
}

// Moves whatever hangs on the bones that went to the new part, bone by bone, from this skeleton's
// attachment nodes to the part's. Animation bones with no ragdoll bone stay with this entity.
void CEntitySkinnedMesh::ReparentAttachmentChildren(CEntitySkinnedMesh& part)
{
    if (!m_skeleton || !part.m_skeleton || !IsAttached() || !part.IsAttached())
        return;
    CTransformManager& transforms = Transforms();
    for (uint32_t bone = 0; bone < m_boneCount; ++bone)
    {
        const int32_t ragdollBone = m_ragdoll->MapAnimBoneToRagdollBone(int32_t(bone));
        if (ragdollBone < 0 || m_ragdoll->FindInstanceOfBone(ragdollBone) != part.m_partIndex)
            continue;
        const uint32_t from = m_skeleton->UpdateAttachmentTransform(bone);
        const uint32_t to = part.m_skeleton->UpdateAttachmentTransform(bone);
        if (from == NO_NODE || to == NO_NODE)
            continue;
        for (uint32_t child = transforms.GetFirstChild(from); child != NO_NODE;)
        {
            // The next sibling is read before SetParent, because the child then belongs to the
            // other node's list and its link no longer leads through this one.
            const uint32_t next = transforms.GetNextSibling(child);
            transforms.SetParent(child, to);
            child = next;
        }
    }
}

CEntitySkinnedMesh* CEntitySkinnedMesh::GetPart(uint32_t worldIndex)
{
    // Searches depth first through parts of parts and returns null when no entity in the tree has
    // the id.
    if (GetId() == worldIndex)
        return this;
    for (SDisjoinedPart& part : m_parts)
        if (CEntitySkinnedMesh* found = part.entity->GetPart(worldIndex))
            return found;
    return nullptr;
}

CEntitySkinnedMesh* CEntitySkinnedMesh::GetPartForBone(int32_t bone)
{
    if (m_ragdoll == nullptr)
        return nullptr;
    const uint8_t part = m_ragdoll->FindInstanceOfBone(bone);
    return part == CRagdoll::NO_INSTANCE ? nullptr : PartOwner(*m_ragdoll, part);
}

// Takes the part with this id out of the world, searching nested parts as well. Its record stays
// in m_parts with attached cleared, so a later save still lists the split and notes the part as
// detached.
bool CEntitySkinnedMesh::DetachDisjoinedPart(uint32_t worldIndex)
{
    for (SDisjoinedPart& part : m_parts)
    {
        if (part.entity->GetId() == worldIndex)
        {
            // The events go out first, since SendDetachEvents returns at once for an entity that
            // is no longer in the world.
            part.entity->SendDetachEvents();
            if (part.entity->IsAttached())
                part.entity->DetachFromWorld(GetWorld());
            part.attached = 0;
            return true;
        }
        if (part.entity->DetachDisjoinedPart(worldIndex))
            return true;
    }
    return false;
}

void CEntitySkinnedMesh::SendDetachEvents()
{
    if (!m_skeleton || !IsAttached())
        return;
    // The agents hanging on this part's attachment nodes hear it go.
    std::vector<uint32_t> agents;
    CTransformManager& transforms = Transforms();
    for (uint32_t bone = 0; bone < m_boneCount; ++bone)
    {
        const uint32_t node = m_skeleton->UpdateAttachmentTransform(bone);
        if (node == NO_NODE)
            continue;
        for (uint32_t child = transforms.GetFirstChild(node); child != NO_NODE; child = transforms.GetNextSibling(child))
            if (CEntity* owner = transforms.GetOwner(child); owner != nullptr && owner->GetAgent() != -1)
                agents.push_back(uint32_t(owner->GetAgent()));
    }
    // The agents were collected beforehand so that the walk over child nodes is over before events
    // are raised; a handler that moves or removes a child cannot upset it.
    for (uint32_t agent : agents)
    {
        CScriptCall call;
        BeginAgentEventById(call, agent, kPartDetachedEvent);
    }
}

AABB CEntitySkinnedMesh::GetRagdollBoneBounds(int32_t bone) const
{
    if (m_ragdoll == nullptr || m_ragdoll->FindInstanceOfBone(bone) == CRagdoll::NO_INSTANCE)
        return AABB::Empty();
    return m_ragdoll->GetBoneBounds(bone);
}

// ---- Saving and restoring

bool CEntitySkinnedMesh::SerializeRagdollState(CScriptObject& table)
{
    // With no instance the table stays empty and the call still succeeds. Otherwise it holds the
    // part's index, reference transform, splits, bone poses and flags, and ReadRagdollState looks
    // for the same keys.
    table = CScriptObject::CreateTable();
    CRagdollInstance* part = Instance();
    if (part == nullptr)
        return true;
    table.SetValue("RagdollPartId", int64_t(m_partIndex));
    CScriptObject transform = CScriptObject::CreateArray(0);
    AppendTransform(transform, part->GetWorldFromModel());
    table.SetValue("Transform", transform);
    if (!m_parts.empty())
    {
        CScriptObject parts = CScriptObject::CreateArray(0);
        for (SDisjoinedPart& record : m_parts)
        {
            CScriptObject entry = CScriptObject::CreateTable();
            entry.SetValue("Type", int64_t(record.type));
            entry.SetValue("Bone", int64_t(record.bone));
            entry.SetValue("Attached", record.attached != 0);
            if (record.type == 0)
                entry.SetValue("Attachment", (record.second & 0xFF) != 0);
            else
                entry.SetValue("ReattachedBone", int64_t(record.second));
            CScriptObject state;
            // Each part writes its own table by the same method, so parts split off parts are
            // nested to any depth.
            record.entity->SerializeRagdollState(state);
            entry.SetValue("Part", state);
            parts.ArrayAppend(entry);
        }
        table.SetValue("Parts", parts);
    }
    // The count covers the whole ragdoll, not just this part. A ragdoll of 20 bones therefore
    // writes 140 floats, and a restore accepts exactly that size.
    const uint32_t bones = m_ragdoll->GetNumBones();
    std::vector<anim::QsTransform> world(bones);
    part->GetPoseWorldSpace(world.data());
    CScriptObject boneTransforms = CScriptObject::CreateArray(0);
    for (const anim::QsTransform& t : world)
        AppendTransform(boneTransforms, t);
    table.SetValue("BoneTransforms", boneTransforms);
    table.SetValue("Enabled", m_ragdollEnabled);
    table.SetValue("Pinned", m_ragdollPinned);
    table.SetValue("PinnedBone", int64_t(part->GetPinnedBone()));
    return true;
}

bool CEntitySkinnedMesh::UnserializeRagdollState(const CScriptObject& table)
{
    if (Instance() == nullptr || !table.IsTable())
        return false;
    // Checked whole first: a damaged table changes nothing.
    if (!ReadRagdollState(table, false))
        return false;
    return ReadRagdollState(table, true);
}

// Runs twice over the same table. With apply false it only tests types, ranges and sizes; with
// apply true it makes the changes along the way. A new key needs its test placed ahead of the
// apply check, or a bad value is found only after changes were made.
bool CEntitySkinnedMesh::ReadRagdollState(const CScriptObject& table, bool apply)
{
    const uint32_t bones = m_ragdoll->GetNumBones();
    if (table.Exists("RagdollPartId"))
    {
        const int64_t id = table.GetInt("RagdollPartId");
        if (id < 0 || id > kLastPartIndex)
            return false;
        // Another part's slot is not this part's to take: moved there, the
        // two parts would share one instance and the other one's bodies
        // would stay in the physics world with no part to remove them.
        if (uint8_t(id) != m_partIndex && !m_ragdoll->IsInstanceSlotFree(uint32_t(id)))
            return false;
        if (apply && uint8_t(id) != m_partIndex)
        {
            if (!m_ragdoll->MoveInstance(m_partIndex, uint32_t(id)))
                return false;
            // The index changes only after the move has worked, because Instance() and the
            // parent-bone tests rely on it naming this part's slot.
            m_partIndex = uint8_t(id);
        }
    }
    // Used when the table has no transform of its own, so the bones are then taken relative to
    // where the part is now.
    anim::QsTransform reference = Instance() != nullptr ? Instance()->GetWorldFromModel() : anim::QsTransform();
    if (table.Exists("Transform"))
    {
        const CScriptObject transform = table.GetValue("Transform");
        if (!transform.IsArray() || transform.GetSize() != kTransformFloats)
            return false;
        reference = ReadTransform(transform, 0);
        // Only a split-off part is moved to its saved transform. For part 0 the transform serves
        // just as the reference for the bones below.
        if (apply && m_partIndex != 0)
            SetLocalTransform(HkToVec3(reference.translation), HkToQuaternion(reference.rotation));
    }
    if (table.Exists("Parts"))
    {
        const CScriptObject parts = table.GetValue("Parts");
        if (!parts.IsArray())
            return false;
        for (int64_t i = 0; i < parts.GetSize(); ++i)
        {
            const CScriptObject entry = parts.GetValue(CScriptKey(i));
            if (!entry.IsTable())
                return false;
            if (!apply)
                continue;
            const int32_t bone = int32_t(entry.GetInt("Bone"));
            // Splits are repeated in the order in which they were saved. A split that fails is
            // passed over and the remaining entries are still restored.
            const uint8_t index = entry.GetInt("Type") != 0
                                      ? SplitRagdollAtMiddle(bone, int32_t(entry.GetInt("ReattachedBone")))
                                      : SplitRagdollAtBone(bone, entry.GetBool("Attachment"));
            CEntitySkinnedMesh* made = index != NO_PART ? PartOwner(*m_ragdoll, index) : nullptr;
            if (made == nullptr)
                continue;
            // The new part checks its own table before applying it, and splits its own parts in
            // turn. This happens while it is still in the world; detaching comes after.
            if (entry.Exists("Part"))
                made->UnserializeRagdollState(entry.GetValue("Part"));
            if (entry.Exists("Attached") && !entry.GetBool("Attached"))
                DetachDisjoinedPart(made->GetId());
        }
    }
    // Without bone transforms the restore ends here with success, and the pin and enable flags
    // below are not read.
    if (!table.Exists("BoneTransforms"))
        return true;
    const CScriptObject boneTransforms = table.GetValue("BoneTransforms");
    if (!boneTransforms.IsArray() || boneTransforms.GetSize() != int64_t(bones) * kTransformFloats)
        return false;
    if (!apply)
        return true;
    CRagdollInstance* part = Instance();
    if (part == nullptr)
        return false;
    // World transforms back into the part's model space under the saved
    // reference.
    const anim::QsTransform modelFromWorld = anim::Inverse(reference);
    std::vector<anim::QsTransform> model(bones);
    // With an unrotated reference at x = 10, a bone saved at x = 12 gets x = 2 in model space.
    for (uint32_t b = 0; b < bones; ++b)
        model[b] = anim::Multiply(modelFromWorld, ReadTransform(boneTransforms, int64_t(b) * kTransformFloats));
    part->SetPoseModelSpace(model.data(), reference, false);
    if (anim::Pose* pose = GetAnimationPose())
        part->WritePoseToAnimation(*pose, m_partIndex != 0);
    // The pose is set before the flags, so the part leaves keyframed mode only once its bones are
    // in place.
    if (table.Exists("Pinned"))
        PinRagdoll(table.GetBool("Pinned"));
    if (table.Exists("Enabled"))
    {
        if (table.GetBool("Enabled"))
            EnableRagdoll();
        else
            DisableRagdoll();
    }
    // Has to follow EnableRagdoll, which releases a pinned bone. The value -1 stands for no pinned
    // bone.
    if (table.Exists("PinnedBone") && table.GetInt("PinnedBone") != -1)
        part->PinBone(int32_t(table.GetInt("PinnedBone")), true);
    return true;
}
