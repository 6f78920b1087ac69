#pragma once
// CAnimAnimatedSkeleton: the animation state of one skinned object (a
// character, a weapon in the hands, an animated physics system, a cutscene
// actor): the kit's animated skeleton and pose for one rig, the root of the
// object's blend tree and its nodes, the attachment points (every bone,
// then the asset's named points) with their transform nodes while the
// object is in the world, and the procedural bone transforms.
//
// Each frame the owner runs four phases in this order: Step (blend tree,
// procedures' time), ApplyTransformProcedures (sample the animations into
// the pose, then run the procedures), ApplyConstraints,
// UpdateAttachmentTransforms (the attachment nodes from the pose, corrected
// for a first-person field of view when asked). A ragdoll-driven owner runs
// only the last two, after the ragdoll wrote the pose; a pose refresh
// (physics systems, cutscenes) is Step(1e-05) with IK off.
//
// A rig that does not load leaves the skeleton invalid: no kit objects, no
// root, no attachments; every call does nothing and answers neutral values
// (-1, zeros, the identity). Bone and float-slot indices are checked:
// outside the rig they are refused (see each call), never read.
//
// It is the world's IAnimatedSkeleton: the interface's names forward to
// the ones here (IsAnimating: IsBlendTreeActive; GetModelSpaceMatrices:
// GetBoneMatrices; RemoveProcedure: RemoveTransformProcedure;
// SetProcedureVec4: SetTransformProcedureVector; CreateLocalSpaceProcedure:
// CreateLocalSpaceTransform; GetAttachmentNode:
// GetAttachmentTransformByName). AsAnimAnimatedSkeleton is the one checked
// way from the interface to this class.
//
// Threads: one thread at a time per skeleton (its owner's tick thread).
// ApplyConstraints and UpdateAttachmentTransforms may run in
// transform-preparation jobs, many skeletons at once: each touches only
// its own pose and its own nodes and their subtrees.

#include "animation/nodes/AnimNodeRoot.h"
#include "animation/skeleton/SkeletonIK.h"
#include "animation/skeleton/AnimTransformProcedure.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Memory.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "world/AnimatedSkeleton.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimationSystem;
class IBlendTreeReport;
struct CAnimConstraintNode;
class CHavokRes;
class CHavokResManager;
class CWorld;
namespace anim
{
class AnimatedSkeleton;
class AnimationControl;
class Pose;
struct Skeleton;
} // namespace anim

// One attachment point: a bone (offset the identity) or a named point of
// the asset (offset its bone-from-attachment matrix; rows are the point's
// axes and position in the bone's space).
struct CSkeletonAttachment
{
    String name;
    int32_t bone = -1;
    Matrix44 offset;
    // Its node while the skeleton is in the world, else -1 (all bits).
    uint32_t node = 0xFFFFFFFFu;
    // Cleared for the names listed in SetUseFovCorrection.
    bool useFovCorrection = true;
};

namespace BinarySerialization
{
class CMemoryReader;
class CMemoryWriter;
} // namespace BinarySerialization

class CAnimAnimatedSkeleton final : public IAnimatedSkeleton
{
public:
    static constexpr uint32_t NO_NODE = 0xFFFFFFFFu;
    using TAnimAlloc = TaggedAllocator<MEMTAG_ANIMATION>;

    // The rig of the kit asset at path (engine path without ".hkt"), taken
    // from assets with one reference held. assets must outlive the skeleton.
    // system: the constraint cache, IK blockers and agents the skeleton
    // uses (not owned, must outlive it); null: no constraints, and the IK
    // pass does nothing. A constraint list the cache holds for the asset is
    // acquired at once.
    CAnimAnimatedSkeleton(CHavokResManager& assets, const String& path, CAnimationSystem* system = nullptr);
    // Leaves the world first when still in it (the camera's list too), then
    // frees the procedures not owned elsewhere and every node, and releases
    // the constraint list.
    ~CAnimAnimatedSkeleton() override;
    CAnimAnimatedSkeleton(const CAnimAnimatedSkeleton&) = delete;
    CAnimAnimatedSkeleton& operator=(const CAnimAnimatedSkeleton&) = delete;

