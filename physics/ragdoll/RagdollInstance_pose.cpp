// The pose exchange of a ragdoll instance: between the owner's animation
// pose, the instance's pose and its bodies.

#include "console/definitions/PhysicsVars.h"
#include "physics/PhysicsConversions.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "physics/ragdoll/ScratchTransforms.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/PoseMapping.h"
#include "platform/anim/RagdollController.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/RigidBody.h"
#include "world/WorldSkinnedMesh.h"

namespace
{
// A body carries no scale, so the result keeps the default one; callers that need the bone's scale
// set it afterwards.
anim::QsTransform BodyTransform(const kit::RigidBody& body)
{
    anim::QsTransform t;
    t.translation = body.GetPosition();
    t.rotation = body.GetRotation();
    return t;
}

// The model transform of a bone composed from locals along its parents.
anim::QsTransform ComposeModel(const anim::Skeleton& skeleton, const anim::QsTransform* local, int32_t bone)
{
    anim::QsTransform model = local[bone];
    // Each parent is multiplied on the left until the root's -1: for bone 5 under 2 under 0 the
    // result is local[0] * (local[2] * local[5]).
    for (int32_t p = skeleton.parents[size_t(bone)]; p >= 0; p = skeleton.parents[size_t(p)])
        model = anim::Multiply(local[p], model);
    return model;
}
} // namespace

void CRagdollInstance::SnapToAnimation()
{
    // Cleared first so that, without an entity or an animation pose, the instance stays marked
    // invalid and StepPenetrationControl leaves it alone. On success SetPoseModelSpace sets it
    // again.
    m_poseValid = false;
    if (m_entity == nullptr)
        return;
    const anim::QsTransform world = MatrixToHkQsTransform(m_entity->GetWorldMatrix());
    if (const anim::Pose* animPose = m_entity->GetAnimationPose())
        SetPoseFromAnimation(*animPose, world, false);
}

void CRagdollInstance::SetPoseFromAnimation(const anim::Pose& animPose, const anim::QsTransform& world,
                                            bool withVelocities)
{
    const anim::SkeletonMapper* mapper = m_owner.GetAnimToRagdoll();
    const uint32_t bones = m_pose->GetBoneCount();
    // The target is built in a scratch copy because SetPoseModelSpace still needs the old pose in
    // m_pose as the start of the velocities. Without a mapper, the copy of the current pose is
    // itself the target.
    CScratchTransforms model(bones);
    const std::vector<anim::QsTransform>& current = m_pose->GetSyncedModel();
    for (uint32_t bone = 0; bone < bones; ++bone)
        model[bone] = current[bone];
    if (mapper != nullptr)
    {
        anim::Pose& source = const_cast<anim::Pose&>(animPose);
        anim::MapPoseModelSpace(*mapper, source.GetSyncedModel().data(),
                                m_pose->GetSkeleton().referencePose.data(), model.Data(),
                                anim::EMappingSource::REFERENCE_POSE);
    }
    SetPoseModelSpace(model.Data(), world, withVelocities);
}

// model must hold one transform per ragdoll bone and must not point into m_pose's own model array,
// which is assigned from it.
void CRagdollInstance::SetPoseModelSpace(const anim::QsTransform* model, const anim::QsTransform& world,
                                         bool withVelocities)
{
    const uint32_t bones = m_pose->GetBoneCount();
    // Without an entity there is no time step, so dt is 0 and the bodies are placed without
    // velocities even when they were asked for.
    const float dt = m_entity != nullptr ? m_entity->GetClockDelta() : 0.0f;
    if (m_poseValid && withVelocities && dt > 0.0f)
    {
        // Goes from the old pose and old world transform to the new ones over dt, so it has to run
        // before m_pose and m_worldFromModel are overwritten.
        m_kitRagdoll->SetPoseModelSpaceWithVelocities(m_pose->GetSyncedModel().data(), m_worldFromModel, model, world,
                                                      dt);
        std::vector<anim::QsTransform>& out = m_pose->AccessUnsyncedModel();
        out.assign(model, model + bones);
    }
    else
    {
        std::vector<anim::QsTransform>& out = m_pose->AccessUnsyncedModel();
        out.assign(model, model + bones);
        m_kitRagdoll->SetPoseModelSpace(model, world);
        for (int32_t bone = 0; uint32_t(bone) < bones; ++bone)
            if (kit::RigidBody* stump = AttachmentBody(bone))
            {
                // Attachment bodies are placed one by one at their bone's world transform, in
                // addition to the kit ragdoll's own placement.
                const anim::QsTransform at = anim::Multiply(world, model[bone]);
                stump->SetPositionAndRotation(at.translation, at.rotation);
            }
        m_poseValid = true;
    }
    // Kept for the next call, which uses it as the starting placement when deriving velocities.
    m_worldFromModel = world;
    if (m_driveMode == RDM_KEYFRAMED)
    {
        // The bodies have just been placed directly, so the controller starts afresh from there.
        if (m_controller != nullptr)
            m_controller->Reinitialize();
    }
    else if (!withVelocities)
        EnablePenetrationControl();
}

