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
//   5. solves the leg analytically: the knee bends about its axis to the
//      angle the law of cosines gives for the hip-to-target distance
//      (clamped between the minimum and maximum knee angles), then the hip
//      turns so the ankle lies toward the target; the target's height is
//      clamped to the ankle height limits. The ankle keeps its animated
//      model rotation, turned toward the ground's normal as far as the foot
//      is planted.
// Gains are per step (the caller scales them by the frame time).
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
};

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
    float footUnlockGain = 1.0f;
    RaycastInterface* raycast = nullptr; // null: no ground
    uint32_t collisionFilter = 0;
};

struct FootPlacementOutput
{
    // How far (model up) the ankle stayed from its target.
    float verticalError = 0.0f;
    bool hitSomething = false;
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

private:
    FootPlacementSetup m_setup;
    bool m_started = false;
    float m_groundHeight = 0.0f;
    float m_displacement = 0.0f;
    float m_weight = 0.0f;
};

// The analytic two-bone solve on its own: bends the knee about kneeAxisMS
// (model space) and turns the hip so the ankle reaches toward targetMS; the
// knee angle (0 straight) stays where its cosine lies within [cosineMax,
// cosineMin]. Hip and knee model rotations change, descendants following.
void SolveTwoBones(Pose& pose, int16_t hip, int16_t knee, int16_t ankle, const kit::Vector4& kneeAxisMS,
                   const kit::Vector4& targetMS, float cosineMax, float cosineMin);

} // namespace anim
