#pragma once
// The animation kit's two ways of driving a ragdoll's bodies toward a pose
// of its skeleton (local transforms, one per bone):
//
// RagdollRigidBodyController (the rigid-body ragdoll controller, driven by
// key-frame hierarchy control data): every call, for each bone with a body,
// the target is worldFromModel x the bone's model transform (from the
// locals); with T the target position, p the body's, v its velocity, dt
// the time step and the body's palette entry:
//   v1 = (v + velocityGain x (vT - v)) x (1 - velocityDamping), vT being the
//        target's own velocity since the last call (0 on the first);
//   e  = T - (p + v1 dt), the error left after that;
//   v  = v1 + clamp(positionGain x e / dt, positionMaxLinearVelocity)
//          + (|e| < snapMaxLinearDistance: clamp(snapGain x e / dt,
//             snapMaxLinearVelocity))
//          + hierarchyGain x accelerationGain x eP / dt, eP being the error
//            of the body's offset from its parent body's (none at the root);
// and the same for rotations (angles as axis x angle, the angular limits
// and distance). The gains are the palette's; the formula is ours: each
// term pulls toward the target and the velocity term matches the target's
// motion, so a keyframed body converges on a moving target. Dynamic bodies
// are driven the same way (forces of the world then add to it).
//
// DrivePoweredConstraints: every powered constraint's motor is started and
// given the rotation of its body A's bone relative to body B's bone in the
// pose (bodies stand at their bones); StopPoweredConstraints stops them.
//
// Threads: the caller's (the ragdoll's owner, between steps).

#include "platform/anim/QsTransform.h"

#include <cstdint>
#include <vector>

namespace anim
{

class RagdollInstance;

// The kit's key-frame hierarchy control data, fields in the kit's order.
struct KeyFrameHierarchyControlData
{
    float hierarchyGain = 0.17f;
    float velocityDamping = 0.0f;
    float accelerationGain = 1.0f;
    float velocityGain = 0.6f;
    float positionGain = 0.05f;
    float positionMaxLinearVelocity = 1.4f;
    float positionMaxAngularVelocity = 1.8f;
    float snapGain = 0.1f;
    float snapMaxLinearVelocity = 0.3f;
    float snapMaxAngularVelocity = 0.3f;
    float snapMaxLinearDistance = 0.03f;
    float snapMaxAngularDistance = 0.1f;
};

class RagdollRigidBodyController
{
public:
    // ragdoll: one reference held for the controller's life. palette: at
    // least one entry.
    RagdollRigidBodyController(RagdollInstance& ragdoll, std::vector<KeyFrameHierarchyControlData> palette);
    ~RagdollRigidBodyController();
    RagdollRigidBodyController(const RagdollRigidBodyController&) = delete;
    RagdollRigidBodyController& operator=(const RagdollRigidBodyController&) = delete;

    // Per body index, the palette entry it uses; empty: entry 0 for all.
    // Entries outside the palette read entry 0.
    std::vector<int32_t>& AccessBodyPalette() { return m_bodyPalette; }
    const std::vector<KeyFrameHierarchyControlData>& GetPalette() const { return m_palette; }
    // Forgets the last targets (the next call sees a target at rest).
    void Reinitialize() { m_previous.clear(); }
    // localPose: one entry per bone of the ragdoll's skeleton; dt > 0.
    void DriveToPose(float dt, const QsTransform* localPose, const QsTransform& worldFromModel);

private:
    RagdollInstance& m_ragdoll;
    std::vector<KeyFrameHierarchyControlData> m_palette;
    std::vector<int32_t> m_bodyPalette;
    // The last targets, per bone (world space).
    std::vector<QsTransform> m_previous;
};

// localPose: one entry per bone.
void DrivePoweredConstraints(RagdollInstance& ragdoll, const QsTransform* localPose);
void StopPoweredConstraints(RagdollInstance& ragdoll);

} // namespace anim
