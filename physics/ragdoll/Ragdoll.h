#pragma once
// CRagdoll: the physics skeleton of one skinned-mesh entity. The rigid
// bodies and joints of a kit ragdoll taken from a kit asset (cloned, with
// the joints replaced by powered ones), the asset's two skeleton mappers
// between the ragdoll skeleton and the entity's animation skeleton, one
// entity info per body (so contact and ray queries find the entity) and a
// table of collision layers per bone and drive mode.
//
// The ragdoll owns its instances (CRagdollInstance, RagdollInstance.h): the
// build makes instance 0, the whole ragdoll, in keyframed mode. Bone
// indices are ragdoll-skeleton bones unless called animation bones; bone
// masks are 32-bit, so a ragdoll skeleton has at most 32 bones. An
// instance index is a byte; 255 (NO_INSTANCE) means none.
//
// Checks at the boundary: a ragdoll whose asset has no ragdoll, whose
// ragdoll has no skeleton or more than 32 bones, or whose skeleton, mappers
// and bone-to-body map do not fit each other is refused at build: one
// message through the message sink, no instance (GetLiveInstances() 0),
// nothing else changed. Bone and instance indices from scripts and saves
// are range-checked by every query: outside the ragdoll they answer the
// none value of the query (null, -1, 0, the empty string, the empty box,
// 255, false).
//
// Life: the owning skinned mesh builds it, adds and removes its instance
// with itself, drives it every frame and destroys its instance with
// itself; whoever destroys the last live instance destroys the ragdoll.
//
// Threads: building, destruction, world addition and removal, slot changes
// and the queries run serially with the scripts (main thread, or loading
// while the main thread does no world work). DriveInstance runs on the main
// thread before the physics step; ReadBackInstance and FollowAnimation run
// in the owners' transform jobs, several ragdolls at once, while no step
// runs: each touches only its own instance, pose and bodies (body-local
// kit calls) and reads the shared fields.

#include "core/AABB.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "physics/PhysicsUserData.h"
#include "physics/PhysicsWorld.h"
#include "platform/anim/QsTransform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace anim
{
class Pose;
class RagdollInstance;
struct Skeleton;
struct SkeletonMapper;
} // namespace anim
namespace kit
{
class Constraint;
class RigidBody;
} // namespace kit

class CHavokRes;
class CRagdollInstance;
class IWorldSkinnedMesh;

enum ERagdollDriveMode : uint8_t
{
    RDM_DYNAMIC = 0,
    RDM_KEYFRAMED = 1,
    RDM_POWERED = 2,
    RDM_INACTIVE = 3,
};

// How a merged child's bodies collide: joining the parent's collision
// system (its system group, sub-system ids raised above the parent's), or
// keeping their own.
enum ERagdollMergeType : int32_t
{
    RMT_SYSTEM_EXPAND = 1,
    RMT_SYSTEMS_ATTACHED = 2,
};

// A ball-and-socket chain over a run of bones: the chain constraint and
// the mask of the bones it links (start bone included).
struct SRagdollChain
{
    kit::Constraint* constraint = nullptr;
    uint32_t bones = 0;
};

// A stump body left at a cut, with its joint and user data.
struct SRagdollAttachment
{
    kit::RigidBody* body = nullptr;
    kit::Constraint* constraint = nullptr;
    CPhysicsEntityInfo info;
};

class CRagdoll
{
public:
    static constexpr uint8_t NO_INSTANCE = 255;
    static constexpr uint32_t MAX_BONES = 32;

    // Builds the ragdoll of the asset for owner (null in tests: no entity
    // in the user data). physics: not owned, must outlive the ragdoll. res:
    // the caller keeps its own reference; the ragdoll takes one. anim
    // skeleton: the owner's animation skeleton (not owned, may be null:
    // then the mappers' own skeletons are used).
    CRagdoll(CPhysicsWorld& physics, CHavokRes& res, const anim::Skeleton* animSkeleton, IWorldSkinnedMesh* owner);
    ~CRagdoll();
    CRagdoll(const CRagdoll&) = delete;
    CRagdoll& operator=(const CRagdoll&) = delete;

