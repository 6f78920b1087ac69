/*
 * Runs one part of a ragdoll: a kit ragdoll whose bodies follow the animation, simulate freely or
 * are pulled to a pose by powered joints. Init takes a reference to the kit ragdoll and sets the
 * drive mode, which decides the bodies' motion type, collision layers and controller; Destroy
 * gives the reference back. Each frame Update maps the animation pose onto the ragdoll skeleton
 * and hands it to the controller or the joints. Motion settings are read from the asset's ragdoll,
 * not from the live bodies, so repeated changes do not build up. Stumps left at cuts belong to the
 * owner and are reached through the attachment mask.
 */
#include "physics/ragdoll/RagdollInstance.h"

#include "console/definitions/PhysicsVars.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "physics/ragdoll/RagdollLayers.h"
#include "physics/ragdoll/RagdollPenetrationControl.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/PoseMapping.h"
#include "platform/anim/RagdollController.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RagdollUtilities.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"
#include "world/WorldSkinnedMesh.h"

namespace
{
// The controller's palette: entry 0 for every body, entry 1 for the bodies
// children hang on. Entry 1's first three gains are entry 0's.
std::vector<anim::KeyFrameHierarchyControlData> ControllerPalette()
{
    // Default-constructed, so entry 0 keeps the kit's own gains and limits; only the stronger
    // entry is spelled out below.
    anim::KeyFrameHierarchyControlData strong;
    strong.velocityGain = 0.9f;
    strong.positionGain = 0.5f;
    strong.positionMaxLinearVelocity = 100.0f;
    strong.positionMaxAngularVelocity = 100.0f;
    strong.snapGain = 0.9f;
    strong.snapMaxLinearVelocity = 100.0f;
    strong.snapMaxAngularVelocity = 100.0f;
    strong.snapMaxLinearDistance = 1.0f;
    strong.snapMaxAngularDistance = 1.0f;
    // The order matters: UpdateControllerPalette picks these entries by position, 0 and 1.
    return {anim::KeyFrameHierarchyControlData(), strong};
}

// A keyframed body reaches its target by velocity, so an ordinary speed cap would make it trail a
// fast animation.
constexpr float kKeyframedVelocityLimit = 1000000.0f;
constexpr float kImpulseShare = 0.3333f;
} // namespace

CRagdollInstance::CRagdollInstance(CRagdoll& owner) : m_owner(owner) {}

CRagdollInstance::~CRagdollInstance()
{
    // Destroy leaves the mode inactive, so an instance already destroyed by hand is not torn down
    // twice. Neither removes the bodies from the world; that is RemoveFromWorld's work and has to
    // come first.
    if (m_driveMode != RDM_INACTIVE)
        Destroy();
}

// Bone 0 of a merged child is the parent's body. Loops that rewrite motion, mass or user data
// start here, so a child does not overwrite what its parent set.
int32_t CRagdollInstance::FirstOwnBone() const { return m_owner.IsMerged() ? 1 : 0; }

// The pinned bone, slow motion and kit ragdoll must be stored before SetDriveMode, which reads all
// three while it sets up the bodies.
void CRagdollInstance::Init(const SRagdollInstanceDesc& desc, ERagdollDriveMode mode)
{
    m_attachmentBones = desc.attachmentBones;
    m_pinnedBone = desc.pinnedBone;
    m_slowMotionIntensity = desc.slowMotionIntensity;
    m_slowMotionWeight = desc.slowMotionWeight;
    m_massMultiplier = desc.massMultiplier;
    // The instance's own reference, released in Destroy; the caller still has to release its own.
    desc.kitRagdoll->AddReference();
    m_kitRagdoll = desc.kitRagdoll;
    m_pose = std::make_unique<anim::Pose>(*m_kitRagdoll->GetSkeleton());
    if (desc.sourcePose != nullptr)
    {
        // Lets a part cut from another instance start in that instance's pose instead of waiting
        // for the first drive.
        m_pose->AccessUnsyncedModel() = desc.sourcePose->GetSyncedModel();
        m_poseValid = true;
    }
    else
        m_poseValid = false;
    m_worldFromModel = desc.worldFromModel;
    SetDriveMode(mode);
    SetOwnerEntity(desc.entity);
}

