/*
 * Keeps one entity and its ragdoll in step. Each frame the late pre-tick drives instance 0 with
 * the held pose, physics steps, the post-physics tick moves the entity to the root body, and the
 * transform job then reads the bodies back into the pose. SetRagdoll has to come before attaching,
 * which asks for the ticks only when instance 0 exists.
 */
#include "program/RagdollMeshStandIn.h"

#include "physics/PhysicsConversions.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/anim/AnimMath.h"
#include "platform/physics/RigidBody.h"
#include "world/TransformManager.h"
#include "world/World.h"

namespace
{
// The pre-tick flag of the main-thread step after the jobs.
constexpr uint32_t kPreTickLate = 4;
} // namespace

CRagdollMeshStandIn::CRagdollMeshStandIn(CWorld& world) : CEntity(world, TYPE_MESH | TYPE_SKINNEDMESH) {}

CRagdollMeshStandIn::~CRagdollMeshStandIn() = default;

void CRagdollMeshStandIn::SetRagdoll(const anim::Skeleton& rig, std::unique_ptr<CRagdoll> ragdoll)
{
    m_pose = std::make_unique<anim::Pose>(rig);
    m_ragdoll = std::move(ragdoll);
}

Matrix44 CRagdollMeshStandIn::GetWorldMatrix()
{
    if (!IsAttached())
        return Matrix44();
    // Without a parent the world matrix is the local transform, current
    // even before the hierarchy's next update.
    if (GetParentEntity() != nullptr)
        return Transforms().GetWorldMatrix(GetTransformNode());
    Vec3 position;
    Quaternion rotation;
    GetLocalTransform(position, rotation);
    Matrix44 m = QuaternionToMatrix(rotation);
    m.SetTranslation(position);
    return m;
}

void CRagdollMeshStandIn::AttachToWorld(CWorld& world)
{
    CEntity::AttachToWorld(world);
    if (m_ragdoll == nullptr || m_ragdoll->FindInstance(0) == nullptr)
        return;
    m_ragdoll->AddInstanceToWorld(0);
    // The lists are updated after the base has attached: GetPreTickFlags and WantsPostPhysicsTick
    // both answer no for a detached entity.
    world.UpdatePreTickLists(*this);
    world.UpdatePostPhysicsTickList(*this);
}

void CRagdollMeshStandIn::LetGo()
{
    if (m_ragdoll == nullptr || m_ragdoll->FindInstance(0) == nullptr || !IsAttached())
        return;
    // Snapped before the mode changes, so that the bodies start falling from the pose and not from
    // where they last were.
    m_ragdoll->SnapInstanceToAnimation(0);
    m_ragdoll->GetInstance(0).SetDriveMode(RDM_DYNAMIC);
}

void CRagdollMeshStandIn::SetCut(int32_t bone, float afterSeconds)
{
    m_cutBone = bone;
    m_cutAfter = afterSeconds;
}

void CRagdollMeshStandIn::DetachFromWorld(CWorld& world)
{
    // The cut pieces have no entity of their own: they go with this one.
    if (m_ragdoll != nullptr && IsAttached())
        for (uint32_t i = m_ragdoll->GetInstanceSlotCount(); i-- > 0;)
            m_ragdoll->RemoveInstanceFromWorld(uint8_t(i));
    // The base detaches last, because the instances above are removed only while the entity still
    // counts as attached.
    CEntity::DetachFromWorld(world);
}

uint32_t CRagdollMeshStandIn::GetPreTickFlags() { return IsAttached() && m_ragdoll != nullptr ? kPreTickLate : 0; }

void CRagdollMeshStandIn::PreTickLate()
{
    const float physicsTime = m_ragdoll->GetPhysics().GetSimulatedTime();
    if (physicsTime > 0.0f)
        m_ragdoll->DriveInstance(physicsTime, 1.0f, m_pose.get(), GetWorldMatrix(), 0);
}

bool CRagdollMeshStandIn::WantsPostPhysicsTick() { return IsAttached() && m_ragdoll != nullptr; }

void CRagdollMeshStandIn::PostPhysicsTick()
{
    const kit::RigidBody* root = m_ragdoll->GetBoneRigidBody(0);
    if (root == nullptr || !m_ragdoll->GetPhysics().SteppedThisFrame())
        return;
    // Only stepped frames add to the sum, and SetCut does not reset it: with 3 seconds already
    // summed, a cut set for 2 is tried on the next stepped frame.
    m_physicsTime += m_ragdoll->GetPhysics().GetSimulatedTime();
    if (m_cutBone > 0 && m_physicsTime >= m_cutAfter)
    {
        if (m_ragdoll->SplitAtBone(0, m_cutBone, true) != CRagdoll::NO_INSTANCE)
            ++m_cuts;
        // Cleared even when the split fails, so each SetCut gets one try.
        m_cutBone = -1;
    }
    // The entity stands where the root body puts its model, upright.
    Vec3 position;
    Quaternion rotation;
    GetLocalTransform(position, rotation);
    // With the root's reference position 1.0 up and its body at 1.4, the entity goes to 0.4; its
    // rotation stays as it was.
    const anim::QsTransform rootModel = m_pose->GetSkeleton().referencePose[0];
    const Vec3 offset = HkToVec3(rootModel.translation);
    const Vec3 body = HkToVec3(root->GetPosition());
    SetLocalPosition(Vec3(body.x - offset.x, body.y - offset.y, body.z - offset.z));
}

void CRagdollMeshStandIn::TransformPrepare(uint32_t changedPosition, uint32_t node)
{
    if (m_ragdoll == nullptr)
        return;
    m_ragdoll->ReadBackInstance(m_pose.get(), Transforms().GetWorldMatrix(node), 0);
    ++m_readBacks;
}
