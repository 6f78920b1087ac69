#pragma once

// The blend-tree nodes and animated skeletons as the script API sees them.
//
// The script classes CAnimNode (with CAnimNodeAnimation, CAnimNodeBlend,
// CAnimNodeOverride and CAnimNodeSelect below it) and CAnimAnimatedSkeleton
// stand for handles: the address of the animation object a handle stands
// for, typed by its script class. The script API never looks through a
// handle; every operation goes to IScriptAnimNodes, which the program fills
// from the animation subsystem (its neutral default answers 0, false, null
// and makes nothing). A handle of a derived class is also a handle of its
// base (a blend is a node), as the script classes are.
//
// Script instances hold keys, not handles: a script may keep a node or a
// skeleton past the skeleton's life (a level change), and its instance
// must then be null, not a stale address. Keys come from and go back
// through the same interface, at every use.
//
// Ownership: nodes belong to their skeleton (made for it, deleted with it);
// skeletons to their owners (a skinned mesh). An instance does not own its
// object. Main thread (the scripts' thread).

#include <cstdint>

#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

class CEntity;
class IWorldAnimatedSkeleton;

namespace ScriptAnimHandle
{
// Never made: only pointers to them exist, each the address of the object.
struct SNode
{
    SNode() = delete;
};
struct SNodeAnimation : SNode
{
};
struct SNodeBlend : SNode
{
};
struct SNodeOverride : SNode
{
};
struct SNodeSelect : SNode
{
};
struct SSkeleton
{
    SSkeleton() = delete;
};
}

// What the scripts ask of nodes and skeletons. Handles given here are live
// objects of their kind (the natives pass null only where a parameter says
// so). Index and name arguments come from scripts unchecked: the
// operations check them.
class IScriptAnimNodes
{
public:
    using SNode = ScriptAnimHandle::SNode;
    using SNodeAnimation = ScriptAnimHandle::SNodeAnimation;
    using SNodeBlend = ScriptAnimHandle::SNodeBlend;
    using SNodeOverride = ScriptAnimHandle::SNodeOverride;
    using SNodeSelect = ScriptAnimHandle::SNodeSelect;
    using SSkeleton = ScriptAnimHandle::SSkeleton;

    virtual ~IScriptAnimNodes() = default;

    // ---- Keys held by script instances

    // A key no other live or earlier node (skeleton) had, standing for it
    // while it lives; false when the object can have none.
    virtual bool KeyOfNode(SNode& node, uint64_t& key) { return false; }
    virtual bool KeyOfSkeleton(SSkeleton& skeleton, uint64_t& key) { return false; }
    // The live object under key, null once it is gone (or for a key never
    // given).
    virtual SNode* NodeOfKey(uint64_t key) { return nullptr; }
    virtual SSkeleton* SkeletonOfKey(uint64_t key) { return nullptr; }

    // ---- Making nodes (owned by the skeleton)

    virtual SNodeBlend* CreateBlend(SSkeleton& skeleton) { return nullptr; }
    // The node of the named animation of the skeleton's assets (a node
    // whose animation does not load plays nothing).
    virtual SNodeAnimation* CreateAnimation(SSkeleton& skeleton, const String& name, bool loop) { return nullptr; }
    virtual SNodeOverride* CreateOverride(SSkeleton& skeleton, SNode& base, SNode& over) { return nullptr; }
    virtual SNodeSelect* CreateSelect(SSkeleton& skeleton) { return nullptr; }

    // ---- Any node

    virtual void SetWeight(SNode& node, float weight) {}
    virtual float GetWeight(SNode& node) { return 0.0f; }
    virtual float GetComputedWeight(SNode& node) { return 0.0f; }
    virtual void SetMasterWeight(SNode& node, int32_t index) {}
    virtual void SetMasterWeightRemapped(SNode& node, int32_t index, float low, float peak, float high) {}
    virtual uint32_t GetMasterWeightIndex(SNode& node) { return 0; }
    virtual int32_t GetChildrenCount(SNode& node) { return 0; }
    // Null outside the children.
    virtual SNode* GetChildren(SNode& node, int32_t index) { return nullptr; }
    virtual String GetDescription(SNode& node) { return String(); }
    virtual SNodeAnimation* AsAnimationNode(SNode& node) { return nullptr; }
    virtual void RecursiveOverrideSpeed(SNode& node, float speed) {}
    virtual void SetLocalTime(SNode& node, float time) {}
    virtual float GetLocalTime(SNode& node) { return 0.0f; }
    virtual void SetSpeed(SNode& node, float speed) {}
    virtual float GetSpeed(SNode& node) { return 0.0f; }

