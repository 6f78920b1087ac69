// The leg IK pass: foot placement, leg chains and the bone writes they share.
#include "animation/skeleton/SkeletonIK.h"

#include "animation/AnimationAgents.h"
#include "animation/skeleton/IKBlockerList.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimMath.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
const kit::Vector4 kUp(0.0f, 0.0f, 1.0f);

// The rotation whose columns are a, b, c.
kit::Quaternion FromColumns(const kit::Vector4& a, const kit::Vector4& b, const kit::Vector4& c)
{
    // The columns must be perpendicular unit vectors in right-handed order; normalising the result
    // does not repair a mirrored or skewed set.
    kit::Rotation rotation;
    rotation.columns[0] = a;
    rotation.columns[1] = b;
    rotation.columns[2] = c;
    kit::Quaternion q = rotation.ToQuaternion();
    q.Normalise();
    return q;
}

SIKGroundHit Probe(const SSkeletonIKServices& services, CWorld& world, const kit::Vector4& top,
                   const kit::Vector4& bottom)
{
    // ProbeIKGround takes the list by reference, so a shared empty one stands in when the services
    // have none.
    static const CIKBlockerList kNoBlockers;
    return ProbeIKGround(services.blockers != nullptr ? *services.blockers : kNoBlockers, services.physics, world,
                         HkToVec3(top), HkToVec3(bottom));
}
} // namespace

CSkeletonIK::CSkeletonIK() = default;
CSkeletonIK::~CSkeletonIK() = default;

// Enables and disables are counted, and ApplyIK runs from a count of 1: at -2 it takes three
// enables. The sum is made in 32 bits and then limited, because 127 + 1 stored in an int8_t would
// wrap to -128 and switch the IK off.
void CSkeletonIK::SetEnabled(bool enable)
{
    if (enable)
    {
        m_enableCount = int8_t(std::min(int32_t(m_enableCount) + 1, 127));
        m_justEnabled = 1.0f;
    }
    else
        m_enableCount = int8_t(std::max(int32_t(m_enableCount) - 1, -128));
}

void CSkeletonIK::SetFilterParams(float rate, float limit)
{
    m_filterRate = rate;
    m_filterLimit = limit;
}

// stored carries the rotation from one frame to the next. b = 1 takes the pose's rotation
// outright, and a small b lets the bone trail behind it.
void CSkeletonIK::BlendBoneRotation(anim::Pose& pose, kit::Quaternion& stored, float b, int32_t bone)
{
    anim::QsTransform model = pose.GetBoneModel(uint32_t(bone));
    stored = kit::Quaternion::Slerp(stored, model.rotation, b);
    model.rotation = stored;
    pose.SetBoneModel(uint32_t(bone), model, anim::Pose::EDescendants::FOLLOW);
}

// Turns joint1 so that the effector points at the target, then lays the effector against the
// ground normal. Joint1 is rotated and not moved, so the target sets a direction and the effector
// need not reach the point itself.
void CSkeletonIK::AimLegChain(anim::Pose& pose, const kit::Vector4& target, const kit::Vector4& normal,
                              int32_t joint1, int32_t effector)
{
    anim::QsTransform joint = pose.GetBoneModel(uint32_t(joint1));
    const kit::Vector4 effectorAt = pose.GetBoneModel(uint32_t(effector)).translation;
    const kit::Vector4 d = anim::Normalised3(target - joint.translation);
    const kit::Vector4 a = anim::Normalised3(d.Cross(kit::Vector4(0.0f, 0.0f, -1.0f)));
    // d x a, not a x d: (d, a, a x d) would be a mirror, no rotation.
    const kit::Vector4 b = anim::Normalised3(d.Cross(a));
    const kit::Quaternion facing = FromColumns(d, a, b);
    // The effector as the joint sees it, turned about the joint's z onto
    // its x axis.
    const kit::Vector4 e = anim::TransformPoint(anim::Inverse(joint), effectorAt);
    // An effector seen at (1, 1, 0) stands at 45 degrees, so the twist is -45; facing then carries
    // the x axis onto d. The angle must come from the joint's old rotation, before it is
    // overwritten below.
    const kit::Quaternion twist = anim::AxisAngle(kUp, -std::atan2(e.y, e.x));
    joint.rotation = facing * twist;
    joint.rotation.Normalise();
    pose.SetBoneModel(uint32_t(joint1), joint, anim::Pose::EDescendants::FOLLOW);

    const kit::Vector4 z = joint.rotation.Rotate(kUp);
    // The effector's x axis will point into the ground, against the normal; the joint's new z axis
    // settles the remaining turn about it.
    const kit::Vector4 m = normal * -1.0f;
    const kit::Vector4 c1 = anim::Normalised3(z.Cross(m));
    const kit::Vector4 c2 = anim::Normalised3(m.Cross(c1));
    // Read again because turning the joint has moved the effector; writing effectorAt back would
    // undo that.
    anim::QsTransform end = pose.GetBoneModel(uint32_t(effector));
    end.rotation = FromColumns(m, c1, c2);
    pose.SetBoneModel(uint32_t(effector), end, anim::Pose::EDescendants::FOLLOW);
}

