#pragma once
// A skinned mesh with a ragdoll until the scene entities have one: a
// mesh that draws nothing and holds a pose of its rig (the reference pose:
// no animation plays on it) and, when given one, a ragdoll it drives as the
// skinned mesh will:
//   - attaching adds the ragdoll's instance 0 to the physics world; LetGo
//     snaps it to the entity's pose where it stands and lets it go limp
//     (dynamic mode);
//   - before each physics step (its pre-tick late step) the instance is
//     driven with the frame's simulated physics time;
//   - after the step the entity follows the root body, so its transform
//     changes and its transform job reads the bodies back into the pose;
//   - a cut set on it (SetCut) splits the ragdoll at a bone, leaving a
//     stump, once that much physics time has passed: the cut piece is a
//     limp instance of its own that this mesh keeps (no entity drives it);
//   - detaching takes every instance out of the world.
//
// Threads: main thread, except TransformPrepare (its transform job, which
// touches only this entity, its pose and its ragdoll instance).

#include "physics/ragdoll/Ragdoll.h"
#include "platform/anim/Pose.h"
#include "world/Entity.h"
#include "world/WorldSkinnedMesh.h"

#include <memory>

class CRagdollMeshStandIn final : public CEntity, public IWorldSkinnedMesh
{
public:
    explicit CRagdollMeshStandIn(CWorld& world);
    ~CRagdollMeshStandIn() override;

    // The rig the pose is of (not owned; must outlive the mesh) and the
    // ragdoll built for this mesh (owned); set before attaching.
    void SetRagdoll(const anim::Skeleton& rig, std::unique_ptr<CRagdoll> ragdoll);
    CRagdoll* GetRagdoll() const { return m_ragdoll.get(); }
    // Destroys the ragdoll (detached first).
    void DropRagdoll() { m_ragdoll.reset(); }
    // Places the bodies at the pose where the entity stands and lets them
    // fall (attached, with a ragdoll).
    void LetGo();
    // Read-backs done by the transform jobs so far.
    uint32_t GetReadBacks() const { return m_readBacks; }
    // Splits instance 0 at the ragdoll bone (leaving a stump) after the
    // physics time; a bone without a body in it makes no cut.
    void SetCut(int32_t bone, float afterSeconds);
    // Cuts made so far.
    uint32_t GetCuts() const { return m_cuts; }

    // ---- IWorldSkinnedMesh
    CEntity& GetEntity() override { return *this; }
    anim::Pose* GetAnimationPose() override { return m_pose.get(); }
    Matrix44 GetWorldMatrix() override;
    float GetClockDelta() override { return GetFrameTime(); }

    // ---- CEntity
    void AttachToWorld(CWorld& world) override;
    void DetachFromWorld(CWorld& world) override;
    uint32_t GetPreTickFlags() override;
    void PreTickLate() override;
    bool WantsPostPhysicsTick() override;
    void PostPhysicsTick() override;
    void TransformPrepare(uint32_t changedPosition, uint32_t node) override;

private:
    std::unique_ptr<anim::Pose> m_pose;
    std::unique_ptr<CRagdoll> m_ragdoll;
    uint32_t m_readBacks = 0;
    int32_t m_cutBone = -1;
    float m_cutAfter = 0.0f;
    float m_physicsTime = 0.0f;
    uint32_t m_cuts = 0;
};