// A second call is harmless: it finds no kit ragdoll and returns. The controller and powered
// joints work on the kit ragdoll, so they are ended before its reference goes.
void CRagdollInstance::Destroy()
{
    m_penetrationControl.reset();
    if (m_kitRagdoll == nullptr)
    {
        m_driveMode = RDM_INACTIVE;
        return;
    }
    if (m_driveMode == RDM_POWERED)
        anim::StopPoweredConstraints(*m_kitRagdoll);
    m_pose.reset();
    m_controller.reset();
    m_driveMode = RDM_INACTIVE;
    m_kitRagdoll->RemoveReference();
    m_kitRagdoll = nullptr;
}

kit::RigidBody* CRagdollInstance::AttachmentBody(int32_t bone) const
{
    // The range test also keeps the shift defined, since shifting a 32-bit value by 32 or by a
    // negative count is not.
    if (bone < 0 || bone >= 32 || (m_attachmentBones & (1u << bone)) == 0)
        return nullptr;
    return m_owner.GetAttachment(bone).body;
}

// Puts the entity into the user data of each own body and stump; null clears it. A merged child
// skips bone 0, so hits on the shared body still report the parent's entity.
void CRagdollInstance::SetOwnerEntity(IWorldSkinnedMesh* entity)
{
    m_entity = entity;
    CEntity* owner = entity != nullptr ? &entity->GetEntity() : nullptr;
    for (int32_t bone = FirstOwnBone(); uint32_t(bone) < m_kitRagdoll->GetBoneCount(); ++bone)
    {
        kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone);
        if (CPhysicsEntityInfo* info = body != nullptr ? GetEntityInfo(body->GetUserData()) : nullptr)
            info->owner = owner;
        if (kit::RigidBody* stump = AttachmentBody(bone))
            if (CPhysicsEntityInfo* info = GetEntityInfo(stump->GetUserData()))
                info->owner = owner;
    }
}

void CRagdollInstance::ReplaceKitRagdoll(anim::RagdollInstance& kitRagdoll, uint32_t attachmentBones,
                                         int32_t pinnedBone)
{
    // Taken before the old reference is dropped, so passing the ragdoll already held cannot free
    // it in between.
    kitRagdoll.AddReference();
    m_kitRagdoll->RemoveReference();
    m_kitRagdoll = &kitRagdoll;
    m_attachmentBones = attachmentBones;
    m_pinnedBone = pinnedBone;
    // Setting the same mode again is deliberate: it gives the new bodies their motion type and
    // layers and replaces a controller built on the old ragdoll.
    SetDriveMode(m_driveMode);
    SetOwnerEntity(m_entity);
    // Still present only if the mode is not keyframed and the new ragdoll has joints; otherwise
    // SetDriveMode has just dropped it.
    if (m_penetrationControl != nullptr)
    {
        m_penetrationControl->Rearm();
        m_penetrationControl->Check(true);
        m_checkCountdown = 2;
    }
}

void CRagdollInstance::AddToWorld(CPhysicsWorld& world)
{
    // A merged child's bone-0 body is its parent's, in the world already.
    for (kit::RigidBody* body : m_kitRagdoll->GetRigidBodies())
        if (!world.IsEntityAdded(*body))
            world.QueueAddEntity(*body);
    // Queued after the bodies, because a joint can only enter a world that holds the bodies it
    // links.
    for (kit::Constraint* constraint : m_kitRagdoll->GetConstraints())
        world.QueueAddConstraint(*constraint);
    m_owner.AddAttachmentsToWorld(world, m_attachmentBones);
    if (m_driveMode != RDM_KEYFRAMED)
        EnablePenetrationControl();
}