void CSkeletonIK::ApplyIK(anim::Pose& pose, CEntity& entity, const SSkeletonIKServices& services, bool enabled)
{
    IAnimationAgent* agent =
        services.agents != nullptr ? services.agents->GetAgent(int32_t(entity.GetId())) : nullptr;
    if (!enabled || m_enableCount < 1)
    {
        // Steps skipped now: feet planted before must not be pulled back to
        // where they stood when it comes back.
        for (auto& solver : m_solvers)
            if (solver != nullptr)
                solver->ReleaseFootLock();
        // Switched off: the body returns to its place at once.
        if (agent != nullptr && agent->GetVisualVerticalOffset() != 0.0f)
        {
            agent->SetVisualVerticalOffset(0.0f);
            agent->UpdatePlacement(true);
        }
        return;
    }
    if (agent == nullptr)
        return;
    const uint32_t node = entity.GetTransformNode();
    if (node == CTransformManager::NO_NODE)
        return;
    CTransformManager& transforms = entity.GetWorld().GetTransformManager();
    transforms.UpdateIfDirty(node);
    // The entity's place without the offset the IK gave it last frame.
    anim::QsTransform worldFromModel = MatrixToHkQsTransform(transforms.GetWorldMatrix(node));
    // Without this the probes would start from the shifted body and the offset would feed on
    // itself. A body shown at 9.8 with an offset of -0.2 is taken as standing at 10.
    worldFromModel.translation.z -= agent->GetVisualVerticalOffset();
    // Foot placement wins: with it set up, any leg chains are left alone.
    if (HasFootPlacement())
        ApplyFootPlacement(pose, entity, *agent, worldFromModel, services);
    else if (m_chains.Count() > 0)
        ApplyLegChains(pose, entity, *agent, worldFromModel, services);
    // The early returns above skip this, so a first pass that finds no agent or node keeps the
    // snap for a later one.
    m_justEnabled = 0.0f;
}

// Both feet are probed before anything moves, because the body's offset depends on the two heights
// together. The offset is smoothed next, and then the solvers place the feet under the shifted
// body.
void CSkeletonIK::ApplyFootPlacement(anim::Pose& pose, CEntity& entity, IAnimationAgent& agent,
                                     const anim::QsTransform& worldFromModel, const SSkeletonIKServices& services)
{
    const anim::QsTransform modelFromWorld = anim::Inverse(worldFromModel);
    anim::QsTransform foot[LEG_COUNT];
    SIKGroundHit ground[LEG_COUNT];
    float height[LEG_COUNT];
    for (int leg = 0; leg < LEG_COUNT; ++leg)
    {
        // Kept from before the solvers run, so the second leg's input is not altered by what the
        // first solver did to the pose.
        foot[leg] = pose.GetBoneModel(uint32_t(m_footBone[leg]));
        const kit::Vector4 at = anim::TransformPoint(worldFromModel, foot[leg].translation);
        ground[leg] = Probe(services, entity.GetWorld(), at + kUp * m_rayUp, at - kUp * m_rayDown);
        m_lastGround[leg] = Vec3ToHk(ground[leg].point);
        // For an upright entity this is the ground's height above its origin: ground at 9.7 under
        // an entity at 10 gives -0.3.
        height[leg] = ground[leg].point.z + modelFromWorld.translation.z;
    }
    const float low = std::min(height[LEG_LEFT], height[LEG_RIGHT]);
    const float high = std::max(height[LEG_LEFT], height[LEG_RIGHT]);
    // A weight of 1 follows the lower foot and 0 the higher; heights of -0.3 and 0 with weight 0.8
    // aim at -0.24.
    agent.SmoothVerticalOffset(low * m_errorWeight + high * (1.0f - m_errorWeight), m_filterRate, m_filterLimit);
    agent.UpdatePlacement(true);

    const float dt = entity.GetFrameTime();
    anim::FootPlacementInput input;
    input.worldFromModel = worldFromModel;
    // The base placement had the old offset taken out, so the newly smoothed one goes in here and
    // the solver sees the body where it now stands.
    input.worldFromModel.translation.z += agent.GetVisualVerticalOffset();
    input.footPlacementOn = true;
    input.onOffGain = 0.2f;
    // The cap at 1 stops a long frame from overshooting: a gain of 10 gives 0.2 at dt 0.02 and 1
    // from dt 0.1 on.
    input.groundAscendingGain = std::min(dt * m_groundAscendingGain, 1.0f);
    input.groundDescendingGain = std::min(dt * m_groundDescendingGain, 1.0f);
    input.footPlantedGain = m_plantedGain;
    input.footRaisedGain = m_raisedGain;
    input.footUnlockGain = 0.2f;
    input.collisionFilter = 0;
    for (int leg = 0; leg < LEG_COUNT; ++leg)
    {
        // Lives for one turn of the loop, so input.raycast is set afresh for each leg. It ignores
        // the collision filter.
        CIKFakeRaycaster ray(Vec3ToHk(ground[leg].normal), Vec3ToHk(ground[leg].point), ground[leg].hit);
        input.originalAnkleTransformMS = foot[leg];
        input.raycast = &ray;
        anim::FootPlacementOutput output;
        m_solvers[leg]->DoFootPlacement(input, output, pose);
    }
    // The feet follow their solved orientation with a lag of about 1/5 s.
    const float b = std::min(5.0f * dt, 1.0f);
    // Runs after both solvers, since the blend reads the solved rotations back out of the pose.
    for (int leg = 0; leg < LEG_COUNT; ++leg)
        BlendBoneRotation(pose, m_footRotation[leg], b, m_footBone[leg]);
}