    // Instances that exist; 0 after a refused build.
    int32_t GetLiveInstances() const { return m_liveInstances; }
    CPhysicsWorld& GetPhysics() const { return m_physics; }
    IWorldSkinnedMesh* GetOwner() const { return m_owner; }

    // ---- Bone mapping (pure queries)

    // The ragdoll bone an animation bone follows (its own simple mapping,
    // else its nearest mapped ancestor's; 0 past the root or outside).
    int32_t MapAnimBoneToRagdollBone(int32_t animBone) const;
    // Appends every animation bone, in index order, that maps to the bone.
    void GetAnimBonesOfRagdollBone(int32_t bone, std::vector<int32_t>& out) const;
    // Appends the bone's children (index order), then its parent.
    void GetBoneNeighbours(int32_t bone, std::vector<int32_t>& out) const;
    int32_t GetBoneParent(int32_t bone) const;
    int32_t GetBoneByName(const String& name) const;
    uint32_t GetNumBones() const;

    // ---- Bodies and instances

    // The body of the bone in the ragdoll's own kit ragdoll; null for none.
    kit::RigidBody* GetBoneRigidBody(int32_t bone) const;
    kit::Constraint* GetBoneConstraint(int32_t bone) const;
    // The first live instance holding the body; NO_INSTANCE for none.
    uint8_t FindInstanceOfBody(const kit::RigidBody* body) const;
    uint8_t FindInstanceOfBone(int32_t bone) const;
    uint32_t GetInstanceSlotCount() const { return uint32_t(m_instances.size()); }
    // index below GetInstanceSlotCount().
    CRagdollInstance& GetInstance(uint8_t index) const { return *m_instances[index]; }
    // The instance at index, null outside the slots or for an inactive one.
    CRagdollInstance* FindInstance(uint32_t index) const;
    uint8_t GetInstanceIndex(const CRagdollInstance& instance) const;
    anim::RagdollInstance* GetInstanceKitRagdoll(int32_t bone) const;
    int32_t GetInstanceRootBone(int32_t bone) const;
    uint32_t GetBonesMask(const anim::RagdollInstance& kitRagdoll) const;

    // ---- Body queries (none values for a bone without a body)

    Vec3 GetBonePosition(int32_t bone) const;
    Quaternion GetBoneRotation(int32_t bone) const;
    float GetBoneMass(int32_t bone) const;
    CPhysicsEntityInfo* GetBoneUserData(int32_t bone) const;
    String GetBoneName(int32_t bone) const;
    // The union of the world boxes of the bone's instance's bodies; the
    // empty box (min +max float, max -max float) without an instance.
    AABB GetBoneBounds(int32_t bone) const;
    float GetRootBoneSpeed() const;
    // A body's unscaled motion settings.
    static void GetBodySettings(const kit::RigidBody& body, SBodyMotionSettings& out);

    // ---- Collision layers

    // The table's layer of the bone in a mode (0 to 2); 0 outside.
    uint32_t GetBoneLayer(int32_t bone, uint8_t mode) const;
    void SetBoneLayer(int32_t bone, uint8_t mode, uint32_t layer);
    // Every body of the instance (and its expand-merged children) joins
    // the system group.
    void SetInstanceSystemGroup(uint8_t instance, uint16_t group);

    // ---- Other

    // Joins the bone's body to other with a limited hinge at pivot about
    // axis (world space) and puts the bone's instance on layer 7; false for
    // a bone without a body.
    bool CreateBoneHinge(int32_t bone, kit::RigidBody& other, const Vec3& pivot, const Vec3& axis);
    void SnapInstanceToAnimation(uint8_t instance);
    void AddInstanceToWorld(uint8_t instance);
    void RemoveInstanceFromWorld(uint8_t instance);
    // Destroys a live instance and frees its slot; nothing for another.
    void DestroyInstance(uint8_t instance);
    // Moves (or swaps) an instance to another slot; false, changing
    // nothing, for a source outside the slots or a target at or past 255.
    bool MoveInstance(uint8_t from, uint32_t to);
    // Whether no part holds the slot: past the slots, a freed one, or (past
    // the first 32, which keep no free mark) one whose instance is inactive.
    bool IsInstanceSlotFree(uint32_t index) const;
    uint8_t AllocateInstanceSlot();