// Undoes AddToWorld in reverse: stumps, then joints, then bodies, so no joint is left in the world
// without its bodies.
void CRagdollInstance::RemoveFromWorld(CPhysicsWorld& world)
{
    m_penetrationControl.reset();
    m_owner.RemoveAttachmentsFromWorld(world, m_attachmentBones);
    for (kit::Constraint* constraint : m_kitRagdoll->GetConstraints())
        world.RemoveConstraint(*constraint);
    const std::vector<kit::RigidBody*>& bodies = m_kitRagdoll->GetRigidBodies();
    world.RemoveEntities(bodies.data(), uint32_t(bodies.size()));
}

// False when the asset is unloaded or has no body for the bone; callers then leave the body's
// present settings alone. With scaled, the console factors apply to damping only: a linear damping
// of 0.5 and a scale of 2 give 1.0.
bool CRagdollInstance::ResourceSettings(int32_t bone, bool scaled, SBodyMotionSettings& out) const
{
    const kit::RigidBody* source = GetResourceBody(bone);
    if (source == nullptr)
        return false;
    CRagdoll::GetBodySettings(*source, out);
    if (scaled)
    {
        out.linearDamping *= p_ragdoll_linear_damping_scale.GetFloat();
        out.angularDamping *= p_ragdoll_angular_damping_scale.GetFloat();
    }
    return true;
}

void CRagdollInstance::SetBodyLayer(kit::RigidBody& body, uint32_t layer, bool onlyRemoves, bool wasInactive)
{
    CPhysicsCollisionFilter* filter = m_owner.GetPhysics().GetFilter();
    const uint32_t word = SetFilterLayer(body.GetCollisionFilterInfo(), layer);
    // Without a filter the word is written directly and counts as changed, which skips the
    // re-check below.
    const bool changed = filter != nullptr ? filter->SetBodyFilterWord(body, word, onlyRemoves)
                                           : (body.SetCollisionFilterInfo(word), true);
    // A body coming back from an inactive slot re-checks its pairs anyway.
    if (!changed && wasInactive && body.GetWorld() != nullptr)
        body.GetWorld()->UpdateCollisionFilterOnBody(body, kit::REFILTER_FULL);
}

// Switches all own bodies to a mode, or re-applies the current one. Old drive state goes first:
// the controller is dropped and powered joints are stopped while m_driveMode still names the old
// mode.
void CRagdollInstance::SetDriveMode(ERagdollDriveMode mode)
{
    m_controller.reset();
    if (m_driveMode == RDM_POWERED && m_kitRagdoll != nullptr)
        anim::StopPoweredConstraints(*m_kitRagdoll);
    // Read before the mode is overwritten; SetBodyLayer needs it to re-check pairs even when the
    // layer stays the same.
    const bool wasInactive = m_driveMode == RDM_INACTIVE;
    m_driveMode = mode;
    CPhysicsWorld& physics = m_owner.GetPhysics();
    if (mode == RDM_KEYFRAMED)
    {
        m_controller = std::make_unique<anim::RagdollRigidBodyController>(*m_kitRagdoll, ControllerPalette());
        UpdateControllerPalette();
        for (int32_t bone = FirstOwnBone(); uint32_t(bone) < m_kitRagdoll->GetBoneCount(); ++bone)
        {
            kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone);
            if (body == nullptr)
                continue;
            SBodyMotionSettings settings;
            // Settings go on before the body becomes keyframed. On the way back the order is
            // reversed: dynamic first, then settings.
            if (ResourceSettings(bone, true, settings))
                physics.RestoreBodyMotion(*body, settings);
            physics.MakeBodyKeyframed(*body);
            body->SetMaxLinearVelocity(kKeyframedVelocityLimit);
            body->SetMaxAngularVelocity(kKeyframedVelocityLimit);
            SetBodyLayer(*body, m_owner.GetBoneLayer(bone, RDM_KEYFRAMED), true, wasInactive);
        }
        m_penetrationControl.reset();
        return;
    }
    for (int32_t bone = FirstOwnBone(); uint32_t(bone) < m_kitRagdoll->GetBoneCount(); ++bone)
    {
        kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone);
        // A pinned bone stays keyframed through a mode switch; making it dynamic here would
        // silently release the pin.
        if (body == nullptr || bone == m_pinnedBone)
            continue;
        SBodyMotionSettings settings;
        const bool known = ResourceSettings(bone, false, settings);
        physics.MakeBodyDynamic(*body);
        if (known)
            physics.SetBodySlowMotion(*body, m_slowMotionIntensity, m_slowMotionWeight, settings);
        SetBodyLayer(*body, m_owner.GetBoneLayer(bone, RDM_DYNAMIC), false, wasInactive);
    }
    // A part cut down to a single body has no joints, and then the control is dropped.
    if (!m_kitRagdoll->GetConstraints().empty())
        EnablePenetrationControl();
    else
        m_penetrationControl.reset();
}