// Two passes over the chains: the first finds each target and the deepest shortfall, the second
// aims the legs once the body's offset is known. The scratch array carries the results across.
void CSkeletonIK::ApplyLegChains(anim::Pose& pose, CEntity& entity, IAnimationAgent& agent,
                                 const anim::QsTransform& worldFromModel, const SSkeletonIKServices& services)
{
    const anim::QsTransform modelFromWorld = anim::Inverse(worldFromModel);
    if (m_scratch.Count() < m_chains.Count())
        m_scratch.Resize(m_chains.Count());
    float minDrop = 0.0f;
    for (uint32_t i = 0; i < m_chains.Count(); ++i)
    {
        const CIKLegChain& chain = m_chains[i];
        SChainScratch& scratch = m_scratch[i];
        const kit::Vector4 e = pose.GetBoneModel(uint32_t(chain.effector)).translation;
        const float jointZ = pose.GetBoneModel(uint32_t(chain.joint1)).translation.z;
        // The height comes from the joint, not the effector, so the probed range does not bob with
        // the animated foot.
        const kit::Vector4 trace(e.x + chain.traceOffset.x, e.y + chain.traceOffset.y, jointZ + chain.traceOffset.z);
        const kit::Vector4 at = anim::TransformPoint(worldFromModel, trace);
        // The limits are relative to the joint: heightMax -0.3 and heightMin -1.0 probe from -0.1
        // to -1.4 when the trace offset has no height.
        const SIKGroundHit ground = Probe(services, entity.GetWorld(), at + kUp * (chain.heightMax + 0.2f),
                                          at + kUp * (chain.heightMin - 0.4f));
        scratch.normal = ground.hit ? modelFromWorld.rotation.Rotate(Vec3ToHk(ground.normal)) : kUp;
        const kit::Vector4 groundMS = anim::TransformPoint(modelFromWorld, Vec3ToHk(ground.point)) - chain.traceOffset;
        // 1 when the animated effector is at its planted height, 0 at its
        // raised one.
        const float span = chain.heightPlanted - chain.heightRaised;
        // Raised at -0.6 and planted at -0.9, an effector at -0.75 gives 0.5, halfway between its
        // animated place and the ground. Equal heights would divide by zero and count as planted.
        const float planted = span != 0.0f ? std::clamp((e.z - chain.heightRaised) / span, 0.0f, 1.0f) : 1.0f;
        scratch.target = e + (groundMS - e) * planted;
        scratch.jointZ = jointZ;
        // The leg cannot reach below jointZ + heightMin: a joint at 1.0 with heightMin -0.9 and a
        // target at 0 needs the body 0.1 lower. The deepest need wins, and it stays 0 when all
        // targets are in reach.
        if (scratch.target.z < jointZ + chain.heightMin)
            minDrop = std::min(minDrop, scratch.target.z - (jointZ + chain.heightMin));
    }
    agent.SmoothVerticalOffset(minDrop, m_filterRate, m_filterLimit);
    agent.UpdatePlacement(true);
    const float offset = agent.GetVisualVerticalOffset();

    const float dt = entity.GetFrameTime();
    // Right after an enable both factors are 1, so the legs snap to their targets rather than
    // drift from stale values. Later, dt 0.02 gives 0.1 for height and 0.02 for rotation.
    const float bz = std::min(5.0f * dt + m_justEnabled, 1.0f);
    const float br = std::min(dt + m_justEnabled, 1.0f);
    for (uint32_t i = 0; i < m_chains.Count(); ++i)
    {
        CIKLegChain& chain = m_chains[i];
        kit::Vector4 target = m_scratch[i].target;
        // Lowering the body by 0.1 raises a fixed ground point by 0.1 in model space, hence the
        // subtraction. The limits then keep the target within the leg's range, even while the
        // offset is still catching up.
        target.z = std::max(m_scratch[i].jointZ + chain.heightMin,
                            std::min(target.z - offset, m_scratch[i].jointZ + chain.heightMax));
        // Only the height is smoothed.
        const kit::Vector4 smoothed(target.x, target.y, chain.target.z + (target.z - chain.target.z) * bz,
                                    target.w * bz);
        // Must come before the blend, which takes the effector rotation written here as its goal.
        AimLegChain(pose, smoothed, m_scratch[i].normal, chain.joint1, chain.effector);
        BlendBoneRotation(pose, chain.effectorRotation, br, chain.effector);
        // The next frame smooths from this height, so the smoothed value is kept, not the raw one.
        chain.target = smoothed;
    }
}
