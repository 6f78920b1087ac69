/*
 * Blends competing aims into one steering direction. The CFlyerWishes methods measure the flyer's
 * motion against a target, a height, the zone's walls or its mates and add a weighted vector to
 * the shared SFlyerSteering, which keeps a running weighted mean. A method that finds nothing to
 * correct usually adds nothing, so its weight does not dilute the others. The zone in the steering
 * is the one tested for walls and searched for mates, so it must be set before the wishes are
 * made.
 */
#include "agents/FlyerSteering.h"

#include "agents/Sign.h"
#include "core/AABB.h"
#include "core/MathConstants.h"
#include "core/Random.h"
#include "core/TrigonometricValues.h"
#include "world/TriggerZone.h"

#include <algorithm>
#include <cmath>

namespace
{
bool NearZero(const Vec3& v)
{
    return std::fabs(v.x) <= 1e-7f && std::fabs(v.y) <= 1e-7f && std::fabs(v.z) <= 1e-7f;
}
} // namespace

void SFlyerSteering::AddWish(const Vec3& wish, float w)
{
    // A running mean: (1, 0, 0) at weight 1 followed by (0, 1, 0) at weight 3 moves by 3/4 and
    // gives (0.25, 0.75, 0). A total of 0 returns before the division.
    weight += w;
    if (weight == 0.0f)
        return;
    direction += (wish - direction) * (w / weight);
}

bool CFlyerWishes::Leaves(const Vec3& q, Vec3& exit) const
{
    const CFlyerZone* zone = m_steering.zone;
    // Without a zone there are no walls, and exit is left unset; callers read it only after a true
    // answer.
    if (zone == nullptr)
        return false;
    exit = zone->TraceLineInside(m_motion.position, q);
    // The trace answers the end point itself when the segment stays in.
    return !(exit.x == q.x && exit.y == q.y && exit.z == q.z);
}

bool CFlyerWishes::Seek(float w, const Vec3& target, float speed)
{
    const Vec3 to = target - m_motion.position;
    const float d = to.Length();
    if (d >= 0.5f)
    {
        m_steering.AddWish(to * (speed / d), w);
        return false;
    }
    // A zero wish is not the same as none: its weight pulls the mean towards standing still.
    m_steering.AddWish(Vec3(0.0f, 0.0f, 0.0f), w);
    return true;
}

bool CFlyerWishes::Arrive(float w, const Vec3& target, float stopRadius, float slowRadius, float minFraction)
{
    const Vec3 to = target - m_motion.position;
    const float d = to.Length();
    if (d > stopRadius)
    {
        float e = 1.0f;
        // Falls evenly from 1 at slowRadius to minFraction at stopRadius: with radii 0 and 4 and a
        // minimum of 0.2, a distance of 2 gives 0.6.
        if (d < slowRadius)
            e = (d - stopRadius) / (slowRadius - stopRadius) * (1.0f - minFraction) + minFraction;
        m_steering.AddWish(to * (e / d), w);
        return false;
    }
    m_steering.AddWish(Vec3(0.0f, 0.0f, 0.0f), w);
    return true;
}

void CFlyerWishes::KeepHorizontalMotion(float w, float minimum)
{
    float x = m_motion.control.x;
    float y = m_motion.control.y;
    const float h2 = x * x + y * y;
    if (h2 < minimum)
    {
        // Hardly any horizontal motion gives no heading to scale up, so a random one is taken.
        if (h2 < 1e-7f)
        {
            const float theta = kTwoPi * m_random.RandomFloat();
            x = std::sin(theta) * minimum;
            y = std::cos(theta) * minimum;
        }
        else
        {
            // Keeps the heading and brings the length to the minimum: (0.3, 0.4) with a minimum of
            // 1 becomes (0.6, 0.8).
            const float scale = minimum / std::sqrt(h2);
            x *= scale;
            y *= scale;
        }
    }
    m_steering.AddWish(Vec3(x, y, 0.0f), w);
}

void CFlyerWishes::SteerToCentre(float w)
{
    if (m_steering.zone == nullptr)
        return;
    Vec3 to = m_steering.zone->GetCentroid() - m_motion.position;
    const float length = to.Length();
    // At the centroid itself the tiny vector is added unscaled, which avoids dividing by zero.
    if (length > 1e-7f)
        to = to / length;
    m_steering.AddWish(to, w);
}

void CFlyerWishes::HoldAltitude(float w, float altitude)
{
    const float b = altitude - m_motion.position.z;
    const float distance = std::fabs(b);
    if (distance <= 0.15f)
        return;
    if (distance <= 4.0f)
        w *= (distance - 0.15f) * 0.25974026f;
    m_steering.AddWish(Vec3(0.0f, 0.0f, Sign(b)), w);
}

