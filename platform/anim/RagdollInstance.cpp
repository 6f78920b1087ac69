/*
 * Keeps a ragdoll's bodies and constraints alive through references and translates between bones,
 * bodies and constraints. The way from bone to body is a lookup in the map, while the way back is
 * a linear search by pointer. The pose methods use that lookup to read bone transforms out of the
 * bodies or to place the bodies at their bones. Cloning rebuilds the same layout over copied
 * bodies, so indices mean the same in both ragdolls.
 */
#include "platform/anim/RagdollInstance.h"

#include "platform/anim/AnimMath.h"
#include "platform/physics/RagdollUtilities.h"

#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>

namespace anim
{

RagdollInstance::RagdollInstance(std::vector<kit::RigidBody*> bodies, std::vector<kit::Constraint*> constraints,
                                 std::shared_ptr<const Skeleton> skeleton, std::vector<int16_t> boneToBody)
    : m_bodies(std::move(bodies)), m_constraints(std::move(constraints)), m_skeleton(std::move(skeleton)),
      m_boneToBody(std::move(boneToBody))
{
    // The caller keeps its own references and must still release them, as Clone does.
    for (kit::RigidBody* body : m_bodies)
        body->AddReference();
    for (kit::Constraint* constraint : m_constraints)
        constraint->AddReference();
}

RagdollInstance::~RagdollInstance()
{
    // Constraints are released first, while this object still holds the bodies they join.
    for (kit::Constraint* constraint : m_constraints)
        constraint->RemoveReference();
    for (kit::RigidBody* body : m_bodies)
        body->RemoveReference();
}

RagdollInstance* RagdollInstance::Clone() const
{
    std::vector<kit::RigidBody*> bodies;
    // Copies are pushed in the order of m_bodies, so an index found in the source also picks the
    // matching copy.
    for (kit::RigidBody* body : m_bodies)
        bodies.push_back(body->Clone());
    const auto copyOf = [&](const kit::RigidBody* body) -> kit::RigidBody* {
        const int32_t index = GetBodyIndex(body);
        // A body outside the ragdoll is not copied: the new constraint joins the very same body as
        // the old one.
        return index >= 0 ? bodies[size_t(index)] : const_cast<kit::RigidBody*>(body);
    };
    std::vector<kit::Constraint*> constraints;
    for (kit::Constraint* constraint : m_constraints)
        constraints.push_back(kit::Constraint::CreateCopy(*constraint, *copyOf(&constraint->GetBodyA()),
                                                          constraint->GetBodyB() != nullptr
                                                              ? copyOf(constraint->GetBodyB())
                                                              : nullptr));
    // The constructor adds its own reference to each copy. The two loops below give back those
    // from creation, leaving the clone as the holder.
    auto* clone = new RagdollInstance(bodies, constraints, m_skeleton, m_boneToBody);
    for (kit::Constraint* constraint : constraints)
        constraint->RemoveReference();
    for (kit::RigidBody* body : bodies)
        body->RemoveReference();
    return clone;
}

void RagdollInstance::SetRigidBody(uint32_t index, kit::RigidBody* body)
{
    // The new reference is taken before the old one is dropped, so passing the body already in
    // this slot cannot destroy it. Constraints are not repointed: those on the old body stay
    // joined to it until replaced through SetConstraint.
    body->AddReference();
    m_bodies[index]->RemoveReference();
    m_bodies[index] = body;
}

void RagdollInstance::SetConstraint(uint32_t index, kit::Constraint* constraint)
{
    // Same order as in SetRigidBody, for the same reason.
    constraint->AddReference();
    m_constraints[index]->RemoveReference();
    m_constraints[index] = constraint;
}

kit::RigidBody* RagdollInstance::GetBoneBody(int32_t bone) const
{
    if (bone < 0 || uint32_t(bone) >= m_boneToBody.size())
        return nullptr;
    const int16_t body = m_boneToBody[size_t(bone)];
    // Map entries of -1 and entries beyond the body list both give null.
    return body >= 0 && size_t(body) < m_bodies.size() ? m_bodies[size_t(body)] : nullptr;
}

int32_t RagdollInstance::GetBodyIndex(const kit::RigidBody* body) const
{
    // Compares addresses, so a clone's body is not found in the source ragdoll.
    const auto it = std::find(m_bodies.begin(), m_bodies.end(), body);
    return it != m_bodies.end() ? int32_t(it - m_bodies.begin()) : -1;
}

int32_t RagdollInstance::GetBoneOfBody(const kit::RigidBody* body) const
{
    const int32_t index = GetBodyIndex(body);
    if (index < 0)
        return -1;
    // If several bones share a body, the lowest bone wins. The index is narrowed to the map's
    // 16-bit type, which limits a ragdoll to 32767 bodies.
    const auto it = std::find(m_boneToBody.begin(), m_boneToBody.end(), int16_t(index));
    return it != m_boneToBody.end() ? int32_t(it - m_boneToBody.begin()) : -1;
}

kit::Constraint* RagdollInstance::GetBoneConstraint(int32_t bone) const
{
    const kit::RigidBody* body = GetBoneBody(bone);
    if (body == nullptr)
        return nullptr;
    // Only body A is compared, so a joint in which this bone is the parent side is passed over.
    // The first match wins.
    for (kit::Constraint* constraint : m_constraints)
        if (&constraint->GetBodyA() == body)
            return constraint;
    return nullptr;
}

namespace
{
QsTransform BodyTransform(const kit::RigidBody& body)
{
    QsTransform t;
    t.translation = body.GetPosition();
    t.rotation = body.GetRotation();
    return t;
}

QsTransform WorldOf(const QsTransform& worldFromModel, const QsTransform& model)
{
    QsTransform world = Multiply(worldFromModel, model);
    // A rigid body carries no scale, so it is reset once the product is formed; position and
    // rotation stay as Multiply gave them.
    world.scale = kit::Vector4(1, 1, 1, 1);
    return world;
}
} // namespace

void RagdollInstance::GetPoseModelSpace(const QsTransform* localPose, const QsTransform& worldFromModel,
                                        QsTransform* out) const
{
    const QsTransform modelFromWorld = Inverse(worldFromModel);
    const Skeleton& skeleton = *m_skeleton;
    // Bones must run parents first, since a bone without a body builds on out[parent], which may
    // itself come from a body. Such bones thus follow the simulated parent.
    for (uint32_t bone = 0; bone < GetBoneCount(); ++bone)
    {
        const kit::RigidBody* body = GetBoneBody(int32_t(bone));
        const int16_t parent = skeleton.parents[bone];
        if (body != nullptr)
        {
            out[bone] = Multiply(modelFromWorld, BodyTransform(*body));
            // The body has no scale to give, so the pose supplies it. It is read after out[bone]
            // is written, so out must not be the same array as localPose.
            out[bone].scale = localPose[bone].scale;
        }
        else
            out[bone] = parent >= 0 ? Multiply(out[parent], localPose[bone]) : localPose[bone];
    }
}

void RagdollInstance::SetPoseModelSpace(const QsTransform* model, const QsTransform& worldFromModel)
{
    // Each bone is placed from its own model transform alone, so bones without a body are simply
    // skipped.
    for (uint32_t bone = 0; bone < GetBoneCount(); ++bone)
        if (kit::RigidBody* body = GetBoneBody(int32_t(bone)))
        {
            const QsTransform world = WorldOf(worldFromModel, model[bone]);
            body->SetPositionAndRotation(world.translation, world.rotation);
        }
}

void RagdollInstance::SetPoseModelSpaceWithVelocities(const QsTransform* previous,
                                                      const QsTransform& previousWorldFromModel,
                                                      const QsTransform* model, const QsTransform& worldFromModel,
                                                      float dt)
{
    // dt is used as given, so the caller must keep it above zero.
    const float invDt = 1.0f / dt;
    for (uint32_t bone = 0; bone < GetBoneCount(); ++bone)
        if (kit::RigidBody* body = GetBoneBody(int32_t(bone)))
        {
            // Velocities come from the two given placements, not from where the body stood, and
            // include the motion of worldFromModel. A shift of 0.5 in 0.1 seconds gives a speed of
            // 5.
            const QsTransform before = WorldOf(previousWorldFromModel, previous[bone]);
            const QsTransform now = WorldOf(worldFromModel, model[bone]);
            body->SetPositionAndRotation(now.translation, now.rotation);
            body->SetLinearVelocity((now.translation - before.translation) * invDt);
            body->SetAngularVelocity(kit::AngularVelocityBetween(before.rotation, now.rotation, invDt));
        }
}

} // namespace anim