    bool IsValid() const { return m_resource != nullptr; }
    const String& GetPath() const { return m_path; }

    // ---- Serials
    //
    // Every skeleton gets a number no other skeleton of the run has (never
    // 0), listed while it lives. Whoever keeps a skeleton or one of its
    // nodes past a frame (script handles) keeps the serial and the node's
    // index, and finds null once the skeleton is gone rather than a stale
    // address. Any thread.

    uint32_t GetSerial() const { return m_serial; }
    // The live skeleton with serial, or null.
    static CAnimAnimatedSkeleton* FindBySerial(uint32_t serial);
    // The position of node among the nodes the skeleton owns (a node keeps
    // its position for the skeleton's life), -1 when it owns no such node.
    int32_t GetNodeIndex(const CAnimNode* node) const;
    // The owned node at index, null past them.
    CAnimNode* GetNodeAt(uint32_t index) const { return index < m_nodes.Count() ? m_nodes[index] : nullptr; }

    // ---- Bones and pose

    // The rig's, 0 without one; the same for the skeleton's whole life (the
    // rig is loaded once, when it is made).
    uint32_t GetBoneCount() const override;
    const char* GetBoneName(uint32_t bone) const override;
    int32_t GetBoneIndex(const char* name) const override;
    // -1 for a root or a bone outside the rig.
    int32_t GetBoneParentIndex(int32_t bone) const;
    // The bone's model-space translation and rotation; zeros and the
    // identity outside the rig.
    void GetBoneModelTransform(int32_t bone, Vec3& position, Quaternion& rotation);
    // Model-space matrices of bones 0 .. count - 1 after syncing the pose;
    // bones past the rig get the identity.
    void GetBoneMatrices(Matrix44* out, uint32_t count);
    void GetModelSpaceMatrices(Matrix44* out, uint32_t count) override { GetBoneMatrices(out, count); }
    int32_t GetFloatTrackIndex(const char* name) const;
    // The float slot's value of the last sampling; 0 outside the slots.
    float GetFloatTrack(int32_t index) const;
    // The rig, null when invalid.
    const anim::Skeleton* GetRig() const;
    // The pose, null when invalid.
    anim::Pose* GetPose() override { return m_pose.get(); }
    anim::AnimatedSkeleton* GetKitSkeleton() { return m_kitSkeleton.get(); }
    int32_t GetOwnerAgentId() const override { return m_ownerAgentId; }
    // The kit assets the rig came from (animation leaves load from them).
    CHavokResManager& GetAssets() const { return m_assets; }
    // The animation system given at construction, or null.
    CAnimationSystem* GetSystem() const { return m_system; }
    // The world the skeleton is in, or null while out of it.
    CWorld* GetWorld() const { return m_world; }
    void SetOwnerAgentId(int32_t agent) override { m_ownerAgentId = agent; }

    // ---- Blend tree

