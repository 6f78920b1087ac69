// Splitting a ragdoll instance at a bone or around a middle piece, and the
// stumps (attachments) left at the cuts.
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsLayers.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "physics/ragdoll/RagdollLayers.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>

namespace
{
// The ids of a word written as given, in the world when the body is.
void WriteWord(CPhysicsCollisionFilter* filter, kit::RigidBody& body, uint32_t word)
{
    if (filter != nullptr)
        filter->SetBodyFilterWord(body, word, false);
    else
        body.SetCollisionFilterInfo(word);
}

// Walks up the parent list, so a bone counts as below itself. With parents {-1, 0, 1}, bone 2 is
// below 1 but bone 0 is not; a negative bone gives false.
bool IsBelow(const anim::Skeleton& skeleton, int32_t bone, int32_t ancestor)
{
    for (int32_t walk = bone; walk >= 0; walk = skeleton.parents[size_t(walk)])
        if (walk == ancestor)
            return true;
    return false;
}

// The attachment bones (also in mask) whose parent bone has no body in
// the kit ragdoll: they go with the cut part.
uint32_t AttachmentsLeaving(const CRagdoll& ragdoll, uint32_t bones, const anim::RagdollInstance& kept)
{
    // A stump at bone 5 whose parent bone has no body in kept sets bit 5, so the result is 32.
    // Bits outside the ragdoll's attachment mask are ignored.
    uint32_t leaving = 0;
    for (uint32_t bone = 0; bone < CRagdoll::MAX_BONES; ++bone)
        if ((bones & ragdoll.GetAttachmentMask() & (1u << bone)) != 0 &&
            kept.GetBoneBody(ragdoll.GetBoneParent(int32_t(bone))) == nullptr)
            leaving |= 1u << bone;
    return leaving;
}
} // namespace

int32_t CRagdoll::GetBoneOfBody(const anim::RagdollInstance& kitRagdoll, const kit::RigidBody* body)
{
    return kitRagdoll.GetBoneOfBody(body);
}

// One past the highest sub-system id on the bodies of instances that are not RDM_INACTIVE: ids 0,
// 3 and 1 give 4. With no such body it is 0.
uint32_t CRagdoll::GetFreeSubSystemId() const
{
    uint32_t next = 0;
    for (const std::unique_ptr<CRagdollInstance>& instance : m_instances)
        if (instance->GetDriveMode() != RDM_INACTIVE)
            for (const kit::RigidBody* body : instance->GetKitRagdoll()->GetRigidBodies())
                next = std::max(next, GetFilterSubSystemId(body->GetCollisionFilterInfo()) + 1);
    return next;
}

// Sorts the bodies by whether their bone is at or below the cut bone; they are shared between old
// and new ragdolls, not cloned. kept and cut are written only on success, and the caller must then
// drop one reference on each. With excludeCutJoint the cut bone's joint goes to neither part,
// otherwise to the cut part.
bool CRagdoll::SplitKitRagdoll(const anim::RagdollInstance& kitRagdoll, int32_t bone, anim::RagdollInstance*& kept,
                               anim::RagdollInstance*& cut, bool excludeCutJoint) const
{
    const kit::RigidBody* cutBody = kitRagdoll.GetBoneBody(bone);
    if (cutBody == nullptr || cutBody->GetUserData() == nullptr)
        return false;
    const anim::Skeleton& skeleton = *kitRagdoll.GetSkeleton();
    const std::vector<int16_t>& map = kitRagdoll.GetBoneToBodyMap();
    const int32_t rootBodyBone = int32_t(std::find_if(map.begin(), map.end(), [](int16_t b) { return b >= 0; }) -
                                         map.begin());
    struct SPart
    {
        std::vector<kit::RigidBody*> bodies;
        std::vector<kit::Constraint*> constraints;
        std::vector<int16_t> map;
    } parts[2];
    for (SPart& part : parts)
        part.map.assign(map.size(), -1);
    for (int32_t walk = 0; uint32_t(walk) < map.size(); ++walk)
    {
        kit::RigidBody* body = kitRagdoll.GetBoneBody(walk);
        if (body == nullptr)
            continue;
        SPart& part = parts[IsBelow(skeleton, walk, bone) ? 1 : 0];
        // The index is taken before the push, so it is the body's place in its own part. For a
        // chain 0, 1, 2, 3 with bodies on 0, 1 and 3, a cut at 1 gives the maps {0, -1, -1, -1}
        // and {-1, 0, -1, 1}.
        part.map[size_t(walk)] = int16_t(part.bodies.size());
        part.bodies.push_back(body);
        if (walk == rootBodyBone || (excludeCutJoint && walk == bone))
            continue;
        if (kit::Constraint* joint = kitRagdoll.GetBoneConstraint(walk))
            part.constraints.push_back(joint);
    }
    // A cut at the topmost body leaves nothing above it, so it is refused.
    if (parts[0].bodies.empty() || parts[1].bodies.empty())
        return false;
    anim::RagdollInstance* made[2];
    for (int i = 0; i < 2; ++i)
        made[i] = new anim::RagdollInstance(std::move(parts[i].bodies), std::move(parts[i].constraints),
                                            kitRagdoll.GetSkeleton(), std::move(parts[i].map));
    kept = made[0];
    cut = made[1];
    return true;
}

