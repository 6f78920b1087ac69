/*
 * Ties a skeleton's life and updates to a world entity. Attaching joins the skeleton to the
 * entity's transform node, the late pre-tick then advances it, and detaching undoes this in
 * reverse order. Without a skeleton each step is skipped and node look-ups answer NO_NODE.
 */
#include "program/SkinnedMeshStandIn.h"

#include "world/AnimatedSkeleton.h"
#include "world/World.h"
#include "world/WorldAnimation.h"

CSkinnedMeshStandIn::CSkinnedMeshStandIn(CWorld& world, const String& rig)
    : CEntity(world, TYPE_MESH | TYPE_SKINNEDMESH),
      m_skeleton(world.GetServices().animation->CreateSkeleton(rig))
{
    // A sampled pose before the first frame.
    if (m_skeleton)
        m_skeleton->ApplyTransformProcedures(this, false);
}

// Defined here because the header only declares IAnimatedSkeleton, and unique_ptr needs the full
// type to delete it.
CSkinnedMeshStandIn::~CSkinnedMeshStandIn() = default;

void CSkinnedMeshStandIn::AttachToWorld(CWorld& world)
{
    // The base goes first, as the skeleton is joined to the transform node tested next.
    CEntity::AttachToWorld(world);
    if (m_skeleton && GetTransformNode() != NO_NODE)
        m_skeleton->AddToWorld(world, GetTransformNode());
}

void CSkinnedMeshStandIn::DetachFromWorld(CWorld& world)
{
    // The attachment nodes (and what hangs on them) go before the entity's
    // own node, which the base leaves with its ownerless children.
    if (m_skeleton)
        m_skeleton->RemoveFromWorld(world);
    CEntity::DetachFromWorld(world);
}

uint32_t CSkinnedMeshStandIn::GetBoneTransformNode(uint32_t bone)
{
    return m_skeleton ? m_skeleton->UpdateAttachmentTransform(bone) : NO_NODE;
}

uint32_t CSkinnedMeshStandIn::GetAttachmentNode(const String& attachment)
{
    return m_skeleton ? m_skeleton->GetAttachmentNode(attachment) : NO_NODE;
}

uint32_t CSkinnedMeshStandIn::GetUpdatedAttachmentNode(const String& attachment)
{
    return GetAttachmentNode(attachment);
}

uint32_t CSkinnedMeshStandIn::GetPreTickFlags()
{
    return IsAttached() && m_skeleton ? uint32_t(TICK_LATE) : 0u;
}

void CSkinnedMeshStandIn::PreTickLate()
{
    if (!m_skeleton || !(m_forced || m_skeleton->IsAnimating()))
        return;
    // The attachments come last so that they follow the pose after the procedures and constraints
    // have changed it.
    m_skeleton->Step(GetFrameTime());
    m_skeleton->ApplyTransformProcedures(this, true);
    m_skeleton->ApplyConstraints();
    m_skeleton->UpdateAttachmentTransforms();
    ++m_updates;
}

void CSkinnedMeshStandIn::SetAgent(int32_t agent)
{
    CEntity::SetAgent(agent);
    if (m_skeleton)
        m_skeleton->SetOwnerAgentId(agent);
}
