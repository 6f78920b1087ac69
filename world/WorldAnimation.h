#pragma once
// Skeletal animation as the world's physics systems use it: the animated
// skeleton that drives the parts of an animated physics system, the
// blend-tree controller that plays its animations and the store that keeps
// the blend-tree state in a save game. The animation subsystem implements
// them; until it exists the default makes no skeleton, so no physics system
// can be animated.
//
// Threads: main thread.

#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>

class CScriptObject;
class CWorld;
class IWorldAgent;

// An animated skeleton made from a skeleton resource name. Owned by whoever
// made it (NewAnimatedSkeleton).
class IWorldAnimatedSkeleton
{
public:
    virtual ~IWorldAnimatedSkeleton() = default;
    // Creates one transform node per attachment under the node; the
    // removal releases them (and detaches entities parented to them).
    virtual void AddToWorld(CWorld& world, uint32_t parentNode) = 0;
    virtual void RemoveFromWorld(CWorld& world) = 0;
    // Advances the animations by delta seconds and samples the pose.
    virtual void Step(float delta) = 0;
    // The procedural bone transforms, the constraints and the attachment
    // nodes' transforms of the current pose, in that order after a step.
    virtual void ApplyTransformProcedures() = 0;
    virtual void ApplyConstraints() = 0;
    virtual void UpdateAttachmentTransforms() = 0;
    // The skeleton's bones in skeleton order.
    virtual uint32_t GetBoneCount() const = 0;
    virtual String GetBoneName(uint32_t bone) const = 0;
    // The bone's model-space position and rotation in the current pose;
    // bone below GetBoneCount.
    virtual void GetBoneModelTransform(uint32_t bone, Vec3& position, Quaternion& rotation) const = 0;
    // The agent id animation events of the skeleton carry.
    virtual void SetAgentId(int32_t id) = 0;
    // The world pose of an attachment; false (output untouched) when the
    // skeleton has none of that name.
    virtual bool GetAttachmentGlobalPosition(const String& attachment, Vec3& position) = 0;
    virtual bool GetAttachmentGlobalOrientation(const String& attachment, Quaternion& rotation) = 0;
};

// What an animated system's blend-tree controller tells the owner of its
// skeleton: its first custom animation started (true), its last one ended
// (false).
class IAnimatedSystemOwner
{
public:
    virtual ~IAnimatedSystemOwner() = default;
    virtual void SetAnimationEnabled(bool enabled) = 0;
};

// The blend-tree controller of an animated physics system. Owned by whoever
// made it (CreateAnimatedSystemController).
class IWorldAnimatedSystemBlendTree
{
public:
    virtual ~IWorldAnimatedSystemBlendTree() = default;
    // The owner it reports custom animations to (not owned; null: none).
    virtual void SetOwner(IAnimatedSystemOwner* owner) = 0;
    // Whether it wants the explicit per-frame Update call.
    virtual bool WantsUpdate() const = 0;
    virtual void Update() = 0;
    virtual bool PlayAnimation(const String& name) = 0;
    virtual bool IsAnimationPlaying(const String& name) = 0;
    virtual bool SetAnimationSpeed(const String& name, float speed) = 0;
    // Plays an animation file as a custom animation.
    virtual bool PlayCustomAnimation(const String& file, float value, bool flag, bool extra) = 0;
    // Length and progress of a named animation; false when it knows none.
    virtual bool GetAnimationLength(const String& name, float& length) = 0;
    virtual bool GetAnimationProgress(const String& name, float& progress) = 0;
    virtual bool HasRunningCustomAnimations() const = 0;
};

class IWorldAnimation
{
public:
    virtual ~IWorldAnimation() = default;
    // A skeleton of the skeleton resource of that name; null when it cannot
    // be made. The caller owns it.
    virtual IWorldAnimatedSkeleton* NewAnimatedSkeleton(const String& skeletonName) { return nullptr; }
    // The animated-system blend-tree controller of the definition table's
    // class for the agent and skeleton; null when it cannot be made. The
    // caller owns it.
    virtual IWorldAnimatedSystemBlendTree* CreateAnimatedSystemController(IWorldAgent& agent,
                                                                          IWorldAnimatedSkeleton& skeleton,
                                                                          const CScriptObject& definition)
    {
        return nullptr;
    }
    // The skeleton's blend-tree state into the pending save game's writer,
    // respectively out of the save game being loaded, under the id.
    virtual void SaveAnimState(int32_t id, IWorldAnimatedSkeleton& skeleton) {}
    virtual void LoadAnimState(int32_t id, IWorldAnimatedSkeleton& skeleton) {}
};
