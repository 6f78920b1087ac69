#pragma once
// The leg IK's ground probe: one segment from top to bottom against the IK
// blockers and the physics world, the nearer answering (the physics on a
// tie), and CIKFakeRaycaster, which answers the foot-placement solver's own
// ray from that result so the ground under a foot is probed once a frame.
//
// Threads: the main thread (the skinned mesh's late pre-tick); never in a
// job, as the physics world's queries must not run during a step.

#include "animation/skeleton/IKBlockerList.h"
#include "core/Vec3.h"
#include "platform/anim/FootPlacementIkSolver.h"

class CWorld;

// The physics part of the probe: the closest hit from..to in the world's
// physics (fraction along the segment, normal in the world).
class IIKPhysicsRay
{
public:
    virtual ~IIKPhysicsRay() = default;
    virtual bool CastRay(CWorld& world, const Vec3& from, const Vec3& to, float& fraction, Vec3& normal) = 0;
};

// The world's physics world (when it is the kit's): a closest-hit ray with
// the IK filter word 0x40010018, which the physics world's ray filter reads
// as its layer mask: the visible geometry (level static and dynamic,
// obstacles, dynamic ragdolls), list children by their own words.
class CIKWorldPhysicsRay final : public IIKPhysicsRay
{
public:
    static constexpr uint32_t kFilterWord = 0x40010018u;
    bool CastRay(CWorld& world, const Vec3& from, const Vec3& to, float& fraction, Vec3& normal) override;
};

struct SIKGroundHit
{
    bool hit = false;
    float fraction = 0.0f;
    Vec3 normal;
    // top + (bottom - top) x fraction on a hit, else bottom.
    Vec3 point;
};

// physics may be null (blockers only).
SIKGroundHit ProbeIKGround(const CIKBlockerList& blockers, IIKPhysicsRay* physics, CWorld& world, const Vec3& top,
                           const Vec3& bottom);

// Answers every ray with the stored ground: no stored hit, no hit;
// otherwise the stored normal and the fraction at which the ray's height
// reaches the ground's, clamped to [0, 1]. Only heights matter.
class CIKFakeRaycaster final : public anim::RaycastInterface
{
public:
    CIKFakeRaycaster(const kit::Vector4& groundNormal, const kit::Vector4& groundPoint, bool hasHit)
        : m_normal(groundNormal), m_point(groundPoint), m_hasHit(hasHit)
    {
    }
    bool CastRay(const kit::Vector4& from, const kit::Vector4& to, uint32_t filter, float& fraction,
                 kit::Vector4& normal) override;

private:
    kit::Vector4 m_normal;
    kit::Vector4 m_point;
    bool m_hasHit;
};
