#pragma once
// CRagdollInstance: one independently simulated piece of a CRagdoll: its
// own kit ragdoll over the ragdoll's bodies and constraints, a drive mode
// deciding whether the animation moves the bodies or the bodies move the
// animation, a pose of the ragdoll skeleton carrying the bodies' placement
// between the two, the owning entity's model transform at the last
// exchange, a pinned bone, slow-motion values and a mass multiplier.
//
// Drive modes (ERagdollDriveMode, Ragdoll.h):
//   0 dynamic    bodies dynamic (a pinned bone keyframed in place): physics
//                moves the animation, the ragdoll limp;
//   1 keyframed  bodies keyframed, moved by the rigid-body controller
//                toward the animation (the build's mode);
//   2 powered    bodies dynamic, the joint motors pulling them toward the
//                animation (a pinned bone led by the key-frame utility);
//   3 inactive   the slot holds no instance.
// Layers per mode come from the ragdoll's table: mode 1 its keyframed
// layer, every other mode its mode-0 layer.
//
// Pose exchange (RagdollInstance_pose.cpp): between the owner's animation
// pose, `pose` and the bodies, mapped by the ragdoll's two mappers. Bodies
// stand at their bones (anim::RagdollInstance).
//
// Threads: as CRagdoll says; the pose exchange touches only this instance,
// its pose, its bodies and the animation pose handed in.

#include "core/Vec3.h"
#include "physics/PhysicsWorld.h"
#include "physics/ragdoll/Ragdoll.h"
#include "platform/anim/Pose.h"
#include "platform/anim/QsTransform.h"

#include <cstdint>
#include <memory>

namespace anim
{
class RagdollRigidBodyController;
}

class CRagdollPenetrationControl;

// What an instance is initialised from.
struct SRagdollInstanceDesc
{
    anim::RagdollInstance* kitRagdoll = nullptr;
    // A pose to copy (its model transforms), or null for the reference pose.
    anim::Pose* sourcePose = nullptr;
    anim::QsTransform worldFromModel;
    uint32_t attachmentBones = 0;
    int32_t pinnedBone = -1;
    float slowMotionIntensity = 0.0f;
    float slowMotionWeight = 0.0f;
    float massMultiplier = 1.0f;
    IWorldSkinnedMesh* entity = nullptr;
};

class CRagdollInstance
{
public:
    explicit CRagdollInstance(CRagdoll& owner);
    ~CRagdollInstance();
    CRagdollInstance(const CRagdollInstance&) = delete;
    CRagdollInstance& operator=(const CRagdollInstance&) = delete;

    // ---- Life

    // desc.kitRagdoll: not null; one reference taken.
    void Init(const SRagdollInstanceDesc& desc, ERagdollDriveMode mode);
    // Back to an inactive slot: control, motors, pose and controller gone,
    // the kit ragdoll given back.
    void Destroy();
    void SetOwnerEntity(IWorldSkinnedMesh* entity);
    // Splitting: the instance takes kitRagdoll (one reference taken, the
    // old one's given back), the attachment bones and the pinned bone (-1
    // for none), and applies its drive mode and entity to it again; a
    // penetration control is rearmed and checks at once.
    void ReplaceKitRagdoll(anim::RagdollInstance& kitRagdoll, uint32_t attachmentBones, int32_t pinnedBone);
    void AddToWorld(CPhysicsWorld& world);
    void RemoveFromWorld(CPhysicsWorld& world);

    // ---- Drive modes and driving

    void SetDriveMode(ERagdollDriveMode mode);
    ERagdollDriveMode GetDriveMode() const { return m_driveMode; }
    void Update(const anim::Pose* animPose, const anim::QsTransform& world, float dt, float blendWeight);
    void DriveToPose(const anim::Pose* animPose, const anim::QsTransform& world, float dt);
    // Per body, palette entry 1 for the bodies children hang on.
    void UpdateControllerPalette();

    // ---- Bodies