// Fills the bone's slot with a clone of body; constraint, filter word, world and mask bit are left
// to the caller. The clone's user data points into m_attachments, so the slot must keep its
// address while the body lives. contactSubscription is not copied, so the original's subscription
// is not shared.
SRagdollAttachment& CRagdoll::MakeStump(int32_t bone, kit::RigidBody& body)
{
    // RemoveAttachments skips bones whose mask bit is clear, so the bit is set first to have a
    // body left in the slot released too. The bit is cleared again with that body.
    if ((m_attachmentMask & (1u << bone)) != 0 || m_attachments[size_t(bone)].body != nullptr)
    {
        m_attachmentMask |= 1u << bone;
        RemoveAttachments(1u << bone);
    }
    SRagdollAttachment& attachment = m_attachments[size_t(bone)];
    attachment.body = body.Clone();
    attachment.info = CPhysicsEntityInfo();
    if (const CPhysicsEntityInfo* source = GetEntityInfo(body.GetUserData()))
    {
        attachment.info.owner = source->owner;
        attachment.info.ownerKind = source->ownerKind;
        attachment.info.bone = source->bone;
        attachment.info.slowMotionScale = source->slowMotionScale;
        attachment.info.storedLinearSpeed = source->storedLinearSpeed;
        attachment.info.storedAngularSpeed = source->storedAngularSpeed;
        attachment.info.slowMotionStartStep = source->slowMotionStartStep;
    }
    attachment.body->SetUserData(&attachment.info);
    return attachment;
}

// Starts the cut part as RDM_DYNAMIC with the source's pose, placement, slow motion and mass
// multiplier, so it carries on from the source's state. Callers check beforehand that a slot is
// left. The records sit behind unique_ptr, so source stays valid if m_instances grows.
uint8_t CRagdoll::InitSplitInstance(CRagdollInstance& source, anim::RagdollInstance& part, uint32_t attachmentBones,
                                    int32_t pinnedBone)
{
    const uint8_t slot = AllocateInstanceSlot();
    SRagdollInstanceDesc desc;
    desc.kitRagdoll = &part;
    desc.sourcePose = source.GetPose();
    desc.worldFromModel = source.GetWorldFromModel();
    desc.attachmentBones = attachmentBones;
    desc.pinnedBone = pinnedBone;
    desc.slowMotionIntensity = source.GetSlowMotionIntensity();
    desc.slowMotionWeight = source.GetSlowMotionWeight();
    desc.massMultiplier = source.GetMassMultiplier();
    m_instances[slot]->Init(desc, RDM_DYNAMIC);
    ++m_liveInstances;
    SetInstanceSystemGroup(slot, TakeSystemGroup());
    return slot;
}

