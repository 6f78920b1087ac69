#pragma once
// An animated skeleton as the world and its entities see it: the animation
// subsystem's skeleton (CAnimAnimatedSkeleton) behind the names the
// entities call it by. Skeletons with the field-of-view correction on
// register with the active camera, which places their attachments after
// each view update; the rest is what a skinned entity drives each frame and
// asks of its skeleton. The world makes skeletons through its animation
// part (world/WorldAnimation.h).
//
// Every operation after the first answers neutrally here (nothing done, -1,
// zeros, the identity), so the camera's list and tests can hold skeletons
// that only place attachments. Bones are indices into the rig; indices
// outside it are refused by the implementation, never read.
//
// Threads: the owner's tick thread; UpdateAttachmentTransforms and
// ApplyConstraints also in transform-preparation jobs, one job per skeleton.

#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

#include <cstdint>

class CEntity;
class CScriptObject;
class CWorld;
class String;
namespace anim
{
class Pose;
}

class IAnimatedSkeleton
{
public:
    virtual ~IAnimatedSkeleton() = default;
    // Writes each attachment's local pose into its transform node and marks
    // it dirty; a corrected skeleton reads the camera's fresh matrices
    // (main thread).
    virtual void UpdateAttachmentTransforms() = 0;

    // ---- Life in the world: one transform node per attachment under the
    // entity's node (parentNode) while the entity is in the world.
    virtual void AddToWorld(CWorld& world, uint32_t parentNode) {}
    virtual void RemoveFromWorld(CWorld& world) {}

    // ---- The per-frame phases, in this order: Step, ApplyTransformProcedures,
    // ApplyConstraints, UpdateAttachmentTransforms. entity: the owner (null:
    // none, procedures that need a target do nothing).
    virtual void Step(float dt) {}
    virtual void ApplyTransformProcedures(CEntity* entity, bool withIK) {}
    virtual void ApplyConstraints() {}
    // The blend tree is active and asks for updates.
    virtual bool IsAnimating() { return false; }

    // ---- Bones and pose
    virtual uint32_t GetBoneCount() const { return 0; }
    // The bone's name; "" outside the rig.
    virtual const char* GetBoneName(uint32_t bone) const { return ""; }
    // The first bone of that name (byte for byte); -1 when none.
    virtual int32_t GetBoneIndex(const char* name) const { return -1; }
    // The first count bones' model-space matrices (bones past the rig: the
    // identity).
    virtual void GetModelSpaceMatrices(Matrix44* out, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = Matrix44::Identity();
    }
    // The pose of the rig (its skeleton the rig's kit skeleton): what a
    // skinned mesh's ragdoll reads and writes and what skeleton mappings
    // copy, 48 bytes of translation, rotation and scale per bone; null for
    // a skeleton without a rig.
    virtual anim::Pose* GetPose() { return nullptr; }
    // The agent driving the owner; -1 none.
    virtual int32_t GetOwnerAgentId() const { return -1; }
    virtual void SetOwnerAgentId(int32_t agent) {}

    // ---- Attachments (the rig's bones, then the asset's named points)

    // The name of the attachment at index; empty for an index past the
    // last.
    virtual String GetAttachmentName(uint32_t index) const { return String(); }
    // The attachment's node brought up to date; -1 (all bits) when there is
    // no such attachment or it has no node.
    virtual uint32_t UpdateAttachmentTransform(uint32_t index) { return 0xFFFFFFFFu; }
    virtual uint32_t GetAttachmentNode(const String& name) { return 0xFFFFFFFFu; }
    // The node's world position and rotation after the update; (0, 0, 0) and
    // the identity when missing.
    virtual Vec3 GetAttachmentGlobalPosition(const String& name) { return Vec3(); }
    virtual Quaternion GetAttachmentGlobalOrientation(const String& name) { return Quaternion(); }
    // The bone the named attachment hangs on; -1 when there is none.
    virtual int32_t GetAttachmentBoneIndex(const String& name) { return -1; }

    // ---- Procedural bone transforms (one per bone; a new one replaces the
    // old). Angles in degrees.
    virtual void CreateRotationProcedure(int32_t bone, const Vec3& axis, float angle, float speed) {}
    // target: a world entity index; attachment: its attachment name, empty
    // for the entity's own position.
    virtual void CreateLookAtProcedure(int32_t bone, int32_t target, const String& attachment, const Vec3& up,
                                       int32_t aimAxis, int32_t upAxis, float speed)
    {
    }
    virtual void CreateLocalSpaceProcedure(int32_t bone) {}
    virtual void CreateModelSpaceOverride(int32_t bone) {}
    // The named parameter of the bone's first procedure; false when the bone
    // has none or the name is not a parameter.
    virtual bool SetProcedureVec4(int32_t bone, const char* name, const Vec4& value) { return false; }
    virtual bool SetProcedureFloat(int32_t bone, const char* name, float value) { return false; }
    // Removes the bone's last procedure; false when it has none.
    virtual bool RemoveProcedure(int32_t bone) { return false; }

    // ---- Leg IK. Enabling raises the enable count (and snaps the blend
    // back to full), disabling lowers it: calls nest. Nothing, false, before
    // a set-up call made the IK state; the set-up calls make it and answer
    // whether the table was taken.
    virtual void SetIKEnabled(bool enable) {}
    virtual bool IsIKEnabled() const { return false; }
    virtual void SetIKFilterParams(float rate, float limit) {}
    virtual bool CreateFootPlacementSolver(const CScriptObject& table) { return false; }
    virtual bool CreateThreeJointsSolver(const CScriptObject& table) { return false; }
};