    // ---- Merging, chains and splitting (Ragdoll_merge.cpp,
    // Ragdoll_split.cpp). Serial with the scripts, like building.

    // Hangs child on this ragdoll's bone of that name: the child's root
    // bone must carry the name; the child's instance 0 then has this
    // ragdoll's body at the bone as its bone-0 body and its own root body
    // leaves the world. False, changing nothing, when the child is this
    // ragdoll or merged already, has no instance 0 or no root body, its
    // root bone is not so named, or this ragdoll has no body of that name.
    bool Merge(CRagdoll& child, const String& boneName, ERagdollMergeType type);
    // On a merged child: its own root body comes back at the parent body's
    // place and velocity, the joints go back to it; nothing when not merged.
    void Unmerge();
    int32_t GetMergeType() const { return m_mergeType; }
    // Replaces the joints from the start bone down to the end bone (more
    // than two bones, every one with a body in the end bone's instance and
    // a joint to its parent below the start) by one ball-and-socket chain;
    // the joints below the start keep only their limits. Nothing for
    // names that are missing, a run that is too short or not a line down
    // the skeleton.
    void CreateChain(const String& startName, const String& endName);
    // Removes every chain through the bone, giving its bones back their
    // own (powered) joints.
    void RemoveChainsOfBone(int32_t bone);
    const std::vector<SRagdollChain>& GetChains() const { return m_chains; }
    // Cuts the bone and its descendants off the instance into a new
    // instance (dynamic, its own system group, no entity); with
    // leaveStump a copy of the bone's body stays joined to its parent on
    // the attachment layer. The new index, or NO_INSTANCE (nothing changed
    // but the chains through the bone) for bone 0, a bone without a body
    // in the instance, a part left without bodies or no slot left.
    uint8_t SplitAtBone(uint8_t instance, int32_t bone, bool leaveStump);
    // Cuts out the piece from the upper bone down to (not including) the
    // lower bone, a descendant of it: the piece becomes a new instance; a
    // stump copy of the upper bone's body joins the part above to the part
    // below. NO_INSTANCE as SplitAtBone, or when the lower bone is not
    // below the upper one.
    uint8_t SplitAtMiddle(uint8_t instance, int32_t upperBone, int32_t lowerBone);
    // Splits a kit ragdoll at the bone into the part without the bone's
    // subtree (kept) and the subtree (cut): bodies in bone order, the
    // joints of their bones but the root body's (and, with
    // excludeCutJoint, the cut bone's). False (outs untouched) when the
    // bone has no body, its body no user data, or a part has no body;
    // else one reference to each out, the caller's.
    bool SplitKitRagdoll(const anim::RagdollInstance& kitRagdoll, int32_t bone, anim::RagdollInstance*& kept,
                         anim::RagdollInstance*& cut, bool excludeCutJoint) const;
    // One more than the largest sub-system id among the bodies of the live
    // instances; 0 when they have no bodies.
    uint32_t GetFreeSubSystemId() const;
    // The bone whose body it is in the kit ragdoll; -1 for none.
    static int32_t GetBoneOfBody(const anim::RagdollInstance& kitRagdoll, const kit::RigidBody* body);

    // ---- Attachments (stumps) of the bones in mask that have one

    // Destroys them (out of the world first).
    void RemoveAttachments(uint32_t mask);
    void AddAttachmentsToWorld(CPhysicsWorld& world, uint32_t mask);
    void RemoveAttachmentsFromWorld(CPhysicsWorld& world, uint32_t mask);

    // ---- Per frame (the owner's phases)

    // Drives the instance to the animation pose (main thread, before the
    // step); dt: the physics time this frame simulates (> 0).
    void DriveInstance(float dt, float blendWeight, anim::Pose* animPose, const Matrix44& world, uint8_t instance);
    // Physics moves the animation: reads the bodies (when the world
    // stepped this frame) and writes the animation pose.
    void ReadBackInstance(anim::Pose* animPose, const Matrix44& world, uint8_t instance);
    // The animation moves the ragdoll: bodies follow with velocities.
    void FollowAnimation(anim::Pose* animPose, const Matrix44& world, uint8_t instance);

    // ---- Fields the instances read