// Gives each body an index into ControllerPalette; with no children the list stays empty and all
// bodies use entry 0. With five bodies and a child hung on the body at index 3 it reads 0, 0, 0,
// 1, 0. The result is a snapshot, so it has to be rebuilt when the owner's children change.
void CRagdollInstance::UpdateControllerPalette()
{
    if (m_controller == nullptr)
        return;
    std::vector<int32_t>& palette = m_controller->AccessBodyPalette();
    palette.clear();
    if (m_owner.GetChildren().empty())
        return;
    palette.assign(m_kitRagdoll->GetRigidBodies().size(), 0);
    for (const CRagdoll* child : m_owner.GetChildren())
    {
        const int32_t bone = child->GetParentBone();
        kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone);
        // After a split the bone may belong to another instance; only the one holding the
        // ragdoll's own body for that bone carries the child's weight.
        if (body != nullptr && body == m_owner.GetBoneRigidBody(bone))
            palette[size_t(m_kitRagdoll->GetBodyIndex(body))] = 1;
    }
}

void CRagdollInstance::Update(const anim::Pose* animPose, const anim::QsTransform& world, float dt, float blendWeight)
{
    (void)blendWeight;
    DriveToPose(animPose, world, dt);
    StepPenetrationControl();
}

// dt must be above zero, as the pinned body's target speed is divided by it. Without an animation
// pose or mapper nothing is mapped, and the bodies are driven to the pose held from before.
void CRagdollInstance::DriveToPose(const anim::Pose* animPose, const anim::QsTransform& world, float dt)
{
    m_poseValid = true;
    const anim::SkeletonMapper* mapper = m_owner.GetAnimToRagdoll();
    if ((m_driveMode == RDM_KEYFRAMED || m_driveMode == RDM_POWERED) && animPose != nullptr && mapper != nullptr)
    {
        // Syncing may fill in the pose's cached model-space transforms, which needs a non-const
        // pose; the pose it describes does not change.
        anim::Pose& source = const_cast<anim::Pose&>(*animPose);
        anim::MapPose(*mapper, source.GetSyncedModel().data(), *m_pose, anim::EMappingSource::REFERENCE_POSE);
    }
    if (m_driveMode == RDM_KEYFRAMED && m_controller != nullptr)
        m_controller->DriveToPose(dt, m_pose->GetSyncedLocal().data(), world);
    else if (m_driveMode == RDM_POWERED)
    {
        if (kit::RigidBody* pinned = m_kitRagdoll->GetBoneBody(m_pinnedBone))
        {
            const anim::QsTransform target = anim::Multiply(world, m_pose->GetBoneModel(uint32_t(m_pinnedBone)));
            // Sets the velocity that covers the whole gap in one step: with dt 0.02 the factor is
            // 50, so a body 0.1 units away moves at 5 units per second.
            kit::ApplyHardKeyFrame(*pinned, target.translation, target.rotation, 1.0f / dt);
        }
        // The joints get parent-relative targets, so they shape the body but do not hold it at a
        // place in the world; only a pinned bone does that.
        anim::DrivePoweredConstraints(*m_kitRagdoll, m_pose->GetSyncedLocal().data());
    }
    m_worldFromModel = world;
}