    // false for a bone without a body, or unpinning another bone.
    bool PinBone(int32_t bone, bool pin);
    int32_t GetPinnedBone() const { return m_pinnedBone; }
    bool SetBoneVelocity(int32_t bone, const Vec3& linear, const Vec3& angular);
    void ApplyImpulse(const Vec3& impulse);
    // Ignored for a bone without a body.
    void ApplyImpulseToBone(int32_t bone, const Vec3& impulse, float spread);
    void ApplyPointImpulseToBone(int32_t bone, const Vec3& point, const Vec3& impulse);
    void SetSlowMotion(float intensity, float weight);
    float GetMass() const;
    void SetMassMultiplier(float multiplier);
    float GetMassMultiplier() const { return m_massMultiplier; }
    bool IsActive() const;
    bool IsInWorld() const;
    uint32_t GetPhantomBonesMask() const;
    kit::RigidBody* GetResourceBody(int32_t bone) const;
    void RestoreCollisionLayers();
    void RestoreBodyLayer(kit::RigidBody& body, int32_t bone, bool isAttachment);
    // Sets the layer (lowest bit of the mask) of the bodies on the table's
    // layer for mode (when mode is the current one), then the table.
    void OverrideCollisionLayer(uint32_t layerMask, uint8_t mode);
    void OverrideBoneCollisionLayer(uint32_t layerMask, uint8_t mode, int32_t bone);

    // ---- Penetration control (RagdollPenetrationControl.h)

    bool EnablePenetrationControl();
    bool DisablePenetrationControl();
    bool IsPenetrating();
    bool NeedsPenetrationCheck() const;
    CRagdollPenetrationControl* GetPenetrationControl() const { return m_penetrationControl.get(); }
    uint8_t GetCheckCountdown() const { return m_checkCountdown; }

    // ---- Pose exchange (RagdollInstance_pose.cpp)

    void SnapToAnimation();
    void SetPoseFromAnimation(const anim::Pose& animPose, const anim::QsTransform& world, bool withVelocities);
    void SetPoseModelSpace(const anim::QsTransform* model, const anim::QsTransform& world, bool withVelocities);
    void ReadPoseFromBodies(const anim::QsTransform& world);
    void ReadAttachmentBones(const anim::QsTransform& world);
    void WritePoseToAnimation(anim::Pose& animPose, bool keepOthers);
    void WriteAttachmentBonesToAnimation(anim::Pose& animPose);
    // One transform per ragdoll bone.
    void GetPoseModelSpace(anim::QsTransform* out) const;
    void GetPoseWorldSpace(anim::QsTransform* out) const;

    // ---- Fields

    CRagdoll& GetRagdoll() const { return m_owner; }
    IWorldSkinnedMesh* GetEntity() const { return m_entity; }
    anim::RagdollInstance* GetKitRagdoll() const { return m_kitRagdoll; }
    anim::RagdollRigidBodyController* GetController() const { return m_controller.get(); }
    anim::Pose* GetPose() const { return m_pose.get(); }
    const anim::QsTransform& GetWorldFromModel() const { return m_worldFromModel; }
    uint32_t GetAttachmentBones() const { return m_attachmentBones; }
    bool IsPoseValid() const { return m_poseValid; }
    float GetSlowMotionIntensity() const { return m_slowMotionIntensity; }
    float GetSlowMotionWeight() const { return m_slowMotionWeight; }
    // The first bone to walk: 1 when the ragdoll is merged, else 0.
    int32_t FirstOwnBone() const;

private:
    friend class CRagdoll;
    friend class CRagdollPenetrationControl;
    // The settings of the bone's asset body, dampings scaled by the console
    // variables when asked.
    bool ResourceSettings(int32_t bone, bool scaled, SBodyMotionSettings& out) const;
    void SetBodyLayer(kit::RigidBody& body, uint32_t layer, bool onlyRemoves, bool wasInactive);
    void StepPenetrationControl();
    // The attachment body standing in for a bone of attachmentBones; null.
    kit::RigidBody* AttachmentBody(int32_t bone) const;

    CRagdoll& m_owner;
    IWorldSkinnedMesh* m_entity = nullptr;
    uint32_t m_attachmentBones = 0;
    int32_t m_pinnedBone = -1;
    float m_slowMotionWeight = 0.0f;
    float m_slowMotionIntensity = 0.0f;
    float m_massMultiplier = 1.0f;
    anim::RagdollInstance* m_kitRagdoll = nullptr;
    std::unique_ptr<anim::RagdollRigidBodyController> m_controller;
    std::unique_ptr<anim::Pose> m_pose;
    anim::QsTransform m_worldFromModel;
    std::unique_ptr<CRagdollPenetrationControl> m_penetrationControl;
    ERagdollDriveMode m_driveMode = RDM_INACTIVE;
    bool m_poseValid = false;
    uint8_t m_checkCountdown = 0;
};
