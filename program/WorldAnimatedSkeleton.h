#pragma once
// CWorldAnimatedSkeleton: the animated skeleton a physics system's parts
// follow (IWorldAnimatedSkeleton) answered by the animation subsystem's
// CAnimAnimatedSkeleton, which it owns. Made by the program's animation
// part (CAnimatedSkeletonFactory::NewAnimatedSkeleton) on the kit assets'
// manager, so it shares the rigs the level holds.
//
// The world's calls map one to one onto the skeleton's four frame phases;
// the procedures run without an owning entity and without leg IK (a
// physics system has no feet). Attachment poses are world poses: they
// exist only while the skeleton is in a world.
//
// Threads: the main thread, as the physics-system controller that owns it.

#include "world/WorldAnimation.h"

#include <memory>

class CAnimAnimatedSkeleton;

class CWorldAnimatedSkeleton final : public IWorldAnimatedSkeleton
{
public:
    // skeleton: a valid skeleton (its rig loaded), now owned.
    explicit CWorldAnimatedSkeleton(std::unique_ptr<CAnimAnimatedSkeleton> skeleton);
    ~CWorldAnimatedSkeleton() override;

    void AddToWorld(CWorld& world, uint32_t parentNode) override;
    void RemoveFromWorld(CWorld& world) override;
    void Step(float delta) override;
    void ApplyTransformProcedures() override;
    void ApplyConstraints() override;
    void UpdateAttachmentTransforms() override;
    uint32_t GetBoneCount() const override;
    String GetBoneName(uint32_t bone) const override;
    // Zeros and the identity for a bone outside the rig.
    void GetBoneModelTransform(uint32_t bone, Vec3& position, Quaternion& rotation) const override;
    void SetAgentId(int32_t id) override;
    // False (output untouched) for an unknown name and while out of a world.
    bool GetAttachmentGlobalPosition(const String& attachment, Vec3& position) override;
    bool GetAttachmentGlobalOrientation(const String& attachment, Quaternion& rotation) override;
    uint32_t GetAttachmentNode(const String& attachment) override;
    IAnimatedSkeleton* GetAnimatedSkeleton() override;

private:
    std::unique_ptr<CAnimAnimatedSkeleton> m_skeleton;
};