// The record keeps what is above the bone; the bone and all below it become a new instance, whose
// slot is returned. The old kit ragdoll, its body and its joint are used up to ReplaceKitRagdoll,
// so work on them must come before that call.
uint8_t CRagdoll::SplitAtBone(uint8_t instance, int32_t boneIndex, bool leaveStump)
{
    CRagdollInstance* record = FindInstance(instance);
    // A new slot must stay below NO_INSTANCE.
    if (record == nullptr || boneIndex <= 0 || !IsBone(boneIndex) ||
        (m_freeSlots == 0 && m_instances.size() >= NO_INSTANCE))
        return NO_INSTANCE;
    RemoveChainsOfBone(boneIndex);
    anim::RagdollInstance& kitRagdoll = *record->GetKitRagdoll();
    anim::RagdollInstance* kept = nullptr;
    anim::RagdollInstance* cut = nullptr;
    if (!SplitKitRagdoll(kitRagdoll, boneIndex, kept, cut, true))
        return NO_INSTANCE;
    // If bone 5 is pinned and lies in the cut part, the record gets -1 and the new instance gets
    // 5. With nothing pinned both get -1.
    const int32_t pinned = record->GetPinnedBone();
    const bool pinStays = pinned >= 0 && kept->GetBoneBody(pinned) != nullptr;

    kit::RigidBody& body = *kitRagdoll.GetBoneBody(boneIndex);
    kit::Constraint* joint = kitRagdoll.GetBoneConstraint(boneIndex);
    if (joint != nullptr)
        m_physics.TryRemoveConstraint(*joint);
    CPhysicsCollisionFilter* filter = m_physics.GetFilter();
    const uint32_t bit = 1u << boneIndex;
    // The stump replaces the cut body as body A in a copy of the joint, while body B on the kept
    // side stays the same. Without a second body there is nothing to hang a stump on, so none is
    // made.
    if (leaveStump && joint != nullptr && joint->GetBodyB() != nullptr)
    {
        SRagdollAttachment& stump = MakeStump(boneIndex, body);
        WriteWord(filter, *stump.body, kAttachmentLayer);
        m_physics.MakeBodyDynamic(*stump.body);
        stump.constraint = kit::Constraint::CreateCopy(*joint, *stump.body, joint->GetBodyB());
        m_physics.QueueAddEntity(*stump.body);
        m_physics.QueueAddConstraint(*stump.constraint);
        m_attachmentMask |= bit;
        record->m_attachmentBones |= bit;
    }
    WriteWord(filter, body, SetFilterDontCollideWith(body.GetCollisionFilterInfo(), 0));

    const uint32_t leaving = AttachmentsLeaving(*this, record->GetAttachmentBones(), *kept);
    // The leaving bits move from the record to the new instance. If the record has stumps 2 and 6
    // and 6 leaves, the record's mask becomes 4 and the new instance's 64.
    record->ReplaceKitRagdoll(*kept, record->GetAttachmentBones() & ~leaving, pinStays ? pinned : -1);
    const uint8_t slot = InitSplitInstance(*record, *cut, leaving, pinStays ? -1 : pinned);
    m_splitBonesMask |= bit;
    kept->RemoveReference();
    cut->RemoveReference();
    return slot;
}

