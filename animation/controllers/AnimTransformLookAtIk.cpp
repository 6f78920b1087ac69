/*
 * Turns a bone toward a world target, with a weight that eases the turn in and out. Each Apply
 * moves the target into model space, decides by distance whether the chain stays on, refreshes the
 * limit axes, steps the weight and then solves. The weight persists between calls, so fading out
 * needs Apply to keep running after the flags drop.
 */
#include "animation/controllers/AnimTransformLookAtIk.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/LookAtIkSolver.h"
#include "platform/anim/Pose.h"
#include "world/Entity.h"

#include <algorithm>
#include <cmath>

namespace
{
float Distance(const kit::Vector4& a, const kit::Vector4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

kit::Vector4 Rotate(const kit::Quaternion& rotation, const kit::Vector4& v)
{
    anim::QsTransform turn;
    turn.rotation = rotation;
    return anim::TransformPoint(turn, v);
}
} // namespace

void CAnimTransformLookAtIk::Apply(CEntity* entity, anim::QsTransform& transform)
{
    // Being off is no reason to stop while some weight remains; returning then would freeze the
    // fade and snap the bone back.
    bool on = IsOn();
    if (!on && !(weight > 0.0f))
        return;

    anim::QsTransform world;
    if (entity != nullptr)
    {
        Vec3 position;
        Quaternion orientation;
        entity->GetWorldPositionRotation(position, orientation);
        world.translation = kit::Vector4(position.x, position.y, position.z, 0.0f);
        world.rotation = QuaternionToHk(orientation);
    }
    // For an unrotated entity at (10, 0, 0), a target at (12, 0, 0) becomes (2, 0, 0), comparable
    // with the bone's model-space translation.
    const kit::Vector4 targetMS = anim::TransformPoint(anim::Inverse(world), target);

    kit::Vector4 eye = eyeOffset;
    const float distance = Distance(transform.translation, targetMS);
    if (distance > kFarDistance)
    {
        if (weight == 0.0f)
            return;
        // Only the local copy changes; the flags stay set, so the weight climbs again once the
        // target is back in range.
        on = false;
    }
    if (distance > kNearDistance)
        eye = kit::Vector4(0.0f, 0.0f, 0.0f, 0.0f);

    kit::Quaternion reference;
    anim::Pose* pose = m_context.skeleton != nullptr ? m_context.skeleton->GetPose() : nullptr;
    // Without a pose, or with an index past its bones, the reference keeps its default value.
    if (pose != nullptr && referenceBone < pose->GetBoneCount())
        reference = pose->GetBoneModel(referenceBone).rotation;
    limitAxis = anim::Normalised3(Rotate(reference, kit::Vector4(0.0f, 1.0f, 0.0f, 0.0f)));

    const float dt = m_context.frameTime != nullptr ? m_context.frameTime(m_context.owner) : 0.0f;
    // At weight 0.2, rate 2 and a 0.1 s frame, an active chain reaches 0.4, which Gain turns into
    // 0.352. Without a frame-time function the weight stands still.
    weight = std::clamp(weight + (on ? dt : -dt) * weightRate, 0.0f, 1.0f);

    anim::LookAtRangeLimits limits;
    // Stays null unless range limits are on, leaving the solve with the cone limit alone.
    const anim::LookAtRangeLimits* useLimits = nullptr;
    if (rangeLimitsOn != 0)
    {
        upAxis = anim::Normalised3(Rotate(reference, kit::Vector4(0.0f, 0.0f, 1.0f, 0.0f)));
        limits.left = ranges[0];
        limits.right = ranges[1];
        limits.up = ranges[2];
        limits.down = ranges[3];
        limits.upAxisMS = upAxis;
        useLimits = &limits;
    }

    anim::LookAtSetup setup;
    setup.forwardLS = forward;
    setup.eyePositionLS = eye;
    setup.limitAxisMS = limitAxis;
    setup.limitAngle = limitAngle;
    anim::LookAtSolve(setup, targetMS, Gain(weight), transform, useLimits);
}