// Holds one body keyframed inside a simulated ragdoll, at most one at a time. False means the bone
// has no body here or, when unpinning, is not the pinned one.
bool CRagdollInstance::PinBone(int32_t bone, bool pin)
{
    kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone);
    if (body == nullptr)
        return false;
    CPhysicsWorld& physics = m_owner.GetPhysics();
    SBodyMotionSettings settings;
    if (pin)
    {
        if (bone == m_pinnedBone)
            return true;
        // Released while m_pinnedBone still names the old bone, because the unpin path accepts no
        // other.
        if (m_pinnedBone >= 0)
            PinBone(m_pinnedBone, false);
        // In keyframed mode the body is keyframed already, so only the index is stored; a later
        // SetDriveMode then skips this bone and the pin takes hold.
        if (m_driveMode != RDM_KEYFRAMED)
        {
            if (ResourceSettings(bone, true, settings))
                physics.RestoreBodyMotion(*body, settings);
            physics.MakeBodyKeyframed(*body);
            EnablePenetrationControl();
        }
        m_pinnedBone = bone;
        return true;
    }
    if (bone != m_pinnedBone)
        return false;
    const bool known = ResourceSettings(bone, true, settings);
    physics.MakeBodyDynamic(*body);
    if (known)
        physics.SetBodySlowMotion(*body, m_slowMotionIntensity, m_slowMotionWeight, settings);
    m_pinnedBone = -1;
    return true;
}

bool CRagdollInstance::SetBoneVelocity(int32_t bone, const Vec3& linear, const Vec3& angular)
{
    kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone);
    if (body == nullptr)
        return false;
    // A sleeping body is not simulated, so it is woken before it gets its velocity.
    body->Activate();
    body->SetLinearVelocity(Vec3ToHk(linear));
    body->SetAngularVelocity(Vec3ToHk(angular));
    const bool moving = linear.x != 0.0f || linear.y != 0.0f || linear.z != 0.0f || angular.x != 0.0f ||
                        angular.y != 0.0f || angular.z != 0.0f;
    // Nothing stops a keyframed body, so a moving one can drag the bodies jointed to it into
    // geometry. At zero velocity there is no such pull.
    if (body->GetMotionType() == kit::MOTION_KEYFRAMED && moving)
        EnablePenetrationControl();
    return true;
}

// Shares the impulse by mass, so all bodies gain the same speed. With masses 10 and 30 an impulse
// of 80 splits into 20 and 60, and both gain 2.
void CRagdollInstance::ApplyImpulse(const Vec3& impulse)
{
    float total = 0.0f;
    for (const kit::RigidBody* body : m_kitRagdoll->GetRigidBodies())
        total += body->GetMass();
    // Covers a ragdoll without bodies or mass, which would divide by zero; written as a negation,
    // it also rejects NaN.
    if (!(total > 0.0f))
        return;
    const kit::Vector4 j = Vec3ToHk(impulse);
    for (kit::RigidBody* body : m_kitRagdoll->GetRigidBodies())
    {
        body->Activate();
        body->ApplyLinearImpulse(j * (body->GetMass() / total));
    }
}

void CRagdollInstance::ApplyImpulseToBone(int32_t bone, const Vec3& impulse, float spread)
{
    const kit::Vector4 j = Vec3ToHk(impulse);
    // Only the sign of spread counts. When positive, the bone is ignored and each body gets a
    // fixed third, whatever the number of bodies: an impulse of 90 on six bodies gives each about
    // 30, about 180 in all.
    if (spread > 0.0f)
    {
        for (int32_t b = 0; uint32_t(b) < m_kitRagdoll->GetBoneCount(); ++b)
            if (kit::RigidBody* body = m_kitRagdoll->GetBoneBody(b))
            {
                body->Activate();
                body->ApplyLinearImpulse(j * kImpulseShare);
            }
        return;
    }
    if (kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone))
    {
        body->Activate();
        body->ApplyLinearImpulse(j);
    }
}