// Takes out the piece from upperBone down to, but not including, lowerBone as a new instance and
// rejoins the rest through a stump. For a chain 0 to 4 with upper 1 and lower 3, the new instance
// gets 1 and 2, and the record keeps 0, a stump for 1, 3 and 4.
uint8_t CRagdoll::SplitAtMiddle(uint8_t instance, int32_t upperBone, int32_t lowerBone)
{
    CRagdollInstance* record = FindInstance(instance);
    if (record == nullptr || upperBone <= 0 || lowerBone <= 0 || !IsBone(upperBone) || !IsBone(lowerBone) ||
        lowerBone == upperBone || !IsBelow(*m_ragdollSkeleton, lowerBone, upperBone) ||
        (m_freeSlots == 0 && m_instances.size() >= NO_INSTANCE))
        return NO_INSTANCE;
    RemoveChainsOfBone(lowerBone);
    RemoveChainsOfBone(upperBone);
    anim::RagdollInstance& kitRagdoll = *record->GetKitRagdoll();
    kit::Constraint* upperJoint = kitRagdoll.GetBoneConstraint(upperBone);
    kit::Constraint* lowerJoint = kitRagdoll.GetBoneConstraint(lowerBone);
    // Both joints are cloned onto the stump.
    if (upperJoint == nullptr || upperJoint->GetBodyB() == nullptr || lowerJoint == nullptr)
        return NO_INSTANCE;
    anim::RagdollInstance* upperPart = nullptr; // K1: without the lower subtree
    anim::RagdollInstance* lowerPart = nullptr; // L
    if (!SplitKitRagdoll(kitRagdoll, lowerBone, upperPart, lowerPart, true))
        return NO_INSTANCE;
    anim::RagdollInstance* keptPart = nullptr; // K2: above the upper bone
    anim::RagdollInstance* middle = nullptr;   // M
    // The second cut works on the result of the first, so the middle comes out without the lower
    // subtree.
    if (!SplitKitRagdoll(*upperPart, upperBone, keptPart, middle, true))
    {
        upperPart->RemoveReference();
        lowerPart->RemoveReference();
        return NO_INSTANCE;
    }
    const int32_t pinned = record->GetPinnedBone();
    const bool pinStays = pinned >= 0 && upperPart->GetBoneBody(pinned) != nullptr;

    kit::RigidBody& upperBody = *middle->GetBoneBody(upperBone);
    m_physics.TryRemoveConstraint(*upperJoint);
    m_physics.TryRemoveConstraint(*lowerJoint);
    SRagdollAttachment& stump = MakeStump(upperBone, upperBody);
    stump.constraint = kit::Constraint::CreateCopy(*upperJoint, *stump.body, upperJoint->GetBodyB());
    // The lower body stays body A and the stump becomes body B, so the lower part hangs from the
    // stump instead of the middle piece.
    kit::Constraint* lowerToStump = kit::Constraint::CreateCopy(*lowerJoint, lowerJoint->GetBodyA(), stump.body);

    CPhysicsCollisionFilter* filter = m_physics.GetFilter();
    // A fresh id lets the upper and lower bodies ignore the stump without ignoring another body's
    // sub-system. If the highest active id is 6, the stump gets 7.
    const uint32_t id = GetFreeSubSystemId();
    WriteWord(filter, upperBody, SetFilterDontCollideWith(upperBody.GetCollisionFilterInfo(), id));
    WriteWord(filter, *stump.body,
              SetFilterSubSystemId(SetFilterLayerFromBits(stump.body->GetCollisionFilterInfo(), 1u << kAttachmentLayer),
                                   id));
    kit::RigidBody& lowerBody = lowerJoint->GetBodyA();
    WriteWord(filter, lowerBody, SetFilterDontCollideWith(lowerBody.GetCollisionFilterInfo(), id));
    m_physics.QueueAddEntity(*stump.body);
    m_physics.QueueAddConstraint(*stump.constraint);
    m_physics.QueueAddConstraint(*lowerToStump);

    // The part above, the stump standing in for the upper bone, the part
    // below, hung on the stump.
    std::vector<kit::RigidBody*> bodies = keptPart->GetRigidBodies();
    // keptPart's bodies come first in the list, so their indices are copied unchanged; the stump
    // and the lower bodies are appended after them. In the chain of five, with a body on each
    // bone, the map becomes {0, 1, -1, 2, 3}.
    std::vector<int16_t> map(kitRagdoll.GetBoneCount(), -1);
    for (uint32_t bone = 0; bone < map.size(); ++bone)
        if (keptPart->GetBoneBody(int32_t(bone)) != nullptr)
            map[bone] = keptPart->GetBoneToBodyMap()[bone];
    map[size_t(upperBone)] = int16_t(bodies.size());
    bodies.push_back(stump.body);
    for (uint32_t bone = 0; bone < map.size(); ++bone)
        if (kit::RigidBody* body = lowerPart->GetBoneBody(int32_t(bone)))
        {
            map[bone] = int16_t(bodies.size());
            bodies.push_back(body);
        }
    // Neither part holds its cut joint, so the two copies stand in for the originals.
    std::vector<kit::Constraint*> constraints = keptPart->GetConstraints();
    constraints.push_back(stump.constraint);
    constraints.push_back(lowerToStump);
    constraints.insert(constraints.end(), lowerPart->GetConstraints().begin(), lowerPart->GetConstraints().end());
    auto* combined =
        new anim::RagdollInstance(std::move(bodies), std::move(constraints), kitRagdoll.GetSkeleton(), std::move(map));
    // The stump is a body of the instance, not an attachment bone of it;
    // the mask still names it so it is destroyed with its record.
    m_attachmentMask |= 1u << upperBone;

    const uint32_t leaving = AttachmentsLeaving(*this, record->GetAttachmentBones(), *combined);
    record->ReplaceKitRagdoll(*combined, record->GetAttachmentBones() & ~leaving, pinStays ? pinned : -1);
    const uint8_t slot = InitSplitInstance(*record, *middle, leaving, pinStays ? -1 : pinned);
    m_splitBonesMask |= 1u << upperBone;
    for (anim::RagdollInstance* part : {upperPart, lowerPart, keptPart, middle, combined})
        part->RemoveReference();
    // lowerToStump has no place in m_attachments, so its creation reference is dropped here, while
    // stump.constraint keeps its own until RemoveAttachments.
    lowerToStump->RemoveReference();
    return slot;
}