    // Node registration (the nodes' constructors call these): the skeleton
    // owns every node given to AddNode (deleted with it); transition nodes
    // also get UpdateTransitions every Step, in registration order;
    // animation nodes are listed apart. Null is ignored.
    void AddNode(CAnimNode* node);
    void AddTransitionNode(CAnimNode* node);
    void AddAnimationNode(CAnimNode* node);
    uint32_t GetAnimationNodeCount() const { return m_animationNodes.Count(); }
    // index below GetAnimationNodeCount().
    CAnimNode* GetAnimationNode(uint32_t index) const { return m_animationNodes[index]; }
    // False deactivates the tree (the root's DeactivateTree).
    void SetBlendTreeActive(bool active);
    // A controller, a root, and the root active.
    bool IsBlendTreeActive() const;
    bool IsAnimating() override { return IsBlendTreeActive(); }
    // The weight pass alone, whatever the root's active flag.
    void UpdateBlendTreeWeights();
    // The node becomes the root's only child, one weight pass runs, the root
    // becomes active.
    void SetBlendTreeRoot(CAnimNode* node);
    CAnimNodeRoot* GetBlendTreeRoot() const { return m_root; }
    // Exactly count entries, all 0.
    void SetBlendTreeMasterWeightsCount(uint32_t count);
    uint32_t GetBlendTreeMasterWeightsCount() const { return m_masterWeights.Count(); }
    const float* GetBlendTreeMasterWeights() const { return m_masterWeights.Data(); }
    // 0 outside the array; the setter ignores indices outside it.
    float GetBlendTreeMasterWeight(int32_t index) const;
    void SetBlendTreeMasterWeight(int32_t index, float value);
    // Not owned (the controller's owner deletes it).
    void SetController(IBlendTreeReport* controller) { m_controller = controller; }
    IBlendTreeReport* GetController() const { return m_controller; }
    // The saved animation state (AnimSkeletonState.cpp): the blend-tree
    // controller's block, the node tree's records, then a trailer block
    // {master weights, the tree's structure hash, the controller's state
    // hash}. Nothing without a blend-tree controller.
    void SaveAnimationState(BinarySerialization::CMemoryWriter& writer) const;
    // Reads it back (nothing without a controller). The master weights
    // keep their count: min(saved, present) values are copied. A damaged
    // state may have applied in part: the reader's error flag tells, and
    // the caller restores (the state store does).
    void LoadAnimationState(BinarySerialization::CMemoryReader& reader);
    float GetMotionScale() const { return m_motionScale; }
    float GetLastStepTime() const { return m_lastStepTime; }
    uint32_t GetNodeCount() const { return m_nodes.Count(); }

    // ---- The per-frame phases

    void Step(float dt) override;
    // entity: the owner, or null (procedures that need a target do nothing,
    // and there is no IK). With withIK the leg IK pass runs after the
    // procedures when the skeleton has IK state (a_ik_enabled read here).
    void ApplyTransformProcedures(CEntity* entity, bool withIK) override;
    // The bone constraints' pass (while a_constraints_enabled is non-zero
    // and the skeleton holds a list): both spaces of the pose made current,
    // then each constraint in list order.
    void ApplyConstraints() override;
    void UpdateAttachmentTransforms() override;
    // How often each phase ran on this skeleton (an invalid one runs none;
    // the attachments' pass counts only while in a world). A mesh its
    // ragdoll drives runs the last two alone.
    struct SPhaseCounts
    {
        uint32_t steps = 0;
        uint32_t procedures = 0;
        uint32_t constraints = 0;
        uint32_t attachments = 0;
    };
    const SPhaseCounts& GetPhaseCounts() const { return m_phaseCounts; }

    // ---- Leg IK (the mesh's script functions "IKEnable", "IsIKEnable",
    // "IKSetFilterParams", "IKCreateFootPlacementSolver",
    // "IKCreateThreeJointsSolver"; see SkeletonIK.h)

    // Nothing without IK state; calls nest.
    void SetIKEnabled(bool enable) override;
    bool IsIKEnabled() const override { return m_ik != nullptr && m_ik->IsEnabled(); }
    // These three create the IK state when absent (an invalid skeleton has
    // none: they do nothing). The solver calls answer whether the table was
    // taken.
    void SetIKFilterParams(float rate, float limit) override;
    bool CreateFootPlacementSolver(const CScriptObject& table) override;
    bool CreateThreeJointsSolver(const CScriptObject& table) override;
    // Null until a set-up call made it.
    CSkeletonIK* GetIK() const { return m_ik.get(); }

    // ---- Constraints

    // When the skeleton holds no list: takes the cache's entry for its
    // resource path, if any (one reference).
    void AcquireConstraints();
    bool HoldsConstraints() const { return m_constraintsHeld; }
    // The key of its list in the cache: the resource's path.
    const String& GetConstraintsKey() const { return m_constraintKey; }
    const CAnimConstraintNode* GetConstraints() const { return m_constraints; }
    // How many constraints the last pass applied.
    uint32_t GetConstraintsApplied() const { return m_constraintsApplied; }

    // ---- Root motion

