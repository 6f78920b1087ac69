#pragma once
// A flyer's steering for one frame: weighted wishes blended into one mean.
//
// A wish is a world-space direction whose length is the wanted fraction of
// full speed. SFlyerSteering holds the blend (AddWish keeps a running
// weighted mean, so the order of the wishes only matters through rounding)
// and the zone of the frame (null while the task ignores the zones).
// CFlyerWishes computes the contributions the flight tasks combine: seek,
// arrive, keep moving horizontally, steer to the zone's centre, hold an
// altitude, avoid what lies ahead, keep inside the zones, keep away from
// zone mates, circle a target. Each takes its weight first.
//
// Degenerate inputs give no wish instead of NaN: a zero total weight, a
// velocity straight up or down, a point straight above a circled target,
// zero speed factors set by scripts, two flyers at one point.
//
// Threads: the behaviour's (main thread).

#include "core/Vec3.h"

#include <cstdint>

class CFlyerZone;
class CMersenneTwister;
class IFlyerZoneMember;

struct SFlyerSteering
{
    Vec3 direction{0.0f, 0.0f, 0.0f};
    // Sum of the weights added this frame.
    float weight = 0.0f;
    // The zone of the frame; null while the task ignores the zones.
    CFlyerZone* zone = nullptr;

    // Cleared at the start of every update (the zone is set anew).
    void Clear()
    {
        direction = Vec3(0.0f, 0.0f, 0.0f);
        weight = 0.0f;
    }
    // weight += w; direction moves towards wish by w / weight. A wish that
    // leaves the total weight at 0 changes nothing.
    void AddWish(const Vec3& wish, float w);
};

// What the wishes read of the flyer this frame.
struct SFlyerMotion
{
    Vec3 position{0.0f, 0.0f, 0.0f};
    // The smoothed velocity.
    Vec3 velocity{0.0f, 0.0f, 0.0f};
    // Last frame's wish.
    Vec3 control{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    float acceleration = 0.0f;
    float speedMultiplier = 1.0f;
    float separationWeight = 1.0f;
    float separationMin = 6.0f;
    float separationMax = 20.0f;
    float gameTime = 0.0f;
    // The flyer itself among its zone's members.
    const IFlyerZoneMember* self = nullptr;
};

class CFlyerWishes
{
public:
    // All three must outlive the object.
    CFlyerWishes(SFlyerSteering& steering, const SFlyerMotion& motion, CMersenneTwister& random)
        : m_steering(steering), m_motion(motion), m_random(random)
    {
    }

    SFlyerSteering& GetSteering() const { return m_steering; }
    const SFlyerMotion& GetMotion() const { return m_motion; }

    // Towards target at speed; true (braking: a zero wish) within 0.5.
    bool Seek(float w, const Vec3& target, float speed);
    // Towards target, slowing from slowRadius down to minFraction at
    // stopRadius; true (a zero wish) within stopRadius.
    bool Arrive(float w, const Vec3& target, float stopRadius, float slowRadius, float minFraction);
    // The control direction's horizontal part, raised to length minimum
    // when its square is below minimum (a random heading when there is
    // none).
    void KeepHorizontalMotion(float w, float minimum);
    // The unit vector to the zone's centre.
    void SteerToCentre(float w);
    // Up or down towards altitude: nothing within 0.15, a weight ramping up
    // to w at 4 away.
    void HoldAltitude(float w, float altitude);
    // Away from where a 30-degree cone around the velocity leaves the zones,
    // weighted by how soon it does.
    void AvoidAhead(float w);
    // Away from the walls a box of the braking radius around the flyer
    // reaches, times scale; at most 14 line tests.
    void KeepInZones(float w, float scale);
    // Away from the nearest other member of the zone within separationMax.
    void SeparateFromMates(float w);
    // Radial (to radius), vertical (to target.z + height, at least 1 above
    // the zone's bottom) and, with flags, tangential parts. flags: 1 circle,
    // 2 counter-clockwise side, 4 choose the side from the velocity, 8 flip
    // the side when the control direction runs against it; 4 and 8 are
    // consumed. circleDistance gets the horizontal distance to target.
    void CircleTarget(float w, const Vec3& target, float radius, float height, uint32_t& flags, float speed,
                      float& circleDistance);

private:
    // The segment from the flyer to q leaves the zones: exit gets where.
    bool Leaves(const Vec3& q, Vec3& exit) const;

    SFlyerSteering& m_steering;
    const SFlyerMotion& m_motion;
    CMersenneTwister& m_random;
};
