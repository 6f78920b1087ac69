#pragma once
// Skeletal animation as the world sees it. The animation subsystem stands
// above the world; the program fills this part at start-up with:
// - the factory of the skeletons skinned entities animate with (the default
//   makes none, and entities then keep their reference pose);
// - the blend-tree controllers of agents that animate a skinned entity
//   (movement behaviours), with the skeleton constraints scripts give them;
// - what the world's physics systems use: the animated skeleton that drives
//   the parts of an animated physics system, the blend-tree controller that
//   plays its animations and the store that keeps the blend-tree state in a
//   save game (the defaults make none, so no physics system is animated).
//
// Threads: the thread that builds entities (main, "Init" or loading) for
// the skeleton factory; main thread for the physics systems' part.

#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "world/AnimatedSkeleton.h"

#include <cstdint>
#include <memory>

class CBlendTreeController;
class CEntity;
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
    // The transform node of the named attachment while the skeleton is in a
    // world; 0xFFFFFFFF (no node) otherwise or for an unknown name.
    virtual uint32_t GetAttachmentNode(const String& attachment) { return 0xFFFFFFFFu; }
    // The skeleton as entities and scripts see it (the animation object
    // behind this one, owned by it); null when there is none.
    virtual IAnimatedSkeleton* GetAnimatedSkeleton() { return nullptr; }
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

// The blend-tree controller of an agent's movement behaviour, with the
// controller's operations under their own names. Owned by the behaviour
// (CreateAgentBlendTree); it must go before the entity it animates.
class IWorldAgentBlendTree
{
public:
    // Signal kinds the behaviours raise by name.
    static constexpr int32_t kSignalPlay = 1;
    static constexpr int32_t kSignalStop = 2;
    static constexpr int32_t kSignalCustom = 9;

    virtual ~IWorldAgentBlendTree() = default;
    // The per-frame update, and whether the controller asks for it.
    virtual void Update() = 0;
    virtual bool NeedsUpdate() const = 0;
    // True when a machine or handler took the signal.
    virtual bool RaiseSignal(int32_t kind, const String& name) = 0;
    // index from scripts: outside the weights nothing happens.
    virtual void SetMasterWeight(int32_t index, float weight) = 0;
    virtual bool RaiseTurn(int32_t degrees) = 0;
    virtual bool BlendedTurn(int32_t weightIndex, float degrees) = 0;
    virtual bool SetAnimationSet(const String& name) = 0;
    virtual String GetCurrentAnimationSet() const = 0;
    virtual bool SetPose(const String& name) = 0;
    virtual bool GetAnimationTransposition(const String& name, Vec3& out) = 0;
    virtual bool GetAnimationLength(const String& name, float& out) = 0;
    virtual bool GetAnimationLength_R(const String& name, float& out) = 0;
    virtual bool GetAnimationProgress(const String& name, float& out) = 0;
    virtual bool PlayCustomAnimationFile(const String& file, float blendTime, bool flagA, bool flagB) = 0;
    virtual bool IsAnimationPlaying(const String& name) = 0;
    virtual bool SetAnimationSpeed(const String& name, float speed) = 0;
    // The speed of the current animation node; false when there is none.
    virtual bool SetCurrentAnimationSpeed(float speed) = 0;
    // The playback speed override of the whole controller.
    virtual void SetSpeed(float speed) = 0;
    // -1 when the controller has no private value of that name; an unknown
    // id sets nothing.
    virtual int32_t GetPrivateValueId(const String& name) const = 0;
    virtual void SetPrivateValue(int32_t id, float value) = 0;
    // The root motion of the animations over timeStep seconds (zero when
    // the tree moves no root).
    virtual void GetRootMotion(float timeStep, Vec3& translation, Quaternion& rotation) const = 0;
    // The skeleton evaluates the blend tree (on) or keeps its own pose
    // (off); the entity's pre-tick lists follow.
    virtual void SetBlendTreeActive(bool active) = 0;
    // The controller itself, for the animation system's own calls; null
    // when there is none behind this object (test doubles).
    virtual CBlendTreeController* GetController() = 0;
};

class IWorldAnimation
{
public:
    virtual ~IWorldAnimation() = default;
    // A new skeleton of the rig at path (an engine path of a kit asset,
    // without ".hkt"), the caller's; null without animation. A rig that does
    // not load gives a skeleton that does nothing (and answers neutrally).
    virtual std::unique_ptr<IAnimatedSkeleton> CreateSkeleton(const String& path) { return nullptr; }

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

    // The blend-tree controller the table describes for the agent, built on
    // the animated skeleton of mesh (a skinned mesh; its skeleton resource
    // names the rig); null when the mesh has no animated skeleton or the
    // table gives no controller.
    virtual std::unique_ptr<IWorldAgentBlendTree> CreateAgentBlendTree(int32_t agentId, CEntity& mesh,
                                                                       const CScriptObject& table)
    {
        return nullptr;
    }
    // The mesh's skeleton takes the animation constraints the table
    // describes (cached by the skeleton's resource); false when the mesh
    // has no animated skeleton.
    virtual bool AcquireSkeletonConstraints(CEntity& mesh, const CScriptObject& table) { return false; }
};