    // The blended root motion over dt, translation times the motion scale.
    void GetMotionDelta(float dt, Vec3& translation) const;
    // The same with the delta rotation, its angle scaled by the motion scale.
    void GetMotionDeltaWithRotation(float dt, Vec3& translation, Quaternion& rotation) const;
    // The root motion of one control over dt (its time now to its future
    // time, unscaled); zero and the identity without a binding or extracted
    // motion.
    static void GetNodeMotionDelta(float dt, const anim::AnimationControl* control, Vec3& translation,
                                   Quaternion& rotation);
    // GetMotionDelta over dt divided by dt; dt must not be 0.
    Vec3 GetMovementDelta(float dt) const;

    // ---- Transform procedures (order of the list = order of application)

    // Replaces (and deletes) the bone's procedure, keeping its place, or
    // appends. A bone outside the rig (or -1) consumes the procedure: it is
    // deleted, nothing is stored. Deletions spare procedures owned elsewhere.
    void SetTransformProcedure(int32_t bone, IAnimTransformProcedure* procedure);
    // The bone's last entry removed (its procedure deleted unless owned
    // elsewhere); false when the bone has none.
    bool RemoveTransformProcedure(int32_t bone);
    bool RemoveProcedure(int32_t bone) override { return RemoveTransformProcedure(bone); }
    // The first entry holding exactly procedure removed without deleting
    // it; its bone, or -1 when absent.
    int32_t DetachTransformProcedure(IAnimTransformProcedure* procedure);
    // The named parameter of the bone's first procedure; false when the
    // bone has none or the procedure does not know the name.
    bool SetTransformProcedureVector(int32_t bone, const char* name, const Vec4& value);
    bool SetTransformProcedureFloat(int32_t bone, const char* name, float value);
    bool SetProcedureVec4(int32_t bone, const char* name, const Vec4& value) override
    {
        return SetTransformProcedureVector(bone, name, value);
    }
    bool SetProcedureFloat(int32_t bone, const char* name, float value) override
    {
        return SetTransformProcedureFloat(bone, name, value);
    }
    uint32_t GetTransformProcedureCount() const { return m_procedures.Count(); }
    // The procedure of entry index (below the count) and its bone.
    IAnimTransformProcedure* GetTransformProcedure(uint32_t index) const { return m_procedures[index].procedure; }
    int32_t GetTransformProcedureBone(uint32_t index) const { return m_procedures[index].bone; }
    // Creation shortcuts (angles in degrees); each ends in
    // SetTransformProcedure.
    void CreateRotationProcedure(int32_t bone, const Vec3& axis, float angle, float speed) override;
    void CreateLookAtProcedure(int32_t bone, int32_t target, const String& attachment, const Vec3& up,
                               int32_t aimAxis, int32_t upAxis, float speed) override;
    // Keeps the bone's present model-space transform.
    void CreateModelSpaceOverride(int32_t bone) override;
    void CreateLocalSpaceTransform(int32_t bone);
    void CreateLocalSpaceProcedure(int32_t bone) override { CreateLocalSpaceTransform(bone); }

    // ---- Attachments

