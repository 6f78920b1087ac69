#include "platform/anim/FootPlacementIkSolver.h"

#include "platform/anim/AnimMath.h"

#include <algorithm>
#include <cmath>

namespace anim
{

namespace
{
// The placement weight from which a planted foot may lock.
constexpr float kFullyOn = 0.99f;

void TurnBone(Pose& pose, int16_t bone, const kit::Quaternion& turn)
{
    QsTransform t = pose.GetBoneModel(uint32_t(bone));
    t.rotation = turn * t.rotation;
    t.rotation.Normalise();
    pose.SetBoneModel(uint32_t(bone), t, Pose::EDescendants::FOLLOW);
}
} // namespace

void SolveTwoBones(Pose& pose, int16_t hip, int16_t knee, int16_t ankle, const kit::Vector4& kneeAxisMS,
                   const kit::Vector4& targetMS, float cosineMax, float cosineMin)
{
    const kit::Vector4 h = pose.GetBoneModel(uint32_t(hip)).translation;
    const kit::Vector4 k = pose.GetBoneModel(uint32_t(knee)).translation;
    const kit::Vector4 a = pose.GetBoneModel(uint32_t(ankle)).translation;
    const float thigh = (k - h).Length3();
    const float shin = (a - k).Length3();
    if (!(thigh > 0.0f) || !(shin > 0.0f))
        return;
    const kit::Vector4 axis = Normalised3(kneeAxisMS);
    // The knee angle now (0 straight), signed about the axis.
    const kit::Vector4 u = Normalised3(k - h), v = Normalised3(a - k);
    const float current = std::atan2(u.Cross(v).Dot3(axis), std::clamp(u.Dot3(v), -1.0f, 1.0f));
    // The knee angle that puts the ankle at the target's distance.
    const float reach = std::clamp((targetMS - h).Length3(), std::fabs(thigh - shin), thigh + shin);
    const float interior = std::clamp((thigh * thigh + shin * shin - reach * reach) / (2.0f * thigh * shin), -1.0f, 1.0f);
    const float cosine = std::clamp(-interior, std::min(cosineMax, cosineMin), std::max(cosineMax, cosineMin));
    // Bends keep the side the knee already bends to.
    const float wanted = std::acos(cosine) * (current < 0.0f ? -1.0f : 1.0f);
    TurnBone(pose, knee, AxisAngle(axis, wanted - current));
    // The hip turns the leg so the ankle lies toward the target.
    const kit::Vector4 reached = pose.GetBoneModel(uint32_t(ankle)).translation;
    const kit::Vector4 from = Normalised3(reached - h), to = Normalised3(targetMS - h);
    if (from.Length3() > 0.0f && to.Length3() > 0.0f)
        TurnBone(pose, hip, RotationBetween(from, to));
}

bool FootPlacementIkSolver::IsValid(const Skeleton& rig) const
{
    const int16_t count = int16_t(rig.GetBoneCount());
    auto below = [&](int16_t bone, int16_t ancestor) {
        for (int16_t p = rig.parents[size_t(bone)]; p >= 0; p = rig.parents[size_t(p)])
            if (p == ancestor)
                return true;
        return false;
    };
    return m_setup.hip >= 0 && m_setup.knee >= 0 && m_setup.ankle >= 0 && m_setup.hip < count &&
           m_setup.knee < count && m_setup.ankle < count && below(m_setup.knee, m_setup.hip) &&
           below(m_setup.ankle, m_setup.knee);
}

void FootPlacementIkSolver::ReleaseFootLock()
{
    m_locked = false;
    m_lockOffset = kit::Vector4();
}

kit::Vector4 FootPlacementIkSolver::LockOffset(const FootPlacementInput& input, const QsTransform& modelFromWorld,
                                               const kit::Vector4& placedMS, bool planted)
{
    if (m_locked)
    {
        // Held along the ground only: the height stays the placement's.
        const kit::Vector4 up = Normalised3(m_setup.modelUp);
        m_lockOffset = TransformPoint(modelFromWorld, m_lockedWS) - placedMS;
        m_lockOffset = m_lockOffset - up * m_lockOffset.Dot3(up);
        // Risen or switched off: held this step, easing out from the next.
        m_locked = planted;
        return m_lockOffset;
    }
    m_lockOffset = m_lockOffset * (1.0f - std::clamp(input.footUnlockGain, 0.0f, 1.0f));
    if (planted && m_lockOffset.Length3() <= kFootLockHoldDistance)
    {
        // Locked where the foot stands now.
        m_locked = true;
        ++m_lockCount;
        m_lockedWS = TransformPoint(input.worldFromModel, placedMS + m_lockOffset);
    }
    return m_lockOffset;
}

void FootPlacementIkSolver::DoFootPlacement(const FootPlacementInput& input, FootPlacementOutput& output, Pose& pose)
{
    output = FootPlacementOutput();
    const FootPlacementSetup& s = m_setup;
    const kit::Vector4 up = Normalised3(s.modelUp);
    const kit::Vector4 ankle = input.originalAnkleTransformMS.translation;
    const float ankleHeight = ankle.Dot3(up);
    const QsTransform modelFromWorld = Inverse(input.worldFromModel);

    // 1. The ground under the ankle.
    float ground = s.originalGroundHeightMS;
    kit::Vector4 normalMS = up;
    if (input.raycast != nullptr)
    {
        const kit::Vector4 ankleWS = TransformPoint(input.worldFromModel, ankle);
        const kit::Vector4 worldUp = Normalised3(s.worldUp);
        const kit::Vector4 from = ankleWS + worldUp * s.raycastDistanceUp;
        const kit::Vector4 to = ankleWS - worldUp * s.raycastDistanceDown;
        float fraction = 1.0f;
        kit::Vector4 normalWS;
        if (input.raycast->CastRay(from, to, input.collisionFilter, fraction, normalWS))
        {
            output.hitSomething = true;
            const kit::Vector4 hitWS = from + (to - from) * std::clamp(fraction, 0.0f, 1.0f);
            ground = TransformPoint(modelFromWorld, hitWS).Dot3(up);
            normalMS = Normalised3(modelFromWorld.rotation.Rotate(normalWS));
        }
    }
    // 2. Smoothed ground height.
    if (!m_started)
    {
        m_groundHeight = ground;
        m_started = true;
    }
    else
        m_groundHeight +=
            (ground - m_groundHeight) * (ground > m_groundHeight ? input.groundAscendingGain : input.groundDescendingGain);

    // 3. The ankle's displacement, smoothed by how planted the foot is.
    const float span = s.footRaisedAnkleHeightMS - s.footPlantedAnkleHeightMS;
    const float raised = span != 0.0f ? std::clamp((ankleHeight - s.footPlantedAnkleHeightMS) / span, 0.0f, 1.0f) : 0.0f;
    const float target = std::clamp(ankleHeight + (m_groundHeight - s.originalGroundHeightMS), s.minAnkleHeightMS,
                                    s.maxAnkleHeightMS);
    const float gain = input.footPlantedGain + (input.footRaisedGain - input.footPlantedGain) * raised;
    m_displacement += (target - ankleHeight - m_displacement) * gain;

    // 4. Faded in or out.
    m_weight += ((input.footPlacementOn ? 1.0f : 0.0f) - m_weight) * input.onOffGain;
    kit::Vector4 targetMS = ankle + up * (m_displacement * m_weight);

    // 5. Held where it was planted, once placement has faded fully in (a
    // foot held while it fades would drift with the animation's share).
    if (s.useFootLocking)
        targetMS = targetMS + LockOffset(input, modelFromWorld, targetMS,
                                         input.footPlacementOn && raised < 0.5f && m_weight >= kFullyOn);
    output.footLocked = m_locked;
    if (!(m_weight > 0.0f))
        return;

    // 6. The leg solved toward the target.
    const kit::Vector4 kneeAxisMS = pose.GetBoneModel(uint32_t(s.knee)).rotation.Rotate(s.kneeAxisLS);
    SolveTwoBones(pose, s.hip, s.knee, s.ankle, kneeAxisMS, targetMS, s.cosineMaxKneeAngle, s.cosineMinKneeAngle);
    const kit::Vector4 reached = pose.GetBoneModel(uint32_t(s.ankle)).translation;
    output.verticalError = (targetMS - reached).Dot3(up);
    // A lock the leg cannot hold breaks; the foot eases out from here.
    if (m_locked && (targetMS - reached).Length3() > kFootLockHoldDistance)
        m_locked = false;
    output.footLocked = m_locked;
    // The foot keeps its animated orientation, tilted onto the ground as
    // far as it is planted.
    QsTransform foot = pose.GetBoneModel(uint32_t(s.ankle));
    const kit::Quaternion tilt = kit::Quaternion::Slerp(kit::Quaternion(), RotationBetween(up, normalMS), (1.0f - raised) * m_weight);
    foot.rotation = tilt * input.originalAnkleTransformMS.rotation;
    foot.rotation.Normalise();
    pose.SetBoneModel(uint32_t(s.ankle), foot, Pose::EDescendants::FOLLOW);
}

} // namespace anim