// The impulse is per unit of mass: multiplied by the body's mass and a third, it changes the speed
// by about a third of its value for light and heavy bones alike. Keyframed and fixed bodies do not
// respond to impulses and are left out.
void CRagdollInstance::ApplyPointImpulseToBone(int32_t bone, const Vec3& point, const Vec3& impulse)
{
    kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone);
    if (body == nullptr || body->GetMotionType() == kit::MOTION_KEYFRAMED ||
        body->GetMotionType() == kit::MOTION_FIXED)
        return;
    body->Activate();
    body->ApplyPointImpulse(Vec3ToHk(impulse) * (body->GetMass() * kImpulseShare), Vec3ToHk(point));
}

// Works in dynamic mode only; in another mode even the stored values stay as they were. A bone
// whose body was cut away has its stump treated instead, with the same asset settings.
void CRagdollInstance::SetSlowMotion(float intensity, float weight)
{
    if (m_driveMode != RDM_DYNAMIC)
        return;
    CPhysicsWorld& physics = m_owner.GetPhysics();
    for (int32_t bone = FirstOwnBone(); uint32_t(bone) < m_kitRagdoll->GetBoneCount(); ++bone)
    {
        kit::RigidBody* target = m_kitRagdoll->GetBoneBody(bone);
        if (target == nullptr)
            target = AttachmentBody(bone);
        SBodyMotionSettings settings;
        if (target == nullptr || !ResourceSettings(bone, true, settings))
            continue;
        // The settings come fresh from the asset, without the multiplier, so it is applied on each
        // call and does not compound.
        settings.mass *= m_massMultiplier;
        physics.SetBodySlowMotion(*target, intensity, weight, settings);
    }
    m_slowMotionIntensity = intensity;
    m_slowMotionWeight = weight;
}

float CRagdollInstance::GetMass() const
{
    // Takes the slow-motion factor back out of the bodies' masses. With a console value of 0.5,
    // intensity 2 and weight 1 the divisor is 2, so a body reading 20 counts as 10; if one factor
    // is 0 it is 1.
    const float divisor = p_slow_mo.GetFloat() * m_slowMotionIntensity * m_slowMotionWeight + 1.0f;
    float mass = 0.0f;
    for (const kit::RigidBody* body : m_kitRagdoll->GetRigidBodies())
        mass += body->GetMass() / divisor;
    return mass;
}

void CRagdollInstance::SetMassMultiplier(float multiplier)
{
    if (multiplier == m_massMultiplier)
        return;
    m_massMultiplier = multiplier;
    for (int32_t bone = FirstOwnBone(); uint32_t(bone) < m_kitRagdoll->GetBoneCount(); ++bone)
    {
        kit::RigidBody* target = m_kitRagdoll->GetBoneBody(bone);
        if (target == nullptr)
            target = AttachmentBody(bone);
        const kit::RigidBody* source = GetResourceBody(bone);
        // Keyframed and fixed bodies keep their mass for a switch back.
        if (target != nullptr && source != nullptr)
            target->SetMass(source->GetMass() * multiplier);
    }
}

// One awake body is enough. Stumps are checked separately because they are not in the kit
// ragdoll's body list.
bool CRagdollInstance::IsActive() const
{
    for (const kit::RigidBody* body : m_kitRagdoll->GetRigidBodies())
        if (body->IsActive())
            return true;
    for (int32_t bone = 0; bone < 32; ++bone)
        if (const kit::RigidBody* stump = AttachmentBody(bone); stump != nullptr && stump->IsActive())
            return true;
    return false;
}

// One added body or stump is enough. For a merged child the shared bone-0 body counts too, so it
// can answer true while only the parent is in the world.
bool CRagdollInstance::IsInWorld() const
{
    const CPhysicsWorld& physics = m_owner.GetPhysics();
    for (const kit::RigidBody* body : m_kitRagdoll->GetRigidBodies())
        if (physics.IsEntityAdded(*body))
            return true;
    for (int32_t bone = 0; bone < 32; ++bone)
        if (const kit::RigidBody* stump = AttachmentBody(bone); stump != nullptr && physics.IsEntityAdded(*stump))
            return true;
    return false;
}