void CFlyerWishes::AvoidAhead(float w)
{
    const Vec3& v = m_motion.velocity;
    const Vec3& p = m_motion.position;
    if (NearZero(v) || m_steering.zone == nullptr)
        return;
    // The probes below are needed only if the way one velocity ahead leaves the zones.
    if (m_steering.zone->IsLineInside(p, p + v))
        return;

    constexpr float k = TanPi6;
    const float speed = v.Length();
    const float t = k * speed;
    const float horizontal = std::sqrt(v.x * v.x + v.y * v.y);
    // Straight up or down there is no heading to turn from: probe along the
    // world's axes instead.
    Vec3 side(1.0f, 0.0f, 0.0f);
    Vec3 up(0.0f, 1.0f, 0.0f);
    if (horizontal > 0.0f)
    {
        side = Vec3(-v.y, v.x, 0.0f) / horizontal;
        up = Vec3(-v.x * v.z / horizontal, -v.y * v.z / horizontal, horizontal);
        up.Normalise();
    }
    const Vec3 axes[4] = {side, side * -1.0f, up, up * -1.0f};

    // Begins along the present heading, so that the turn away from blocked sides bends the flight
    // instead of reversing it outright.
    Vec3 avoid = v / (k * speed);
    float blocked = 0.0f;
    bool any = false;
    for (const Vec3& axis : axes)
    {
        const Vec3 probe = p + v + axis * t;
        Vec3 exit;
        if (!Leaves(probe, exit))
            continue;
        any = true;
        // The share of the probe's line that lies beyond the wall: an exit at 3 on a line of 4
        // gives 0.25. The worst share sets the weight of the wish.
        const float f = 1.0f - (p - exit).Length() / (p - probe).Length();
        blocked = std::max(blocked, f);
        avoid -= axis * (f + 1.0f);
    }
    if (!any)
        return;
    const float length = avoid.Length();
    // The wish has length 0.3 whatever was blocked. When the pushes cancel out the heading, a
    // fixed direction stands in for the missing one.
    const Vec3 wish = length <= 1e-7f ? Vec3(0.3f, 0.0f, 0.0f) : avoid * (0.3f / length);
    m_steering.AddWish(wish, w * blocked);
}

void CFlyerWishes::KeepInZones(float w, float scale)
{
    const CFlyerZone* zone = m_steering.zone;
    const float brake = m_motion.speedMultiplier * m_motion.acceleration;
    if (zone == nullptr || brake == 0.0f)
        return;
    const float fast = m_motion.speedMultiplier * m_motion.speed;
    // The distance to watch grows with the square of the speed: 4 with an acceleration of 8 and a
    // scale of 1 gives 2.
    const float r = fast * fast * scale / brake;
    if (!std::isfinite(r))
        return;
    const Vec3& p = m_motion.position;
    auto box = [&](float hx, float hy, float hz) {
        AABB b;
        b.min = Vec3(p.x - hx, p.y - hy, p.z - hz);
        b.max = Vec3(p.x + hx, p.y + hy, p.z + hz);
        return b;
    };
    // A cheap way out for open space: a box around the flyer that fits the zones needs no probes.
    if (zone->ContainsBox(box(r, r, r * 0.5f)))
        return;

    Vec3 push(0.0f, 0.0f, 0.0f);
    bool any = false;
    auto probe = [&](const Vec3& offset, float reach) {
        Vec3 exit;
        if (!Leaves(p + offset, exit))
            return;
        any = true;
        const Vec3 away = p - exit;
        const float d = away.Length();
        // Pushes away from the wall, harder the nearer it is: an exit at 0.5 on a reach of 2 adds
        // 0.75. Practically on the wall there is no direction to take, so the centroid gives one.
        if (d >= 0.01f)
            push += away * ((1.0f - d / reach) / d);
        else
            push += zone->GetCentroid() - p;
    };
    const float half = r * 0.5f;
    probe(Vec3(0.0f, 0.0f, half), half);
    probe(Vec3(0.0f, 0.0f, -half), half);
    probe(Vec3(0.0f, r, 0.0f), r);
    probe(Vec3(0.0f, -r, 0.0f), r);
    probe(Vec3(r, 0.0f, 0.0f), r);
    probe(Vec3(-r, 0.0f, 0.0f), r);

    const float r2 = r * 0.57735026f;
    if (!zone->ContainsBox(box(r2 * 0.5f, r2 * 0.5f, r2)))
    {
        // The length of the diagonal offsets: r2 times the root of 1 + 1 + 0.25, which is 1.5 r2
        // or 0.866 r.
        const float reach = r * 0.8660254f;
        for (float sz : {1.0f, -1.0f})
            for (float sx : {1.0f, -1.0f})
                for (float sy : {1.0f, -1.0f})
                    probe(Vec3(sx * r2, sy * r2, sz * r2 * 0.5f), reach);
    }
    if (!any)
        return;
    float length = push.Length();
    // A strong push is cut to length 1. A weaker one counts twice, in the wish and in the weight:
    // 0.5 is added at half of w.
    if (length > 1.0f)
    {
        push = push / length;
        length = 1.0f;
    }
    m_steering.AddWish(push, w * length);
}

