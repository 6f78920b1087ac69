#pragma once
// CSkinnedMeshStandIn: a skinned mesh until the scene entities make them
// (TYPE_MESH and TYPE_SKINNEDMESH, nothing drawn). It holds the skeleton
// the world's animation part made for its rig and drives it as a skinned
// mesh does: a sampled pose at creation, then the four phases each frame in
// its late pre-tick (Step by the entity's frame time, the procedures with
// IK, the constraints, the attachments), while the blend tree is active or
// the update is forced. Its attachments answer the entity's attachment
// lookups, so other entities hang on its bones and named points and look
// at them.
//
// Threads: the world's main thread (its tick and attach/detach).

#include "world/Entity.h"

#include <memory>

class IAnimatedSkeleton;

class CSkinnedMeshStandIn final : public CEntity
{
public:
    // rig: the kit asset path of the skeleton, made through the world's
    // animation part (none: the mesh keeps no skeleton and answers -1).
    CSkinnedMeshStandIn(CWorld& world, const String& rig);
    ~CSkinnedMeshStandIn() override;

    IAnimatedSkeleton* GetSkeleton() const { return m_skeleton.get(); }
    IAnimatedSkeleton* GetAnimatedSkeleton() override { return m_skeleton.get(); }
    // Runs the phases even while no controller makes the blend tree active.
    void SetSkeletonUpdateForced(bool forced) { m_forced = forced; }
    uint32_t GetSkeletonUpdates() const { return m_updates; }

    // The skeleton's attachment nodes join and leave with the entity's.
    void AttachToWorld(CWorld& world) override;
    void DetachFromWorld(CWorld& world) override;
    uint32_t GetBoneTransformNode(uint32_t bone) override;
    uint32_t GetAttachmentNode(const String& attachment) override;
    uint32_t GetUpdatedAttachmentNode(const String& attachment) override;
    uint32_t GetPreTickFlags() override;
    void PreTickLate() override;
    void SetAgent(int32_t agent) override;

private:
    std::unique_ptr<IAnimatedSkeleton> m_skeleton;
    bool m_forced = false;
    uint32_t m_updates = 0;
};