void CRagdollInstance::ReadPoseFromBodies(const anim::QsTransform& world)
{
    const anim::Skeleton& skeleton = m_pose->GetSkeleton();
    const uint32_t bones = m_pose->GetBoneCount();
    CScratchTransforms local(bones);
    // Limp ragdolls take the reference locals; the other modes take the pose's current ones. They
    // are copied because the source may belong to m_pose, whose model is opened for writing below.
    const std::vector<anim::QsTransform>& source =
        m_driveMode == RDM_DYNAMIC ? skeleton.referencePose : m_pose->GetSyncedLocal();
    for (uint32_t bone = 0; bone < bones; ++bone)
        local[bone] = source[bone];
    // The lowest-numbered bone with a body, or -1 when no bone has one.
    int32_t root = -1;
    for (int32_t bone = 0; uint32_t(bone) < bones && root < 0; ++bone)
        if (m_kitRagdoll->GetBoneBody(bone) != nullptr)
            root = bone;
    std::vector<anim::QsTransform>& model = m_pose->AccessUnsyncedModel();
    // With a body on bone 0, or no bodies at all, the given world transform serves directly.
    // Otherwise the bones before the root have no body to follow and would stay at the entity's
    // placement while the bodies move away.
    if (root <= 0)
        m_kitRagdoll->GetPoseModelSpace(local.Data(), world, model.data());
    else
    {
        // The model's placement the root body implies.
        const anim::QsTransform rootModel = ComposeModel(skeleton, local.Data(), root);
        anim::QsTransform rootBody = BodyTransform(*m_kitRagdoll->GetBoneBody(root));
        // Taking the bone's scale makes it cancel against the inverse, so only the body's
        // placement enters the implied transform.
        rootBody.scale = rootModel.scale;
        const anim::QsTransform implied = anim::Multiply(rootBody, anim::Inverse(rootModel));
        CScratchTransforms read(bones);
        m_kitRagdoll->GetPoseModelSpace(local.Data(), implied, read.Data());
        // Carries the result from the implied model space into that of world. With translations
        // only, a root at 2 in the model, its body at 10 and world at 7, implied is 8 and this is
        // 1: the root reads 2 and becomes 3, which is 10 in the world again.
        const anim::QsTransform fromImplied = anim::Multiply(anim::Inverse(world), implied);
        for (uint32_t bone = 0; bone < bones; ++bone)
            model[bone] = anim::Multiply(fromImplied, read[bone]);
    }
    m_poseValid = true;
    // Must follow the body read, which fills the whole model and would overwrite the attachment
    // bones.
    if (m_attachmentBones != 0 && p_ragdoll_attachments_enabled.GetInt() != 0)
        ReadAttachmentBones(world);
    m_worldFromModel = world;
}

void CRagdollInstance::ReadAttachmentBones(const anim::QsTransform& world)
{
    if (m_attachmentBones == 0)
        return;
    const anim::QsTransform modelFromWorld = anim::Inverse(world);
    // Synced access, because only the attachment bones are replaced and the other entries must
    // remain current.
    std::vector<anim::QsTransform>& model = m_pose->AccessSyncedModel();
    for (int32_t bone = 0; uint32_t(bone) < m_pose->GetBoneCount(); ++bone)
        if (const kit::RigidBody* stump = AttachmentBody(bone))
            model[size_t(bone)] = anim::Multiply(modelFromWorld, BodyTransform(*stump));
}