    // ---- Animation leaves

    virtual float GetAnimationLength(SNodeAnimation& node) { return 0.0f; }
    virtual String GetAnimationName(SNodeAnimation& node) { return String(); }
    // An opaque number naming the animation the node plays: not 0, the
    // same for every node of that animation while the program runs, never
    // an address. 0 for a node that plays nothing.
    virtual int64_t GetAnimation(SNodeAnimation& node) { return 0; }
    virtual void DynamicActivate(SNodeAnimation& node, SSkeleton& skeleton) {}
    // A cursor for (ownerId, entityId) when the node has none (an existing
    // one keeps its ids), then bound to the events of animation from the
    // events table. Nothing while the node's skeleton is in no world.
    virtual void SetupEvents(SNodeAnimation& node, int32_t ownerId, int32_t entityId, const String& animation,
                             const CScriptObject& events)
    {
    }
    virtual Vec3 GetAnimationTransposition(SNodeAnimation& node, float time) { return Vec3(); }
    virtual Quaternion GetAnimationRotation(SNodeAnimation& node, float time) { return Quaternion(); }

    // ---- Inner nodes (a null child is refused: nothing is added)

    virtual void BlendAddChild(SNodeBlend& node, SNode* child) {}
    virtual void OverrideSetInput(SNodeOverride& node, SNode* input) {}
    virtual void OverrideSetBalance(SNodeOverride& node, float target, float time) {}
    virtual float OverrideGetBalance(SNodeOverride& node) { return 0.0f; }
    virtual void OverrideBone(SNodeOverride& node, const char* bone, float value) {}
    // The new entry's index, -1 for a null child.
    virtual int32_t SelectAddChild(SNodeSelect& node, SNode* child) { return -1; }
    virtual void SelectSwitch(SNodeSelect& node, int32_t index, float fade) {}

    // ---- Skeletons

    // The entity's animated skeleton, null when it has none.
    virtual SSkeleton* GetEntitySkeleton(CEntity& entity) { return nullptr; }
    // The animated skeleton behind a physics system's skeleton, null when
    // it has none.
    virtual SSkeleton* GetWorldSkeleton(IWorldAnimatedSkeleton& skeleton) { return nullptr; }
    virtual void SetBlendTreeActive(SSkeleton& skeleton, bool active) {}
    // A null node is refused (the tree keeps its child).
    virtual void SetBlendTreeRoot(SSkeleton& skeleton, SNode* node) {}
    // The tree's root node (a node whose one child is the tree), null for
    // a skeleton without one.
    virtual SNode* GetBlendTreeRoot(SSkeleton& skeleton) { return nullptr; }
    // dt 0 answers the zero vector.
    virtual Vec3 GetMovementDelta(SSkeleton& skeleton, float dt) { return Vec3(); }
    virtual float GetBlendTreeMasterWeight(SSkeleton& skeleton, int32_t index) { return 0.0f; }
    virtual void SetBlendTreeMasterWeightsCount(SSkeleton& skeleton, int32_t count) {}
    virtual void SetBlendTreeMasterWeight(SSkeleton& skeleton, int32_t index, float value) {}
    virtual Vec3 GetAttachmentGlobalPosition(SSkeleton& skeleton, const String& name) { return Vec3(); }
    virtual Quaternion GetAttachmentGlobalOrientation(SSkeleton& skeleton, const String& name)
    {
        return Quaternion();
    }
    virtual void SetUseFovCorrection(SSkeleton& skeleton, const String& list) {}
    virtual int32_t GetFloatTrackIndex(SSkeleton& skeleton, const char* name) { return -1; }
    virtual float GetFloatTrack(SSkeleton& skeleton, int32_t index) { return 0.0f; }

    // ---- Animation files

    // The duration in seconds of the one animation of the kit asset at
    // path; 0 when it holds none or several.
    virtual float GetAnimationLengthStatic(const String& path) { return 0.0f; }
};