void CFlyerWishes::SeparateFromMates(float w)
{
    if (m_steering.zone == nullptr)
        return;
    const Vec3& p = m_motion.position;
    const IFlyerZoneMember* nearest = nullptr;
    float best = m_motion.separationMax;
    Vec3 other;
    for (const IFlyerZoneMember* member : m_steering.zone->GetMembers())
    {
        if (member == m_motion.self)
            continue;
        const Vec3 at = member->GetAgentPosition();
        const float t = (p - at).Length();
        // A mate exactly at the maximum still counts; among equally near ones the first in the
        // list stays.
        if (t <= best && (nearest == nullptr || t < best))
        {
            nearest = member;
            best = t;
            other = at;
        }
    }
    // A mate at the very same point gives no direction to part in.
    if (nearest == nullptr || best < 1e-7f)
        return;
    float weight = w * m_motion.separationWeight;
    // Fades towards the maximum: with limits of 2 and 6, a mate at 3 gets 0.75 of the weight.
    // Being above the minimum and within the maximum rules out a zero divisor.
    if (best > m_motion.separationMin)
        weight *= (m_motion.separationMax - best) / (m_motion.separationMax - m_motion.separationMin);
    m_steering.AddWish((p - other) * (0.65f / best), weight);
}

void CFlyerWishes::CircleTarget(float w, const Vec3& target, float radius, float height, uint32_t& flags,
                                float speed, float& circleDistance)
{
    const Vec3& p = m_motion.position;
    const float dx = target.x - p.x;
    const float dy = target.y - p.y;
    const float g = std::sqrt(dx * dx + dy * dy);
    circleDistance = g;

    Vec3 wish(0.0f, 0.0f, 0.0f);
    // Radial: towards the circle, full strength from 6 off it. Straight
    // above the target there is no direction to take.
    const float e = std::fabs(g - radius);
    if (e >= 1.5f && g > 0.0f)
    {
        const float strength = e >= 6.0f ? 1.0f : (e - 1.5f) * 0.22222222f;
        // Makes the radial part as long as strength and turns its sign inside the circle. With
        // radius 4 and g 10 it pulls inwards at 1; with radius 8 and g 2 it pushes outwards at 1.
        const float scale = (1.0f - radius / g) * strength / e;
        wish.x += dx * scale;
        wish.y += dy * scale;
    }
    // Vertical: to the circling height, at least 1 above the zone's floor.
    float floorZ = target.z + height;
    if (m_steering.zone != nullptr)
        floorZ = std::max(floorZ, m_steering.zone->GetBounds().min.z + 1.0f);
    const float f = floorZ - p.z;
    const float af = std::fabs(f);
    if (af >= 6.0f)
        wish.z += 0.5f * Sign(f);
    else if (af >= 1.5f)
        wish.z += (af - 1.5f) * 0.5f * 0.22222222f * Sign(f);

    // Within 1 of the target the sideways direction would swing round too quickly, so it is left
    // out and the requests in flags wait.
    if (flags != 0 && g > 1.0f)
    {
        const Vec3& v = m_motion.velocity;
        if ((flags & 4u) != 0)
        {
            // Picks the side the flyer is already moving to: with the target along x and a
            // velocity along y, cross is positive and the tangent points along y too. Only a tie
            // is left to chance.
            const float cross = dx * v.y - dy * v.x;
            const bool left = cross > 0.0f || (cross == 0.0f && (m_random.RandomU32() & 1u) != 0);
            flags = left ? flags | 2u : flags & ~2u;
        }
        else if ((flags & 8u) != 0)
        {
            const Vec3& c = m_motion.control;
            const float tx = (flags & 2u) != 0 ? -dy : dy;
            const float ty = (flags & 2u) != 0 ? dx : -dx;
            // Turns round when the flyer is nearly still, below 0.05, or moves against its
            // circling direction, as when something blocks the way.
            if (c.LengthSq() < 0.0025f || c.x * tx + c.y * ty < 0.0f)
                flags ^= 2u;
        }
        // Both requests are spent after one use; bit 2 keeps the chosen side for the following
        // frames.
        flags &= ~(4u | 8u);
        // The offset to the target has length g, so dividing by g makes the sideways part exactly
        // speed long.
        const float tangent = speed / g;
        if ((flags & 2u) != 0)
            wish += Vec3(-dy * tangent, dx * tangent, 0.0f);
        else
            wish += Vec3(dy * tangent, -dx * tangent, 0.0f);
    }
    const float length = wish.Length();
    if (length > 1.0f)
        wish = wish / length;
    m_steering.AddWish(wish, w);
}