    // One ownerless node per attachment, a child of parentNode; then, with
    // the correction on, the skeleton joins the active camera's list. A
    // second call before RemoveFromWorld does nothing.
    void AddToWorld(CWorld& world, uint32_t parentNode) override;
    // Leaves the camera's list, detaches every entity hung on an attachment
    // node, unparents and releases the nodes.
    void RemoveFromWorld(CWorld& world) override;
    bool IsInWorld() const { return m_world != nullptr; }
    uint32_t GetAttachmentCount() const { return m_attachments.Count(); }
    String GetAttachmentName(uint32_t index) const override
    {
        return index < m_attachments.Count() ? m_attachments[index].name : String();
    }
    // index below the count.
    const CSkeletonAttachment& GetAttachment(uint32_t index) const { return m_attachments[index]; }
    // The first record of that name (identity of the interned text); null
    // when none.
    CSkeletonAttachment* FindAttachment(const String& name);
    // Writes the record's transform into its node, marks it dirty and
    // recomputes it now; its node, or -1 when it has none.
    uint32_t ComputeAttachmentTransform(CSkeletonAttachment& attachment);
    // By index or name, then ComputeAttachmentTransform; -1 when there is
    // no such record or it has no node.
    uint32_t UpdateAttachmentTransform(uint32_t index) override;
    uint32_t GetAttachmentTransformByName(const String& name);
    uint32_t GetAttachmentTransformId(const String& name) { return GetAttachmentTransformByName(name); }
    uint32_t GetAttachmentNode(const String& name) override { return GetAttachmentTransformByName(name); }
    int32_t GetAttachmentBoneIndex(const String& name) override
    {
        const CSkeletonAttachment* attachment = FindAttachment(name);
        return attachment != nullptr ? attachment->bone : -1;
    }
    Vec3 GetAttachmentGlobalPosition(const String& name) override;
    Quaternion GetAttachmentGlobalOrientation(const String& name) override;
    // Turns the correction on (for good), keeps the attachments named in the
    // comma-separated list uncorrected (names exact, not trimmed) and joins
    // the active camera's list when in the world.
    void SetUseFovCorrection(const String& list);
    bool IsFovCorrectionOn() const { return m_fovCorrection; }

private:
    struct SProcedureEntry
    {
        int32_t bone;
        IAnimTransformProcedure* procedure;
    };

    // The serial list: a new serial for skeleton, and its removal.
    static uint32_t ListSerial(CAnimAnimatedSkeleton* skeleton);
    static void UnlistSerial(uint32_t serial);
    bool IsBone(int32_t bone) const { return bone >= 0 && uint32_t(bone) < GetBoneCount(); }
    // The IK state, made when absent; null for an invalid skeleton.
    CSkeletonIK* TakeIK();
    static void DeleteProcedure(IAnimTransformProcedure* procedure);
    void ReadAttachments();
    void AddToCameraList();
    void RemoveFromCameraList();
    // The correction's product W x F x V' x W' for the parent node of the
    // attachments; false (no correction) without a camera.
    bool ComputeFovCorrection(Matrix44& correction) const;
    // The attachment's local position and rotation from the pose (offset x
    // bone, then the correction when given, rows normalised).
    void ComputeAttachmentPose(const CSkeletonAttachment& attachment, const Matrix44* correction, Vec3& position,
                               Quaternion& rotation);

    CHavokResManager& m_assets;
    String m_path;
    const uint32_t m_serial;
    CHavokRes* m_resource = nullptr;
    std::unique_ptr<anim::AnimatedSkeleton> m_kitSkeleton;
    std::unique_ptr<anim::Pose> m_pose;
    // The pose's float slots, written by each sampling.
    std::vector<float> m_floats;
    TDynArray<CSkeletonAttachment, TAnimAlloc> m_attachments;
    TDynArray<SProcedureEntry, TAnimAlloc> m_procedures;
    // One of m_nodes (which owns it); null when invalid.
    CAnimNodeRoot* m_root = nullptr;
    TDynArray<CAnimNode*, TAnimAlloc> m_nodes;
    TDynArray<CAnimNode*, TAnimAlloc> m_steppedNodes;
    TDynArray<CAnimNode*, TAnimAlloc> m_animationNodes;
    TDynArray<float, TAnimAlloc> m_masterWeights;
    float m_motionScale = 1.0f;
    float m_lastStepTime = 0.0f;
    int32_t m_ownerAgentId = -1;
    IBlendTreeReport* m_controller = nullptr;
    bool m_fovCorrection = false;
    // The world the attachment nodes are in; null while out of it.
    CWorld* m_world = nullptr;
    CAnimationSystem* m_system = nullptr;
    std::unique_ptr<CSkeletonIK> m_ik;
    // The resource's path, the key of the shared constraint list.
    String m_constraintKey;
    bool m_constraintsHeld = false;
    const CAnimConstraintNode* m_constraints = nullptr;
    uint32_t m_constraintsApplied = 0;
    SPhaseCounts m_phaseCounts;
};

// The skeleton behind the interface; null for null or another kind.
CAnimAnimatedSkeleton* AsAnimAnimatedSkeleton(IAnimatedSkeleton* skeleton);
