#pragma once
// The animation kit's foot placement: one solver per leg (hip, knee,
// ankle) moves the ankle onto the ground found by the caller's ray cast.
// Each solve:
//   1. casts a ray in world space from above to below the animated ankle
//      (ray distances up and down along the world's up direction) through
//      the caller's RaycastInterface: hit, fraction, normal;
//   2. smooths the ground height in model space, with the ascending gain
//      when it rises and the descending gain when it falls;
//   3. finds how planted the foot is from the animated ankle height (0 at
//      the planted height, 1 at the raised one) and smooths the ankle's
//      vertical displacement with the planted or raised gain between them;
//   4. fades the whole effect in or out by the on/off gain;
//   5. with foot locking, holds a planted foot where it stood (below);
//   6. solves the leg analytically: the knee bends about its axis to the
//      angle the law of cosines gives for the hip-to-target distance
//      (clamped between the minimum and maximum knee angles), then the hip
//      turns so the ankle lies toward the target; the target's height is
//      clamped to the ankle height limits. The ankle keeps its animated
//      model rotation, turned toward the ground's normal as far as the foot
//      is planted.
// Gains are per step (the caller scales them by the frame time).
//
// Foot locking keeps a planted foot from sliding while the body moves or
// turns over it. The foot is planted while its animated ankle is nearer
// the planted height than the raised one and placement is on and faded
// fully in (weight at least 0.99). A planted foot locks where it is placed,
// as a point in world space, and its target is that point across the
// ground (in the current model space; its height stays the placement's, so
// the ground and body settling never leave it hovering) until the foot
// rises, placement goes off, or the leg can no longer hold it: a solve that leaves the ankle more than
// kFootLockHoldDistance from its target breaks the lock (the body walked
// or turned out of the leg's reach). An unlocked foot eases from where it
// was held to its placed target by the unlock gain per step, and locks
// again once planted within kFootLockHoldDistance of that target, from
// where it stands (no jump).
//
// The solver keeps the smoothed values between steps; one solver per leg,
// used by one thread at a time. The rig is the pose's skeleton.

#include "platform/anim/Pose.h"

#include <cstdint>

namespace anim
{

// The caller's ground probe: a ray cast in world space.
class RaycastInterface
{
public:
    virtual ~RaycastInterface() = default;
    // True on a hit, with fraction (0 at from, 1 at to) and the surface
    // normal (world space, unit).
    virtual bool CastRay(const kit::Vector4& from, const kit::Vector4& to, uint32_t filter, float& fraction,
                         kit::Vector4& normal) = 0;
};

struct FootPlacementSetup
{
    int16_t hip = -1;
    int16_t knee = -1;
    int16_t ankle = -1;
    kit::Vector4 kneeAxisLS{1.0f, 0.0f, 0.0f}; // in the knee's space
    kit::Vector4 worldUp{0.0f, 0.0f, 1.0f};
    kit::Vector4 modelUp{0.0f, 0.0f, 1.0f};
    float originalGroundHeightMS = 0.0f;
    float minAnkleHeightMS = -1.0f;
    float maxAnkleHeightMS = 1.0f;
    float cosineMaxKneeAngle = -1.0f; // knee angle 0: straight
    float cosineMinKneeAngle = 1.0f;
    float footPlantedAnkleHeightMS = 0.0f;
    float footRaisedAnkleHeightMS = 0.5f;
    float raycastDistanceUp = 0.5f;
    float raycastDistanceDown = 0.8f;
    bool useFootLocking = false;
};

// How far (metres) a locked foot may stay from its target before its lock
// breaks; an easing foot locks again within it.
constexpr float kFootLockHoldDistance = 0.01f;

struct FootPlacementInput
{
    bool footPlacementOn = true;
    QsTransform worldFromModel;
    // The ankle's model transform as animated, before solving.
    QsTransform originalAnkleTransformMS;
    float onOffGain = 1.0f;
    float groundAscendingGain = 1.0f;
    float groundDescendingGain = 1.0f;
    float footPlantedGain = 1.0f;
    float footRaisedGain = 1.0f;
    float footUnlockGain = 1.0f; // share of the easing left that one step removes
    RaycastInterface* raycast = nullptr; // null: no ground
    uint32_t collisionFilter = 0;
};

struct FootPlacementOutput
{
    // How far (model up) the ankle stayed from its target.
    float verticalError = 0.0f;
    bool hitSomething = false;
    // The foot is held by its lock after this step.
    bool footLocked = false;
};

class FootPlacementIkSolver
{
public:
    // The bones must be in the rig, the knee a descendant of the hip and the
    // ankle of the knee (IsValid says so against a rig).
    explicit FootPlacementIkSolver(const FootPlacementSetup& setup) : m_setup(setup) {}
    bool IsValid(const Skeleton& rig) const;

    // Solves the leg in pose (hip and knee model rotations change, their
    // descendants following; the ankle's model rotation is set).
    void DoFootPlacement(const FootPlacementInput& input, FootPlacementOutput& output, Pose& pose);

    const FootPlacementSetup& GetSetup() const { return m_setup; }

    // Foot locking: whether the last step held the foot, how many locks
    // were taken so far (each new lock counts once) and the held point in
    // world space (meaningful while locked).
    bool IsFootLocked() const { return m_locked; }
    uint32_t GetLockCount() const { return m_lockCount; }
    const kit::Vector4& GetLockedPointWS() const { return m_lockedWS; }
    // Forgets the lock and any easing at once: the next step starts free.
    // For a caller that skipped steps (its IK was off) and must not pull
    // the foot back to a stale point.
    void ReleaseFootLock();

private:
    // The offset from the (faded) placed target that locking asks for
    // (model space); takes, keeps or eases out the lock.
    kit::Vector4 LockOffset(const FootPlacementInput& input, const QsTransform& modelFromWorld,
                            const kit::Vector4& placedMS, bool planted);

    FootPlacementSetup m_setup;
    bool m_started = false;
    float m_groundHeight = 0.0f;
    float m_displacement = 0.0f;
    float m_weight = 0.0f;
    bool m_locked = false;
    uint32_t m_lockCount = 0;
    kit::Vector4 m_lockedWS;
    // Held point minus placed target (model space): the easing left after
    // an unlock.
    kit::Vector4 m_lockOffset;
};

// The analytic two-bone solve on its own: bends the knee about kneeAxisMS
// (model space) and turns the hip so the ankle reaches toward targetMS; the
// knee angle (0 straight) stays where its cosine lies within [cosineMax,
// cosineMin]. Hip and knee model rotations change, descendants following.
void SolveTwoBones(Pose& pose, int16_t hip, int16_t knee, int16_t ankle, const kit::Vector4& kneeAxisMS,
                   const kit::Vector4& targetMS, float cosineMax, float cosineMin);

} // namespace anim