    anim::RagdollInstance* GetKitRagdoll() const { return m_ragdoll; }
    const anim::Skeleton* GetRagdollSkeleton() const { return m_ragdollSkeleton; }
    const anim::Skeleton* GetAnimSkeleton() const { return m_animSkeleton; }
    const anim::SkeletonMapper* GetAnimToRagdoll() const { return m_animToRagdoll; }
    const anim::SkeletonMapper* GetRagdollToAnim() const { return m_ragdollToAnim; }
    CHavokRes& GetHavokRes() const { return m_havokRes; }
    // The asset's own ragdoll (settings to restore from); null after unload.
    anim::RagdollInstance* GetResourceRagdoll() const;
    SRagdollAttachment& GetAttachment(int32_t bone) { return m_attachments[size_t(bone)]; }
    uint32_t GetAttachmentMask() const { return m_attachmentMask; }
    // The bones at which the ragdoll was cut (SplitAtBone's bone,
    // SplitAtMiddle's upper bone); kept for the ragdoll's life.
    uint32_t GetSplitBonesMask() const { return m_splitBonesMask; }
    bool IsMerged() const { return m_mergeType != 0; }
    CRagdoll* GetParent() const { return m_parent; }
    int32_t GetParentBone() const { return m_parentBone; }
    const std::vector<CRagdoll*>& GetChildren() const { return m_children; }
    const std::vector<CPhysicsEntityInfo>& GetBodyInfos() const { return m_bodyInfos; }
    uint16_t GetSystemGroup() const { return m_systemGroup; }

private:
    // The hint the constraint tree's inertias are optimised with, at build
    // and again after a merge, so a merged tree is tuned as a built one.
    static constexpr float kInertiaHint = 1.5f;

    bool Build(const anim::Skeleton* animSkeleton);
    bool IsBone(int32_t bone) const { return bone >= 0 && uint32_t(bone) < GetNumBones(); }
    // The body of bone 0 of a merged ragdoll is its parent's at the merge
    // bone: the ragdoll and bone a body query reads.
    void MergeWalk(const CRagdoll*& ragdoll, int32_t& bone) const;
    // A system group from the filter (never 0, which is no group).
    uint16_t TakeSystemGroup();
    // Whether every bone of the chain has a body in the kit ragdoll and
    // none is an attachment bone of the instance.
    bool ChainLiesIn(const SRagdollChain& chain, const CRagdollInstance& instance) const;
    // The chains and merged children of the instance leave the world.
    void DetachFromInstance(uint8_t instance);
    // The stump of bone: a clone of body on the attachment layer with the
    // user data copied from body's; its joint is set by the caller.
    SRagdollAttachment& MakeStump(int32_t bone, kit::RigidBody& body);
    // The new instance of a split: dynamic, from the part, with the source
    // instance's pose, place and slow motion, its own system group.
    uint8_t InitSplitInstance(CRagdollInstance& source, anim::RagdollInstance& part, uint32_t attachmentBones,
                              int32_t pinnedBone);

    CPhysicsWorld& m_physics;
    CHavokRes& m_havokRes;
    IWorldSkinnedMesh* m_owner;
    bool m_holdsRes = false;
    anim::RagdollInstance* m_ragdoll = nullptr;
    const anim::Skeleton* m_ragdollSkeleton = nullptr;
    const anim::Skeleton* m_animSkeleton = nullptr;
    const anim::SkeletonMapper* m_animToRagdoll = nullptr;
    const anim::SkeletonMapper* m_ragdollToAnim = nullptr;
    int32_t m_liveInstances = 0;
    std::vector<std::unique_ptr<CRagdollInstance>> m_instances;
    uint32_t m_freeSlots = 0;
    std::vector<SRagdollAttachment> m_attachments;
    std::vector<uint16_t> m_boneLayers;
    std::vector<CPhysicsEntityInfo> m_bodyInfos;
    uint32_t m_attachmentMask = 0;
    uint32_t m_splitBonesMask = 0;
    CRagdoll* m_parent = nullptr;
    int16_t m_parentBone = -1;
    int32_t m_mergeType = 0;
    std::vector<CRagdoll*> m_children;
    std::vector<SRagdollChain> m_chains;
    uint16_t m_systemGroup = 0;
};