// Marks the bones whose body here is not one of the ragdoll's own kit ragdoll. A body without a
// bone, or with one past 31, sets bit 31, so that bit does not always mean bone 31.
uint32_t CRagdollInstance::GetPhantomBonesMask() const
{
    uint32_t mask = 0;
    const anim::RagdollInstance& own = *m_owner.GetKitRagdoll();
    for (const kit::RigidBody* body : m_kitRagdoll->GetRigidBodies())
        if (own.GetBodyIndex(body) < 0)
        {
            const int32_t bone = m_kitRagdoll->GetBoneOfBody(body);
            mask |= 1u << (bone >= 0 && bone < 32 ? bone : 31);
        }
    return mask;
}

kit::RigidBody* CRagdollInstance::GetResourceBody(int32_t bone) const
{
    const anim::RagdollInstance* resource = m_owner.GetResourceRagdoll();
    return resource != nullptr ? resource->GetBoneBody(bone) : nullptr;
}

void CRagdollInstance::RestoreCollisionLayers()
{
    for (int32_t bone = FirstOwnBone(); uint32_t(bone) < m_kitRagdoll->GetBoneCount(); ++bone)
    {
        // Where the bone has a stump, only the stump is handled; it takes the attachment layer
        // rather than a table layer.
        if (kit::RigidBody* stump = AttachmentBody(bone))
            RestoreBodyLayer(*stump, bone, true);
        else if (kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone))
            RestoreBodyLayer(*body, bone, false);
    }
}

void CRagdollInstance::RestoreBodyLayer(kit::RigidBody& body, int32_t bone, bool isAttachment)
{
    // The layer table has no column for inactive, so the dynamic one stands in.
    const uint8_t mode = m_driveMode == RDM_INACTIVE ? RDM_DYNAMIC : m_driveMode;
    const uint32_t layer = isAttachment ? kAttachmentLayer : m_owner.GetBoneLayer(bone, mode);
    SetBodyLayer(body, layer, false, false);
}

// The lowest set bit of the mask names the layer: 40, binary 101000, gives layer 3. The table is
// changed as well as the bodies, so the override outlasts later mode switches.
void CRagdollInstance::OverrideCollisionLayer(uint32_t layerMask, uint8_t mode)
{
    if (layerMask == 0 || mode > RDM_POWERED)
        return;
    const uint32_t layer = LowestSetBitIndex(layerMask);
    for (int32_t bone = 0; uint32_t(bone) < m_kitRagdoll->GetBoneCount(); ++bone)
    {
        // The body here is the parent's, so only this ragdoll's table entry changes.
        if (bone == 0 && m_owner.IsMerged())
        {
            m_owner.SetBoneLayer(bone, mode, layer);
            continue;
        }
        OverrideBoneCollisionLayer(layerMask, mode, bone);
    }
}

void CRagdollInstance::OverrideBoneCollisionLayer(uint32_t layerMask, uint8_t mode, int32_t bone)
{
    if (layerMask == 0 || mode > RDM_POWERED || bone < 0 || uint32_t(bone) >= m_kitRagdoll->GetBoneCount())
        return;
    const uint32_t layer = LowestSetBitIndex(layerMask);
    kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone);
    // The body moves only if the mode is the current one and it still sits on the table's layer; a
    // body put on another layer for its own reason keeps it. The comparison needs the old entry,
    // so the table is written last.
    if (mode == m_driveMode && body != nullptr && !(bone == 0 && m_owner.IsMerged()) &&
        GetFilterLayer(body->GetCollisionFilterInfo()) == m_owner.GetBoneLayer(bone, mode))
        SetBodyLayer(*body, layer, false, false);
    m_owner.SetBoneLayer(bone, mode, layer);
}
