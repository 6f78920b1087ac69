#pragma once
// The animation kit's ragdoll instance: the rigid bodies and constraints of
// a ragdoll, the skeleton its bodies stand for and the body of each bone
// (-1 for a bone without one). Holds one reference to each body and
// constraint. Built by the asset loader; the engine's ragdolls copy it.
// Threads: one at a time.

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

private:
    ~RagdollInstance() override;

    std::vector<kit::RigidBody*> m_bodies;
    std::vector<kit::Constraint*> m_constraints;
    std::shared_ptr<const Skeleton> m_skeleton;
    std::vector<int16_t> m_boneToBody;
};

} // namespace anim
