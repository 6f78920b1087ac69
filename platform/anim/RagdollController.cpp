/*
 * Steers a ragdoll's bodies toward a pose in two ways: by writing their velocities, or by giving
 * their constraints' motors a target rotation. Both first compose the local pose into model
 * transforms. The velocity path then corrects each body for the error it would still have after
 * dt, and keeps its world targets so the next call can tell how fast the target moves. The motor
 * path keeps no state between calls and leaves the motors running until StopPoweredConstraints.
 */
#include "platform/anim/RagdollController.h"

#include "platform/anim/AnimMath.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RagdollUtilities.h"
#include "platform/physics/RigidBody.h"

namespace anim
{

namespace
{
kit::Vector4 Clamped(const kit::Vector4& v, float limit)
{
    // Only x, y and z count toward the length. Length 5 with limit 1.4 scales v by 0.28. The test
    // against zero matters for a negative limit, where a zero vector would otherwise divide by
    // zero.
    const float length = v.Length3();
    return length > limit && length > 0.0f ? v * (limit / length) : v;
}

// Model transforms from locals (parents first).
std::vector<QsTransform> ModelOf(const Skeleton& skeleton, const QsTransform* local)
{
    std::vector<QsTransform> model(skeleton.GetBoneCount());
    for (uint32_t bone = 0; bone < model.size(); ++bone)
    {
        const int16_t parent = skeleton.parents[bone];
        // Reads the parent's finished entry, so a parent must have a lower index than its child.
        model[bone] = parent >= 0 ? Multiply(model[size_t(parent)], local[bone]) : local[bone];
    }
    return model;
}

// The closest ancestor bone with a body; -1 for none.
int32_t ParentBodyBone(const RagdollInstance& ragdoll, int32_t bone)
{
    const Skeleton& skeleton = *ragdoll.GetSkeleton();
    // Bones without a body are stepped over, so a body may be tied to a grandparent's body or one
    // further up.
    for (int32_t p = skeleton.parents[size_t(bone)]; p >= 0; p = skeleton.parents[size_t(p)])
        if (ragdoll.GetBoneBody(p) != nullptr)
            return p;
    return -1;
}
} // namespace

RagdollRigidBodyController::RagdollRigidBodyController(RagdollInstance& ragdoll,
                                                       std::vector<KeyFrameHierarchyControlData> palette)
    : m_ragdoll(ragdoll), m_palette(std::move(palette))
{
    m_ragdoll.AddReference();
    // Guarantees an entry 0, which DriveToPose falls back on for any index it cannot use.
    if (m_palette.empty())
        m_palette.emplace_back();
}

RagdollRigidBodyController::~RagdollRigidBodyController() { m_ragdoll.RemoveReference(); }

void RagdollRigidBodyController::DriveToPose(float dt, const QsTransform* localPose, const QsTransform& worldFromModel)
{
    // Written as a negation so that a NaN dt returns too. The stored targets stay as they were.
    if (!(dt > 0.0f))
        return;
    // This is the length of the bone-to-body map, which must not exceed the skeleton's bone count,
    // as model is indexed with it.
    const uint32_t bones = m_ragdoll.GetBoneCount();
    const std::vector<QsTransform> model = ModelOf(*m_ragdoll.GetSkeleton(), localPose);
    std::vector<QsTransform> target(bones);
    for (uint32_t bone = 0; bone < bones; ++bone)
        target[bone] = Multiply(worldFromModel, model[bone]);
    // An empty list, as after construction or Reinitialize, means there is no earlier target to
    // take a velocity from.
    const bool hasPrevious = m_previous.size() == bones;
    const float invDt = 1.0f / dt;
    for (uint32_t bone = 0; bone < bones; ++bone)
    {
        kit::RigidBody* body = m_ragdoll.GetBoneBody(int32_t(bone));
        if (body == nullptr)
            continue;
        const int32_t bodyIndex = m_ragdoll.GetBodyIndex(body);
        const int32_t entry = size_t(bodyIndex) < m_bodyPalette.size() ? m_bodyPalette[size_t(bodyIndex)] : 0;
        // A negative entry becomes a huge size_t and so also ends at entry 0.
        const KeyFrameHierarchyControlData& c = m_palette[size_t(entry) < m_palette.size() ? size_t(entry) : 0];
        const QsTransform& t = target[bone];

        // Linear part.
        const kit::Vector4 targetVelocity =
            hasPrevious ? (t.translation - m_previous[bone].translation) * invDt : kit::Vector4();
        kit::Vector4 v = body->GetLinearVelocity();
        // With the default gains, a body at rest and a target moving at 2 give 0.6 x 2 = 1.2.
        v = (v + (targetVelocity - v) * c.velocityGain) * (1.0f - c.velocityDamping);
        const kit::Vector4 e = t.translation - (body->GetPosition() + v * dt);
        // At dt = 1/60 and default gains, an error of 1 asks for 0.05 x 60 = 3 and is cut to 1.4.
        v = v + Clamped(e * (c.positionGain * invDt), c.positionMaxLinearVelocity);
        // Uses the same e as above, so the snap term adds to the position term instead of acting
        // on what that leaves.
        if (e.Length3() < c.snapMaxLinearDistance)
            v = v + Clamped(e * (c.snapGain * invDt), c.snapMaxLinearVelocity);

        // Angular part.
        const kit::Vector4 targetSpin =
            hasPrevious ? kit::AngularVelocityBetween(m_previous[bone].rotation, t.rotation, invDt) : kit::Vector4();
        kit::Vector4 w = body->GetAngularVelocity();
        w = (w + (targetSpin - w) * c.velocityGain) * (1.0f - c.velocityDamping);
        // The rotation left after turning at w for dt, as axis x angle.
        const kit::Vector4 turned = w * dt;
        // The turn multiplies from the left because w is in world space.
        const kit::Quaternion predicted = AxisAngle(turned, turned.Length3()) * body->GetRotation();
        // A rate factor of 1 yields the remaining rotation itself rather than a speed, so it can
        // be compared with the snap distance.
        const kit::Vector4 a = kit::AngularVelocityBetween(predicted, t.rotation, 1.0f);
        w = w + Clamped(a * (c.positionGain * invDt), c.positionMaxAngularVelocity);
        if (a.Length3() < c.snapMaxAngularDistance)
            w = w + Clamped(a * (c.snapGain * invDt), c.snapMaxAngularVelocity);

        // The body's offset from its parent body against the target's.
        const int32_t parent = ParentBodyBone(m_ragdoll, int32_t(bone));
        if (parent >= 0)
        {
            const kit::RigidBody* parentBody = m_ragdoll.GetBoneBody(parent);
            const kit::Vector4 wanted = t.translation - target[size_t(parent)].translation;
            const kit::Vector4 actual = body->GetPosition() - parentBody->GetPosition();
            // This term has no clamp. With default gains at dt = 1/60, an offset 0.1 short adds
            // 0.17 x 60 x 0.1 = 1.02.
            v = v + (wanted - actual) * (c.hierarchyGain * c.accelerationGain * invDt);
        }
        body->SetLinearVelocity(v);
        body->SetAngularVelocity(w);
    }
    m_previous = std::move(target);
}

void DrivePoweredConstraints(RagdollInstance& ragdoll, const QsTransform* localPose)
{
    const std::vector<QsTransform> model = ModelOf(*ragdoll.GetSkeleton(), localPose);
    for (kit::Constraint* constraint : ragdoll.GetConstraints())
    {
        if (constraint->GetMotor() == nullptr)
            continue;
        const int32_t boneA = ragdoll.GetBoneOfBody(&constraint->GetBodyA());
        // Stays -1 both for a constraint with no body B and for a body B that is not in this
        // ragdoll.
        const int32_t boneB = constraint->GetBodyB() != nullptr ? ragdoll.GetBoneOfBody(constraint->GetBodyB()) : -1;
        if (boneA < 0)
            continue;
        // Without a bone for body B the parent is the identity, so the target is bone A's rotation
        // in model space.
        const QsTransform parent = boneB >= 0 ? model[size_t(boneB)] : QsTransform();
        // If both bones turn about one axis, A by 50 degrees and B by 20, the motor's target is
        // 30.
        constraint->SetMotorTarget(Multiply(Inverse(parent), model[size_t(boneA)]).rotation);
        constraint->SetMotorActive(true);
    }
}

void StopPoweredConstraints(RagdollInstance& ragdoll)
{
    for (kit::Constraint* constraint : ragdoll.GetConstraints())
        constraint->SetMotorActive(false);
}

} // namespace anim
