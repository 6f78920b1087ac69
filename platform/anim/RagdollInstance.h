#pragma once
// The animation kit's ragdoll instance: the rigid bodies and constraints of
// a ragdoll, the skeleton its bodies stand for and the body of each bone
// (-1 for a bone without one). Holds one reference to each body and
// constraint. Built by the asset loader; the engine's ragdolls copy it.
// Threads: one at a time.

#include "platform/anim/QsTransform.h"
#include "platform/anim/Skeleton.h"
#include "platform/physics/Base.h"

#include <memory>
#include <vector>

namespace kit
{
class Constraint;
class RigidBody;
} // namespace kit

namespace anim
{

class RagdollInstance final : public kit::ReferencedObject
{
public:
    // Takes a reference to every body and constraint.
    RagdollInstance(std::vector<kit::RigidBody*> bodies, std::vector<kit::Constraint*> constraints,
                    std::shared_ptr<const Skeleton> skeleton, std::vector<int16_t> boneToBody);

    const std::vector<kit::RigidBody*>& GetRigidBodies() const { return m_bodies; }
    const std::vector<kit::Constraint*>& GetConstraints() const { return m_constraints; }
    const std::shared_ptr<const Skeleton>& GetSkeleton() const { return m_skeleton; }
    const std::vector<int16_t>& GetBoneToBodyMap() const { return m_boneToBody; }
    uint32_t GetBoneCount() const { return uint32_t(m_boneToBody.size()); }

    // A ragdoll of copies: every body copied (its user data cleared), every
    // constraint copied between the copied bodies (motor and target kept);
    // the same skeleton and map. One reference, the caller's.
    RagdollInstance* Clone() const;
    // Replaces body or constraint `index` (a reference taken on the new
    // one, the old one's given back). index below the count.
    void SetRigidBody(uint32_t index, kit::RigidBody* body);
    void SetConstraint(uint32_t index, kit::Constraint* constraint);

    // The body of a bone; null for a bone outside the skeleton or without
    // a body.
    kit::RigidBody* GetBoneBody(int32_t bone) const;
    // The index of the body in this ragdoll, -1 when it is not in it.
    int32_t GetBodyIndex(const kit::RigidBody* body) const;
    // The bone whose body it is; -1 when none.
    int32_t GetBoneOfBody(const kit::RigidBody* body) const;
    // The constraint whose body A is the bone's body (the joint to its
    // parent); null for none.
    kit::Constraint* GetBoneConstraint(int32_t bone) const;

    // ---- The placement of the bodies. A body stands exactly at its bone:
    // its world transform is worldFromModel times the bone's model
    // transform (scale aside). Arrays have one entry per bone.

    // The bones' model transforms relative to worldFromModel: bones with a
    // body from the body, the others from their parent's and their entry
    // of localPose.
    void GetPoseModelSpace(const QsTransform* localPose, const QsTransform& worldFromModel, QsTransform* out) const;
    // Teleports every body to its bone (velocities untouched).
    void SetPoseModelSpace(const QsTransform* model, const QsTransform& worldFromModel);
    // Places every body at its bone and gives it the velocities that move
    // it from the previous placement to this one in dt (dt > 0).
    void SetPoseModelSpaceWithVelocities(const QsTransform* previous, const QsTransform& previousWorldFromModel,
                                         const QsTransform* model, const QsTransform& worldFromModel, float dt);

private:
    ~RagdollInstance() override;

    std::vector<kit::RigidBody*> m_bodies;
    std::vector<kit::Constraint*> m_constraints;
    std::shared_ptr<const Skeleton> m_skeleton;
    std::vector<int16_t> m_boneToBody;
};

} // namespace anim
