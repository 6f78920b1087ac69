#include "platform/anim/RagdollInstance.h"

#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"

namespace anim
{

RagdollInstance::RagdollInstance(std::vector<kit::RigidBody*> bodies, std::vector<kit::Constraint*> constraints,
                                 std::shared_ptr<const Skeleton> skeleton, std::vector<int16_t> boneToBody)
    : m_bodies(std::move(bodies)), m_constraints(std::move(constraints)), m_skeleton(std::move(skeleton)),
      m_boneToBody(std::move(boneToBody))
{
    for (kit::RigidBody* body : m_bodies)
        body->AddReference();
    for (kit::Constraint* constraint : m_constraints)
        constraint->AddReference();
}

RagdollInstance::~RagdollInstance()
{
    for (kit::Constraint* constraint : m_constraints)
        constraint->RemoveReference();
    for (kit::RigidBody* body : m_bodies)
        body->RemoveReference();
}

} // namespace anim