// Destroys the stumps named in mask and resets their slots and mask bits. The instances' own
// attachment bones are not changed here.
void CRagdoll::RemoveAttachments(uint32_t mask)
{
    CPhysicsContactListener* contacts = m_physics.GetContactListener();
    for (uint32_t bone = 0; bone < m_attachments.size() && bone < MAX_BONES; ++bone)
    {
        const uint32_t bit = 1u << bone;
        SRagdollAttachment& attachment = m_attachments[bone];
        if ((mask & m_attachmentMask & bit) == 0 || attachment.body == nullptr)
            continue;
        if (attachment.info.contactSubscription != nullptr && contacts != nullptr)
            contacts->UnregisterEntity(*attachment.body);
        attachment.body->SetUserData(nullptr);
        // A stump left in the world would outlive its user data.
        if (attachment.constraint != nullptr)
        {
            m_physics.TryRemoveConstraint(*attachment.constraint);
            attachment.constraint->RemoveReference();
        }
        m_physics.RemoveEntity(*attachment.body);
        attachment.body->RemoveReference();
        attachment = SRagdollAttachment();
        m_attachmentMask &= ~bit;
    }
}

// Queues stumps that already exist, each body before the constraint that uses it.
void CRagdoll::AddAttachmentsToWorld(CPhysicsWorld& world, uint32_t mask)
{
    for (uint32_t bone = 0; bone < m_attachments.size() && bone < MAX_BONES; ++bone)
    {
        const SRagdollAttachment& attachment = m_attachments[bone];
        if ((mask & m_attachmentMask & (1u << bone)) == 0 || attachment.body == nullptr)
            continue;
        world.QueueAddEntity(*attachment.body);
        if (attachment.constraint != nullptr)
            world.QueueAddConstraint(*attachment.constraint);
    }
}

// Takes the stumps out of the world but keeps their references, slots and mask bits, so
// AddAttachmentsToWorld can put them back.
void CRagdoll::RemoveAttachmentsFromWorld(CPhysicsWorld& world, uint32_t mask)
{
    std::vector<kit::RigidBody*> stumps;
    for (uint32_t bone = 0; bone < m_attachments.size() && bone < MAX_BONES; ++bone)
    {
        const SRagdollAttachment& attachment = m_attachments[bone];
        if ((mask & m_attachmentMask & (1u << bone)) == 0 || attachment.body == nullptr)
            continue;
        if (attachment.constraint != nullptr)
            world.TryRemoveConstraint(*attachment.constraint);
        stumps.push_back(attachment.body);
    }
    if (!stumps.empty())
        world.RemoveEntities(stumps.data(), uint32_t(stumps.size()));
}