void CRagdollInstance::WritePoseToAnimation(anim::Pose& animPose, bool keepOthers)
{
    const anim::SkeletonMapper* mapper = m_owner.GetRagdollToAnim();
    if (mapper == nullptr)
        return;
    // Bones the mapper leaves out hang on their parents: with the pose's
    // own locals when the others are kept, else with the rig's reference
    // locals; left alone they would stay where the rig stood.
    anim::MapPose(*mapper, m_pose->GetSyncedModel().data(), animPose,
                  keepOthers ? anim::EMappingSource::CURRENT_POSE : anim::EMappingSource::REFERENCE_POSE);
}

void CRagdollInstance::WriteAttachmentBonesToAnimation(anim::Pose& animPose)
{
    const anim::SkeletonMapper* mapper = m_owner.GetRagdollToAnim();
    if (mapper == nullptr || m_attachmentBones == 0)
        return;
    // The whole ragdoll is mapped into a copy, from which only the attachment bones are taken, so
    // the rest of animPose is not overwritten by the mapping.
    std::vector<anim::QsTransform> copy = animPose.GetSyncedModel();
    const std::vector<anim::QsTransform> locals = animPose.GetSyncedLocal();
    anim::MapPoseModelSpace(*mapper, m_pose->GetSyncedModel().data(), locals.data(), copy.data(),
                            anim::EMappingSource::CURRENT_POSE);
    const anim::Skeleton& skeleton = animPose.GetSkeleton();
    for (const anim::SimpleMapping& m : mapper->simpleMappings)
    {
        // boneA is the ragdoll bone and boneB the animation bone. The range test keeps the shift
        // within the 32-bit mask.
        if (m.boneA < 0 || m.boneA >= 32 || (m_attachmentBones & (1u << m.boneA)) == 0)
            continue;
        for (uint32_t child = 0; child < skeleton.GetBoneCount(); ++child)
            if (skeleton.parents[child] == m.boneB)
                animPose.SetBoneModel(child, animPose.GetBoneModel(child), anim::Pose::EDescendants::STAY);
        animPose.SetBoneModel(uint32_t(m.boneB), copy[size_t(m.boneB)], anim::Pose::EDescendants::STAY);
    }
}

// Reads the bodies as they stand now, but relative to the world transform of the last exchange,
// and stores nothing in m_pose.
void CRagdollInstance::GetPoseModelSpace(anim::QsTransform* out) const
{
    m_kitRagdoll->GetPoseModelSpace(m_pose->GetSyncedLocal().data(), m_worldFromModel, out);
}

void CRagdollInstance::GetPoseWorldSpace(anim::QsTransform* out) const
{
    const anim::Skeleton& skeleton = m_pose->GetSkeleton();
    // With an identity world transform, model space and world space coincide, so the bodies' world
    // placement comes out directly.
    m_kitRagdoll->GetPoseModelSpace(m_pose->GetSyncedLocal().data(), anim::QsTransform(), out);
    if (m_attachmentBones == 0)
        return;
    // One bit per bone already placed from an attachment body or from a parent so placed.
    uint32_t placed = 0;
    for (int32_t bone = 0; uint32_t(bone) < skeleton.GetBoneCount(); ++bone)
    {
        if (const kit::RigidBody* stump = AttachmentBody(bone))
        {
            out[bone] = BodyTransform(*stump);
            out[bone].scale = skeleton.referencePose[size_t(bone)].scale;
            placed |= 1u << bone;
            continue;
        }
        const int16_t parent = skeleton.parents[size_t(bone)];
        // Bones below an attachment are hung on it again with reference locals. With a stump at 3,
        // bone 4 under 3 and bone 5 under 4, bit 3 places 4 and bit 4 then places 5. This relies
        // on parents having lower indices than their children.
        if (parent >= 0 && (placed & (1u << parent)) != 0)
        {
            out[bone] = anim::Multiply(out[parent], skeleton.referencePose[size_t(bone)]);
            placed |= 1u << bone;
        }
    }
}
