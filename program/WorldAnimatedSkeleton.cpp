/*
 * Forwards the physics side's skeleton calls to the one skeleton held by m_skeleton. It converts
 * only where the two interfaces differ: bone names are wrapped in a String, unsigned bone indices
 * become signed ones, and a missing attachment node becomes a false result. It keeps no other
 * state, so the order of the frame phases is up to the caller.
 */
#include "program/WorldAnimatedSkeleton.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"

CWorldAnimatedSkeleton::CWorldAnimatedSkeleton(std::unique_ptr<CAnimAnimatedSkeleton> skeleton)
    : m_skeleton(std::move(skeleton))
{
}

// Defined here because the header only forward-declares CAnimAnimatedSkeleton, and unique_ptr
// needs the complete type to delete it.
CWorldAnimatedSkeleton::~CWorldAnimatedSkeleton() = default;

void CWorldAnimatedSkeleton::AddToWorld(CWorld& world, uint32_t parentNode) { m_skeleton->AddToWorld(world, parentNode); }

void CWorldAnimatedSkeleton::RemoveFromWorld(CWorld& world) { m_skeleton->RemoveFromWorld(world); }

void CWorldAnimatedSkeleton::Step(float delta) { m_skeleton->Step(delta); }

void CWorldAnimatedSkeleton::ApplyTransformProcedures() { m_skeleton->ApplyTransformProcedures(nullptr, false); }

void CWorldAnimatedSkeleton::ApplyConstraints() { m_skeleton->ApplyConstraints(); }

void CWorldAnimatedSkeleton::UpdateAttachmentTransforms() { m_skeleton->UpdateAttachmentTransforms(); }

uint32_t CWorldAnimatedSkeleton::GetBoneCount() const { return m_skeleton->GetBoneCount(); }

String CWorldAnimatedSkeleton::GetBoneName(uint32_t bone) const { return String(m_skeleton->GetBoneName(bone)); }

void CWorldAnimatedSkeleton::GetBoneModelTransform(uint32_t bone, Vec3& position, Quaternion& rotation) const
{
    // Indices past int32_t's range are outside any rig: keep them there.
    const int32_t index = bone <= uint32_t(INT32_MAX) ? int32_t(bone) : -1;
    // Bone 5 passes as 5, while 0x80000000 passes as -1, which the skeleton treats as outside the
    // rig.
    m_skeleton->GetBoneModelTransform(index, position, rotation);
}

void CWorldAnimatedSkeleton::SetAgentId(int32_t id) { m_skeleton->SetOwnerAgentId(id); }

uint32_t CWorldAnimatedSkeleton::GetAttachmentNode(const String& attachment)
{
    return m_skeleton->GetAttachmentTransformByName(attachment);
}

bool CWorldAnimatedSkeleton::GetAttachmentGlobalPosition(const String& attachment, Vec3& position)
{
    // 0xFFFFFFFF is the lookup's "no node" answer. Testing it first keeps the caller's position
    // unchanged on failure, since the position getter itself has no way to report one.
    if (m_skeleton->GetAttachmentTransformByName(attachment) == 0xFFFFFFFFu)
        return false;
    position = m_skeleton->GetAttachmentGlobalPosition(attachment);
    return true;
}

bool CWorldAnimatedSkeleton::GetAttachmentGlobalOrientation(const String& attachment, Quaternion& rotation)
{
    // The same test as for the position, so both getters succeed or fail on the same condition.
    if (m_skeleton->GetAttachmentTransformByName(attachment) == 0xFFFFFFFFu)
        return false;
    rotation = m_skeleton->GetAttachmentGlobalOrientation(attachment);
    return true;
}

IAnimatedSkeleton* CWorldAnimatedSkeleton::GetAnimatedSkeleton() { return m_skeleton.get(); }
